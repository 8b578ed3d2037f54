// Derived functions. The completion of a call (state 2) is built; the calls
// of derived functions and the defined operators are minimal for now (NONCE
// ERROR until operators are built).
#include "interp/scalar/derived.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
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

int do_xmn_derfn(Ws& ws) { noncer_1(ws); }
int do_xdy_derfn(Ws& ws) { noncer_1(ws); }
int do_xumnop(Ws& ws) { noncer_1(ws); }
int do_xudyop(Ws& ws) { noncer_1(ws); }
int dyop_nasty(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
