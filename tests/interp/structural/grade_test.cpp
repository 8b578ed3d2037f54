// Grade: the merge through free space and the in-place heap sort give the
// same permutation, a stable one, for every kind of cell.
#include "interp/structural/grade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "interp/kernel/wsobj.h"
#include "support/dispatchkit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

constexpr uint8_t kGradeUp = 17, kGradeDown = 16;

class Grade : public WsTest {
 protected:
  Grade() : WsTest(4 * 1024 * 1024) {}
  ~Grade() override { set_grade_sort(GradeSort::Auto); }
  Val grade(GradeSort s, uint8_t k, const Val& r) {
    set_grade_sort(s);
    const Outcome o = call_monadic(ws, k, r);
    EXPECT_EQ(o.error, 0);
    return o.z;
  }
};

// The expected permutation: std::stable_sort of the positions by the cells.
std::vector<double> reference(const Val& r, bool down) {
  const size_t n = r.shape[0], cell = n ? r.v.size() / n : 0;
  std::vector<size_t> p(n);
  std::iota(p.begin(), p.end(), 0);
  const auto cells = [&](size_t a, size_t b) {
    return std::lexicographical_compare(r.v.begin() + a * cell, r.v.begin() + (a + 1) * cell,
                                        r.v.begin() + b * cell, r.v.begin() + (b + 1) * cell);
  };
  std::stable_sort(p.begin(), p.end(), [&](size_t a, size_t b) { return down ? cells(b, a) : cells(a, b); });
  return std::vector<double>(p.begin(), p.end());
}

TEST_F(Grade, MergeAndHeapSortAgreeWithAStableSort) {
  std::mt19937 g(7);
  const struct {
    uint8_t type;
    std::vector<uint32_t> shape;
    int range;
  } cases[] = {
      {T_INT, {3000}, 50},    {T_INT, {2000}, 1 << 30}, {T_FLT, {2500}, 40}, {T_INT, {700, 3}, 3},
      {T_FLT, {500, 2}, 4},   {T_BOOL, {600, 5}, 2},    {T_CHR, {900, 2}, 5}, {T_CHR, {1200}, 26},
  };
  for (const auto& c : cases) {
    size_t count = 1;
    for (uint32_t d : c.shape) count *= d;
    std::vector<double> v(count);
    for (auto& x : v) {
      const int k = int(g() % c.range) - (c.type == T_INT || c.type == T_FLT ? c.range / 2 : 0);
      x = c.type == T_FLT ? k / 4.0 : c.type == T_CHR ? 'a' + k : k;
    }
    const Val r = shaped(c.type, c.shape, v);
    for (uint8_t k : {kGradeUp, kGradeDown}) {
      std::vector<double> want = reference(r, k == kGradeDown);
      for (auto& x : want) x += 1;  // ⎕IO
      const Val merged = grade(GradeSort::Auto, k, r);
      const Val heaped = grade(GradeSort::Heap, k, r);
      EXPECT_EQ(merged.v, want) << int(c.type) << " " << int(k);
      EXPECT_EQ(heaped.v, want) << int(c.type) << " " << int(k);
    }
  }
  EXPECT_HEAP_OK(ws);
}

// Dyadic grade with a collating vector: characters compare by the position
// of their first occurrence in it, every absent character after all present
// ones and equal to the other absent ones, so that a later pair decides.
TEST_F(Grade, ACollatingVectorRanksCharactersAbsentOnesTie) {
  std::mt19937 g(11);
  for (int round = 0; round < 200; round++) {
    // Cells over a small alphabet, a collating vector that leaves some of
    // it out (and may repeat a character).
    const std::string alphabet = "abcdwxyz";
    std::string coll;
    const size_t clen = 1 + g() % 6;
    for (size_t i = 0; i < clen; i++) coll += alphabet[g() % alphabet.size()];
    const uint32_t n = 2 + g() % 30, cell = 1 + g() % 3;
    std::vector<double> v(size_t(n) * cell);
    for (auto& x : v) x = alphabet[g() % alphabet.size()];
    const Val r = cell == 1 ? vec(T_CHR, v) : shaped(T_CHR, {n, cell}, v);
    std::vector<double> ranked(v.size());
    for (size_t i = 0; i < v.size(); i++) {
      const size_t at = coll.find(char(v[i]));
      ranked[i] = at == std::string::npos ? 255 : double(at);
    }
    const Val rr = shaped(T_CHR, {n, cell}, ranked);
    for (uint8_t k : {kGradeUp, kGradeDown}) {
      std::vector<double> want = reference(rr, k == kGradeDown);
      for (auto& x : want) x += 1;
      for (GradeSort s : {GradeSort::Auto, GradeSort::Heap}) {
        set_grade_sort(s);
        const Outcome o = call_dyadic(ws, chars(coll), k, r);
        ASSERT_EQ(o.error, 0);
        EXPECT_EQ(o.z.v, want) << coll << " " << show(r) << " " << int(k);
      }
    }
  }
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
