// The system-function name table, its flag words and its lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "interp/sysfn/sftab.h"
#include "support/apltext.h"

namespace zolt::test {
namespace {

// Drops the zero bytes of the row wherever they stand and turns the rest from internal characters
// into UTF-8, so a result can be compared with a plain literal.
std::string row_text(int row) {
  itext t;
  for (uint8_t c : _sftab[row])
    if (c != 0) t.push_back(c);
  return uni(t);
}

// Builds the zero-padded row that sftab_find takes. The copy has no bounds check, so the name must
// fit in a NameRow, counted in internal characters and not in UTF-8 bytes.
NameRow typed(const char* utf8) {
  NameRow r{};
  const itext t = apl(utf8);
  std::copy(t.begin(), t.end(), r.begin());
  return r;
}

TEST(SystemFunctionTable, RowsAndFlags) {
  // The sizes are asserted, not just expected, because the fixed indexes below reach up to row
  // 130.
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

// The row numbers are stored in saved workspaces: every name in its place.
TEST(SystemFunctionTable, EveryNameInItsRow) {
  const char* const names =
      "⎕LC ⎕TS ⎕AI ⎕UL ⎕ID ⎕WA ⎕AV ⎕TT ⎕A ⎕a ⎕B ⎕b ⎕C ⎕D ⎕I ⎕i ⎕L ⎕R ⎕T ⎕LER ⎕CL ⎕N ⎕y ⎕W ⎕M "
      "⎕SI ⎕ERM ⎕ET ⎕TC ⎕EM ⎕HC ⎕DL ⎕CR ⎕OV ⎕EX ⎕FX ⎕NC ⎕NL ⎕STOP ⎕TRACE ⎕SVO ⎕SVR ⎕SVC "
      "⎕SVQ ⎕SS ⎕DR ⎕ERS ⎕BOX ⎕ERX ⎕DBR ⎕MOUNT ⎕1421 ⎕FMT ⎕CONF ⎕CC ⎕EDIT ⎕EA ⎕EC ⎕ES ⎕AF "
      "⎕AT ⎕TF ⎕TIME ⎕HOST ⎕NAPPEND ⎕NCREATE ⎕NERASE ⎕NERROR ⎕NLOCK ⎕NNAMES ⎕NNUMS ⎕NREAD "
      "⎕NRENAME ⎕NREPLACE ⎕NRESIZE ⎕NSIZE ⎕NTIE ⎕NUNTIE ⎕NWRITE ⎕WI ⎕WE ⎕EV ⎕WSELF ⎕NA "
      "⎕NTYPE ⎕WARG ⎕DISPLAY ⎕VI ⎕FI ⎕TCBEL ⎕TCBS ⎕TCDEL ⎕TCESC ⎕TCFF ⎕TCLF ⎕TCNL ⎕TCNUL "
      "⎕UCS ⎕FAPPEND ⎕FCREATE ⎕FCSIZE ⎕FDELETE ⎕FDROP ⎕FDUP ⎕FERASE ⎕FERROR ⎕FHOLD ⎕FLIB "
      "⎕FNAMES ⎕FNUMS ⎕FRDAC ⎕FRDCI ⎕FRDFI ⎕FREAD ⎕FRENAME ⎕FREPLACE ⎕FRESIZE ⎕FSIZE "
      "⎕FSTAC ⎕FSTIE ⎕FTIE ⎕FUNTIE ⎕FWRITE ⎕PFKEY ⎕TCHT ⎕SQL ⎕CHART ⎕LIB ⎕TR ⎕WSSIZE ⎕SYMB";
  std::string all;
  // Row 0 gets no leading space, so the joined text has exactly one space between names, and a
  // name's position in the literal is its row number.
  for (int row = 0; row < kSfRows; row++) all += (row ? " " : "") + row_text(row);
  EXPECT_EQ(all, names);
  // Zero padding after each name.
  for (int row = 0; row < kSfRows; row++) {
    // Back to internal characters, where ⎕ is one element: ⎕LC has size 3, so elements 3 to 11
    // must be zero. Since row_text skips zeros, a zero inside a name also fails here: the
    // shortened size leaves the name's last character in the range checked.
    const itext t = apl(row_text(row));
    for (size_t i = t.size(); i < 12; i++) EXPECT_EQ(_sftab[row][i], 0) << row;
  }
}

TEST(SystemFunctionTable, LabelTables) {
  for (const auto* t : {&_sftab_niladic, &_sftab_monadic, &_sftab_dyadic}) {
    ASSERT_EQ(t->size(), 158u);
    // The label tables are longer than the name table; the rows past the last name must hold
    // SFL_NONCE in all three.
    for (int r = kSfRows; r < kSfLabelRows; r++) EXPECT_EQ((*t)[r], SFL_NONCE) << r;
  }
  // A name without arguments has only a niladic label, one with arguments
  // only monadic and dyadic ones.
  for (int r = 0; r < kSfRows; r++) {
    // SFL_VALENCE counts as a label in these checks: row 33 takes arguments, and its monadic entry
    // is SFL_VALENCE, not SFL_NONCE.
    const bool args = _sfflags[r] & SF_ARGS;
    EXPECT_EQ(_sftab_niladic[r] == SFL_NONCE, args) << r;
    EXPECT_EQ(_sftab_monadic[r] != SFL_NONCE, args) << r;
    EXPECT_EQ(_sftab_dyadic[r] != SFL_NONCE, args) << r;
  }
  struct Row {
    int row;
    uint32_t niladic, monadic, dyadic;
  } rows[] = {
      {0, 0x0D08, SFL_NONCE, SFL_NONCE},      {25, 0x0500, SFL_NONCE, SFL_NONCE},
      {33, SFL_NONCE, SFL_VALENCE, 0x0D66},   {35, SFL_NONCE, 0x0D38, 0x0D59},
      {51, SFL_NONCE, 0x0D47, 0x0D66},        {52, SFL_NONCE, SFL_VALENCE, 0x0C03},
      {56, SFL_NONCE, SFL_VALENCE, 0x100F},   {58, SFL_NONCE, 0x121D, 0x121E},
      {84, SFL_NONCE, 0x070A, 0x0707},        {105, 0x0B26, SFL_NONCE, SFL_NONCE},
      {122, SFL_NONCE, SFL_VALENCE, 0x0B03},  {130, 0x0D33, SFL_NONCE, SFL_NONCE},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(_sftab_niladic[r.row], r.niladic) << r.row;
    EXPECT_EQ(_sftab_monadic[r.row], r.monadic) << r.row;
    EXPECT_EQ(_sftab_dyadic[r.row], r.dyadic) << r.row;
  }
  // No sampled row above has SFL_VALENCE as its dyadic label, so the second count is what checks
  // those entries.
  EXPECT_EQ(std::count(_sftab_monadic.begin(), _sftab_monadic.end(), SFL_VALENCE), 24);
  EXPECT_EQ(std::count(_sftab_dyadic.begin(), _sftab_dyadic.end(), SFL_VALENCE), 31);
}

TEST(SystemFunctionTable, LookupFoldsCaseExceptForTheSmallA) {
  EXPECT_EQ(sftab_find(typed("⎕fx")), 35);
  EXPECT_EQ(sftab_find(typed("⎕Fx")), 35);
  EXPECT_EQ(sftab_find(typed("⎕a")), 9);
  EXPECT_EQ(sftab_find(typed("⎕A")), 8);
  EXPECT_EQ(sftab_find(typed("⎕b")), 10);  // the row of ⎕b is never reached
  // Folding turns ⎕y into ⎕Y, which no row holds, so the lookup gives -1 although row 22 is
  // spelled ⎕y.
  EXPECT_EQ(sftab_find(typed("⎕y")), -1);
  EXPECT_EQ(sftab_find(typed("⎕wssize")), 129);
  EXPECT_EQ(sftab_find(typed("⎕XYZ")), -1);
}

}  // namespace
}  // namespace zolt::test
