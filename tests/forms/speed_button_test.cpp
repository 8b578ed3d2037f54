// Speed buttons: groups in a view with and without AllowAllUp, buttons of
// other views and ungrouped ones, moving a down button into a group, the
// glyph frames shown for each state, NumGlyphs limits and Layout.
#include "forms/speed_button.h"

#include "forms/colour.h"
#include "forms/formkit.h"

namespace zolt::test {
namespace {

class SpeedButtons : public FormFixture {
 protected:
  TSpeedButton* NewButton(TForm* f, LView* parent, int left, int group) {
    auto* b = new TSpeedButton(f);
    b->Parent = parent;
    b->Left = left;
    b->Top = 10;
    b->GroupIndex = group;
    b->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
    return b;
  }
  void ClickOn(TForm* f, TSpeedButton* b) {
    host.AdvanceTicks(100);
    host.Click(f->GetMacWindow(), CentreOf(b));
    Run();
  }
  struct Clicks {
    int n = 0;
    void Click(TObject*) { ++n; }
  } clicks;
};

TEST_F(SpeedButtons, AGroupKeepsAtMostOneDown) {
  TForm* f = NewForm();
  TSpeedButton* a = NewButton(f, f, 10, 1);
  TSpeedButton* b = NewButton(f, f, 40, 1);
  TSpeedButton* c = NewButton(f, f, 70, 1);
  EXPECT_EQ(a->Width, 23);
  EXPECT_EQ(a->Height, 22);
  ShowAndRun(f);
  ClickOn(f, a);
  EXPECT_TRUE(a->Down);
  ClickOn(f, b);
  EXPECT_TRUE(b->Down);
  EXPECT_FALSE(a->Down);
  ClickOn(f, b);
  EXPECT_TRUE(b->Down);
  EXPECT_EQ(clicks.n, 3);
  // With AllowAllUp (given to the whole group), a click takes it up again.
  a->AllowAllUp = true;
  EXPECT_TRUE(b->AllowAllUp);
  EXPECT_TRUE(c->AllowAllUp);
  ClickOn(f, b);
  EXPECT_FALSE(a->Down);
  EXPECT_FALSE(b->Down);
  EXPECT_FALSE(c->Down);
}

TEST_F(SpeedButtons, OtherViewsAndUngroupedButtonsAreLeftAlone) {
  TForm* f = NewForm();
  auto* panel = new TestPanel(f, PaneAt(0, 50, 200, 50));
  TSpeedButton* a = NewButton(f, f, 10, 1);
  TSpeedButton* far = NewButton(f, panel, 10, 1);
  TSpeedButton* loose = NewButton(f, f, 40, 0);
  TSpeedButton* stuck = NewButton(f, f, 70, 0);
  ShowAndRun(f);
  far->Down = true;
  ClickOn(f, a);
  EXPECT_TRUE(a->Down);
  EXPECT_TRUE(far->Down);
  // An ungrouped button reports the click and keeps its state.
  ClickOn(f, loose);
  EXPECT_FALSE(loose->Down);
  stuck->Down = true;
  ClickOn(f, stuck);
  EXPECT_TRUE(stuck->Down);
  EXPECT_EQ(clicks.n, 3);
  // Moving a down button into a group releases that group's down button.
  stuck->GroupIndex = 1;
  EXPECT_TRUE(stuck->Down);
  EXPECT_FALSE(a->Down);
  EXPECT_TRUE(far->Down);
}

TEST_F(SpeedButtons, EachStateShowsItsGlyphFrame) {
  TForm* f = NewForm();
  TSpeedButton* b = NewButton(f, f, 10, 0);
  // Four frames 4 wide, each one colour with a white bottom-left corner
  // (the transparent colour).
  Graphics::TBitmap strip(32);
  strip.Width = 16;
  strip.Height = 4;
  const uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  for (int i = 0; i < 4; ++i) {
    strip.Canvas->Brush->Color = colours[i];
    strip.Canvas->FillRect(TRect{0, 4 * i, 4, 4 * i + 4});
    strip.Canvas->Brush->Color = 0xFFFFFF;
    strip.Canvas->FillRect(TRect{3, 4 * i, 4, 4 * i + 1});
  }
  b->Glyph = &strip;
  EXPECT_EQ(b->NumGlyphs, 1);
  EXPECT_EQ(b->GetGlyphIndex(), 0);
  // One frame: disabling keeps it.
  b->Enabled = false;
  EXPECT_EQ(b->GetGlyphIndex(), 1);
  CIconHandle shown = b->GetContentIcon();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width(), 16);
  b->Enabled = true;
  // Out of range: ignored.
  b->NumGlyphs = 5;
  EXPECT_EQ(b->NumGlyphs, 1);
  b->NumGlyphs = 0;
  EXPECT_EQ(b->NumGlyphs, 1);
  b->NumGlyphs = 4;
  auto colour_shown = [&] {
    CIconHandle icon = b->GetContentIcon();
    if (!icon) return 0xFFFFFFFFu;
    RGBColor c = icon->colour(1, 1);
    return ConvertToWindowsColour(&c);
  };
  EXPECT_EQ(b->GetContentIcon()->width(), 4);
  EXPECT_EQ(colour_shown(), colours[0]);
  b->Enabled = false;
  EXPECT_EQ(colour_shown(), colours[1]);
  b->Enabled = true;
  b->Down = true;
  EXPECT_EQ(b->GetGlyphIndex(), 3);
  EXPECT_EQ(colour_shown(), colours[3]);
  b->Down = false;
  EXPECT_EQ(colour_shown(), colours[0]);
  // Frame 2 is never chosen.
  b->Enabled = false;
  b->Down = true;
  EXPECT_EQ(b->GetGlyphIndex(), 1);
}

TEST_F(SpeedButtons, LayoutPlacesTheTitleAgainstTheGlyph) {
  TForm* f = NewForm();
  TSpeedButton* b = NewButton(f, f, 10, 0);
  EXPECT_EQ(b->Layout, blGlyphTop);
  const int16_t placements[4] = {kControlBevelButtonPlaceToRightOfGraphic, kControlBevelButtonPlaceToLeftOfGraphic,
                                 kControlBevelButtonPlaceBelowGraphic, kControlBevelButtonPlaceAboveGraphic};
  for (int layout = 0; layout < 4; ++layout) {
    b->SetGraphicAlignment(5);
    b->Layout = layout;
    EXPECT_EQ(b->GetTextPlacement(), placements[layout]);
    EXPECT_EQ(b->Layout, layout);
    EXPECT_EQ(b->GetGraphicAlignment(), 0);
  }
  b->SetGraphicAlignment(5);
  b->Layout = 7;
  EXPECT_EQ(b->GetTextPlacement(), kControlBevelButtonPlaceAboveGraphic);
  EXPECT_EQ(b->GetGraphicAlignment(), 0);
  b->Flat = true;
  b->Transparent = true;
  EXPECT_TRUE(b->Flat);
  EXPECT_TRUE(b->Transparent);
}

}  // namespace
}  // namespace zolt::test
