// The tokeniser: token-line bytes, round trips through the line display,
// names, keywords, ⎕ names, labels, statements, comments, strings, system
// commands, definition mode and lexical errors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/sctab.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/wsnames.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// The one-byte token of an internal code.
uint8_t tok(uint8_t code) { return uint8_t(2 * code + 1); }
// The glyph goes through apl() into internal codes and the first code is used; at(0) throws on an
// empty glyph. For ")" the code is 34, which gives the token 69.
uint8_t tok(std::string_view glyph) { return tok(apl(glyph).at(0)); }

// A symbol token's two bytes.
std::vector<uint8_t> sym(uint16_t ref) { return {uint8_t(ref >> 8), uint8_t(ref)}; }

// An integer constant as the scanner stores it.
std::vector<uint8_t> ints(std::initializer_list<int32_t> v) {
  // The data comes first and its description trails it: four bytes per element in host order, the
  // count low byte first, then the type. On a little-endian host ints({3}) is 3 0 0 0 1 0 K_INT,
  // seven bytes.
  std::vector<uint8_t> r;
  for (int32_t x : v) {
    uint8_t b[4];
    std::memcpy(b, &x, 4);
    r.insert(r.end(), b, b + 4);
  }
  r.push_back(uint8_t(v.size()));
  r.push_back(uint8_t(v.size() >> 8));
  r.push_back(K_INT);
  return r;
}

// A boolean constant of at most 32 elements.
std::vector<uint8_t> bools(std::initializer_list<int> v) {
  uint32_t w = 0;
  int i = 0;
  // The first element takes bit 31 and later ones follow downwards, so 0 1 1 0 gives 0x60000000.
  // The word is then copied in host order, which puts the 0x60 last on a little-endian host.
  for (int x : v) w |= uint32_t(x != 0) << (31 - i++);
  std::vector<uint8_t> r(4);
  std::memcpy(r.data(), &w, 4);
  r.push_back(uint8_t(v.size()));
  r.push_back(0);
  r.push_back(K_BOOL);
  return r;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

using Tokeniser = LexTest;

// ---------------------------------------------------------------- round trips

struct RoundTrip {
  // `listed` carries no newline; the test adds the one that ends a listing.
  const char* typed;
  const char* listed;
};

TEST_F(Tokeniser, EveryTokenKindListsBackInCanonicalForm) {
  const RoundTrip cases[] = {
      {"A←1", "A←1"},
      {"A   B  C", "A B C"},
      {"A+B", "A+B"},
      {"(A+B)×C[1;2]", "(A+B)×C[1;2]"},
      {"+/⍳10", "+/⍳10"},
      {"A∆_1 ⍙b¯2", "A∆_1 ⍙b¯2"},
      {"≡X ⋄ ⍤⌷", "≡X ⋄ ⍤⌷"},
      // labels and statements
      {"L:X←1⋄→L", "L:X←1 ⋄ →L"},
      {"L: X", "L:X"},
      {"1⋄⋄2", "1 ⋄ 2"},
      {"⋄ 1", "1"},
      {"1 ⋄", "1"},
      {"1⋄ ⍝ note", "1 ⍝ note"},
      // comments with their blanks, trailing blanks dropped
      {"X←1   ⍝ three  ", "X←1   ⍝ three"},
      {"X←1⍝none", "X←1⍝none"},
      {"   ⍝ alone   ", "⍝ alone"},
      {"A ⋄  ⍝ c", "A  ⍝ c"},
      // keywords in any case
      {":if X=1", ":If X=1"},
      {":IF X ⋄ :endif", ":If X ⋄ :EndIf"},
      {":For I :In ⍳3", ":For I :In ⍳3"},
      {"A∧B :andif C", "A^B :AndIf C"},
      {"A :andif", "A:andif"},  // a name alone before a colon is a label
      {":Else ⍝ c", ":Else ⍝ c"},
      {":Else⍝c", ":Else⍝c"},
      {":Iff", ":Iff"},
      {"→:return", "→ :Return"},
      // quad names
      {"⎕io←0", "⎕IO←0"},
      {"⎕PW", "⎕PW"},
      {"⎕fx 'F'", "⎕fx 'F'"},
      {"⎕TS", "⎕TS"},
      {"⎕ab", "⎕ ab"},
      {"⎕←1", "⎕←1"},
      {"X←⎕", "X←⎕"},
      {"⎕IO:3", "⎕IO 3"},
      // strings
      {"'it''s'", "'it''s'"},
      {"\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"\"it's\" 'a\"b'", "\"it's\" 'a\"b'"},
      {"''", "''"},
      {"'ab''c", "'ab''c'"},
      {"X←'a' 'b'", "X←'a' 'b'"},
      {":eNdIf ⋄ :ELSEIF 1 ⋄ :continue", ":EndIf ⋄ :ElseIf 1 ⋄ :Continue"},
      // numbers: booleans, integers and floating values in full precision
      {"1 2   3", "1 2 3"},
      {"0 1  1", "0 1 1"},
      {"01 00", "1 0"},
      {"¯1 2 ¯30", "¯1 2 ¯30"},
      {"3¯2", "3¯2"},
      {"2147483647 ¯2147483648", "2147483647 ¯2147483648"},
      {"2147483648", "2147483648"},
      {".5 ¯.25 1.0 1.", "0.5 ¯0.25 1 1"},
      {"1E10 1e5 ¯1.5E¯7 1E300", "10000000000 100000 ¯1.5E¯7 1E300"},
      {"3.14159265358979323 123456789012345678", "3.14159265358979 1.23456789012346E17"},
      {"X 1 Y", "X 1 Y"},
      {"1,2", "1,2"},
      {"2E", "2 E"},
  };
  // Each line is tokenised in the same workspace, so the heap check after each case also covers
  // the release of the line before it. A case that gives no line ends the test, since there would
  // be nothing to list.
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_EQ(lex(c.typed), LEX_LINE);
    EXPECT_EQ(listing(), std::string(c.listed) + "\n");
    EXPECT_HEAP_OK(ws);
  }
}

TEST_F(Tokeniser, LongLinesFoldAtThePrintWidth) {
  // Names move to a new line as a whole; the blank before them stays behind
  // (the session drops it at the line end).
  std::string typed, first, second = "      ";
  // Each name with its blank takes four columns, so N01 to N20 fill 80 exactly and N21 starts the
  // next line, which is indented by six blanks.
  for (int i = 1; i <= 30; i++) {
    char name[8];
    std::snprintf(name, sizeof name, "N%02d", i);
    typed += (i > 1 ? " " : "") + std::string(name);
    if (i <= 20)
      first += std::string(name) + " ";
    else
      second += std::string(name) + (i < 30 ? " " : "");
  }
  ASSERT_EQ(lex(typed), LEX_LINE);
  EXPECT_EQ(listing(), first + "\n" + second + "\n");

  // A string folds inside itself at the width.
  const std::string s(100, 'Q');
  // X, ← and the opening quote take three columns, which leaves 77 of the 80 for the string. The
  // other 23 characters follow the six-blank indent.
  ASSERT_EQ(lex("X←'" + s + "'"), LEX_LINE);
  EXPECT_EQ(listing(), "X←'" + s.substr(0, 77) + "\n      " + s.substr(77) + "'\n");
}

// ---------------------------------------------------------------- byte layout

TEST_F(Tokeniser, LabelledLineHasTheLabelInItsSlot) {
  ASSERT_EQ(lex("A:3"), LEX_LINE);
  const wsoff line = ws[lastline];
  const uint16_t a = ref_of("A");
  EXPECT_EQ(ws.u16(line + tl::label), a);
  // A statement opens with its length, high byte first, and the length counts itself: 2 bytes of
  // length, 1 byte after it and 7 of the constant make 10. A zero length ends the line. The label
  // is in neither, as it lives in its own slot.
  EXPECT_EQ(body(), cat({bytes({0, 10, 1}), ints({3}), bytes({0, 0})}));
  EXPECT_EQ(ws.u32(line + obj::size), 32u);
  EXPECT_EQ(ws.u8(line + obj::flags), 0x42);
  // The word before an object holds the offset of the cell that owns it, here lastline itself. The
  // heap top lies four bytes past the object's end, by the size of such a word.
  EXPECT_EQ(ws.u32(line - 4), uint32_t(lastline.off));
  EXPECT_EQ(ws[heaptop], line + 32 + 4);
  EXPECT_EQ(ws.u16(symentry(a) + se::uses), 1);
  EXPECT_HEAP_OK(ws);
}

// ⎕IO cannot be a label, so the label slot stays 0 and the name becomes an ordinary symbol token.
// The colon leaves no token behind, which is why the line lists back as ⎕IO 3.
TEST_F(Tokeniser, ASystemNameBeforeAColonStaysAToken) {
  ASSERT_EQ(lex("⎕IO:3"), LEX_LINE);
  EXPECT_EQ(ws.u16(ws[lastline] + tl::label), 0);
  EXPECT_EQ(statements(), std::vector<std::vector<uint8_t>>{cat({sym(2), ints({3})})});

  // A second label is refused the same way.
  ASSERT_EQ(lex("A:B:C"), LEX_LINE);
  EXPECT_EQ(ws.u16(ws[lastline] + tl::label), ref_of("A"));
  EXPECT_EQ(statements()[0], cat({sym(ref_of("B")), sym(ref_of("C"))}));
}

TEST_F(Tokeniser, LabelsWorkInTheWideFormInsideExecute) {
  // The flag must be set before the line is tokenised, because it selects the wide statement form:
  // two 0xff bytes, then a four-byte length, high byte first. The length is now 6 + 1 + 7 = 14,
  // and the four extra bytes raise the object size from 32 to 36.
  ws[istate] |= IS_XEQ;
  ASSERT_EQ(lex("A:3"), LEX_LINE);
  const wsoff line = ws[lastline];
  EXPECT_EQ(ws.u16(line + tl::label), ref_of("A"));
  EXPECT_EQ(body(), cat({bytes({0xff, 0xff, 0, 0, 0, 14, 1}), ints({3}), bytes({0, 0})}));
  EXPECT_EQ(ws.u32(line + obj::size), 36u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, DiamondsSeparateStatementsAndEmptyOnesVanish) {
  ASSERT_EQ(lex("1⋄⋄2"), LEX_LINE);
  // A lone 1 is stored as a boolean constant and 2 as an integer one, yet both take seven bytes,
  // so both statements are 10 long. The empty statement between the diamonds leaves no bytes.
  EXPECT_EQ(body(), cat({bytes({0, 10, 1}), bools({1}), bytes({0, 10, 1}), ints({2}), bytes({0, 0})}));
  ASSERT_EQ(lex("⋄1"), LEX_LINE);
  EXPECT_EQ(body(), cat({bytes({0, 10, 1}), bools({1}), bytes({0, 0})}));
  ASSERT_EQ(lex("1⋄ ⍝x"), LEX_LINE);
  // The comment joins the statement before it: 3 + 7 for the constant and 7 for the comment make
  // 17. The comment is 0 0, the blank count 1, the text, then the count 4, which is one character
  // plus the three bytes in front of it.
  EXPECT_EQ(body(), cat({bytes({0, 17, 1}), bools({1}), bytes({0, 0, 1, 225 + 23, 4, 0, 3, 0, 0})}));
}

TEST_F(Tokeniser, StringsOfSeventyThousandCharactersTakeTheWideCount) {
  ws[istate] |= IS_XEQ;  // execute lines have wide statements
  const std::string s(70000, 'S');
  ASSERT_EQ(lex("'" + s + "'"), LEX_LINE);
  const std::vector<uint8_t> b = body();
  // In order: the wide length field, the byte after it, the text, the six-byte wide count and the
  // type. The two zero bytes that end the line are not counted, hence len + 2 for the whole body.
  const uint32_t len = 6 + 1 + 70000 + 6 + 1;
  ASSERT_EQ(b.size(), len + 2);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 7),
            bytes({0xff, 0xff, int(len >> 24), int((len >> 16) & 255), int((len >> 8) & 255),
                   int(len & 255), 1}));
  EXPECT_EQ(b[7], icode('S'));
  // The count is stored low byte first, unlike the statement length: 0x70 0x11 0x01 0x00 is
  // 0x11170, or 70000. The 0xff 0xff after it marks it as wide, and stands where a narrow count
  // would be.
  EXPECT_EQ(std::vector<uint8_t>(b.end() - 9, b.end()),
            bytes({0x70, 0x11, 0x01, 0x00, 0xff, 0xff, K_STR, 0, 0}));
  EXPECT_HEAP_OK(ws);

  // The line display finds the data from the wide count.
  ws.w32(symtab + 16 * 3 + se::value, 255);
  ws[dflags] |= 0x20;
  const std::string listed = listing();
  // The three extra characters are the two quotes and the final newline. With the folding flag set
  // there are no line breaks or indents to count.
  EXPECT_EQ(listed.size(), 70000u + 3);
  ws[dflags] &= uint8_t(~0x20);
}

TEST_F(Tokeniser, ASeventyThousandCharacterStringPassesTheNarrowLimit) {
  const std::string s(70000, 'S');
  // Without IS_XEQ the statement length has two bytes and can reach 65535 at most, so the string
  // cannot fit however much room the heap has.
  EXPECT_THROW(lex("X←'" + s + "'"), LexResume);
  EXPECT_EQ(uni(w_.output), "SYSTEM LIMIT\n");  // no echo: the limit has no text position
  EXPECT_EQ(ws[errnum], E_LIMIT);
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 13);
  EXPECT_EQ(ws[qen], 10u);
  EXPECT_EQ(ws[lastline], 0u);
  EXPECT_EQ(csymct(ws), 0u);  // X's use went with the line
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, CommentsStoreTheirBlankCountAndTrimmedText) {
  ASSERT_EQ(lex("X ⍝ hi  "), LEX_LINE);
  // The blank before ⍝ is kept as the count 1, while the blank after it belongs to the text and is
  // stored as 32. The two trailing blanks are gone. The count 6 is three characters of text plus
  // the three leading bytes.
  EXPECT_EQ(statements()[0],
            cat({sym(ref_of("X")), bytes({0, 0, 1, 32, 225 + 7, 225 + 8, 6, 0, K_COMMENT})}));
  ASSERT_EQ(lex("   ⍝x"), LEX_LINE);
  // Blanks before a comment that starts the line are not recorded, so the blank count is 0 here
  // and 3 for the same text under IS_NADECL below.
  EXPECT_EQ(statements()[0], bytes({0, 0, 0, 225 + 23, 4, 0, K_COMMENT}));
  // Text being fixed keeps the blanks before a leading comment.
  ws[istate] |= IS_NADECL;
  ASSERT_EQ(lex("   ⍝x"), LEX_LINE);
  EXPECT_EQ(statements()[0], bytes({0, 0, 3, 225 + 23, 4, 0, K_COMMENT}));
}

// ---------------------------------------------------------------- names

TEST_F(Tokeniser, NamesAreEnteredOnceAndCountTheirUses) {
  ASSERT_EQ(lex("ABC ABC ABCD"), LEX_LINE);
  const uint16_t abc = ref_of("ABC"), abcd = ref_of("ABCD");
  EXPECT_NE(abc, abcd);
  EXPECT_EQ(statements()[0], cat({sym(abc), sym(abc), sym(abcd)}));
  EXPECT_EQ(ws.u16(symentry(abc) + se::uses), 2);
  EXPECT_EQ(ws.u8(symentry(abc) + se::kind), K_NOVALUE);
  // The next line frees this one and its uses.
  ASSERT_EQ(lex("ABC"), LEX_LINE);
  EXPECT_EQ(ws.u16(symentry(abc) + se::uses), 1);
  // ref_of gives 0 for a name with no entry. ABCD had its one use in the line just replaced, so
  // its entry went too, while ABC lives on through the new line.
  EXPECT_EQ(ref_of("ABCD"), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, LongNamesAreLookedUpByTheirFirstThirtyCharacters) {
  const std::string stem(30, 'N');
  // Both names have 40 characters and differ from the 31st on, so they must give the same two-byte
  // reference twice, and the entry records a length of 30.
  ASSERT_EQ(lex(stem + "ABCDEFGHIJ " + stem + "KLMNOPQRST"), LEX_LINE);
  const auto s = statements()[0];
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], s[2]);
  EXPECT_EQ(s[1], s[3]);
  EXPECT_EQ(ws.u8(symentry(uint16_t(s[0] << 8 | s[1])) + se::namelen), 30);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, ControlCodesAreIgnoredAndOtherHighCodesBecomeOneToken) {
  // The text is built in internal codes because the control codes have to sit between the letters.
  // They give no token but do end a name: A and B stay two symbols and do not become AB.
  itext t = apl("A");
  t.push_back(13);
  t.push_back(0);
  t.push_back(10);
  t += apl("B");
  t.push_back(200);  // an accented letter that is not a name letter
  t.push_back(169);  // ⍷, moved down by 64
  ASSERT_EQ(lex_internal(t), LEX_LINE);
  // The token of ⍷ is 2 × (169 − 64) + 1 = 211. Code 200 has no token of its own and becomes 253.
  EXPECT_EQ(statements()[0], cat({sym(ref_of("A")), sym(ref_of("B")), bytes({253, 211})}));
}

// ---------------------------------------------------------------- keywords

TEST_F(Tokeniser, KeywordsMatchInAnyCaseAndOnlyWhole) {
  for (const char* k : {":If", ":IF", ":if"}) {
    ASSERT_EQ(lex(k), LEX_LINE);
    EXPECT_EQ(statements()[0], bytes({97})) << k;
  }
  ASSERT_EQ(lex(":Iff"), LEX_LINE);
  // A longer word is not cut at the keyword inside it: the colon becomes its own token, 125, and
  // the whole of Iff is entered as a name.
  EXPECT_EQ(statements()[0], cat({bytes({125}), sym(ref_of("Iff"))}));
  ASSERT_EQ(lex(":In :EndSelect :CaseList"), LEX_LINE);
  EXPECT_EQ(statements()[0], bytes({247, 235, 205}));
  // A keyword is at most 11 letters after its colon.
  ASSERT_EQ(lex(":Continueeee"), LEX_LINE);
  EXPECT_EQ(statements()[0][0], 125);
}

// ---------------------------------------------------------------- ⎕ names

TEST_F(Tokeniser, QuadNamesReachSystemVariablesAndFunctions) {
  ASSERT_EQ(lex("⎕io ⎕Pw"), LEX_LINE);
  // System variables have fixed references, 2 for ⎕IO and 6 for ⎕PW, and are found in either case.
  EXPECT_EQ(statements()[0], cat({sym(2), sym(6)}));
  EXPECT_EQ(ws.u16(symentry(2) + se::uses), 0);  // system variables count no uses

  // Unlike the variables, system function names keep their case, so ⎕fx and ⎕FX get separate
  // entries. The value of such an entry is a table row times four: 35 × 4 for ⎕fx, 1 × 4 for ⎕TS.
  ASSERT_EQ(lex("⎕fx ⎕FX ⎕TS"), LEX_LINE);
  const uint16_t lower = ref_of("⎕fx"), upper = ref_of("⎕FX"), ts = ref_of("⎕TS");
  ASSERT_NE(lower, 0);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(statements()[0], cat({sym(lower), sym(upper), sym(ts)}));
  EXPECT_EQ(ws.u8(symentry(lower) + se::kind), K_SYSFN);
  EXPECT_EQ(ws.u32(symentry(lower) + se::value), 35u * 4);
  EXPECT_EQ(ws.u8(symentry(ts) + se::kind), K_SYSNILADIC);
  EXPECT_EQ(ws.u32(symentry(ts) + se::value), 1u * 4);

  // ⎕a is its own row; ⎕A another.
  ASSERT_EQ(lex("⎕a ⎕A"), LEX_LINE);
  EXPECT_EQ(ws.u32(symentry(ref_of("⎕a")) + se::value), 9u * 4);
  EXPECT_EQ(ws.u32(symentry(ref_of("⎕A")) + se::value), 8u * 4);
}

TEST_F(Tokeniser, UnknownQuadNamesGiveTheQuadTokenAndAName) {
  ASSERT_EQ(lex("⎕ab"), LEX_LINE);
  EXPECT_EQ(statements()[0], cat({bytes({153}), sym(ref_of("ab"))}));
  ASSERT_EQ(lex("⎕ABCDEFGHIJKL"), LEX_LINE);  // 13 characters: not a system name
  EXPECT_EQ(statements()[0], cat({bytes({153}), sym(ref_of("ABCDEFGHIJKL"))}));
  ASSERT_EQ(lex("X←⎕"), LEX_LINE);
  EXPECT_EQ(statements()[0], cat({sym(ref_of("X")), bytes({tok("←"), 153})}));
}

TEST_F(Tokeniser, TransferFormsReadUnknownQuadNamesAsDeltaUnderbarNames) {
  // The two flags together select this reading. A known name such as ⎕IO still gets its own
  // reference; the change applies to names that are not found.
  ws[eflags] |= 0x20;
  ws[istate] |= IS_NADECL;
  ASSERT_EQ(lex("⎕FOO ⎕IO"), LEX_LINE);
  EXPECT_EQ(statements()[0], cat({sym(ref_of("⍙FOO")), sym(2)}));
}

// ---------------------------------------------------------------- system commands

TEST_F(Tokeniser, SystemCommandsGoToTheCommandDispatcher) {
  // Leading blanks do not hide a command. The return value is the dispatcher's and not LEX_LINE,
  // and no token line is stored.
  EXPECT_EQ(lex("  )NOSUCH"), 12);
  EXPECT_EQ(uni(w_.output), "INCORRECT COMMAND\n");
  // Output accumulates across calls, so it is emptied before the next command's output is
  // compared.
  w_.output.clear();
  EXPECT_EQ(lex(")  "), 8);
  EXPECT_EQ(uni(w_.output), "      ");
  EXPECT_EQ(ws[lastline], 0u);

  // While text is being fixed, ) is an ordinary token.
  ws[istate] |= IS_NADECL;
  ASSERT_EQ(lex(")A"), LEX_LINE);
  EXPECT_EQ(statements()[0], cat({bytes({69}), sym(ref_of("A"))}));
}

// A new line normally replaces the last one and frees it. Blank text has to return before that
// step, so both the line and the heap top stay as they were.
TEST_F(Tokeniser, BlankTextChangesNothing) {
  ASSERT_EQ(lex("A"), LEX_LINE);
  const wsoff line = ws[lastline], top = ws[heaptop];
  EXPECT_EQ(lex("   "), LEX_NOTHING);
  EXPECT_EQ(lex(""), LEX_NOTHING);
  EXPECT_EQ(ws[lastline], line);
  EXPECT_EQ(ws[heaptop], top);
}

// ---------------------------------------------------------------- definition mode

TEST_F(Tokeniser, ADelOpensAndClosesADefinitionThroughTheEditor) {
  // The closed line goes to the definition code, which makes it the header
  // of a niladic function.
  EXPECT_EQ(lex("∇F∇"), LEX_NOTHING);
  EXPECT_EQ(ws[lastline], 0u);
  const wsoff e = symentry(ref_of("F"));
  EXPECT_EQ(ws.u8(e + se::kind), K_NILADIC);
  const wsoff header = ws.u32(e + se::value);
  ASSERT_NE(header, 0u);
  // The first token follows the two length bytes and the byte after them, hence body + 3. Symbol
  // references in a line are stored high byte first.
  EXPECT_EQ(be16(ws.p(header + tl::body + 3)), ref_of("F"));
  EXPECT_EQ(ws[dfnstate], 0);
  EXPECT_EQ(ws[istate] & IS_DEFN, 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, ADelAfterAnotherTokenIsADefnErrorWithTheCaretUnderIt) {
  EXPECT_THROW(lex("A ∇"), LexResume);
  // The echo stops just before the ∇. Code 10 moves down without going back to the margin, so the
  // caret, 41, lands in the third column, where the ∇ was typed.
  itext expected = apl("DEFN ERROR");
  expected += {13};
  expected += apl("A ");
  expected += {10, 41, 13};
  EXPECT_EQ(uni(out()), uni(expected));
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws[qet_minor], 2);
  EXPECT_EQ(ws[qen], 14u);
  EXPECT_EQ(ws[dfnstate], 0);
  EXPECT_EQ(ws[lastline], 0u);
  // The A was entered before the error, so its use has to be given back with the abandoned line,
  // or the symbol would stay for good.
  EXPECT_EQ(csymct(ws), 0u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, AClosingDelMayBeFollowedOnlyByBlanks) {
  // With the state set to open by hand, the first ∇ counts as a closing one. Its trailing blank is
  // accepted and the X is not, so the echo ends after "∇ ".
  ws[dfnstate] = DS_OPEN;
  EXPECT_THROW(lex("∇ X"), LexResume);
  itext expected = apl("DEFN ERROR");
  expected += {13};
  expected += apl("∇ ");
  expected += {10, 41, 13};
  EXPECT_EQ(uni(out()), uni(expected));
}

TEST_F(Tokeniser, DelsAreRefusedWhileTextIsFixed) {
  ws[istate] |= IS_NADECL;
  EXPECT_THROW(lex("∇F"), LexResume);
  EXPECT_EQ(ws[errnum], E_DEFN);
  EXPECT_TRUE(w_.output.empty());  // fixing from text reports nothing itself
}

// ---------------------------------------------------------------- errors

TEST_F(Tokeniser, SymbolTableFullShowsTheCaretAfterTheNameAndLeaksNothing) {
  ASSERT_EQ(set_symbol_capacity(27, ws), 1026);
  // A to Z are 26 names and a is the 27th, which fills the table; b is the first that finds no
  // entry. The echo includes the refused name, so the caret comes after it.
  std::string text = "A";
  for (char c = 'B'; c <= 'Z'; c++) text += std::string(" ") + c;
  text += " a b";  // the 28th name
  EXPECT_THROW(lex(text), LexResume);
  itext expected = apl("SYMBOL TABLE FULL");
  expected += {13};
  expected += apl(text);
  expected += {10, 41, 13};
  EXPECT_EQ(uni(out()), uni(expected));
  EXPECT_EQ(ws[qen], 12u);
  EXPECT_EQ(csymct(ws), 0u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, AUseCountPastItsLimitIsASystemLimitWithTheCaret) {
  // symbol_for returns the reference times eight, so dividing by eight gives the number used in
  // tokens and by symentry.
  const uint16_t r = uint16_t(symbol_for(apl("ABCD"), ws) / 8);
  // This is the largest count 16 bits can hold. One more use would wrap it to 0 and make a name in
  // use look free.
  ws.w16(symentry(r) + se::uses, 65535);
  EXPECT_THROW(lex("X ABCD+1"), LexResume);
  itext expected = apl("SYSTEM LIMIT");
  expected += {13};
  expected += apl("X ABCD");
  expected += {10, 41, 13};
  EXPECT_EQ(uni(out()), uni(expected));
  // The refused use was not counted, so releasing the line must not take one off either.
  EXPECT_EQ(ws.u16(symentry(r) + se::uses), 65535);
  EXPECT_EQ(ref_of("X"), 0);  // released with the abandoned line
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, AFullStatementRefusesANameWithoutLeakingItsEntry) {
  // 65531 one-byte tokens fill the statement to 65534 bytes.
  EXPECT_THROW(lex(std::string(65531, '+') + "NEWNAME"), LexResume);
  // A symbol token takes two bytes and would make the statement 65536 long, one more than its
  // two-byte length can hold. The name has been looked up by then, so the zero symbol count shows
  // that its entry was given back.
  EXPECT_EQ(ws[errnum], E_LIMIT);
  EXPECT_EQ(csymct(ws), 0u);
  EXPECT_EQ(ws[lastline], 0u);
  EXPECT_HEAP_OK(ws);
}

class SmallWorkspace : public LexTest {
 protected:
  SmallWorkspace() : LexTest(32 * 1024) {}
};

TEST_F(SmallWorkspace, WsFullInAStringClosesTheLineBeforeTheString) {
  ws[dflags] |= 0x20;  // the echo unfolded
  // 20000 characters are well within the narrow limit of 65535, so it is the 32 KB workspace that
  // runs out and the error is WS FULL, not SYSTEM LIMIT.
  const std::string text = "X←Y,'" + std::string(20000, 'Q') + "'";
  EXPECT_THROW(lex(text), LexResume);
  const itext o = out();
  const itext head = apl("WS FULL") + itext{13};
  // This must hold before the subtraction below, which is unsigned and would wrap on a shorter
  // output.
  ASSERT_GT(o.size(), head.size() + 3);
  EXPECT_EQ(o.substr(0, head.size()), head);
  EXPECT_EQ(o.substr(o.size() - 3), (itext{10, 41, 13}));
  const size_t echoed = o.size() - head.size() - 3;
  // The five characters X←Y,' come before the string's text, so a longer echo shows that the
  // failure came inside the string. It is shorter than the whole text because the rest was never
  // stored.
  EXPECT_GT(echoed, 5u);
  EXPECT_LT(echoed, text.size());
  EXPECT_EQ(o.substr(head.size(), echoed), apl(text).substr(0, echoed));
  EXPECT_EQ(ws[qen], 1u);
  EXPECT_EQ(ws[lastline], 0u);
  EXPECT_EQ(csymct(ws), 0u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Tokeniser, ErrorsAreNotShownUnderATrapOrWhileCaptured) {
  ws[trapst] = 1;
  EXPECT_THROW(lex("A∇"), LexResume);
  EXPECT_TRUE(w_.output.empty());
  // The trap is switched off again so that in the second half nothing but the capture flag can
  // keep the output empty. The definition state is cleared too, so the ∇ is again met outside a
  // definition.
  ws[trapst] = 0;
  ws[dfnstate] = 0;
  ws[istate] |= IS_CAPTURE;
  ws[capptr] = ws[heaptop] + 1000;
  EXPECT_THROW(lex("A∇"), LexResume);
  EXPECT_TRUE(w_.output.empty());
}

TEST_F(Tokeniser, ErrorsInDefinitionModeKeepTheDefinitionOpen) {
  ws[istate] |= IS_DEFN;
  // Outside a definition the same error leaves the state at 0. Here both bits, open and locked,
  // must survive it. The trap keeps the report out of the way.
  ws[dfnstate] = DS_OPEN | DS_LOCK;
  ws[trapst] = 1;
  EXPECT_THROW(lex("∇ X"), LexResume);
  EXPECT_EQ(ws[dfnstate], DS_OPEN | DS_LOCK);
}

// ---------------------------------------------------------------- room

// A workspace with at most `room` bytes left between the heap and the stack:
// a filler held by a name, then empty stack entries.
class NearlyFull : public LexTest {
 protected:
  NearlyFull() : LexTest(64 * 1024) {}
  void fill(uint32_t room) {
    holder_ = symabs(symbol_for(apl("FILLER"), ws));
    const int64_t gap = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
    // The filler takes all but about 132 bytes of the gap. Stack entries then close the rest in
    // small steps, which a single allocation could not do as finely.
    filler_ = getspc(uint64_t(gap - 132), ws);
    ws.w8(filler_ + obj::type, T_CHR);
    ws.w16(filler_ + obj::rank4, 4);
    // The filler is made a proper character vector: one dimension, whose length covers the space
    // left in the block. Together with the owner set below, this lets the heap check accept it.
    ws.w32(filler_ + obj::dims, obj_size(ws, filler_) - 16);
    ws.w32(holder_ + se::value, filler_);
    set_owner(ws, filler_, holder_, OWN_SYM);
    // The loop stops at the first gap that is not above `room`, so the real room may be smaller by
    // less than one entry. The offsets are widened to signed values before they are subtracted.
    for (pushed_ = 0; int64_t(ws[stktop]) - int64_t(ws[heaptop]) > int64_t(room); ++pushed_) {
      ws[stktop] -= ent::SIZE;
      set_entry(ws, ws[stktop], 0, 0, 0);
    }
  }
  void unfill() {
    // Undoes fill() in reverse: the pushed entries are dropped, the filler is freed and the holder
    // stops pointing at it. It has to run before the next fill(), which overwrites the three
    // fields it relies on.
    ws[stktop] += pushed_ * ent::SIZE;
    mgarb(filler_, ws);
    ws.w32(holder_ + se::value, 0);
  }
  wsoff filler_ = 0, holder_ = 0;
  uint32_t pushed_ = 0;
};

TEST_F(NearlyFull, ALineStartedWithoutRoomIsWsFullAndLeavesTheStackAlone) {
  int fulls = 0, lines = 0;
  // The range runs from far too little room to enough for ABC←1, and the two counts at the end
  // prove that both outcomes occurred.
  for (uint32_t room = 8; room <= 110; room += 2) {
    fill(room);
    const wsoff top = ws[stktop];
    // A copy of the whole live stack. A line that grew past the heap's end would write into these
    // bytes without moving the stack top, so comparing the pointer alone would miss it.
    const std::vector<uint8_t> stack(ws.p(top), ws.p(ws[stkbase]));
    w_.output.clear();
    try {
      EXPECT_EQ(lex("ABC←1"), LEX_LINE) << room;
      ++lines;
    } catch (const LexResume&) {
      EXPECT_EQ(ws[errnum], E_WSFULL) << room;
      EXPECT_EQ(ws[lastline], 0u) << room;
      ++fulls;
    }
    EXPECT_EQ(ws[stktop], top);
    EXPECT_EQ(std::vector<uint8_t>(ws.p(top), ws.p(ws[stkbase])), stack) << room;
    EXPECT_HEAP_OK(ws) << room;
    clrkil(ws);
    unfill();
    EXPECT_EQ(ref_of("ABC"), 0) << room;  // no use left behind
  }
  EXPECT_GT(fulls, 0);
  EXPECT_GT(lines, 0);
}

// ---------------------------------------------------------------- random lines

// Lines made of pieces of every token kind, side by side.
std::string random_line(std::mt19937& r, int pieces) {
  static const char* const kPieces[] = {
      "A", "B", "ab", "X1", "∆_¯", "⍙q", "1", "0", "12", "¯3", "1.5", "2E5", "0 1 1", "'", "\"",
      "''", "'x'", "\"y\"", "⍝", "⋄", ":", ":If", ":endif", ":In", ":Iff", "⎕", "⎕IO", "⎕io",
      "⎕fx", "⎕ab", "⎕AV", " ", "  ", "+", "←", "(", ")", "[", "]", "≡", "⍤", "/", "→", "{", "}",
      "⍵", "È", "$", "∘.×", ";"};
  std::uniform_int_distribution<int> pick(0, int(std::size(kPieces)) - 1);
  std::string s;
  for (int i = 0; i < pieces; i++) s += kPieces[pick(r)];
  // Not a system command, also not once a leading ⋄ is dropped.
  for (;;) {
    // The loop repeats because each removal can expose another: " ⋄ )A" is cut down to "A" in four
    // steps. The diamond is erased by the length of its string, as it takes several bytes in
    // UTF-8. The result may be empty.
    if (s.rfind(" ", 0) == 0 || s.rfind(")", 0) == 0)
      s.erase(0, 1);
    else if (s.rfind("⋄", 0) == 0)
      s.erase(0, std::string("⋄").size());
    else
      break;
  }
  return s;
}

TEST_F(Tokeniser, AListingTokenisesToTheSameListing) {
  // The fixed seed makes a failing line come up again on the next run.
  std::mt19937 r(1);
  ws[dflags] |= 0x20;  // unfolded listings
  for (int i = 0; i < 2000 && !HasFailure(); i++) {
    const std::string typed = random_line(r, 1 + i % 25);
    if (lex(typed) != LEX_LINE) continue;  // blanks only
    // The first listing, not the typed text, is the reference, since listing changes case, blanks
    // and number forms. The newline is dropped so that the listing can be tokenised as a line.
    std::string first = listing();
    first.pop_back();
    ASSERT_EQ(lex(first), LEX_LINE) << typed;
    std::string second = listing();
    second.pop_back();
    EXPECT_EQ(second, first) << typed;
  }
  // A line's names stay in use until the next line replaces it, so a line without names is needed
  // before the count can be zero.
  ASSERT_EQ(lex("1"), LEX_LINE);
  EXPECT_EQ(csymct(ws), 0u);  // every use was released with its line
  EXPECT_HEAP_OK(ws);
}

TEST_F(SmallWorkspace, WsFullAnywhereInALineLeavesTheHeapAndTheSymbolsSound) {
  std::mt19937 r(2);
  int fulls = 0, lines = 0;
  for (int i = 0; i < 150; i++) {
    // Lines grow from 2000 pieces at i = 0 to 11089 at i = 149, so that some fit the 32 KB and
    // others run out of room at varying places.
    const std::string typed = random_line(r, 2000 + 61 * i % 12000);
    w_.output.clear();
    try {
      lines += lex(typed) == LEX_LINE;
    } catch (const LexResume&) {
      ++fulls;
    }
    ASSERT_EQ(verify_heap(ws), "") << i;
    // This shows that the tokeniser still works after a failure, and it frees the previous line if
    // there was one, so the symbol count must then be zero.
    ASSERT_EQ(lex("1"), LEX_LINE);
    ASSERT_EQ(csymct(ws), 0u) << i;
  }
  EXPECT_GT(fulls, 0);
  EXPECT_GT(lines, 0);
}

// ---------------------------------------------------------------- numbers

TEST_F(Tokeniser, IntegersSideBySideAreOneConstant) {
  ASSERT_EQ(lex("X←1 ¯22 333"), LEX_LINE);
  EXPECT_EQ(statements()[0], cat({sym(ref_of("X")), bytes({tok("←")}), ints({1, -22, 333})}));
  ASSERT_EQ(lex("3¯2"), LEX_LINE);
  // A ¯ directly after a digit is not a sign. The 3 ends there, ¯ becomes a token of its own and 2
  // is a separate positive constant.
  EXPECT_EQ(statements()[0], cat({ints({3}), bytes({tok("¯")}), ints({2})}));
}

// These need the real number scanner: boolean and floating constants.
TEST_F(Tokeniser, PlainZerosAndOnesAreABooleanConstant) {
  ASSERT_EQ(lex("0 1 1 0"), LEX_LINE);
  EXPECT_EQ(statements()[0], bytes({0x00, 0x00, 0x00, 0x60, 4, 0, K_BOOL}));
  EXPECT_EQ(listing(), "0 1 1 0\n");
}

TEST_F(Tokeniser, DecimalNumbersAreAFloatingConstant) {
  ASSERT_EQ(lex("1.5 2E5 0.1"), LEX_LINE);
  const auto s = statements()[0];
  // One number with a point or exponent makes the whole constant floating: three doubles of 8
  // bytes, two bytes of count and the type, 27 in all.
  ASSERT_EQ(s.size(), 3u * 8 + 3);
  EXPECT_EQ(s.back(), K_FLT);
  EXPECT_EQ(listing(), "1.5 200000 0.1\n");
  ASSERT_EQ(lex("1.0"), LEX_LINE);
  EXPECT_EQ(listing(), "1\n");
  ASSERT_EQ(lex("1.2.3"), LEX_LINE);
  EXPECT_EQ(listing(), "1.2.3\n");
  // The last constant is the integer 3, so the second point was not read as the start of a
  // fraction .3.
  EXPECT_EQ(statements()[0].back(), K_INT);
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// The control code a statement starts with is a token, never the first byte
// of a constant's data (an integer 197 begins with the byte of :ElseIf's
// token in host order).
TEST_F(Tokeniser, AStatementStartingWithANumberHasNoControlCode) {
  struct Row {
    const char* line;
    uint8_t code;
  };
  // The first three rows are numbers whose first data byte could be taken for a token; 197 and 97
  // are the tokens of :ElseIf and :If. The last two rows show that the real keywords still report
  // their codes.
  const Row rows[] = {{"197+1", 0}, {"97", 0}, {"225 1", 0}, {":If 1", 97}, {":ElseIf 1", 197}};
  for (const Row& r : rows) {
    ASSERT_EQ(lex(r.line), LEX_LINE) << r.line;
    EXPECT_EQ(stmt_scstate(ws[wsf::lastline] + tl::body, ws), r.code) << r.line;
  }
}

}  // namespace
}  // namespace zolt::test
