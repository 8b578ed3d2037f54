// The typed primitive tables: for each scalar primitive (indexed by its
// internal code, read at the primitive offset), the operation a typed loop
// performs, or 0 when the loop has none. The typed kernels read them; the
// scalar dispatch reads the same tables.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "interp/scalar/scalar_labels.h"

namespace zolt {

using PrimTable = std::array<uint32_t, 128>;

namespace detail {
constexpr PrimTable make_prim_table(std::initializer_list<std::pair<PrimCode, uint32_t>> rows) {
  PrimTable t{};
  for (const auto& [code, label] : rows) t[code] = label;
  return t;
}
}  // namespace detail

// The label of the primitive at primitive offset `off` in table t.
constexpr uint32_t prim_label(const PrimTable& t, uint32_t off) { return t[(off >> 2) & 127]; }

inline constexpr PrimTable _prims_scalar_monadic_i_i = detail::make_prim_table({
    {P_FACT, MI_FACT}, {P_FILL, MI_FILL}, {P_PLUS, MI_IDENT}, {P_TIMES, MI_SIGNUM},
    {P_FLOOR, MI_FLOOR}, {P_MAG, MI_MAG}, {P_ROLL, MI_ROLL}, {P_CEIL, MI_CEIL},
    {P_MINUS, MI_NEG},
});

inline constexpr PrimTable _prims_scalar_monadic_f_f = detail::make_prim_table({
    {P_LOG, MF_LOG}, {P_FILL, MF_FILL}, {P_DIV, MF_RECIP}, {P_PLUS, MF_IDENT},
    {P_TIMES, MF_SIGNUM}, {P_FLOOR, MF_FLOOR}, {P_MAG, MF_MAG}, {P_CIRCLE, MF_PITIMES},
    {P_STAR, MF_EXP}, {P_ROLL, MF_ROLL}, {P_CEIL, MF_CEIL}, {P_MINUS, MF_NEG},
});

inline constexpr PrimTable _prims_scalar_dyadic_i_ii = detail::make_prim_table({
    {P_FACT, DI_BINOM}, {P_FILL, DI_FILL}, {P_PLUS, DI_PLUS}, {P_TIMES, DI_TIMES},
    {P_FLOOR, DI_MIN}, {P_MAG, DI_RES}, {P_STAR, DI_POW}, {P_CEIL, DI_MAX},
    {P_MINUS, DI_MINUS},
});

inline constexpr PrimTable _prims_scalar_dyadic_f_ff = detail::make_prim_table({
    {P_LOG, DF_LOG}, {P_FILL, DF_FILL}, {P_DIV, DF_DIV}, {P_PLUS, DF_PLUS},
    {P_TIMES, DF_TIMES}, {P_FLOOR, DF_MIN}, {P_MAG, DF_RES}, {P_CIRCLE, DF_CIRCLE},
    {P_STAR, DF_POW}, {P_CEIL, DF_MAX}, {P_MINUS, DF_MINUS},
});

inline constexpr PrimTable _prims_scalar_dyadic_i_ff = detail::make_prim_table({
    {P_LT, TC_LT}, {P_LE, TC_LE}, {P_EQ, TC_EQ}, {P_GT, TC_GT}, {P_NE, TC_NE}, {P_GE, TC_GE},
});

inline constexpr PrimTable _prims_scalar_dyadic_b_bb = detail::make_prim_table({
    {P_NOR, BB_NOR}, {P_NAND, BB_NAND}, {P_LT, BB_LT}, {P_LE, BB_LE}, {P_EQ, BB_EQ},
    {P_GT, BB_GT}, {P_OR, BB_OR}, {P_AND, BB_AND}, {P_NE, BB_NE}, {P_GE, BB_GE},
});

inline constexpr PrimTable _prims_scalar_relational_integer = detail::make_prim_table({
    {P_LT, RI_LT}, {P_LE, RI_LE}, {P_EQ, RI_EQ}, {P_GT, RI_GT}, {P_NE, RI_NE}, {P_GE, RI_GE},
});

inline constexpr PrimTable _prims_superopt_b_ii = detail::make_prim_table({
    {P_LT, SB_LT}, {P_LE, SB_LE}, {P_EQ, SB_EQ}, {P_GT, SB_GT}, {P_NE, SB_NE}, {P_GE, SB_GE},
});

inline constexpr PrimTable _prims_superopt_i_ii = detail::make_prim_table({
    {P_PLUS, SI_PLUS}, {P_TIMES, SI_TIMES}, {P_FLOOR, SI_MIN}, {P_CEIL, SI_MAX},
    {P_MINUS, SI_MINUS},
});

inline constexpr PrimTable _prims_superopt_f_ff = detail::make_prim_table({
    {P_DIV, SF_DIV}, {P_PLUS, SF_PLUS}, {P_TIMES, SF_TIMES}, {P_FLOOR, SF_MIN},
    {P_CEIL, SF_MAX}, {P_MINUS, SF_MINUS},
});

}  // namespace zolt
