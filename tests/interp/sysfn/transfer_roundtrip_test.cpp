// Random values of every storage type, shape and depth through the transfer
// forms, overlays and the bits of ⎕DR: each comes back identical.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

class RoundTrip : public DefnTest {
 protected:
  RoundTrip() : DefnTest(8 << 20) {}

  // A shape: rank 0 to 3 (to 2 when `small`), dimensions from a few small
  // ones with 0 and 1.
  std::string shape(int& count, bool small = false) {
    static constexpr int kDims[] = {0, 1, 2, 3, 5, 7};
    const int rank = int(g() % (small ? 3 : 4));
    std::string s = rank == 0 ? "(⍳0)" : "";
    count = 1;
    for (int i = 0; i < rank; i++) {
      const int d = kDims[g() % (small ? 4 : 6)];
      s += (i ? " " : "") + std::to_string(d);
      count *= d;
    }
    return s;
  }

  // An expression of a simple array of storage type t (0 boolean, 1
  // integer, 2 floating, 3 character), made by roll, not by the forms.
  std::string simple(int t) {
    int count;
    const std::string s = shape(count);
    const std::string n = std::to_string(count == 0 ? 1 : count);
    std::string gen;
    switch (t) {
      case 0: gen = "1=?" + n + "⍴2"; break;
      case 1: gen = "(?" + n + "⍴2000000000)-1000000000"; break;
      case 2:
        gen = "(¯1*?" + n + "⍴2)×((?" + n + "⍴1000000)÷?" + n + "⍴999983)×10*(?" + n + "⍴600)-300";
        break;
      default: gen = "⎕AF ¯1+?" + n + "⍴256"; break;
    }
    return "(" + s + "⍴" + gen + ")";
  }

  // An expression of any value, nested to `depth` more levels.
  std::string value(int depth) {
    if (depth == 0 || g() % 3 == 0) return simple(int(g() % 4));
    switch (g() % 4) {
      case 0: return "(⊂" + value(depth - 1) + ")";
      case 1: return "(0⍴⊂" + value(depth - 1) + ")";
      case 2: {
        int count;
        const std::string s = shape(count, true);
        return "(" + s + "⍴" + value(depth - 1) + " " + value(depth - 1) + ")";
      }
      default: {
        std::string e = "(";
        const int items = 2 + int(g() % 3);
        for (int i = 0; i < items; i++) e += (i ? " " : "") + value(depth - 1);
        return e + ")";
      }
    }
  }

  // Whether two objects hold the same value bit for bit: type, shape, data
  // (booleans up to the last element), items and stored prototypes.
  bool same_object(wsoff a, wsoff b) {
    if (obj_type(ws, a) != obj_type(ws, b) || obj_r4(ws, a) != obj_r4(ws, b)) return false;
    if (std::memcmp(ws.p(a + obj::dims), ws.p(b + obj::dims), obj_r4(ws, a)) != 0) return false;
    const uint64_t n = obj_count(ws, a);
    const wsoff da = obj_data(ws, a), db = obj_data(ws, b);
    switch (obj_type(ws, a)) {
      case T_NEST:
        for (uint64_t i = 0; i < n; i++)
          if (!same_object(nested_item(ws, a, i), nested_item(ws, b, i))) return false;
        break;
      case T_BOOL:
        for (uint64_t i = 0; i < n; i++)
          if (get_bit(uint32_t(i), da, ws) != get_bit(uint32_t(i), db, ws)) return false;
        break;
      default:
        if (std::memcmp(ws.p(da), ws.p(db), n * get_inc(obj_type(ws, a))) != 0) return false;
    }
    if (n == 0 && has_prototype(ws, a) != has_prototype(ws, b)) return false;
    return n != 0 || !has_prototype(ws, a) || same_object(stored_prototype(ws, a), stored_prototype(ws, b));
  }
  wsoff value(std::string_view name) { return DefnTest::value(name); }

  std::mt19937 g{20240611};
};

TEST_F(RoundTrip, RandomValuesComeBackThroughTransferFormsOverlaysAndDr) {
  int tested = 0;
  for (int k = 0; k < 1000; k++) {
    const std::string v = value(3);
    const std::string made = run("V←" + v);
    if (made.rfind("WS FULL", 0) == 0) continue;  // too large for the workspace
    tested++;
    ASSERT_EQ(made, "") << v;
    ASSERT_EQ(run("K←V"), "");
    const bool simple = run("⎕DR V") != "6\n";
    SCOPED_TRACE(v);

    // Form 2 for every value, form 1 for simple ones.
    for (int form = 1; form <= 2; form++) {
      if (form == 1 && !simple) {
        EXPECT_EQ(run("⍴1 ⎕TF 'V'"), "0\n");
        continue;
      }
      const std::string f = std::to_string(form);
      ASSERT_EQ(run("T←" + f + " ⎕TF 'V'"), "");
      ASSERT_EQ(run("V←0"), "");
      ASSERT_EQ(run("R←" + f + " ⎕TF T"), "");
      EXPECT_EQ(run("(K≡V),(,'V')≡R"), "1 1\n") << "form " << form;
    }

    // An overlay keeps the object bit for bit.
    ASSERT_EQ(run("V←K"), "");
    ASSERT_EQ(run("O←0 ⎕OV 'V'"), "");
    ASSERT_EQ(run("V←0"), "");
    ASSERT_EQ(run("R←2 ⎕OV O"), "");
    EXPECT_TRUE(same_object(value("V"), value("K")));

    // ⎕DR to a type no wider, and back: the same bits and type (a scalar
    // comes back as a one-item vector).
    if (simple) {
      for (int t = 1; t <= 4; t++) {
        static constexpr int kBits[] = {0, 1, 32, 64, 8};
        const int src = std::stoi(run("⎕DR K"));
        if (kBits[t] > kBits[src]) continue;
        const std::string back = "(⎕DR K) ⎕DR " + std::to_string(t) + " ⎕DR K";
        EXPECT_EQ(run("((⎕DR K)=⎕DR B),(K≡B)∨(0=⍴⍴K)^(,K)≡B←" + back), "1 1\n")
            << "type " << t;
      }
    }
    EXPECT_HEAP_OK(ws);
  }
  EXPECT_GT(tested, 950) << "values that fitted";
}

}  // namespace
}  // namespace zolt::test
