// File creation and duplication: a numbered file added to a user's file
// table with an empty record directory, and ⎕FDUP, which copies a tied file
// component by component into a new host file made under a temporary name
// and renamed when it is complete.
#include <cstring>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"

namespace zolt {

using namespace cf;

namespace {

// The duplicate's temporary name: the new name and "~".
constexpr uint8_t kDupMarker = 84;

// A block of the duplication's source file.
void read_source(Supdsct& d, uint32_t block, uint8_t* buf) {
  // The sum is made in 64 bits, so that block 0xFFFFFFFF cannot wrap to 0 and pass the range
  // check.
  if (uint64_t(block) + 1 > kEndBlock) fercm(CF_DAMAGED, d);
  const int r = file_services().comp_read(d.source_tie, kBlock, int64_t(block) * kBlock, buf, false);
  if (r != 0) fercm(r == 1 ? CF_NOT_IN_SYSTEM : r == 4 ? CF_HELD : CF_IO, d);
}

}  // namespace

// Adds the file to the user's file table with an empty record directory of `new_rdir_len` blocks.
// On return `rdir` holds the directory's first block and `ftab` the block with the new entry, at
// `file_entry`, ready for the caller to fill in.
void fcrt_dup(Supdsct& d) {
  if (d.user != d.user_number) fercm(CF_UNAUTHORIZED, d);
  frdftb(d);
  const uint32_t nfiles = W(d.ftab, ft::nfiles) + 1;
  if (int64_t(nfiles) > Wi(d.ftab, ft::file_limit)) fercm(CF_USER_ALLOCATION, d);
  SW(d.ftab, ft::nfiles, nfiles);
  fwtftb(d);
  // The raised count is already written while the entry is not; the mark stands until the last
  // write below is done.
  d.undo = UNDO_FILE_COUNTED;
  // Taken now, because `ftab` may hold a later block of the table, without these header words, by
  // the time the directory is built.
  const int32_t new_limit = Wi(d.ftab, ft::new_file_limit);
  // A table that needs another block moves to a longer run.
  const uint32_t old_len = W(d.ftab, ft::length);
  const uint32_t need = uint32_t(ft::run_length(nfiles));
  // Blocks of the run from this index on have no old contents to read back.
  uint32_t copied = old_len;
  if (need > old_len) {
    const uint32_t old_first = d.ftab_block;
    SW(d.ftab, ft::length, need);
    const uint32_t run = fgtspc(need, d);
    fwtrrc(d, run, d.ftab.data());
    Block b;
    for (uint32_t i = 1; i < old_len; i++) {
      frdrrc(d, old_first + i, b.data());
      fwtrrc(d, run + i, b.data());
    }
    ffrspc(old_first, old_len, d);
    // Changed in memory only; the user table is written near the end, after the file table it
    // points to.
    put_be32(d.utab.data() + d.user_entry + 4, run);
    frdftb(d);
  }
  // The new entry, in the block of the run that holds it (a block the move
  // has not written yet starts empty).
  const uint64_t byte = 32 + 16 * uint64_t(nfiles);
  // With 256-byte blocks, file 13 has its entry at byte 240 of the first block, and file 14 at 32
  // + 224 = 256, which is byte 0 of the second.
  if (byte / kBlock != 0) {
    d.ftab_block += uint32_t(byte / kBlock);
    if (byte / kBlock < copied)
      frdrrc(d, d.ftab_block, d.ftab.data());
    else
      fclrbf(d.ftab);
  }
  d.file_entry = uint32_t(byte % kBlock);
  const uint32_t rdir = fgtspc(d.new_rdir_len, d);
  uint8_t* entry = d.ftab.data() + d.file_entry;
  SW(entry, 0, uint32_t(d.file_number));
  SW(entry, 1, rdir);
  SW(entry, 2, 0);
  SW(entry, 3, 0);
  d.rdir_first = d.rdir_loaded = rdir;
  uint32_t time;
  const uint32_t date = cf_date_time(time, d.ws);
  fclrbf(d.rdir);
  SW(d.rdir, 0, TAG_RDIR);
  SW(d.rdir, rd::length, d.new_rdir_len);
  SW(d.rdir, rd::owner, uint32_t(d.user));
  SW(d.rdir, rd::fileno, uint32_t(d.file_number));
  SW(d.rdir, rd::size_limit, uint32_t(new_limit));
  SW(d.rdir, rd::cdate, date);
  SW(d.rdir, rd::mdate, date);
  SW(d.rdir, rd::ctime, time);
  SW(d.rdir, rd::mtime, time);
  SW(d.rdir, rd::const56, kConst56);
  SW(d.rdir, rd::passno, uint32_t(d.passnumber));
  SW(d.rdir, rd::owner_mask, uint32_t(kOwnerMaskNew));
  SW(d.rdir, rd::last_writer, uint32_t(d.user));
  d.access_mask = kOwnerMaskNew;
  // The directory is written before the entry that names it.
  fwtrcd(d);
  fwtftb(d);
  fwtusr(d);
  fwtfqe(d);
  d.undo = UNDO_NONE;
}

int sup_fdup(int32_t tie, int32_t& status, int32_t passnumber, const uint8_t* name, uint8_t* copy_buf,
             uint32_t size, int32_t kind, Ws& ws) {
  (void)kind;
  Supdsct d(ws);
  d.tie = d.source_tie = tie;
  d.file_kind = FK_TIED;
  d.open_for_writing = true;
  d.copy_buf = copy_buf;
  d.copy_buf_size = size;
  // Kept before the call starts, since `status` also carries the result code back.
  const int32_t length = status;
  return cf_call(d, status, [&] {
    if (length < 1 || length > 255) fercm(CF_DOMAIN, d);
    d.dup_name.assign(name, size_t(length));
    d.dup_name.push_back(kDupMarker);
    if (!ffindx(d, {.file = 1, .user = d.user_number, .passnumber = passnumber})) fercm(CF_NOT_IN_SYSTEM, d);
    // Saved here because `fcrt_dup` sets `rdir_first` to the new file's directory.
    d.source_rdir_block = d.rdir_first;
    frdrcd(d);
    if (!(d.access_mask & 16384)) fercm(CF_UNAUTHORIZED, d);
    // All bits are set, so the source's mask does not limit the steps that build the copy.
    d.access_mask = -1;
    copy_record_directory(d);
    const Block source = d.rdir2;
    const int32_t new_tie = file_services().comp_get_next_tie();
    if (file_services().comp_create(d.dup_name.data(), uint32_t(d.dup_name.size()), new_tie) != 0) fercm(CF_IO, d);
    // From here the engine's own reads and writes go to the new file; the source is reached
    // through `source_tie`.
    d.tie = d.dest_tie = new_tie;
    newqfile(d);
    ffind(d, {.file = 1, .user = d.user_number, .passnumber = 0});
    // With a directory as long as the source's, each entry keeps its position and the directory
    // never has to grow during the copy.
    d.new_rdir_len = W(source, rd::length);
    fcrt_dup(d);
    // The length, file number and passnumber stay as `fcrt_dup` set them, and the count of held
    // components stays zero.
    for (uint32_t w : {rd::owner, rd::size_limit, rd::bytes_used, rd::ncomp, rd::cdate, rd::ctime, rd::mdate,
                       rd::mtime, rd::owner_mask, rd::general_mask, rd::dropped, rd::last_writer, rd::reserved})
      SW(d.rdir, w, W(source, w));
    // The word is a block number in the source, so the copy needs a block and number of its own.
    if (W(source, rd::amat) != 0) {
      read_source(d, W(source, rd::amat), d.zce.data());
      const uint32_t block = fgtspc(1, d);
      SW(d.rdir, rd::amat, block);
      fwrite_blocks(d, block, 1, d.zce.data());
    }
    // Component by component, walking both record directories.
    const uint32_t count = W(source, rd::ncomp);
    Block src = source;
    uint32_t src_block = d.source_rdir_block;
    // Entry 1 lies at 80 + 8 = 88. Entry 21, at 248, is the last in the first block; entry 22
    // starts the next block at byte 0.
    uint32_t byte = 88;
    int64_t bytes = 0;
    for (uint32_t i = 1; i <= count; i++, byte += 8) {
      if (byte >= kBlock) {
        // The filled block must be written before `rdir_loaded` moves on and the buffer is
        // cleared.
        fwtrcd(d);
        d.rdir_loaded++;
        src_block++;
        read_source(d, src_block, src.data());
        fclrbf(d.rdir);
        byte = 0;
      }
      const uint32_t from = W(src.data() + byte, 0);
      read_source(d, from, d.zce.data());
      const uint32_t n = W(d.zce, ch::length);
      if (W(d.zce, 0) != TAG_COMP || n < 2 || uint64_t(from) + n > kEndBlock) fercm(CF_DAMAGED, d);
      const uint32_t to = fgtspc(n, d);
      SW(d.rdir.data() + byte, 0, to);
      SW(d.rdir.data() + byte, 1, 0);
      copy_file_blocks(from, n, to, d);
      // The header block counts too: an extent of 3 blocks adds 768 bytes.
      bytes += int64_t(n) * kBlock;
    }
    // Writes the last directory block, still only in memory; with no components, this is the first
    // block and its copied header words.
    fwtrcd(d);
    fwtfqe(d);
    frdftb(d);
    SW(d.ftab, ft::bytes_used, uint32_t(int64_t(W(d.ftab, ft::bytes_used)) + bytes));
    fwtftb(d);
    const int r = file_services().comp_rename(nullptr, 0, name, uint32_t(length), new_tie);
    if (r != 0) fercm(r, d);
    file_services().comp_untie(new_tie);
    d.dest_tie = 0;
    d.tie = d.source_tie;
  });
}

}  // namespace zolt
