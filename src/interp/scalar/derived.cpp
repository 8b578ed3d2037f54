// Derived functions: building the record of an operator application, the
// set-up of defined operators, the calls of derived functions and the
// completion of every call (parser state 2).
#include "interp/scalar/derived.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fncall.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/strand.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/product.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;     // the token register
constexpr uint8_t kXeqCode = 2 * 24 + 1;  // ⍎
constexpr uint32_t kDerivedCall = 0x40000;  // opflags: a primitive applied as an operand

// The element count of the object o.
uint64_t count_of(wsoff o, const Ws& ws) { return count_elements(o, ws); }

// Hands the object o to the stack entry e.
void own_by(wsoff e, wsoff o, Ws& ws) { set_owner(ws, o, e, OWN_STACK); }

// Copies the 6-byte entry src over dst, moving ownership with it.
void move_entry(wsoff src, wsoff dst, Ws& ws) {
  // Through a copy (inline, unlike a call of memmove): the two may overlap.
  uint8_t e[ent::SIZE];
  std::memcpy(e, ws.p(src), ent::SIZE);
  std::memcpy(ws.p(dst), e, ent::SIZE);
  uint32_t value;
  std::memcpy(&value, e + ent::value, 4);
  if ((e[ent::cls] & ent::OWNS) && value != 0) own_by(dst, value, ws);
}

// Writes class, flags and value of entry e into a record slot.
void entry_to_slot(wsoff e, wsoff slot, Ws& ws) { std::memmove(ws.p(slot), ws.p(e), ent::SIZE); }

// A record's operand or operator slot that embeds an array or derived function.
bool embeds(uint8_t cls) { return cls == SC_VALUE || cls == SC_DERIVED; }

// A strand-built array object that is not a scalar.
bool strand_array(wsoff o, const Ws& ws) {
  return o != 0 && (ws.u8(o + obj::state) & obj::NUMLIT) && obj_rank(ws, o) != 0;
}

// A new object made of n elements of the strand object that the word at
// `slot` names, from element `from` on: a scalar of the strand's storage
// type when `vector` is false, else a vector. It is owned by a new stack
// entry pushed first, so that no allocation finds it unowned.
wsoff strand_part(wsoff slot, uint32_t from, uint32_t n, bool vector, Ws& ws) {
  wsoff src = ws.u32(slot);
  const uint8_t type = obj_type(ws, src);
  const uint32_t srank = obj_rank(ws, src);
  const uint32_t r4 = vector ? 4 : 0;
  const wsoff sdata = obj::dims + 4 * srank;  // relative to src
  uint64_t data;
  uint64_t items = 0;
  switch (type) {
    case T_BOOL: data = 4 * ((uint64_t(n) + 31) / 32); break;
    case T_NEST:
      for (uint32_t i = 0; i < n; ++i) items += obj_size(ws, src + ws.u32(src + sdata + 4 * (from + i)));
      data = 4 * uint64_t(n) + items;
      break;
    default: data = uint64_t(n) * get_inc(type); break;
  }
  const wsoff e = push_entry(0, 0, 0, ws);
  const wsoff o = getspc(4 + r4 + data, ws);
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
  own_by(e, o, ws);
  src = ws.u32(slot);
  ws.w8(o + obj::type, type);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(r4));
  if (vector) ws.w32(o + obj::dims, n);
  const wsoff d = o + obj::dims + r4;
  switch (type) {
    case T_BOOL:
      for (uint32_t w = 0; w < (n + 31) / 32; ++w) ws.w32(d + 4 * w, 0);
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = from + i;
        const uint32_t bit = (ws.u32(src + sdata + 4 * (k / 32)) >> (31 - k % 32)) & 1;
        ws.w32(d + 4 * (i / 32), ws.u32(d + 4 * (i / 32)) | bit << (31 - i % 32));
      }
      break;
    case T_NEST: {
      uint32_t at = uint32_t(d - o) + 4 * n;
      for (uint32_t i = 0; i < n; ++i) {
        const wsoff item = src + ws.u32(src + sdata + 4 * (from + i));
        const uint32_t size = obj_size(ws, item);
        std::memmove(ws.p(o + at), ws.p(item), size);
        ws.w32(d + 4 * i, at);
        at += size;
      }
      break;
    }
    default: {
      const uint32_t inc = get_inc(type);
      std::memmove(ws.p(d), ws.p(src + sdata + uint64_t(from) * inc), uint64_t(n) * inc);
      break;
    }
  }
  return o;
}

// The call of a derived function `E`: unwraps named and embedded derived
// functions and either applies a plain operand at once or leaves the loop
// (returning -1) for the operator.
int unwrap_call(bool dyadic, wsoff E, Ws& ws) {
  for (;;) {
    if (!dyadic) ws[opflags] = kDerivedCall;
    const wsoff rec = find_ws_entry(E, ws);
    if (ws.u8(rec + dfr::kind) != 0) synter_class(ws);
    if (ent_flags(ws, E) != 0) return -1;
    if (ws.u8(rec + dfr::op + dfr::cls) == dfr::INNER) {
      if (dyadic) return -1;
      valence_error(ws);
    }
    if (derfn_operator_symbol(ws, rec) != 0) return dyadic ? xdyfn_uop(ws) : xmnfn_uop(ws);
    switch (ws.u8(rec + dfr::a + dfr::cls)) {
      case SC_PRIM:
        if (dyadic) return xdyop_common(kDerivedCall, rec + dfr::a, ws);
        // The call pushes a null entry; room for it is made now, so that no
        // compaction moves the record while the primitive reads its operand.
        check_stack_room(ws[stktop] - ent::SIZE, ws);
        return xmnop_common(kDerivedCall, find_ws_entry(E, ws) + dfr::a, ws);
      case dfr::EMBEDDED: copy_subfn(E, rec, dfr::a, ws); continue;
      case SC_FNNAME: {
        if (ws.u32(rec + dfr::axlist) != 0) axis_error(ws);
        uint8_t slot[ent::SIZE];
        std::memcpy(slot, ws.p(rec + dfr::a), ent::SIZE);
        if (ws.u8(E) & ent::OWNS) mgarb(rec, ws);
        std::memcpy(ws.p(E), slot, ent::SIZE);
        return dyadic ? do_xdyfn(ws) : do_xmnfn(ws);
      }
      default: noncer_1(ws);
    }
  }
}

// Whether the arguments of a call are made private: unless the operand is a
// primitive other than ⍎.
bool private_args(wsoff rec, const Ws& ws) {
  return !(ws.u8(rec + dfr::a + dfr::cls) == SC_PRIM && ws.u8(rec + dfr::a + dfr::value + 1) != kXeqCode);
}

}  // namespace

wsoff build_derived(wsoff entry, uint32_t extra, Ws& ws) {
  const uint8_t c = ws.u8(entry);
  const bool embed = embeds(c & 0x7f);
  uint64_t opsize = 0;
  if (embed) opsize = obj_size(ws, find_ws_entry(entry, ws));
  const uint64_t body = dfr::BODY + extra + opsize;
  const wsoff rec = getspc(body, ws);
  std::memset(ws.p(rec + 8), 0, obj_size(ws, rec) - 8);
  entry_to_slot(entry, rec + dfr::a, ws);
  if (embed) {
    const wsoff op = find_ws_entry(entry, ws);  // after the allocation
    ws.w8(rec + dfr::a + dfr::cls, dfr::EMBEDDED);
    ws.w32(rec + dfr::a + dfr::value, dfr::embed);
    std::memmove(ws.p(rec + dfr::embed), ws.p(op), opsize);
    if (c & ent::OWNS) mgarb(op, ws);
  }
  set_entry(ws, entry, kDerivedOwned, 0, rec);
  own_by(entry, rec, ws);
  return rec;
}

uint32_t copy_subfn(wsoff fn, wsoff rec, wsoff slot, Ws& ws) {
  const uint32_t size = (obj_size(ws, rec + ws.u32(rec + slot + dfr::value)) + 3) & ~3u;
  const uint8_t flags = ws.u8(rec + slot + dfr::flags);
  const wsoff o = getspc(size - 8, ws);
  rec = find_ws_entry(fn, ws);  // the allocation may have moved it
  const wsoff src = rec + ws.u32(rec + slot + dfr::value);
  std::memmove(ws.p(o + 8), ws.p(src + 8), size - 8);
  if (ws.u8(fn) & ent::OWNS) mgarb(rec, ws);
  set_entry(ws, fn, kDerivedOwned, flags, o);
  own_by(fn, o, ws);
  return size - 8;
}

int do_xumnop(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff op = top + ent::SIZE;
  if (!(ws.u8(op) & ent::OWNS)) {
    // A monadic operator: its operand goes to slot B.
    const wsoff rec = build_derived(top, 0, ws);
    std::memmove(ws.p(rec + dfr::b), ws.p(rec + dfr::a), ent::SIZE);
    std::memset(ws.p(rec + dfr::a), 0, ent::SIZE);
    entry_to_slot(op, rec + dfr::op, ws);
    move_entry(top, op, ws);
    ws[stktop] = op;
    return PS_BIND;
  }
  // A dyadic operator whose right operand is bound: this is its left one.
  const uint8_t c = ws.u8(top);
  if (!embeds(c & 0x7f)) {
    const wsoff rec = ent_value(ws, op);
    entry_to_slot(top, rec + dfr::b, ws);
    ws.w8(op, kDerivedOwned);
    ws[stktop] = op;
    return PS_BIND;
  }
  const uint32_t opsize = obj_size(ws, find_ws_entry(top, ws));
  const uint32_t oldsize = obj_size(ws, ent_value(ws, op));
  const wsoff e = push_entry(0, 0, 0, ws);
  const wsoff rec = getspc(uint64_t(oldsize) - 8 + opsize, ws);
  set_entry(ws, e, kDerivedOwned, 0, rec);
  own_by(e, rec, ws);
  const wsoff old = ent_value(ws, op);
  const wsoff operand = find_ws_entry(top, ws);
  std::memmove(ws.p(rec + 8), ws.p(old + 8), oldsize - 8);
  ws.w8(rec + dfr::b + dfr::cls, dfr::EMBEDDED);
  ws.w8(rec + dfr::b + dfr::flags, ent_flags(ws, top));
  ws.w32(rec + dfr::b + dfr::value, oldsize);
  std::memmove(ws.p(rec + oldsize), ws.p(operand), opsize);
  // The operand and the old record go; the new entry takes their place.
  if (c & ent::OWNS) mgarb(operand, ws);
  mgarb(old, ws);
  move_entry(e, op, ws);
  ws[stktop] = op;
  return PS_BIND;
}

int do_xudyop(Ws& ws) {
  uint8_t oper[ent::SIZE];
  std::memcpy(oper, ws.p(ws[stktop]), ent::SIZE);
  ws[stktop] += ent::SIZE;
  wsoff top = ws[stktop];
  const wsoff below = top + ent::SIZE;
  if (ws.u8(top) == (ent::OWNS | SC_VALUE) && ws.u8(below) == SC_RPAREN && ws.u8(below + 3) != 0 &&
      strand_array(ent_value(ws, top), ws)) {
    // A strand right of the operator: its first item is the operand, the
    // rest stays between it and the parenthesis.
    const wsoff strand = top;
    const uint32_t n = uint32_t(count_of(ent_value(ws, strand), ws));
    strand_part(strand + ent::value, 0, 1, false, ws);
    strand_part(strand + ent::value, 1, n - 1, true, ws);
    // Stack now: rest (top), first, strand: the rest takes the strand's
    // place and the first item is the top.
    const wsoff rest = ws[stktop], first = rest + ent::SIZE;
    mgarb(ent_value(ws, strand), ws);
    move_entry(rest, strand, ws);
    ws[stktop] = first;
    top = first;
  }
  const wsoff rec = build_derived(top, 0, ws);
  ws.w8(top, kDerivedOpOwned);
  std::memcpy(ws.p(rec + dfr::op), oper, ent::SIZE);
  return PS_BIND;
}

int dyop_nasty(Ws& ws) {
  const wsoff top = ws[stktop];
  if (!(ws.u8(top) & ent::OWNS)) return PS_PUSH;
  const wsoff strand = ent_value(ws, top);
  if (strand == 0) error_et(E_VALUE, 3, 2, ws);
  if (!strand_array(strand, ws)) return PS_PUSH;
  if (ws.u8(REG) & ent::OWNS) noncer_1(ws);
  const uint32_t n = uint32_t(count_of(strand, ws));
  // The first item becomes the right operand of the operator in the
  // register; the derived operator takes the register's place.
  strand_part(top + ent::value, 0, 1, false, ws);
  const wsoff first = ws[stktop];
  const wsoff rec = build_derived(first, 0, ws);
  std::memcpy(ws.p(rec + dfr::op), ws.p(REG), ent::SIZE);
  set_entry(ws, REG, kDerivedOpOwned, 0, rec);
  set_owner(ws, rec, REG, OWN_STACK);
  ws[stktop] = first + ent::SIZE;
  // The other items replace the strand, to be joined with the value below.
  strand_part(top + ent::value, 1, n - 1, true, ws);
  const wsoff rest = ws[stktop];
  mgarb(ent_value(ws, top), ws);
  move_entry(rest, top, ws);
  ws[stktop] = top;
  return do_xnest(ws);
}

int do_xmn_derfn(Ws& ws) {
  const wsoff E = ws[stktop];
  if (const int st = unwrap_call(false, E, ws); st >= 0) return st;
  const wsoff rec = find_ws_entry(E, ws);
  ws.w8(argl + ac::atype, 0);
  if (private_args(rec, ws)) xfarg(E + ent::SIZE, ws);
  xopafx(AM_NOTEST, argr, E + ent::SIZE, ws);
  push_fake(ws);
  const uint8_t f = ent_flags(ws, E);
  if (f & FE_EACH) return each_monadic(0, E, ws);
  if (f & FE_REDUCE) return do_reduce(0, E, ws);
  if (f & FE_PRODUCT) valence_error(ws);
  noncer_1(ws);
}

int do_xdy_derfn(Ws& ws) {
  const wsoff E = ws[stktop] + ent::SIZE;
  if (const int st = unwrap_call(true, E, ws); st >= 0) return st;
  const wsoff rec = find_ws_entry(E, ws);
  if (private_args(rec, ws)) {
    xfarg(ws[stktop], ws);
    xfarg(E + ent::SIZE, ws);
  }
  xopafx(AM_NOTEST, argl, ws[stktop], ws);
  xopafx(AM_NOTEST, argr, E + ent::SIZE, ws);
  const uint8_t f = ent_flags(ws, E);
  if (f & FE_PRODUCT) return prod(0, E, ws);
  if (f & FE_EACH) return each_dyadic(0, E, ws);
  if (f & FE_REDUCE) return nwise_reduce(0, E, ws);
  if (f == 0 && ws.u8(rec + dfr::op + dfr::cls) == dfr::INNER) return inner(rec, ws);
  noncer_1(ws);
}

int do_xmnopd(Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  if (ws[sflags] & SESS_XEQLINE) {
    ws[sflags] &= uint8_t(~SESS_XEQLINE);
    return PS_BEGIN;
  }
  // Result on top, then left argument (or null entry), function, right
  // argument: the result takes the right argument's place.
  const wsoff result = ws[stktop];
  const wsoff fourth = result + 3 * ent::SIZE;
  uint8_t* const r = ws.p(result);
  uint8_t* const second = r + ent::SIZE;
  uint8_t* const third = second + ent::SIZE;
  uint8_t* const arg = third + ent::SIZE;
  auto value_of = [](const uint8_t* e) {
    uint32_t v;
    std::memcpy(&v, e + ent::value, 4);
    return v;
  };
  if (third[ent::cls] & ent::OWNS) mgarb(value_of(third), ws_);
  if (second[ent::cls] & ent::OWNS) mgarb(value_of(second), ws_);
  if (arg[ent::cls] & ent::OWNS) mgarb(value_of(arg), ws_);
  const uint8_t keep = arg[ent::flags] & 0x02;
  // The result's entry moves, and its object with it.
  std::memcpy(arg, r, ent::SIZE);
  arg[ent::flags] |= keep;
  const uint32_t o = value_of(arg);
  if ((arg[ent::cls] & ent::OWNS) && o != 0) set_owner(ws, o, fourth, OWN_STACK);
  ws[stktop] = fourth;
  ws[tokcnt] += 1;
  if (arg[ent::SIZE] == kControlClass) return x_do_next_opr(ws_);
  return PS_BIND;
}

}  // namespace zolt
