// The fast paths against the general paths they stand beside: each case runs
// the same line on random data with a fast path on and off and compares the
// output (errors included) and the result object byte for byte (storage type,
// shape, every element's bits).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/wsobj.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class FastPathTest : public DefnTest {
 protected:
  FastPathTest() : DefnTest(32u << 20) {}
  ~FastPathTest() override { fast_paths = FastPaths{}; }

  // The bytes of R's value from its size word to its end ("" when R has none).
  std::string bytes_of_r() {
    const wsoff o = value("R");
    if (o == 0) return "";
    const uint32_t n = obj_size(ws, o) - obj::size;
    return std::string(reinterpret_cast<const char*>(ws.p(o + obj::size)), n);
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

TEST_F(FastPathTest, ScanErrorsAgree) {
  lines({"X←1E308 1E308 1"});
  EXPECT_NE(same("R←+\\X", &FastPaths::scan).find("DOMAIN ERROR"), std::string::npos);
  lines({"X←'abc'"});
  EXPECT_NE(same("R←+\\X", &FastPaths::scan).find("DOMAIN ERROR"), std::string::npos);
}

}  // namespace
}  // namespace zolt::test
