// The parser's tables, transcribed as data.
#include "interp/kernel/parser_tables.h"

#include <initializer_list>

namespace zolt {

namespace {

// A run of one-byte codes [first, last] of one class.
struct CodeRun {
  uint8_t first, last, cls;
};

constexpr CodeRun kOptranRuns[] = {
    {0, 0, 15},     {1, 5, 12},     {8, 8, 12},     {7, 7, 0},      {9, 9, 0},
    {11, 12, 0},    {14, 25, 0},    {30, 31, 0},    {35, 38, 0},    {40, 45, 0},
    {61, 62, 0},    {64, 70, 0},    {73, 74, 0},    {77, 90, 0},    {92, 92, 0},
    {94, 95, 0},    {103, 103, 0},  {105, 105, 0},  {111, 111, 0},  {124, 126, 0},
    {26, 27, 7},    {47, 47, 7},    {63, 63, 7},    {29, 29, 14},   {76, 76, 14},
    {33, 33, 18},   {34, 34, 5},    {39, 39, 4},    {46, 46, 11},   {48, 52, 3},
    {93, 93, 3},    {97, 102, 3},   {112, 123, 3},  {58, 58, 16},   {59, 59, 17},
    {60, 60, 6},    {91, 91, 2},
};

consteval std::array<uint8_t, 128> make_optran() {
  std::array<uint8_t, 128> t{};
  for (auto& c : t) c = kNoClass;
  for (const CodeRun& r : kOptranRuns)
    for (int c = r.first; c <= r.last; c++) t[c] = r.cls;
  return t;
}

// A run of `_syntab` cells: row, columns [first, last], label.
struct Cells {
  uint8_t row, first, last;
  uint32_t label;
};

constexpr Cells kSyntabCells[] = {
    // row 0: primitive function on top
    {0, 1, 1, A_MNPRIM}, {0, 2, 2, A_SYNTAX21}, {0, 3, 4, A_SYNTAX22}, {0, 5, 6, A_SYNTAX21},
    {0, 7, 7, A_RDCE}, {0, 9, 9, A_AXIS}, {0, 10, 10, A_PRODRES}, {0, 18, 18, A_EACH},
    {0, 19, 19, A_UMNOP},
    // row 1: value on top
    {1, 0, 0, A_LARG}, {1, 1, 1, A_NEST}, {1, 3, 3, A_SYNTAX22}, {1, 6, 6, A_SHIFT},
    {1, 7, 7, A_RDCE}, {1, 8, 8, A_LARG}, {1, 9, 9, A_INDEX}, {1, 10, 11, A_SYNTAX22},
    {1, 18, 18, A_SYNTAX22}, {1, 19, 19, A_UMNOP}, {1, 21, 21, A_LARG},
    // row 2: assignment arrow on top
    {2, 0, 20, A_SYNTAX22}, {2, 22, 23, A_SYNTAX22}, {2, 1, 1, A_ASGN},
    // row 3: branch arrow or control keyword on top
    {3, 1, 1, A_BRNCH}, {3, 2, 7, A_SYNTAX22}, {3, 9, 11, A_SYNTAX22}, {3, 18, 18, A_SYNTAX22},
    // row 4: right index bracket on top
    {4, 0, 8, A_SHIFT}, {4, 9, 9, A_SYNTAX22}, {4, 10, 11, A_SHIFT}, {4, 18, 22, A_SHIFT},
    // row 5: right parenthesis on top
    {5, 0, 11, A_SHIFT}, {5, 18, 22, A_SHIFT},
    // row 6: semicolon on top
    {6, 1, 1, A_SHIFT}, {6, 2, 3, A_SYNTAX22}, {6, 4, 6, A_SHIFT}, {6, 7, 7, A_SYNTAX22},
    {6, 9, 11, A_SYNTAX22}, {6, 18, 18, A_SYNTAX22},
    // row 7: reduction-type operator on top
    {7, 1, 1, A_SHIFT}, {7, 2, 7, A_SYNTAX22}, {7, 9, 9, A_AXIS}, {7, 10, 10, A_PRODRES},
    {7, 11, 11, A_SYNTAX22}, {7, 18, 18, A_EACH}, {7, 19, 19, A_UMNOP},
    // row 8: defined or system function name on top
    {8, 1, 1, A_XMNFN}, {8, 2, 2, A_SYNTAX23}, {8, 3, 3, A_SYNTAX22}, {8, 4, 6, A_SYNTAX24},
    {8, 7, 7, A_RDCE}, {8, 9, 9, A_AXIS}, {8, 10, 10, A_PRODRES}, {8, 18, 18, A_EACH},
    {8, 19, 19, A_UMNOP},
    // row 11: product dot on top
    {11, 0, 0, A_PROD}, {11, 1, 7, A_SYNTAX22}, {11, 8, 8, A_PROD}, {11, 9, 11, A_SYNTAX22},
    {11, 18, 18, A_SYNTAX22}, {11, 21, 21, A_PROD},
    // row 14: system variable on top
    {14, 9, 9, A_INDEX},
    // row 17: left index bracket on top
    {17, 4, 4, A_EMPTYIDX},
    // rows 18 and 19: each, monadic operator name on top
    {18, 2, 7, A_SYNTAX22}, {18, 9, 11, A_SYNTAX22}, {18, 18, 18, A_SYNTAX22},
    {19, 2, 7, A_SYNTAX22}, {19, 9, 11, A_SYNTAX22}, {19, 18, 18, A_SYNTAX22},
    // row 20: dyadic operator name on top
    {20, 0, 1, A_UDYOP}, {20, 2, 7, A_SYNTAX22}, {20, 8, 8, A_UDYOP}, {20, 9, 11, A_SYNTAX22},
    {20, 18, 18, A_SYNTAX22}, {20, 21, 21, A_UDYOP},
    // row 21: derived function on top
    {21, 1, 1, A_MNDERFN}, {21, 2, 2, A_SYNTAX21}, {21, 3, 4, A_SYNTAX22}, {21, 5, 6, A_SYNTAX21},
    {21, 7, 7, A_RDCE}, {21, 9, 9, A_AXIS}, {21, 10, 10, A_PRODRES}, {21, 18, 18, A_EACH},
    {21, 19, 19, A_UMNOP},
    // row 22: bound left argument on top
    {22, 0, 0, A_DYPRIM}, {22, 2, 2, A_SYNTAX21}, {22, 3, 4, A_SYNTAX22}, {22, 5, 6, A_SYNTAX21},
    {22, 7, 7, A_DYPRIM}, {22, 8, 8, A_XDYFN}, {22, 10, 10, A_SYNTAX23}, {22, 18, 18, A_SYNTAX24},
    {22, 21, 21, A_DYDERFN},
};

consteval std::array<std::array<uint32_t, kSyntabCols>, kClasses> make_syntab() {
  std::array<std::array<uint32_t, kSyntabCols>, kClasses> t{};
  for (auto& row : t)
    for (auto& c : row) c = A_NONCE;
  for (const Cells& c : kSyntabCells)
    for (int s = c.first; s <= c.last; s++) t[c.row][s] = c.label;
  return t;
}

}  // namespace

const std::array<uint8_t, 128> _optran = make_optran();

const std::array<uint8_t, 16> _stran = {13, 8, 8, 1, 1, 14, 13, 14, 128, 8, 21, 19, 19, 20, 20, 1};

constexpr std::array<std::array<uint8_t, kBindingCols>, kClasses> kBindingRows = {{
    /*  0 */ {0, 2, 0, 0, 0, 0, 0, 6, 0, 9, 6, 0, 2, 2, 2, 0, 0, 0, 6, 6, 0, 0, 0},
    /*  1 */ {4, 6, 0, 1, 0, 0, 0, 6, 4, 9, 6, 0, 6, 6, 6, 0, 0, 0, 6, 6, 0, 4, 0},
    /*  2 */ {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  3 */ {0, 2, 0, 0, 0, 0, 0, 6, 0, 9, 6, 0, 2, 2, 2, 0, 0, 0, 6, 6, 0, 0, 0},
    /*  4 */ {5, 5, 5, 0, 0, 0, 0, 8, 9, 9, 9, 0, 9, 9, 9, 0, 0, 0, 9, 9, 0, 5, 0},
    /*  5 */ {9, 9, 0, 9, 0, 0, 0, 9, 9, 9, 9, 0, 9, 9, 9, 0, 0, 0, 9, 9, 0, 9, 0},
    /*  6 */ {},
    /*  7 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*  8 */ {0, 2, 0, 0, 0, 0, 0, 6, 0, 9, 6, 0, 2, 2, 2, 0, 0, 0, 6, 6, 0, 0, 0},
    /*  9 */ {},
    /* 10 */ {},
    /* 11 */ {8, 8, 0, 0, 0, 0, 0, 0, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0},
    /* 12 */ {4, 6, 0, 4, 0, 0, 0, 6, 4, 9, 6, 0, 6, 6, 6, 0, 0, 0, 6, 6, 0, 4, 0},
    /* 13 */ {4, 6, 0, 4, 0, 0, 0, 6, 4, 9, 6, 0, 6, 6, 6, 0, 0, 0, 6, 6, 0, 4, 0},
    /* 14 */ {4, 6, 0, 4, 0, 0, 0, 6, 4, 9, 6, 0, 6, 6, 6, 0, 0, 0, 6, 6, 0, 4, 0},
    /* 15 */ {},
    /* 16 */ {},
    /* 17 */ {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 18 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 19 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 20 */ {8, 8, 0, 0, 0, 0, 0, 0, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0},
    /* 21 */ {0, 2, 0, 0, 0, 0, 0, 6, 0, 9, 6, 0, 2, 2, 2, 0, 0, 0, 6, 6, 0, 0, 0},
    /* 22 */ {8, 0, 0, 0, 0, 0, 0, 0, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0},
}};

// syntab_bound relies on it: no class past `_syntab`'s columns binds.
consteval bool binds_only_inside_syntab() {
  for (const auto& row : kBindingRows)
    for (int s = kSyntabCols; s < kBindingCols; s++)
      if (row[s] != 0) return false;
  return true;
}
static_assert(binds_only_inside_syntab());

consteval std::array<std::array<uint8_t, kBindingCols>, kBindingCols> pad_binding() {
  std::array<std::array<uint8_t, kBindingCols>, kBindingCols> t{};
  for (int l = 0; l < kClasses; l++) t[l] = kBindingRows[l];
  return t;
}

const std::array<std::array<uint8_t, kBindingCols>, kClasses> _binding = kBindingRows;
const std::array<std::array<uint8_t, kBindingCols>, kBindingCols> _binding_square = pad_binding();

const std::array<std::array<uint32_t, kSyntabCols>, kClasses> _syntab = make_syntab();

}  // namespace zolt
