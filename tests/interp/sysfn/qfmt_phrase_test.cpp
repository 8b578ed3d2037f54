// The ⎕FMT phrase reader: repeat counts, qualifiers and their limits, the
// decorator texts and delimiters, substitutions, groups, the phrase forms
// and every defect of the format text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/sysfn/qfmt_phrase.h"
#include "support/apltext.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// Reads phrases one after another from a format text and checks the control block that results
// from each. read() resets the block, loads the text and calls qfmtfp count times; every call goes
// on from where the last one stopped and starts over once the text is used up. Since the same
// block is reused, a copy is kept in phrases after each call, while q holds the last one.
class QfmtPhrase : public WsTest {
 protected:
  // Reads `count` phrases of the text (UTF-8); false when the reader raised
  // DOMAIN ERROR.
  bool read(const std::string& text, int count = 1, int64_t edge = 0) {
    q = QfmtCtl{};
    const itext t = apl(text);
    q.fmt.assign(t.begin(), t.end());
    q.cur = q.start = 0;
    phrases.clear();
    try {
      for (int i = 0; i < count; i++) {
        qfmtfp(q, edge, ws);
        phrases.push_back(q);
      }
    } catch (const ParserResume&) {
      kill_dead_man(ws);
      // A defect must be reported as DOMAIN ERROR; another error number fails the test even where
      // false is expected.
      EXPECT_EQ(ws[wsf::errnum], E_DOMAIN) << text;
      return false;
    }
    return true;
  }
  static std::string str(const QText& t) { return t.n ? uni(std::string(t.p, t.p + t.n)) : "-"; }
  QfmtCtl q;
  std::vector<QfmtCtl> phrases;
};

TEST_F(QfmtPhrase, PhraseForms) {
  // T without a number takes the edge passed in, 7, while T10 is held as 9, counted from zero. The
  // width of G<ZZ9> is the length of its text, 3.
  ASSERT_TRUE(read("I5,F8.2,E10.3,A1,G<ZZ9>,X¯2,X-3,X4,T,T10,<ab>", 11, 7));
  const struct {
    uint8_t letter;
    int64_t width, decimals;
  } want[] = {{QF_I, 5, 0},  {QF_F, 8, 2},  {QF_E, 10, 3}, {QF_A, 1, 0}, {QF_G, 3, 0}, {QF_X, -2, 0},
              {QF_X, -3, 0}, {QF_X, 4, 0},  {QF_T, 7, 0},  {QF_T, 9, 0}, {QF_TEXT, 2, 0}};
  for (size_t i = 0; i < phrases.size(); i++) {
    EXPECT_EQ(phrases[i].letter, want[i].letter) << i;
    EXPECT_EQ(phrases[i].width, want[i].width) << i;
    EXPECT_EQ(phrases[i].decimals, want[i].decimals) << i;
  }
  EXPECT_EQ(str(phrases[4].text), "ZZ9");
  EXPECT_EQ(str(phrases[10].text), "ab");
  EXPECT_TRUE(q.at_start());  // the text used up: back at its start
  EXPECT_TRUE(q.dataseen);
}

TEST_F(QfmtPhrase, TextDelimiters) {
  ASSERT_TRUE(read("⊂a⊃,¨b¨,⎕c⎕,⍞d⍞,<e>,I1", 6));
  EXPECT_EQ(str(phrases[0].text) + str(phrases[1].text) + str(phrases[2].text) + str(phrases[3].text) +
                str(phrases[4].text),
            "abcde");
  ASSERT_TRUE(read("R⊂xy⊃Q¨)¨M<>N⎕(⎕P⍞+⍞I5"));
  EXPECT_EQ(str(q.R), "xy");
  EXPECT_EQ(str(q.Q), ")");
  EXPECT_EQ(q.M.n, 0u);  // M<>: no sign for negative numbers
  EXPECT_EQ(str(q.N), "(");
  EXPECT_EQ(str(q.P), "+");
}

TEST_F(QfmtPhrase, RepeatsAndResets) {
  // The text holds four phrases, counting 3I5 three times, so the fifth read wraps round to I5
  // again.
  ASSERT_TRUE(read("3I5,BZCLK2R<x>S<*#>F6.1", 5));
  for (int i = 0; i < 3; i++) EXPECT_EQ(phrases[size_t(i)].letter, QF_I) << i;
  const QfmtCtl& f = phrases[3];
  EXPECT_EQ(f.letter, QF_F);
  EXPECT_TRUE(f.qB && f.qZ && f.qC && f.qL);
  EXPECT_EQ(f.scale, 2);
  EXPECT_EQ(str(f.R), "x");
  EXPECT_EQ(f.symbols[QS_OVERFLOW], apl("#")[0]);
  // The next phrase starts afresh.
  const QfmtCtl& g = phrases[4];
  EXPECT_EQ(g.letter, QF_I);
  EXPECT_FALSE(g.qB || g.qZ || g.qC || g.qL);
  EXPECT_EQ(g.scale, 0);
  EXPECT_EQ(g.R.n, 0u);
  EXPECT_EQ(g.M.n, 1u);
  EXPECT_EQ(g.symbols, _qfmt_symbols);
}

TEST_F(QfmtPhrase, ScalesAndSubstitutions) {
  ASSERT_TRUE(read("K2K3 F8.2"));
  // The later of two K qualifiers wins.
  EXPECT_EQ(q.scale, 3);
  ASSERT_TRUE(read("K¯308 F8.2"));
  EXPECT_EQ(q.scale, -308);
  ASSERT_TRUE(read("K-5 F8.2"));
  EXPECT_EQ(q.scale, -5);
  // The text is taken in pairs, symbol then replacement: the point prints as a comma and the comma
  // as a point.
  ASSERT_TRUE(read("S<.,,.>F10.2"));
  EXPECT_EQ(q.symbols[QS_POINT], apl(",")[0]);
  EXPECT_EQ(q.symbols[QS_COMMA], apl(".")[0]);
  ASSERT_TRUE(read("K2 3I5"));  // a count after K is allowed
  EXPECT_EQ(q.repeat, 3u);
}

TEST_F(QfmtPhrase, Groups) {
  ASSERT_TRUE(read("(X2),I5", 2));
  // One phrase can both open and close its group, and the phrase after it belongs to none.
  EXPECT_EQ(phrases[0].group, QG_OPEN | QG_CLOSED);
  EXPECT_EQ(phrases[1].group, 0);
  ASSERT_TRUE(read("( <ab> ) , I5", 2));
  EXPECT_EQ(phrases[0].letter, QF_TEXT);
}

TEST_F(QfmtPhrase, DefectsAreDomainErrors) {
  // Three reads are made because some texts fail only later: X2 and <abc> are good phrases, but a
  // text with no phrase that takes data cannot be started over.
  for (const char* bad : {
           "0I5", "BB I5", "CCI5", "LLI5", "ZZI5", "K400 F8.2", "K F8.2", "K¯ F8.2",
           "S<9Z>G<ZZ9>", "S<abc>F5.2", "S<x9>F5.2", "S<.,.,.,.,.,.,.,.,.,>F5.2",
           "(I5,X2)", "I5)", "(X2", "((X2)),I5", "F8", "F8.", "F.2", "E8", "X", "X¯", "T0,I5",
           "I", "A", "<abc>", "X2", "I5 I6", "I5;I6", "W5", "R(x)I5", "R<xI5", "G", "G(1)",
           "<abc", "B3I5", "M<->3I5", "3 4I5", "(3I5)", "I2147483650", "I5,,I6",
       })
    EXPECT_FALSE(read(bad, 3)) << bad;
  // 2147483649 is the largest width accepted, one below the refused I2147483650, and it already
  // needs more than 32 signed bits.
  EXPECT_TRUE(read("I214748364,I2147483649", 2));
  EXPECT_EQ(q.width, 2147483649LL);
}

}  // namespace
}  // namespace zolt::test
