// The fast paths of number formatting and session output against the general
// paths: number texts over millions of values at every ⎕PP, and the display
// and ⍕ of random arrays at every ⎕PP and many print widths, compared
// character for character with the fast paths on and off.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/wsobj.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Sanitized and debug builds run a tenth of the values.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

class FastDisplayTest : public DefnTest {
 protected:
  FastDisplayTest() : DefnTest(32u << 20) {}
  ~FastDisplayTest() override { fast_paths = FastPaths{}; }

  void set_paths(bool on) {
    fast_paths.format = on;
    fast_paths.output = on;
  }
  // The output of `line` and the bytes of R (when it is a character array:
  // shape and characters).
  std::string run_once(const std::string& line) {
    lines({"R←0"});
    std::string s = lines({line});
    const wsoff o = value("R");
    if (o != 0 && obj_type(ws, o) == T_CHR) {
      s += "|R";
      size_t n = 1;
      for (uint32_t k = 0; k < obj_rank(ws, o); ++k) {
        s += " " + std::to_string(obj_dim(ws, o, k));
        n *= obj_dim(ws, o, k);
      }
      s += "|" + std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, o))), n);
    }
    return s;
  }
  // Runs `line` with the fast paths on and off; expects the same output and R.
  void same(const std::string& line, const std::string& context) {
    set_paths(true);
    const std::string fast = run_once(line);
    set_paths(false);
    const std::string slow = run_once(line);
    set_paths(true);
    EXPECT_EQ(fast, slow) << line << " after " << context;
  }
  std::string text() { return std::string(reinterpret_cast<const char*>(ws.p(fmtbuf + 2)), ws.u16(fmtbuf)); }
};

// Values whose digits after the first p are exactly half a unit, and their
// neighbours: where the fast digits must hand over to the 80-bit scaling.
void add_halves(std::mt19937_64& g, int n, std::vector<double>& out) {
  for (int i = 0; i < n; i++) {
    const int digits = 1 + int(g() % 15);
    std::string s = std::to_string(1 + g() % 9);
    for (int k = 1; k < digits; k++) s += char('0' + g() % 10);
    s += "5e" + std::to_string(int(g() % 80) - 40 - digits);
    const double v = std::strtod(s.c_str(), nullptr);
    out.push_back(v);
    out.push_back(std::nextafter(v, 0.0));
    out.push_back(std::nextafter(v, 1e308));
  }
}

// Every ⎕PP and both forms over random doubles (any bit pattern: subnormals,
// infinities and not-a-numbers among them), decimal fractions, halves and
// their neighbours, and powers of ten; fmtfle over random 80-bit values,
// far outside the double range too.
TEST_F(FastDisplayTest, NumberTextsAgreeOverMillionsOfValues) {
  std::mt19937_64 g(2029);
  const int n = 150000 / kScale;
  std::vector<double> doubles;
  for (int i = 0; i < n; i++) doubles.push_back(std::bit_cast<double>(g()));
  for (int i = 0; i < n; i++) doubles.push_back(double(int64_t(g() % 20000001) - 10000000) / double(1 + g() % 99999));
  for (int i = 0; i < n / 4; i++) doubles.push_back(std::ldexp(double(g() >> 11), int(g() % 200) - 150));
  add_halves(g, n / 2, doubles);
  for (int e = -320; e <= 308; e++) {
    const double v = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)}) doubles.push_back(w);
  }
  std::vector<flt80> longs;
  for (int i = 0; i < n / 2; i++) {
    const int spread = i % 8 == 0 ? 16000 : 1300;
    const int32_t e = kBias80 + int32_t(g() % (2 * spread)) - spread;
    longs.push_back(flt80{uint16_t(e | (g() % 2 ? kSign80 : 0)), g() | uint64_t(1) << 63});
  }
  // The values go round the precisions, so that each ⎕PP sees every kind.
  int bad = 0;
  size_t k = 0;
  for (int pp = 1; pp <= 15; pp++) {
    lines({"⎕PP←" + std::to_string(pp)});
    auto check = [&](auto format, const std::string& what) {
      for (int mode : {0, -119}) {
        fast_paths.format = true;
        format(mode);
        const std::string fast = text();
        fast_paths.format = false;
        format(mode);
        const std::string slow = text();
        if (fast != slow && bad++ < 10) ADD_FAILURE() << "⎕PP " << pp << " mode " << mode << ": " << what << " gives " << fast << " for " << slow;
      }
    };
    for (size_t i = size_t(pp - 1); i < doubles.size(); i += 5, k++) {
      const double v = doubles[(i * 3 + k) % doubles.size()];
      check([&](int mode) { fmtflt(v, mode, ws); }, std::to_string(v));
    }
    for (size_t i = size_t(pp - 1); i < longs.size(); i += 5) {
      const flt80 v = longs[i];
      check([&](int mode) { fmtfle(v, mode, ws); }, "flt80 " + std::to_string(v.se) + " " + std::to_string(v.m));
    }
    fast_paths.format = true;
  }
  EXPECT_EQ(bad, 0);
}

// Random arrays shown in the session, by ⎕← and ⍞←, and formatted by ⍕:
// floats of one and of both signs, numbers needing exponents, integers
// among floats, integers, booleans, characters (control codes among them),
// nested values; vectors, matrices, planes, an empty matrix and one wider
// than 2048 columns; every ⎕PP, print widths from 40 to 390, ⎕CS 0 and 4.
TEST_F(FastDisplayTest, DisplaysAndFormatsAgree) {
  const std::vector<std::string> data = {
      "A←S⍴(?(×/S)⍴1000000)÷7",
      "A←S⍴(¯1*?(×/S)⍴2)×(?(×/S)⍴1E6)÷?(×/S)⍴97",
      "A←S⍴(¯1*?(×/S)⍴2)×(?(×/S)⍴9)×10*(?(×/S)⍴40)-20",
      "A←S⍴((?(×/S)⍴1000)÷?(×/S)⍴4),0.5 ¯2",
      "A←S⍴(¯1*?(×/S)⍴2)×?(×/S)⍴2147483647",
      "A←S⍴1.5 2 ¯3.25 1E¯7 0 1E20 ¯0.000123 123456.7",
      "A←S⍴1=?(×/S)⍴2",
      "A←S⍴⎕AV[?(×/S)⍴256],'ab''c '",
      "A←(⊂S⍴1.5×⍳6),(⊂'abc'),¯2.25,⊂2 2⍴⍳4",
  };
  const std::vector<std::string> shapes = {"S←7", "S←1 1", "S←7 3", "S←3 2 5", "S←2 2500", "S←40 12", "S←0 3"};
  const std::vector<int> widths = {40, 57, 80, 133, 390};
  std::mt19937 g(7);
  int k = 0;
  for (const std::string& s : shapes)
    for (const std::string& d : data) {
      const std::string pp = "⎕PP←" + std::to_string(1 + k % 15);
      const std::string pw = "⎕PW←" + std::to_string(widths[g() % widths.size()]);
      const std::string cs = g() % 4 == 0 ? "⎕CS←4" : "⎕CS←0";
      lines({"⎕RL←" + std::to_string(++k)});
      EXPECT_EQ(lines({pp, pw, cs, s, d}), "") << d;
      const std::string context = pp + " " + pw + " " + cs + " " + s + " " + d;
      for (const std::string line : {"A", "⎕←A", "⍞←A", "R←⍕A", "R←⍕⍪A", "1.5 A 'x'"}) same(line, context);
    }
}

// ⍕ of short values of every kind, the direct texts against the captured
// display: integers (the 32-bit edges, negatives), floats at every ⎕PP
// (exponents, fractions, integral floats, negative zero), booleans,
// characters, empty and nested values, scalars and vectors about the direct
// path's length limit. Besides the result, the format buffer and the output
// state the display leaves must be the same.
TEST_F(FastDisplayTest, FormatsOfShortValuesAgree) {
  const std::vector<std::string> data = {
      "X←(¯1*?N⍴2)×?N⍴2147483647",
      "X←N⍴2147483647 ¯2147483648 0 ¯1 9 10 ¯10 99 100 ¯999 999999999 1000000000 ¯1000000000",
      "X←(?N⍴100)-50",
      "X←(¯1*?N⍴2)×(?N⍴1000000)÷?N⍴97",
      "X←(¯1*?N⍴2)×(?N⍴9)×10*(?N⍴40)-20",
      "X←N⍴1.5 2 ¯3.25 1E¯7 0 1E20 ¯0.000123 123456.7 1E15 1E16 ¯1E¯5",
      "X←0.5×2×?N⍴1000",
      "X←N⍴-0×1.5",
      "X←1=?N⍴2",
      "X←N⍴0 1",
      "X←N⍴'ab''c '",
      "X←(?N⍴9)⍴¨⊂1 2.5",
  };
  const std::vector<std::string> shapes = {"N←1", "N←2", "N←7", "N←63", "N←64", "N←65", "N←0"};
  std::mt19937 g(17);
  int k = 0;
  for (const std::string& n : shapes)
    for (const std::string& d : data) {
      lines({"⎕RL←" + std::to_string(++k), "⎕PP←" + std::to_string(1 + g() % 17)});
      EXPECT_EQ(lines({n, d}), "") << d;
      for (const std::string line : {"R←⍕X", "R←⍕⊃X", "R←⍕1↑X", "R←⍕¯1↑X", "R←⍕(0⍴0)⍴X", "R←⍕X,X"}) {
        auto state = [&] {
          std::string s = run_once(line);
          // The format buffer is scratch that later steps of the line may
          // reuse: its text is compared where it still holds a number's.
          const uint16_t n = ws.u16(fb::count);
          s += "|fmtbuf " + std::to_string(n);
          if (n <= 64) s += " " + text() + "|" + std::to_string(ws.u8(fb::text + n));
          s += "|" + std::to_string(ws[outcol]) + " " + std::to_string(ws[outlines]) + " " +
               std::to_string(ws[istate]) + " " + std::to_string(ws[dflags]) + " " + std::to_string(ws[eflags]);
          return s;
        };
        set_paths(true);
        const std::string fast = state();
        set_paths(false);
        const std::string slow = state();
        set_paths(true);
        EXPECT_EQ(fast, slow) << line << " after " << n << " " << d;
      }
    }
}

}  // namespace
}  // namespace zolt::test
