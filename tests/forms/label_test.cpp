// Labels: sizing with and without word wrap in a font whose characters are
// all 5 wide, line ends, AutoSize off, redraws only on changes, and the
// label's own drawing in the system's APL fonts with its colours while the
// window is inactive.
#include "forms/label.h"

#include "forms/formkit.h"
#include "platform/drawing.h"
#include "platform/text_drawing.h"

namespace zolt::test {
namespace {

class Labels : public FormFixture {
 protected:
  // A label in the mono font at 8 points: every character 5 wide.
  TLabel* FiveWide(TForm* f) {
    auto* label = new TLabel(f);
    label->Parent = f;
    label->Font->Name = AnsiString(std::string_view(kMonoFontName));
    label->Font->Size = 8;
    return label;
  }
  int LineHeight(TLabel* label) {
    TextTraitsRecord rec;
    label->Font->MakeTextTraitsRecord(rec);
    int16_t font = 0;
    GetFNum(PStringView(rec.fontName.data()), &font);
    FontInfo fi = MeasureFont(TextStyle{font, rec.size, rec.style});
    return fi.ascent + fi.descent + fi.leading;
  }
};

TEST_F(Labels, WordWrapGrowsTheWidthToTheWidestWord) {
  TLabel* label = FiveWide(NewForm());
  const int line = LineHeight(label);
  ASSERT_EQ(MeasureText(TextStyle{label->GetTextStyle().font, 8, 0}, "abcd"), 20);
  label->WordWrap = true;
  label->Width = 20;
  label->Caption = "abcd efgh";
  EXPECT_EQ(label->Width, 30);
  EXPECT_EQ(label->Height, 2 * line);
  auto lines = label->CaptionLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "efgh");
  label->Width = 75;
  label->Caption = "abcd efgh";
  EXPECT_EQ(label->Width, 75);
  EXPECT_EQ(label->Height, line);
  // An empty caption keeps the width.
  label->Caption = "";
  EXPECT_EQ(label->Width, 75);
  EXPECT_EQ(label->Height, line);
}

TEST_F(Labels, LineEndsCountAndTheCaptionKeepsThem) {
  TLabel* label = FiveWide(NewForm());
  const int line = LineHeight(label);
  label->Caption = "abc";
  EXPECT_EQ(label->Width, 25);
  EXPECT_EQ(label->Height, line);
  label->Caption = "abc\r";
  EXPECT_EQ(label->Height, 2 * line);
  label->Caption = "ab\r\ncd\nef";
  EXPECT_EQ(label->Height, 4 * line);
  EXPECT_EQ(AnsiString(label->Caption), AnsiString("ab\r\ncd\nef"));
  EXPECT_EQ(label->GetDescriptor(), "ab\rcd\ref");
  // AutoSize off: neither captions nor fonts size it.
  label->AutoSize = false;
  label->Caption = "a much longer caption\rin two lines";
  label->Font->Size = 24;
  EXPECT_EQ(label->Width, 20);
  EXPECT_EQ(label->Height, 4 * line);
}

TEST_F(Labels, BorderStyleAndTransparencyRedrawOnlyWhenTheyChange) {
  TForm* f = NewForm();
  TLabel* label = FiveWide(f);
  ShowAndRun(f);
  HostWindow* w = f->GetMacWindow();
  ASSERT_FALSE(w->NeedsUpdate());
  label->BorderStyle = 0;
  label->Transparent = false;
  EXPECT_FALSE(w->NeedsUpdate());
  label->BorderStyle = 1;
  EXPECT_TRUE(w->NeedsUpdate());
  EXPECT_EQ(label->BorderStyle, 1);
  Run();
  label->Transparent = true;
  EXPECT_TRUE(w->NeedsUpdate());
  EXPECT_TRUE(label->Transparent);
}

TEST_F(Labels, InTheAPLFontsTheLabelDrawsItselfWithItsOwnColours) {
  TForm* f = NewForm();
  auto* label = new TLabel(f);
  label->Parent = f;
  label->Left = 10;
  label->Top = 10;
  label->Font->Name = "ZOLT Mac";
  EXPECT_TRUE(label->DrawsOwnText());
  label->Caption = "\u2588\u2588 \u2588";  // full blocks: solid pixels
  TForm* g = NewForm();
  ShowAndRun(f);
  auto darkest = [&] {
    uint32_t best = 0xFFFFFF;
    for (int y = 10; y < 10 + int(label->Height); ++y)
      for (int x = 10; x < 10 + int(label->Width); ++x) {
        uint32_t p = f->GetMacPort()->pixmap.at(x, y);
        if ((p & 0xFF) < (best & 0xFF)) best = p;
      }
    return best;
  };
  EXPECT_EQ(darkest(), 0x000000u);
  // Black turns to the inactive text colour in an inactive window.
  ShowAndRun(g);
  ASSERT_FALSE(f->IsActive());
  f->Refresh();
  Run();
  EXPECT_EQ(darkest(), PixelOf(look::kDisabled));
  // Another colour is dimmed.
  label->Font->Color = 0x0000FF;  // red
  f->Refresh();
  Run();
  uint32_t dimmed = PixelOf(UTextDrawing::DimTextColor(RGBColor{65535, 0, 0}, kWhiteColor));
  bool found = false;
  for (int y = 10; y < 10 + int(label->Height); ++y)
    for (int x = 10; x < 10 + int(label->Width); ++x) found = found || f->GetMacPort()->pixmap.at(x, y) == dimmed;
  EXPECT_TRUE(found);
  // Other fonts are drawn by the static text.
  label->Font->Name = AnsiString(std::string_view(kMonoFontName));
  EXPECT_FALSE(label->DrawsOwnText());
}

}  // namespace
}  // namespace zolt::test
