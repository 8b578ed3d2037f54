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
#include <vector>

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

  // The kept blocks by number: an open-addressed table of twice the most
  // blocks kept (a look-up is a multiplication and a probe or two, which
  // the calls of a component read or write make a dozen of), the blocks in
  // a store of their own whose free places are reused.
  class Table {
   public:
    Block* find(uint32_t block);
    const Block* find(uint32_t block) const { return const_cast<Table*>(this)->find(block); }
    // The block's place, made when it is not kept (its bytes then unset);
    // null for the two highest numbers, which are never kept.
    Block* place(uint32_t block);
    void erase(uint32_t block);
    void clear();
    size_t size() const { return used_; }

   private:
    static constexpr uint32_t kSlots = 2 * kMaxBlocks;  // a power of two
    static constexpr uint32_t kEmpty = 0xFFFFFFFF, kGone = 0xFFFFFFFE;  // else the block
    static uint32_t home(uint32_t block) { return (block * 0x9E3779B1u) >> 18; }
    // The slot holding the block, or kSlots.
    uint32_t slot_of(uint32_t block) const;
    std::vector<uint32_t> keys_, where_;  // kSlots each, made at the first place
    std::vector<Block> store_;
    std::vector<uint32_t> free_;  // places of the store given back
    size_t used_ = 0, gone_ = 0;
  };
  static_assert((2 * kMaxBlocks & (2 * kMaxBlocks - 1)) == 0 && 2 * kMaxBlocks == 1u << 14);

  bool open_ = false;
  int64_t size_ = 0;
  Table blocks_;
  // What close noted, and whether it is proof of no change since.
  Stamp noted_;
  bool noted_sure_ = false;
  // Whether the file system stamps changes finely enough (read at the
  // first open).
  int fine_stamps_ = -1;
};

}  // namespace zolt
