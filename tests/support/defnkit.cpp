// Defined-function fixture.
#include "support/defnkit.h"

#include "interp/kernel/heap.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"

namespace zolt::test {

using namespace wsf;

// Runs lines as typed and inspects their effects directly in the workspace. Names are resolved to
// symbol entries, whose kind, use count and value are then read or written at fixed offsets. All
// methods work on the same `ws`, so each sees what earlier lines left behind.
std::string DefnTest::lines(std::initializer_list<std::string_view> text) {
  std::string out;
  for (std::string_view l : text) out += run(l);
  return out;
}

wsoff DefnTest::entry(std::string_view utf8) { return symabs(symbol_for(apl(utf8), ws)); }
uint8_t DefnTest::kind(std::string_view utf8) { return ws.u8(entry(utf8) + se::kind); }
uint16_t DefnTest::uses(std::string_view utf8) {
  clrkil(ws);  // the last line typed holds uses of its names
  return ws.u16(entry(utf8) + se::uses);
}
wsoff DefnTest::value(std::string_view utf8) { return ws.u32(entry(utf8) + se::value); }

void DefnTest::set_int(std::string_view utf8, int32_t v) {
  const wsoff e = entry(utf8);
  const wsoff o = make_int_scalar(ws, v);
  // Drops the stack entry that came with the new scalar, since the symbol entry becomes its owner
  // below.
  ws[stktop] += ent::SIZE;
  ws.w32(e + se::value, o);
  set_owner(ws, o, e, OWN_SYM);
  // Keeps the top bit and replaces the other seven.
  ws.w8(e + se::kind, uint8_t((ws.u8(e + se::kind) & 0x80) | K_VAR));
  ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
}

int32_t DefnTest::int_of(std::string_view utf8) {
  const wsoff o = value(utf8);
  if (o == 0) return INT32_MIN;
  const wsoff d = obj_data(ws, o);
  // Booleans are packed from the top bit down, so the first element is bit 31.
  return ws.u8(o + obj::type) == T_BOOL ? int32_t(ws.u32(d) >> 31) : ws.i32(d);
}

int DefnTest::frames() {
  int n = 0;
  // The frame whose link is zero ends the chain and is not counted.
  for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link)) ++n;
  return n;
}

void DefnTest::clear_si() { siclr(ws); }

}  // namespace zolt::test
