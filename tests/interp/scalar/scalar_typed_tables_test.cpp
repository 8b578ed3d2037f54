// The typed primitive tables: size and known rows.
#include "interp/scalar/scalar_typed_tables.h"

#include <gtest/gtest.h>

namespace zolt {
namespace {

TEST(TypedTables, SizeAndKnownRows) {
  // Checked while compiling, so a table of any other size stops the build before a row is looked
  // up.
  static_assert(_prims_superopt_i_ii.size() == 128);
  EXPECT_EQ(prim_label(_prims_superopt_i_ii, primoff(P_PLUS)), 0x1120u);
  EXPECT_EQ(prim_label(_prims_superopt_i_ii, primoff(P_TIMES)), 0x111fu);
  // Zero means the table has no entry for the primitive, the same reading the count below relies
  // on; divide is absent here but present in the next table.
  EXPECT_EQ(prim_label(_prims_superopt_i_ii, primoff(P_DIV)), 0u);
  EXPECT_EQ(prim_label(_prims_superopt_f_ff, primoff(P_DIV)), 0x1197u);
  EXPECT_EQ(prim_label(_prims_superopt_b_ii, primoff(P_GE)), 0x1126u);
  EXPECT_EQ(prim_label(_prims_scalar_dyadic_b_bb, primoff(P_NOR)), 0x1112u);
  EXPECT_EQ(prim_label(_prims_scalar_dyadic_b_bb, primoff(P_LE)), 0x1118u);
  EXPECT_EQ(prim_label(_prims_scalar_dyadic_i_ff, primoff(P_GT)), 0x117du);
  EXPECT_EQ(prim_label(_prims_scalar_dyadic_i_ii, primoff(P_FACT)), 0x119au);
  EXPECT_EQ(prim_label(_prims_scalar_dyadic_f_ff, primoff(P_CIRCLE)), 0x118bu);
  EXPECT_EQ(prim_label(_prims_scalar_monadic_i_i, primoff(P_ROLL)), 0x1000u);
  EXPECT_EQ(prim_label(_prims_scalar_monadic_f_f, primoff(P_DIV)), 0x1196u);
  EXPECT_EQ(prim_label(_prims_scalar_relational_integer, primoff(P_NE)), 0x111au);
  // Counts the nonzero slots, so a stray or lost entry shows up even in rows not looked up above;
  // one added and one dropped together would still give 10.
  int entries = 0;
  for (uint32_t v : _prims_scalar_dyadic_b_bb) entries += v != 0;
  EXPECT_EQ(entries, 10);
}

}  // namespace
}  // namespace zolt
