// FormatFloat: sections, placeholders, grouping, exponents, literals and the
// separators; pictures of any size give a text.
#include "forms/format_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "forms/international.h"
#include "forms/printers.h"

namespace zolt {
namespace {

struct Case {
  const char* picture;
  double value;
  const char* expected;
};

class FormatFloatTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DecimalSeparator = '.';
    ThousandsSeparator = ',';
  }
  static void Check(const Case& c) {
    SCOPED_TRACE(std::string(c.picture) + " with " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(AnsiString(c.picture), c.value), c.expected);
  }
};

TEST_F(FormatFloatTest, Pictures) {
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      // Sections.
      {"0.00", 1.5, "1.50"},
      {"0.00", -1.5, "-1.50"},
      {"0.00", 0, "0.00"},
      {"0.00", -0.0, "0.00"},
      {"0.00;(0.00)", -1.5, "(1.50)"},
      {"0.00; ", -1.5, "-1.50"},
      {"0.00;;", -1.5, "-1.50"},
      {"0.00;-0.00;\"zero\"", 0, "zero"},
      {"0.00;-0.00; 'nil'", 0, "nil"},
      {"0.00;(0.00)", 0, "0.00"},
      {";(0)", 5, "5"},
      {"", 3.25, "3.25"},
      {"", 1e20, "1e+20"},
      {"\"a;b\"0;(0)", -2, "(2)"},
      // Integer digits and grouping.
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", -1234567, "-1,234,567"},
      {"#,##0", 12, "12"},
      {"#,##0", -12, "-12"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"$#,##0.00;($#,##0.00)", -1234.5, "($1,234.50)"},
      {"000", 5, "005"},
      {"000", -5, "-005"},
      {"#", 0, "0"},
      {"0", 1e20, "100000000000000000000"},
      {"#.00", 0.5, "0.50"},
      {".00", 12.5, "12.50"},
      {".00", -0.5, "-0.50"},
      // Decimal places.
      {"0.###", 1.5, "1.5"},
      {"0.###", 1.25, "1.25"},
      {"0.##", 1, "1.0"},
      {"0.#0", 2, "2.00"},
      {"0.0.0", 1.25, "1.250"},
      {"0.00", 2.675, "2.67"},  // the printed double's own rounding
      // Exponents.
      {"0.00E+00", 1234.6, "1.23E+03"},
      {"0.00E-00", 1234.6, "1.23E03"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.0e-0", 0.000123, "1.2e-4"},
      {"0.0e-0", 12300, "1.2e4"},
      {"#.##E+#", 1234.6, "1.23E+3"},
      {"#.##E+#", 1200, "1.2E+3"},
      {"0E+0", 0.0001234, "1E-4"},
      {"0.0E+", 1e-123, "1.0E-123"},
      {"0E+0", -5e100, "-5E+100"},
      // Literals.
      {"\"abc\"", 7, "abc"},
      {"xyz", 7, "xyz"},
      {"0 E", 5, "5 E"},
      {"0.00 'kg.'", 2, "2.00 kg."},
      {"0.0 \"abc", 1, "1.0 abc"},
      // What has no picture.
      {"0.00", std::nan(""), "nan"},
      {"0;(0)", -inf, "-inf"},
      {"#,##0", inf, "inf"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(FormatFloatTest, SwappedSeparators) {
  DecimalSeparator = ',';
  ThousandsSeparator = '.';
  const Case cases[] = {
      {"#,##0.00", 1234.5, "1.234,50"},
      {"0.00 'kg.'", 2, "2,00 kg."},
      {"0.00E+00", 1234.6, "1,23E+03"},
  };
  for (const Case& c : cases) Check(c);
  ThousandsSeparator = 0;  // no separator: grouping shows nothing
  Check({"#,##0.00", 1234567.5, "1234567,50"});
}

TEST_F(FormatFloatTest, LongPicturesAndNumbers) {
  // More places than are printed: the rest show as zeros.
  const std::string places(120, '0');
  EXPECT_EQ(FormatFloat(AnsiString(("0." + places).c_str()), 0.5), AnsiString(("0.5" + places.substr(1)).c_str()));
  // The largest double in full, with grouping.
  const AnsiString big = FormatFloat(AnsiString("#,##0.0"), std::numeric_limits<double>::max());
  EXPECT_EQ(big.Length(), 309 + 102 + 2);
  EXPECT_EQ(big.view().substr(0, 8), "179,769,");
  // Many integer zeros.
  const std::string zeros(3000, '0');
  EXPECT_EQ(FormatFloat(AnsiString(zeros.c_str()), 7).Length(), 3000);
}

TEST_F(FormatFloatTest, AnyPictureGivesAText) {
  // Random pictures of the picture characters and random values: no picture
  // may fail, and every result is made of the picture's characters (quoted
  // ones come as they are), digits, signs and the letters of "inf" and "nan".
  std::mt19937 rng(44);
  const std::string alphabet = "0#.,;Ee+-\"'x ";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 24);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-320, 308);
  for (int n = 0; n < 3000; ++n) {
    std::string picture;
    for (std::size_t k = length(rng); k > 0; --k) picture += alphabet[pick(rng)];
    const double value = n % 7 == 0 ? 0.0 : mantissa(rng) * std::pow(10.0, exponent(rng));
    const AnsiString text = FormatFloat(AnsiString(picture.c_str()), value);
    ASSERT_NE(text.c_str(), nullptr) << picture;
    for (char c : text.view())
      ASSERT_NE(std::string("0123456789#.,;Ee+-\"' xinfa").find(c), std::string::npos) << picture << " " << value;
  }
}

}  // namespace
}  // namespace zolt
