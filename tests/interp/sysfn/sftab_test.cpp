// The system-function name table, its flag words and its lookup.
#include <gtest/gtest.h>

#include <algorithm>

#include "interp/sysfn/sftab.h"
#include "support/apltext.h"

namespace zolt::test {
namespace {

std::string row_text(int row) {
  itext t;
  for (uint8_t c : _sftab[row])
    if (c != 0) t.push_back(c);
  return uni(t);
}

NameRow typed(const char* utf8) {
  NameRow r{};
  const itext t = apl(utf8);
  std::copy(t.begin(), t.end(), r.begin());
  return r;
}

TEST(SystemFunctionTable, RowsAndFlags) {
  ASSERT_EQ(_sftab.size(), 131u);
  ASSERT_EQ(_sfflags.size(), 131u);
  EXPECT_EQ(row_text(0), "⎕LC");
  EXPECT_EQ(row_text(9), "⎕a");
  EXPECT_EQ(row_text(22), "⎕y");
  EXPECT_EQ(row_text(35), "⎕FX");
  EXPECT_EQ(row_text(51), "⎕1421");
  EXPECT_EQ(row_text(73), "⎕NREPLACE");
  EXPECT_EQ(row_text(130), "⎕SYMB");
  EXPECT_EQ(std::count(_sfflags.begin(), _sfflags.end(), 0), 51);
  EXPECT_EQ(_sfflags[35], 3);   // ⎕FX
  EXPECT_EQ(_sfflags[84], 5);   // ⎕NTYPE
  EXPECT_EQ(_sfflags[126], 7);  // ⎕CHART
  EXPECT_EQ(_sfflags[125], 3);  // ⎕SQL
  EXPECT_EQ(_sfflags[62], 0);   // ⎕TIME
}

TEST(SystemFunctionTable, LookupFoldsCaseExceptForTheSmallA) {
  EXPECT_EQ(sftab_find(typed("⎕fx")), 35);
  EXPECT_EQ(sftab_find(typed("⎕Fx")), 35);
  EXPECT_EQ(sftab_find(typed("⎕a")), 9);
  EXPECT_EQ(sftab_find(typed("⎕A")), 8);
  EXPECT_EQ(sftab_find(typed("⎕b")), 10);  // the row of ⎕b is never reached
  EXPECT_EQ(sftab_find(typed("⎕y")), -1);
  EXPECT_EQ(sftab_find(typed("⎕wssize")), 129);
  EXPECT_EQ(sftab_find(typed("⎕XYZ")), -1);
}

}  // namespace
}  // namespace zolt::test
