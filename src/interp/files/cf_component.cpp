// Component read and write: a component's value, information and size;
// appending, replacing and inserting; adding an entry to a record
// directory, which moves to a longer run when it needs another block.
//
// Writes are ordered so that a process killed at any point leaves a file
// whose every listed component is whole and whose free-space queue never
// lists a block in use: the new extent first, into blocks still free in the
// file; then the queue taking them; then the directory entry and count,
// which make the component part of the file; only then the queue giving
// back what the change freed. A kill between two of these writes can only
// lose free space.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "interp/files/cf_engine.h"
#include "interp/files/file_services.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace cf;

namespace {

uint32_t object_size(const uint8_t* v) {
  uint32_t s;
  std::memcpy(&s, v + 4, 4);
  return s;
}

// The component number asked for (0: the last); 44 when there is none.
uint32_t component_asked(Supdsct& d) {
  uint32_t c = uint32_t(d.component);
  const uint32_t count = W(d.rdir, rd::ncomp);
  if (c == 0) c = count;
  if (c == 0 || c > count) fercm(CF_NO_COMPONENT, d);
  return c;
}

// Checks the header block of the extent at `first`, in `zce`.
uint32_t check_header(Supdsct& d, uint32_t first) {
  const uint32_t n = W(d.zce, ch::length);
  if (W(d.zce, 0) != TAG_COMP || n < 2 || uint64_t(first) + n > kEndBlock) fercm(CF_DAMAGED, d);
  return n;
}

// Reads and checks the header block of the extent at `first` into `zce`.
uint32_t read_header(Supdsct& d, uint32_t first) {
  frdrrc(d, first, d.zce.data());
  return check_header(d, first);
}

// The blocks a component read takes in one read with its header: a value
// of up to 15 blocks (3840 bytes) is read with the header, as the header
// and its data would be read one after the other.
constexpr uint32_t kReadAhead = 16;

// A component held by another user in a way that bars this access.
// `held` is the directory's count of held components, read from its first
// block before the entry's block took its place in `rdir`.
void check_component_hold(Supdsct& d, uint32_t first, bool reading, uint32_t held) {
  if (held == 0) return;
  read_header(d, first);
  const int32_t holder = Wi(d.zce, ch::holder);
  if (holder != 0 && holder != d.user_number && (!reading || (W(d.zce, ch::holdkind) & 0xFFFF) != 1))
    fercm(CF_HELD, d);
}

// Writes a component's extent of n blocks at `first`: its header, then the
// value's image, the last block padded with zeros.
void write_extent(Supdsct& d, uint32_t first, uint32_t n, uint32_t number, int32_t holder, int32_t kind,
                  uint32_t date, uint32_t time) {
  fclrbf(d.zce);
  SW(d.zce, 0, TAG_COMP);
  SW(d.zce, ch::length, n);
  SW(d.zce, ch::fileno, W(d.rdir, rd::fileno));
  SW(d.zce, ch::compno, number);
  SW(d.zce, ch::writer, uint32_t(d.user_number));
  SW(d.zce, ch::date, date);
  SW(d.zce, ch::time, time);
  SW(d.zce, ch::bytes, n * kBlock);
  SW(d.zce, ch::compno2, number);
  SW(d.zce, ch::holder, uint32_t(holder));
  SW(d.zce, ch::holdkind, uint32_t(kind));
  const uint32_t size = object_size(d.value);
  constexpr uint32_t kOneWrite = 64 * 1024;
  if (uint64_t(n) * kBlock <= kOneWrite) {
    // The header, the value and the zeros after it, in a buffer kept for
    // the next write (only the padding is cleared).
    thread_local std::vector<uint8_t> extent;
    const size_t bytes = size_t(n) * kBlock;
    if (extent.size() < bytes) extent.resize(bytes);
    std::memcpy(extent.data(), d.zce.data(), kBlock);
    std::memcpy(extent.data() + kBlock, d.value, size);
    std::memset(extent.data() + kBlock + size, 0, bytes - kBlock - size);
    fwrite_data(d, first, n, extent.data());
    return;
  }
  fwrite_blocks(d, first, 1, d.zce.data());
  const uint32_t whole = size / kBlock;
  if (whole > 0) fwrite_data(d, first + 1, whole, d.value);
  if (size % kBlock != 0) {
    Block tail{};
    std::memcpy(tail.data(), d.value + size_t(whole) * kBlock, size % kBlock);
    fwrite_data(d, first + 1 + whole, 1, tail.data());
  }
}

// The record directory's first block, changed by a write of `delta` bytes.
void stamp_directory(Supdsct& d, int64_t delta, uint32_t date, uint32_t time) {
  SW(d.rdir, rd::bytes_used, uint32_t(int64_t(W(d.rdir, rd::bytes_used)) + delta));
  SW(d.rdir, rd::last_writer, uint32_t(d.user_number));
  SW(d.rdir, rd::mdate, date);
  SW(d.rdir, rd::mtime, time);
}

// The user's bytes used, in the first block of its file table.
void add_user_bytes(Supdsct& d, int64_t delta) {
  if (delta == 0) return;
  frdftb(d);
  SW(d.ftab, ft::bytes_used, uint32_t(int64_t(W(d.ftab, ft::bytes_used)) + delta));
  fwtftb(d);
}

// Sets component entry i of the loaded directory (its first block in
// `rdir`) and makes it count: writes the entry's block, then the first
// block with the new count and stamp. An entry past the count becomes the
// new last one.
void set_entry(Supdsct& d, uint32_t i, uint32_t first, uint32_t flags) {
  const uint64_t o = 80 + 8 * uint64_t(i);
  if (o < kBlock) {
    SW(d.rdir.data() + o, 0, first);
    SW(d.rdir.data() + o, 1, flags);
    return;
  }
  Block head = d.rdir;
  const uint32_t e = fcompc(d, i);
  SW(d.rdir.data() + e, 0, first);
  SW(d.rdir.data() + e, 1, flags);
  fwtrcd(d);
  d.rdir = head;
  d.rdir_loaded = d.rdir_first;
}

// The free-space queue written before a new component's entry names its
// blocks, and with it, in one write where the file lays them out one after
// the other (the queue, the user table, the user's file table, as a new
// file has them), the user's bytes grown by `delta`. A process killed after
// this write and before the entry's loses only space (the blocks taken and
// counted), as it may between any two writes. True when the user's bytes
// were written; else only the queue was, and they follow the entry.
bool write_queue_with_user_bytes(Supdsct& d, int64_t delta) {
  const uint32_t queue = W(d.mdir, md::fque), users = W(d.mdir, md::utab);
  if (!fast_paths.files || d.file_kind != FK_TIED || delta == 0 || users != queue + 2) {
    fwtfqe(d);
    return false;
  }
  frdftb(d);
  if (d.ftab_block != users + 1) {
    fwtfqe(d);
    return false;
  }
  // The user table as the call read it (frdusr), unchanged since.
  std::array<uint8_t, 4 * kBlock> run;
  std::memcpy(run.data(), d.fque.data(), 2 * kBlock);
  std::memcpy(run.data() + 2 * kBlock, d.utab.data(), kBlock);
  SW(d.ftab, ft::bytes_used, uint32_t(int64_t(W(d.ftab, ft::bytes_used)) + delta));
  std::memcpy(run.data() + 3 * kBlock, d.ftab.data(), kBlock);
  fwrite_blocks(d, queue, 4, run.data());
  return true;
}

}  // namespace

void adjust_nominal_component(Supdsct& d) {
  const int64_t dropped = Wi(d.rdir, rd::dropped);
  const int64_t c = d.component;
  if (dropped == 0 || c == 0) return;
  const int64_t r = c > 0 ? c - dropped : c + dropped;
  if (dropped > 0 && (c > 0 ? r <= 0 : r >= 0)) fercm(CF_NO_COMPONENT, d);
  if (r < INT32_MIN || r > INT32_MAX) fercm(CF_NO_COMPONENT, d);
  d.component = int32_t(r);
}

uint32_t frdc(Supdsct& d) {
  if (!(d.access_mask & ER_READ)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, true)) fercm(CF_HELD, d);
  const uint32_t c = component_asked(d);
  const uint32_t held = W(d.rdir, rd::nheld);
  const uint32_t e = fcompc(d, c);
  d.data_cursor = W(d.rdir.data() + e, 0);
  if (Wi(d.rdir.data() + e, 1) < 0) fercm(CF_DAMAGED, d);
  check_component_hold(d, d.data_cursor, true, held);
  // A tied file's header comes with the blocks after it, which hold the
  // value when it is short; when that read fails or the value is longer,
  // the header and the data are read as they lie.
  std::array<uint8_t, kReadAhead * kBlock> ahead;
  uint32_t got = 0;
  if (fast_paths.files && d.file_kind == FK_TIED && d.data_cursor < kEndBlock) {
    const uint32_t n = std::min<uint32_t>(kReadAhead, kEndBlock - d.data_cursor);
    got = file_services().comp_read_ahead(d.tie, n * kBlock, int64_t(d.data_cursor) * kBlock, ahead.data()) / kBlock;
  }
  uint32_t n;
  if (got >= 1) {
    std::memcpy(d.zce.data(), ahead.data(), kBlock);
    n = check_header(d, d.data_cursor);
  } else {
    n = read_header(d, d.data_cursor);
  }
  d.data_cursor++;
  // n is at least 2 and the bytes are counted in 64 bits: a damaged length
  // can neither read nothing nor wrap.
  if (int64_t(n - 1) * kBlock > int64_t(d.req6)) fercm(CF_WSFULL, d);
  if (got >= n)
    std::memcpy(d.value, ahead.data() + kBlock, size_t(n - 1) * kBlock);
  else
    fread_data(d, d.data_cursor, n - 1, d.value);
  d.data_cursor += n - 1;
  d.component = int32_t(c);
  return n - 1;
}

void frdci(Supdsct& d) {
  if ((d.req5 & d.access_mask) != d.req5) fercm(CF_UNAUTHORIZED, d);
  if (d.req7 != 0 && held_by_other(d, true)) fercm(CF_HELD, d);
  if (d.req6 < 256) fercm(CF_WSFULL, d);
  const uint32_t c = component_asked(d);
  d.component = int32_t(c);
  const uint32_t held = W(d.rdir, rd::nheld);
  const uint32_t e = fcompc(d, c);
  const uint32_t first = W(d.rdir.data() + e, 0);
  if (Wi(d.rdir.data() + e, 1) < 0) fercm(CF_DAMAGED, d);
  if (d.req7 != 0) check_component_hold(d, first, true, held);
  read_header(d, first);
  int32_t w[9];
  for (uint32_t i = 0; i < 9; i++) w[i] = Wi(d.zce, ch::fileno + i);
  w[6] = int32_t(c);
  std::memcpy(d.value, w, sizeof w);
}

int32_t frdcsize(Supdsct& d) {
  if (d.req6 < 256) fercm(CF_WSFULL, d);
  const uint32_t c = component_asked(d);
  const uint32_t first = W(d.rdir.data() + fcompc(d, c), 0);
  const uint32_t n = read_header(d, first);
  Block data;
  frdrrc(d, first + 1, data.data());
  // The value's size word, in whichever byte order makes it fit the extent.
  uint32_t size;
  std::memcpy(&size, data.data() + 4, 4);
  const uint64_t room = uint64_t(n - 1) * kBlock;
  if (size > room || size + kBlock <= room) {
    const uint32_t other = __builtin_bswap32(size);
    if (other <= room && other + uint64_t(kBlock) > room) size = other;
  }
  const int32_t w[2] = {int32_t(size), int32_t(W(d.zce, ch::bytes) - kBlock)};
  std::memcpy(d.value, w, sizeof w);
  return w[0];
}

void copy_record_directory(Supdsct& d) { d.rdir2 = d.rdir; }

void fincrd(Supdsct& d) {
  // The new last entry has been set (set_entry) and its block written; here
  // the directory takes its new count, moving to a longer run when the
  // entry lies past the old one. `rdir` holds the first block, changed.
  const uint32_t count = W(d.rdir, rd::ncomp) + 1;
  const uint32_t len = W(d.rdir, rd::length);
  const uint64_t need = rd::run_length(count);
  SW(d.rdir, rd::ncomp, count);
  if (need <= len) {
    fwtfqe(d);
    fwtrcd(d);
    return;
  }
  // Growth by one block: blocks 1 to len - 1 copied, the new last block
  // holding the new entry alone, then the first block.
  if (need != uint64_t(len) + 1) fercm(CF_DAMAGED, d);
  const uint32_t old_first = d.rdir_first;
  const uint32_t run = fgtspc(uint32_t(need), d);
  const Block head = d.rdir;
  if (len > 1 && fast_paths.files) {
    // In one read and one write, through a buffer the read fills whole.
    const std::unique_ptr<uint8_t[]> moved(new uint8_t[size_t(len - 1) * kBlock]);
    fread_blocks(d, old_first + 1, len - 1, moved.get());
    fwrite_blocks(d, run + 1, len - 1, moved.get());
  } else {
    Block b;
    for (uint32_t i = 1; i < len; i++) {
      frdrrc(d, old_first + i, b.data());
      fwtrrc(d, run + i, b.data());
    }
  }
  fwtrrc(d, run + len, d.rdir2.data());
  d.rdir = head;
  SW(d.rdir, rd::length, uint32_t(need));
  fwtrrc(d, run, d.rdir.data());
  fwtfqe(d);
  // The file entry moves the file to its new directory: from here on the
  // component is part of the file. Then the old run is given back.
  SW(d.ftab.data() + d.file_entry, 1, run);
  fwtftb(d);
  d.rdir_first = d.rdir_loaded = run;
  ffrspc(old_first, len, d);
  fwtfqe(d);
}

namespace {

// Appends the extent already written at `first`, n blocks, as a new last
// component: its entry, the count (moving the directory when it needs
// another block), then the free-space queue and the user's bytes.
void add_component(Supdsct& d, uint32_t first, uint32_t n, uint32_t date, uint32_t time) {
  const uint32_t count = W(d.rdir, rd::ncomp) + 1;
  stamp_directory(d, int64_t(n) * kBlock, date, time);
  const uint64_t o = 80 + 8 * uint64_t(count);
  if (rd::run_length(count) > W(d.rdir, rd::length)) {
    // The entry starts a new block of a longer run (fincrd).
    fclrbf(d.rdir2);
    SW(d.rdir2, 0, first);
    fincrd(d);
  } else if (o < kBlock) {
    set_entry(d, count, first, 0);
    fincrd(d);
  } else {
    // The extent's blocks are taken before the entry names them.
    const bool counted = write_queue_with_user_bytes(d, int64_t(n) * kBlock);
    set_entry(d, count, first, 0);
    SW(d.rdir, rd::ncomp, count);
    fwtrcd(d);
    if (counted) return;
  }
  add_user_bytes(d, int64_t(n) * kBlock);
}

void replace(Supdsct& d, uint32_t c, uint32_t n) {
  if (!(d.access_mask & ER_REPLACE)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false)) fercm(CF_HELD, d);
  const Block head = d.rdir;
  uint32_t e = fcompc(d, c);
  const uint32_t old_first = W(d.rdir.data() + e, 0);
  const uint32_t flags = W(d.rdir.data() + e, 1);
  check_component_hold(d, old_first, false, W(head, rd::nheld));
  if (flags & rd::kDamaged) fercm(CF_DAMAGED, d);
  const uint32_t old_n = read_header(d, old_first);
  const int32_t holder = Wi(d.zce, ch::holder), kind = Wi(d.zce, ch::holdkind);
  d.file_space_left += int64_t(old_n) * kBlock;
  d.user_space_left += int64_t(old_n) * kBlock;
  fcksz(d, n);
  const uint32_t first = fgtspc(n, d);
  uint32_t time;
  const uint32_t date = cf_date_time(time, d.ws);
  d.rdir = head;
  d.rdir_loaded = d.rdir_first;
  write_extent(d, first, n, c, holder, kind, date, time);
  fwtfqe(d);
  const int64_t delta = (int64_t(n) - old_n) * kBlock;
  stamp_directory(d, delta, date, time);
  set_entry(d, c, first, flags);
  fwtrcd(d);
  ffrspc(old_first, old_n, d);
  fwtfqe(d);
  add_user_bytes(d, delta);
}

void insert(Supdsct& d, uint32_t k, uint32_t n) {
  const uint32_t count = W(d.rdir, rd::ncomp);
  if (W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
  fcksz(d, n);
  const uint32_t first = fgtspc(n, d);
  uint32_t time;
  const uint32_t date = cf_date_time(time, d.ws);
  write_extent(d, first, n, k, 0, 0, date, time);
  // The last entry is repeated as a new last one (making the count), then
  // every entry from the top down to k takes the one below it, so that an
  // interrupted insert repeats an entry and never loses one; entry k last.
  const Block head = d.rdir;
  uint32_t e = fcompc(d, count);
  const uint32_t last_first = W(d.rdir.data() + e, 0), last_flags = W(d.rdir.data() + e, 1);
  d.rdir = head;
  d.rdir_loaded = d.rdir_first;
  stamp_directory(d, int64_t(n) * kBlock, date, time);
  const uint64_t o = 80 + 8 * uint64_t(count + 1);
  if (rd::run_length(count + 1) > W(d.rdir, rd::length)) {
    fclrbf(d.rdir2);
    SW(d.rdir2, 0, last_first);
    SW(d.rdir2, 1, last_flags);
    fincrd(d);
  } else {
    if (o >= kBlock) fwtfqe(d);
    set_entry(d, count + 1, last_first, last_flags);
    if (o < kBlock) {
      fincrd(d);
    } else {
      SW(d.rdir, rd::ncomp, count + 1);
      fwtrcd(d);
    }
  }
  for (uint32_t i = count; i > k; i--) {
    e = fcompc(d, i - 1);
    const uint32_t f0 = W(d.rdir.data() + e, 0), f1 = W(d.rdir.data() + e, 1);
    e = fcompc(d, i);
    SW(d.rdir.data() + e, 0, f0);
    SW(d.rdir.data() + e, 1, f1);
    fwtrcd(d);
  }
  e = fcompc(d, k);
  SW(d.rdir.data() + e, 0, first);
  SW(d.rdir.data() + e, 1, 0);
  fwtrcd(d);
  frdrcd_block(d);
  add_user_bytes(d, int64_t(n) * kBlock);
}

}  // namespace

void fwrc(Supdsct& d) {
  d.file_space_left = int64_t(Wi(d.rdir, rd::size_limit)) - Wi(d.rdir, rd::bytes_used);
  const uint32_t size = object_size(d.value);
  if (size < 12 || size > uint32_t(INT32_MAX) - kBlock) fercm(CF_DOMAIN, d);
  const uint32_t n = uint32_t(extent_blocks(size));
  d.blocks_needed = n;
  const uint32_t count = W(d.rdir, rd::ncomp);
  int64_t c = d.component;
  if (c > 0 && c <= count) return replace(d, uint32_t(c), n);
  if (c < 0) {
    if (!(d.access_mask & ER_INSERT)) fercm(CF_UNAUTHORIZED, d);
    if (held_by_other(d, false)) fercm(CF_HELD, d);
    if (W(d.rdir, rd::nheld) != 0) fercm(CF_HELD, d);
    const int64_t k = -c;
    if (k > int64_t(count) + 1) fercm(CF_NO_COMPONENT, d);
    if (k <= count) return insert(d, uint32_t(k), n);
    c = k;  // before the one past the last: an append
  }
  if (!(d.access_mask & ER_APPEND)) fercm(CF_UNAUTHORIZED, d);
  if (held_by_other(d, false)) fercm(CF_HELD, d);
  if (c > int64_t(count) + 1) fercm(CF_NO_COMPONENT, d);
  fcksz(d, n);
  const uint32_t first = fgtspc(n, d);
  uint32_t time;
  const uint32_t date = cf_date_time(time, d.ws);
  write_extent(d, first, n, count + 1, 0, 0, date, time);
  add_component(d, first, n, date, time);
  d.component = int32_t(count + 1);
}

}  // namespace zolt
