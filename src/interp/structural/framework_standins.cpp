// Minimal for now: the services of the structural framework that operators
// use, in their simplest working form, until the structural primitives bring
// the full framework (nested results are finished here without turning
// all-scalar nested results simple).
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

// Pops `count` entries from the stack top, which moves to higher offsets. Only a nonzero value
// that its entry owns goes to mgarb; other entries are simply dropped. The result is the value
// offset of the last entry popped, or 0 when count is 0.
wsoff clrste(uint32_t count, Ws& ws) {
  wsoff last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const wsoff e = ws[stktop];
    last = ent_value(ws, e);
    if ((ws.u8(e) & ent::OWNS) && last != 0) mgarb(last, ws);
    ws[stktop] = e + ent::SIZE;
  }
  return last;
}

namespace {

// Turns a 1-based axis, with 0 for none, into a 0-based one and its length. For shape 2 3 4, axis
// 0 gives 2 with length 4, or 0 with length 2 under the first-axis flag.
uint32_t checked_axis(uint32_t axis, uint32_t& length, Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, o);
  uint32_t k;
  if (axis == 0) {
    // A scalar is tested first because rank - 1 would wrap around for rank 0.
    k = rank == 0 ? 0 : ((ws[opflags] & 0x8000) ? 0 : rank - 1);
  } else {
    // An explicit axis on a scalar also fails here, since any nonzero axis exceeds rank 0.
    if (axis > rank) axis_error(ws);
    k = axis - 1;
  }
  length = rank == 0 ? 1 : obj_dim(ws, o, k);
  return k;
}

}  // namespace

uint32_t okndx1(uint32_t axis, uint32_t& length, Ws& ws) { return checked_axis(axis, length, ws); }

// An axis list takes precedence over the axis byte in the function entry, and the fraction byte is
// checked in either case. The axis stays 1-based until checked_axis converts it.
uint32_t okndx(uint32_t flags, wsoff fn, uint32_t& length, Ws& ws) {
  constexpr wsoff kAxisByte = 4, kFraction = 5, kImage = 18, kList = 34;
  uint32_t axis = 0;
  if (flags & CF_AXIS_LIST) {
    const wsoff rec = fn - kImage;
    const uint32_t list = ws.u32(rec + kList);
    if (list != 0) {
      if (ws.u32(rec + list) != 1) axis_error(ws);
      axis = ws.u32(rec + list + 4);
    }
  }
  if (ws.u8(fn + kFraction) != 0) axis_error(ws);
  if (axis == 0) axis = ws.u8(fn + kAxisByte);
  return checked_axis(axis, length, ws);
}

// Leaves element `index` in regZ. Numbers are converted to the 80-bit format, while characters and
// nested slots are stored as raw bytes at the start of the register.
void ftvale(uint64_t index, wsoff data, uint8_t type, Ws& ws) {
  switch (type) {
    case T_BOOL: store80(ws, regZ, (ws.u32(data + 4 * (index / 32)) >> (31 - index % 32)) & 1 ? _one : flt80{}); break;
    case T_INT: store80(ws, regZ, intflt(ws.i32(data + 4 * index))); break;
    case T_FLT: store80(ws, regZ, fltdbl(ws.at<double>(data + 8 * index))); break;
    case T_CHR:
      // Clearing the whole register first keeps bytes of an earlier value from remaining behind
      // the single character byte.
      store80(ws, regZ, flt80{});
      ws.w8(regZ, ws.u8(data + index));
      break;
    case T_NEST:
      store80(ws, regZ, flt80{});
      // This is the item's offset as the slot holds it, relative to its array, so the caller needs
      // the array's position to reach the item.
      ws.w32(regZ, ws.u32(data + 4 * index));
      break;
    default: syserr(ws);
  }
}

// Takes the axis as a plain 0-based index and the object through a slot holding its offset. For
// shape 2 3 4 and axis 0 the step is 12; for the last axis it is 1.
uint64_t idtcx(uint32_t axis, wsoff slot, const Ws& ws) {
  const wsoff o = ws.u32(slot);
  uint64_t n = 1;
  for (uint32_t i = axis + 1; i < obj_rank(ws, o); ++i) n *= obj_dim(ws, o, i);
  return n;
}

// Pushes a copy of the right argument as a new stack value. The entry is pushed empty and receives
// the object only once the contents are in place; entry and owner word must then refer to each
// other.
void zisb(Ws& ws) {
  const uint32_t size = obj_size(ws, arg_object(argr, ws));
  const wsoff e = push_entry(0, 0, 0, ws);
  const wsoff o = getspc(size - 8, ws);
  // The argument is looked up again after getspc, so no position from before the allocation is
  // used. The first eight bytes are left as getspc provides them.
  std::memmove(ws.p(o + 8), ws.p(arg_object(argr, ws) + 8), size - 8);
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, e, OWN_STACK);
}

wsoff create_similar(uint32_t count, uint32_t r4, uint8_t type, Ws& ws) {
  const wsoff src0 = arg_object(argr, ws);
  uint64_t extra = 0;
  // What remains of the argument after its header, dimensions and 4-byte slots is its item area.
  // Reserving that much leaves room for each item to be copied once. The sum uses r4 for the
  // argument too, so both must have the same rank.
  if (type == T_NEST) extra = obj_size(ws, src0) - obj::dims - r4 - 4ull * ws.u32(argr + ac::acount);
  const wsoff dims = oprslt(count, r4, type, extra, ws);
  const wsoff src = arg_object(argr, ws);
  std::memmove(ws.p(dims), ws.p(src + obj::dims), r4);
  // With no elements to move, movit will not fill the reserved area, so it is copied here as a
  // block and the write offset is moved past it.
  if (type == T_NEST && count == 0 && extra != 0) {
    const wsoff base = arg_object(argz, ws);
    std::memmove(ws.p(base + ws.u32(argz + ac::abitw)), ws.p(src + obj::dims + r4), extra);
    ws.w32(argz + ac::abitw, ws.u32(argz + ac::abitw) + uint32_t(extra));
  }
  return dims;
}

// Copies one element by index, from argr to argz. Both control blocks must already be set up, as
// create_similar does for the result.
void movit(uint64_t from, uint64_t to, Ws& ws) {
  const wsoff src = arg_object(argr, ws);
  const wsoff dst = arg_object(argz, ws);
  const wsoff sdata = src + ws.u32(argr + ac::astart);
  const wsoff ddata = dst + obj::dims + ws.u16(dst + obj::rank4);
  switch (ws.u8(argr + ac::atype)) {
    case T_BOOL: {
      const uint32_t bit = (ws.u32(sdata + 4 * (from / 32)) >> (31 - from % 32)) & 1;
      const wsoff w = ddata + 4 * (to / 32);
      const uint32_t mask = 1u << (31 - to % 32);
      // The bit is written whether it is 0 or 1, so the old content of the destination does not
      // matter and its neighbours stay unchanged.
      ws.w32(w, bit ? ws.u32(w) | mask : ws.u32(w) & ~mask);
      break;
    }
    case T_NEST: {
      const wsoff item = src + ws.u32(sdata + 4 * from);
      const uint32_t size = obj_size(ws, item);
      // Items are appended at the running write offset, in the order of the calls and not by `to`.
      // An item of 20 bytes placed at 48 puts 48 in its slot and leaves the offset at 68.
      const uint32_t at = ws.u32(argz + ac::abitw);
      std::memmove(ws.p(dst + at), ws.p(item), size);
      ws.w32(ddata + 4 * to, at);
      ws.w32(argz + ac::abitw, at + size);
      break;
    }
    default: {
      const uint32_t inc = get_inc(ws.u8(argr + ac::atype));
      std::memmove(ws.p(ddata + to * inc), ws.p(sdata + from * inc), inc);
      break;
    }
  }
}

// Acts only when result and right argument are both nested and the result is empty; otherwise the
// result on the stack top stays as it is.
void copy_sub_arrays(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff z = ent_value(ws, top);
  if (obj_type(ws, z) != T_NEST || ws.u8(argr + ac::atype) != T_NEST) return;
  uint64_t n = 1;
  for (uint32_t i = 0; i < obj_rank(ws, z); ++i) n *= obj_dim(ws, z, i);
  if (n != 0) return;
  // An empty nested result takes the right argument's prototype: its first
  // item, or the prototype an empty argument keeps. The result is made
  // again with room for it.
  const uint32_t r4 = ws.u16(z + obj::rank4);
  // A function rather than a stored offset, so the prototype is located afresh after oprslt has
  // allocated.
  auto proto = [&ws] {
    const wsoff src = arg_object(argr, ws);
    const wsoff sdata = src + obj::dims + ws.u16(src + obj::rank4);
    return ws.u32(argr + ac::acount) ? src + ws.u32(sdata) : sdata;
  };
  const uint32_t size = obj_size(ws, proto());
  const wsoff dims = oprslt(0, r4, T_NEST, size, ws);
  // The old result is found again through its own entry, and goes to mgarb only after its
  // dimensions have been copied.
  const wsoff old = ent_value(ws, top);
  std::memmove(ws.p(dims), ws.p(old + obj::dims), r4);
  const wsoff base = arg_object(argz, ws);
  const uint32_t at = ws.u32(argz + ac::abitw);
  std::memmove(ws.p(base + at), ws.p(proto()), size);
  ws.w8(base + at + obj::state, 0);
  ws.w32(argz + ac::abitw, at + size);
  mgarb(old, ws);
  const wsoff e = ws[stktop];
  // The new entry replaces the old one, so the caller still finds a single result in the same
  // place. The owner word and the slot in argz must be pointed at that place before the stack top
  // drops the spare entry.
  std::memmove(ws.p(top), ws.p(e), ent::SIZE);
  set_owner(ws, base, top, OWN_STACK);
  ws.w32(argz + ac::aslot, top + ent::value);
  ws[stktop] = top;
}

}  // namespace zolt
