// The process's registry of host objects that APL programs hold by number:
// memory blocks (relocatable "handles" and fixed "pointers") of the memory
// channel, and the polygons, pictures, text-edit records and drawing ports
// that toolbox calls hand out. APL sees only the 32-bit ids given here; an id
// is looked up with the kind the caller needs, and an unknown id, or one of
// another kind, is refused. Ids are never reused while the process lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zolt {

enum class HostKind : uint8_t { kHandle, kPointer, kPolygon, kPicture, kTextEdit };

// A memory block: its bytes are its size.
struct HostBlock {
  std::vector<uint8_t> bytes;
  bool locked = false;
};

class HostBlocks {
 public:
  // The largest block handed out, in bytes.
  static constexpr int64_t kMaxBlock = int64_t(1) << 28;
  // The most bytes all blocks of the process hold together: programs ask for
  // sizes as numbers, and a loop of requests must not take the machine's
  // memory.
  static constexpr int64_t kMaxTotal = int64_t(1) << 28;

  // A new block of `size` zero bytes; 0 when the size is negative, above the
  // largest block, beyond what all blocks may hold together, or cannot be
  // had.
  static uint32_t NewBlock(HostKind kind, int64_t size);
  // A new block holding the bytes.
  static uint32_t NewBlock(HostKind kind, std::vector<uint8_t> bytes);
  // The block of that id and kind, or null.
  static HostBlock* Block(uint32_t id, HostKind kind);
  // A block of either kind, or null.
  static HostBlock* AnyBlock(uint32_t id);
  // Resizes a block: false when the size cannot be had (the block as it was).
  static bool Resize(HostBlock& block, int64_t size);

  // Any other object: the registry keeps it alive until it is disposed of.
  static uint32_t Add(HostKind kind, std::shared_ptr<void> object);
  template <class T>
  static T* Get(uint32_t id, HostKind kind) {
    return static_cast<T*>(Find(id, kind));
  }
  // Forgets the id (the object goes with it); false for an unknown id or one
  // of another kind.
  static bool Dispose(uint32_t id, HostKind kind);

  // Bytes held in blocks now.
  static int64_t BytesInUse();

 private:
  static void* Find(uint32_t id, HostKind kind);
};

}  // namespace zolt
