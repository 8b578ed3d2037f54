// Scalar functions on nested arrays: the entries from the dispatchers, the
// item loops with their save record, the set-up over one item, the redo of
// an item in floating point, the zero prototype of an empty result and the
// demotion of a result whose items are all simple scalars.
#include "interp/kernel/scalar_nested.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/scalar_one.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// The free bytes an empty result with a simple argument needs, and the bytes
// of the result its prototype occupies (a boolean scalar of 16 bytes and
// 132 bytes that nothing reads).
constexpr uint32_t kSimpleProtoRoom = 256;
constexpr uint32_t kSimpleProtoSize = 148;

bool storable(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }

uint8_t flags_of(wsoff blk, const Ws& ws) { return ws.u8(blk + ac::aflags); }

// A nested array shaped like the donor block (a pinned donor counts as a
// scalar): with a stack entry outside the nesting area, at its end inside.
// Returns the object.
wsoff alloc_nested_like(wsoff donor, Ws& ws) {
  const bool pinned = flags_of(donor, ws) & AF_PINNED;
  const uint32_t rank = pinned ? 0 : arg_rank(donor, ws);
  const uint32_t count = pinned ? 1 : ws.u32(donor + ac::acount);
  const wsoff dims = oprslt(count, 4 * rank, T_NEST, 0, ws);
  const wsoff dobj = arg_object(donor, ws);  // after the allocation, which may compact
  for (uint32_t i = 0; i < rank; ++i) ws.w32(dims + 4 * i, obj_dim(ws, dobj, i));
  return dims - obj::dims;
}

// The simple array replacing the nested array that argz describes inside
// the nesting area, when its items are all simple scalars of one kind.
void demote_in_area(Ws& ws) {
  const wsoff item = arg_object(argz, ws);
  const uint32_t n = uint32_t(obj_count(ws, item));
  if (n == 0) return;
  const uint8_t t = check_simple(n, obj_data(ws, item), item, ws);
  if (t == T_NEST) return;
  // The item's offset waits in the result register, which the rebuilding
  // does not touch (it rewrites argz's own slot).
  ws.w32(regZ, item);
  copy_sub_simple(t, regZ, ws);
}

// Rewinds a block for a redo unless its place is kept by the caller: a
// positioned block, or a pinned element, which stands for the whole item.
void rewind_item_arg(wsoff blk, Ws& ws) {
  if (flags_of(blk, ws) & (AF_POSITIONED | AF_PINNED)) return;
  ws.w32(blk + ac::acur, ws.u32(blk + ac::astart));
  ws.w16(blk + ac::abitn, 0);
}

// The prototype of an empty result, from the block that is empty (the
// right one when it is, else the left one).
void empty_prototype(Ws& ws) {
  const wsoff blk = (flags_of(argr, ws) & AF_EMPTY) || ws.u8(argl + ac::atype) == 0 ? argr : argl;
  const wsoff src = arg_object(blk, ws);
  wsoff at = ws[nestlo];
  const int64_t room = int64_t(ws[nesthi]) - int64_t(at);
  if (ws.u8(blk + ac::atype) == T_NEST && has_prototype(ws, src)) {
    zero_prototype(room > 0 ? uint32_t(room) : 0, at, stored_prototype(ws, src), ws);
  } else {
    if (room < int64_t(kSimpleProtoRoom)) xwsfll(ws);
    std::memset(ws.p(at), 0, kSimpleProtoSize);
    ws.w32(at + obj::size, 16);
    ws.w8(at + obj::type, T_BOOL);
    at += kSimpleProtoSize;
  }
  ws[nestlo] = at;
}

// Finishes a nested result: its size covers everything built after it.
wsoff close_result(Ws& ws) {
  const wsoff res = arg_object(argz, ws);
  ws.w32(res + obj::size, ws[nestlo] - res);
  return res;
}

// The item loop: `dyadic` saves and advances argl too; `item` computes one
// item of the result from the blocks set up over the arguments' items.
template <class Item>
wsoff item_loop(bool dyadic, Item item, Ws& ws) {
  if (ws.u32(argz + ac::acount) == 0) {
    empty_prototype(ws);
    return close_result(ws);
  }
  while (ws.u32(argz + ac::acount) != 0) {
    push_result(ws);
    push_right(ws);
    if (dyadic) push_left(ws);
    ws[eflags] &= uint8_t(~EF_ELEMENT_PATH);
    const wsoff res = arg_object(argz, ws);
    ws.w32(res + ws.u32(argz + ac::acur), ws[nestlo] - res);
    get_sub_arg(AM_RIGHT, argr, rwork.off, ws);
    if (dyadic) get_sub_arg(AM_LEFT, argl, lwork.off, ws);
    const uint32_t saved = ws[opflags];
    item(ws);
    ws[opflags] = saved;
    if (dyadic) pop_left(ws);
    pop_right(ws);
    pop_result(ws);
    if (dyadic) bump_argument(argl, ws);
    bump_argument(argr, ws);
    ws.at<uint32_t>(argz + ac::acount) -= 1;
    ws.at<uint32_t>(argz + ac::acur) += 4;
  }
  return close_result(ws);
}

// One item whose blocks are both simple: the loop of the simple scalar
// functions, its result allocated in the nesting area.
void simple_item(bool dyadic, Ws& ws) {
  if ((dyadic && !storable(ws.u8(argl + ac::atype))) || !storable(ws.u8(argr + ac::atype))) domner(ws);
  for (int attempt = 0;; ++attempt) {
    const wsoff donor = dyadic ? xdy_shape(ws) : argr;
    uint32_t type, extra;
    wsoff zdata, dobj;
    xoprfx(type, extra, ws[opflags], donor, zdata, dobj, ws);
    if ((dyadic ? xdy_scalar(ws) : xmn_scalar(ws)) == 0) return;
    if (attempt > 0) _qnd_flow_error_trap();  // a float result cannot overflow
    wsoff item;
    xoproe_nest(item, ws);
  }
}

void dyadic_item(Ws& ws);
void monadic_item(Ws& ws);

// One item with a nested block: a nested item, built by the loop one level
// down.
void nested_item(bool dyadic, Ws& ws) {
  alloc_nested_like(dyadic ? xdy_shape(ws) : argr, ws);
  nest_enter(ws);
  if (dyadic)
    item_loop(true, dyadic_item, ws);
  else
    item_loop(false, monadic_item, ws);
  nest_leave(ws);
  if (dyadic && (ws[opflags] & OF_SIMPLIFY)) demote_in_area(ws);
}

void dyadic_item(Ws& ws) {
  if (ws.u8(argl + ac::atype) == T_NEST || ws.u8(argr + ac::atype) == T_NEST)
    nested_item(true, ws);
  else
    simple_item(true, ws);
}

void monadic_item(Ws& ws) {
  if (ws.u8(argr + ac::atype) == T_NEST)
    nested_item(false, ws);
  else
    simple_item(false, ws);
}

// The bytes the item loop's save records take while one item is computed
// (the result's, the right and the left blocks' with their item words).
constexpr uint32_t kItemSaves = 3 * ac::SAVED + 2 * 4;

// A number of storage type t at p.
one::Num number_at(uint8_t t, wsoff p, const Ws& ws) {
  return t == T_FLT ? one::Num{T_FLT, 0, ws.at<double>(p)} : one::Num{T_INT, ws.i32(p), 0};
}

// The integer elements from `from` on, with the integer s on the left
// (`item_left` false) or on the right, into `to`, for + - × ⌈ ⌊: the number
// done before the first whose result leaves 32 bits (count when none).
template <one::Op op>
uint64_t int_loop(bool item_left, int32_t s, const uint8_t* from, uint8_t* to, uint64_t count) {
  for (uint64_t k = 0; k < count; ++k) {
    int32_t e;
    std::memcpy(&e, from + 4 * k, 4);
    const int64_t v = item_left ? one::apply(op, e, s) : one::apply(op, s, e);
    if (v != int32_t(v)) return k;
    const int32_t z = int32_t(v);
    std::memcpy(to + 4 * k, &z, 4);
  }
  return count;
}

uint64_t int_elements(one::Op op, bool item_left, int32_t s, wsoff from, wsoff to, uint64_t count, Ws& ws) {
  const uint8_t* f = ws.p(from);
  uint8_t* t = ws.p(to);
  switch (op) {
    case one::OP_PLUS: return int_loop<one::OP_PLUS>(item_left, s, f, t, count);
    case one::OP_MINUS: return int_loop<one::OP_MINUS>(item_left, s, f, t, count);
    case one::OP_TIMES: return int_loop<one::OP_TIMES>(item_left, s, f, t, count);
    case one::OP_MAX: return int_loop<one::OP_MAX>(item_left, s, f, t, count);
    case one::OP_MIN: return int_loop<one::OP_MIN>(item_left, s, f, t, count);
    default: return 0;
  }
}

// The items of a dyadic scalar function of a number (an integer or float
// scalar) and a nested array whose items are all simple integer or float
// arrays, built straight into the nesting area as the item loop builds
// them, where scalar_one computes every element in the items' storage type
// without a redo: + - × on integers and floats, ⌈ ⌊ | on integers. False,
// with nothing built, where the item loop must run.
bool number_and_simple_items(Ws& ws) {
  const wsoff lo = arg_object(argl, ws), ro = arg_object(argr, ws);
  const bool left_nested = obj_type(ws, lo) == T_NEST;
  const wsoff no = left_nested ? lo : ro, so = left_nested ? ro : lo;
  if (obj_type(ws, no) != T_NEST || ws.u16(so + obj::rank4) != 0) return false;
  const uint8_t st = obj_type(ws, so);
  if (st != T_INT && st != T_FLT) return false;
  const uint32_t flags = ws[opflags];
  if (flags & (OF_SIMPLIFY | OF_BOOLRES | OF_FLOATRES)) return false;
  const one::Op op = one::op_of(uint8_t(2 * (ws[primno] / 4) + 1));
  if (op != one::OP_PLUS && op != one::OP_MINUS && op != one::OP_TIMES && op != one::OP_MAX &&
      op != one::OP_MIN && op != one::OP_RES)
    return false;
  const uint64_t n = obj_count(ws, no);
  if (n == 0) return false;
  const one::Num s = number_at(st, so + obj::dims, ws);
  const wsoff res = arg_object(argz, ws);
  const wsoff start = ws[nestlo];
  const wsoff slots = res + ws.u32(argz + ac::acur);
  // The nesting area's room as the item loop has it, below its save records.
  const uint64_t hi = uint64_t(ws[nesthi]);
  for (uint64_t i = 0; i < n; ++i) {
    const wsoff item = nested_item(ws, no, i);
    const uint8_t t = obj_type(ws, item);
    if (t != T_INT && t != T_FLT) break;
    const uint32_t r4 = ws.u16(item + obj::rank4);
    const uint8_t zt = t == T_FLT || st == T_FLT ? T_FLT : T_INT;
    const uint32_t inc = t == T_FLT ? 8 : 4, zinc = zt == T_FLT ? 8 : 4;
    const uint64_t count = obj_count(ws, item);
    const uint64_t size = uint64_t(r4) + zinc * count + 12;
    const wsoff o = ws[nestlo];
    if (hi < kItemSaves || !(uint64_t(o) + size + 100 < hi - kItemSaves) || size > 0xFFFFFFF0u) break;
    const wsoff from = item + obj::dims + r4, to = o + obj::dims + r4;
    uint64_t k = 0;
    if (zt == T_INT && op != one::OP_RES)
      k = int_elements(op, left_nested, s.i, from, to, count, ws);
    else
      for (; k < count; ++k) {
        const one::Num e = number_at(t, from + inc * k, ws);
        one::Num a = left_nested ? e : s, z = left_nested ? s : e;
        bool redone;
        if (!one::dyadic(op, flags, a, z, redone) || redone || z.type != zt) break;
        if (zt == T_FLT)
          ws.at<double>(to + 8 * k) = z.d;
        else
          ws.w32(to + 4 * k, uint32_t(z.i));
      }
    if (k != count) break;
    ws.w32(o + obj::size, uint32_t(size));
    ws.w8(o + obj::type, zt);
    ws.w8(o + obj::type + 1, 0);
    ws.w16(o + obj::rank4, uint16_t(r4));
    std::memmove(ws.p(o + obj::dims), ws.p(item + obj::dims), r4);
    ws.w32(slots + 4 * uint32_t(i), o - res);
    ws[nestlo] = uint32_t(o + size);
    if (i + 1 == n) {
      // What the item loop leaves: the result's count used up, its cursor
      // past its slots, the element path cleared.
      ws.w32(argz + ac::acount, 0);
      ws.at<uint32_t>(argz + ac::acur) += uint32_t(4 * n);
      ws[eflags] &= uint8_t(~EF_ELEMENT_PATH);
      return true;
    }
  }
  ws[nestlo] = start;
  return false;
}

// The outermost nested result, shaped like the donor, built in the nesting
// area; for = and ≠ made simple when its items are all simple scalars.
int nested_entry(bool dyadic, Ws& ws) {
  gcol(ws);
  const wsoff res = alloc_nested_like(dyadic ? xdy_shape(ws) : argr, ws);
  nest_reset(ws);
  {
    NestArea area(res, ws);
    if (!dyadic)
      xmn_nest_nest(ws);
    else if (!fast_paths.nested || !number_and_simple_items(ws))
      xdy_nest_nest(ws);
    area.close();
  }
  if (dyadic && (ws[opflags] & OF_SIMPLIFY)) {
    const uint32_t n = uint32_t(obj_count(ws, res));
    if (n != 0) {
      const uint8_t t = check_simple(n, obj_data(ws, res), res, ws);
      if (t != T_NEST) copy_sub_simple(t, ws.u32(argz + ac::aslot), ws);
    }
  }
  return kStateCallDone;
}

}  // namespace

wsoff xdy_nest_nest(Ws& ws) { return item_loop(true, dyadic_item, ws); }
wsoff xmn_nest_nest(Ws& ws) { return item_loop(false, monadic_item, ws); }

wsoff get_sub_arg(uint32_t mode, wsoff blk, wsoff itemword, Ws& ws) {
  const uint8_t type = ws.u8(blk + ac::atype);
  if (type != T_NEST) {
    ws.w32(blk + ac::astride, 0);
    ws.w8(blk + ac::aflags, flags_of(blk, ws) | AF_SINGLE | AF_PINNED);
    if (type == T_BOOL && ws.u16(blk + ac::abitn) != 0) ws[eflags] |= EF_ELEMENT_PATH;
    return 0;
  }
  const wsoff o = arg_object(blk, ws);
  const wsoff item = o + ws.u32(o + ws.u32(blk + ac::acur));
  ws.w32(itemword, item);
  ws.w16(blk + ac::abitn, 0);
  xopafx_nest(mode, blk, itemword, ws);
  return item;
}

uint32_t zero_prototype(uint32_t room, wsoff& at, wsoff src, Ws& ws) {
  NestLevel level(ws);
  const wsoff start = at;
  const auto need = [&](uint64_t end) {
    if (end > room) xwsfll(ws);
  };
  const uint8_t type = obj_type(ws, src);
  const uint32_t r4 = obj_r4(ws, src);
  const uint64_t n = obj_count(ws, src);
  need(obj::dims + uint64_t(r4));
  ws.w32(start, 0);
  ws.w32(start + obj::size, 0);
  ws.w8(start + obj::type, type == T_NEST ? T_NEST : T_BOOL);
  ws.w8(start + obj::type + 1, 0);
  ws.w16(start + obj::rank4, uint16_t(r4));
  std::memmove(ws.p(start + obj::dims), ws.p(src + obj::dims), r4);
  at = start + obj::dims + r4;
  if (type == T_NEST) {
    if (n != 0) {
      const wsoff slots = at;
      need(uint64_t(at - start) + 4 * n);
      at += uint32_t(4 * n);
      for (uint64_t i = 0; i < n; i++) {
        ws.w32(slots + wsoff(4 * i), at - start);
        zero_prototype(room - (at - start), at, nested_item(ws, src, i), ws);
      }
    } else if (has_prototype(ws, src)) {
      zero_prototype(room - (at - start), at, stored_prototype(ws, src), ws);
    }
  } else {
    const uint64_t bytes = 4 * ((n + 31) / 32);
    need(uint64_t(at - start) + bytes);
    std::memset(ws.p(at), 0, bytes);
    at += uint32_t(bytes);
  }
  ws.w32(start + obj::size, at - start);
  return room - (at - start);
}

uint32_t xoproe_nest(wsoff& item, Ws& ws) {
  ws[opflags] |= OF_FLOATRES;
  item = ws.u32(argz + ac::aown);
  ws[nestlo] -= obj_size(ws, item);
  rewind_item_arg(argl, ws);
  rewind_item_arg(argr, ws);
  return ws[opflags];
}

int scalar_nested_dyadic(uint32_t, Ws& ws) { return nested_entry(true, ws); }
int scalar_nested_monadic(uint32_t, Ws& ws) { return nested_entry(false, ws); }

}  // namespace zolt
