// Each: the derived function's set-up, the monadic and dyadic entries, the
// continuations after every application and after the fill application of
// an empty argument, the choice of the fill function and the clearing of a
// prototype.
#include "interp/scalar/each.h"

#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/kernels_reduce.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"
#include "interp/workspace/byte_order.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kZeroFillCode = 2 * 32 + 1;  // the zero-fill primitive
constexpr uint8_t kDominoCode = 2 * 31 + 1;    // ⌹
constexpr uint8_t kTransposeCode = 2 * 19 + 1; // ⍉
constexpr uint32_t kXeqPrimno = 4 * 24;        // ⍎
constexpr uint32_t kDerivedCallFlag = 0x40000;  // opflags of a monadic derived call

// Pushes the prototype of the argument whose object the word at `slot`
// names: a boolean 0 or a blank for a simple array, the prototype of the
// first item for a nested one (a copy of the prototype an empty one keeps).
void push_proto(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  const uint8_t type = obj_type(ws, o);
  if (type == T_NEST) {
    wsoff p = o;
    const uint64_t n = count_elements(p, ws);
    const uint32_t off = n ? ws.u32(p) : uint32_t(p - o);
    const uint32_t size = obj_size(ws, o + off);
    const wsoff e = push_entry(0, 0, 0, ws);
    const wsoff c = getspc(size - 8, ws);
    std::memmove(ws.p(c + 8), ws.p(ws.u32(slot) + off + 8), size - 8);
    set_entry(ws, e, ent::OWNS | SC_VALUE, 0, c);
    set_owner(ws, c, e, OWN_STACK);
    if (n != 0) {
      // The first item becomes its prototype, built in the free gap past
      // the copy (which is at the heap top) and moved over it: a prototype
      // is never larger than its item.
      const wsoff buf = ws[heaptop] + 16;
      const int64_t room = int64_t(ws[stktop]) - int64_t(buf) - 100;
      const wsoff end = make_prototype(buf, c, room > 0 ? uint64_t(room) : 0, ws);
      const uint32_t psize = end - buf;
      std::memmove(ws.p(c + 8), ws.p(buf + 8), psize - 8);
      ws.w32(c + obj::size, psize);
      ws[heaptop] = c + psize + 4;
    }
    return;
  }
  const bool chr = type == T_CHR;
  const wsoff d = oprslt(1, 0, chr ? T_CHR : T_BOOL, 0, ws);
  ws.w32(d, chr ? 32u : 0u);
}

// The value pushed for one side of an empty dyadic each: the prototype of
// an empty argument, else its first element (a single element extended).
void push_empty_side(wsoff F, bool right, Ws& ws) {
  const wsoff flags = F + (right ? opf::rflags : opf::lflags);
  const wsoff slot = ws.u32(F + (right ? opf::rslot : opf::lslot));
  if (ws.u8(flags) & AF_EMPTY)
    push_proto(slot, ws);
  else if (right)
    get_next_right(F, ws);
  else
    get_next_left(F, ws);
}

// The empty paths without a fill function: the item just pushed becomes
// the cleared result prototype.
int empty_without_fill(wsoff F, Ws& ws) {
  stack_op_result(ws);
  ws[nestlim] = 100;
  clear_proto(ent_value(ws, F - ent::SIZE), ws);
  return each_done(F, ws);
}

int empty_return(Ws& ws) {
  const wsoff F = stack_op_result(ws);
  const wsoff o = ent_value(ws, F - ent::SIZE);
  ws[nestlim] = 100;
  if (o != 0) clear_proto(o, ws);
  return each_done(F, ws);
}

constexpr uint32_t kRhoPrim = 82, kDisclosePrim = 88;  // ⍴ ⊃

bool simple_type(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }

// The size oprslt gives an object of c elements of type t and rank r.
uint32_t object_size(uint8_t t, uint64_t c, uint32_t r) {
  const uint64_t data = t == T_BOOL ? 4 * ((c + 31) / 32) : c * get_inc(t);
  return uint32_t((4 * uint64_t(r) + data + 15) & ~uint64_t(3));
}

// The primitive number of an operand that is a primitive without an axis:
// a primitive entry carrying the each flag, or a derived function whose
// record holds the primitive in slot A; -1 for any other operand.
int plain_primitive(uint32_t flags, wsoff fn, Ws& ws) {
  const uint8_t cls = ent_class(ws, fn) & 0x7f;
  if (cls == SC_PRIM) {
    if (ws.u8(fn + fnent::axis) != 0 || ws.u8(fn + fnent::fraction) != 0 || axis_array(flags, fn, ws) != 0)
      return -1;
    return int(ws[primno] / 4);
  }
  if (cls != SC_DERIVED) return -1;
  const wsoff rec = find_ws_entry(fn, ws);
  const wsoff a = rec + dfr::a;
  if (derfn_operator_symbol(ws, rec) != 0 || ws.u8(rec + dfr::op + dfr::cls) == dfr::INNER ||
      ws.u8(a + dfr::cls) != SC_PRIM || ws.u8(a + dfr::flags) != 0 || ws.u8(a + dfr::value + 2) != 0 ||
      ws.u8(a + dfr::value + 3) != 0 || ws.u32(rec + dfr::axlist) != 0)
    return -1;
  return prim_number(ws.u8(a + dfr::value + 1));
}

// ⍴¨ and ⊃¨ on a nested array whose items are all simple arrays of numbers
// or characters (for ⊃¨ none of them a scalar): each application's result is
// known without making it: the item's shape as an integer vector, as
// rho_monadic builds it, or the item itself, which disclose gives back
// unchanged. The result is laid out as operator_finish lays out the results
// of the applications: the argument's shape, the slots, then each result
// object in turn. False when the general path must run.
bool each_simple(uint32_t flags, wsoff fn, Ws& ws) {
  if (!fast_paths.each) return false;
  const int k = plain_primitive(flags, fn, ws);
  if (k != int(kRhoPrim) && k != int(kDisclosePrim)) return false;
  const bool rho = k == int(kRhoPrim);
  wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) != T_NEST) return false;
  const uint64_t n = obj_count(ws, r);
  if (n == 0) return false;
  const uint32_t rrank = obj_rank(ws, r);
  // The survey: every item simple (for ⊃¨ none of them a scalar) and the
  // total size of the results. The shape of an item of rank k is an object
  // of 16 + 4k bytes; an item disclosed is itself, in an object of the
  // least size. `packed` holds while the argument's items already lie as
  // the result's do (each at the offset the result gives it, with that
  // size and a clear header): the result is then a copy of the argument.
  const uint32_t first = uint32_t(obj::dims + 4 * rrank + 4 * n);
  uint64_t extra = 0;
  bool packed = !rho;
  {
    const uint8_t* base = ws.p(r);
    const uint8_t* slots = base + obj::dims + 4 * rrank;
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t off = rd32(slots + 4 * i);
      const uint8_t* it = base + off;
      const uint8_t t = it[obj::type];
      const uint32_t r4 = rd16(it + obj::rank4);
      if (!simple_type(t)) return false;
      if (rho) {
        extra += 16 + r4;
        continue;
      }
      if (r4 == 0) return false;
      uint64_t c = rd32(it + obj::dims);
      for (uint32_t d = 4; d < r4; d += 4) c *= rd32(it + obj::dims + d);
      const uint32_t size = object_size(t, c, r4 / 4);
      packed = packed && off == first + extra && rd32(it) == 0 && rd32(it + obj::size) == size &&
               it[obj::type + 1] == 0;
      extra += size;
    }
  }
  const wsoff zd = oprslt(int64_t(n), 4 * rrank, T_NEST, extra, ws);
  r = arg_object(argr, ws);  // after any compaction
  const wsoff zo = zd - obj::dims;
  uint8_t* base = ws.p(zo);
  const uint8_t* src = ws.p(r);
  std::memcpy(base + obj::dims, src + obj::dims, 4 * size_t(rrank));
  if (packed) {
    std::memcpy(base + obj::dims + 4 * rrank, src + obj::dims + 4 * rrank, size_t(first - obj::dims - 4 * rrank) + extra);
    poll_tick(ws);
    return true;
  }
  uint8_t* slots = base + obj::dims + 4 * rrank;
  const uint8_t* sslots = src + obj::dims + 4 * rrank;
  uint32_t at = first;
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* it = src + rd32(sslots + 4 * i);
    uint8_t* o = base + at;
    std::memcpy(slots + 4 * i, &at, 4);
    const uint32_t r4 = rd16(it + obj::rank4);
    // The header: no owner kind, flags or structure bits; size and type.
    if (rho) {
      const uint32_t size = 16 + r4;
      const uint64_t head = uint64_t(size) << 32;
      const uint32_t type = uint32_t(T_INT) | 4u << 16;
      std::memcpy(o, &head, 8);
      const uint32_t rank = r4 / 4;
      std::memcpy(o + obj::type, &type, 4);
      std::memcpy(o + obj::dims, &rank, 4);
      if (r4 == 4)
        std::memcpy(o + obj::dims + 4, it + obj::dims, 4);
      else
        std::memcpy(o + obj::dims + 4, it + obj::dims, r4);
      at += size;
      continue;
    }
    const uint8_t t = it[obj::type];
    uint64_t c = rd32(it + obj::dims);
    for (uint32_t d = 4; d < r4; d += 4) c *= rd32(it + obj::dims + d);
    const uint32_t size = object_size(t, c, r4 / 4);
    const uint64_t data = t == T_BOOL ? 4 * ((c + 31) / 32) : c * get_inc(t);
    const uint64_t head = uint64_t(size) << 32;
    std::memcpy(o, &head, 8);
    o[obj::type] = t;
    o[obj::type + 1] = 0;
    std::memcpy(o + obj::rank4, it + obj::rank4, 2);
    std::memcpy(o + obj::dims, it + obj::dims, r4 + data);
    at += size;
  }
  poll_tick(ws);
  return true;
}

// The reduction record embedded as the operand of the each record `rec`:
// f/ along the last axis of a scalar primitive f without axis or marks;
// 0 for any other operand.
wsoff plain_reduction(wsoff rec, const Ws& ws) {
  const wsoff a = rec + dfr::a;
  if (ws.u8(rec + dfr::kind) != 0 || derfn_operator_symbol(ws, rec) != 0 ||
      ws.u8(rec + dfr::op + dfr::cls) == dfr::INNER || ws.u32(rec + dfr::axlist) != 0 ||
      ws.u8(a + dfr::cls) != dfr::EMBEDDED || ws.u8(a + dfr::flags) != FE_REDUCE)
    return 0;
  const wsoff r = rec + ws.u32(a + dfr::value);
  const wsoff ra = r + dfr::a;
  if (ws.u8(r + obj::type) != 0 || ws.u8(r + dfr::kind) != 0 || derfn_operator_symbol(ws, r) != 0 ||
      ws.u8(r + dfr::op + dfr::cls) == dfr::INNER || ws.u32(r + dfr::axis) != 0 || ws.u32(r + dfr::axlist) != 0 ||
      ws.u8(ra + dfr::cls) != SC_PRIM || ws.u8(ra + dfr::flags) != 0 || ws.u8(ra + dfr::value + 2) != 0 ||
      ws.u8(ra + dfr::value + 3) != 0)
    return 0;
  return r;
}

// f/¨ on a nested array whose items are integer scalars and vectors, none
// empty, f one of + - × ⌈ ⌊: each item's reduction computed from its right
// end as the integer reduction loop computes it, step by step in 32 bits,
// into the integer result that the applications' scalar results would be
// gathered into, with what the last application leaves. False, with
// nothing changed, where a step leaves 32 bits (the general path redoes
// that item in floating point) or the general path must run for another
// reason.
bool each_reduction(wsoff fn, Ws& ws) {
  if (!fast_paths.each || (ent_class(ws, fn) & 0x7f) != SC_DERIVED || (ws[eflags] & 0x01)) return false;
  const wsoff r = plain_reduction(find_ws_entry(fn, ws), ws);
  if (r == 0) return false;
  const uint8_t code = ws.u8(r + dfr::a + dfr::value + 1);
  wsoff v = arg_object(argr, ws);
  if (obj_type(ws, v) != T_NEST) return false;
  const uint64_t n = obj_count(ws, v);
  if (n == 0 || n > 4096) return false;
  int32_t sums[4096];
  for (uint64_t i = 0; i < n; ++i) {
    const wsoff item = nested_item(ws, v, i);
    const uint32_t r4 = ws.u16(item + obj::rank4);
    if (obj_type(ws, item) != T_INT || r4 > 4) return false;
    const uint32_t len = r4 == 0 ? 1 : ws.u32(item + obj::dims);
    if (len == 0) return false;
    if (!int_reduction(code, ws.p(item + obj::dims + r4), len, sums[i])) return false;
  }
  // Each application's poll, and its completion, which counts a token (its
  // call counts none); then the gathering's check.
  for (uint64_t i = 0; i < n; ++i) {
    poll_tick(ws);
    ws[tokcnt] += 1;
  }
  check_attention(ws);
  const uint32_t rank = obj_rank(ws, v);
  const wsoff zd = oprslt(int64_t(n), 4 * rank, T_INT, 0, ws);
  v = arg_object(argr, ws);  // after any compaction
  for (uint32_t k = 0; k < rank; ++k) ws.w32(zd + 4 * k, obj_dim(ws, v, k));
  std::memcpy(ws.p(zd + 4 * rank), sums, 4 * n);
  const uint8_t k = prim_number(code);
  ws[redcode] = code;
  ws[primno] = 4u * k;
  ws[opflags] = (_opflg[k] | kDerivedCallFlag) & ~uint32_t(OF_FIRSTAXIS);
  return true;
}

// The operand of one application. A defined function that the derived
// function's record names plainly (no operator of its own, no axis, no
// flags) is pushed as its name, as the derived call would leave it after
// unwrapping a copy of the record; anything else as a copy (stack_fn).
void stack_operand(wsoff F, bool dyadic, Ws& ws) {
  const wsoff fn = F + opf::fn;
  if (fast_paths.call && (ent_class(ws, fn) & 0x7f) == SC_DERIVED) {
    const wsoff rec = find_ws_entry(fn, ws);
    const wsoff a = rec + dfr::a;
    if (ws.u8(rec + dfr::kind) == 0 && ws.u8(rec + dfr::op + dfr::cls) != dfr::INNER &&
        derfn_operator_symbol(ws, rec) == 0 && ws.u8(a + dfr::cls) == SC_FNNAME && ws.u8(a + dfr::flags) == 0 &&
        ws.u32(rec + dfr::axlist) == 0) {
      uint8_t slot[ent::SIZE];
      std::memcpy(slot, ws.p(a), ent::SIZE);
      const wsoff e = push_entry(0, 0, 0, ws);
      std::memcpy(ws.p(e), slot, ent::SIZE);
      if (!dyadic) ws[opflags] = kDerivedCallFlag;
      return;
    }
  }
  wsoff unused;
  stack_fn(F, unused, ws);
}

}  // namespace

int do_xeach(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff below = top + ent::SIZE;
  const wsoff rec = build_derived(top, 0, ws);
  set_entry(ws, below, kDerivedOwned, FE_EACH, rec);
  set_owner(ws, rec, below, OWN_STACK);
  ws[stktop] = below;
  return PS_BIND;
}

int each_monadic(uint32_t flags, wsoff, Ws& ws) {
  const wsoff top = ws[stktop];  // the null entry above the function
  const wsoff fn = top + ent::SIZE;
  if (each_simple(flags, fn, ws) || each_reduction(fn, ws)) return PS_CALLDONE;
  if ((ent_class(ws, fn) & 0x7f) == SC_PRIM && ws[primno] == kXeqPrimno) {
    xfarg(fn + ent::SIZE, ws);
    xopafx(AM_NOTEST, argr, fn + ent::SIZE, ws);
  }
  const uint32_t count = ws.u32(argr + ac::acount);
  const wsoff F = stack_opctl(OC_EACH_MON, count, ws.u32(argr + ac::aslot), ws);
  if (count != 0) {
    stack_table_ptr(F, ws);
    get_next_right(F, ws);
    stack_operand(F, false, ws);
    return PS_MNCALL;
  }
  ws.w32(F + opf::code, OC_EACH_MON_EMPTY);
  stack_table_ptr(F, ws);
  get_right_proto(F, ws);
  wsoff rec;
  if (stack_fill_fn(F, 0, rec, ws) == 0) return PS_MNCALL;
  return empty_without_fill(F, ws);
}

int each_dyadic(uint32_t, wsoff, Ws& ws) {
  const wsoff donor = xdy_shape(ws);
  const uint32_t count = ws.u32(donor + ac::acount);
  const wsoff F = stack_opctl(OC_EACH_DY, count, ws.u32(donor + ac::aslot), ws);
  if (count != 0) {
    setup_each_dyadic(F, ws);
    return PS_DYCALL;
  }
  ws.w32(F + opf::code, OC_EACH_DY_EMPTY);
  stack_table_ptr(F, ws);
  push_empty_side(F, true, ws);
  wsoff rec;
  if (stack_fill_fn(F, 16, rec, ws) == 0) {
    push_empty_side(F, false, ws);
    return PS_DYCALL;
  }
  return empty_without_fill(F, ws);
}

int each_mon_return(Ws& ws) {
  const wsoff F = stack_op_result(ws);
  const uint32_t done = ws.u32(F + opf::done) + 1;
  ws.w32(F + opf::done, done);
  if (done == ws.u32(F + opf::count)) return each_done(F, ws);
  stack_table_ptr(F, ws);
  get_next_right(F, ws);
  stack_operand(F, false, ws);
  return PS_MNCALL;
}

int each_dy_return(Ws& ws) {
  const wsoff F = stack_op_result(ws);
  const uint32_t done = ws.u32(F + opf::done) + 1;
  ws.w32(F + opf::done, done);
  if (done == ws.u32(F + opf::count)) return each_done(F, ws);
  setup_each_dyadic(F, ws);
  return PS_DYCALL;
}

int each_mon_empret(Ws& ws) { return empty_return(ws); }
int each_dy_empret(Ws& ws) { return empty_return(ws); }

int each_done(wsoff F, Ws& ws) { return operator_finish(F, ws.u32(F + opf::count), ws.u32(F + opf::slot), ws); }

void setup_each_dyadic(wsoff F, Ws& ws) {
  stack_table_ptr(F, ws);
  get_next_right(F, ws);
  stack_operand(F, true, ws);
  get_next_left(F, ws);
}

void get_right_proto(wsoff F, Ws& ws) { push_proto(ws.u32(F + opf::rslot), ws); }
void get_left_proto(wsoff F, Ws& ws) { push_proto(ws.u32(F + opf::lslot), ws); }

int stack_fill_fn(wsoff F, uint32_t valence, wsoff& rec, Ws& ws) {
  const wsoff fn = F + opf::fn;
  rec = 0;
  uint8_t cls = ent_class(ws, fn) & 0x7f;
  uint32_t value = ent_value(ws, fn);
  if (cls == SC_DERIVED) {
    rec = find_ws_entry(fn, ws);
    if (ws.u8(rec + dfr::op + dfr::cls) == dfr::INNER) domner(ws);
    if (derfn_operator_symbol(ws, rec) != 0) return 1;
    if (ws.u8(rec + dfr::a + dfr::flags) & FE_REDUCE) domner(ws);
    if (ws.u8(rec + dfr::a + dfr::cls) == SC_PRIM && ws.u32(rec + dfr::axlist) != 0) {
      wsoff unused;
      stack_fn(F, unused, ws);
      return 0;
    }
    wsoff r = rec;
    while (ws.u8(r + dfr::a + dfr::cls) == dfr::EMBEDDED) r += ws.u32(r + dfr::a + dfr::value);
    cls = ws.u8(r + dfr::a + dfr::cls);
    value = ws.u32(r + dfr::a + dfr::value);
  }
  if (cls != SC_PRIM) return 1;
  const wsoff e = push_entry(SC_PRIM, 0, value, ws);
  const uint8_t code = ws.u8(e + ent::value + 1);
  const uint32_t bit = valence ? OF_DY_SCALAR : OF_SCALAR;
  if (_opflg[prim_number(code)] & bit)
    ws.w8(e + ent::value + 1, kZeroFillCode);
  else if (code == kDominoCode)
    ws.w8(e + ent::value + 1, kTransposeCode);
  return 0;
}

void clear_proto(wsoff object, Ws& ws) {
  const uint8_t type = obj_type(ws, object);
  if (type != T_NEST) {
    const uint32_t from = obj::dims + 4 * obj_rank(ws, object);
    const uint32_t size = obj_size(ws, object);
    if (size > from) std::memset(ws.p(object + from), type == T_CHR ? 32 : 0, size - from);
    return;
  }
  wsoff p = object;
  const uint64_t n = count_elements(p, ws);
  for (uint64_t i = 0; i < n; ++i) {
    if (ws[nestlim] <= 0) depth_error(ws);
    ws[nestlim] -= 1;
    clear_proto(object + ws.u32(p + 4 * i), ws);
    ws[nestlim] += 1;
  }
}

}  // namespace zolt
