// Drawing on the off-screen host: the background, bullets, tabs, redrawing a
// range and scrolling pixels against a full drawing, and the highlight that
// a second drawing takes away.
#include "platform/drawing.h"
#include "textengine/font_text.h"
#include "textengine/textkit.h"

namespace zolt::test {
namespace {

constexpr uint32_t kYellowPx = 0xFFFF00;

class Draw : public TextFixture {
 protected:
  // The pixels of the text area (the frame less the bars), row by row.
  std::vector<uint32_t> Area() {
    Rect r;
    edit->CalcPortFrameRect(r);
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom - edit->GetBarWidth(); ++y)
      for (int x = r.left; x < r.right - edit->GetBarWidth(); ++x) out.push_back(Pixels().at(x, y));
    return out;
  }
  // A pixel at image coordinates of the engine.
  uint32_t At(int h, int v) {
    SPoint32 img = edit->ImageLocation();
    return Pixels().at(h + img.h, v + img.v);
  }
  int Count(const std::vector<uint32_t>& px, uint32_t colour) { return int(std::count(px.begin(), px.end(), colour)); }
  static uint32_t HilitePx() {
    RGBColor c;
    LMGetHiliteRGB(&c);
    return PixelOf(c);
  }
  // Scribbles over the text area below the top margin (a redraw of the
  // text leaves the margin alone).
  void Scribble() {
    edit->FocusDraw();
    Rect r;
    edit->CalcLocalFrameRect(r);
    r.top = int16_t(r.top + edit->mTopMargin);
    PaintRect(r);
  }
};

TEST_F(Draw, AnEmptyTextIsAllBackground) {
  TestTextEdit* te = MakeEdit(120, 60);
  te->SetBackgroundColour(ColorOfPixel(kYellowPx));
  DrawAll();
  std::vector<uint32_t> px = Area();
  EXPECT_EQ(Count(px, kYellowPx), int(px.size()));
  // Text paints its own background: no white left over between lines.
  te->Load("ab\rcd\r\tx");
  DrawAll();
  px = Area();
  EXPECT_EQ(Count(px, 0xFFFFFF), 0);
  EXPECT_GT(int(px.size()) - Count(px, kYellowPx), 20);
}

TEST_F(Draw, BulletSizes) {
  // A 48-point bullet is too wide; the size steps down by 10 until one fits.
  const int16_t mono = MonoFont();
  ASSERT_GE(MeasureText(TextStyle{mono, 48, 0}, kBulletUTF8), MTextEdit::kBulletWidth);
  int expected = 0;
  for (int s : {48, 38, 28, 18, 8})
    if (MeasureText(TextStyle{mono, int16_t(s), 0}, kBulletUTF8) < MTextEdit::kBulletWidth) {
      expected = s;
      break;
    }
  ASSERT_NE(expected, 0);
  EXPECT_EQ(BulletPointSize(mono, 0, 48), expected);
  EXPECT_LT(expected, 48);
  EXPECT_EQ(BulletPointSize(mono, 0, 12), 12);
}

TEST_F(Draw, BulletsOfABulletedParagraph) {
  TestTextEdit* te = MakeEdit(200, 80, kTextEditable | kTextSelectable | kTextWordWrap);
  te->Load("one two three four five six seven eight nine\r");
  te->SetParagraphNumberingStyle(0, 0, nsBullet);
  te->mInsertionPoint = 0;
  DrawAll();
  const int h = te->Style(0).Height();
  auto ink_left_of_text = [&](int line) {
    int n = 0;
    const int left = te->mLeftMargin + te->LineOffset(line);
    for (int y = te->mTopMargin + line * h; y < te->mTopMargin + (line + 1) * h; ++y)
      for (int x = left - MTextEdit::kBulletWidth; x < left; ++x) n += At(x, y) != 0xFFFFFF;
    return n;
  };
  ASSERT_GE(te->LineCount(), 2);
  EXPECT_GT(ink_left_of_text(0), 0);   // the bullet on the first line
  EXPECT_EQ(ink_left_of_text(1), 0);   // none on a continuation line
  EXPECT_EQ(te->LineOffset(1), MTextEdit::kBulletWidth);
  // The empty paragraph after the final CR shows its bullet only while the
  // caret stands there.
  te->SetParagraphNumberingStyle(te->TextLength(), 0, nsBullet);
  DrawAll();
  const int last = te->LineCount();
  EXPECT_EQ(ink_left_of_text(last), 0);
  te->mInsertionPoint = te->TextLength();
  DrawAll();
  EXPECT_GT(ink_left_of_text(last), 0);
}

TEST_F(Draw, AnUnderlinedTabIsUnderlinedAcrossItsWidth) {
  TestTextEdit* te = MakeEdit(200, 60);
  te->Load("a\tb");
  te->SetTextStyle(0, 3, underline);
  DrawAll();
  const int top = te->mTopMargin, h = te->Style(te->CharStyle(1)).Height();
  // Some row below the baseline is inked all across the tab (columns 1 to 4).
  bool underlined = false;
  for (int y = top + te->Style(te->CharStyle(1)).fontInfo.ascent; y < top + h && !underlined; ++y) {
    bool row = true;
    for (int x = te->mLeftMargin + 7 + 1; x < te->mLeftMargin + 4 * 7 - 1; ++x) row = row && At(x, y) != 0xFFFFFF;
    underlined = row;
  }
  EXPECT_TRUE(underlined);
}

TEST_F(Draw, HighlightingTwiceGivesThePixelsBack) {
  TestTextEdit* te = MakeEdit(200, 80);
  te->Load("hello world\rsecond line\rthird");
  DrawAll();
  const std::vector<uint32_t> before = Area();
  for (bool filled : {true, false}) {
    for (auto [s, e] : {std::pair{2, 9}, std::pair{2, 20}, std::pair{0, 28}}) {
      te->HilightCharRange(filled, s, e);
      const std::vector<uint32_t> lit = Area();
      EXPECT_NE(lit, before) << filled << " " << s;
      EXPECT_GT(Count(lit, HilitePx()), 0) << filled << " " << s;
      te->HilightCharRange(filled, s, e);
      EXPECT_EQ(Area(), before) << filled << " " << s;
    }
  }
  // Not selectable: nothing.
  te->SetAttribute(kTextSelectable, false);
  te->HilightCharRange(true, 0, 5);
  EXPECT_EQ(Area(), before);
}

TEST_F(Draw, AHighlightEndingWithACrReachesTheRightEdge) {
  TestTextEdit* te = MakeEdit(200, 80);
  te->Load("hello\rworld");
  DrawAll();
  te->HilightCharRange(true, 1, 6);
  const int y = te->mTopMargin + 1;
  EXPECT_EQ(At(195, y), HilitePx());
  te->HilightCharRange(true, 1, 6);
  te->HilightCharRange(true, 1, 4);
  EXPECT_EQ(At(195, y), 0xFFFFFFu);
  EXPECT_EQ(At(te->mLeftMargin + 7 + 1, y), HilitePx());
}

TEST_F(Draw, RedrawingARangeMatchesAFullDrawing) {
  TestTextEdit* te = MakeEdit(220, 100);
  te->Load("alpha beta\r\tgamma delta\repsilon\rzeta eta theta");
  te->SetTextColour(3, 9, 0x0000FF);
  te->SetTextStyle(14, 4, bold);
  te->mSelStart = 2;
  te->mSelEnd = 16;
  DrawAll();
  const std::vector<uint32_t> full = Area();
  // Everything from a point down.
  Scribble();
  te->RedrawTextRange(0, te->TextLength(), true);
  EXPECT_EQ(Area(), full);
  // One line.
  const int line1 = te->LineToChar(1);
  edit->FocusDraw();
  SRect32 r1;
  te->GetCharRectangle(line1, r1);
  Rect band;
  te->ImageToLocalRect(SRect32{0, r1.top, 400, r1.bottom}, band);
  PaintRect(band);
  te->RedrawTextRange(line1, te->LineLength(1), false);
  EXPECT_EQ(Area(), full);
  // Nothing while drawing is suppressed.
  te->SetRedraw(false);
  Scribble();
  te->RedrawTextRange(0, te->TextLength(), true);
  EXPECT_GT(Count(Area(), 0x000000), int(full.size()) / 2);
}

// Protection changes no drawing: protected words (a style of their own,
// so runs of their own) show the very pixels the same text shows without
// it, also where a word is protected within a word; the glyph before a run
// is drawn again only where the run's background went over it, never over
// its own pixels, which would darken them.
TEST_F(Draw, ProtectedTextIsDrawnAsAnyOtherText) {
  TestTextEdit* te = MakeEdit(220, 80);
  te->Load("alpha beta gamma\ralphabetagamma\rtext");
  DrawAll();
  const std::vector<uint32_t> plain = Area();
  ASSERT_GT(int(plain.size()) - Count(plain, 0xFFFFFF), 100);
  auto differing = [&](const std::vector<uint32_t>& px) {
    int n = 0;
    for (size_t i = 0; i < px.size() && i < plain.size(); ++i) n += px[i] != plain[i];
    return n;
  };
  te->SetTextProtected(6, 4, true);
  te->SetTextProtected(22, 4, true);
  ASSERT_NE(te->CharStyle(6), te->CharStyle(5));
  DrawAll();
  EXPECT_EQ(differing(Area()), 0);
  // A range redrawn after an edit elsewhere shows them alike.
  te->RedrawTextRange(0, te->TextLength(), true);
  EXPECT_EQ(differing(Area()), 0);
}

TEST_F(Draw, ScrollingMovesThePixelsAndDrawsWhatCameIntoView) {
  TestTextEdit* te = MakeEdit(200, 80);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line number " + std::to_string(i) + "\r";
  te->Load(text);
  te->mSelStart = 20;
  te->mSelEnd = 60;
  DrawAll();
  const int h = te->Style(0).Height();
  for (int dv : {2 * h, 3, -h - 4}) {
    te->ScrollImageBy(0, dv, true);
    window->UpdatePort();
    const std::vector<uint32_t> scrolled = Area();
    DrawAll();
    EXPECT_EQ(scrolled, Area()) << dv;
  }
}

// Lines longer and more than the view shows: each bar's thumb dragged to
// the end of its track stays there (the bar's value its maximum), and the
// view then shows the text's last line and the long line's end clear of
// the bars; the wheel finds nothing more beyond.
TEST_F(Draw, AThumbDraggedToTheEndOfItsTrackTakesTheViewToTheTextsEnd) {
  TestTextEdit* te = MakeEdit(200, 80);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line number " + std::to_string(i) + "\r";
  te->Load(text + std::string(90, 'x') + "END");
  DrawAll();
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    LScrollBar* bar = vertical ? te->GetVerticalBar() : te->GetHorizontalBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetMaxValue(), 0);
    bar->SetValue(bar->GetMaxValue());
    te->ListenToMessage(msg_ThumbDragged, bar);
    EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
  }
  SRect32 last, frame;
  te->GetCharRectangle(te->TextLength() - 1, last);
  te->CalcFrameRect32(frame);
  EXPECT_LE(last.bottom, frame.bottom - te->GetBarWidth());
  EXPECT_LE(last.right, frame.right - te->GetBarWidth());
  SPoint32 end, after;
  te->GetScrollPosition(end);
  te->WheelScroll(100, 100);
  te->GetScrollPosition(after);
  EXPECT_EQ(std::pair(after.h, after.v), std::pair(end.h, end.v));
}

// A part of the vertical bar worked with the button held: at each pause of
// the tracking, and once the button is let go (before any update), the text
// area shows the text where the view now is, as a full drawing shows it,
// not the blank a scroll leaves for the next update; a thumb dragged to the
// end of its track shows the text's end.
TEST_F(Draw, TheTextFollowsAScrollBarWorkedWithTheButtonHeld) {
  TestTextEdit* te = MakeEdit(200, 80);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line number " + std::to_string(i) + "\r";
  te->Load(text);
  LScrollBar* bar = te->GetVerticalBar();
  ASSERT_NE(bar, nullptr);
  const auto middle = [&](int16_t part) {
    const Rect r = bar->PartRect(part);
    return MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // How many pixels of the text area a full drawing changes.
  const auto undrawn = [&] {
    const std::vector<uint32_t> shown = Area();
    DrawAll();
    const std::vector<uint32_t> drawn = Area();
    int n = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) n += shown[i] != drawn[i];
    return n;
  };
  struct Case {
    const char* what;
    int16_t part;
    bool drag;  // the mouse taken down the track to its foot, else held where pressed
    int moves;  // the moves seen before the button is let go
  };
  for (const Case& c : {Case{"the thumb dragged down its track", LScrollBar::kThumb, true, 3},
                        Case{"the thumb let go at the track's foot, no move seen", LScrollBar::kThumb, true, 0},
                        Case{"the down arrow held", LScrollBar::kDownArrow, false, 3},
                        Case{"the track below the thumb held", LScrollBar::kPageDown, false, 3}}) {
    SCOPED_TRACE(c.what);
    te->ScrollImageTo(0, 0, false);
    te->AdjustScrollBars();
    DrawAll();
    // The moves in equal steps down to the foot (beyond the thumb's reach:
    // the down arrow), or where the button was pressed; the button let go
    // where the mouse ends.
    const Point at = middle(c.part), foot = c.drag ? MakePoint(at.h, middle(LScrollBar::kDownArrow).v) : at;
    std::vector<Point> moves;
    for (int i = 1; i <= c.moves; ++i) moves.push_back(MakePoint(at.h, at.v + (foot.v - at.v) * i / c.moves));
    auto port = [&](Point p) {
      bar->LocalToPortPoint(p);
      return p;
    };
    host.MouseDown(window->GetMacWindow(), port(at));
    for (Point m : moves) host.MouseMoved(window->GetMacWindow(), port(m));
    host.MouseUp(window->GetMacWindow(), port(foot));
    SMouseDownEvent e;
    ASSERT_TRUE(host.WaitNextEvent(e.macEvent, 0));
    ASSERT_EQ(e.macEvent.what, mouseDown);
    e.wherePort = port(at);
    // At each pause the clock passes an arrow's repeat delay: a part held
    // steps at every pass.
    int pauses = 0;
    host.paused = [&] {
      ++pauses;
      EXPECT_EQ(undrawn(), 0) << "at pause " << pauses;
      host.AdvanceTicks(LScrollBar::kRepeatDelay);
    };
    te->Click(e);
    host.paused = nullptr;
    EXPECT_EQ(pauses, c.moves);
    EXPECT_EQ(undrawn(), 0) << "once let go";
    SPoint32 pos;
    te->GetScrollPosition(pos);
    EXPECT_GT(pos.v, 0) << "nothing scrolled";
    if (c.drag) {
      EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
      SDimension32 image;
      te->GetImageSize(image);
      SDimension16 frame;
      te->GetFrameSize(frame);
      EXPECT_EQ(pos.v, image.height - (frame.height - te->GetBarWidth()));
    }
  }
}

TEST_F(Draw, ADisabledViewDrawsDimmedText) {
  TestTextEdit* te = MakeEdit(120, 40);
  te->Load("MMMM");
  DrawAll();
  EXPECT_GT(Count(Area(), 0x000000), 0);
  te->Disable();
  DrawAll();
  EXPECT_EQ(Count(Area(), 0x000000), 0);
}

}  // namespace
}  // namespace zolt::test
