// The data model as construction leaves it, the small settings, the style
// and paragraph-format tables (lookup, growth, the 16-bit cap) and the
// range setters with their typing-style and flag rules.
#include "platform/stream.h"
#include "textengine/textkit.h"

namespace zolt::test {
namespace {

class Styles : public TextFixture {};

TEST_F(Styles, ConstructionInCode) {
  SetCurrentHost(&host);
  TestTextEdit te(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(te.mAttributes, 0x7000);
  EXPECT_EQ(te.mHangingIndent, 0);
  EXPECT_EQ(te.mTopMargin, 3);
  SDimension16 size;
  te.GetFrameSize(size);
  EXPECT_EQ(size.width, 185);
  EXPECT_EQ(size.height, 89);
  EXPECT_EQ(te.TextLength(), 0);
  EXPECT_EQ(te.LineCount(), 0);
  EXPECT_EQ(te.StyleCount(), 1);
  EXPECT_EQ(te.StyleCapacity(), 50);
  EXPECT_EQ(te.ParaFormatCount(), 1);
  EXPECT_EQ(te.ParaFormat(0), ParagraphInfo{});
  EXPECT_EQ(te.Style(0).fontNumber, systemFont);
  EXPECT_EQ(te.Style(0).pointSize, kDefaultTextSize);
  EXPECT_EQ(te.mTabStop, 4);
  EXPECT_TRUE(te.UniformStyle());
}

TEST_F(Styles, ConstructionFromALayout) {
  LStream s;
  // Pane: id, size, visible, enabled, bindings, place, user constant, no
  // superview; view: image, scroll position and unit, overhang.
  s.WriteInt32(7);
  s.WriteInt16(120);
  s.WriteInt16(80);
  for (int i = 0; i < 6; ++i) s.WriteUInt8(i < 2);
  for (int32_t v : {5, 6, 0, 0}) s.WriteInt32(v);
  for (int32_t v : {0, 0, 0, 0, 1, 1}) s.WriteInt32(v);
  s.WriteInt16(0);
  s.WriteInt16(int16_t(kTextSelectable));
  s.WriteInt16(0);  // text traits: the system font
  s.WriteInt16(99);
  s.WritePString("Memo");
  LStream in(std::vector<uint8_t>(s.data().begin(), s.data().end()));
  TestTextEdit te(&in);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(te.mAttributes, kTextSelectable);
  EXPECT_EQ(te.Name, AnsiString("Memo"));
  EXPECT_EQ(te.mHangingIndent, 4);
  // The top and left margins follow the font: a line and a space.
  int top = 0, left = 0, bottom = 0, right = 0;
  te.GetMargins(top, left, bottom, right);
  EXPECT_EQ(top, te.Style(0).Height());
  EXPECT_EQ(left, MeasureText(TextStyle{systemFont, kDefaultTextSize, 0}, " "));
  EXPECT_EQ(bottom, 3);
  EXPECT_EQ(right, 3);
  // Margins set by hand stay when the font changes.
  te.SetMargins(1, 2, 3, 4);
  te.SetAllTextToFont(TestTraits(20));
  te.GetMargins(top, left, bottom, right);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(left, 2);
}

TEST_F(Styles, RedrawAndRecalculateSwitches) {
  TestTextEdit* te = MakeEdit();
  EXPECT_TRUE(te->SetRedraw(false));
  EXPECT_FALSE(te->SetRedraw(false));
  EXPECT_TRUE(te->DrawingIsSuppressed());
  EXPECT_FALSE(te->SetRedraw(true));
  EXPECT_TRUE(te->SetRecalculate(false));
  te->Load("abc\rdef");
  EXPECT_EQ(te->LineCount(), 0);  // layout suppressed
  EXPECT_FALSE(te->SetRecalculate(true));
  EXPECT_EQ(te->LineCount(), 2);
  // Word wrap on and off lays the text out again.
  te->SetAttribute(kTextWordWrap, true);
  EXPECT_TRUE(te->HasAttribute(kTextWordWrap));
  te->SetAttribute(kTextWordWrap, false);
  EXPECT_FALSE(te->HasAttribute(kTextWordWrap));
}

TEST_F(Styles, ResetToOneFont) {
  TestTextEdit* te = MakeEdit();
  te->Load("abcdef");
  te->SetTextStyle(0, 3, bold);
  EXPECT_EQ(te->StyleCount(), 2);
  TextTraitsRecord bolded = TestTraits();
  bolded.style = bold;
  bolded.color = RGBColor{0xFFFF, 0, 0};
  te->SetAllTextToFont(bolded);
  EXPECT_EQ(te->StyleCount(), 1);
  EXPECT_EQ(te->Style(0).face, 0);  // plain, whatever the traits say
  EXPECT_EQ(te->Style(0).windowsColour, 0x0000FFu);
  EXPECT_EQ(te->GetTextStyle(1), 0);
  EXPECT_TRUE(te->MonoSpaced());
  EXPECT_EQ(te->CharWidth(), 7);
}

TEST_F(Styles, FindingAndAddingStyles) {
  TestTextEdit* te = MakeEdit();
  te->Load("0123456789");
  // The same range made bold twice adds one style.
  te->SetTextStyle(2, 3, bold);
  te->SetTextStyle(2, 3, bold);
  EXPECT_EQ(te->StyleCount(), 2);
  EXPECT_EQ(te->GetTextStyle(2), bold);
  EXPECT_EQ(te->GetTextStyle(5), 0);
  EXPECT_FALSE(te->MonoSpaced());  // a partial face change
  // 50 distinct styles fill the table; the 51st grows it.
  for (uint32_t c = 1; te->StyleCount() < 50; ++c) te->GetStyleIndex(te->Style(0).fontNumber, 12, 0, c);
  EXPECT_EQ(te->StyleCapacity(), 50);
  EXPECT_EQ(te->GetStyleIndex(te->Style(0).fontNumber, 12, 0, 0xABCDEF), 50);
  EXPECT_EQ(te->StyleCapacity(), 100);
  EXPECT_EQ(te->Style(50).windowsColour, 0xABCDEFu);
  EXPECT_EQ(te->Style(50).colour, (RGBColor{0xEF00, 0xCD00, 0xAB00}));
  EXPECT_EQ(te->GetStyleIndex(te->Style(0).fontNumber, 12, 0, 0xABCDEF), 50);
}

TEST_F(Styles, TablesStopAtSixteenBitIndexes) {
  TestTextEdit* te = MakeEdit();
  const int font = te->Style(0).fontNumber;
  // Both tables hold 65,535 entries at most; one more answers 0 and beeps.
  te->FillTables(MTextEdit::kMaxTableEntries - 1);
  EXPECT_EQ(te->GetStyleIndex(font, 12, 0, 0x123456), MTextEdit::kMaxTableEntries - 1);
  EXPECT_EQ(te->StyleCount(), MTextEdit::kMaxTableEntries);
  EXPECT_EQ(te->GetStyleIndex(font, 12, 0, 0x654321), 0);
  EXPECT_EQ(host.beeps(), 1);
  EXPECT_EQ(te->StyleCount(), MTextEdit::kMaxTableEntries);
  // The one just added is still found.
  EXPECT_EQ(te->GetStyleIndex(font, 12, 0, 0x123456), MTextEdit::kMaxTableEntries - 1);
  ParagraphInfo f;
  f.leftIndent = -7;
  EXPECT_EQ(te->GetParagraphStyleIndex(f), MTextEdit::kMaxTableEntries - 1);
  f.leftIndent = -1;
  EXPECT_EQ(te->GetParagraphStyleIndex(f), 0);
  EXPECT_EQ(host.beeps(), 2);
}

TEST_F(Styles, TheTypingStyle) {
  TestTextEdit* te = MakeEdit();
  te->Load("abcdef");
  // An empty range changes only the style of text typed next.
  te->mInsertionPoint = 3;
  te->SetTextColour(3, 0, 0x0000FF);
  EXPECT_EQ(te->GetTextColour(2), 0u);
  EXPECT_EQ(te->GetTextColour(3), 0u);
  EXPECT_EQ(te->GetTextColour(6), 0x0000FFu);  // the end: the typing style
  // The typing style follows the character before the caret.
  te->SetTextStyle(1, 2, italic);
  EXPECT_EQ(te->Style(te->CurrentStyle()).face, italic);
  te->mInsertionPoint = 0;
  te->SetTextStyle(0, 1, underline);
  EXPECT_EQ(te->Style(te->CurrentStyle()).face, underline);
  // Offsets outside the text read the typing style; counts past the end are
  // cut.
  te->SetTextStyle(4, 100, bold);
  EXPECT_EQ(te->GetTextStyle(5), bold);
  te->SetTextStyle(-5, -1, outline);
  EXPECT_EQ(te->GetTextStyle(0), outline);
  EXPECT_EQ(te->GetTextStyle(5), outline);
}

TEST_F(Styles, FontAndSizeOfTheWholeText) {
  TestTextEdit* te = MakeEdit();
  te->Load("abc\rdef");
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  // (0, -1) is a partial change, (0, length) the whole text.
  te->SetTextFontNumber(0, -1, sans);
  EXPECT_FALSE(te->UniformStyle());
  EXPECT_FALSE(te->MonoSpaced());
  EXPECT_EQ(te->GetTextFontNumber(4), sans);
  te->SetTextFontNumber(0, te->TextLength(), MonoFont());
  EXPECT_TRUE(te->UniformStyle());
  EXPECT_TRUE(te->MonoSpaced());
  EXPECT_EQ(te->CharWidth(), 7);
  te->SetTextFontPointSize(0, te->TextLength(), 24);
  EXPECT_TRUE(te->UniformStyle());
  EXPECT_EQ(te->GetTextFontPointSize(2), 24);
  EXPECT_GT(te->CharWidth(), 7);
  te->SetTextFontPointSize(0, 2, 12);
  EXPECT_FALSE(te->UniformStyle());
  // Lines take the height of their tallest character.
  EXPECT_EQ(te->GetLineHeight(0), te->Style(te->CharStyle(2)).Height());
}

TEST_F(Styles, ParagraphFormats) {
  TestTextEdit* te = MakeEdit(300, 120);
  te->Load("one\rtwo\rthree\rfour");
  // Count 0: only the paragraph holding the start.
  te->SetParagraphAlignment(5, 0, kAlignCentre);
  EXPECT_EQ(te->GetParagraphAlignment(0), kAlignLeft);
  EXPECT_EQ(te->GetParagraphAlignment(5), kAlignCentre);
  EXPECT_EQ(te->GetParagraphAlignment(9), kAlignLeft);
  EXPECT_EQ(te->ParaFormatCount(), 2);
  // A range over three paragraphs; equal formats are found again.
  te->SetParagraphLeftIndent(2, 8, 12);
  EXPECT_EQ(te->GetParagraphLeftIndent(0), 12);
  EXPECT_EQ(te->GetParagraphLeftIndent(6), 12);
  EXPECT_EQ(te->GetParagraphLeftIndent(9), 12);
  EXPECT_EQ(te->GetParagraphLeftIndent(16), 0);
  te->SetParagraphRightIndent(0, 1, 4);
  te->SetParagraphFirstIndent(0, 1, 6);
  te->SetParagraphNumberingStyle(16, 1, nsBullet);
  EXPECT_EQ(te->GetParagraphRightIndent(1), 4);
  EXPECT_EQ(te->GetParagraphFirstIndent(1), 6);
  EXPECT_EQ(te->GetParagraphNumberingStyle(17), nsBullet);
  EXPECT_EQ(te->GetParagraphNumberingStyle(0), nsNone);
  // The layout follows: left indent plus first-line indent.
  EXPECT_EQ(te->LineOffset(0), 18);
  EXPECT_EQ(te->LineOffset(3), MTextEdit::kBulletWidth);
  // An index beyond the table reads entry 0.
  te->mParaIndex[1] = 500;
  EXPECT_EQ(te->GetParagraphLeftIndent(5), 0);
}

}  // namespace
}  // namespace zolt::test
