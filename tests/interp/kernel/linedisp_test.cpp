// The line display: blanks between tokens, the token marker, indentation,
// constants of every type, comments, and the fold rule.
#include <gtest/gtest.h>

#include <cstring>

#include "interp/kernel/linedisp.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class LineDisplay : public LexTest {
 protected:
  // Builds a line from statements given as raw token bytes.
  wsoff build(const std::vector<std::vector<uint8_t>>& stmts) {
    clrkil(ws);
    wsoff cur, lenfield;
    setup_new_token_line(cur, lenfield, ws);
    uint32_t total = 0;
    for (size_t i = 0; i < stmts.size(); i++) {
      if (i > 0) {
        lenfield = cur;
        put_be16(ws.p(cur), 3);
        ws.w8(cur + 2, 1);
        cur += 3;
        total += 3;
      }
      std::memcpy(ws.p(cur), stmts[i].data(), stmts[i].size());
      cur += uint32_t(stmts[i].size());
      total = lenbmp(lenfield, uint32_t(stmts[i].size()), total, cur, ws);
    }
    lexfup(total, cur, ws);
    return ws[lastline];
  }
  void set_pw(int32_t w) { ws.w32(symtab + 16 * 3 + se::value, uint32_t(w)); }
};

std::vector<uint8_t> doubles(std::initializer_list<double> v) {
  std::vector<uint8_t> r;
  for (double d : v) {
    uint8_t b[8];
    std::memcpy(b, &d, 8);
    r.insert(r.end(), b, b + 8);
  }
  r.insert(r.end(), {uint8_t(v.size()), 0, K_FLT});
  return r;
}

TEST_F(LineDisplay, TheMarkerRecordsWhereTheNumberedTokenIsPrinted) {
  ASSERT_EQ(lex("A←B+C ⋄ D E"), LEX_LINE);
  ws[outlines] = 7;
  // tokcnt: 1 C, 2 +, 3 B, 4 ←, 5 A, 6 start code; 7 E, 8 D, 9 start code.
  const struct {
    uint32_t tokcnt;
    int16_t col;
  } cases[] = {{1, 4}, {4, 1}, {5, 0}, {6, 0}, {7, 9}, {8, 8}, {9, 8}};
  for (const auto& c : cases) {
    ws[tokcnt] = c.tokcnt;
    ws[markcol] = -1;
    EXPECT_EQ(listing(), "A←B+C ⋄ D E\n");
    EXPECT_EQ(ws[markcol], c.col) << "tokcnt " << c.tokcnt;
    EXPECT_EQ(ws[outsel], 7 + int(&c - cases)) << "tokcnt " << c.tokcnt;
  }
}

TEST_F(LineDisplay, ListingsIndentByTheLevelExceptCommentLines) {
  ASSERT_EQ(lex("X←1"), LEX_LINE);
  ws.w16(ws[lastline] + tl::level, 2);
  EXPECT_EQ(listing(), "    X←1\n");
  ws.w8(ws[lastline] + obj::flags, ws.u8(ws[lastline] + obj::flags) | 0x04);
  EXPECT_EQ(listing(), "X←1\n");

  ASSERT_EQ(lex("  ⍝ note"), LEX_LINE);
  ws.w16(ws[lastline] + tl::level, 2);
  EXPECT_EQ(listing(), "⍝ note\n");

  ASSERT_EQ(lex("L:⍝ note"), LEX_LINE);
  ws.w16(ws[lastline] + tl::level, 1);
  EXPECT_EQ(listing(), "  L:⍝ note\n");
}

TEST_F(LineDisplay, ConstantsOfEveryTypeShowEveryElement) {
  // 1 0 1 and then 40 bits across two words.
  std::vector<uint8_t> bools = {0, 0, 0, 0xA0, 3, 0, K_BOOL};
  build({bools});
  EXPECT_EQ(listing(), "1 0 1\n");

  uint32_t w0 = 0x80000001u, w1 = 0x01000000u;  // bits 0, 31 and 39 set
  std::vector<uint8_t> forty(8);
  std::memcpy(forty.data(), &w0, 4);
  std::memcpy(forty.data() + 4, &w1, 4);
  forty.insert(forty.end(), {40, 0, K_BOOL});
  set_pw(200);
  build({forty});
  std::string expect = "1";
  for (int i = 1; i < 40; i++) expect += (i == 31 || i == 39) ? " 1" : " 0";
  EXPECT_EQ(listing(), expect + "\n");
  set_pw(80);

  build({doubles({1.0, 0.1, -2.5, 1e300})});
  EXPECT_EQ(listing(), "1 0.1 ¯2.5 1E300\n");

  // A constant after a glyph is not set off by a blank.
  build({{35 /* ⍋ */, 0, 0, 0, 0, 1, 0, K_INT}});
  EXPECT_EQ(listing(), "⍋0\n");
}

TEST_F(LineDisplay, CommentsKeepTheirBlanksUnlessTheyStartAStatement) {
  ws[istate] |= IS_NADECL;  // fixing text stores the blanks of a leading comment
  ASSERT_EQ(lex("   ⍝ x"), LEX_LINE);
  ws[istate] &= uint16_t(~IS_NADECL);
  EXPECT_EQ(listing(), "⍝ x\n");

  // While output is captured the stored count is used.
  const wsoff line = ws[lastline];
  const wsoff buf = ws[heaptop] + 64;
  ws[capptr] = buf;
  ws[istate] |= IS_CAPTURE;
  ldis(line, ws);
  ws[istate] &= uint16_t(~IS_CAPTURE);
  EXPECT_EQ(uni(std::string_view(reinterpret_cast<const char*>(ws.p(buf)), ws[capptr] - buf)),
            "   ⍝ x");

  // A comment without the stored count gets one blank after a token.
  build({{35 /* ⍋ */, 225 + 23, 1, 0, K_COMMENT}});
  EXPECT_EQ(listing(), "⍋ ⍝x\n");
  build({{225 + 23, 1, 0, K_COMMENT}});
  EXPECT_EQ(listing(), "⍝x\n");
}

TEST_F(LineDisplay, TheFoldRuleMovesWholeNamesAndNumbers) {
  set_pw(30);
  const std::string first(24, 'N');
  ASSERT_EQ(lex(first + " ABCD"), LEX_LINE);  // ends in column 29
  EXPECT_EQ(listing(), first + " ABCD\n");
  ASSERT_EQ(lex(first + " ABCDE"), LEX_LINE);  // would end in column 30
  EXPECT_EQ(listing(), first + " \n      ABCDE\n");

  ASSERT_EQ(lex("X←10 20 30 40 50 60 70 80 90 100"), LEX_LINE);
  EXPECT_EQ(listing(), "X←10 20 30 40 50 60 70 80 90 \n      100\n");

  // No folding by the rule while output is captured.
  ws[istate] |= IS_CAPTURE;
  ws[capptr] = ws[heaptop] + 64;
  ws[outlines] = 0;
  ldis(ws[lastline], ws);
  ws[istate] &= uint16_t(~IS_CAPTURE);
  EXPECT_EQ(ws[outlines], 1u);

  // Nor at a width of six or less, where the output itself does not fold.
  set_pw(0);
  ASSERT_EQ(lex("A B C"), LEX_LINE);
  EXPECT_EQ(listing(), "A B C\n");
}

}  // namespace
}  // namespace zolt::test
