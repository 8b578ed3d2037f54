// The memory channel on the host registry's blocks.
#include "wi/channels/memory.h"

#include <algorithm>
#include <cstring>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "wi/channels/host_blocks.h"
#include "wi/channels/host_channels.h"

namespace zolt {

namespace {

using namespace img;

constexpr int kOk = 0, kNoRoom = 4, kDomain = 12, kNonce = 24;

// An integer scalar answer.
int integer_answer(int32_t v, uint8_t* result, int32_t space) {
  // An integer scalar image takes 16 bytes, so the room is checked before anything is written.
  if (space < 16) return kNoRoom;
  return return_integer_scalar(result, v);
}

// Bytes [offset, offset + count) of a block as a character vector.
int copy_out(const HostBlock* block, int64_t offset, int64_t count, uint8_t* result, int32_t space) {
  // A failed lookup arrives here as null, so callers pass the result of Block straight in. Offset
  // and count are 64-bit, so the sum of two 32-bit arguments cannot wrap past the bound.
  if (block == nullptr || count < 0 || offset < 0 || offset + count > int64_t(block->bytes.size())) return kDomain;
  // The image is a 16-byte header and the bytes, padded to a multiple of 4: 5 bytes make 21,
  // rounded to 24, and the last 3 are zeroed below.
  const int64_t size = round4(16 + uint64_t(count));
  if (size > int64_t(space)) return kNoRoom;
  wr32(result, 0);
  wr32(result + 4, uint32_t(size));
  result[8] = kChar;
  result[9] = 0;
  wr16(result + 10, 4);
  wr32(result + 12, uint32_t(count));
  if (count > 0) std::memcpy(result + 16, block->bytes.data() + offset, size_t(count));
  std::memset(result + 16 + count, 0, size_t(size - 16 - count));
  return kOk;
}

}  // namespace

// For subcodes 1 and 6 a is a size; for 2 to 5, 9 and 10 it is a block's id.
int memory_read(int32_t subcode, int32_t a, int32_t b, uint8_t* result, int32_t space) {
  const uint32_t id = uint32_t(a);
  switch (subcode) {
    // A refused allocation is no error here: the call succeeds and the answer is id 0.
    case 1: return integer_answer(int32_t(HostBlocks::NewBlock(HostKind::kHandle, a)), result, space);
    case 6: return integer_answer(int32_t(HostBlocks::NewBlock(HostKind::kPointer, a)), result, space);
    case 2:
      if (!HostBlocks::Dispose(id, HostKind::kHandle)) return kDomain;
      return integer_answer(0, result, space);
    case 7:
      if (!HostBlocks::Dispose(id, HostKind::kPointer)) return kDomain;
      return integer_answer(0, result, space);
    case 3:
    case 4: {
      HostBlock* block = HostBlocks::Block(id, HostKind::kHandle);
      if (block == nullptr) return kDomain;
      // Subcode 3 sets the flag and 4 clears it; Resize and Dispose do not consult it.
      block->locked = subcode == 3;
      return integer_answer(0, result, space);
    }
    case 5: {
      HostBlock* block = HostBlocks::Block(id, HostKind::kHandle);
      if (block == nullptr) return kDomain;
      // A size that cannot be had leaves the block as it was, as the
      // toolbox's own failures are not reported.
      HostBlocks::Resize(*block, b);
      return integer_answer(0, result, space);
    }
    case 8:
      // A fixed limit, 268435456, whatever is in use now.
      return integer_answer(int32_t(std::max<int64_t>(0, HostBlocks::kMaxBlock)), result, space);
    // Reads start at byte 0, and b is the count; in memory_write b is an offset.
    case 9: return copy_out(HostBlocks::Block(id, HostKind::kPointer), 0, b, result, space);
    case 10: return copy_out(HostBlocks::Block(id, HostKind::kHandle), 0, b, result, space);
    default: return kNonce;
  }
}

int memory_write(int32_t subcode, int32_t a, int32_t b, const uint8_t* value) {
  // Tested before the subcode, so a value of another type gives 12 even with an unknown subcode.
  if (image_type_word(value) != kCharVector) return kDomain;
  if (subcode != 9 && subcode != 10) return kNonce;
  const uint32_t n = rd32(value + 12);
  HostBlock* block = HostBlocks::Block(uint32_t(a), subcode == 9 ? HostKind::kPointer : HostKind::kHandle);
  const int64_t offset = subcode == 9 ? 0 : int64_t(b);
  // Writes never grow a block: with 10 bytes and offset 8, 2 bytes fit and 3 are refused.
  if (block == nullptr || offset < 0 || offset + int64_t(n) > int64_t(block->bytes.size())) return kDomain;
  if (n > 0) std::memcpy(block->bytes.data() + offset, value + 16, n);
  return kOk;
}

ZOLT_CHANNEL_READ(mac_r1000_memory) { return memory_read(subcode, a, b, result, space); }
ZOLT_CHANNEL_WRITE(mac_w1000_memory) { return memory_write(subcode, a, b, value); }

}  // namespace zolt
