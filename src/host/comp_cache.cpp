// The blocks of a tied component file kept while its lock is held.
#include "host/comp_cache.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace zolt {

namespace {

// Local file systems whose change times run to the nanosecond of the
// kernel's clock: ext4, xfs, btrfs, tmpfs, overlayfs, f2fs. On others
// (network file systems among them, whose times come from another clock) a
// shared tie reads its directory afresh at every call.
constexpr unsigned long kFineStampFs[] = {0xEF53, 0x58465342, 0x9123683E, 0x01021994, 0x794C7630, 0xF2F52010};

bool fine_stamp_fs(FileRef fd) {
  struct statfs s;
  if (::fstatfs(fd, &s) != 0) return false;
  const auto type = static_cast<unsigned long>(s.f_type);
  return std::find(std::begin(kFineStampFs), std::end(kFineStampFs), type) != std::end(kFineStampFs);
}

int64_t ns(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

bool CompCache::stamp_of(FileRef fd, Stamp& s) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return true;
}

bool CompCache::same(const Stamp& a, const Stamp& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && ns(a.mtime) == ns(b.mtime) &&
         ns(a.ctime) == ns(b.ctime);
}

bool CompCache::open(FileRef fd, bool exclusive) {
  Stamp now;
  if (!stamp_of(fd, now)) {
    forget();
    return false;
  }
  if (fine_stamps_ < 0) fine_stamps_ = fine_stamp_fs(fd) ? 1 : 0;
  // A shared tie's blocks stand only when the file is as this task left it.
  if (!exclusive && !(noted_sure_ && same(now, noted_))) blocks_.clear();
  noted_sure_ = false;
  size_ = now.size;
  open_ = true;
  return true;
}

void CompCache::close(FileRef fd) {
  open_ = false;
  noted_sure_ = false;
  if (fine_stamps_ != 1 || !stamp_of(fd, noted_)) return;
  // Another writer's change, made after this, is stamped with the kernel's
  // coarse clock as it will stand then, at or past what it reads now: when
  // that lies past the file's stamps by more than their grain, the change
  // shows in them. A stamp with no nanoseconds may come from a coarser
  // grain.
  timespec clock{};
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &clock) != 0) return;
  constexpr int64_t kGrain = 1000;  // at most a microsecond
  const int64_t last = std::max(ns(noted_.mtime), ns(noted_.ctime));
  noted_sure_ = noted_.mtime.tv_nsec != 0 && noted_.ctime.tv_nsec != 0 && ns(clock) > last + kGrain;
}

void CompCache::forget() {
  open_ = false;
  noted_sure_ = false;
  blocks_.clear();
}

uint32_t CompCache::Table::slot_of(uint32_t block) const {
  if (keys_.empty() || block >= kGone) return kSlots;
  const uint32_t key = block;
  for (uint32_t i = home(block), probes = 0; probes < kSlots; i = (i + 1) & (kSlots - 1), probes++) {
    if (keys_[i] == key) return i;
    if (keys_[i] == kEmpty) return kSlots;
  }
  return kSlots;
}

CompCache::Block* CompCache::Table::find(uint32_t block) {
  const uint32_t i = slot_of(block);
  return i == kSlots ? nullptr : &store_[where_[i]];
}

CompCache::Block* CompCache::Table::place(uint32_t block) {
  if (block >= kGone) return nullptr;
  if (Block* b = find(block)) return b;
  // Full, or probes grown long with places given back: start again.
  if (used_ >= kMaxBlocks || used_ + gone_ >= kSlots * 3 / 4) clear();
  if (keys_.empty()) {
    keys_.assign(kSlots, kEmpty);
    where_.assign(kSlots, 0);
  }
  uint32_t i = home(block);
  while (keys_[i] != kEmpty && keys_[i] != kGone) i = (i + 1) & (kSlots - 1);
  if (keys_[i] == kGone) gone_--;
  keys_[i] = block;
  if (!free_.empty()) {
    where_[i] = free_.back();
    free_.pop_back();
  } else {
    where_[i] = uint32_t(store_.size());
    store_.emplace_back();
  }
  used_++;
  return &store_[where_[i]];
}

void CompCache::Table::erase(uint32_t block) {
  const uint32_t i = slot_of(block);
  if (i == kSlots) return;
  keys_[i] = kGone;
  free_.push_back(where_[i]);
  used_--;
  gone_++;
}

void CompCache::Table::clear() {
  if (used_ == 0 && gone_ == 0) return;
  std::fill(keys_.begin(), keys_.end(), kEmpty);
  store_.clear();
  free_.clear();
  used_ = gone_ = 0;
}

bool CompCache::read(uint32_t n, int64_t offset, uint8_t* buf) const {
  if (!open_ || n == 0 || n % kBlock != 0 || offset < 0 || offset % kBlock != 0) return false;
  const uint64_t first = uint64_t(offset) / kBlock;
  for (uint32_t i = 0; i < n / kBlock; i++) {
    const Block* b = blocks_.find(uint32_t(first + i));
    if (b == nullptr) return false;
    std::memcpy(buf + size_t(i) * kBlock, b->data(), kBlock);
  }
  return true;
}

void CompCache::keep_block(uint32_t block, const uint8_t* bytes) {
  if (Block* b = blocks_.place(block)) std::memcpy(b->data(), bytes, kBlock);
}

void CompCache::after_read(uint32_t n, int64_t offset, const uint8_t* buf, bool keep) {
  if (!open_ || !keep || n % kBlock != 0 || offset < 0 || offset % kBlock != 0) return;
  const uint64_t first = uint64_t(offset) / kBlock;
  for (uint32_t i = 0; i < n / kBlock; i++) keep_block(uint32_t(first + i), buf + size_t(i) * kBlock);
}

void CompCache::after_write(uint32_t n, int64_t offset, const uint8_t* buf, bool keep) {
  if (!open_ || n == 0 || offset < 0) return;
  const uint64_t start = uint64_t(offset), end = start + n;
  // The blocks the write covers whole, [first, last); a block it covers in
  // part at either end is dropped.
  const uint64_t first = (start + kBlock - 1) / kBlock, last = end / kBlock;
  if (start % kBlock != 0) blocks_.erase(uint32_t(start / kBlock));
  if (end % kBlock != 0) blocks_.erase(uint32_t(end / kBlock));
  for (uint64_t b = first; b < last; b++) {
    const uint8_t* bytes = buf + (b * kBlock - start);
    if (keep) {
      keep_block(uint32_t(b), bytes);
    } else if (Block* kept = blocks_.find(uint32_t(b))) {
      std::memcpy(kept->data(), bytes, kBlock);
    }
  }
}

}  // namespace zolt
