// Pick and first.
#include "interp/structural/pick.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/bracket.h"
#include "interp/structural/framework.h"
#include "interp/structural/selspec.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;

// A simple scalar result of `type` holding `n` bytes (a boolean: the word
// with the element in its most significant bit).
void scalar_result(uint8_t type, const uint8_t* bytes, uint32_t n, Ws& ws) {
  // Allocating may move the argument, so callers pass `bytes` from a local buffer, not as a
  // pointer into the argument.
  const wsoff zd = oprslt(1, 0, type, 0, ws);
  std::memset(ws.p(zd), 0, type == T_BOOL ? 4 : get_inc(type));
  std::memcpy(ws.p(zd), bytes, n);
}

// The indices of one level taken from a nested left argument's item into
// the axis list: DOMAIN ERROR for a character or nested item or a length
// other than the rank; RANK ERROR for an item of rank 2 or more.
void pick_index_item(wsoff item, uint32_t rank, Ws& ws) {
  const uint8_t type = obj_type(ws, item);
  // The type is tested first, so a character item of rank 2 gives DOMAIN ERROR, not RANK ERROR. An
  // empty item passes for a scalar array, whose rank is 0.
  if (type == T_CHR || type == T_NEST || type == T_16) domner(ws);
  if (obj_rank(ws, item) > 1) ranker(ws);
  const uint32_t n = uint32_t(obj_count(ws, item));
  if (n != rank) domner(ws);
  const wsoff data = obj_data(ws, item);
  for (uint32_t i = 0; i < n; i++) {
    int32_t v;
    switch (type) {
      case T_BOOL: v = int32_t(get_bit(i, data, ws)); break;
      case T_INT: v = ws.i32(data + 4 * i); break;
      default: v = getin3(ws.at<double>(data + 8 * i), ws); break;
    }
    ws.w32(ws[axisbuf] + 4 * i, uint32_t(v));
  }
}

}  // namespace

// Sizes are read before oprslt and the item is located again from `off` after it, because the
// allocation may move the argument while the item's distance from its object stays the same.
void first_nest_common(PickMode mode, uint32_t off, wsoff blk, Ws& ws) {
  const wsoff item0 = arg_object(blk, ws) + off;
  const uint32_t size = obj_size(ws, item0);
  const uint8_t type = obj_type(ws, item0);
  const uint32_t r4 = obj_r4(ws, item0);
  if (mode == PickMode::Squad && (type == T_NEST || r4 != 0)) {
    // A nested scalar enclosing a copy of the item.
    const wsoff zd = oprslt(1, 0, T_NEST, size, ws);
    const wsoff item = arg_object(blk, ws) + off;
    // Item offsets count from the object's header, and the enclosed item begins at zd + 4,
    // directly behind this one slot.
    ws.w32(zd, 16);
    std::memmove(ws.p(zd + 4), ws.p(item), size);
    ws.w8(zd + 4 + obj::state, 0);
    return;
  }
  // The item as an object of its own: the same bytes after a new header.
  const uint64_t count = obj_count(ws, item0);
  // What follows the slots of a nested item, its own items and any prototype, has to be reserved
  // on top of the `count` slots.
  const uint64_t extra = type == T_NEST ? size - (obj::dims + r4 + 4 * count) : 0;
  const wsoff zd = oprslt(int64_t(count), r4, type, extra, ws);
  const wsoff z = zd - obj::dims;
  const wsoff item = arg_object(blk, ws) + off;
  const uint32_t zsize = obj_size(ws, z);
  // The copy starts at the type field, leaving the header fields before it as oprslt set them, and
  // stops at the smaller size so neither object is overrun. The rank is the same, so the offsets
  // in a nested item stay valid unadjusted.
  std::memmove(ws.p(z + obj::type), ws.p(item + obj::type), (zsize < size ? zsize : size) - obj::type);
}

// Works from the last axis back, with `mult` as the number of elements that one step along axis k
// skips. For shape 2 3, ⎕IO 1 and indices 2 1, axis 1 adds 0 × 1 and axis 0 adds 1 × 3, giving 3.
// Rank 0 gives 0.
uint32_t pick_inner(wsoff o, Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  const int32_t io = get_qio(ws);
  uint64_t pos = 0, mult = 1;
  for (uint32_t k = rank; k-- > 0;) {
    const int64_t i = int64_t(int32_t(axis_list(k, ws))) - io;
    const uint32_t len = obj_dim(ws, o, k);
    if (i < 0 || i >= int64_t(len)) indxer(ws);
    pos += uint64_t(i) * mult;
    mult *= len;
  }
  return uint32_t(pos);
}

void pick_found(PickMode mode, wsoff blk, uint32_t off, uint32_t pos, Ws& ws) {
  const wsoff o = arg_object(blk, ws) + off;
  const uint8_t type = obj_type(ws, o);
  const wsoff data = obj_data(ws, o);
  if (type == T_NEST) {
    // The slot counts from the header of this array, so adding `off` gives the item's distance
    // from the object of `blk`, which survives a move.
    first_nest_common(mode, off + ws.u32(data + 4 * pos), blk, ws);
    return;
  }
  uint8_t bytes[16];
  uint32_t n;
  if (type == T_BOOL) {
    const uint32_t w = get_bit(pos, data, ws) ? 0x80000000u : 0u;
    std::memcpy(bytes, &w, 4);
    n = 4;
  } else {
    n = get_inc(type);
    std::memcpy(bytes, ws.p(data + pos * n), n);
  }
  scalar_result(type, bytes, n, ws);
}

void pick_common(PickMode mode, wsoff blk, Ws& ws) {
  pick_found(mode, blk, 0, pick_inner(arg_object(blk, ws), ws), ws);
}

void pick(wsoff left, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  // 3. An empty path: the whole right argument.
  const wsoff l = left - obj::type;
  uint32_t left_count = ws.u32(argl + ac::acount);
  if (left_count == 0) {
    if (ws[eflags2] & ES_PICKSHORT) resume_apl(pick_selasgn_optim(0, 0, 0, 0, 0, ws), ws);
    note_picked(arg_object(argr, ws), ws);
    first_nest_common(PickMode::Value, 0, argr, ws);
    return;
  }
  // 4.
  if (obj_rank(ws, l) >= 2) ranker(ws);
  // 5. Level by level, from the right argument down.
  const bool nested_path = obj_type(ws, l) == T_NEST;
  const wsoff r = arg_object(argr, ws);
  uint32_t off = 0;
  for (uint32_t level = 0;; level++) {
    const wsoff cur = r + off;
    const uint32_t rank = obj_rank(ws, cur);
    if (nested_path) {
      pick_index_item(nested_item(ws, l, level), rank, ws);
    } else {
      // A simple L supplies one index per level, which can address a vector but no other rank.
      if (rank != 1) ranker(ws);
      ws.w32(ws[axisbuf], uint32_t(ftcint(argl, ws)));
    }
    left_count--;
    const uint32_t pos = pick_inner(cur, ws);
    if (left_count == 0) {
      if (ws[eflags2] & ES_PICKSHORT) {
        // The pick shortcut of a selective specification: the assignment is made here.
        const uint8_t type = obj_type(ws, cur);
        // Booleans are addressed by 32-bit word and bit: position 37 gives byte offset 4 and bit
        // 5.
        const uint32_t byteoff = type == T_BOOL ? 4 * (pos / 32) : pos * get_inc(type);
        resume_apl(pick_selasgn_optim(cur, byteoff, pos % 32, off, pos, ws), ws);
      }
      // Done before pick_found, whose allocation could move the item this address refers to; 0
      // stands for a simple element.
      note_picked(obj_type(ws, cur) == T_NEST ? cur + ws.u32(obj_data(ws, cur) + 4 * pos) : 0, ws);
      pick_found(PickMode::Value, argr, off, pos, ws);
      return;
    }
    if (obj_type(ws, cur) != T_NEST) lener(ws);
    off += ws.u32(obj_data(ws, cur) + 4 * pos);
  }
}

void first(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  const wsoff r = right - obj::type;
  const uint8_t type = obj_type(ws, r);
  const uint64_t count = obj_count(ws, r);
  if (type != T_NEST || count == 0) note_picked(0, ws);
  if (type != T_NEST) {
    // The zeros are the result for an empty numeric or boolean argument; an empty character one
    // gets a blank.
    uint8_t bytes[16] = {};
    const uint32_t n = type == T_BOOL ? 4 : get_inc(type);
    if (count == 0) {
      if (type == T_CHR) bytes[0] = kBlank;
    } else if (type == T_BOOL) {
      const uint32_t w = get_bit(0, obj_data(ws, r), ws) ? 0x80000000u : 0u;
      std::memcpy(bytes, &w, 4);
    } else {
      std::memcpy(bytes, ws.p(obj_data(ws, r)), n);
    }
    scalar_result(type, bytes, n, ws);
    return;
  }
  if (count != 0) {
    note_picked(r + ws.u32(obj_data(ws, r)), ws);
    first_nest_common(PickMode::Value, ws.u32(obj_data(ws, r)), argr, ws);
  } else if (has_prototype(ws, r)) {
    first_nest_common(PickMode::Value, stored_prototype(ws, r) - r, argr, ws);
  } else {
    // An empty nested array without a stored prototype yields an empty integer vector; zd
    // addresses its one dimension.
    const wsoff zd = oprslt(0, 4, T_INT, 0, ws);
    ws.w32(zd, 0);
  }
}

}  // namespace zolt
