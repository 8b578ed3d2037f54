// The parser's grammar tables: sizes and known cells.
#include <gtest/gtest.h>

#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"

namespace zolt {
namespace {

// Each cell pairs a token code with the class _optran holds for it. Several codes may share one
// class, as 48, 93 and 123 share SC_BRANCH.
TEST(ParserTables, TokenCodeClasses) {
  ASSERT_EQ(_optran.size(), 128u);
  const struct {
    int code, cls;
  } cells[] = {{0, SC_LINESTART}, {1, SC_CONST},    {8, SC_CONST},   {7, SC_PRIM},      {45, SC_PRIM},
               {126, SC_PRIM},    {26, SC_REDOP},   {63, SC_REDOP},  {29, SC_SYSVAR},   {76, SC_SYSVAR},
               {33, SC_EACH},     {34, SC_RPAREN},  {39, SC_RBRACKET}, {46, SC_DOT},    {48, SC_BRANCH},
               {93, SC_BRANCH},   {123, SC_BRANCH}, {58, SC_LPAREN}, {59, SC_LBRACKET}, {60, SC_SEMI},
               {91, SC_ASSIGN}};
  for (const auto& c : cells) EXPECT_EQ(_optran[c.code], c.cls) << c.code;
  // The codes without class.
  for (int c : {6, 10, 13, 28, 32, 53, 54, 55, 56, 57, 71, 72, 75, 96, 104, 106, 107, 108, 109, 110, 127})
    EXPECT_EQ(_optran[c], kNoClass) << c;
  // The list above names 21 codes, so an equal count over the whole table means that no other code
  // lacks a class. Giving a code a class, or taking one away, changes both the list and this
  // number.
  int unclassed = 0;
  for (uint8_t c : _optran) unclassed += c == kNoClass;
  EXPECT_EQ(unclassed, 21);
}

TEST(ParserTables, SymbolKindClasses) {
  ASSERT_EQ(_stran.size(), 16u);
  const uint8_t want[16] = {13, 8, 8, 1, 1, 14, 13, 14, 128, 8, 21, 19, 19, 20, 20, 1};
  for (int k = 0; k < 16; k++) EXPECT_EQ(_stran[k], want[k]) << k;
}

// The first index is the class on the left, the second the class to its right, and the stronger
// pair joins first. In 1 2+3 the pair 1 2 binds with 6 and 2+ with 4, so the strand forms before +
// takes it as its left argument.
TEST(ParserTables, BindingStrengths) {
  ASSERT_EQ(_binding.size(), 23u);
  ASSERT_EQ(_binding[0].size(), 32u);
  EXPECT_EQ(_binding[0][1], 2);   // function before value
  EXPECT_EQ(_binding[1][1], 6);   // value before value: strand
  EXPECT_EQ(_binding[1][0], 4);   // value before function: left argument
  EXPECT_EQ(_binding[4][8], 9);
  EXPECT_EQ(_binding[5][3], 9);
  EXPECT_EQ(_binding[17][4], 9);
  EXPECT_EQ(_binding[22][21], 8);
  for (int r : {6, 9, 10, 15, 16})
    for (int c = 0; c < 32; c++) EXPECT_EQ(_binding[r][c], 0) << r << "," << c;
  // Rows are 32 wide but the table has 23 classes, so columns 23 to 31 are filler and must stay 0.
  for (int r = 0; r < 23; r++)
    for (int c = 23; c < 32; c++) EXPECT_EQ(_binding[r][c], 0);
  // Classes past the table bind with strength 0.
  EXPECT_EQ(binding(SC_CONTROL, SC_VALUE), 0);
  EXPECT_EQ(binding(SC_VALUE, SC_CONTROL), 0);
}

TEST(ParserTables, Reductions) {
  ASSERT_EQ(_syntab.size(), 23u);
  // There is one column more than there are rows: 23 occurs as a second index without a row of its
  // own, and the cell {2, 23} below reads it.
  ASSERT_EQ(_syntab[0].size(), 24u);
  const struct {
    int top, second;
    uint32_t label;
  } cells[] = {
      {0, 1, A_MNPRIM},   {0, 2, A_SYNTAX21},  {1, 0, A_LARG},     {1, 1, A_NEST},      {1, 21, A_LARG},
      {2, 1, A_ASGN},     {2, 0, A_SYNTAX22},  {2, 21, A_NONCE},   {2, 23, A_SYNTAX22}, {3, 1, A_BRNCH},
      {4, 9, A_SYNTAX22}, {4, 22, A_SHIFT},    {5, 11, A_SHIFT},   {5, 12, A_NONCE},    {6, 4, A_SHIFT},
      {7, 9, A_AXIS},     {8, 1, A_XMNFN},     {8, 2, A_SYNTAX23}, {8, 5, A_SYNTAX24},  {11, 21, A_PROD},
      {14, 9, A_INDEX},   {17, 4, A_EMPTYIDX}, {19, 7, A_SYNTAX22}, {20, 8, A_UDYOP},   {21, 1, A_MNDERFN},
      {22, 0, A_DYPRIM},  {22, 7, A_DYPRIM},   {22, 8, A_XDYFN},   {22, 10, A_SYNTAX23}, {22, 21, A_DYDERFN},
  };
  for (const auto& c : cells) EXPECT_EQ(_syntab[c.top][c.second], c.label) << c.top << "," << c.second;
  for (int r : {9, 10, 12, 13, 15, 16})
    for (int c = 0; c < 24; c++) EXPECT_EQ(_syntab[r][c], A_NONCE) << r << "," << c;
  // SC_CONTROL has no row, so the accessor must answer A_NONCE for it instead of indexing past the
  // table.
  EXPECT_EQ(syntab(SC_CONTROL, SC_VALUE), uint32_t(A_NONCE));
}

TEST(ParserTables, PrimitiveFlagWords) {
  ASSERT_EQ(_opflg.size(), 128u);
  EXPECT_EQ(_opflg[45], 0x12369u);   // +
  EXPECT_EQ(_opflg[82], 0x80260u);   // ⍴
  EXPECT_EQ(_opflg[32], 0x100e9u);   // the zero-fill primitive
  EXPECT_EQ(_opflg[125], 0x88060u);  // ⍪
  EXPECT_EQ(_opflg[12], 0x40u);      // ⍈ has no monadic form
  EXPECT_EQ(_opflg[126], 0u);        // $ is no function
  // A zero word marks a code that is no function. Code 12 still counts, since its word is 0x40
  // even without a monadic form.
  int functions = 0;
  for (uint32_t f : _opflg) functions += f != 0;
  EXPECT_EQ(functions, 56);
}

}  // namespace
}  // namespace zolt
