// Numbers written for exact reading (transfer forms and files): every
// double, subnormals among them, reads back through the scanner to its own
// bits, the texts are the same on every host, and a number read from a short
// decimal is written as that decimal. (That a text does not depend on what
// was written before it is tested through ⎕TF, where it was found.)
// ZOLT_EXACT_SEED and ZOLT_EXACT_COUNT (numbers of each kind) widen the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

#include "interp/sysfn/numeric_text.h"
#include "support/apltext.h"
#include "support/random_doubles.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

class ExactNumbers : public WsTest {
 protected:
  itext text(double v) {
    zolt::itext t;
    exact_number_text(v, t, ws);
    return t;
  }
  // The bits the scanner reads from a text, or a note that it read none.
  uint64_t read(const itext& t, bool& ok) {
    double v = 0;
    bool fp;
    ok = read_number(t, v, fp, ws);
    return std::bit_cast<uint64_t>(v);
  }
  // Writes v and reads it back: its own bits.
  void round_trip(uint64_t bits) {
    const double v = std::bit_cast<double>(bits);
    const itext t = text(v);
    bool ok;
    EXPECT_EQ(read(t, ok), bits) << std::hex << bits << " written " << uni(t);
    EXPECT_TRUE(ok) << uni(t);
  }
};

TEST_F(ExactNumbers, KnownNumbersAreWrittenTheSameOnEveryHost) {
  struct Case {
    uint64_t bits;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {0x3FB9999999999999u, "0.1"},  // as 0.1 is read
           {0x3FB999999999999Au, "0.10000000000000001"},
           {0x3D4806C2FB7F6F5Du, "1.7071793007172247E¯13"},
           {0xDC2C2E2CC49104D1u, "¯1.0241292309628773E136"},
           {0x3FF8000000000000u, "1.5"},
           {0xC000000000000000u, "¯2"},
           {0x41E0000000000000u, "2147483648"},
           {0xC1E0000000200000u, "¯2147483649"},
           {0x3F1A36E2EB1C432Cu, "0.0001"},
           {0x3EE4F8B588E368F0u, "1E¯5"},
           {0x42D6BCC41E900000u, "100000000000000"},
           {0x430C6BF526340000u, "1E15"},
           {0x7FEFFFFFFFFFFFFFu, "1.79769313486232E308"},  // read as the largest,
           {0x0010000000000000u, "2.2250738585072014E¯308"},
           {0x000FFFFFFFFFFFFFu, "2.225073858507201E¯308"},
           {0x0000000000000003u, "1.48219693752374E¯323"},
           {0x8000000000000001u, "¯4.94065645841247E¯324"},
           {0x8000000000000000u, "0"},  // ¯0 as 0
           {0x7FF0000000000000u, "1.79769313486232E308"},  // no infinity,
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(uni(text(std::bit_cast<double>(c.bits))), c.text);
  }
}

TEST_F(ExactNumbers, RandomDoublesReadBackToTheirBits) {
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214));
  const uint64_t count = env_number("ZOLT_EXACT_COUNT", 4000);
  constexpr uint64_t kSign = uint64_t(1) << 63, kFrac = (uint64_t(1) << 52) - 1;
  auto finite = [](uint64_t b) { return (b >> 52 & 0x7FF) != 0x7FF; };
  for (uint64_t i = 0; i < count; i++) {
    // Any bits; a subnormal; a power of two or the double under one, at
    // any exponent; the least and largest exponents with any fraction.
    const uint64_t any = g();
    if (finite(any)) round_trip(any);
    round_trip((g() & (kSign | kFrac)));
    const uint64_t exp = 1 + g() % 2046, sign = g() & kSign;
    round_trip(sign | exp << 52);
    round_trip(sign | ((exp << 52) - 1));
    round_trip(sign | uint64_t(g() % 2 ? 1 : 2046) << 52 | (g() & kFrac));
    if (HasFailure()) return;
  }
}

// The decimal a number's text stands for: its significant digits and the
// power of ten of the first.
std::pair<std::string, int> decimal_of(std::string t) {
  if (t.rfind("¯", 0) == 0) t.erase(0, 2);
  int exp = 0;
  if (const size_t e = t.find('E'); e != std::string::npos) {
    std::string x = t.substr(e + 1);
    exp = x.rfind("¯", 0) == 0 ? -std::stoi(x.substr(2)) : std::stoi(x);
    t.erase(e);
  }
  size_t point = t.find('.');
  if (point == std::string::npos) point = t.size();
  std::string digits = t;
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const size_t first = digits.find_first_not_of('0');
  exp += int(point) - 1 - int(first);
  digits = digits.substr(first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return {digits, exp};
}

TEST_F(ExactNumbers, ShortDecimalsAreWrittenAsTyped) {
  // A decimal of 15 significant digits or fewer, typed as d.dddEx and read
  // by the scanner into the normal range, is written as that decimal.
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214) + 2);
  const uint64_t count = env_number("ZOLT_EXACT_COUNT", 4000);
  for (uint64_t i = 0; i < count; i++) {
    const int digits = 1 + int(g() % 15);
    std::string typed = g() % 2 ? "¯" : "";
    typed += char('1' + g() % 9);
    if (digits > 1) {
      typed += '.';
      for (int k = 2; k < digits; k++) typed += char('0' + g() % 10);
      typed += char('1' + g() % 9);
    }
    const int exp = int(g() % 630) - 320;
    typed += exp < 0 ? "E¯" + std::to_string(-exp) : "E" + std::to_string(exp);
    bool ok;
    const uint64_t bits = read(apl(typed), ok);
    ASSERT_TRUE(ok) << typed;
    const itext w = text(std::bit_cast<double>(bits));
    EXPECT_EQ(read(w, ok), bits) << typed << " written " << uni(w);
    // A subnormal keeps fewer digits than were typed, and a decimal above
    // the largest double is read as that: their decimals are others.
    const uint64_t magnitude = bits & ~(uint64_t(1) << 63);
    if (magnitude >= 0x0010000000000000u && magnitude < 0x7FEFFFFFFFFFFFFFu) {
      EXPECT_EQ(decimal_of(uni(w)), decimal_of(typed)) << typed << " written " << uni(w);
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace zolt::test
