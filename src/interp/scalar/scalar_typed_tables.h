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
// Entries without a row stay 0, which readers take as "no operation", and a code listed twice
// keeps its last label. Rows are indexed by code while prim_label takes the offset: P_PLUS is
// stored at 45 and read back from 180 >> 2. A code above 127 would fail to compile, as the tables
// are constexpr.
constexpr PrimTable make_prim_table(std::initializer_list<std::pair<PrimCode, uint32_t>> rows) {
  PrimTable t{};
  for (const auto& [code, label] : rows) t[code] = label;
  return t;
}
}  // namespace detail

// The label of the primitive at primitive offset `off` in table t.
constexpr uint32_t prim_label(const PrimTable& t, uint32_t off) { return t[(off >> 2) & 127]; }

// The same code has another meaning with one argument: P_PLUS is identity here but addition in the
// dyadic tables, and P_TIMES is signum.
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

// P_FLOOR and P_CEIL stand for minimum and maximum, P_MAG for residue and P_FACT for the binomial.
// P_DIV has no entry, since a quotient of integers need not be an integer.
inline constexpr PrimTable _prims_scalar_dyadic_i_ii = detail::make_prim_table({
    {P_FACT, DI_BINOM}, {P_FILL, DI_FILL}, {P_PLUS, DI_PLUS}, {P_TIMES, DI_TIMES},
    {P_FLOOR, DI_MIN}, {P_MAG, DI_RES}, {P_STAR, DI_POW}, {P_CEIL, DI_MAX},
    {P_MINUS, DI_MINUS},
});

// Adds division, logarithm and the circle functions to the integer set but has no P_FACT, so a
// float binomial finds no operation here.
inline constexpr PrimTable _prims_scalar_dyadic_f_ff = detail::make_prim_table({
    {P_LOG, DF_LOG}, {P_FILL, DF_FILL}, {P_DIV, DF_DIV}, {P_PLUS, DF_PLUS},
    {P_TIMES, DF_TIMES}, {P_FLOOR, DF_MIN}, {P_MAG, DF_RES}, {P_CIRCLE, DF_CIRCLE},
    {P_STAR, DF_POW}, {P_CEIL, DF_MAX}, {P_MINUS, DF_MINUS},
});

inline constexpr PrimTable _prims_scalar_dyadic_i_ff = detail::make_prim_table({
    {P_LT, TC_LT}, {P_LE, TC_LE}, {P_EQ, TC_EQ}, {P_GT, TC_GT}, {P_NE, TC_NE}, {P_GE, TC_GE},
});

// On single bits the relations are logic functions too, so they can be done a word at a time: ≠ is
// exclusive or, and a ≤ b is (not a) or b.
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

// Covers five of the nine primitives of _prims_scalar_dyadic_i_ii; P_FACT, P_FILL, P_MAG and
// P_STAR have element routines only.
inline constexpr PrimTable _prims_superopt_i_ii = detail::make_prim_table({
    {P_PLUS, SI_PLUS}, {P_TIMES, SI_TIMES}, {P_FLOOR, SI_MIN}, {P_CEIL, SI_MAX},
    {P_MINUS, SI_MINUS},
});

// P_LOG, P_FILL, P_MAG, P_CIRCLE and P_STAR are in _prims_scalar_dyadic_f_ff but have no
// whole-vector routine.
inline constexpr PrimTable _prims_superopt_f_ff = detail::make_prim_table({
    {P_DIV, SF_DIV}, {P_PLUS, SF_PLUS}, {P_TIMES, SF_TIMES}, {P_FLOOR, SF_MIN},
    {P_CEIL, SF_MAX}, {P_MINUS, SF_MINUS},
});

// The type tables: the typed kernel (a module-8 label, 0 for none) for a
// combination of storage types (5 boolean, 7 integer, 9 float, 11 character).
using TypeTable64 = std::array<uint16_t, 64>;
using TypeTable16 = std::array<uint16_t, 16>;

// Byte offsets into the tables, as the dispatch computes them; the entry is
// at offset / 2.
constexpr uint32_t xmnop_offset(uint32_t rtype, uint32_t ztype) { return 4 * rtype + ztype - 25; }
// Types are odd numbers from 5 to 11, so the result type moves the entry by 1, the left type by 4
// and the right type by 16. All 5 gives offset 0; all 11 gives 44 + 176 + 11 - 105 = 126, entry
// 63, the last.
constexpr uint32_t xdyop_offset(uint32_t ltype, uint32_t rtype, uint32_t ztype) {
  return 4 * ltype + 16 * rtype + ztype - 105;
}
// Argument type selects a group of four entries and result type the place within it: integer to
// float is 28 + 9 - 25 = 12, entry 6.
constexpr uint32_t xrdop_offset(uint32_t atype, uint32_t ztype) { return 4 * atype + ztype - 25; }

namespace detail {
constexpr TypeTable16 make_xmnoptab() {
  TypeTable16 t{};
  const auto set = [&](uint32_t r, uint32_t z, uint16_t label) { t[xmnop_offset(r, z) / 2] = label; };
  set(5, 5, L_xmnbb), set(5, 7, L_xmnbi), set(5, 9, L_xmnbf);
  set(7, 5, L_xmnxb), set(7, 7, L_xmnii), set(7, 9, L_xmnif);
  set(9, 5, L_xmnxb), set(9, 7, L_xmnfi), set(9, 9, L_xmnff);
  return t;
}
// Kernel names put the right type before the left: left integer, right boolean, integer result is
// xdybii, and the reverse is xdyibi. Float operands with a boolean result share xdyxxb whatever
// the other number type is.
constexpr TypeTable64 make_xdyoptab() {
  TypeTable64 t{};
  // (left, right, result)
  const auto set = [&](uint32_t l, uint32_t r, uint32_t z, uint16_t label) {
    t[xdyop_offset(l, r, z) / 2] = label;
  };
  set(5, 5, 5, L_xdybbb), set(5, 5, 7, L_xdybbi), set(5, 5, 9, L_xdybbf);
  set(7, 5, 5, L_xdybib), set(7, 5, 7, L_xdybii), set(7, 5, 9, L_xdybif);
  set(9, 5, 5, L_xdyxxb), set(9, 5, 9, L_xdybff);
  set(5, 7, 5, L_xdyibb), set(5, 7, 7, L_xdyibi), set(5, 7, 9, L_xdyibf);
  set(7, 7, 5, L_xdyiib), set(7, 7, 7, L_xdyiii), set(7, 7, 9, L_xdyiif);
  set(9, 7, 5, L_xdyxxb), set(9, 7, 9, L_xdyiff);
  set(5, 9, 5, L_xdyxxb), set(5, 9, 9, L_xdyfbf);
  set(7, 9, 5, L_xdyxxb), set(7, 9, 9, L_xdyfif);
  set(9, 9, 5, L_xdyxxb), set(9, 9, 9, L_xdyfff);
  // A character paired with a number, in either order, has a kernel only for a boolean result.
  for (uint32_t n : {5u, 7u, 9u}) set(11, n, 5, L_xdyfalse), set(n, 11, 5, L_xdyfalse);
  set(11, 11, 5, L_xdyccb);
  return t;
}
// Results are never narrower than the argument; boolean to float has no kernel either.
constexpr TypeTable16 make_xrdoptab() {
  TypeTable16 t{};
  const auto set = [&](uint32_t a, uint32_t z, uint16_t label) { t[xrdop_offset(a, z) / 2] = label; };
  set(5, 5, L_xrdbb), set(5, 7, L_xrdbi), set(7, 7, L_xrdii), set(7, 9, L_xrdif), set(9, 9, L_xrdff);
  return t;
}
}  // namespace detail

inline constexpr TypeTable16 _xmnoptab = detail::make_xmnoptab();
inline constexpr TypeTable64 _xdyoptab = detail::make_xdyoptab();
inline constexpr TypeTable16 _xrdoptab = detail::make_xrdoptab();

}  // namespace zolt
