// PROVISIONAL number formatter, standing in until the real one is merged:
// integers exactly; floating values through the C library's %g and %e
// rendering, converted to the internal code.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interp/kernel/numfmt.h"
#include "interp/kernel/symtab.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kHighMinus = 64;
constexpr uint8_t kExponent = 101;  // E
constexpr wsoff kPpValue = symtab + 16 * 2 + se::value;  // ⎕PP is system variable 2

void set_text(const uint8_t* text, uint32_t n, Ws& ws) {
  ws.w16(fmtbuf, uint16_t(n));
  std::memcpy(ws.p(fmtbuf + 2), text, n);
  ws.w8(fmtbuf + 2 + n, 32);
}

}  // namespace

void fmtint(int32_t n, Ws& ws) {
  uint8_t digits[12];
  uint32_t len = 0;
  // Negated in unsigned arithmetic, since ¯2147483648 has no positive int32_t; its magnitude
  // 2147483648 and the sign take 11 of the 12 bytes.
  uint32_t v = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  // Digits come out lowest first and are reversed below; testing at the end gives 0 its one digit.
  do {
    digits[len++] = uint8_t(48 + v % 10);
    v /= 10;
  } while (v != 0);
  uint8_t text[12];
  uint32_t k = 0;
  if (n < 0) text[k++] = kHighMinus;
  while (len > 0) text[k++] = digits[--len];
  set_text(text, k, ws);
}

uint32_t fmtbin(uint32_t word, Ws& ws) {
  const uint8_t digit = (word & 0x80000000u) ? 49 : 48;
  set_text(&digit, 1, ws);
  return word << 1;
}

void fmtflt(uint32_t low, uint32_t high, int mode, Ws& ws) {
  if (high == 0 || high == 0x80000000u) {
    if (mode == 0) {
      fmtint(0, ws);
      return;
    }
  }
  uint64_t bits = uint64_t(high) << 32 | low;
  // An all-ones exponent field means infinity or not-a-number. The largest finite double replaces
  // it, sign kept, so the C library never renders letters such as inf.
  if (((high >> 20) & 0x7ff) == 0x7ff) bits = (bits & (uint64_t(1) << 63)) | 0x7FEFFFFFFFFFFFFFull;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  if (high == 0 || high == 0x80000000u) v = 0;
  // Whole numbers in the 32-bit range bypass the precision: at 3 digits 123456 stays 123456, where
  // %g would give 1.23e+05.
  if (mode == 0 && v == std::floor(v) && v >= -2147483648.0 && v <= 2147483647.0 && v != 0) {
    fmtint(int32_t(v), ws);
    return;
  }
  int p = (ws[istate] & IS_NUMFMT) ? 15 : ws.i32(kPpValue);
  // At least 1, because %e is given p - 1 and C ignores a negative precision.
  if (p < 1) p = 1;
  if (p > 17) p = 17;
  char buf[64];
  if (mode == 0)
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
  else
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, v);
  uint8_t text[64];
  uint32_t k = 0;
  for (const char* s = buf; *s; ++s) {
    if (*s == '-') {
      text[k++] = kHighMinus;
    } else if (*s == 'e') {
      text[k++] = kExponent;
      // Steps over the e, then over the exponent's sign, of which only a minus is kept. Leading
      // zeros go too, except a last digit: e-07 becomes E¯7 and e+00 becomes E0.
      ++s;
      if (*s == '-') text[k++] = kHighMinus;
      ++s;
      while (*s == '0' && s[1] != 0) ++s;
      for (; *s; ++s) text[k++] = uint8_t(*s);
      break;
    } else {
      text[k++] = uint8_t(*s);
    }
  }
  set_text(text, k, ws);
}

}  // namespace zolt
