// The blocks of a tied component file kept in memory while the task holds
// the file's lock: the directory blocks the engine reads and writes (and the
// headers of the components it read), and the file's length, so that a call
// reads from the file only what it has not seen and learns the length
// without asking. Every write goes to the file at once, in the engine's
// order, and the kept blocks follow it: the file holds what it held before,
// and a process killed at any point leaves it as before.
//
// An exclusive tie holds its lock from the tie to the untie: nobody else
// writes the file meanwhile, so what is kept stays true. A shared tie holds
// the lock for one call (or while ⎕FHOLD holds it): when it takes the lock
// again it compares the file's size and change times with those it noted
// when it let the lock go, and keeps its blocks only when they are the same
// and could not have stayed the same through another writer's change (the
// file lies on a local file system that stamps changes to the nanosecond,
// and a clock tick had passed since its last change); otherwise it reads
// the file afresh.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <unordered_map>

#include "host/host_files.h"

namespace zolt {

class CompCache {
 public:
  static constexpr uint32_t kBlock = 256;
  // Blocks kept at most; past that the cache starts again.
  static constexpr size_t kMaxBlocks = 8192;

  // Starts serving while this task holds the file's lock: the length is
  // read, and the blocks kept from before stay only when the file is
  // unchanged (always for an exclusive tie). False when the file's status
  // cannot be read: the cache then serves nothing.
  bool open(FileRef fd, bool exclusive);
  // The lock is let go (a shared tie): the file's size and change times
  // are noted for the next open.
  void close(FileRef fd);
  // Forgets everything (a failed write, a file opened again).
  void forget();
  bool is_open() const { return open_; }

  // A read served from the kept blocks: true when every block was kept.
  bool read(uint32_t n, int64_t offset, uint8_t* buf) const;
  // After a read from the file: `keep` keeps its whole blocks.
  void after_read(uint32_t n, int64_t offset, const uint8_t* buf, bool keep);
  // After a write to the file: the kept blocks it covers take its bytes (a
  // block it covers in part is dropped), `keep` keeps its other whole blocks.
  void after_write(uint32_t n, int64_t offset, const uint8_t* buf, bool keep);
  // The file's length while open; a write at an offset keeps it.
  int64_t& size() { return size_; }

 private:
  using Block = std::array<uint8_t, kBlock>;
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
  };
  static bool stamp_of(FileRef fd, Stamp& s);
  static bool same(const Stamp& a, const Stamp& b);
  void keep_block(uint32_t block, const uint8_t* bytes);

  bool open_ = false;
  int64_t size_ = 0;
  std::unordered_map<uint32_t, Block> blocks_;
  // What close noted, and whether it is proof of no change since.
  Stamp noted_;
  bool noted_sure_ = false;
  // Whether the file system stamps changes finely enough (read at the
  // first open).
  int fine_stamps_ = -1;
};

}  // namespace zolt
