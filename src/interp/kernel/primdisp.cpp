// Primitive dispatch. Minimal for now: the primitive is looked up and its
// valence checked; applying it is NONCE ERROR until the scalar functions and
// the structural primitives are built.
#include "interp/kernel/primdisp.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// Bits of the flag word read here.
constexpr uint32_t OP_MONADIC = 0x20;
constexpr uint32_t OP_DYADIC = 0x40;

}  // namespace

uint32_t xopsu(uint32_t& flags, uint32_t& callflags, wsoff fn, Ws& ws) {
  const uint8_t k = ws.u8(fn + ent::value + 1) >> 1;
  flags = _opflg[k];
  if (flags == 0) synter_class(ws);
  callflags |= flags;
  ws[opflags] |= flags;
  ws[primno] = 4u * k;
  return 4u * k;
}

int xdyop_common(uint32_t callflags, wsoff fn, Ws& ws) {
  ws[tokcnt] -= 1;
  const uint8_t k = ws.u8(fn + ent::value + 1) >> 1;
  const uint32_t f = _opflg[k];
  if (f == 0) synter_class(ws);
  const uint32_t flags = f | callflags;
  ws[opflags] = flags;
  ws[primno] = 4u * k;
  if (!(flags & OP_DYADIC)) valence_error(ws);
  noncer_1(ws);
}

int xmnop_common(uint32_t callflags, wsoff fn, Ws& ws) {
  ws[tokcnt] -= 1;
  const uint8_t k = ws.u8(fn + ent::value + 1) >> 1;
  const uint32_t f = _opflg[k];
  if (f == 0) synter_class(ws);
  const uint32_t flags = f | callflags;
  ws[opflags] = flags;
  ws[primno] = 4u * k;
  if (!(ws.u8(fn + ent::flags) & 0x20) && !(flags & OP_MONADIC)) valence_error(ws);
  noncer_1(ws);
}

int do_xdyop(Ws& ws) { return xdyop_common(0, ws[stktop] + ent::SIZE, ws); }
int do_xmnop(Ws& ws) { return xmnop_common(0, ws[stktop], ws); }

}  // namespace zolt
