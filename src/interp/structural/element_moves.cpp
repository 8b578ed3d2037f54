// Element moves of the structural primitives.
#include "interp/structural/element_moves.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/heap.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

// Addresses, moves and copies elements through the control blocks argl, argr and argz, with
// booleans packed 32 to a word. Single moves go into a result already allocated, while
// create_similar and the whole copies allocate theirs through oprslt. Since that may compact the
// heap, an argument's offset is taken again from its control block afterwards.
wsoff ptel(uint32_t i, wsoff blk, const Ws& ws) {
  const wsoff start = arg_object(blk, ws) + ws.u32(blk + ac::astart);
  const uint8_t type = ws.u8(blk + ac::atype);
  if (type == T_BOOL) return start + 4 * (i / 32);
  return start + i * get_inc(type);
}

wsoff create_similar(uint32_t count, uint32_t r4, uint8_t type, Ws& ws) {
  uint64_t extra = 0;
  if (type == T_NEST) {
    const wsoff r = arg_object(argr, ws);
    // The bytes from the argument's item area to its end, so type T_NEST needs a nested right
    // argument.
    extra = obj_size(ws, r) - ws.u32(argr + ac::abitw);
  }
  const wsoff dims = oprslt(count, r4, type, extra, ws);
  const wsoff r = arg_object(argr, ws);  // after any compaction
  // With a different rank the dimensions are left for the caller to write.
  if (obj_r4(ws, r) == r4) std::memmove(ws.p(dims), ws.p(r + obj::dims), r4);
  if (type == T_NEST && extra != 0) {
    const wsoff z = arg_object(argz, ws);
    std::memmove(ws.p(z + ws.u32(argz + ac::abitw)), ws.p(r + ws.u32(argr + ac::abitw)), extra);
  }
  return dims + r4;
}

void movit_common(uint32_t i, uint32_t j, wsoff blk, Ws& ws) {
  const uint8_t type = ws.u8(blk + ac::atype);
  const wsoff src = arg_object(blk, ws) + ws.u32(blk + ac::astart);
  const wsoff dst = obj_data(ws, arg_object(argz, ws));
  if (type == T_BOOL) {
    const wsoff w = dst + 4 * (j / 32);
    // Element 0 is the top bit: j = 33 gives word 1 and mask 0x40000000. The bit is either set or
    // cleared, so the word needs no zeroing beforehand.
    const uint32_t mask = 0x80000000u >> (j % 32);
    ws.w32(w, get_bit(i, src, ws) ? ws.u32(w) | mask : ws.u32(w) & ~mask);
    return;
  }
  const uint32_t size = get_inc(type);
  std::memmove(ws.p(dst + j * size), ws.p(src + i * size), size);
}

namespace {

uint32_t copy_of(wsoff blk, Ws& ws) {
  const wsoff a = arg_object(blk, ws);
  const uint32_t r4 = obj_r4(ws, a);
  const uint8_t type = obj_type(ws, a);
  const uint32_t count = uint32_t(obj_count(ws, a));
  const uint32_t body = obj_size(ws, a) - obj::dims - r4;  // data, items and prototype
  const uint64_t extra = type == T_NEST ? body - 4 * uint64_t(count) : 0;
  const wsoff dims = oprslt(count, r4, type, extra, ws);
  const wsoff src = arg_object(blk, ws);  // after any compaction
  // Nested slots are offsets from the header, so moving them in one block with the items behind
  // them keeps them valid.
  std::memmove(ws.p(dims), ws.p(src + obj::dims), r4 + (type == T_NEST ? body : 0));
  if (type != T_NEST) {
    const wsoff z = dims - obj::dims;
    std::memmove(ws.p(dims + r4), ws.p(src + obj::dims + r4), obj_size(ws, z) - obj::dims - r4);
  }
  return r4;
}

}  // namespace

uint32_t zisb(Ws& ws) { return copy_of(argr, ws); }
uint32_t zisa(Ws& ws) { return copy_of(argl, ws); }

}  // namespace zolt
