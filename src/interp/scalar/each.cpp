// Each: the derived function's set-up, the monadic and dyadic entries, the
// continuations after every application and after the fill application of
// an empty argument, the choice of the fill function and the clearing of a
// prototype.
#include "interp/scalar/each.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kZeroFillCode = 2 * 32 + 1;  // the zero-fill primitive
constexpr uint8_t kDominoCode = 2 * 31 + 1;    // ⌹
constexpr uint8_t kTransposeCode = 2 * 19 + 1; // ⍉
constexpr uint32_t kXeqPrimno = 4 * 24;        // ⍎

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

int each_monadic(uint32_t, wsoff, Ws& ws) {
  const wsoff top = ws[stktop];  // the null entry above the function
  const wsoff fn = top + ent::SIZE;
  if ((ent_class(ws, fn) & 0x7f) == SC_PRIM && ws[primno] == kXeqPrimno) {
    xfarg(fn + ent::SIZE, ws);
    xopafx(AM_NOTEST, argr, fn + ent::SIZE, ws);
  }
  const uint32_t count = ws.u32(argr + ac::acount);
  const wsoff F = stack_opctl(OC_EACH_MON, count, ws.u32(argr + ac::aslot), ws);
  wsoff unused;
  if (count != 0) {
    stack_table_ptr(F, ws);
    get_next_right(F, ws);
    stack_fn(F, unused, ws);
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
  wsoff unused;
  stack_table_ptr(F, ws);
  get_next_right(F, ws);
  stack_fn(F, unused, ws);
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
  wsoff unused;
  stack_table_ptr(F, ws);
  get_next_right(F, ws);
  stack_fn(F, unused, ws);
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
