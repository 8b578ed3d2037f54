// Taking things out of a component file: one component (from the front,
// the end or the middle, the record directory shrinking when it needs a
// block less), and a whole file of a data-space file (its extents, access
// matrix, record directory and file-table entry).
//
// The directories are changed before the free-space queue gives anything
// back, and entries move so that an interrupted change repeats an entry
// rather than losing one: a process killed half-way can only lose space.
#include "interp/files/cf_engine.h"

namespace zolt {

using namespace cf;

namespace {

// Entry i of the loaded directory: {first block, flags}.
struct Entry {
  uint32_t first, flags;
};
Entry get_entry(Supdsct& d, uint32_t i) {
  const uint32_t e = fcompc(d, i);
  return {W(d.rdir.data() + e, 0), W(d.rdir.data() + e, 1)};
}

}  // namespace

int fcdl(Supdsct& d) {
  if (!(d.access_mask & ER_DROP)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) return 0;
  const uint32_t count = W(d.rdir, rd::ncomp);
  uint32_t c = uint32_t(d.component);
  if (c == 0) c = count;
  if (c == 0 || c > count) fercm(CF_NO_COMPONENT, d);
  // Entries above c move down one place, lowest first, block by block.
  const Entry removed = get_entry(d, c);
  for (uint32_t i = c; i < count;) {
    uint32_t e = fcompc(d, i);
    const uint32_t block = d.rdir_loaded;
    for (;;) {
      const uint64_t next = 80 + 8 * uint64_t(i + 1);
      const bool same = d.rdir_first + next / kBlock == block;
      Entry up;
      if (same) {
        up = {W(d.rdir.data() + next % kBlock, 0), W(d.rdir.data() + next % kBlock, 1)};
      } else {
        const Block here = d.rdir;
        up = get_entry(d, i + 1);
        d.rdir = here;
        d.rdir_loaded = block;
      }
      SW(d.rdir.data() + e, 0, up.first);
      SW(d.rdir.data() + e, 1, up.flags);
      i++;
      if (!same || i >= count) break;
      e = uint32_t(next % kBlock);
    }
    fwtrcd(d);
  }
  frdrcd_block(d);
  uint32_t n = 0;
  int32_t kind = 0;
  {
    frdrrc(d, removed.first, d.zce.data());
    n = W(d.zce, ch::length);
    kind = Wi(d.zce, ch::holdkind);
    if (W(d.zce, 0) != TAG_COMP || n == 0 || uint64_t(removed.first) + n > kEndBlock) fercm(CF_DAMAGED, d);
  }
  const int64_t freed = int64_t(n) * kBlock;
  ffrspc(removed.first, n, d);
  const uint32_t left = count - 1;
  SW(d.rdir, rd::ncomp, left);
  SW(d.rdir, rd::bytes_used, uint32_t(int64_t(W(d.rdir, rd::bytes_used)) - freed));
  if (kind != 0) SW(d.rdir, rd::nheld, W(d.rdir, rd::nheld) - 1);
  if (d.drop_front) SW(d.rdir, rd::dropped, W(d.rdir, rd::dropped) + 1);
  const uint32_t len = W(d.rdir, rd::length);
  const uint32_t need = uint32_t(rd::run_length(left));
  if (need < len) SW(d.rdir, rd::length, need);
  fwtrcd(d);
  frdftb(d);
  SW(d.ftab, ft::bytes_used, uint32_t(int64_t(W(d.ftab, ft::bytes_used)) - freed));
  fwtftb(d);
  if (need < len) ffrspc(d.rdir_first + need, len - need, d);
  fwtfqe(d);
  return 1;
}

int fdelf(Supdsct& d) {
  if (!(d.access_mask & ER_ERASE)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false) || W(d.rdir, rd::nheld) != 0) return 0;
  const int64_t bytes = W(d.rdir, rd::bytes_used);
  const uint32_t len = W(d.rdir, rd::length);
  const uint32_t count = W(d.rdir, rd::ncomp);
  const uint32_t matrix = W(d.rdir, rd::amat);
  const uint32_t rdir_first = d.rdir_first;
  if (matrix != 0) ffrspc(matrix, 1, d);
  for (uint32_t i = 1; i <= count; i++) {
    const Entry e = get_entry(d, i);
    frdrrc(d, e.first, d.zce.data());
    const uint32_t n = W(d.zce, ch::length);
    if (W(d.zce, 0) != TAG_COMP || n == 0 || uint64_t(e.first) + n > kEndBlock) fercm(CF_DAMAGED, d);
    ffrspc(e.first, n, d);
  }
  ffrspc(rdir_first, len, d);
  // The file table: the last entry takes the erased one's place, then the
  // count falls and the table shrinks when it needs a block less.
  frdftb(d);
  const uint32_t first_block = d.ftab_block;
  const uint32_t nfiles = W(d.ftab, ft::nfiles);
  const uint32_t tlen = W(d.ftab, ft::length);
  if (nfiles == 0) fercm(CF_DAMAGED, d);
  const uint32_t left = nfiles - 1;
  const uint64_t last_byte = 32 + 16 * uint64_t(nfiles);
  if (last_byte / kBlock >= tlen) fercm(CF_DAMAGED, d);
  Block b;
  frdrrc(d, uint32_t(first_block + last_byte / kBlock), b.data());
  uint32_t last[4];
  for (uint32_t k = 0; k < 4; k++) last[k] = W(b.data() + last_byte % kBlock, k);
  for (uint32_t i = 1; i <= left; i++) {
    const uint64_t byte = 32 + 16 * uint64_t(i);
    const uint32_t block = uint32_t(first_block + byte / kBlock);
    frdrrc(d, block, b.data());
    uint8_t* entry = b.data() + byte % kBlock;
    if (Wi(entry, 0) != d.file_number) continue;
    for (uint32_t k = 0; k < 4; k++) SW(entry, k, last[k]);
    fwtrrc(d, block, b.data());
    break;
  }
  frdftb(d);
  SW(d.ftab, ft::bytes_used, uint32_t(int64_t(W(d.ftab, ft::bytes_used)) - bytes));
  SW(d.ftab, ft::nfiles, left);
  const uint32_t need = uint32_t(ft::run_length(left));
  if (need < tlen) SW(d.ftab, ft::length, need);
  fwtftb(d);
  if (need < tlen) ffrspc(first_block + need, tlen - need, d);
  fwtfqe(d);
  return 1;
}

}  // namespace zolt
