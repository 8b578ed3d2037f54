// Number fields: the fixed-point and exponential forms with their rounding,
// the sign and the format-control characters, overflow by mode, pushes of
// runs, and the widths a number needs; monadic ⍕ in a workspace too small
// for its display.
#include <gtest/gtest.h>

#include <string>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/fmt_field.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Formats numbers into a character field inside the workspace and compares the text left there.
// fld() and fld_int() supply the number, while write() makes the field and its FmtState, runs the
// formatter and turns a raised error into a word that the expectations can compare. width() only
// asks how many columns a number needs. The run test bypasses the number formatting and drives
// putin and putin_seq directly, and the last test goes through monadic ⍕ in a small workspace.
class FmtField : public LexTest {
 protected:
  // The field of width w written for x with d decimals in the mode, or the
  // error's name.
  std::string fld(double x, int64_t w, int32_t d, int mode = FM_THORN) {
    return write(w, [&](wsoff f, FmtState& st) {
      // fmtnum has no parameter for the number and takes it from regZ, so the value has to be
      // stored there first.
      store80(ws, regZ, fltdbl(x));
      fmtnum(mode, f, st, ws);
    }, d, mode);
  }
  // The same for element 0 of an integer vector.
  std::string fld_int(int32_t n, int64_t w, int32_t d, int mode = FM_THORN) {
    return write(w, [&](wsoff f, FmtState& st) {
      make_int(ws, {n});
      xopafx(AM_NOTEST, argr, ws[stktop], ws);
      fmtfinb(0, mode, f, st, ws);
    }, d, mode);
  }
  template <class F>
  std::string write(int64_t w, F f, int32_t d, int mode) {
    FmtState st;
    st.mode = mode;
    st.width = w;
    st.decimals = d;
    // Filled with x rather than blanks, so that a column the formatter leaves unwritten shows up
    // in the comparison.
    const wsoff o = make_chr(ws, std::string(size_t(w), 'x'));
    try {
      f(obj_data(ws, o), st);
    } catch (const ParserResume&) {
      kill_dead_man(ws);
      return ws[errnum] == E_DOMAIN ? "DOMAIN" : "ERROR";
    }
    const wsoff data = obj_data(ws, o);  // nothing allocated since
    return uni(std::string(reinterpret_cast<const char*>(ws.p(data)), size_t(w)));
  }
  int64_t width(double x, int32_t d) {
    FmtState st;
    return fmtf1(fltdbl(x), d, st, ws);
  }
};

TEST_F(FmtField, FixedPointByMode) {
  const struct {
    double x;
    int w, d;
    const char* thorn;  // mode 0 (⍕)
    const char* alpha;  // mode 1 (⍺)
  } cases[] = {
      {0, 5, 2, "  .00", "  .00"},
      {0, 5, 0, "    0", "    0"},
      {0.25, 5, 2, "  .25", " 0.25"},
      {-0.25, 5, 2, " ¯.25", "¯0.25"},
      {-0.004, 5, 2, "  .00", " 0.00"},  // rounds to zero: no sign
      {-0.006, 5, 2, " ¯.01", "¯0.01"},
      {0.6, 3, 0, "  1", "  1"},
      {0.006, 3, 0, "  0", "  0"},
      {-0.4, 3, 0, "  0", "  0"},
      {-0.6, 3, 0, " ¯1", " ¯1"},
      {0.0004, 6, 2, "   .00", "  0.00"},
      {0.04, 4, 1, "  .0", " 0.0"},
      {0.06, 4, 1, "  .1", " 0.1"},
      {9.995, 6, 2, " 10.00", " 10.00"},
      {99.96, 6, 1, " 100.0", " 100.0"},
      {1234.5, 8, 0, "    1235", "    1235"},
      {-1234.5678, 10, 3, " ¯1234.568", " ¯1234.568"},
  };
  // ⍕ drops the zero before the point and ⍺ keeps it, except that an exact 0 prints .00 in both.
  // Rounding may add a digit: 9.995 with 2 decimals becomes 10.00.
  for (const auto& c : cases) {
    EXPECT_EQ(fld(c.x, c.w, c.d, FM_THORN), c.thorn) << c.x << " " << c.d;
    EXPECT_EQ(fld(c.x, c.w, c.d, FM_ALPHA), c.alpha) << c.x << " " << c.d;
  }
}

TEST_F(FmtField, FifteenDigitsThenZeros) {
  // The 19-digit integer part keeps its first 15 digits, rounded to 123456789012346, and is filled
  // out with four zeros; with .00 it takes exactly the 22 columns.
  EXPECT_EQ(fld(1234567890123456789.0, 22, 2), "1234567890123460000.00");
  // Five digits before the point leave ten significant decimals, and the other four of the 14 are
  // zeros.
  EXPECT_EQ(fld(12345.678901234567, 20, 14), "12345.67890123460000");
  EXPECT_EQ(fld(1e-20, 26, 24), " .000000000000000000010000");
}

TEST_F(FmtField, IntegersTakeTheSameForms) {
  EXPECT_EQ(fld_int(0, 4, 2), " .00");
  EXPECT_EQ(fld_int(-12, 6, 1), " ¯12.0");
  EXPECT_EQ(fld_int(2147483647, 14, 2), " 2147483647.00");
  // Written as a subtraction because 2147483648 does not fit an int; the magnitude of this value
  // does not fit 32 signed bits either.
  EXPECT_EQ(fld_int(-2147483647 - 1, 12, 0), " ¯2147483648");
  EXPECT_EQ(fld_int(1234567890, 20, 8), " 1234567890.00000000");
}

TEST_F(FmtField, AlphaWidthTwoOrLessShowsTheMagnitude) {
  // The sign is left out although ¯5 would fit in two columns; from width 3 on it is shown.
  EXPECT_EQ(fld(-5, 2, 0, FM_ALPHA), " 5");
  EXPECT_EQ(fld_int(-7, 1, 0, FM_ALPHA), "7");
  EXPECT_EQ(fld(-5, 3, 0, FM_ALPHA), " ¯5");
}

TEST_F(FmtField, OverflowByModeAndFormatControl) {
  EXPECT_EQ(fld(12345, 3, 0, FM_THORN), "DOMAIN");
  EXPECT_EQ(fld(12345, 3, 0, FM_ALPHA), "***");
  EXPECT_EQ(fld(-1, 2, 1, FM_THORN), "DOMAIN");
  EXPECT_EQ(fld(1e300, 4, 2, FM_ALPHA), "****");
  // With ∘ as the fourth character of ⎕FC, a number too wide fills its field with ∘ in both modes,
  // and ⍕ no longer raises DOMAIN ERROR.
  run("⎕FC←'.,*∘_¯'");
  EXPECT_EQ(fld(12345, 3, 0, FM_THORN), "∘∘∘");
  EXPECT_EQ(fld_int(12345, 3, 0, FM_ALPHA), "∘∘∘");
  // The first character replaces the decimal point and the last one the negative sign.
  run("⎕FC←',.*0_-'");
  EXPECT_EQ(fld(-2.5, 6, 2, FM_THORN), " -2,50");
  EXPECT_EQ(fld(-0.5, 6, 2, FM_ALPHA), " -0,50");
  run("⎕FC←,','");  // the other positions keep their defaults
  EXPECT_EQ(fld(-2.5, 6, 2, FM_THORN), " ¯2,50");
}

TEST_F(FmtField, ExponentialForm) {
  // A negative d asks for that many significant digits, so -3 gives 1.23. The exponent has four
  // columns, three digits and room for ¯, which is why a positive exponent leaves a blank at the
  // end.
  EXPECT_EQ(fld(12345, 10, -3), " 1.23E004 ");
  EXPECT_EQ(fld(0.00012345, 10, -3), " 1.23E¯004");
  EXPECT_EQ(fld(-12345, 10, -3), "¯1.23E004 ");
  EXPECT_EQ(fld(5, 7, -1), " 5E000 ");
  EXPECT_EQ(fld(0, 10, -3), " 0.00E000 ");
  EXPECT_EQ(fld(1e300, 10, -2), "  1.0E300 ");
  EXPECT_EQ(fld(123456, 27, -20), " 1.2345600000000000000E005 ");
  EXPECT_EQ(fld(-2, 9, -2), "¯2.0E000 ");
  // ⎕FC does not apply to the exponential form.
  run("⎕FC←',.*0_-'");
  EXPECT_EQ(fld(-2.5, 10, -2), " ¯2.5E000 ");
  // ⎕PP is restored.
  EXPECT_EQ(run("⎕PP"), "10\n");
}

TEST_F(FmtField, WidthsOfANumber) {
  // One column for the sign, four for 1.23, one for E and four for the exponent make 10.
  EXPECT_EQ(width(-12345, -3), 10);
  EXPECT_EQ(width(5, -1), 6);
  EXPECT_EQ(width(0, 2), 3);
  EXPECT_EQ(width(0.25, 2), 3);
  EXPECT_EQ(width(-0.25, 2), 4);
  EXPECT_EQ(width(5, 0), 2);
  EXPECT_EQ(width(5, 2), 4);
  EXPECT_EQ(width(123, 2), 6);
  // The sign is counted although the field shows .00 without one, so the width can exceed what is
  // printed.
  EXPECT_EQ(width(-0.004, 2), 4);
  // The width is taken from the rounded number, 10.00.
  EXPECT_EQ(width(9.995, 2), 5);
  // 2147483648 digits plus sign, point, E and four exponent columns: the sum must be formed in 64
  // bits.
  EXPECT_EQ(width(-2e9, -2147483647 - 1), 2147483648LL + 7);
}

// A run pushed at once leaves the field as the same characters pushed one by
// one, overflow included, whatever blanks the run and the fill hold.
TEST_F(FmtField, PushingARunIsPushingEachCharacter) {
  const char* texts[] = {"", "ab", "abc", "abcd", "a    ", "   a", "  a  b   c  ", "xy  z     ", "       "};
  for (const char* fill : {"⎕FC←'.,* _¯'", "⎕FC←'.,*#_¯'"}) {
    run(fill);
    for (int64_t w : {1, 2, 3, 5}) {
      for (const char* start : {"", "q", "qr"}) {
        for (const char* t : texts) {
          const std::string text(t);
          std::string one, seq;
          // Each pass starts from a fresh state and field, so the two results differ only if the
          // two ways of pushing do.
          for (int pass = 0; pass < 2; pass++) {
            FmtState st;
            st.mode = FM_ALPHA;
            st.width = w;
            std::string init(size_t(w), ' ');
            // The starting text is laid from the right edge leftwards: qr in a field of 3 gives a
            // blank, r, q. In a field of 1 only q fits.
            for (size_t k = 0; k < std::string(start).size() && k < init.size(); k++)
              init[init.size() - 1 - k] = start[k];
            const wsoff f = obj_data(ws, make_chr(ws, init));
            if (pass == 0) {
              for (char c : text) putin(uint8_t(c), FM_ALPHA, f, st, ws);
            } else {
              putin_seq(text.size(), [&](uint64_t k) { return uint8_t(text[k]); }, FM_ALPHA, f, st, ws);
            }
            (pass == 0 ? one : seq) = std::string(reinterpret_cast<const char*>(ws.p(f)), size_t(w));
          }
          EXPECT_EQ(one, seq) << fill << " w" << w << " '" << start << "' '" << text << "'";
        }
      }
    }
  }
}

class FmtMonadicSmall : public LexTest {
 protected:
  // 64 KiB is enough for the first display below but not for the second.
  FmtMonadicSmall() : LexTest(64 * 1024) {}
};

TEST_F(FmtMonadicSmall, ADisplayTooBigForTheWorkspaceIsWsFull) {
  // 5000 digits with 4999 blanks between them; 40000 ones would need 79999 characters, more than
  // the whole workspace.
  EXPECT_EQ(run("⍴⍕5000⍴1"), "9999\n");
  EXPECT_EQ(run("⍴⍕40000⍴1").substr(0, 7), "WS FULL");
  // Abandoning the format half-way must not leave these state bits set, and the ⍕ below shows that
  // formatting still works.
  EXPECT_FALSE(ws[istate] & (IS_CAPTURE | IS_COPY | IS_OVERFLOW));
  EXPECT_HEAP_OK(ws);
  EXPECT_EQ(run("⍕2 2⍴1 ¯10 100 5"), "  1 ¯10\n100   5\n");
}

}  // namespace
}  // namespace zolt::test
