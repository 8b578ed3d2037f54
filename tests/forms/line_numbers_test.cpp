// The line-numbered gutter beside a stand-in text pane (lines of the test
// font, a top margin of 3) and stand-ins of the editor, the debugger and its
// line box: the width rule, the two numbering forms, the strip's pixels, the
// number after a final return, breakpoint marks and clicks, the execution
// mark and its drag, redraw suspension, and scrolling by whole lines drawing
// what a full redraw draws.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "forms/formkit.h"
#include "forms/line_numbers.h"
#include "platform/appearance.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

// The number GetFNum gives the mono font. The pane's metrics and the expected drawings both go
// through here, so they are measured and drawn in the same font.
int16_t mono() {
  int16_t n = 0;
  GetFNum(kMonoFontName, &n);
  return n;
}

// A text pane that lays its lines out one under another.
class FakeText : public LView, public CGutterText {
 public:
  // Size 12 is also written out in the width and strip tests, which measure and draw their
  // expected labels with it; change them together.
  FakeText(LView* super, int w, int h) : LView(PaneAt(0, 0, w, h), SViewInfo{}) {
    PutInside(super, false);
    font.Name = AnsiString(kMonoFontName);
    font.Size = 12;
  }
  // The image gets the top margin of 3 plus one line height for each numbered line, the empty one
  // after a final return included. It is resized without a refresh, so a test redraws before it
  // looks at pixels.
  void SetLines(std::vector<std::string> l, bool finalReturn = false) {
    lines = std::move(l);
    endsWithReturn = finalReturn;
    ResizeImageTo(mFrameSize.width, 3 + GetLineCountWithCR() * lh(), false);
  }
  // Worked out anew at each call, so a change of font.Size counts at once; a test that changes the
  // size has to read the height afterwards.
  int lh() { return GetLineMetrics().ascent + GetLineMetrics().descent + GetLineMetrics().leading; }

  LView* GetTextView() override { return this; }
  int GetLineCount() override { return int(lines.size()); }
  // The empty line after a final return counts here but not in GetLineCount: "a", "b", "c" with a
  // final return are 3 lines there and 4 here.
  int GetLineCountWithCR() override { return int(lines.size()) + (endsWithReturn ? 1 : 0); }
  // Unscrolled, the margin makes the difference negative, hence the floor of 0.
  int GetFirstVisibleLine() override {
    SPoint32 pos;
    GetScrollPosition(pos);
    return std::max(0, (pos.v - 3) / lh());
  }
  // The line under the pane's lowest pixel row, so one cut off at the bottom counts. The result
  // stays within GetLineCount and is 0 for an empty pane.
  int GetLastVisibleLine() override {
    SPoint32 pos;
    GetScrollPosition(pos);
    return std::clamp((pos.v + mFrameSize.height - 1 - 3) / lh(), 0, std::max(GetLineCount() - 1, 0));
  }
  int CharFromPoint(int, int v) override {
    int line = (v - 3) / lh();
    if (v < 3) line = 0;
    if (line >= GetLineCountWithCR()) return GetTextLen();
    return LineToChar(line);
  }
  int CharToLineNum(int offset) override {
    int start = 0;
    for (int i = 0; i < GetLineCount(); ++i) {
      int next = start + int(lines[std::size_t(i)].size()) + 1;
      if (offset < next && (offset < GetTextLen() || i == GetLineCount() - 1)) {
        if (offset >= GetTextLen() && endsWithReturn) return GetLineCount();
        return i;
      }
      start = next;
    }
    // Reached by offsets past the lines' characters and by an empty pane, where the count less one
    // would be -1 and 0 is returned.
    return std::max(GetLineCountWithCR() - 1, 0);
  }
  int LineToChar(int line) override {
    int start = 0;
    for (int i = 0; i < line && i < GetLineCount(); ++i) start += int(lines[std::size_t(i)].size()) + 1;
    return std::min(start, GetTextLen());
  }
  int GetTextLen() override {
    int n = 0;
    for (auto& l : lines) n += int(l.size()) + 1;
    // One return per line was added above; the last is taken off again when the text does not end
    // with one.
    return lines.empty() ? 0 : n - (endsWithReturn ? 0 : 1);
  }
  void GetCharRectangle(int offset, SRect32& r) override {
    int line = CharToLineNum(offset);
    r = SRect32{0, 3 + line * lh(), 8, 3 + (line + 1) * lh()};
  }
  // Scrolls no further than needed to bring the whole line into the frame, up or down, and not at
  // all if it is already there. Calls are counted even when nothing moves.
  void ShowCharPosition(int offset) override {
    ++shown;
    int line = CharToLineNum(offset);
    SPoint32 pos;
    GetScrollPosition(pos);
    int top = 3 + line * lh();
    if (top < pos.v) ScrollPinnedImageBy(0, top - pos.v, true);
    if (top + lh() > pos.v + mFrameSize.height) ScrollPinnedImageBy(0, top + lh() - pos.v - mFrameSize.height, true);
  }
  TFont& GetTextFont() override { return font; }
  int GetTopMargin() override { return 3; }
  FontInfo GetLineMetrics() override { return MeasureFont(TextStyle{mono(), int16_t(int(font.Size)), 0}); }
  int32_t GetVerticalScrollPosition() override {
    SPoint32 pos;
    GetScrollPosition(pos);
    return pos.v;
  }

  std::vector<std::string> lines;
  bool endsWithReturn = false;
  TFont font;
  int shown = 0;
};

class FakeEditor : public CGutterEditWindow {
 public:
  // Records every call, then flips the line: erase returns 0 if there was no breakpoint, and only
  // then is one inserted. So toggled keeps the history and breaks the present state.
  void ToggleBreakpoint(int line) override {
    toggled.push_back(line);
    if (!breaks.erase(line)) breaks.insert(line);
  }
  bool IsBreakpointSet(int line) override { return breaks.count(line) != 0; }
  int GetNumberingFlag() override { return flag; }
  std::set<int> breaks;
  std::vector<int> toggled;
  // With 0 the tests expect labels like "[0]" counted from 0, with 1 labels like "1:" counted from
  // 1.
  int flag = 0;
};

// One object stands in for both the debugger and its line box, so a test can see that a drag told
// each of them. The start value -9 is no line, which tells "not called" from any line set.
class FakeDebugger : public CGutterDebugWindow, public CGutterLineBox {
 public:
  void SetResumeLine(int line) override { resume = line; }
  int SetProperty_Value(int value) override { return box = value; }
  int resume = -9, box = -9;
};

class Gutters : public FormFixture {
 protected:
  // The text pane goes inside the gutter before it is installed and named as the text pane, and
  // the lines are set before the first show. Without scroll bars the pane reaches the gutter's
  // right edge. The debugger is not connected here; the drag test does that itself.
  void SetUp() override {
    FormFixture::SetUp();
    form = NewForm();
    LScrollerView::SScrollerViewInfo si;
    si.horizontalBar = false;
    si.verticalBar = false;
    gutter = new CScrollerWithLinenums(PaneAt(0, 0, 300, 200), LView::SViewInfo{}, si);
    gutter->PutInside(form, false);
    gutter->PlaceInSuperImageAt(10, 10, false);
    gutter->Show();
    text = new FakeText(gutter, 300, 200);
    text->Show();
    gutter->InstallView(text);
    gutter->SetTextPane(text);
    gutter->SetEditWindow(&editor);
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
    text->SetLines(lines);
    ShowAndRun(form);
  }
  Rect PaneFrame() {
    Rect p;
    text->CalcPortFrameRect(p);
    return p;
  }
  Rect GutterFrame() {
    Rect g;
    gutter->CalcPortFrameRect(g);
    return g;
  }
  // The band between the gutter's left edge and the pane, as drawn.
  PixMap Band() {
    // Both frames are in port coordinates, like the pixmap. The band is as wide as the pane's
    // offset at this moment, and the result is a copy that later drawing leaves alone.
    Rect g = GutterFrame(), p = PaneFrame();
    const PixMap& src = form->GetMacPort()->pixmap;
    PixMap out;
    out.resize(p.left - g.left, RectHeight(g));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) out.row(y)[x] = src.at(g.left + x, g.top + y);
    return out;
  }
  void Redraw() {
    form->Refresh();
    Run();
  }
  // A click in the breakpoint column beside a line.
  void ClickBeside(int line) {
    // The breakpoint column is the 14 pixels left of the pane, so 7 is its middle; 2 below the
    // line's top is inside the line. This holds only while the text is unscrolled.
    Rect p = PaneFrame();
    // Keeps clicks apart in time, as some tests click the same line twice.
    host.AdvanceTicks(100);
    host.Click(form->GetMacWindow(), MakePoint(p.left - 7, p.top + 3 + line * text->lh() + 2));
    Run();
  }

  TForm* form = nullptr;
  CScrollerWithLinenums* gutter = nullptr;
  FakeText* text = nullptr;
  FakeEditor editor;
  FakeDebugger debugger;
};

TEST_F(Gutters, TheBandIsAsWideAsTheNumbersNeed) {
  auto width_of = [](const std::string& s) { return MeasureText(TextStyle{mono(), 12, 0}, s); };
  // The widest label is taken from the number of lines, 30, not from the last index, 29. The 22
  // are the 8 left of the labels and the 14 of the breakpoint column.
  EXPECT_EQ(PaneFrame().left - GutterFrame().left, width_of("[30]") + 22);
  EXPECT_EQ(PaneFrame().right, GutterFrame().right);  // the right edge stays
  std::vector<std::string> many(1000, "x");
  text->SetLines(many);
  Redraw();
  Redraw();
  EXPECT_EQ(PaneFrame().left - GutterFrame().left, width_of("[1000]") + 22);
  // Room for the execution mark.
  gutter->SetDebugLine(3);
  Run();
  Redraw();
  EXPECT_EQ(PaneFrame().left - GutterFrame().left, width_of("[1000]") + 22 + 16);
  // -1 means no execution line, and the 16 pixels for the mark are given back.
  gutter->SetDebugLine(-1);
  Run();
  Redraw();
  EXPECT_EQ(PaneFrame().left - GutterFrame().left, width_of("[1000]") + 22);
}

// Draws the expected strip with plain drawing calls into a canvas of the same size and compares
// every pixel, once for each numbering form.
TEST_F(Gutters, TheStripWithItsNumbers) {
  Redraw();
  PixMap got = Band();
  FontInfo fi = text->GetLineMetrics();
  int lh = text->lh();
  Canvas want(got.width, got.height);
  RGBForeColor(UGAColorRamp::GetColor(1));
  PaintRect(MakeRect(0, 0, got.width, got.height));  // the pane reaches the bottom
  RGBForeColor(kBlackColor);
  TextFont(mono());
  TextSize(12);
  ClipRect(MakeRect(0, 0, got.width, got.height));
  // The last line that starts within the pane's 200 pixels, even if cut off; the 30 lines set up
  // have to reach at least that far.
  int last = (200 - 1 - 3) / lh;
  for (int i = 0; i <= last; ++i) {
    // The baseline: the margin, the ascent, then whole line heights.
    MoveTo(8, 3 + fi.ascent + i * lh);
    DrawText("[" + std::to_string(i) + "]");
  }
  EXPECT_TRUE(SamePixels(want.pixels(), got));
  // Numbered from 1 with a colon.
  editor.flag = 1;
  Redraw();
  got = Band();
  Canvas want1(got.width, got.height);
  RGBForeColor(UGAColorRamp::GetColor(1));
  PaintRect(MakeRect(0, 0, got.width, got.height));
  RGBForeColor(kBlackColor);
  TextFont(mono());
  TextSize(12);
  for (int i = 0; i <= last; ++i) {
    MoveTo(8, 3 + fi.ascent + i * lh);
    DrawText(std::to_string(i + 1) + ":");
  }
  EXPECT_TRUE(SamePixels(want1.pixels(), got));
}

// The label rows drawn: the rows whose pixels under the labels are not all
// grey, as (top, bottom) runs.
int LabelledLines(const PixMap& band, int lh) {
  const uint32_t grey = PixelOf(UGAColorRamp::GetColor(1));
  int n = 0;
  // Only lines that fit whole into the band are counted. The columns 8 to 19 hold the start of a
  // label and keep clear of the breakpoint column.
  for (int line = 0; 3 + (line + 1) * lh <= band.height; ++line) {
    bool ink = false;
    for (int y = 3 + line * lh; y < 3 + (line + 1) * lh && !ink; ++y)
      for (int x = 8; x < 20 && !ink; ++x) ink = band.at(x, y) != grey && band.at(x, y) != kWhitePx;
    n += ink;
  }
  return n;
}

TEST_F(Gutters, AFinalReturnShowsOneMoreNumberAndAnEmptyPaneNone) {
  text->SetLines({"a", "b", "c"});
  Redraw();
  EXPECT_EQ(LabelledLines(Band(), text->lh()), 3);
  text->SetLines({"a", "b", "c"}, true);
  Redraw();
  EXPECT_EQ(LabelledLines(Band(), text->lh()), 4);
  text->SetLines({});
  Redraw();
  EXPECT_EQ(LabelledLines(Band(), text->lh()), 0);
  // Without lines the strip is still painted grey.
  PixMap band = Band();
  EXPECT_EQ(band.at(3, 30), PixelOf(UGAColorRamp::GetColor(1)));
}

TEST_F(Gutters, BreakpointClicksAndMarks) {
  ClickBeside(0);  // the header: nothing
  EXPECT_TRUE(editor.toggled.empty());
  ClickBeside(4);
  ClickBeside(7);
  EXPECT_EQ(editor.toggled, (std::vector<int>{4, 7}));
  // The second click on 7 takes its breakpoint away, but is a third entry in toggled.
  ClickBeside(7);
  EXPECT_EQ(editor.breaks, (std::set<int>{4}));
  // The mark: a red oval of 7 in the breakpoint column.
  Redraw();
  PixMap band = Band();
  int lh = text->lh();
  FontInfo fi = text->GetLineMetrics();
  int y = 3 + fi.ascent + 4 * lh;
  // The mark is centred in the line: half the height left over by its 7 pixels is kept free below
  // it.
  int bottom = y + fi.descent - (lh - 7) / 2;
  int left = band.width - 14 + (14 - 7) / 2;
  const uint32_t red = 0xFF0000;
  // The middle of the oval, whose rows run from bottom - 7 to bottom - 1.
  EXPECT_EQ(band.at(left + 3, bottom - 4), red);
  // Starts inside out, so the first red pixel sets all four sides; right and bottom end up one
  // past the last red pixel.
  IRect box{1000, 1000, -1, -1};
  for (int yy = 0; yy < band.height; ++yy)
    for (int x = band.width - 14; x < band.width; ++x)
      if (band.at(x, yy) == red) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, yy);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, yy + 1);
      }
  EXPECT_EQ(box, (IRect{left, bottom - 7, left + 7, bottom}));
  // Beyond the last line (the empty one after a final return): nothing.
  text->SetLines({"h", "a", "b"}, true);
  Redraw();
  ClickBeside(3);
  ClickBeside(6);
  EXPECT_EQ(editor.toggled.size(), 3u);
  ClickBeside(2);
  EXPECT_EQ(editor.toggled.back(), 2);
  // Lines numbered from 1 take no breakpoint clicks; nor does a disabled
  // gutter.
  editor.flag = 1;
  ClickBeside(5);
  editor.flag = 0;
  gutter->Disable();
  ClickBeside(5);
  EXPECT_EQ(editor.toggled.size(), 4u);
}

TEST_F(Gutters, SmallLinesHaveSmallerMarks) {
  text->font.Size = 4;
  int lh = text->lh();
  ASSERT_LT(lh, 7);
  // Set directly rather than by a click, so only the drawing is tested here.
  editor.breaks = {2};
  Redraw();
  Redraw();
  PixMap band = Band();
  int n = 0;
  for (int y = 0; y < band.height; ++y)
    for (int x = band.width - 14; x < band.width; ++x) n += band.at(x, y) == 0xFF0000;
  EXPECT_GT(n, 0);
  int across = 0;
  for (int x = band.width - 14; x < band.width; ++x) {
    bool any = false;
    for (int y = 0; y < band.height; ++y) any |= band.at(x, y) == 0xFF0000;
    across += any;
  }
  EXPECT_EQ(across, lh - 2);
}

TEST_F(Gutters, TheExecutionMarkAndItsDrag) {
  gutter->SetDebugWindow(&debugger);
  gutter->SetLineBox(&debugger);
  gutter->SetDebugLine(3);
  Run();
  Redraw();
  Rect mark = gutter->GetMarkRect();
  int lh = text->lh();
  FontInfo fi = text->GetLineMetrics();
  int y = 3 + fi.ascent + 3 * lh;
  Rect g;
  gutter->CalcLocalFrameRect(g);
  EXPECT_EQ(mark.top, y - fi.ascent + (lh - 16) / 2);
  EXPECT_EQ(RectWidth(mark), 16);
  // Its green shows in the window.
  Point centre = MakePoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
  // GetMarkRect is in the gutter's local coordinates, while the pixmap and the mouse use the
  // port's.
  gutter->LocalToPortPoint(centre);
  EXPECT_EQ(form->GetMacPort()->pixmap.at(centre.h, centre.v), 0x00A000u);
  // The cursor over it.
  host.MouseMoved(form->GetMacWindow(), centre);
  Run();
  EXPECT_EQ(host.cursor(), kCursorResizeNS);
  // Dragged above line 1: line 1 (not the header).
  Rect p = PaneFrame();
  host.MouseDown(form->GetMacWindow(), centre);
  host.MouseMoved(form->GetMacWindow(), MakePoint(centre.h, p.top + 1));
  host.MouseUp(form->GetMacWindow(), MakePoint(centre.h, p.top + 1));
  Run();
  EXPECT_EQ(gutter->GetDebugLine(), 1);
  EXPECT_EQ(debugger.resume, 1);
  EXPECT_EQ(debugger.box, 1);
  // Dragged below the end: the position after the last line.
  text->SetLines({"h", "a", "b"});
  Redraw();
  mark = gutter->GetMarkRect();
  centre = MakePoint((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
  gutter->LocalToPortPoint(centre);
  host.AdvanceTicks(100);
  host.MouseDown(form->GetMacWindow(), centre);
  // Well below the three lines. Only the top of p is used, so it does not matter if the shorter
  // text has changed the band's width.
  host.MouseMoved(form->GetMacWindow(), MakePoint(centre.h, p.top + 150));
  host.MouseUp(form->GetMacWindow(), MakePoint(centre.h, p.top + 150));
  Run();
  // There is no final return, so the lines are 0 to 2 and 3 is one past them.
  EXPECT_EQ(gutter->GetDebugLine(), 3);
  EXPECT_EQ(debugger.resume, 3);
  EXPECT_GE(text->shown, 1);
}

TEST_F(Gutters, HighlightedNumberAndSuspension) {
  gutter->SetHighlightLine(2);
  Run();
  Redraw();
  PixMap band = Band();
  int lh = text->lh();
  int reddish = 0;
  for (int y2 = 3 + 2 * lh; y2 < 3 + 3 * lh; ++y2)
    for (int x = 8; x < 30; ++x) {
      uint32_t px = band.at(x, y2);
      // Strong red with little green: neither black, grey nor white passes, while the softened
      // edges of red digits may.
      reddish += ((px >> 16) & 0xFF) > 0xC0 && ((px >> 8) & 0xFF) < 0x80;
    }
  EXPECT_GT(reddish, 3);
  // Suspended, nothing is drawn until drawing resumes.
  gutter->SetRedraw(false);
  // Asked for while suspended, the drawing is only noted as pending; resuming clears that.
  gutter->DrawLineNumbers(true);
  EXPECT_TRUE(gutter->IsRedrawPending());
  gutter->SetRedraw(true);
  EXPECT_FALSE(gutter->IsRedrawPending());
  EXPECT_FALSE(gutter->IsSuspended());
}

TEST_F(Gutters, ScrollingByWholeLinesDrawsWhatAFullRedrawDraws) {
  // Marks of both kinds, so that they too have to move with the numbers.
  editor.breaks = {5, 9, 12};
  gutter->SetDebugLine(8);
  Run();
  Redraw();
  int lh = text->lh();
  for (int lines : {2, 5, -3, 1}) {
    text->ScrollImageBy(0, lines * lh, true);  // the gutter follows at once
    // Taken before events run or anything is refreshed, so it shows what the scrolling alone left
    // in the window.
    PixMap scrolled = Band();
    Redraw();
    EXPECT_TRUE(SamePixels(Band(), scrolled)) << "after " << lines;
  }
}

TEST_F(Gutters, FromALayout) {
  // The form below is built from this layout by its number, 3500. The int32 after the gutter's
  // view names the pane it scrolls, 5051, which has to be the id of the view nested inside it.
  ResourceStore::SetText(ResKind::kLayout, 3500, R"(
object wind
window title="Editor" bounds=50,50,400,300
begin
object LNUM
pane id=5050 size=300,200 at=0,0 bind=1,1,1,1
view
bool 0 0
int32 5051
begin
object view
pane id=5051 size=300,200 at=0,0
view
end
end
)");
  TForm* f = new TForm(nullptr, 3500);
  forms.push_back(f);
  auto* g = f->BindPane<CScrollerWithLinenums>(CScrollerWithLinenums::kGutterID);
  EXPECT_EQ(g->GetScrollingView(), f->FindPaneByID(5051));
  // A gutter fresh from a layout has no execution line, no highlighted line and no mark, all told
  // by -1.
  EXPECT_EQ(g->GetDebugLine(), -1);
  EXPECT_EQ(g->GetHighlightLine(), -1);
  EXPECT_EQ(g->GetMarkRect(), (Rect{-1, -1, -1, -1}));
  // Without a text pane nothing is drawn and clicks pass.
  ShowAndRun(f);
  // No expectation follows: getting through the drawing and the click without a text pane is the
  // test.
  host.Click(f->GetMacWindow(), MakePoint(5, 5));
  Run();
}

}  // namespace
}  // namespace zolt::test
