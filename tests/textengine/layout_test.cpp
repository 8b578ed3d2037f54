// Line layout and measuring: the mappings of a short text, tabs, the word
// wrap rules (the moved last word, long words, right-aligned blanks, the
// hanging indent after alignment), points and rectangles, and incremental
// layout and the trim of whole lines against a full layout.
#include <array>
#include <random>

#include "textengine/textkit.h"

namespace zolt::test {
namespace {

constexpr int kCw = 7;  // the test font's character width

class Layout : public TextFixture {};

TEST_F(Layout, ALineEndedByACr) {
  TestTextEdit* te = MakeEdit();
  te->Load("abc\r");
  EXPECT_EQ(te->LineCount(), 1);
  EXPECT_EQ(te->LineStart(0), 0);
  EXPECT_EQ(te->LineStart(1), 4);  // the sentinel
  EXPECT_EQ(te->CharToLineNum(4), 1);
  EXPECT_EQ(te->CharToLineNum(2), 0);
  EXPECT_EQ(te->CharToLineStart(4), 4);
  EXPECT_EQ(te->CharToLineStart(2), 0);
  EXPECT_EQ(te->LineLength(0), 3);
  EXPECT_EQ(te->LineLength(1), 0);
  EXPECT_EQ(te->LineToChar(5), 4);
  EXPECT_EQ(te->LineToChar(-1), 0);
  EXPECT_EQ(te->CharToLineEnd(1), 4);
  EXPECT_EQ(te->CharToLineEnd(-1), 0);
  EXPECT_EQ(te->CharToParagraphNum(2), 0);
  EXPECT_EQ(te->CharToParagraphNum(4), 1);
  // Without a final CR the end belongs to the last line.
  te->Load("ab\rcd");
  EXPECT_EQ(te->LineCount(), 2);
  EXPECT_EQ(te->CharToLineNum(5), 1);
  EXPECT_EQ(te->CharToLineStart(5), 3);
  EXPECT_EQ(te->CharToLineEnd(0), 2);
  EXPECT_EQ(te->CharToLineEnd(4), 5);
  EXPECT_EQ(te->LineLength(0), 2);
}

TEST_F(Layout, AnEmptyText) {
  TestTextEdit* te = MakeEdit();
  te->SetParagraphLeftIndent(0, 0, 5);
  te->SetParagraphFirstIndent(0, 0, 3);
  EXPECT_EQ(te->LineCount(), 0);
  EXPECT_EQ(te->CharToLineNum(0), 0);
  SRect32 r;
  te->GetCharRectangle(0, r);
  EXPECT_EQ(r.top, te->mTopMargin);
  EXPECT_EQ(r.left, te->mLeftMargin + 8);
  EXPECT_EQ(r.right, r.left);
  EXPECT_EQ(r.bottom - r.top, te->Style(0).Height());
  int offset = 9;
  te->FindCharContainingPoint(SPoint32{30, 30}, offset);
  EXPECT_EQ(offset, 0);
}

TEST_F(Layout, TabsAdvanceToTheNextStop) {
  TestTextEdit* te = MakeEdit();
  te->Load("\ta\t");
  ASSERT_TRUE(te->MonoSpaced());
  // Column before the tab -> column after it, tab stop 4.
  const int cases[][2] = {{0, 4}, {1, 4}, {3, 4}, {4, 8}, {5, 8}, {7, 8}};
  for (auto [from, to] : cases) {
    te->mMonoSpaced = 1;
    EXPECT_EQ(te->MeasureTextWidth(0, 1, from), (to - from) * kCw) << from;
    // Measured through the font, run by run, the same.
    te->mMonoSpaced = 0;
    EXPECT_EQ(te->MeasureTextWidth(0, 1, from), (to - from) * kCw) << from;
  }
  te->mMonoSpaced = 1;
  EXPECT_EQ(te->MeasureTextWidth(1, 2, 0), 4 * kCw);  // a letter and a tab
  EXPECT_EQ(te->MeasureTextWidth(0, 0, 0), 0);
  EXPECT_EQ(te->MeasureTextWidth(0, -3, 0), 0);
  te->SetTabStop(0);
  EXPECT_EQ(te->mTabStop, 1);
  te->SetTabStop(-3);
  EXPECT_EQ(te->mTabStop, 1);
}

// Word wrap in a frame whose wrap width is a number of characters.
class Wrap : public TextFixture {
 protected:
  TestTextEdit* Make(int columns) {
    TestTextEdit* te = MakeEdit(columns * kCw + 4, 120, kTextEditable | kTextSelectable | kTextWordWrap);
    te->SetMargins(0, 0, 0, 4);
    return te;
  }
  std::vector<std::string> Lines(TestTextEdit* te) {
    std::vector<std::string> out;
    for (int l = 0; l < te->LineCount(); ++l)
      out.emplace_back(te->Text().substr(std::size_t(te->LineStart(l)), std::size_t(te->LineStart(l + 1) - te->LineStart(l))));
    return out;
  }
};

TEST_F(Wrap, TheLastWordMovesDownWithTheSpace) {
  TestTextEdit* te = Make(7);
  te->Load("aaa bbb ccc");
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"aaa ", "bbb ccc"}));
  // Punctuation takes the word before it down too.
  te->Load("aaa bbbbbb.");
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"aaa ", "bbbbbb."}));
}

TEST_F(Wrap, ALongWordIsBrokenBetweenCharacters) {
  TestTextEdit* te = Make(7);
  te->Load("abcdefghijklmnop");
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"abcdefg", "hijklmn", "op"}));
  // A line holds one character at least.
  te->SetMargins(0, 0, 0, te->Width - 3);
  te->Load("abc");
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Wrap, RightAlignedBlanksStartTheNextLine) {
  TestTextEdit* te = Make(6);
  te->Load("aaa   bbb");
  te->SetParagraphAlignment(0, 0, kAlignRight);
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"aaa", "   bbb"}));
  // The last non-blank ends at the right edge of the wrap width.
  SRect32 r;
  te->GetCharRectangle(2, r);
  EXPECT_EQ(r.right, 6 * kCw);
  te->GetCharRectangle(8, r);
  EXPECT_EQ(r.right, 6 * kCw);
  // Centred: the blanks stay on the first line; half the room left.
  te->SetParagraphAlignment(0, 0, kAlignCentre);
  EXPECT_EQ(Lines(te), (std::vector<std::string>{"aaa   ", "bbb"}));
  EXPECT_EQ(te->LineOffset(0), 0);
  EXPECT_EQ(te->LineOffset(1), (6 * kCw - 3 * kCw) / 2);
}

TEST_F(Wrap, TheHangingIndentIsAddedAfterAlignment) {
  TestTextEdit* te = Make(10);
  te->SetHangingIndent(2);
  te->Load("aaaa bbbb cccc dddd eeee ffff");
  te->SetParagraphAlignment(0, 0, kAlignRight);
  ASSERT_GE(te->LineCount(), 3);
  for (int l = 0; l < te->LineCount(); ++l) {
    int last = te->LineStart(l + 1) - 1;
    SRect32 r;
    te->GetCharRectangle(last, r);
    EXPECT_EQ(r.right, 10 * kCw + (l == 0 ? 0 : 2 * kCw)) << "line " << l;
  }
}

TEST_F(Layout, PointsAndRectangles) {
  TestTextEdit* te = MakeEdit(300, 120);
  te->Load("abc\rdefg\r\rxy");
  const int h = te->Style(0).Height();
  const int top = te->mTopMargin, left = te->mLeftMargin;
  SRect32 r;
  te->GetCharRectangle(5, r);
  EXPECT_EQ(r, (SRect32{left + kCw, top + h, left + 2 * kCw, top + 2 * h}));
  te->GetCharRectangle(3, r);  // a CR has no width
  EXPECT_EQ(r.left, r.right);
  for (bool uniform : {true, false}) {
    te->mUniformStyle = uniform;
    int offset = -1;
    // The bottom edge of a line belongs to it.
    te->FindCharContainingPoint(SPoint32{left + 1, top + h}, offset);
    EXPECT_EQ(offset, 0) << uniform;
    te->FindCharContainingPoint(SPoint32{left + 1, top + h + 1}, offset);
    EXPECT_EQ(offset, 4) << uniform;
    te->FindCharContainingPoint(SPoint32{left + kCw + 1, top + 1}, offset);
    EXPECT_EQ(offset, 1) << uniform;
    // Right of a line: its CR; right of the last line: the end.
    te->FindCharContainingPoint(SPoint32{left + 200, top + 1}, offset);
    EXPECT_EQ(offset, 3) << uniform;
    te->FindCharContainingPoint(SPoint32{left + 200, top + 3 * h + 1}, offset);
    EXPECT_EQ(offset, 12) << uniform;
    // Above the text, below it.
    te->FindCharContainingPoint(SPoint32{left + 1, top - 1}, offset);
    EXPECT_EQ(offset, 0) << uniform;
    te->FindCharContainingPoint(SPoint32{left + 1, top + 10 * h}, offset);
    EXPECT_EQ(offset, 12) << uniform;
  }
  te->mUniformStyle = 1;
  int first = -1, last = -1;
  te->GetVisibleRange(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 11);  // never the end itself
}

TEST_F(Layout, ShowCharPositionScrollsTheCharacterIntoView) {
  TestTextEdit* te = MakeEdit(200, 60);
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r";
  te->Load(text);
  SPoint32 pos;
  te->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 0);
  const int target = te->LineToChar(30);
  te->ShowCharPosition(target);
  SRect32 r, frame;
  te->GetCharRectangle(target, r);
  te->CalcFrameRect32(frame);
  EXPECT_EQ(r.bottom, frame.bottom - te->GetBarWidth() - te->mBottomMargin);
  // Already visible: no scroll.
  te->GetScrollPosition(pos);
  te->ShowCharPosition(target);
  SPoint32 again;
  te->GetScrollPosition(again);
  EXPECT_EQ(again.v, pos.v);
  // Back up to the top.
  te->ShowCharPosition(0);
  te->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 0);
}

// Appending at the end lays out the last line again; the table must be the
// one a full layout makes.
TEST_F(Layout, IncrementalLayoutEqualsAFullOne) {
  std::mt19937 rng(52);
  const char* pieces[] = {"a", "bc", " ", "  ", "\t", "\r", ".", ",", "word", "longerword", "x y", "!", "$_9"};
  for (uint16_t attrs : {uint16_t(kTextEditable), uint16_t(kTextEditable | kTextWordWrap)}) {
    for (int16_t alignment : {kAlignLeft, kAlignRight, kAlignCentre}) {
      TestTextEdit* te = MakeEdit(90, 120, attrs);
      te->SetHangingIndent(1);
      te->Load("");
      te->SetParagraphAlignment(0, 0, alignment);
      for (int step = 0; step < 150; ++step) {
        te->Append(pieces[rng() % std::size(pieces)]);
        std::vector<int32_t> starts(te->mLineStarts.get(), te->mLineStarts.get() + te->LineCount() + 1);
        std::vector<int32_t> offsets(te->mLineOffsets.get(), te->mLineOffsets.get() + te->LineCount() + 1);
        te->Relayout();
        ASSERT_EQ(starts, std::vector<int32_t>(te->mLineStarts.get(), te->mLineStarts.get() + te->LineCount() + 1))
            << "step " << step << " alignment " << alignment << " attrs " << attrs;
        ASSERT_EQ(offsets, std::vector<int32_t>(te->mLineOffsets.get(), te->mLineOffsets.get() + te->LineCount() + 1))
            << "step " << step << " alignment " << alignment << " attrs " << attrs;
      }
      EXPECT_GT(te->LineCount(), 5);
      delete window;
      window = nullptr;
    }
  }
}

// Text measured through the font finds each wrap by a search over the
// line's widths; it must break every line where the character-by-character
// scan does.
TEST_F(Layout, TheQuickWrapSearchBreaksWhereTheScanDoes) {
  std::mt19937 rng(1102);
  const char* pieces[] = {"a", "W", "il", " ", "  ", "\t", "\r", ".", ",", "word", "AVATAR", "x y", "fi", "\xA5\xB0",
                          "longerwordwithoutbreaks", "Tj", "$_9"};
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  for (int round = 0; round < 60; ++round) {
    // Narrow and wide panes, short texts and long ones (long paragraphs).
    TestTextEdit* te = MakeEdit(std::array{60, 150, 420}[round % 3], 120, kTextEditable | kTextWordWrap);
    std::string text;
    for (int k = 0, n = round % 2 ? 60 : 600; k < n; ++k) text += pieces[rng() % std::size(pieces)];
    te->SetRecalculate(false);
    te->Load(text);
    te->SetTextFontNumber(0, te->TextLength() - 1, sans);  // partial: measured through the font
    te->SetTextStyle(int(rng() % 40), int(rng() % 30), bold);
    te->SetTextFontPointSize(int(rng() % 40), int(rng() % 20), 9 + int(rng() % 12));
    te->SetHangingIndent(int(rng() % 3));
    te->SetParagraphAlignment(0, te->TextLength(), std::array{kAlignLeft, kAlignRight, kAlignCentre}[rng() % 3]);
    te->SetRecalculate(true);
    ASSERT_FALSE(te->MonoSpaced());
    std::vector<int32_t> quick(te->mLineStarts.get(), te->mLineStarts.get() + te->LineCount() + 1);
    std::vector<int32_t> quickOffsets(te->mLineOffsets.get(), te->mLineOffsets.get() + te->LineCount() + 1);
    std::vector<int32_t> quickWidths(te->mLineWidths.get(), te->mLineWidths.get() + te->LineCount());
    TestTextEdit::sGeneralWrapScan = true;
    te->Relayout();
    TestTextEdit::sGeneralWrapScan = false;
    ASSERT_EQ(quick, std::vector<int32_t>(te->mLineStarts.get(), te->mLineStarts.get() + te->LineCount() + 1))
        << "round " << round;
    ASSERT_EQ(quickOffsets, std::vector<int32_t>(te->mLineOffsets.get(), te->mLineOffsets.get() + te->LineCount() + 1))
        << "round " << round;
    ASSERT_EQ(quickWidths, std::vector<int32_t>(te->mLineWidths.get(), te->mLineWidths.get() + te->LineCount()))
        << "round " << round;
    ASSERT_GT(te->LineCount(), 3);
  }
}

// The layout's work, counted in characters measured through the font,
// grows as the text does: a text of lines that fit measures each character
// once; one long paragraph wrapped into many lines measures each a few
// times, however long the paragraph or its words.
TEST_F(Layout, AWrappedLayoutMeasuresEachCharacterAFewTimesAtMost) {
  std::mt19937 rng(311);
  const char* words[] = {"a", "word", "AVATAR", "il", "Tj", "\xA5\xB0", "longerword", "x,", "y."};
  TextTraitsRecord sans = TestTraits(12);
  GetFNum(kSystemFontName, &sans.fontNumber);
  TestTextEdit* te = MakeEdit(300, 120, kTextEditable | kTextWordWrap);
  te->SetAllTextToFont(sans);
  ASSERT_FALSE(te->MonoSpaced());

  std::string lines;
  int64_t characters = 0;
  for (int line = 0; line < 3000; ++line) {
    std::string one;
    for (int k = int(rng() % 4); k > 0; --k) one += std::string(one.empty() ? "" : " ") + words[rng() % std::size(words)];
    characters += int64_t(one.size());
    lines += one + "\r";
  }
  te->mMeasuredCharacters = 0;
  te->Load(lines);
  ASSERT_EQ(te->LineCount(), 3000);
  EXPECT_EQ(te->mMeasuredCharacters, characters);

  for (int length : {20'000, 200'000}) {
    std::string paragraph;
    while (int(paragraph.size()) < length) paragraph += std::string(words[rng() % std::size(words)]) + " ";
    te->mMeasuredCharacters = 0;
    te->Load(paragraph);
    EXPECT_GT(te->LineCount(), length / 60) << length;
    EXPECT_LE(te->mMeasuredCharacters, 3 * int64_t(paragraph.size())) << length;
  }

  // Words longer than a line, broken where the line is full: words of a
  // thousand letters, and one word of 400,000 (whose width alone is more
  // than the font's measure can hold).
  for (auto [word, length] : {std::pair{1'000, 200'000}, std::pair{400'000, 400'000}}) {
    std::string paragraph;
    while (int(paragraph.size()) < length) {
      for (int k = 0; k < word; ++k) paragraph += char('a' + rng() % 26);
      paragraph += ' ';
    }
    te->mMeasuredCharacters = 0;
    te->Load(paragraph);
    EXPECT_GT(te->LineCount(), length / 60) << word;
    EXPECT_LE(te->mMeasuredCharacters, 3 * int64_t(paragraph.size())) << word;
    int32_t widest = 0;
    for (int line = 0; line < te->LineCount(); ++line) widest = std::max(widest, te->mLineWidths[line]);
    EXPECT_LE(widest, te->WrapWidth()) << word;
  }
}

// A session is trimmed by whole lines from its start: the lines that stay
// keep their layout without being measured again. After random appends,
// colours, alignments, tabs and trims, in the monospaced font and in one
// measured through the font, the tables are what laying the whole text
// out again gives.
TEST_F(Layout, TrimmingWholeLinesLeavesWhatAWholeLayoutGives) {
  std::mt19937 rng(8586);
  const char* pieces[] = {"a", "W", "il", " ", "\t", "\r", "\r\r", "word", "\xA5\xB0", "1 2 3 4 5 6", "x\ty"};
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  auto tables = [](TestTextEdit& te) {
    std::vector<int32_t> t(te.mLineStarts.get(), te.mLineStarts.get() + te.LineCount() + 1);
    t.insert(t.end(), te.mLineOffsets.get(), te.mLineOffsets.get() + te.LineCount() + 1);
    t.insert(t.end(), te.mLineWidths.get(), te.mLineWidths.get() + te.LineCount());
    SDimension32 image;
    te.GetImageSize(image);
    t.push_back(te.LineCount());
    t.push_back(image.width);
    t.push_back(image.height);
    return t;
  };
  for (int round = 0; round < 30; ++round) {
    TestTextEdit* te = MakeEdit(150 + int(rng() % 200), 120);
    if (round % 2) te->SetTextFontNumber(0, te->TextLength(), sans);
    if (round % 3 == 1) te->SetParagraphAlignment(0, 0, round % 2 ? kAlignRight : kAlignCentre);
    int trims = 0;
    for (int step = 0; step < 60; ++step) {
      if (rng() % 4 != 0 || te->LineCount() < 3) {
        std::string text;
        for (int k = 0, n = 1 + int(rng() % 12); k < n; ++k) text += pieces[rng() % std::size(pieces)];
        te->SetSelectionRange(te->TextLength(), te->TextLength());
        te->SetTextColour(te->TextLength(), 0, rng() % 2 ? 0x0000FF : 0x008000);
        te->InsertText(text.data(), int(text.size()), -1);
      } else {
        // Up to the start of a later line, as a session's trim deletes.
        const int line = 1 + int(rng() % uint32_t(te->LineCount() - 1));
        te->DeleteText(0, te->LineStart(line), false);
        ++trims;
      }
      ASSERT_TRUE(te->UniformStyle());
      const std::vector<int32_t> quick = tables(*te);
      te->Relayout();
      ASSERT_EQ(quick, tables(*te)) << "round " << round << " step " << step;
    }
    EXPECT_GT(trims, 5);
    ASSERT_EQ(te->MonoSpaced(), round % 2 == 0);
  }
}

// The lines that stay after a trim keep their widths as measured: a width
// marked beforehand is still there (nothing was measured again); a
// deletion that is no trim lays out again the line it touched, and only
// that line.
TEST_F(Layout, ATrimMeasuresNothingAgain) {
  TestTextEdit* te = MakeEdit();
  te->Load("first\rsecond line\rthird\rfourth\r");
  te->mLineWidths[3] = 12345;
  te->DeleteText(0, te->LineStart(2), false);
  EXPECT_EQ(te->LineCount(), 2);
  EXPECT_EQ(te->LineStart(0), 0);
  EXPECT_EQ(te->LineStart(1), 6);
  EXPECT_EQ(te->mLineWidths[1], 12345);
  te->DeleteText(0, 2, false);  // not up to a line's start
  EXPECT_EQ(te->mLineWidths[0], 3 * kCw);
  EXPECT_EQ(te->mLineWidths[1], 12345);
  te->DeleteText(te->LineStart(1), 2, false);
  EXPECT_EQ(te->mLineWidths[1], 4 * kCw);
}

TEST_F(Layout, LineArraysGrowByAThousand) {
  TestTextEdit* te = MakeEdit();
  EXPECT_EQ(te->mLineCapacity, 10);
  std::string text(1500, '\r');
  te->Load(text);
  EXPECT_EQ(te->LineCount(), 1500);
  EXPECT_EQ(te->mLineCapacity, 2010);
  EXPECT_EQ(te->LineStart(1500), 1500);
}

TEST_F(Layout, FindWord) {
  TestTextEdit* te = MakeEdit();
  te->Load("ab_c9$ x");
  int s = -1, e = -1;
  te->FindWord(2, &s, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 6);
  te->FindWord(6, &s, &e);
  EXPECT_EQ(s, 6);
  EXPECT_EQ(e, 6);
  te->FindWord(8, &s, &e);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 8);
  te->FindWord(-4, &s, &e);
  EXPECT_EQ(s, 0);
}

}  // namespace
}  // namespace zolt::test
