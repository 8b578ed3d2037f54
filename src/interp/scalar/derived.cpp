// Derived functions. The completion of a call (state 2) is built; the calls
// of derived functions and the defined operators are minimal for now: a
// record that holds a primitive with an axis list is applied through the
// primitive dispatch, anything else is NONCE ERROR until operators are built.
#include "interp/scalar/derived.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/operators.h"

namespace zolt {

using namespace wsf;

int do_xmnopd(Ws& ws) {
  if (ws[sflags] & 0x40) {
    ws[sflags] &= uint8_t(~0x40);
    return PS_BEGIN;
  }
  // Result on top, then left argument (or null entry), function, right
  // argument: the result takes the right argument's place.
  const wsoff result = ws[stktop];
  const wsoff second = result + ent::SIZE;
  const wsoff third = second + ent::SIZE;
  const wsoff fourth = third + ent::SIZE;
  for (wsoff e : {third, second, fourth})
    if (ws.u8(e) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  const uint8_t keep = ws.u8(fourth + ent::flags) & 0x02;
  std::memcpy(ws.p(fourth), ws.p(result), ent::SIZE);
  ws.w8(fourth + ent::flags, uint8_t(ws.u8(fourth + ent::flags) | keep));
  if (ws.u8(fourth) & ent::OWNS) set_owner(ws, ent_value(ws, fourth), fourth, OWN_STACK);
  ws[stktop] = fourth;
  ws[tokcnt] += 1;
  if (ws.u8(fourth + ent::SIZE) == SC_CONTROL) return x_do_next_opr(ws);
  return PS_BIND;
}

namespace {

// Places in a derived-function record.
constexpr wsoff kRecKind = 8;      // 0 for a derived-function record
constexpr wsoff kRecOperator = 12; // the operator slot's class byte
constexpr wsoff kRecOperandA = 18; // operand slot A: a copy of a stack entry
constexpr uint32_t kAxisListCall = 0x40000;

constexpr wsoff kRecAxisList = 34;  // offset of an appended axis list, 0 none

// The operand image of a record that holds a primitive (with its axis list)
// and no operator. A defined function with an axis list is AXIS ERROR.
// Minimal for now: every other record is NONCE ERROR.
wsoff plain_primitive(wsoff e, Ws& ws) {
  const wsoff rec = find_ws_entry(e, ws);
  if (ws.u8(rec + kRecKind) != 0) synter_class(ws);
  const uint8_t operand = ws.u8(rec + kRecOperandA) & 0x7f;
  if (ent_flags(ws, e) == 0 && ws.u8(rec + kRecOperator) == 0) {
    if (operand == SC_PRIM) return rec + kRecOperandA;
    if (operand == SC_FNNAME && ws.u32(rec + kRecAxisList) != 0) axis_error(ws);
  }
  noncer_1(ws);
}

}  // namespace

int do_xmn_derfn(Ws& ws) {
  ws[opflags] = kAxisListCall;
  // The call pushes a null entry; room for it is made now, so that no
  // compaction moves the record while the primitive reads its operand image.
  check_stack_room(ws[stktop] - ent::SIZE, ws);
  return xmnop_common(kAxisListCall, plain_primitive(ws[stktop], ws), ws);
}
int do_xdy_derfn(Ws& ws) {
  return xdyop_common(kAxisListCall, plain_primitive(ws[stktop] + ent::SIZE, ws), ws);
}
int do_xumnop(Ws& ws) { noncer_1(ws); }
int do_xudyop(Ws& ws) { noncer_1(ws); }
int dyop_nasty(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
