// The index generator and the search primitives: index of, membership, find
// and without on every pair of kinds, ⎕IO and ⎕CT, and the hash and direct
// tables checked against the linear search on random arguments.
#include "interp/structural/search.h"

#include <gtest/gtest.h>

#include <random>

#include "interp/kernel/argument.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Rank 0, unlike ints({x}), which is a one-element vector. Several tests below turn on that
// difference.
Node I0(double x) { return leaf(scal(T_INT, x)); }
Node F(std::vector<double> v) { return leaf(vec(T_FLT, std::move(v))); }
Node B(std::vector<double> v) { return leaf(vec(T_BOOL, std::move(v))); }
Node M(std::vector<uint32_t> shape, std::vector<double> v) { return leaf(shaped(T_INT, std::move(shape), std::move(v))); }

// Each test starts from a workspace built by WsTest, here of 4 MB. ⎕IO, ⎕CT and flags changed
// inside a test stay changed for its remaining lines, so the order of the expectations matters.
class Search : public WsTest {
 protected:
  Search() : WsTest(4 * 1024 * 1024) {}
  // Stores a 16-bit ⎕IO straight into the value field of a symbol table entry, with no APL
  // assignment and so no range check on io.
  void set_io(uint16_t io) { ws.w32(symtab + 16 + se::value, io); }
};

TEST_F(Search, IndexGenerator) {
  // Results are compared as text: a type letter, then the shape in brackets, then the elements. A
  // vector shows no brackets and a scalar shows empty ones, so "I:" is an empty integer vector and
  // "I[]:2" an integer scalar.
  EXPECT_EQ(mon(ws, P_IOTA, I0(0)), "I:");
  EXPECT_EQ(mon(ws, P_IOTA, I0(3)), "I:1 2 3");
  // Any single element serves as the count, whatever its rank, and so does a float or boolean with
  // an integral value.
  EXPECT_EQ(mon(ws, P_IOTA, ints({3})), "I:1 2 3");
  EXPECT_EQ(mon(ws, P_IOTA, M({1, 1}, {2})), "I:1 2");
  EXPECT_EQ(mon(ws, P_IOTA, leaf(scal(T_FLT, 2.0))), "I:1 2");
  EXPECT_EQ(mon(ws, P_IOTA, leaf(scal(T_BOOL, 1))), "I:1");
  // A wrong number of elements is error 16. One element of the wrong kind, negative or fractional,
  // is error 12, and an axis is refused with 96.
  EXPECT_EQ(mon(ws, P_IOTA, ints({2, 3})), "ERROR 16");
  EXPECT_EQ(mon(ws, P_IOTA, ints({})), "ERROR 16");
  EXPECT_EQ(mon(ws, P_IOTA, str("a")), "ERROR 12");
  EXPECT_EQ(mon(ws, P_IOTA, I0(-1)), "ERROR 12");
  EXPECT_EQ(mon(ws, P_IOTA, leaf(scal(T_FLT, 2.5))), "ERROR 12");
  EXPECT_EQ(mon(ws, P_IOTA, nest({ints({1, 2})}, {})), "ERROR 12");
  EXPECT_EQ(mon(ws, P_IOTA, I0(3), axis1(1)), "ERROR 96");
  // Comes last because the new origin holds for the rest of the test.
  set_io(0);
  EXPECT_EQ(mon(ws, P_IOTA, I0(3)), "I:0 1 2");
  EXPECT_EQ(mon(ws, P_IOTA, I0(0)), "I:");
}

TEST_F(Search, ProgressionForIn) {
  // With :In to the left and a line start beneath the call, ⍳ gives a
  // progression vector: its length and its origin.
  push_primer(ws);
  push_node(ws, I0(4));
  push_fn(ws, P_IOTA);
  // Writes the token class byte and a byte of its value by hand, which sets up the context
  // described above without parsing a source line.
  ws.w8(tokcls.off, SC_BRANCH);
  ws.w8(tokcls.off + ent::value + 1, 0xF7);
  do_xmnop(ws);
  const wsoff z = ent_value(ws, ws[stktop]);
  EXPECT_EQ(obj_type(ws, z), T_PROG);
  EXPECT_EQ(obj_dim(ws, z, 0), 4u);
  EXPECT_EQ(ws.i32(obj_data(ws, z)), 1);
  // Clears the class byte again once the result has been checked.
  ws.w8(tokcls.off, 0);
}

TEST_F(Search, IndexOf) {
  EXPECT_EQ(dya(ws, str("abc"), P_IOTA, str("cxa")), "I:3 4 1");
  // The left argument must be a vector; a scalar or a matrix is refused even when it holds one
  // element.
  EXPECT_EQ(dya(ws, I0(5), P_IOTA, I0(5)), "ERROR 16");
  EXPECT_EQ(dya(ws, M({1, 1}, {5}), P_IOTA, I0(5)), "ERROR 16");
  // An element that is not found gives the position just past the end of the left argument. With
  // an empty left argument that is 0 + 1, hence 1 for both elements.
  EXPECT_EQ(dya(ws, ints({}), P_IOTA, ints({1, 2})), "I:1 1");
  EXPECT_EQ(dya(ws, ints({1, 2, 3}), P_IOTA, ints({})), "I:");
  EXPECT_EQ(dya(ws, ints({1, 2, 3}), P_IOTA, M({2, 2}, {3, 3, 3, 3})), "I[2 2]:3 3 3 3");
  EXPECT_EQ(dya(ws, ints({1, 2, 3}), P_IOTA, leaf(scal(T_FLT, 2.0000000000001))), "I[]:2");
  EXPECT_EQ(dya(ws, F({1, 2, 3}), P_IOTA, I0(2)), "I[]:2");
  EXPECT_EQ(dya(ws, nest({str("a"), I0(1)}), P_IOTA, I0(1)), "I[]:2");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_IOTA, str("1")), "I:3");
  // The 1 stands at positions 1 and 2, and the first is reported. The next line has no 0 on the
  // left, so 0 gives 2 + 1 = 3.
  EXPECT_EQ(dya(ws, B({1, 1, 0}), P_IOTA, B({0, 1})), "I:3 1");
  EXPECT_EQ(dya(ws, B({1, 1}), P_IOTA, B({0, 1})), "I:3 1");
  EXPECT_EQ(dya(ws, B({1, 0}), P_IOTA, ints({1, 2})), "I:1 3");
  // Nested items are compared whole: 3 4 is the second item, and 1 0 matches neither. The line
  // after shows that boolean 1 0 and integer 1 0 match despite their different storage.
  EXPECT_EQ(dya(ws, nest({ints({1, 2}), ints({3, 4})}), P_IOTA, nest({ints({3, 4}), B({1, 0})})), "I:2 3");
  EXPECT_EQ(dya(ws, nest({B({1, 0}), str("ab")}), P_IOTA, nest({str("ab"), ints({1, 0})})), "I:2 1");
  // A simple left argument finds only simple scalar items.
  EXPECT_EQ(dya(ws, ints({1, 2}), P_IOTA, nest({ints({1, 2}), I0(2)})), "I:3 2");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_IOTA, I0(2), axis1(1)), "ERROR 96");
  // Under ⎕CT.
  set_ct(ws, 1e-10);
  EXPECT_EQ(dya(ws, F({1.5, 2.0}), P_IOTA, F({2.0000000001, 1.5})), "I:2 1");
  // With ⎕CT 0 the comparison is exact, so 2.0000000001, found at 2 just before, is now missing
  // and gives 3.
  set_ct(ws, 0);
  EXPECT_EQ(dya(ws, F({1.5, 2.0}), P_IOTA, F({2.0000000001, 1.5})), "I:3 1");
  EXPECT_EQ(dya(ws, ints({1, 2, 3}), P_IOTA, leaf(scal(T_FLT, 2.0000000000001))), "I[]:4");
  // In origin 0 both hits and misses drop by one: the missing x gives 3, the length of the left
  // argument.
  set_io(0);
  EXPECT_EQ(dya(ws, str("abc"), P_IOTA, str("cxa")), "I:2 3 0");
}

TEST_F(Search, IndexOfTablesAgreeWithTheLinearSearch) {
  // 200 distinct integers with duplicates and 0, against 10000.
  std::vector<double> l, r;
  // 37 and 150 have no common factor, so the first 150 elements take each value from -20 to 129
  // once and the last 50 repeat the first 50. A table that kept the later of two duplicates would
  // fail here.
  for (int i = 0; i < 200; i++) l.push_back((i * 37) % 150 - 20);
  // Values run from -100 to 299, so there are misses on both sides of the left argument's range as
  // well as hits.
  for (int i = 0; i < 10000; i++) r.push_back((i * 7919) % 400 - 100);
  const std::string hashed = dya(ws, ints(l), P_IOTA, ints(r));
  std::string want = "I:";
  for (size_t j = 0; j < r.size(); j++) {
    // std::find stops at the first occurrence and returns end() for a miss, so p + 1 is 201 for an
    // absent value. The first right element, -100, is such a case.
    size_t p = std::find(l.begin(), l.end(), r[j]) - l.begin();
    want += (j ? " " : "") + std::to_string(p + 1);
  }
  EXPECT_EQ(hashed, want);
}

// The result is boolean and takes the shape of the left argument, while the right one may have any
// shape, a scalar included.
TEST_F(Search, Membership) {
  EXPECT_EQ(dya(ws, ints({2, 3}), P_EPSILON, ints({1, 2})), "B:1 0");
  EXPECT_EQ(dya(ws, str("ab"), P_EPSILON, leaf(scal(T_CHR, 'b'))), "B:0 1");
  EXPECT_EQ(dya(ws, nest({ints({1, 2}), ints({3, 4})}), P_EPSILON, nest({ints({3, 4})}, {})), "B:0 1");
  EXPECT_EQ(dya(ws, M({2, 2}, {1, 2, 3, 4}), P_EPSILON, I0(4)), "B[2 2]:0 0 0 1");
  EXPECT_EQ(dya(ws, ints({}), P_EPSILON, ints({1})), "B:");
  EXPECT_EQ(dya(ws, ints({1}), P_EPSILON, ints({})), "B:0");
  EXPECT_EQ(dya(ws, F({1, 2.5}), P_EPSILON, B({1})), "B:1 0");
  EXPECT_EQ(dya(ws, B({1, 0, 1}), P_EPSILON, B({1, 1})), "B:1 0 1");
  // A simple scalar inside a nested argument still matches a number in a simple one, but the item
  // 'ab' cannot. The next line is the same case with the sides exchanged.
  EXPECT_EQ(dya(ws, nest({I0(1), str("ab")}), P_EPSILON, ints({1, 2})), "B:1 0");
  EXPECT_EQ(dya(ws, ints({1, 2}), P_EPSILON, nest({I0(1), ints({1, 2})})), "B:1 0");
  EXPECT_EQ(dya(ws, str("a1"), P_EPSILON, ints({1})), "B:0 0");
  EXPECT_EQ(dya(ws, ints({1}), P_EPSILON, ints({1}), axis1(1)), "ERROR 96");
}

// The result has the shape of the right argument, with a 1 where an occurrence of the left one
// begins. An empty pattern, or one longer than the right argument, gives all zeros.
TEST_F(Search, Find) {
  EXPECT_EQ(dya(ws, str("ab"), P_FIND, str("abcab")), "B:1 0 0 1 0");
  EXPECT_EQ(dya(ws, str(""), P_FIND, str("abc")), "B:0 0 0");
  EXPECT_EQ(dya(ws, str("abcd"), P_FIND, str("ab")), "B:0 0");
  // The rows on the right are 1 2 1, 3 4 3 and 1 2 9. The 1 2 in the last row has no row beneath
  // it to hold 3 4, so only the top left corner is marked.
  EXPECT_EQ(dya(ws, M({2, 2}, {1, 2, 3, 4}), P_FIND, M({3, 3}, {1, 2, 1, 3, 4, 3, 1, 2, 9})),
            "B[3 3]:1 0 0 0 0 0 0 0 0");
  EXPECT_EQ(dya(ws, M({2, 2}, {1, 2, 3, 4}), P_FIND, M({3, 4}, {1, 2, 1, 2, 3, 4, 3, 4, 1, 2, 1, 2})),
            "B[3 4]:1 0 1 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(dya(ws, M({2, 4}, {1, 2, 3, 4, 5, 6, 7, 8}),
                P_FIND, M({2, 8}, {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8})),
            "B[2 8]:1 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0");
  // L aligned on R's last axes; L of higher rank finds nothing.
  EXPECT_EQ(dya(ws, ints({3, 4}), P_FIND, M({2, 3}, {3, 4, 0, 1, 3, 4})), "B[2 3]:1 0 0 0 1 0");
  EXPECT_EQ(dya(ws, M({1, 1}, {3}), P_FIND, ints({3, 3})), "B:0 0");
  // A scalar R: the match of the two.
  EXPECT_EQ(dya(ws, I0(3), P_FIND, I0(3)), "B[]:1");
  // A one-element vector does not match a scalar, since their ranks differ.
  EXPECT_EQ(dya(ws, ints({3}), P_FIND, I0(3)), "B[]:0");
  // Kinds: tolerant numbers, nested items, characters against numbers.
  EXPECT_EQ(dya(ws, F({1.0000000000001, 2}), P_FIND, ints({0, 1, 2, 1, 2})), "B:0 1 0 1 0");
  EXPECT_EQ(dya(ws, nest({ints({1}), str("ab")}), P_FIND, nest({str("ab"), ints({1}), str("ab")})), "B:0 1 0");
  EXPECT_EQ(dya(ws, str("1"), P_FIND, ints({1})), "B:0");
  EXPECT_EQ(dya(ws, nest({ints({1}), str("ab")}), P_FIND, ints({1, 2})), "B:0 0");
  EXPECT_EQ(dya(ws, ints({2}), P_FIND, nest({I0(1), I0(2), str("ab")})), "B:0 1 0");
}

TEST_F(Search, Without) {
  EXPECT_EQ(dya(ws, ints({1, 2, 3, 2}), P_TILDE, I0(2)), "I:1 3");
  // A scalar left argument comes back as a one-element vector, but with an empty right argument,
  // as on the next line, it keeps its rank.
  EXPECT_EQ(dya(ws, I0(5), P_TILDE, I0(3)), "I:5");
  EXPECT_EQ(dya(ws, I0(5), P_TILDE, ints({})), "I[]:5");
  EXPECT_EQ(dya(ws, ints({}), P_TILDE, I0(5)), "I:");
  EXPECT_EQ(dya(ws, M({2, 2}, {1, 1, 1, 1}), P_TILDE, I0(1)), "ERROR 16");
  EXPECT_EQ(dya(ws, nest({ints({1, 2}), ints({3, 4})}), P_TILDE, nest({ints({1, 2})}, {})), "N(I:3 4)");
  // Once 'ab' is removed only simple scalars remain, so the result is a simple integer vector. In
  // the next line the right argument is two separate characters, neither of which matches the item
  // 'ab', and nothing is removed.
  EXPECT_EQ(dya(ws, nest({I0(1), str("ab"), I0(2)}), P_TILDE, nest({str("ab")}, {})), "I:1 2");
  EXPECT_EQ(dya(ws, nest({I0(1), str("ab"), I0(2)}), P_TILDE, str("ab")), "N(I[]:1 C:'ab' I[]:2)");
  EXPECT_EQ(dya(ws, str("mississippi"), P_TILDE, str("sp")), "C:'miiii'");
  EXPECT_EQ(dya(ws, F({1.5, 2, 3}), P_TILDE, ints({2})), "F:1.5 3");
  // Booleans kept are packed afresh: 35 ones out of 70 alternating bits.
  std::vector<double> bits;
  std::string want = "B:";
  // The ones stand at even offsets, so each bit kept moves to a new position in the result.
  for (int i = 0; i < 70; i++) bits.push_back(i % 2 == 0);
  for (int i = 0; i < 35; i++) want += std::string(i ? " " : "") + "1";
  EXPECT_EQ(dya(ws, B(bits), P_TILDE, I0(0)), want);
  EXPECT_EQ(dya(ws, ints({1}), P_TILDE, ints({1}), axis1(1)), "ERROR 96");
  ws[eflags2] |= 0x01;  // a selective specification is being evaluated
  EXPECT_EQ(dya(ws, ints({1}), P_TILDE, ints({1})), "ERROR 12");
  // Clears this one bit and leaves the other flags in the byte as they were.
  ws[eflags2] &= uint8_t(~0x01);
}

// Random arguments of every kind: the tables and the linear search agree.
class RandomSearch : public Search {
 protected:
  // The fixed seed makes a failing trial repeatable. All arguments draw from this one generator,
  // so an added or removed draw changes every later trial.
  std::mt19937 rng{12345};
  int pick(int n) { return int(rng() % uint32_t(n)); }

  Node random_int(int n, int range) {
    std::vector<double> v;
    // Shifting by a third of the range mixes signs: range 10 gives -3 to 6. With 2000000000 the
    // values run from -666666666 to 1333333333, which still fits 32 bits.
    for (int i = 0; i < n; i++) v.push_back(pick(range) - range / 3);
    return ints(v);
  }
  Node random_chr(int n) {
    std::string s;
    // About half the characters come from a to f, so that repeats and hits are common; the others
    // may be any byte value.
    for (int i = 0; i < n; i++) s += char(pick(2) ? 'a' + pick(6) : pick(256));
    return str(s);
  }
  Node random_item(int depth) {
    // The nesting case can be drawn only while depth exceeds 1, which ends the recursion: from
    // depth 3 at most two levels of pairs are built.
    switch (pick(depth > 1 ? 8 : 7)) {
      case 0: return I0(pick(4));
      case 1: return leaf(scal(T_BOOL, pick(2)));
      // The offset of 1e-15 yields numbers such as 1 and 1 + 1e-15, which differ in their bits but
      // are equal under a small ⎕CT.
      case 2: return leaf(scal(T_FLT, pick(4) + (pick(2) ? 1e-15 : 0)));
      case 3: return leaf(scal(T_CHR, 'a' + pick(3)));
      case 4: {
        std::vector<double> v;
        const int n = pick(3);
        for (int i = 0; i < n; i++) v.push_back(pick(2));
        return pick(2) ? B(v) : ints(v);  // booleans and integers that match
      }
      case 5: {
        std::vector<double> v;
        const int n = pick(3);
        for (int i = 0; i < n; i++) v.push_back(pick(2) + (pick(3) ? 0 : 1e-14));
        return F(v);
      }
      case 6: return random_chr(pick(3));
      default: return nest({random_item(depth - 1), random_item(depth - 1)});
    }
  }
  Node random_nested(int n, bool floats) {
    std::vector<Node> items;
    for (int i = 0; i < n; i++) {
      Node it = random_item(3);
      // Looks at the item itself only; floats inside a nested item stay.
      if (!floats && !it.nested && (it.simple.type == T_FLT)) it = random_chr(2);
      items.push_back(it);
    }
    return nest(items);
  }
  Node random_of(int kind, int n) {
    switch (kind) {
      case 0: return random_int(n, 10);
      case 1: return random_int(n, 2000000000);
      case 2: return random_chr(n);
      case 3: {
        std::vector<double> v;
        for (int i = 0; i < n; i++) v.push_back(pick(2));
        return B(v);
      }
      case 4: return random_nested(n, false);
      case 5: return random_nested(n, true);
      default: {
        std::vector<double> v;
        for (int i = 0; i < n; i++) v.push_back(pick(5) * 0.5 + (pick(4) ? 0 : 1e-15));
        return F(v);
      }
    }
  }
  // The search on argl and argr by the given path, the result described.
  std::string search(bool iota, SearchPath path, const Node& l, const Node& r) {
    // Both tops are saved so that the search can be undone completely at the end.
    const wsoff reset = ws[stktop], heap = ws[heaptop];
    // The right argument goes first, which leaves the left one on top of the stack and the right
    // one a single entry above it in address, where the two xopafx calls expect them.
    push_node(ws, r);
    push_node(ws, l);
    xopafx(AM_NOTEST, argl, ws[stktop], ws);
    xopafx(AM_NOTEST, argr, ws[stktop] + ent::SIZE, ws);
    if (iota)
      iotad_path(path, ws);
    else
      membership_path(path, ws);
    // The result must be turned into text before the heap top is put back, because it lives in the
    // space given up there.
    const std::string z = describe(ws, ent_value(ws, ws[stktop]));
    EXPECT_HEAP_OK(ws);
    // Dropping the operands and the result lets thousands of searches run in one workspace.
    ws[stktop] = reset;
    ws[heaptop] = heap;
    return z;
  }
};

TEST_F(RandomSearch, TablesAndLinearSearchAgree) {
  int compared = 0;
  for (int trial = 0; trial < 3000; trial++) {
    const int kind = trial % 7;
    // The left length is 1 to 60, but 0 to 59 in every fifth trial, which lets in empty left
    // arguments. As 5 and 7 have no common factor, these trials fall on all seven kinds in turn.
    const int n = pick(60) + (trial % 5 == 0 ? 0 : 1), m = pick(60) + 1;
    const Node l = random_of(kind, n), r = random_of(kind, m);
    for (bool iota : {true, false}) {
      const std::string table = search(iota, SearchPath::Table, l, r);
      const std::string linear = search(iota, SearchPath::Linear, l, r);
      // ASSERT_EQ leaves the test at the first difference, so the messages name one trial rather
      // than a long run of failures.
      ASSERT_EQ(table, linear) << "trial " << trial << " kind " << kind << (iota ? " ⍳" : " ∊");
      compared++;
    }
  }
  EXPECT_EQ(compared, 6000);
}

TEST_F(RandomSearch, LargeIntegerArgumentsTakeTheHashByTheirSize) {
  for (int trial = 0; trial < 20; trial++) {
    // Odd trials draw from -100 to 199, which gives many duplicates and hits; even ones spread
    // over two billion values, so nearly every search misses. Both arguments have 500 to 999
    // elements, and the Auto path chooses the method itself.
    const Node l = random_int(500 + pick(500), trial % 2 ? 300 : 2000000000);
    const Node r = random_int(500 + pick(500), trial % 2 ? 300 : 2000000000);
    for (bool iota : {true, false})
      ASSERT_EQ(search(iota, SearchPath::Auto, l, r), search(iota, SearchPath::Linear, l, r)) << trial;
  }
}

}  // namespace
}  // namespace zolt::test
