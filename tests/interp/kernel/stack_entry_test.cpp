// Stack entries keep the token line's byte order for tokens.
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt {
namespace {

TEST(StackEntry, SymbolReferencesEndInAnEvenByteLikeTheirTokens) {
  test::Workspace w;
  Ws& ws = w.ws();
  const wsoff e = ws[wsf::stktop] - 6;
  // References whose high byte equals a one-byte token's code (⎕ is 153, ⍞ 59)
  // must not be taken for that token: the byte after the first is the
  // reference's low byte, always even.
  for (uint16_t ref : {uint16_t(153 << 8), uint16_t(59 << 8 | 2), uint16_t(0x1234)}) {
    set_entry_symref(ws, e, SC_SYSVAR, 0, ref);
    EXPECT_EQ(ent_symref(ws, e), ref);
    EXPECT_EQ(ws.u8(e + ent::value + 1) & 1, 0);
    EXPECT_EQ(ws.u8(e + ent::value), ref >> 8);
    EXPECT_EQ(ws.u16(e + ent::value + 2), 0);
  }
}

}  // namespace
}  // namespace zolt
