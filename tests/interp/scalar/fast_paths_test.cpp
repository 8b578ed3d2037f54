// The fast paths against the general paths they stand beside: each case runs
// the same line on random data with a fast path on and off and compares the
// output (errors included) and the result object byte for byte (storage type,
// shape, every element's bits).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/idiv.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "support/defnkit.h"
#include "support/testkit.h"
#include "support/valuebytes.h"

namespace zolt::test {
namespace {

using namespace wsf;

class FastPathTest : public DefnTest {
 protected:
  FastPathTest() : DefnTest(32u << 20) {}
  ~FastPathTest() override { fast_paths = FastPaths{}; }

  std::string canon(wsoff o) { return value_bytes(ws, o); }
  std::string bytes_of_r() {
    const wsoff o = value("R");
    return o == 0 ? "" : canon(o);
  }
  struct Run {
    std::string out, bytes;
  };
  Run run_once(const std::string& line) {
    lines({"R←0"});
    Run r;
    r.out = lines({line});
    r.bytes = bytes_of_r();
    return r;
  }
  // Runs `line` (which assigns R) with the switch on and off; expects the
  // same output and the same R. Returns the output.
  std::string same(const std::string& line, bool FastPaths::*sw) {
    fast_paths.*sw = true;
    const Run fast = run_once(line);
    fast_paths.*sw = false;
    const Run slow = run_once(line);
    fast_paths.*sw = true;
    EXPECT_EQ(fast.out, slow.out) << line;
    EXPECT_TRUE(fast.bytes == slow.bytes) << line << " gives different results";
    return fast.out;
  }
  void seed(int n) { lines({"⎕RL←" + std::to_string(n + 1)}); }
};

TEST_F(FastPathTest, ScansAgreeOnRandomArrays) {
  // Data of every kind the fast scans take, and of the kinds they hand back.
  const std::vector<std::string> data = {
      "X←¯501+?N⍴1000",                                // integers, no overflow
      "X←?N⍴2000000000",                               // integers that overflow
      "X←(¯1*?N⍴2)×?N⍴2147483647",                     // large, both signs
      "X←2147483647 1 ¯2147483647 ¯1 ¯2147483648,?N⍴9",  // at the edges
      "X←?N⍴2",                                        // booleans (0 1)
      "X←1=?N⍴2",                                      // booleans
      "X←(?N⍴1000)÷?N⍴1000",                           // positive floats
      "X←(¯1*?N⍴2)×(?N⍴1000000)÷?N⍴97",                // both signs
      "X←(¯1*?N⍴2)×(10*?N⍴40)÷?N⍴7",                   // magnitudes far apart
      "X←Y,-⌽Y←(?N⍴1000)÷7",                            // cancelling to zero
      "X←0.1×?N⍴3",                                    // zeros among them
      "X←1E306×?N⍴20",                                 // sums beyond the double range
      "X←(?N⍴100)×2*60",                               // large floats
      "X←2*(?N⍴60)-30",                                // exponents above and below the sum's
      "X←(¯1*⍳N)×1+(?N⍴1000)÷8",                       // a sum swinging across zero
      "X←(1E¯300×?N⍴9)÷1E10",                          // near and below the smallest normal
      "X←(?N⍴1000)÷3 ⋄ X[?⌈N÷2]←0",                      // zeros among fractions
      "X←1E300×(¯1*?N⍴2)×?N⍴9",                        // the largest exponents
      "X←(2*70),(¯1*?N⍴2)×(?N⍴1000)÷7",                // elements too small to count
      "X←(-2*40),(¯1*?N⍴2)×(?N⍴1000)÷7",               // a negative sum, both signs added
  };
  const std::vector<std::string> shapes = {"N←1", "N←2", "N←37", "N←300", "N←2000"};
  const std::vector<std::string> scans = {"+\\X", "-\\X", "+⍀M", "-⍀M", "+\\M", "-\\M",
                                           "+\\[1]M", "-\\[2]M", "+\\⍪X"};
  int k = 0;
  for (const std::string& n : shapes)
    for (const std::string& d : data) {
      seed(k++);
      EXPECT_EQ(lines({n, d, "M←((⌊N÷3),3)⍴X"}), "") << d;
      for (const std::string& s : scans) same("R←" + s, &FastPaths::scan);
    }
}

// Rows longer than the poll interval (65536 elements), which the fast scans
// take a piece at a time.
TEST_F(FastPathTest, LongScansAgreeAcrossThePollInterval) {
  seed(99);
  for (const std::string d : {"X←(¯1*?N⍴2)×(?N⍴1000000)÷?N⍴97", "X←0.5×?N⍴1000", "X←?N⍴2000000000"}) {
    EXPECT_EQ(lines({"N←140000", d}), "") << d;
    same("R←+\\X", &FastPaths::scan);
  }
  // Integer sums that pass 2^51 on the way.
  EXPECT_EQ(lines({"X←1100000⍴2147483647 2147483646"}), "");
  same("R←+\\X", &FastPaths::scan);
}

TEST_F(FastPathTest, ScanErrorsAgree) {
  lines({"X←1E308 1E308 1"});
  EXPECT_NE(same("R←+\\X", &FastPaths::scan).find("DOMAIN ERROR"), std::string::npos);
  lines({"X←'abc'"});
  EXPECT_NE(same("R←+\\X", &FastPaths::scan).find("DOMAIN ERROR"), std::string::npos);
}

// + reductions of floats (and of integers, whose overflow redoes them in
// floating point) in one loop from the right, against the element routine.
TEST_F(FastPathTest, PlusReductionsAgreeOnRandomArrays) {
  const std::vector<std::string> data = {
      "X←(¯1*?N⍴2)×(?N⍴1000000)÷?N⍴97",                // both signs
      "X←(¯1*?N⍴2)×(10*?N⍴40)÷?N⍴7",                   // magnitudes far apart
      "X←Y,-⌽Y←(?N⍴1000)÷7",                            // cancelling to zero
      "X←0.1×?N⍴3",                                    // zeros among them
      "X←-0.1×?N⍴2",                                   // negative values and zeros
      "X←1E306×?N⍴20",                                 // sums beyond the double range
      "X←1E308 ¯1E308,(?N⍴9)÷7",                        // beyond the range on the way, then back
      "X←(2*70),(¯1*?N⍴2)×(?N⍴1000)÷7",                // elements too small to count
      "X←?N⍴2000000000",                               // integers that overflow
      "X←2147483647 1 ¯2147483647 ¯1 ¯2147483648,?N⍴9",  // at the edges
      // Integer sums: within 32 bits, passing them early or only at the
      // end, of one sign or both, swinging past and back, and beyond 2*53.
      "X←¯501+?N⍴1000",
      "X←?N⍴1000000",
      "X←-?N⍴1000000",
      "X←(?N⍴4400)+⌊2147483647÷N+1",
      "X←(¯1*?N⍴2)×?N⍴2147483647",
      "X←2147483647 1 ¯1,?N⍴3",
      "X←¯2147483648 ¯1 1,-?N⍴3",
      "X←(N⌊4000)⍴2147483647 2147483646",
      "X←(N⌊3)⍴2147483647 ¯2147483648",
      "X←((N⌊5000)⍴2147483647),(N⌊5000)⍴¯2147483647",
  };
  const std::vector<std::string> reductions = {"+/X", "+/M", "+⌿M", "+/[1]M", "+/⍪X", "2+/X", "+/0⍴X"};
  int k = 0;
  for (const std::string n : {"N←1", "N←2", "N←37", "N←900", "N←12000"})
    for (const std::string& d : data) {
      seed(k++);
      EXPECT_EQ(lines({n, d, "M←((⌈N÷3),3)⍴X"}), "") << d;
      for (const std::string& r : reductions) same("R←" + r, &FastPaths::reduce);
    }
}

TEST_F(FastPathTest, CatenateReductionsAgreeOnRandomItems) {
  const std::vector<std::string> data = {
      "V←(?N⍴5)⍴¨⊂⍳5",                 // integer vectors
      "V←(?N⍴4)⍴¨⊂1 0 1",              // boolean vectors
      "V←(?N⍴3)⍴¨((⊂1 0),(⊂1.5 2),⊂⍳3)[?N⍴3]",  // mixed numeric types
      "V←(?N⍴3)⍴¨⊂'abc'",              // characters
      "V←(¯1+?N⍴3)⍴¨⊂⍳3",              // empty items among them
      "V←?N⍴100",                      // a simple vector
      "V←'xyz'[?N⍴3]",                 // a simple character vector
      "V←N⍴1 0",                       // a simple boolean vector
      "V←(⊂'ab'),N⍴⊂1 2",              // characters and numbers: nested items
      "V←N⍴(⊂2 2⍴⍳4),⊂⍳2",             // a matrix item
      "V←N⍴(⊂⊂1 2),⊂3",                // a nested item
  };
  const std::vector<std::string> reductions = {",/V", "⍪/V", ",⌿V", ",/[1]V", ",[1]/V", "1 ,/V", "2 ,/V"};
  int k = 0;
  for (const std::string n : {"N←1", "N←2", "N←5", "N←40", "N←333"})
    for (const std::string& d : data) {
      seed(k++);
      EXPECT_EQ(lines({n, d}), "") << d;
      for (const std::string& r : reductions) same("R←" + r, &FastPaths::reduce);
    }
}

TEST_F(FastPathTest, IndexingAgreesOnRandomSections) {
  const std::vector<std::string> arrays = {
      "A←S⍴?(×/S)⍴1000",        // integers
      "A←S⍴(?(×/S)⍴1000)÷7",    // floats
      "A←S⍴'abcdefgh'",         // characters
      "A←S⍴1 0 0 1 1",          // booleans
      "A←S⍴(⊂1 2),⊂'ab'",       // nested: the general path
  };
  const std::vector<std::string> refs = {
      "R←A[I;J]",  "R←A[I;]",    "R←A[;J]",    "R←A[1=I;J]",  "R←I J⌷A",   "R←A[I;J+0.5]",
      "R←A[I;J×3]", "R←A[2 2⍴I;J]", "R←A[(0⍴0);J]", "R←(⊂I)⌷A",   "R←A[I;1↑J]", "R←A[I;J-1]",
  };
  int k = 0;
  for (const std::string io : {"⎕IO←1", "⎕IO←0"})
    for (const std::string shape : {"S←3 4", "S←1 70", "S←40 33"})
      for (const std::string& a : arrays) {
        seed(k++);
        EXPECT_EQ(lines({io, shape, a, "I←?20⍴S[⎕IO]", "J←?9⍴S[⎕IO+1]"}), "") << a;
        for (const std::string& r : refs) same(r, &FastPaths::index);
      }
  lines({"⎕IO←1", "A←5 6 7⍴⍳210", "I←?4⍴5", "J←?3⍴6", "K←?8⍴7"});
  for (const std::string r : {"R←A[I;J;K]", "R←A[;J;K]", "R←A[I;;K]", "R←I J K⌷A", "R←A[I;J;8]"})
    same(r, &FastPaths::index);
}

// Indexed assignment through each section's offsets against the element by
// element walk: random sections with repeated indices (the last store wins),
// values of the array's own type and of others, scalars and arrays, and the
// errors (an index outside its axis, a fraction, a length or rank mismatch),
// after which the array is unchanged.
TEST_F(FastPathTest, IndexedAssignmentAgreesOnRandomSections) {
  const std::vector<std::string> arrays = {
      "A←S⍴?(×/S)⍴1000 ⋄ B←?500⍴1000",               // integers
      "A←S⍴(?(×/S)⍴1000)÷7 ⋄ B←(?500⍴1000)÷3",       // floats
      "A←S⍴'abcdefgh' ⋄ B←500⍴'xyz'",                // characters
      "A←S⍴1 0 0 1 1 ⋄ B←1=?500⍴2",                  // booleans
      "A←S⍴?(×/S)⍴1000 ⋄ B←(?500⍴1000)÷7",           // integers given floats
      "A←S⍴1 0 0 1 1 ⋄ B←?500⍴9",                    // booleans given integers
      "A←S⍴(⊂1 2),⊂'ab' ⋄ B←500⍴(⊂'q'),⊂2 2⍴1",      // nested: the general path
  };
  const std::vector<std::string> stores = {
      "R←A ⋄ R[I;J]←(⍴R[I;J])⍴B",  "R←A ⋄ R[I;]←(⍴R[I;])⍴B",   "R←A ⋄ R[;J]←(⍴R[;J])⍴B",
      "R←A ⋄ R[I;J]←B[1]",         "R←A ⋄ R[1=I;J]←(⍴R[1=I;J])⍴B", "R←A ⋄ R[I;J+1]←B[2]",
      "R←A ⋄ R[I;J-1]←B[2]",       "R←A ⋄ R[I;J+0.5]←B[3]",    "R←A ⋄ R[I;J]←1 2⍴B",
      "R←A ⋄ R[I;J]←(1+⍴R[I;J])⍴B", "R←A ⋄ R[(0⍴0);J]←B[1]",        "R←A ⋄ R[2 2⍴I;J]←(2 2,⍴J)⍴B",
      "R←A ⋄ (I J⌷R)←B[4]",
  };
  int k = 0;
  for (const std::string io : {"⎕IO←1", "⎕IO←0"})
    for (const std::string shape : {"S←3 4", "S←1 70", "S←20 23"})
      for (const std::string& a : arrays) {
        seed(k++);
        EXPECT_EQ(lines({io, shape, a, "I←?20⍴S[⎕IO]", "J←?9⍴S[⎕IO+1]"}), "") << a;
        for (const std::string& r : stores) same(r, &FastPaths::index);
      }
  lines({"⎕IO←1", "A←5 6 7⍴⍳210", "I←?4⍴5", "J←?3⍴6", "K←?8⍴7", "V←?100⍴210", "W←?80⍴50"});
  for (const std::string r : {"R←A ⋄ R[I;J;K]←(⍴R[I;J;K])⍴V", "R←A ⋄ R[;J;K]←(⍴R[;J;K])⍴V", "R←A ⋄ R[I;;K]←0",
                              "R←A ⋄ R[I;J;8]←0", "R←⍳50 ⋄ R[W]←⍳80", "R←⍳50 ⋄ R[51]←1"})
    same(r, &FastPaths::index);
}

// Scalar functions on two one-element numbers computed directly against the
// general path: scalars and one-element vectors (the result's rank the
// greater), at the integer edges (an overflow redone in floating point),
// floats (comparisons left to the general path), errors, and a higher rank,
// an axis or a character that the direct path refuses.
TEST_F(FastPathTest, OneElementScalarFunctionsAgree) {
  fast_paths.statement = false;  // the primitive, not the statement reader
  const std::vector<std::string> values = {
      "0",          "1",           ",1",          "¯1",       "7",          ",¯12",       "2147483647",
      "¯2147483648", "46341",      "65536",       "0.5",      ",¯2.5",      "1E308",      "¯1E308",
      "1E¯308",     "1=1",         ",1=0",        "1 1⍴3",    "''⍴?1000",   "?2147483647", "-?2147483647",
      "(?1000)÷7",  "⍬⍴1.5×?9",    "'a'",         "3.0",      "1 1 1⍴0.25", ",?2",
      "¯0",         "0.0",         "-0.0",        "2147483648", "1.0000000000001", ",¯2147483647", "1-1E¯14",
  };
  const std::vector<std::string> fns = {"+", "-", "×", "⌈", "⌊", "<", "≤", "=", "≥", ">", "≠", "|", "∧", "∨", "÷", "⍟"};
  std::mt19937 rng(86);
  // A primitive applied as a defined operator's operand, with an axis too.
  lines({"CT←⎕CT", "⎕FX 'R←A(F OP)B' 'R←A F B'", "⎕FX 'R←A(F OP2 G)B' 'R←(A F B)G B'"});
  for (int k = 0; k < 600; k++) {
    const std::string& x = values[rng() % values.size()];
    const std::string& y = values[rng() % values.size()];
    seed(k);
    EXPECT_EQ(lines({"X←" + x, "Y←" + y}), "") << x << " " << y;
    const std::string& f = fns[rng() % fns.size()];
    for (const std::string& r : {"R←X" + f + "Y", "R←Y" + f + "X", "R←X" + f + "X", "R←X" + f + "[1]Y",
                                 "R←(X" + f + "Y),Y", "R←X(" + f + " OP)Y", "R←X(" + f + "[1]OP)Y",
                                 "R←Y(" + f + " OP2 " + f + ")X"})
      same(r, &FastPaths::one);
    same("⎕CT←0 ⋄ R←X" + f + "Y", &FastPaths::one);
    for (const std::string& r :
         std::vector<std::string>{"R←-X", "R←|X", "R←-|Y", "R←(-X)" + f + "|Y", "R←-[1]X", "R←(- OP2 |)X"})
      same(r, &FastPaths::one);
    lines({"⎕CT←CT"});
  }
  // In a defined function: local names and a label as arguments.
  lines({"⎕FX 'R←G X;Y' 'Y←X-1' 'L:R←(X+Y),(Y×X),(L⌈X),L-Y'"});
  for (const std::string r : {"R←G 5", "R←G 2147483647", "R←G 0.5", "R←G ,3", "R←G 'a'"})
    same(r, &FastPaths::one);
}

// ⍕ of one integer or boolean made directly against the captured display:
// scalars and one-element vectors of every magnitude and sign, with what it
// refuses (floats, characters, more elements or a higher rank) beside them.
TEST_F(FastPathTest, FormatsOfOneIntegerAgree) {
  const std::vector<std::string> values = {
      "0",  "1",        ",0",          "¯1",  "?2147483647", "-?2147483647", "?10*?9", "-?10*?9",
      ",?100000", "2147483647", "¯2147483648", "1=?2", ",1=?2",  "1 1⍴7",  "2.5",  "(?100)÷7",
      "'a'", "0⍴0",     "1 2",   "1E10",
  };
  std::mt19937 rng(86);
  int k = 0;
  for (const std::string pw : {"⎕PW←60", "⎕PW←132"})
    for (int i = 0; i < 100; i++) {
      seed(k++);
      const std::string& x = values[rng() % values.size()];
      EXPECT_EQ(lines({pw, "X←" + x}), "") << x;
      for (const std::string r : {"R←⍕X", "R←(⍕X),⍕-X", "R←⍴⍕X", "R←⍕¨X X"}) same(r, &FastPaths::format);
    }
  lines({"⎕FX 'R←G N;I' 'R←''''' ':For I :In ⍳N' 'R←R,⍕I-3' ':EndFor'"});
  same("R←G 25", &FastPaths::format);
}

// The digits of the 80-bit formatter by 64-bit division against fmtfdv's
// four-digit steps: every ⎕PP, both forms, over random bit patterns, decimal
// fractions, integers and values next to rounding halves and powers of ten.
TEST_F(FastPathTest, NumberTextsAgreeForEveryPrintPrecision) {
  std::mt19937_64 g(29);
  std::vector<double> values;
  for (int i = 0; i < 40000; i++) values.push_back(std::bit_cast<double>(g()));
  for (int i = 0; i < 40000; i++) values.push_back(double(int64_t(g() % 2000001) - 1000000) / double(1 + g() % 9999));
  for (int i = 0; i < 10000; i++) values.push_back(double(int64_t(g())) * std::pow(10.0, double(int(g() % 40)) - 30));
  for (int e = -30; e <= 30; e++)
    for (int k = 1; k < 100; k += 2) {
      const double v = (k + 0.5) * std::pow(10.0, e);
      values.push_back(v);
      values.push_back(std::nextafter(v, 0.0));
      values.push_back(std::nextafter(v, 1e300));
      values.push_back(std::nextafter(std::pow(10.0, e), 0.0));
    }
  auto text = [&](double v, int mode) {
    fmtflt(v, mode, ws);
    return std::string(reinterpret_cast<const char*>(ws.p(fmtbuf + 2)), ws.u16(fmtbuf));
  };
  for (int pp = 1; pp <= 15; pp++) {
    lines({"⎕PP←" + std::to_string(pp)});
    int bad = 0;
    for (double v : values)
      for (int mode : {0, -119}) {
        fast_paths.format = true;
        const std::string fast = text(v, mode);
        fast_paths.format = false;
        const std::string slow = text(v, mode);
        if (fast != slow && bad++ < 5) ADD_FAILURE() << "⎕PP " << pp << ": " << v << " mode " << mode;
      }
    fast_paths.format = true;
    EXPECT_EQ(bad, 0) << "⎕PP " << pp;
  }
}

TEST_F(FastPathTest, DisplaysOfFloatMatricesAgree) {
  const std::vector<std::string> arrays = {
      "A←S⍴(?(×/S)⍴1000000)÷7", "A←S⍴(¯1*?(×/S)⍴2)×10*?(×/S)⍴30", "A←S⍴1.5 2 ¯3.25 1E¯7 0",
  };
  int k = 0;
  for (const std::string shape : {"S←1 1", "S←7 3", "S←3 2 5", "S←2 2500"})
    for (const std::string& a : arrays) {
      seed(k++);
      EXPECT_EQ(lines({shape, a}), "") << a;
      for (const std::string r : {"R←⍕A", "R←⍕⍪A", "R←⍕1 0 2 0⍀A"}) same(r, &FastPaths::format);
    }
}

TEST_F(FastPathTest, PlusTimesAgreesOnRandomMatrices) {
  const std::vector<std::string> pairs = {
      "A←S⍴(?(×/S)⍴1000)÷7 ⋄ B←⌽⍉A",
      "A←S⍴(¯1*?(×/S)⍴2)×(?(×/S)⍴1E6)÷?(×/S)⍴97 ⋄ B←⍉A",
      "A←S⍴?(×/S)⍴1000 ⋄ B←(⌽S)⍴(?(×/S)⍴1000)÷3",
      "A←S⍴(¯1*?(×/S)⍴2)×1E160×?(×/S)⍴9 ⋄ B←⍉A",  // products past the double range
      "A←S⍴1E308 1E308 ¯1 ⋄ B←(⌽S)⍴1",              // sums past it, and back
      "A←S⍴0 ¯0.5 0.5 ⋄ B←⍉A",                     // signed zeros
  };
  int k = 0;
  for (const std::string shape : {"S←1 1", "S←3 5", "S←17 40", "S←4 1"})
    for (const std::string& d : pairs) {
      seed(k++);
      EXPECT_EQ(lines({shape, d}), "") << d;
      for (const std::string r : {"R←A+.×B", "R←(2↑A)+.×B", "R←A+.×B[;1]", "R←A[1;]+.×B"})
        same(r, &FastPaths::index);
    }
}

TEST_F(FastPathTest, EachOfShapeAndDiscloseAgrees) {
  const std::vector<std::string> data = {
      "V←(?N⍴5)⍴¨⊂⍳5",                          // integer vectors
      "V←(?N⍴4)⍴¨⊂'abcd'",                      // character vectors
      "V←((?N⍴3),¨2)⍴¨⊂1 0 1 1",                // boolean matrices
      "V←(⊂2 3 4⍴0.5),N⍴⊂⍳3",                  // rank 3 and floats
      "V←(¯1+?N⍴3)⍴¨⊂1.5 2",                   // empty items among them
      "V←(⊂⍳3),N⍴7",                            // scalar items
      "V←(⊂⊂⍳2),N⍴⊂⍳3",                         // a nested item
      "V←(N,2)⍴(⊂⍳3),⊂'ab'",                    // a nested matrix
      "V←?N⍴9",                                 // simple
      "V←(?N⍴5)⍴¨⊂⍳5 ⋄ V[⌈N÷2]←⊂'abcdefgh'",    // an item replaced in place
      "V←⌽(?N⍴4)⍴¨⊂1.5 2 3",                    // items stored out of order
  };
  int k = 0;
  for (const std::string n : {"N←1", "N←6", "N←500"})
    for (const std::string& d : data) {
      seed(k++);
      EXPECT_EQ(lines({n, d}), "") << d;
      for (const std::string r : {"R←⍴¨V", "R←⊃¨V", "R←(⍴¨)V", "F←⍴¨ ⋄ R←F V", "R←⊃[1]¨V", "R←↑¨V", "R←⍴¨0⍴V"})
        same(r, &FastPaths::each);
    }
}

// A scalar function of a number and a nested array computed item by item
// straight into the result: random nested arrays (items of every simple
// type and rank, empty ones, scalars, nested ones, the array empty) with a
// number or another value on either side. Beside the values, the result's
// layout (its size and every item's place and size) must be the same.
TEST_F(FastPathTest, NumberAndNestedArrayAgree) {
  const std::vector<std::string> data = {
      "V←(?N⍴5)⍴¨⊂¯2+⍳5",                       // integer vectors
      "V←(?N⍴5)⍴¨⊂0.5 ¯1.25 3",                 // float vectors
      "V←(¯1+?N⍴3)⍴¨⊂2147483647 ¯2147483648",   // overflow at the edges, empty items
      "V←((?N⍴3),¨2)⍴¨⊂1 0 1 1",                // boolean matrices
      "V←(⊂2 3 2⍴0.5),N⍴⊂⍳3",                   // rank 3 and floats
      "V←(⊂⍳3),N⍴7",                            // scalar items
      "V←(⊂⍳3),(N⍴⊂⍳2),⊂'ab'",                  // a character item last
      "V←(⊂⊂⍳2),N⍴⊂⍳3",                         // a nested item
      "V←(N,2)⍴(⊂⍳3),⊂4.5 6",                   // a nested matrix
      "V←0⍴⊂⍳3",                                // empty
      "V←⌽(?N⍴4)⍴¨⊂1E308 2 ¯3",                 // floats past the range, items out of order
      "V←(?N⍴4)⍴¨⊂46341 ¯65536",                // products past 32 bits
  };
  const std::vector<std::string> numbers = {"0", "1", "¯7", "2147483647", "0.5", "¯1E308", "1=1", ",3", "1 1⍴2", "'a'", "⊂1 2"};
  const std::vector<std::string> fns = {"+", "-", "×", "⌈", "⌊", "|", "<", "=", "∧", "÷"};
  std::mt19937 rng(87);
  auto layout = [&](auto&& self, wsoff o) -> std::string {
    std::string s = std::to_string(obj_size(ws, o));
    if (obj_type(ws, o) != T_NEST) return s;
    const uint64_t n = obj_count(ws, o);
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t at = ws.u32(obj_data(ws, o) + 4 * uint32_t(i));
      s += " " + std::to_string(at) + ":(" + self(self, o + at) + ")";
    }
    return s;
  };
  auto layout_of_r = [&] {
    const wsoff o = value("R");
    return o == 0 ? std::string() : layout(layout, o);
  };
  int k = 0;
  for (const std::string n : {"N←1", "N←3", "N←40"})
    for (const std::string& d : data)
      for (int j = 0; j < 6; ++j) {
        seed(k++);
        EXPECT_EQ(lines({n, d, "X←" + numbers[rng() % numbers.size()]}), "") << d;
        const std::string& f = fns[rng() % fns.size()];
        for (const std::string& r : {"R←X" + f + "V", "R←V" + f + "X"}) {
          fast_paths.nested = false;
          same(r, &FastPaths::nested);
          const std::string general = layout_of_r();
          fast_paths.nested = true;
          lines({r});
          EXPECT_EQ(layout_of_r(), general) << d << " " << r;
          EXPECT_HEAP_OK(ws);
        }
      }
}

// f/¨ computed item by item without the applications: random nested arrays
// (integer vectors and scalars, with empty, float, boolean, character,
// nested and matrix items among them, sums past 32 bits) under reductions
// by every kind of function. Beside the value, what the last application
// leaves (the flag word and primitive number) must be the same.
TEST_F(FastPathTest, EachOfAReductionAgrees) {
  const std::vector<std::string> data = {
      "V←(?N⍴5)⍴¨⊂¯2+⍳5",                        // integer vectors
      "V←(⊂⍳3),N⍴7",                             // scalar items
      "V←(?N⍴4)⍴¨⊂46341 ¯65536 3",               // products past 32 bits
      "V←(?N⍴3)⍴¨⊂2147483647 1 ¯2147483648",     // sums past 32 bits
      "V←(¯1+?N⍴3)⍴¨⊂1 2",                       // empty items among them
      "V←(⊂1.5 2),N⍴⊂⍳3",                        // a float item
      "V←(⊂1 0 1=1),N⍴⊂⍳3",                      // a boolean item
      "V←(N⍴⊂⍳3),⊂'ab'",                         // a character item last
      "V←(⊂⊂⍳2),N⍴⊂⍳3",                          // a nested item
      "V←(⊂2 2⍴⍳4),N⍴⊂⍳3",                       // a matrix item
      "V←(N,2)⍴(⊂⍳3),⊂4 5 6",                    // a nested matrix
      "V←0⍴⊂⍳3",                                 // empty
      "V←?N⍴9",                                  // simple
  };
  const std::vector<std::string> fns = {"+/", "-/", "×/", "⌈/", "⌊/", "|/", "</", "∧/", ",/", "+⌿", "+/[1]", "+\\"};
  std::mt19937 rng(88);
  int k = 0;
  for (const std::string n : {"N←1", "N←4", "N←60"})
    for (const std::string& d : data)
      for (int j = 0; j < 4; ++j) {
        seed(k++);
        EXPECT_EQ(lines({n, d}), "") << d;
        const std::string& f = fns[rng() % fns.size()];
        for (const std::string& r : {"R←" + f + "¨V", "R←(" + f + "¨)V", "F←" + f + "¨ ⋄ R←F V", "R←+/" + f + "¨V"}) {
          fast_paths.each = false;
          lines({r});
          const uint32_t flags = ws[opflags], prim = ws[primno];
          same(r, &FastPaths::each);
          lines({r});
          EXPECT_EQ(ws[opflags], flags) << d << " " << r;
          EXPECT_EQ(ws[primno], prim) << d << " " << r;
          EXPECT_HEAP_OK(ws);
        }
      }
}

// Reductions of small vectors of every type (and of scalars, matrices and
// empty vectors beside them) by every kind of function, with the integer
// reduction of a few items taken directly: the value, and the flag word and
// primitive number it leaves, as the general path's.
TEST_F(FastPathTest, ReductionsOfSmallVectorsAgree) {
  const std::vector<std::string> data = {
      "X←¯50+?N⍴100",                  // integers
      "X←(¯1*?N⍴2)×?N⍴2147483647",     // sums and products past 32 bits
      "X←N⍴46341 ¯65536",              // products past 32 bits
      "X←?N⍴2",                        // integers 0 and 1
      "X←1=?N⍴2",                      // booleans
      "X←(?N⍴100)÷7",                  // floats
      "X←N⍴'abc'",                     // characters
      "X←N⍴⊂1 2",                      // nested
      "X←2 N⍴⍳2×N",                    // a matrix
      "X←⍬⍴N",                         // a scalar
      "X←0⍴N",                         // empty
  };
  const std::vector<std::string> fns = {"+/", "-/", "×/", "⌈/", "⌊/", "|/", "</", "∧/", "+⌿", "+/[1]", "÷/", "2+/", "F/"};
  lines({"⎕FX 'R←A F B' 'R←A+B'"});
  std::mt19937 rng(89);
  int k = 0;
  for (const int n : {1, 2, 3, 5, 16, 64, 65})
    for (const std::string& d : data)
      for (int j = 0; j < 3; ++j) {
        seed(k++);
        EXPECT_EQ(lines({"N←" + std::to_string(n), d}), "") << d;
        const std::string r = "R←" + fns[rng() % fns.size()] + "X";
        fast_paths.reduce = false;
        lines({r});
        const uint32_t flags = ws[opflags], prim = ws[primno];
        same(r, &FastPaths::reduce);
        lines({r});
        EXPECT_EQ(ws[opflags], flags) << d << " " << r;
        EXPECT_EQ(ws[primno], prim) << d << " " << r;
        EXPECT_HEAP_OK(ws);
      }
}

TEST_F(FastPathTest, OverflowRetriesAgree) {
  const std::vector<std::string> data = {
      "X←?N⍴100000 ⋄ Y←?N⍴100000",
      "X←(¯1*?N⍴2)×?N⍴2147483647 ⋄ Y←(¯1*?N⍴2)×?N⍴2147483647",
      "X←N⍴2147483647 ¯2147483648 1 ⋄ Y←N⍴1 ¯1 2147483647",
      "X←?N⍴2 ⋄ Y←N⍴2147483647",
      "X←(¯1+?N⍴2)×2147483647 ⋄ Y←(¯1*?N⍴2)×?N⍴9",  // zeros times negatives
      "X←1E200×?N⍴9 ⋄ Y←?N⍴1E200",  // doubles past the range: DOMAIN ERROR
  };
  int k = 0;
  for (const std::string n : {"N←1", "N←7", "N←1000"})
    for (const std::string& d : data) {
      seed(k++);
      EXPECT_EQ(lines({n, d}), "") << d;
      for (const std::string r : {"R←X×Y", "R←X+Y", "R←X-Y", "R←Y-X", "R←X×3", "R←2147483647+Y", "R←X⌈Y+0.5"})
        same(r, &FastPaths::arith);
    }
}

// A session of its own for the runs that are compared from a fresh
// workspace on.
class Session : public DefnTest {
 public:
  Session() : DefnTest(1u << 20) {}
  void TestBody() override {}
  std::string line(const std::string& text) { return run(text); }
  // The symbol table: names, kinds, values and use counts.
  std::string symbols() {
    const uint8_t* p = ws.p(symtab);
    return std::string(reinterpret_cast<const char*>(p), 256 + 16 * size_t(ws[nsyms]));
  }
  std::string heap() { return verify_heap(ws); }
  // The symbol table without the heap places of values and long names.
  std::string symbol_uses() {
    std::string t = symbols();
    for (size_t e = 0; e + 16 <= t.size(); e += 16) {
      t.replace(e + 4, 4, 4, '-');
      if (uint8_t(t[e + 9]) > 3) t.replace(e, 4, 4, '-');
    }
    return t;
  }
  // The kernel registers but those that hold heap places (which compaction
  // moves) and the argument blocks (which each primitive call sets up).
  std::string registers() {
    std::string r(reinterpret_cast<const char*>(ws.p(256)), symtab - 256);
    for (wsoff o : {heaptop.off, lowfree.off, garbage.off, curline.off, lastline.off, tokval.off, deadman.off,
                    nestlo.off, nesthi.off, lwork.off, rwork.off, echeap.off, capptr.off, garblim.off})
      r.replace(o - 256, 4, 4, '-');
    r.replace(argl - 256, argz + 44 - argl, argz + 44 - argl, '-');
    r.replace(scratchptrs - 256, 32, 32, '-');
    return r;
  }
};

// Executed texts, random ones repeated among random others: with the token
// lines kept and without, the same output line by line and the same symbol
// table (uses included) at the end. Names come and go (⎕EX frees an entry
// whose last use goes, and a later name may take its place), long and short
// names, system names, labels, errors, comments and diamonds.
TEST_F(FastPathTest, ExecutedTextsAgreeWithTheTokenLinesKept) {
  std::vector<std::string> texts = {
      "1+2", "A←⍳3", "B←A×2", "A+B", "LONGNAME←'abc'", "LONGNAME,'d'", "⎕IO", "⎕IO←0", "⎕IO←1",
      "⍴⎕AV", "⎕NC 'A'", "⎕NC 'LONGNAME' 'OTHERLONG'", "C", "÷0", "1 2+1 2 3", "A⋄B⋄1.5 2E3 ¯7",
      "'it''s' ⍝ a note", "X1←1 ⋄ X2←2", "⎕EX 'A'", "⎕EX 'LONGNAME'", "⎕EX 'X1'", "⎕EX 'OTHERLONG'",
      "OTHERLONG←2 3⍴0 1 0 1 1 0", "OTHERLONG", "Z", "NEWNAME", "⍎'1+A'", "L:3", "(", "→", "⎕EA '1÷0'",
      "0 1 0 1 1 1 0 0 1 0 1", "X1 X2", "A[2]", "  ", "⍝ only a note", ")FNS", "⎕EX¨'AB'",
  };
  // Texts about as long as the copy ⍎ makes on the processor stack, and longer.
  for (const size_t n : {254, 255, 256, 257, 600}) {
    texts.push_back("⍴'" + std::string(n - 3, 'a') + "'");
    std::string sum = "1";
    while (sum.size() + 2 <= n) sum += "+1";
    texts.push_back(sum);
  }
  const std::vector<std::string> forms = {"⍎'$'", "R←⍎'$'", "⍎¨⊂'$'", "''⎕EA'$'", "⎕EC '$'"};
  std::mt19937 g(11);
  std::vector<std::string> session;
  for (int i = 0; i < 600; ++i) {
    std::string t = texts[g() % texts.size()], q;
    for (char c : t) q += c == '\'' ? std::string("''") : std::string(1, c);
    std::string f = forms[g() % forms.size()];
    f.replace(f.find('$'), 1, q);
    session.push_back(f);
  }
  auto play = [&](bool kept, std::vector<std::string>& out) {
    fast_paths.execute = kept;
    Session s;
    for (const std::string& l : session) out.push_back(s.line(l));
    out.push_back(s.symbols());
    EXPECT_EQ(s.heap(), "");
  };
  std::vector<std::string> fast, slow;
  play(true, fast);
  play(false, slow);
  play(true, fast);  // the second time every text is met again
  set_current_ws(&ws);
  ASSERT_EQ(fast.size(), 2 * slow.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    const size_t k = i % slow.size();
    EXPECT_EQ(fast[i], slow[k]) << (k < session.size() ? session[k] : "the symbol table");
  }
}

// Executed texts of constants and of names, whose values are kept: random
// texts among others that are not, at immediate execution and inside
// functions (at each pass of a loop, in a traced line, under ⎕EA and ⎕EC,
// nested, with ⎕CT changing, names coming and going, ⎕WA after each), with
// the kept lines and values and without. The same output line by line, the
// same symbol table, and the same kernel registers after every line (but
// those that hold heap places, which compaction moves, and the argument
// blocks each primitive call sets up afresh).
TEST_F(FastPathTest, ExecutedConstantTextsAgreeWithTheValuesKept) {
  const std::vector<std::string> texts = {
      "1+2", "2×3", "(1+2)×÷3", "1 2 3", "¯1.5", "'ab'", "2*0.5", "1E308×10", "2147483647+1",
      "÷0", "1 2+3 4 5", "-(2×3)+4", "0 1 0 1", "1 2 3÷4", "(1", "⍝ x", "", "  ", "1+2 ⍝ x",
      "2×A", "A←5", "⎕CT", "⎕CT←0", "⎕CT←1E¯13", "3-2×1E¯14", "1 2 3×0.1", "''", "*1", "1⋄2",
      "10000⍴1", "⍴'abc'", "→", "→0", "⎕LC", ")WSID", "⎕ET", "⎕WA",
      "A", "I", "T", "R", "F", "Z", "⎕IO", "A←⍳3", "⎕EX 'A'", "LONGVARNAME", "LONGVARNAME←'x'",
      "⎕EX 'LONGVARNAME'", "LONGFNNAME", "⎕FX 'LONGFNNAME' '1'",
  };

  const std::vector<std::string> forms = {"⍎'$'", "R←⍎'$'", "R←⍎'$' ⋄ R", "⍎¨'$' '$'", "''⎕EA'$'",
                                          "⎕EC '$'", "R←F '$'", "⍎'⍎''$'''", "R←⍎(2×⍴'$')⍴'$'",
                                          "R←G '$'", "⍎'$' ⋄ ⎕WA"};
  std::mt19937 g(29);
  std::vector<std::string> session = {"A←1", "⎕FX 'R←F T;I' 'R←0' ':For I :In ⍳3' 'R←R,⍎T' ':EndFor'",
                                      "⎕FX 'R←G T' 'R←⍎T' 'R←R'", "1 2 ⎕TRACE 'G'"};
  for (int i = 0; i < 800; ++i) {
    std::string t = texts[g() % texts.size()], q;
    for (char c : t) q += c == '\'' ? std::string("''") : std::string(1, c);
    std::string f = forms[g() % forms.size()];
    for (size_t at; (at = f.find('$')) != std::string::npos;) f.replace(at, 1, q);
    session.push_back(f);
  }
  auto play = [&](bool kept, std::vector<std::string>& out) {
    fast_paths.execute = kept;
    Session s;
    for (const std::string& l : session) {
      out.push_back(s.line(l));
      out.push_back(s.registers());
    }
    out.push_back(s.symbol_uses());
    EXPECT_EQ(s.heap(), "");
  };
  std::vector<std::string> fast, slow;
  play(true, fast);
  play(false, slow);
  play(true, fast);  // the second time every value is kept already
  set_current_ws(&ws);
  ASSERT_EQ(fast.size(), 2 * slow.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    const size_t k = i % slow.size();
    const std::string what = k / 2 < session.size() ? session[k / 2] : "the symbol table";
    if (k % 2 == 0 || k / 2 >= session.size()) {
      EXPECT_EQ(fast[i], slow[k]) << what;
    } else {
      for (size_t b = 0; b < slow[k].size(); ++b)
        EXPECT_EQ(int(uint8_t(fast[i][b])), int(uint8_t(slow[k][b]))) << what << ": the register byte at " << b + 256;
    }
  }
}

// Executed texts that fail, each met once, twice and more (a text is kept
// the second time it is met, and its kept line serves from the third):
// built from numbers that ⍕ made as well as written, at immediate
// execution, inside functions (in a loop, under ⎕EA, nested). After every
// line the error's ⎕ET and ⎕EM and the state indicator, with the kept lines
// and without.
TEST_F(FastPathTest, ExecutedTextsThatFailAgree) {
  const std::vector<std::string> texts = {
      "÷0", "2×'a'", "1 2+1 2 3", "(1 2", "NOVALUE+1", "2×", "1E400×1E400", "⍳¯1", "1 2 3[4]", "→'x'",
      "2 2⍴⍳4)", "⍎'÷0'", "'abc", "A←", "2147483647×2147483647×2147483647", "⎕FX 3", "÷0⋄1",
  };
  const std::vector<std::string> forms = {"⍎'$'", "R←⍎'$'", "R←F '$'", "''⎕EA'$'", "R←⍎'⍎''$'''",
                                          "R←G '$'", "⎕EA '$'", "R←⍎(⍕2),'×',⍕⍴'$'"};
  std::mt19937 g(53);
  std::vector<std::string> session = {"⎕FX 'R←F T;I' 'R←0' ':For I :In ⍳2' 'R←R,⍎T' ':EndFor'",
                                      "⎕FX 'R←G T' 'R←''⎕ET'' ⎕EA T'"};
  for (int i = 0; i < 500; ++i) {
    std::string t = texts[g() % texts.size()], q;
    for (char c : t) q += c == '\'' ? std::string("''") : std::string(1, c);
    std::string f = forms[g() % forms.size()];
    for (size_t at; (at = f.find('$')) != std::string::npos;) f.replace(at, 1, q);
    session.push_back(f);
    session.push_back("⎕ET ⋄ ⎕EM");
    session.push_back(")SI");
    if (g() % 4 == 0) session.push_back(")RESET");
  }
  auto play = [&](bool kept, std::vector<std::string>& out) {
    fast_paths.execute = kept;
    Session s;
    for (const std::string& l : session) out.push_back(s.line(l));
    out.push_back(s.symbol_uses());
    EXPECT_EQ(s.heap(), "");
  };
  std::vector<std::string> fast, slow;
  play(true, fast);
  play(false, slow);
  play(true, fast);  // every text met again
  set_current_ws(&ws);
  ASSERT_EQ(fast.size(), 2 * slow.size());
  for (size_t i = 0; i < fast.size(); ++i) {
    const size_t k = i % slow.size();
    EXPECT_EQ(fast[i], slow[k]) << (k < session.size() ? session[k] : "the symbol table");
  }
}

// The long division of the random numbers and the number formatter: the
// machine's 64-bit division against shift and subtract.
TEST(IdivSkip, AgreesWithShiftAndSubtract) {
  std::mt19937_64 g(7);
  for (int i = 0; i < 200000; i++) {
    const uint32_t divisor = uint32_t(g() >> (g() % 32)) | 1;
    const uint32_t high = uint32_t(g() % divisor), low0 = uint32_t(g());
    uint64_t rem = high;
    uint32_t q = 0;
    for (int b = 31; b >= 0; b--) {
      rem = rem << 1 | ((low0 >> b) & 1);
      q <<= 1;
      if (rem >= divisor) {
        rem -= divisor;
        q |= 1;
      }
    }
    uint32_t low = low0;
    ASSERT_EQ(idiv_skip(low, high, divisor), rem);
    ASSERT_EQ(low, q);
  }
}

}  // namespace
}  // namespace zolt::test
