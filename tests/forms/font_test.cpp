// Pens, brushes and fonts: the style and mode tables, pattern resources, the
// font's record, its notifications to its owner, text-traits records and the
// Font property.
#include "forms/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/brush.h"
#include "forms/font_style.h"
#include "forms/pen.h"
#include "forms/printers.h"
#include "platform/patterns.h"
#include "platform/reanimator.h"

namespace zolt {
namespace {

TEST(Patterns, TheApplicationsPatternResources) {
  for (int16_t id = 128; id <= 137; ++id) EXPECT_NE(GetPattern(id), nullptr) << id;
  EXPECT_EQ(GetPattern(127), nullptr);
  EXPECT_EQ(GetPattern(138), nullptr);
  EXPECT_EQ(GetPattern(kPatHorizontal)->pat, (std::array<uint8_t, 8>{0xFF, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(GetPattern(kPatVertical)->pat[5], 0x80);
  EXPECT_EQ(GetPattern(kPatDash)->pat[0], 0xF0);
  // The dashes run along x + y: every row is the first one turned.
  const Pattern& dash = *GetPattern(kPatDashDot);
  for (int y = 1; y < 8; ++y)
    EXPECT_EQ(dash.pat[y], uint8_t(dash.pat[0] << y | dash.pat[0] >> (8 - y))) << y;
}

TEST(Pen, Defaults) {
  TPen pen;
  EXPECT_EQ(pen.Color, 0u);
  EXPECT_EQ(pen.Width, 1);
  EXPECT_EQ(pen.GetWidthV(), 1);
  EXPECT_EQ(pen.Style, psSolid);
  EXPECT_EQ(pen.Mode, pmCopy);
  EXPECT_EQ(pen.GetTransferMode(), patOr);
  EXPECT_EQ(pen.GetPattern(), kBlackPattern);
}

TEST(Pen, ModesGiveTransferModes) {
  struct Case {
    int mode;
    int16_t transfer;
  };
  const Case cases[] = {{0, patOr},  {1, patOr},  {2, patOr},     {3, patOr},     {4, patOr},  {5, notPatOr},
                        {6, patOr},  {13, patOr}, {14, patXor},   {15, notPatXor}, {16, patOr}, {-1, patOr}};
  TPen pen;
  for (const Case& c : cases) {
    pen.Mode = c.mode;
    EXPECT_EQ(pen.Mode, c.mode);
    EXPECT_EQ(pen.GetTransferMode(), c.transfer) << c.mode;
  }
}

TEST(Pen, StylesSetPatterns) {
  TPen pen;
  pen.Style = psDash;
  EXPECT_EQ(pen.GetPattern(), *GetPattern(kPatDash));
  // Clear keeps the dash; a value above 6 is stored and keeps it too.
  pen.Style = psClear;
  EXPECT_EQ(pen.Style, psClear);
  EXPECT_EQ(pen.GetPattern(), *GetPattern(kPatDash));
  pen.Style = 9;
  EXPECT_EQ(pen.Style, 9);
  EXPECT_EQ(pen.GetPattern(), *GetPattern(kPatDash));
  pen.Style = psInsideFrame;
  EXPECT_EQ(pen.GetPattern(), kBlackPattern);
  pen.Style = psDot;
  EXPECT_EQ(pen.GetPattern(), *GetPattern(kPatDot));
  pen.Style = psDashDotDot;
  EXPECT_EQ(pen.GetPattern(), *GetPattern(kPatDashDotDot));
  pen.Style = psSolid;
  EXPECT_EQ(pen.GetPattern(), kBlackPattern);
}

TEST(Pen, WidthsAndCopies) {
  TPen a, b;
  a.Width = 3;
  EXPECT_EQ(a.GetWidthH(), 3);
  EXPECT_EQ(a.GetWidthV(), 3);
  a.Width = -2;  // stored as given
  EXPECT_EQ(a.Width, -2);
  a.Width = 5;
  b.Width = a.Width;  // the value crosses, not the owner
  EXPECT_EQ(b.GetWidthV(), 5);
  b.Width = 1;
  EXPECT_EQ(a.Width, 5);
  a.Mode = pmXor;
  a.Style = psDot;
  a.Color = 0x123456;
  b.Mode = a.Mode;
  EXPECT_EQ(b.GetTransferMode(), patXor);
  TPen c(&a);
  EXPECT_EQ(c.Color, 0x123456u);
  EXPECT_EQ(c.Width, 5);
  EXPECT_EQ(c.Mode, pmXor);
  EXPECT_EQ(c.GetTransferMode(), patXor);
  EXPECT_EQ(c.Style, psDot);
  EXPECT_EQ(c.GetPattern(), a.GetPattern());
}

TEST(Brush, StylePatterns) {
  TBrush brush;
  EXPECT_EQ(brush.Color, 0xFFFFFFu);
  EXPECT_EQ(brush.Bitmap, nullptr);
  ASSERT_NE(brush.GetStylePattern(), nullptr);
  EXPECT_EQ(*brush.GetStylePattern(), kBlackPattern);
  const struct {
    int style;
    int16_t id;
  } hatches[] = {{bsHorizontal, kPatHorizontal}, {bsVertical, kPatVertical}, {bsFDiagonal, kPatForwardDiagonal},
                 {bsBDiagonal, kPatBackwardDiagonal}, {bsCross, kPatCross}, {bsDiagCross, kPatDiagonalCross}};
  for (auto h : hatches) {
    brush.Style = h.style;
    ASSERT_NE(brush.GetStylePattern(), nullptr);
    EXPECT_EQ(*brush.GetStylePattern(), *GetPattern(h.id)) << h.style;
  }
  for (int none : {bsClear, 8, -1}) {
    brush.Style = none;
    EXPECT_EQ(brush.GetStylePattern(), nullptr) << none;
  }
  brush.Style = bsCross;
  brush.Color = 0xFF;
  TBrush copy(&brush);
  EXPECT_EQ(copy.Style, bsCross);
  EXPECT_EQ(copy.Color, 0xFFu);
}

// An owner that records the notifications it hears.
class Owner : public CFontOwner {
 public:
  void FontChanged() override { heard.push_back("font"); }
  void FontColourChanged() override { heard.push_back("colour"); }
  void FontSizeChanged() override { heard.push_back("size"); }
  void FontStyleChanged() override { heard.push_back("style"); }
  TFont& font() { return mFont; }
  std::vector<std::string> heard;
};

TEST(Font, TheSystemFont) {
  TFont f;
  EXPECT_EQ(f.GetOwner(), nullptr);
  const ControlFontStyleRec& st = *f.GetFontStyle();
  EXPECT_EQ(st.flags, 0x6F);
  EXPECT_EQ(st.font, 0);
  EXPECT_EQ(st.mode, srcOr);
  EXPECT_EQ(st.foreColor, kBlackColor);
  EXPECT_EQ(st.backColor, kBlackColor);
  EXPECT_EQ(f.Orientation, 0);
  EXPECT_EQ(f.Name, AnsiString(kSystemFontName));
  EXPECT_EQ(f.Color, 0u);
  // Size 0 reads as the default line height and keeps it.
  const FontInfo fi = MeasureFont(TextStyle{0, 0, 0});
  const int line = fi.ascent + fi.descent + fi.leading;
  EXPECT_EQ(st.size, 0);
  EXPECT_EQ(f.Size, line);
  EXPECT_EQ(st.size, line);
  EXPECT_EQ(f.Height, line);
}

TEST(Font, NotificationsOnlyForChanges) {
  Owner o;
  TFont& f = o.font();
  EXPECT_EQ(f.GetOwner(), &o);
  f.Color = 0x0000FF;
  f.Color = 0x0000FF;
  EXPECT_EQ(f.GetFontStyle()->foreColor, (RGBColor{0xFFFF, 0, 0}));
  EXPECT_EQ(f.Color, 0x0000FFu);
  f.Size = 14;
  f.Size = 14;
  f.Height = -14;  // the same size
  f.Height = -12;
  EXPECT_EQ(f.Size, 12);
  EXPECT_EQ(f.Height, 12);
  f.Style = bold;
  f.Style = bold;
  EXPECT_EQ(o.heard, (std::vector<std::string>{"colour", "size", "size", "style"}));
  // Sizes compare as 16-bit values.
  o.heard.clear();
  f.Size = 12 + 65536;
  EXPECT_TRUE(o.heard.empty());
}

TEST(Font, ANameReadsBackAsSetAndAnInstalledOneChoosesTheFont) {
  Owner o;
  TFont& f = o.font();
  const int16_t system = f.GetFontStyle()->font;
  // A family that is not installed is kept by name; text stays in the font
  // it was drawn in, which is what a drawing's lookup falls back to.
  f.Name = AnsiString("No Such Family Anywhere");
  EXPECT_EQ(f.Name, AnsiString("No Such Family Anywhere"));
  EXPECT_EQ(f.GetFontStyle()->font, system);
  EXPECT_EQ(TextStyleOf(f).font, system);
  EXPECT_EQ(o.heard, std::vector<std::string>{"font"});
  f.Name = AnsiString("");  // no name: nothing changes
  EXPECT_EQ(f.Name, AnsiString("No Such Family Anywhere"));
  EXPECT_EQ(o.heard.size(), 1u);
  f.Name = AnsiString(kAPLFontName);
  EXPECT_EQ(f.Name, AnsiString(kAPLFontName));
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  EXPECT_EQ(f.GetFontStyle()->font, mono);
  EXPECT_EQ(o.heard, (std::vector<std::string>{"font", "font"}));
  f.Name = AnsiString(kAPLFontName);  // the same name
  EXPECT_EQ(o.heard.size(), 2u);
  // A copy carries the name as set.
  f.Name = AnsiString("Helvetica No Such");
  const TFont copy(f);
  EXPECT_EQ(copy.GetFontStyle()->font, mono);
  EXPECT_EQ(const_cast<TFont&>(copy).GetProperty_FontName(), AnsiString("Helvetica No Such"));
  // Looked up as a length-prefixed string would hold it: 256 + n characters
  // are looked up as their first n.
  const std::string padded = std::string(kSystemFontName) + std::string(256, 'x');
  f.Name = AnsiString(std::string_view(padded));
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  EXPECT_EQ(f.GetFontStyle()->font, sans);
  EXPECT_EQ(f.GetProperty_FontName().view(), padded);
}

TEST(Font, AssignComparesRecordNameAndOrientation) {
  Owner a, b;
  a.font().Assign(&b.font());
  EXPECT_TRUE(a.heard.empty());
  TFont turned(nullptr, &b.font());
  turned.Orientation = 900;
  a.font().Assign(&turned);
  EXPECT_EQ(a.heard, std::vector<std::string>{"font"});
  EXPECT_EQ(a.font().Orientation, 900);
  // operator= goes through Assign; the owner stays.
  TFont plain;
  a.font() = plain;
  EXPECT_EQ(a.heard.size(), 2u);
  EXPECT_EQ(a.font().GetOwner(), &a);
  EXPECT_EQ(a.font().Orientation, 0);
  // A free-standing copy has no owner.
  TFont copy(a.font());
  EXPECT_EQ(copy.GetOwner(), nullptr);
  EXPECT_EQ(copy.Name, a.font().Name);
}

TEST(Font, TextTraitsRecords) {
  ResourceStore::SetText(ResKind::kTextTraits, 130,
                         "texttraits 130\nsize 10\nstyle 3\njustification -1\nmode 0\n"
                         "color 65535 0 32768\nfont \"DejaVu Sans Mono\"\n");
  ResourceStore::SetText(ResKind::kTextTraits, 131, "size many\n");
  Owner o;
  TFont& f = o.font();
  f.SetFontRecord(130, false);
  EXPECT_TRUE(o.heard.empty());
  const ControlFontStyleRec& st = *f.GetFontStyle();
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  EXPECT_EQ(st.font, mono);
  EXPECT_EQ(st.size, 10);
  EXPECT_EQ(st.style, 3);
  EXPECT_EQ(st.just, -1);
  EXPECT_EQ(st.mode, 0);
  EXPECT_EQ(st.foreColor, (RGBColor{65535, 0, 32768}));
  EXPECT_EQ(f.Name, AnsiString(kMonoFontName));
  TextTraitsRecord rec;
  f.MakeTextTraitsRecord(rec);
  EXPECT_EQ(rec.size, 10);
  EXPECT_EQ(rec.fontNumber, mono);
  EXPECT_EQ(PStringView(rec.fontName.data()), kMonoFontName);
  // A malformed record is the system font; notification when asked.
  f.SetFontRecord(131, true);
  EXPECT_EQ(st.font, 0);
  EXPECT_EQ(st.size, 0);
  EXPECT_EQ(f.Name, AnsiString(kSystemFontName));
  EXPECT_EQ(o.heard, std::vector<std::string>{"font"});
  ResourceStore::ClearFolders();
}

// A styled text whose runs are given per character.
class FakeStyledText : public CStyledTextSource {
 public:
  void GetSelectionRange(int* s, int* e) override {
    *s = start;
    *e = end;
  }
  int GetTextFontNumber(int offset) override { return asked = offset, font; }
  int GetTextFontPointSize(int offset) override { return offset == 4 ? 18 : 9; }
  int GetTextStyle(int) override { return italic; }
  uint32_t GetTextColour(int) override { return 0x00FF00; }
  int start = 0, end = 0, asked = -1;
  int font = 0;
};

TEST(Font, StyleOfATextSelection) {
  FakeStyledText text;
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  text.font = mono;
  TTextAttributes attrs(&text);
  Owner o;
  text.start = 2;
  text.end = 5;
  o.font().Assign(&attrs);
  EXPECT_EQ(text.asked, 4);
  const ControlFontStyleRec& st = *o.font().GetFontStyle();
  EXPECT_EQ(st.size, 18);
  EXPECT_EQ(st.style, italic);
  EXPECT_EQ(st.mode, 0);
  EXPECT_EQ(o.font().Color, 0x00FF00u);
  EXPECT_EQ(o.font().Name, AnsiString(kMonoFontName));
  // No selection at the start: the first character; always a notification.
  text.start = text.end = 0;
  o.font().Assign(&attrs);
  EXPECT_EQ(text.asked, 0);
  EXPECT_EQ(o.heard, (std::vector<std::string>{"font", "font"}));
}

TEST(Font, ThePropertyOfAnOwner) {
  Owner a, b;
  PropertyFont fa(&a), fb(&b);
  TFont& read = fa;
  EXPECT_EQ(&read, &a.font());
  EXPECT_EQ(static_cast<TFont*>(fa), &a.font());
  fb->Size = 20;
  fa = fb;  // the font crosses, not the owner
  EXPECT_EQ(a.font().Size, 20);
  EXPECT_EQ(a.heard.size(), 1u);
  TFont other;
  other.Size = 7;
  fa = &other;
  EXPECT_EQ(fa->Size, 7);
  fa = static_cast<const TFont*>(nullptr);
  EXPECT_EQ(fa->Size, 7);
}

}  // namespace
}  // namespace zolt
