// Numbers written for exact reading (transfer forms and files): every
// double, subnormals among them, reads back through the scanner to its own
// bits and through a correctly rounding reader (std::from_chars, another
// system's) to the same bits, in the fewest digits both read so; the texts
// are the same on every host; a number read from a short decimal that both
// read alike is written as that decimal; and texts earlier builds wrote
// still read as they did. (That a text does not depend on what was written
// before it is tested through ⎕TF, where it was found.) ZOLT_EXACT_SEED and
// ZOLT_EXACT_COUNT (numbers of each kind) widen the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "interp/sysfn/numeric_text.h"
#include "support/apltext.h"
#include "support/random_doubles.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// The bits a correctly rounding reader (std::from_chars) reads from a
// number's text as this system writes it (¯ for minus), or none when it
// reads no number or one out of range.
std::optional<uint64_t> correct_read(const std::string& utf8) {
  std::string t;
  for (size_t i = 0; i < utf8.size();) {
    if (utf8.compare(i, 2, "¯") == 0) {
      t += '-';
      i += 2;
    } else {
      t += utf8[i++];
    }
  }
  double v;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return std::bit_cast<uint64_t>(v);
}

// A decimal of p significant digits: the digits as an integer and the power
// of ten of the first.
struct TriedDecimal {
  uint64_t digits;
  int exp;
};

uint64_t ten_to(int p) {
  uint64_t v = 1;
  while (p-- > 0) v *= 10;
  return v;
}

// The next decimal of p digits up (+1) or down (-1).
TriedDecimal next_decimal(TriedDecimal d, int p, int dir) {
  if (dir > 0 && ++d.digits == ten_to(p)) d = {ten_to(p - 1), d.exp + 1};
  if (dir < 0 && d.digits-- == ten_to(p - 1)) d = {ten_to(p) - 1, d.exp - 1};
  return d;
}

// The text of a decimal of p digits, every digit written, in the layout
// numbers are written in: fixed when the power of its first digit lies in
// -4 to max(p, 15) - 1, else the E form.
std::string dec_text(bool negative, TriedDecimal d, int p) {
  const std::string m = std::to_string(d.digits);
  std::string t = negative ? "¯" : "";
  const int k = d.exp;
  if (k >= -4 && k < std::max(p, 15)) {
    if (k < 0) return t + "0." + std::string(size_t(-k - 1), '0') + m;
    t += k + 1 <= p ? m.substr(0, size_t(k + 1)) : m + std::string(size_t(k + 1 - p), '0');
    return k + 1 < p ? t + "." + m.substr(size_t(k + 1)) : t;
  }
  t += m[0];
  if (p > 1) t += "." + m.substr(1);
  return t + "E" + (k < 0 ? "¯" + std::to_string(-k) : std::to_string(k));
}

// How many digits a number's text writes from its first significant one.
int written_digits(std::string t) {
  if (t.rfind("¯", 0) == 0) t.erase(0, 2);
  t = t.substr(0, t.find('E'));
  t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
  return int(t.size() - std::min(t.size(), t.find_first_not_of('0')));
}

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
  // The fewest significant digits (1 to 18) of a text that both the scanner
  // and a correctly rounding reader read as v, found by trying the text of
  // every decimal of p digits that the correct reader reads as v, all its
  // digits written (0 when none of 18 digits or fewer is read so by both).
  int fewest_both(double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const bool negative = std::signbit(v);
    for (int p = 1; p <= 18; p++) {
      // The nearest decimal of p digits, by the C++ library.
      char buf[64];
      const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, p - 1);
      const std::string sci(buf, r.ptr);
      std::string mantissa = sci.substr(0, sci.find('e'));
      mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
      const TriedDecimal nearest{std::stoull(mantissa), std::stoi(sci.substr(sci.find('e') + 1))};
      // Up from it while the correct reader reads no more than v, down while
      // no less (the nearest may lie outside where the others lie inside).
      for (const int dir : {1, -1}) {
        TriedDecimal d = nearest;
        for (int i = 0; i < 64; i++, d = next_decimal(d, p, dir)) {
          const std::string t = dec_text(negative, d, p);
          const std::optional<uint64_t> got = correct_read(t);
          const double magnitude = got ? std::fabs(std::bit_cast<double>(*got)) : HUGE_VAL;
          if (dir > 0 ? magnitude > std::fabs(v) : magnitude < std::fabs(v)) break;
          bool ok;
          if (got == bits && read(apl(t), ok) == bits && ok) return p;
        }
      }
    }
    return 0;
  }
  // Writes v and reads it back: its own bits, also by a correctly rounding
  // reader.
  void round_trip(uint64_t bits) {
    const double v = std::bit_cast<double>(bits);
    const itext t = text(v);
    bool ok;
    EXPECT_EQ(read(t, ok), bits) << std::hex << bits << " written " << uni(t);
    EXPECT_TRUE(ok) << uni(t);
    EXPECT_EQ(correct_read(uni(t)), bits) << std::hex << bits << " written " << uni(t);
  }
};

TEST_F(ExactNumbers, KnownNumbersAreWrittenTheSameOnEveryHost) {
  struct Case {
    uint64_t bits;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           // As 0.1 is read here; another system reads 0.1 as the next,
           // which is written as its 17 digits.
           {0x3FB9999999999999u, "0.099999999999999992"},
           {0x3FB999999999999Au, "0.10000000000000001"},
           {0x3D4806C2FB7F6F5Du, "1.7071793007172247E¯13"},
           {0xDC2C2E2CC49104D1u, "¯1.0241292309628773E136"},
           {0x3FF8000000000000u, "1.5"},
           {0xC000000000000000u, "¯2"},
           {0x41E0000000000000u, "2147483648"},
           {0xC1E0000000200000u, "¯2147483649"},
           {0x3F1A36E2EB1C432Cu, "9.9999999999999992E¯5"},  // 0.0001 as read here
           {0x3F1A36E2EB1C432Du, "0.00010000000000000001"},  // the double nearest 0.0001
           {0x3FE5555555555555u, "0.66666666666666663"},  // 2÷3
           {0x3EE4F8B588E368F0u, "9.9999999999999992E¯6"},
           {0x42D6BCC41E900000u, "100000000000000"},
           {0x430C6BF526340000u, "1E15"},
           {0x7FEFFFFFFFFFFFFFu, "1.7976931348623158E308"},
           {0x0010000000000000u, "2.2250738585072014E¯308"},
           {0x000FFFFFFFFFFFFFu, "2.225073858507201E¯308"},
           {0x0000000000000003u, "1.5E¯323"},
           {0x8000000000000001u, "¯5E¯324"},
           {0x8000000000000000u, "0"},  // ¯0 as 0
           {0x7FF0000000000000u, "1.7976931348623158E308"},  // no infinity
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
  // by the scanner into the normal range, is written as that decimal when a
  // correctly rounding reader reads it as the same number; else (the
  // scanner's truncation took it one below) as a text both read so.
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214) + 2);
  const uint64_t count = env_number("ZOLT_EXACT_COUNT", 4000);
  uint64_t as_typed = 0;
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
    if (magnitude < 0x0010000000000000u || magnitude >= 0x7FEFFFFFFFFFFFFFu) continue;
    if (correct_read(typed) == bits) {
      EXPECT_EQ(decimal_of(uni(w)), decimal_of(typed)) << typed << " written " << uni(w);
      as_typed++;
    } else {
      EXPECT_EQ(correct_read(uni(w)), bits) << typed << " written " << uni(w);
    }
    if (HasFailure()) return;
  }
  EXPECT_GT(as_typed, 0u);
}

TEST_F(ExactNumbers, BothReadersReadTheTextsInTheFewestDigits) {
  // Any bits, subnormals among them, and the edges of the range: each text
  // is read back to its bits by the scanner and, where some decimal of 18
  // digits or fewer is read so by both, by a correctly rounding reader too,
  // in the fewest digits any such decimal has. Every number of the sample
  // has one.
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214) + 3);
  const uint64_t count = env_number("ZOLT_EXACT_COUNT", 4000);
  std::vector<double> sample;
  for (uint64_t i = 0; i < 12 * count; i++) sample.push_back(random_double(g));
  for (const uint64_t bits : std::initializer_list<uint64_t>{0x7FEFFFFFFFFFFFFF, 0x0010000000000000, 0x000FFFFFFFFFFFFF,
                                                             1, 2, 0x3FB9999999999999, 0x3FE5555555555555,
                                                             0x7FE0000000000000})
    for (const uint64_t sign : {uint64_t(0), uint64_t(1) << 63}) sample.push_back(std::bit_cast<double>(bits | sign));
  uint64_t without = 0;
  for (const double v : sample) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const itext w = text(v);
    bool ok;
    EXPECT_EQ(read(w, ok), bits) << std::hex << bits << " written " << uni(w);
    EXPECT_TRUE(ok) << uni(w);
    const int fewest = fewest_both(v);
    if (fewest == 0) {
      without++;
    } else {
      EXPECT_EQ(correct_read(uni(w)), bits) << std::hex << bits << " written " << uni(w);
      EXPECT_EQ(written_digits(uni(w)), fewest) << std::hex << bits << " written " << uni(w);
    }
    if (HasFailure()) return;
  }
  EXPECT_EQ(without, 0u);
}

TEST_F(ExactNumbers, TextsOfEarlierBuildsReadAsBefore) {
  // Texts earlier builds wrote (the scanner alone checked them) read back to
  // the bits they were written for: files and forms written then load the
  // same. First some such texts as they stand in files, then the earlier
  // writer's texts of random doubles.
  struct Case {
    const char* text;
    uint64_t bits;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"0.1", 0x3FB9999999999999u},
           {"0.10000000000000001", 0x3FB999999999999Au},
           {"0.6666666666666667", 0x3FE5555555555555u},
           {"0.33333333333333334", 0x3FD5555555555555u},
           {"1.7071793007172247E¯13", 0x3D4806C2FB7F6F5Du},
           {"¯1.0241292309628773E136", 0xDC2C2E2CC49104D1u},
           {"1.79769313486232E308", 0x7FEFFFFFFFFFFFFFu},
           {"2.225073858507201E¯308", 0x000FFFFFFFFFFFFFu},
           {"1.48219693752374E¯323", 0x0000000000000003u},
           {"¯4.94065645841247E¯324", 0x8000000000000001u},
       }) {
    bool ok;
    EXPECT_EQ(read(apl(c.text), ok), c.bits) << c.text;
    EXPECT_TRUE(ok) << c.text;
  }
  std::mt19937_64 g(env_number("ZOLT_EXACT_SEED", 20260214) + 4);
  const uint64_t count = env_number("ZOLT_EXACT_COUNT", 4000);
  for (uint64_t i = 0; i < count; i++) {
    const double v = random_double(g);
    zolt::itext t;
    scanner_exact_number_text(v, t, ws);
    bool ok;
    EXPECT_EQ(read(t, ok), std::bit_cast<uint64_t>(v)) << uni(t);
    EXPECT_TRUE(ok) << uni(t);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace zolt::test
