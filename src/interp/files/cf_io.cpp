// Block transfers of the component-file engine: every directory block and
// extent moves as whole 256-byte blocks, by tie number for a tied file and
// through the current data-space file otherwise. Also the location of a
// component entry, the formatting of a new file and the task's date and time
// for stamps.
#include <algorithm>
#include <cstring>

#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

using namespace cf;

Supdsct::Supdsct(Ws& w) : ws(w), user_number(w.host<int32_t>(th::usernum)) {}

namespace {

int host_code(int r) {
  switch (r) {
    case 1: return CF_NOT_IN_SYSTEM;
    case 4: return CF_HELD;
    default: return CF_IO;
  }
}

// A block number read from a file names a block below the end of the free
// space, or the file is damaged.
void check_run(Supdsct& d, uint32_t block, uint32_t n) {
  if (n == 0 || uint64_t(block) + n > kEndBlock) fercm(CF_DAMAGED, d);
}

// A tied file keeps in memory, while its lock is held, the blocks of the
// directories and headers it reads and writes one or two at a time; data,
// and a directory moving to a longer run, pass by.
bool kept(uint32_t n, bool data) { return !data && n <= 2; }

}  // namespace

void fread_blocks(Supdsct& d, uint32_t block, uint32_t n, uint8_t* buf, bool data) {
  check_run(d, block, n);
  const uint32_t bytes = n * kBlock;
  const int64_t at = int64_t(block) * kBlock;
  FileServices& fs = file_services();
  const int r = d.file_kind == FK_TIED ? fs.comp_read(d.tie, bytes, at, buf, kept(n, data)) : fs.read_afl(bytes, at, buf);
  if (r != 0) fercm(data ? CF_IO : host_code(r), d);
}

void fwrite_blocks(Supdsct& d, uint32_t block, uint32_t n, const uint8_t* buf, bool data) {
  check_run(d, block, n);
  const uint32_t bytes = n * kBlock;
  const int64_t at = int64_t(block) * kBlock;
  FileServices& fs = file_services();
  const int r =
      d.file_kind == FK_TIED ? fs.comp_write(d.tie, bytes, at, buf, kept(n, data)) : fs.write_afl(bytes, at, buf);
  if (r != 0) fercm(data ? CF_IO : host_code(r), d);
}

void frdusr(Supdsct& d) {
  fread_blocks(d, W(d.mdir, md::utab), 1, d.utab.data());
  if (W(d.utab, ut::count) > ut::kMax) fercm(CF_DAMAGED, d);
}

void fwtusr(Supdsct& d) { fwrite_blocks(d, W(d.mdir, md::utab), 1, d.utab.data()); }

void frdftb(Supdsct& d) {
  d.ftab_block = be32(d.utab.data() + d.user_entry + 4);
  fread_blocks(d, d.ftab_block, 1, d.ftab.data());
  d.user_space_left = int64_t(Wi(d.ftab, ft::space_limit)) - Wi(d.ftab, ft::bytes_used);
  d.user_files_left = int64_t(Wi(d.ftab, ft::file_limit)) - Wi(d.ftab, ft::nfiles);
}

void fwtftb(Supdsct& d) { fwrite_blocks(d, d.ftab_block, 1, d.ftab.data()); }

void frdfqe(Supdsct& d) {
  fread_blocks(d, W(d.mdir, md::fque), 2, d.fque.data());
  const uint32_t n = W(d.fque.data(), fq::count);
  if (n > fq::kMax) fercm(CF_DAMAGED, d);
  // Free space lies in the file or runs on from its end; an extent that
  // begins past the end is damage, which would make a write fill the gap.
  FileServices& fs = file_services();
  const int64_t size = d.file_kind == FK_TIED ? fs.comp_physical_size(d.tie) : fs.physical_size_afl();
  const int64_t end = (size + kBlock - 1) / kBlock;
  // The extents' lowest first block, their highest first and last blocks
  // and their shortest length, in one pass; then one test.
  uint32_t lowest = UINT32_MAX, highest = 0, shortest = UINT32_MAX;
  uint64_t last = 0;
  const uint8_t* q = d.fque.data() + fq::first;
  for (uint32_t k = 0; k < n; k++) {
    uint32_t w[2];
    std::memcpy(w, q + 8 * k, 8);
    const uint32_t first = __builtin_bswap32(w[0]), len = __builtin_bswap32(w[1]);
    lowest = std::min(lowest, first);
    highest = std::max(highest, first);
    shortest = std::min(shortest, len);
    last = std::max(last, uint64_t(first) + len);
  }
  if (n > 0 && (lowest < kFirstFree || shortest == 0 || last > kEndBlock || int64_t(highest) > end))
    fercm(CF_DAMAGED, d);
}

void fwtfqe(Supdsct& d) { fwrite_blocks(d, W(d.mdir, md::fque), 2, d.fque.data()); }

void fwtrcd(Supdsct& d) { fwrite_blocks(d, d.rdir_loaded, 1, d.rdir.data()); }

void frdrcd_block(Supdsct& d) {
  fread_blocks(d, d.rdir_first, 1, d.rdir.data());
  d.rdir_loaded = d.rdir_first;
  // Every entry up to the count lies inside the directory's run.
  if (W(d.rdir, 0) != TAG_RDIR || rd::run_length(W(d.rdir, rd::ncomp)) > W(d.rdir, rd::length))
    fercm(CF_DAMAGED, d);
}

void frddat(Supdsct& d, uint8_t* buf) {
  fread_blocks(d, d.data_cursor, 1, buf);
  d.data_cursor++;
}

void fwtdat(Supdsct& d, const uint8_t* buf) { fwrite_blocks(d, d.data_cursor, 1, buf); }

uint32_t fcompc(Supdsct& d, uint32_t i) {
  const uint64_t o = 80 + 8 * uint64_t(i);
  const uint64_t block = d.rdir_first + o / kBlock;
  if (block >= kEndBlock) fercm(CF_DAMAGED, d);
  fread_blocks(d, uint32_t(block), 1, d.rdir.data());
  d.rdir_loaded = uint32_t(block);
  return uint32_t(o % kBlock);
}

bool fcomp(Supdsct& d, uint32_t& number, uint32_t& entry) {
  number = uint32_t(d.component);
  if (number == 0 || number > W(d.rdir, rd::ncomp)) return false;
  entry = fcompc(d, number);
  return true;
}

uint32_t cf_date_time(uint32_t& hhmmss, Ws& ws) {
  uint32_t date = 0;
  const uint32_t s = sup_tds(date, ws) / 1000;
  hhmmss = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
  return date;
}

void newqfile(Supdsct& d) {
  Block blocks[5];
  new_file_blocks(blocks);
  for (uint32_t i = 0; i < 5; i++) fwrite_blocks(d, i, 1, blocks[i].data());
}

void newsfile(Supdsct& d) {
  if (file_services().create_afl(d.path) != 0 || file_services().open_afl_write(d.path) != 0) fercm(CF_IO, d);
  d.file_open = true;
  newqfile(d);
}

}  // namespace zolt
