// The canvas on the off-screen host: the pixel rules of lines, rectangles
// and polygons, the fill and outline rules with pen modes, pen styles and
// brush bitmaps, text on the baseline, TextRect's clip, copied graphics, the
// placeholder bitmap saved as image files, and the state bracket on a control's pane and a
// printer's page.
#include "forms/canvas.h"

#include <gtest/gtest.h>

#include "forms/canvaskit.h"
#include "forms/graphic.h"
#include "forms/printers.h"
#include "platform/offscreen_host.h"
#include "platform/patterns.h"
#include "platform/window.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

using namespace test;

struct CanvasTest : ::testing::Test {
  Graphics::TBitmap bmp{32};
  TCanvas& canvas = *bmp.Canvas;
  CanvasTest() { Blank(bmp, 30, 20); }
};

TEST_F(CanvasTest, TheNewCanvas) {
  TCanvas c;
  EXPECT_EQ(c.Pen->Color, 0u);
  EXPECT_EQ(c.Pen->Mode, pmCopy);
  EXPECT_EQ(c.Brush->Color, 0xFFFFFFu);
  const ControlFontStyleRec& st = *c.Font->GetFontStyle();
  EXPECT_EQ(st.flags, 0);
  EXPECT_EQ(st.size, 0);
  EXPECT_EQ(st.mode, srcOr);
  EXPECT_EQ(c.Font->Name, AnsiString(kSystemFontName));
  EXPECT_EQ(c.GetPenPosition(), (TPoint{0, 0}));
  // Unbound: nothing to draw on, the rectangle stays as passed.
  Rect r = MakeRect(1, 2, 3, 4);
  c.GetLocalCanvasRect(r);
  EXPECT_EQ(r, MakeRect(1, 2, 3, 4));
  c.Rectangle(0, 0, 10, 10);
  c.MoveTo(5, 5);
  EXPECT_EQ(c.GetPenPosition(), (TPoint{0, 0}));
  // The font's colour becomes the canvas's foreground colour.
  c.Font->Color = kRedWord;
  EXPECT_EQ(c.GetForeColour(), (RGBColor{0xFFFF, 0, 0}));
}

TEST_F(CanvasTest, LinesLeaveOutTheirLastPixel) {
  canvas.MoveTo(0, 0);
  canvas.LineTo(10, 0);
  EXPECT_TRUE(SamePixels(Expected(30, 20, [](int x, int y) { return y == 0 && x < 10; }), Pixels(bmp)));
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{10, 0}));
  // Backwards and down: the last pixel is left out at that end too.
  canvas.LineTo(10, 5);
  canvas.LineTo(5, 5);
  EXPECT_EQ(Pixels(bmp).at(10, 4), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(10, 5), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(6, 5), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(5, 5), kWhitePx);
  // To the pen position itself: one pixel.
  canvas.MoveTo(20, 15);
  canvas.LineTo(20, 15);
  EXPECT_EQ(Pixels(bmp).at(20, 15), kBlackPx);
  EXPECT_EQ(InkBox(Expected(30, 20, [&](int x, int y) { return x >= 15 && Pixels(bmp).at(x, y) != kWhitePx; })),
            (IRect{20, 15, 21, 16}));
}

TEST_F(CanvasTest, AWidePenHangsDownAndRight) {
  canvas.Pen->Width = 3;
  canvas.MoveTo(2, 2);
  canvas.LineTo(12, 2);
  // The pen's top-left corner runs from (2, 2) to (11, 2): columns 2 to 13.
  EXPECT_TRUE(SamePixels(Expected(30, 20, [](int x, int y) { return x >= 2 && x < 14 && y >= 2 && y < 5; }),
                         Pixels(bmp)));
}

TEST_F(CanvasTest, RectanglesCoverLeftToRightMinusOne) {
  canvas.Brush->Color = kRedWord;
  canvas.Rectangle(0, 0, 10, 10);
  EXPECT_TRUE(SamePixels(Expected(30, 20, [](int x, int y) {
                           return x < 10 && y < 10;
                         }, kBlackPx),
                         Expected(30, 20, [&](int x, int y) { return Pixels(bmp).at(x, y) != kWhitePx; })));
  EXPECT_EQ(Pixels(bmp).at(0, 0), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(9, 9), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(5, 5), kRedPx);
  // Not normalised: nothing.
  Blank(bmp, 30, 20);
  canvas.Rectangle(10, 10, 0, 0);
  EXPECT_EQ(InkBox(Pixels(bmp)), IRect{});
}

// The fill and outline rules: which of the two a rectangle gets.
TEST_F(CanvasTest, FillAndOutlineRules) {
  Graphics::TBitmap tile(32);
  Blank(tile, 8, 8);
  tile.GetGWorldPtr()->pixmap.pixels.assign(64, kBluePx);
  struct Case {
    const char* what;
    int brushStyle, penStyle, penMode;
    bool bitmap;
    uint32_t inside, edge;
  };
  const Case cases[] = {
      {"solid", bsSolid, psSolid, pmCopy, false, kRedPx, kBlackPx},
      {"clear brush", bsClear, psSolid, pmCopy, false, kWhitePx, kBlackPx},
      {"clear pen", bsSolid, psClear, pmCopy, false, kRedPx, kRedPx},
      {"no-op mode", bsSolid, psSolid, pmNop, false, kWhitePx, kWhitePx},
      {"no-op with a bitmap", bsSolid, psSolid, pmNop, true, kBluePx, kBluePx},
      {"clear brush with a bitmap", bsClear, psSolid, pmCopy, true, kBluePx, kBlackPx},
      {"black mode", bsSolid, psSolid, pmBlack, false, kBlackPx, kBlackPx},
      {"white mode", bsSolid, psSolid, pmWhite, false, kWhitePx, kWhitePx},
  };
  for (const Case& c : cases) {
    Blank(bmp, 30, 20);
    canvas.Brush->Color = kRedWord;
    canvas.Brush->Style = c.brushStyle;
    canvas.Brush->Bitmap = c.bitmap ? &tile : nullptr;
    canvas.Pen->Style = c.penStyle;
    canvas.Pen->Mode = c.penMode;
    canvas.Rectangle(2, 2, 12, 12);
    EXPECT_EQ(Pixels(bmp).at(6, 6), c.inside) << c.what;
    EXPECT_EQ(Pixels(bmp).at(2, 6), c.edge) << c.what;
    EXPECT_EQ(Pixels(bmp).at(12, 6), kWhitePx) << c.what;
    // FrameRect: the pen alone, whatever the brush.
    Blank(bmp, 30, 20);
    canvas.FrameRect(TRect{.top = 2, .left = 2, .bottom = 12, .right = 12});
    EXPECT_EQ(Pixels(bmp).at(6, 6), kWhitePx) << c.what;
    const bool framed = c.penStyle != psClear && c.penMode != pmNop;
    EXPECT_EQ(Pixels(bmp).at(2, 6), framed ? (c.penMode == pmWhite ? kWhitePx : kBlackPx) : kWhitePx) << c.what;
  }
}

TEST_F(CanvasTest, PenStylesDashAlongTheLine) {
  const struct {
    int style;
    int16_t id;
  } styles[] = {{psDash, kPatDash}, {psDot, kPatDot}, {psDashDot, kPatDashDot}, {psDashDotDot, kPatDashDotDot}};
  for (auto s : styles) {
    Blank(bmp, 30, 20);
    canvas.Pen->Style = s.style;
    canvas.MoveTo(0, 3);
    canvas.LineTo(30, 3);
    const Pattern& p = *GetPattern(s.id);
    for (int x = 0; x < 29; ++x)
      EXPECT_EQ(Pixels(bmp).at(x, 3), (p.pat[3] >> (7 - x % 8)) & 1 ? kBlackPx : kWhitePx) << s.style << " " << x;
  }
}

TEST_F(CanvasTest, PenModesOverWhatIsThere) {
  // Half black, half white.
  auto half = [&] {
    Blank(bmp, 30, 20);
    canvas.Brush->Color = 0;
    canvas.Pen->Mode = pmCopy;
    canvas.Pen->Style = psClear;
    canvas.FillRect(TRect{.top = 0, .left = 0, .bottom = 20, .right = 15});
    canvas.Pen->Style = psSolid;
  };
  // XOR inverts under the pen.
  half();
  canvas.Pen->Mode = pmXor;
  canvas.MoveTo(0, 5);
  canvas.LineTo(30, 5);
  EXPECT_EQ(Pixels(bmp).at(3, 5), kWhitePx);
  EXPECT_EQ(Pixels(bmp).at(20, 5), kBlackPx);
  // Inverse XOR with a solid pen changes nothing; with dashes it inverts
  // the gaps.
  half();
  canvas.Pen->Mode = pmNotXor;
  canvas.MoveTo(0, 5);
  canvas.LineTo(30, 5);
  EXPECT_EQ(Pixels(bmp).at(3, 5), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(20, 5), kWhitePx);
  canvas.Pen->Style = psDash;
  canvas.MoveTo(16, 6);
  canvas.LineTo(30, 6);
  const Pattern& dash = *GetPattern(kPatDash);
  for (int x = 16; x < 29; ++x)
    EXPECT_EQ(Pixels(bmp).at(x, 6), (dash.pat[6] >> (7 - x % 8)) & 1 ? kWhitePx : kBlackPx) << x;
  // Inverse OR paints the pen colour where the pattern is clear: the dashes'
  // gaps, and nothing at all for a solid pen.
  Blank(bmp, 30, 20);
  canvas.Pen->Mode = pmNotCopy;
  canvas.Pen->Color = kRedWord;
  canvas.Pen->Style = psSolid;
  canvas.MoveTo(0, 2);
  canvas.LineTo(30, 2);
  EXPECT_EQ(InkBox(Pixels(bmp)), IRect{});
  canvas.Pen->Style = psDash;
  canvas.MoveTo(0, 2);
  canvas.LineTo(30, 2);
  for (int x = 0; x < 29; ++x)
    EXPECT_EQ(Pixels(bmp).at(x, 2), (dash.pat[2] >> (7 - x % 8)) & 1 ? kWhitePx : kRedPx) << x;
  // Hatched fills are transparent between their strokes in the default mode.
  half();
  canvas.Brush->Style = bsHorizontal;
  canvas.Brush->Color = kRedWord;
  canvas.Pen->Style = psClear;
  canvas.FillRect(TRect{.top = 0, .left = 0, .bottom = 20, .right = 30});
  EXPECT_EQ(Pixels(bmp).at(3, 8), kRedPx);
  EXPECT_EQ(Pixels(bmp).at(3, 9), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(20, 9), kWhitePx);
}

TEST_F(CanvasTest, ABitmapBrushTilesItsPowerOfTwoCorner) {
  Graphics::TBitmap source(32);
  source.SetBoundsRect(MakeRect(0, 0, 100, 60));
  PixMap& src = source.GetGWorldPtr()->pixmap;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) src.row(y)[x] = uint32_t(x) << 16 | uint32_t(y) << 8 | 0x80;
  PixPatHandle tile = source.GetPixPatHandle();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width, 64);
  EXPECT_EQ(tile->height, 32);
  EXPECT_EQ(source.GetPixPatHandle(), tile);  // kept
  Blank(bmp, 200, 100);
  canvas.Brush->Bitmap = &source;
  canvas.Pen->Style = psClear;
  canvas.FillRect(TRect{.top = 0, .left = 0, .bottom = 100, .right = 200});
  PixMap want;
  want.resize(200, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) want.row(y)[x] = src.at(x % 64, y % 32);
  EXPECT_TRUE(SamePixels(want, Pixels(bmp)));
  // Resizing drops the pattern; a 1 x 3 image tiles 1 x 2.
  source.SetBoundsRect(MakeRect(0, 0, 1, 3));
  PixPatHandle small = source.GetPixPatHandle();
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width, 1);
  EXPECT_EQ(small->height, 2);
}

TEST_F(CanvasTest, Polygons) {
  TPoint pts[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  canvas.Brush->Color = kRedWord;
  canvas.Polygon(pts, 3);
  EXPECT_EQ(Pixels(bmp).at(6, 6), kRedPx);
  EXPECT_EQ(Pixels(bmp).at(2, 6), kBlackPx);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{2, 2}));
  // Three points when last is 2: the triangle's far corner stays white.
  Blank(bmp, 30, 20);
  canvas.Pen->Style = psClear;
  canvas.Polygon(pts, 2);
  EXPECT_EQ(Pixels(bmp).at(10, 4), kRedPx);
  EXPECT_EQ(Pixels(bmp).at(4, 10), kWhitePx);
  // One point: its pixel alone.
  Blank(bmp, 30, 20);
  canvas.Pen->Style = psSolid;
  canvas.Polygon(pts + 2, 0);
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{12, 12, 13, 13}));
}

TEST_F(CanvasTest, EllipsesAndRoundRects) {
  canvas.Brush->Style = bsClear;
  canvas.Ellipse(0, 0, 10, 10);
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{0, 0, 10, 10}));
  EXPECT_EQ(Pixels(bmp).at(0, 0), kWhitePx);
  EXPECT_EQ(Pixels(bmp).at(0, 5), kBlackPx);
  EXPECT_EQ(Pixels(bmp).at(5, 5), kWhitePx);
  Blank(bmp, 30, 20);
  canvas.RoundRect(0, 0, 20, 10, 6, 6);
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{0, 0, 20, 10}));
  EXPECT_EQ(Pixels(bmp).at(0, 0), kWhitePx);
  EXPECT_EQ(Pixels(bmp).at(10, 0), kBlackPx);
}

struct TextTest : CanvasTest {
  FontInfo fi;
  TextTest() {
    Blank(bmp, 120, 30);
    canvas.Font->Name = AnsiString(kAPLFontName);
    canvas.Font->Size = 12;
    fi = MeasureFont(TextStyle{canvas.Font->GetFontStyle()->font, 12, 0});
  }
};

TEST_F(TextTest, TextStandsOnTheBaselineBelowItsTop) {
  canvas.Brush->Style = bsClear;
  canvas.Font->Color = kBlueWord;
  canvas.TextOut(5, 4, "HELLO");
  const IRect ink = InkBox(Pixels(bmp));
  // Capitals reach from near the top of the ascent down to the baseline.
  EXPECT_EQ(ink.bottom, 4 + fi.ascent);
  EXPECT_GE(ink.top, 4);
  EXPECT_LE(ink.top, 4 + fi.ascent / 2);
  EXPECT_GE(ink.left, 5);
  EXPECT_EQ(Pixels(bmp).at(5, 2), kWhitePx);
  // In the font's colour; the pen moved to the end of the text.
  bool blue = false;
  for (uint32_t p : Pixels(bmp).pixels) blue |= p == kBluePx;
  EXPECT_TRUE(blue);
  const int w = canvas.TextWidth("HELLO");
  EXPECT_EQ(w, 5 * 7);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{5 + w, 4 + fi.ascent}));
}

TEST_F(TextTest, OpaqueTextPaintsItsCells) {
  canvas.Brush->Color = kRedWord;
  canvas.TextOut(5, 4, "A A");
  const int w = canvas.TextWidth("A A");
  // The whole cell, from the top of the ascent to the bottom of the descent.
  EXPECT_EQ(Pixels(bmp).at(5 + 7 + 3, 4), kRedPx);
  EXPECT_EQ(Pixels(bmp).at(5 + w - 1, 4 + fi.ascent + fi.descent - 1), kRedPx);
  EXPECT_EQ(Pixels(bmp).at(5 + w, 6), kWhitePx);
  EXPECT_EQ(Pixels(bmp).at(4, 6), kWhitePx);
}

TEST_F(TextTest, TextRectClipsToTheRectangleLessOne) {
  canvas.Brush->Color = 0;
  canvas.TextRect(TRect{.top = 0, .left = 0, .bottom = 10, .right = 100}, 0, 0, "MMMMMMMMMMMMMMMMMMMMMMMM");
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{0, 0, 99, 9}));
}

TEST_F(TextTest, Measuring) {
  const TSize empty = canvas.TextExtent("");
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 12);
  EXPECT_EQ(canvas.TextExtent(AnsiString("MM")), (TSize{14, 12}));
  EXPECT_EQ(canvas.TextHeight("x"), 12);
  // A font of size 0 measures as its default line height.
  canvas.Font->Size = 0;
  const FontInfo d = MeasureFont(TextStyle{canvas.Font->GetFontStyle()->font, 0, 0});
  EXPECT_EQ(canvas.TextHeight(AnsiString()), d.ascent + d.descent + d.leading);
}

TEST_F(CanvasTest, PlaceholderBitmap) {
  Graphics::TBitmap b(16);
  EXPECT_EQ(b.Width, 128);
  EXPECT_EQ(b.Height, 128);
  EXPECT_TRUE(SamePixels(
      Expected(128, 128, [](int x, int y) { return x == 0 || y == 0 || x == 127 || y == 127 || x == y || x == 127 - y; }),
      Pixels(b)));
  // Height moves the bottom only.
  b.SetBoundsRect(MakeRect(0, 10, 128, 138));
  b.Height = 50;
  Rect r;
  b.GetBoundsRect(r);
  EXPECT_EQ(r, MakeRect(0, 10, 128, 60));
  EXPECT_EQ(b.Width, 128);
  EXPECT_EQ(Pixels(b).height, 50);
  b.SetEmptyGraphic();
  EXPECT_EQ(Pixels(b).at(0, 49), kBlackPx);
  EXPECT_EQ(Pixels(b).at(49, 49), kBlackPx);
  EXPECT_EQ(Pixels(b).at(60, 20), kWhitePx);
  // Saved as an image file (PNG, or BMP by the name) that loads back with
  // the same pixels; a file that cannot be written throws -1.
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* name : {"b.png", "b.bmp"}) {
    b.SaveToFile(AnsiString(dir.file(name)));
    Graphics::TBitmap loaded(32);
    loaded.LoadFromFile(AnsiString(dir.file(name)));
    EXPECT_TRUE(loaded.Loaded()) << name;
    EXPECT_TRUE(SamePixels(Pixels(loaded), Pixels(b))) << name;
  }
  try {
    b.SaveToFile(AnsiString(dir.file("no/folder/x.png")));
    ADD_FAILURE() << "no exception";
  } catch (const LException& e) {
    EXPECT_EQ(e.GetErrorCode(), -1);
  }
  // Too large an image is refused and changes nothing.
  EXPECT_THROW(b.SetBoundsRect(MakeRect(0, 0, 32000, 32000)), LException);
  EXPECT_EQ(b.Height, 50);
}

TEST_F(CanvasTest, AssigningBitmaps) {
  bmp.Canvas->Pen->Color = kRedWord;
  bmp.Canvas->MoveTo(0, 0);
  bmp.Canvas->LineTo(30, 20);
  Graphics::TBitmap copy(&bmp);
  EXPECT_EQ(copy.GetDepth(), 16);
  EXPECT_TRUE(SamePixels(Pixels(bmp), Pixels(copy)));
  PixPatHandle before = copy.GetPixPatHandle();
  ASSERT_NE(before, nullptr);
  copy.Assign(nullptr);  // the pattern goes, the pixels stay
  EXPECT_TRUE(SamePixels(Pixels(bmp), Pixels(copy)));
  EXPECT_EQ(copy.Width, 30);
}

TEST_F(CanvasTest, CopiedGraphics) {
  Graphics::TBitmap g(32);
  g.SetBoundsRect(MakeRect(0, 0, 4, 3));
  PixMap& gp = g.GetGWorldPtr()->pixmap;
  for (int i = 0; i < 12; ++i) gp.pixels[i] = uint32_t(0x100 * (i + 1));
  Blank(bmp, 30, 20);
  canvas.Pen->Color = kRedWord;  // pen and brush play no part
  canvas.Brush->Color = kBlueWord;
  canvas.Draw(2, 3, &g);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixels(bmp).at(2 + x, 3 + y), gp.at(x, y));
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{2, 3, 6, 6}));
  // A clip larger than the graphic: the whole graphic once, unscaled.
  Blank(bmp, 30, 20);
  canvas.ClipDraw(TRect{.top = 1, .left = 1, .bottom = 19, .right = 29}, &g);
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{1, 1, 5, 4}));
  // A smaller one cuts it.
  Blank(bmp, 30, 20);
  canvas.ClipDraw(TRect{.top = 1, .left = 1, .bottom = 3, .right = 4}, &g);
  EXPECT_EQ(InkBox(Pixels(bmp)), (IRect{1, 1, 4, 3}));
  EXPECT_EQ(Pixels(bmp).at(3, 2), gp.at(2, 1));
  // Stretched: each pixel twice as wide and high.
  Blank(bmp, 30, 20);
  canvas.StretchDraw(TRect{.top = 0, .left = 0, .bottom = 6, .right = 8}, &g);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixels(bmp).at(x, y), gp.at(x / 2, y / 2));
}

// A control as its canvas sees it: a pane in a window.
class PaneControl : public CCanvasControl {
 public:
  explicit PaneControl(LPane* pane) : pane_(pane) {}
  LPane* GetPaneObject() override { return pane_; }
  void GetLocalCanvasRect(Rect& r) override { pane_->CalcLocalFrameRect(r); }

 private:
  LPane* pane_;
};

struct PaneCanvasTest : ::testing::Test {
  OffscreenHost host;
  LWindow* window = nullptr;
  LPane* pane = nullptr;
  PaneCanvasTest() {
    SetCurrentHost(&host);
    SWindowInfo info;
    info.bounds = MakeRect(100, 80, 160, 120);
    window = new LWindow(info, nullptr);
    window->Show();
    pane = new LPane(test::PaneAt(1, 10, 5, 20, 12, window));
  }
  ~PaneCanvasTest() override {
    delete window;
    SetCurrentHost(nullptr);
  }
  const PixMap& port_pixels() { return window->GetMacPort()->pixmap; }
};

TEST_F(PaneCanvasTest, DrawsInsideTheControlsFrame) {
  PaneControl control(pane);
  TCanvas canvas;
  canvas.SetControl(&control);
  canvas.Brush->Color = kRedWord;
  canvas.Rectangle(-5, -5, 100, 100);
  // Offset by the frame and clipped to it.
  EXPECT_TRUE(SamePixels(Expected(60, 40, [](int x, int y) { return x >= 10 && x < 30 && y >= 5 && y < 17; }, kRedPx),
                         port_pixels()));
  canvas.MoveTo(3, 4);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{13, 9}));
  // Hidden: nothing is drawn and the pen stays.
  pane->Hide();
  canvas.Brush->Color = kBlueWord;
  canvas.FillRect(TRect{.top = 0, .left = 0, .bottom = 5, .right = 5});
  canvas.MoveTo(0, 0);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{13, 9}));
  EXPECT_EQ(port_pixels().at(11, 6), kRedPx);
}

TEST_F(PaneCanvasTest, LeavesThePortAsItWas) {
  PaneControl control(pane);
  TCanvas canvas;
  canvas.SetControl(&control);
  GWorldPtr other = nullptr;
  NewGWorld(&other, 32, MakeRect(0, 0, 8, 8));
  SetGWorld(other, nullptr);
  TextFont(7);
  TextSize(9);
  TextFace(bold);
  TextMode(srcXor);
  PenSize(2, 3);
  MoveTo(1, 1);
  RGBForeColor(RGBColor{1, 2, 3});
  ClipRect(MakeRect(1, 1, 5, 5));
  const PenState pen = other->pen;
  const Region clip = other->clipRgn;
  canvas.Pen->Width = 4;
  canvas.Font->Color = kBlueWord;
  canvas.TextOut(0, 0, "x");
  canvas.Rectangle(0, 0, 5, 5);
  EXPECT_EQ(CurrentPort(), other);
  EXPECT_EQ(other->txFont, 7);
  EXPECT_EQ(other->txSize, 9);
  EXPECT_EQ(other->txFace, bold);
  EXPECT_EQ(other->txMode, srcXor);
  EXPECT_EQ(other->pen, pen);
  EXPECT_EQ(other->rgbFgColor, (RGBColor{1, 2, 3}));
  EXPECT_EQ(other->clipRgn, clip);
  // The canvas read its pen back: width 4 kept.
  EXPECT_EQ(canvas.Pen->Width, 4);
  SetGWorld(nullptr, nullptr);
  DisposeGWorld(other);
}

// A printer's page as its canvas sees it.
class FakePrinter : public CCanvasPrinter {
 public:
  bool SetPort() override {
    if (!page) return false;
    ++sets;
    zolt::SetPort(page);
    return true;
  }
  void UnsetPort() override { ++unsets; }
  int GetProperty_PageHeight() override { return 30; }
  int GetProperty_PageWidth() override { return 40; }
  GWorldPtr page = nullptr;
  int sets = 0, unsets = 0;
};

TEST(PrinterCanvas, DrawsOnTheOpenPageOnly) {
  FakePrinter printer;
  TCanvas canvas;
  canvas.SetPrinter(&printer);
  Rect r;
  canvas.GetLocalCanvasRect(r);
  EXPECT_EQ(r, MakeRect(0, 0, 40, 30));
  canvas.Rectangle(0, 0, 5, 5);  // no page: nothing, no unset
  EXPECT_EQ(printer.unsets, 0);
  NewGWorld(&printer.page, 32, MakeRect(0, 0, 50, 50));
  canvas.Brush->Color = 0;
  canvas.Rectangle(0, 0, 100, 100);
  EXPECT_EQ(printer.sets, 1);
  EXPECT_EQ(printer.unsets, 1);
  EXPECT_EQ(InkBox(printer.page->pixmap), (IRect{0, 0, 40, 30}));
  DisposeGWorld(printer.page);
}

}  // namespace
}  // namespace zolt
