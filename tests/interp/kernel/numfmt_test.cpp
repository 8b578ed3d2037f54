// Number formatting: integers, booleans and floating values under ⎕PP, in the
// normal and the exponential form, with the half-down rounding of the digits.
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "interp/kernel/numfmt.h"
#include "interp/kernel/typedmove.h"
#include "support/testkit.h"

namespace zolt {
namespace {

// The buffer's text in ASCII, ¯ written as the UTF-8 high minus.
std::string shown(const Ws& ws) {
  std::string s;
  // The count covers the text only; the blank that ends a number lies just past it and is not
  // copied.
  const uint16_t n = ws.u16(fb::count);
  for (uint16_t i = 0; i < n; i++) {
    const uint8_t c = ws.u8(fb::text + i);
    // Minus and exponent have their own codes in the buffer; digits and the point already equal
    // ASCII and pass through unchanged.
    if (c == kFmtMinus)
      s += "¯";
    else if (c == kFmtExp)
      s += 'E';
    else
      s += char(c);
  }
  return s;
}

class NumFmtTest : public test::WsTest {
 protected:
  // Stores straight into the value word of the symbol table entry at offset 32, so the next
  // conversion sees the new precision.
  void set_pp(int pp) { ws.w32(wsf::symtab + 32 + 4, uint32_t(pp)); }
  std::string flt(double v, int mode = 0) {
    fmtflt(v, mode, ws);
    EXPECT_EQ(ws.u8(fb::text + ws.u16(fb::count)), kFmtBlank) << "no blank after the text";
    return shown(ws);
  }
  std::string integer(int32_t n) {
    fmtint(n, ws);
    EXPECT_EQ(ws.u8(fb::text + ws.u16(fb::count)), kFmtBlank);
    return shown(ws);
  }
};

struct Case {
  double v;
  const char* text;
};

TEST_F(NumFmtTest, Integers) {
  EXPECT_EQ(integer(0), "0");
  EXPECT_EQ(integer(7), "7");
  EXPECT_EQ(integer(-120), "¯120");
  EXPECT_EQ(integer(2147483647), "2147483647");
  // Written as a difference because 2147483648 does not fit an int; the magnitude of this value
  // cannot be held as a positive int32 either.
  EXPECT_EQ(integer(-2147483647 - 1), "¯2147483648");
  // fmtinx appends and adds to the count.
  fmtint(12, ws);
  // The two cells of 12 are already there, so appending starts at text + 2 and the returned end is
  // 2 + 2 = 4 cells in.
  const wsoff end = fmtinx(-3, fb::text + 2, ws);
  EXPECT_EQ(end, fb::text + 4);
  EXPECT_EQ(shown(ws), "12¯3");
}

TEST_F(NumFmtTest, BooleanDigits) {
  uint32_t w = 0xA0000000u;
  // Each call shows the top bit and returns the word shifted left by one: A0000000 gives 1,
  // 40000000 gives 0, and 80000000 is left. The text is replaced, not appended to.
  w = fmtbin(w, ws);
  EXPECT_EQ(shown(ws), "1");
  w = fmtbin(w, ws);
  EXPECT_EQ(shown(ws), "0");
  EXPECT_EQ(w, 0x80000000u);
}

TEST_F(NumFmtTest, PrintPrecisionTen) {
  set_pp(10);
  // The form is chosen after rounding to ten digits: 9999999999.6 rounds up to an eleven-digit
  // whole number and so becomes 1E10, while 0.000099999999999 rounds up to 0.0001 and stays in the
  // normal form. Infinities show as the largest double.
  const Case cases[] = {
      {1.0 / 3, "0.3333333333"},
      {2.0 / 3, "0.6666666667"},
      {123.456, "123.456"},
      {1e10, "1E10"},
      {12345678901.0, "1.23456789E10"},
      {0.0001, "0.0001"},
      {0.00001, "1E¯5"},
      {9999999999.6, "1E10"},
      {-2.5, "¯2.5"},
      {1e-300, "1E¯300"},
      {0.0, "0"},
      {-0.0, "0"},
      {42.0, "42"},
      {-7.0, "¯7"},
      {2147483648.5, "2147483648"},
      {1234567890.5, "1234567890"},
      {0.000099999999999, "0.0001"},
      {1.7976931348623157e308, "1.797693135E308"},
      {std::numeric_limits<double>::infinity(), "1.797693135E308"},
      {-std::numeric_limits<double>::infinity(), "¯1.797693135E308"},
      {std::bit_cast<double>(uint64_t(0x00000000FFFFFFFF)), "0"},  // subnormal, high word 0
      {3.000000000001, "3"},
      {0.1, "0.1"},
      {1e-5 * 3, "3E¯5"},
      {123456.7, "123456.7"},
      {2147483648.0, "2147483648"},
      {1e15, "1E15"},
      {-1e-20, "¯1E¯20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(flt(c.v), c.text);
  }
}

TEST_F(NumFmtTest, ExponentialMode) {
  set_pp(10);
  // This form keeps trailing zeros, so the digits shown equal the precision; at precision 1 the
  // point goes too.
  EXPECT_EQ(flt(1.0, -119), "1.000000000E0");
  EXPECT_EQ(flt(-2.5, -119), "¯2.500000000E0");
  EXPECT_EQ(flt(0.0, -119), "0.000000000E0");
  EXPECT_EQ(flt(1234.5, 1), "1.234500000E3");
  EXPECT_EQ(flt(0.00125, 1), "1.250000000E¯3");
  set_pp(1);
  EXPECT_EQ(flt(0.0, 1), "0E0");
  EXPECT_EQ(flt(7.0, 1), "7E0");
}

TEST_F(NumFmtTest, FifteenDigits) {
  set_pp(15);
  const Case cases[] = {
      {1e15, "1E15"},
      {123456789012345.6, "123456789012346"},
      {1.0 / 3, "0.333333333333333"},
      {3.0000000000001, "3"},  // within the integral margin
      {3.000000000001, "3.000000000001"},
      {0.1, "0.1"},
      {1e16, "1E16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(flt(c.v), c.text);
  }
  // istate 0x0001 asks for 15 digits whatever ⎕PP is.
  set_pp(5);
  // At precision 5 this value would round to 3, so the full text proves the bit overrides it. The
  // bit can stay set because each test gets a fresh fixture.
  ws[wsf::istate] |= IS_NUMFMT;
  EXPECT_EQ(flt(3.000000000001), "3.000000000001");
}

TEST_F(NumFmtTest, PrintPrecisionOne) {
  set_pp(1);
  // One digit is kept, so 9.6 rounds to 10, which needs two places and turns into 1E1, whereas
  // 0.96 carries to a plain 1.
  const Case cases[] = {
      {1.5, "1"},     // an exact half is dropped
      {2.5, "2"},
      {0.75, "0.7"},
      {125.0, "125"},  // integral: shown whole whatever ⎕PP is
      {125.5, "1E2"},
      {0.96, "1"},
      {-0.35, "¯0.3"},
      {9.6, "1E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(flt(c.v), c.text);
  }
}

TEST_F(NumFmtTest, Flt80Values) {
  set_pp(10);
  fmtfle(mk80(0x3FFF, 0xC000000000000000), 0, ws);  // 1.5
  EXPECT_EQ(shown(ws), "1.5");
  // A value far beyond the double range still formats.
  fmtfle(mk80(0x7000, 0x8000000000000000), 0, ws);
  // The exponent field 0x7000 less the bias 0x3FFF is 12289, and 12289 × 0.30103 is about 3699.4,
  // hence E3699.
  EXPECT_EQ(shown(ws).substr(shown(ws).find('E')), "E3699");  // 2^12289
}

TEST_F(NumFmtTest, DigitHelpers) {
  uint32_t hi = 0x8AC72304, lo = 0x89E80000;  // 10^19
  uint32_t rem;
  // Divides the 64-bit pair by 10000 in place: 10^19 becomes 10^15 with remainder 0, and 123456789
  // below splits into 12345 and 6789.
  fmtfdv(hi, lo, rem);
  EXPECT_EQ(rem, 0u);
  EXPECT_EQ(uint64_t(hi) << 32 | lo, 1000000000000000u);
  hi = 0;
  lo = 123456789;
  fmtfdv(hi, lo, rem);
  EXPECT_EQ(lo, 12345u);
  EXPECT_EQ(rem, 6789u);
  EXPECT_EQ(fmtfd10(1234, rem), 123u);
  EXPECT_EQ(rem, 4u);
  const uint16_t cells[] = {0x90, 0x90, 0x95};
  // The arguments are a cell count and a starting index; the result is 1 when that whole run holds
  // 0x90. Two cells from index 1 reach the 0x95, so the last call gives 0.
  EXPECT_EQ(fmtf0s(2, 0, cells), 1);
  EXPECT_EQ(fmtf0s(3, 0, cells), 0);
  EXPECT_EQ(fmtf0s(2, 1, cells), 0);
}

}  // namespace
}  // namespace zolt
