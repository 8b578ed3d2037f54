// Helpers shared by the structural primitives.
#include "interp/structural/framework.h"

#include <algorithm>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/typedmove.h"

namespace zolt {

using namespace wsf;

// Takes the rank and reads the dimensions before overwriting o, because o afterwards points at the
// data and no longer at the header. The product starts at 1, so a scalar counts one element, and
// it is kept in 64 bits.
uint64_t count_elements(wsoff& o, const Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; i++) n *= obj_dim(ws, o, i);
  o = obj_data(ws, o);
  return n;
}

// The product stays at or below kMaxCount between steps, so the next 32-bit factor cannot overflow
// 64 bits. A zero met early keeps the product at 0.
uint32_t shape_count(const uint32_t* dims, uint32_t n, Ws& ws) {
  uint64_t c = 1;
  for (uint32_t i = 0; i < n; i++) {
    c *= dims[i];
    if (c > kMaxCount) {
      // A later zero dimension still makes the array empty: for 65536 65536 0 the product passes
      // the limit at the second step, and this scan finds the 0 and answers 0 instead of WS FULL.
      for (uint32_t j = i + 1; j < n; j++)
        if (dims[j] == 0) return 0;
      xwsfll(ws);
    }
  }
  return uint32_t(c);
}

// An element's byte offset is its index shifted left by `shift`; nested arrays count as 4 because
// their slots hold 32-bit offsets. Packed booleans have no byte address per element and take the
// default case.
bool get_elsize(uint8_t type, int32_t& shift) {
  switch (type) {
    case T_INT:
    case T_NEST: shift = 2; return true;
    case T_FLT: shift = 3; return true;
    case T_CHR: shift = 0; return true;
    case T_16: shift = 4; return true;
    default: shift = -1; return false;
  }
}

// For shape 2 3 4, axis4 = 0 gives 3 × 4 = 12 and axis4 = 8 gives 1.
uint32_t idtcx(uint32_t axis4, wsoff o, const Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  uint32_t p = 1;
  for (uint32_t i = axis4 / 4 + 1; i < rank; i++) p *= obj_dim(ws, o, i);
  return p;
}

void noind(uint32_t flags, wsoff fn, Ws& ws) {
  if (axis_array(flags, fn, ws) != 0) axis_error(ws);
  if (ws.u8(fn + fnent::axis) != 0 || ws.u8(fn + fnent::fraction) != 0) axis_error(ws);
}

namespace {

// The axis choice on object o from a 0-based axis, or none (-1).
uint32_t choose_axis(int64_t axis, uint32_t& length, bool first, wsoff o, Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  if (rank == 0) {
    length = 1;
    return 0;
  }
  // A negative axis stands for "none given". Rank 0 has already returned, so rank - 1 cannot wrap
  // here.
  if (axis < 0) axis = first ? 0 : rank - 1;
  if (axis >= rank) axis_error(ws);
  length = obj_dim(ws, o, uint32_t(axis));
  return uint32_t(axis);
}

}  // namespace

uint32_t okndx(uint32_t& length, uint32_t flags, wsoff fn, Ws& ws) {
  int64_t axis = -1;
  if (const wsoff list = axis_array(flags, fn, ws); list != 0) {
    if (ws.u32(list) != 1) axis_error(ws);
    // Widened to 64 bits before subtracting, so a listed axis of 0 becomes -1 and is rejected on
    // the next line instead of being taken as the default.
    axis = int64_t(ws.u32(list + 4)) - 1;
    if (axis < 0) axis_error(ws);  // below the first axis; -1 would mean none
  } else {
    if (ws.u8(fn + fnent::fraction) != 0) axis_error(ws);
    // Here an axis byte of 0 does mean no axis: it becomes -1 and choose_axis picks the default.
    axis = int64_t(ws.u8(fn + fnent::axis)) - 1;
  }
  return choose_axis(axis, length, flags & CF_FIRST_AXIS, arg_object(argr, ws), ws);
}

uint32_t okndx1(uint32_t axis1, uint32_t& length, Ws& ws) {
  return choose_axis(int64_t(axis1) - 1, length, ws[opflags] & CF_FIRST_AXIS, arg_object(argr, ws), ws);
}

// `word` works both ways: on entry it holds the call flags that axis_array tests, on return the
// axis. When the answer is true, none of the reference arguments has been changed.
bool lam_axis(uint32_t& count, int32_t& fraction, uint32_t& word, wsoff& list, wsoff fn, Ws& ws) {
  if (const wsoff arr = axis_array(word, fn, ws); arr != 0) {
    count = ws.u32(arr);
    list = arr + 4;
    if (count != 1) {
      fraction = -1;
      return false;
    }
    fraction = 0;
    word = ws.u32(arr + 4) - 1;
    return false;
  }
  const uint8_t axis = ws.u8(fn + fnent::axis), frac = ws.u8(fn + fnent::fraction);
  if (axis == 0 && frac == 0) return true;
  count = 1;
  fraction = frac != 0 ? 1 : 0;
  // With a fraction the axis byte may be 0, a new axis before the first, and `word` then wraps to
  // 0xFFFFFFFF; callers have to read it as -1.
  word = uint32_t(axis) - 1;
  return false;
}

// The cursor is an offset from the start of the object, which is looked up again on each call. For
// integers and doubles it advances by the block's stride.
int32_t ftcint(wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  const uint32_t cur = ws.u32(blk + ac::acur);
  const uint32_t stride = ws.u32(blk + ac::astride);
  switch (ws.u8(blk + ac::atype)) {
    case T_INT:
      ws.w32(blk + ac::acur, cur + stride);
      return ws.i32(o + cur);
    case T_BOOL:
      return int32_t(xopfbt(blk, o + cur, ws));
    case T_FLT: {
      const double d = ws.at<double>(o + cur);
      ws.w32(blk + ac::acur, cur + stride);
      int32_t v;
      if (!dblint(d, v)) domner(ws);
      return v;
    }
    default:
      domner(ws);
  }
}

// Reads by index straight from the object, so unlike ftcint it needs no control block and moves no
// cursor.
int32_t int_element(wsoff o, uint32_t i, Ws& ws) {
  const wsoff data = obj_data(ws, o);
  switch (obj_type(ws, o)) {
    case T_BOOL: return int32_t(get_bit(i, data, ws));
    case T_INT: return ws.i32(data + 4 * i);
    case T_FLT: {
      int32_t v;
      if (!dblint(ws.at<double>(data + 8 * i), v)) domner(ws);
      return v;
    }
    default: domner(ws);
  }
}

uint32_t fetch_integer(uint8_t type, uint32_t index, wsoff data, const Ws& ws) {
  if (type == T_INT) return ws.u32(data + 4 * index);
  return get_bit(index, data, ws);
}

void copy_bits(wsoff src, uint64_t sbit, wsoff dst, uint64_t dbit, uint64_t n, Ws& ws) {
  while (n > 0) {
    // Each pass fills at most the rest of one destination word, so only the first can start inside
    // a word. Copying 40 bits to bit 4 takes 28 bits, then 12 at the start of the next word.
    const uint32_t doff = uint32_t(dbit % 32);
    const uint32_t take = uint32_t(std::min<uint64_t>(32 - doff, n));
    // `take` source bits, at the top of a word.
    const wsoff sw = src + 4 * uint32_t(sbit / 32);
    const uint32_t s = uint32_t(sbit % 32);
    uint32_t bits = ws.u32(sw) << s;
    // The next source word is read only when the bits run over into it. With s = 30 and take = 28,
    // two bits come from the first word and the rest from the second.
    if (s != 0 && s + take > 32) bits |= ws.u32(sw + 4) >> (32 - s);
    // A full word is handled apart because shifting a 32-bit value by 32 is undefined. For take =
    // 28 and doff = 4 the mask is 0x0FFFFFFF, which keeps the top four destination bits.
    const uint32_t mask = (take == 32 ? ~0u : ~(~0u >> take)) >> doff;
    const wsoff dw = dst + 4 * uint32_t(dbit / 32);
    ws.w32(dw, (ws.u32(dw) & ~mask) | ((bits >> doff) & mask));
    sbit += take;
    dbit += take;
    n -= take;
  }
}

// The allowance is tested before it is lowered, so a refused level has taken no unit. That suits
// NestLevel, whose destructor does not run when its constructor fails to complete.
void nest_enter(Ws& ws) {
  if (ws[nestlim] <= 0) depth_error(ws);
  ws[nestlim] -= 1;
}

namespace {
// The innermost area of this thread (a task's kernel runs on one thread).
thread_local NestArea* innermost_area = nullptr;
}  // namespace

// Areas form a chain through outer_, innermost first, so they must be destroyed in the reverse
// order of opening. Space for items starts at the end of res and is bounded by the current stack
// top.
NestArea::NestArea(wsoff res, Ws& ws)
    : ws_(ws), res_(res), size_(obj_size(ws, res)), open_(true), outer_(innermost_area) {
  innermost_area = this;
  ws[nestlo] = res + size_;
  ws[nesthi] = ws[stktop];
  ws[eflags] |= 0x01;
}

NestArea::~NestArea() {
  // The flag is cleared only if neither close nor abandon_nest_areas has ended the area; the
  // unlinking below happens in every case.
  if (open_) ws_[eflags] &= uint8_t(~0x01);
  innermost_area = outer_;
}

// The low mark has moved up as items were placed, so it gives the new end. With res at 1000 and
// the mark at 1072, the size becomes 72 and the heap top 1076.
void NestArea::close() {
  const wsoff end = ws_[nestlo];
  ws_.w32(res_ + obj::size, end - res_);
  ws_[heaptop] = end + 4;
  ws_[eflags] &= uint8_t(~0x01);
  open_ = false;
}

void abandon_nest_areas(Ws& ws) {
  for (NestArea* a = innermost_area; a != nullptr; a = a->outer_) {
    // The chain belongs to the thread, so areas on another workspace are passed over. Areas stay
    // linked here; marking them closed keeps their destructors from touching the flag later.
    if (!a->open_ || &a->ws_ != &ws) continue;
    ws.w32(a->res_ + obj::size, a->size_);
    a->open_ = false;
  }
  ws[eflags] &= uint8_t(~0x01);
}

}  // namespace zolt
