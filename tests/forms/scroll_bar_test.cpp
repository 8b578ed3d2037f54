// Scroll bars and track bars: defaults, Frequency and the ignored settings,
// page size, SetParams, and OnChange from arrows, page areas and thumb
// drags (at the ends of the range, released inside and outside).
#include "forms/scroll_bar.h"

#include "forms/formkit.h"

namespace zolt::test {
namespace {

struct Changes {
  int n = 0;
  void Change(TObject*) { ++n; }
};

class ScrollAndTrack : public FormFixture {
 protected:
  // Presses at one point, moves through the others and releases at the last.
  void Drag(TForm* f, std::initializer_list<Point> path) {
    host.AdvanceTicks(100);
    auto it = path.begin();
    host.MouseDown(f->GetMacWindow(), *it);
    for (++it; it + 1 < path.end(); ++it) host.MouseMoved(f->GetMacWindow(), *it);
    host.MouseUp(f->GetMacWindow(), *(path.end() - 1));
    Run();
  }
  void ClickAt(TForm* f, Point p) { Drag(f, {p, p}); }
};

TEST_F(ScrollAndTrack, DefaultsOfBarsBuiltInCode) {
  TForm* f = NewForm();
  auto* sb = new TScrollBar(f);
  sb->Parent = f;
  auto* tb = new TTrackBar(f);
  tb->Parent = f;
  struct Row {
    const char* what;
    int got, want;
  } rows[] = {
      {"sb Max", sb->Max, 100},       {"sb Min", sb->Min, 0},         {"sb Position", sb->Position, 0},
      {"sb PageSize", sb->PageSize, 1}, {"sb Kind", sb->Kind, 0},     {"sb Small", sb->SmallChange, 1},
      {"sb Large", sb->LargeChange, 1}, {"sb Width", sb->Width, 150}, {"sb Height", sb->Height, 16},
      {"tb Max", tb->Max, 10},        {"tb Min", tb->Min, 0},         {"tb Position", tb->Position, 0},
      {"tb PageSize", tb->PageSize, 2}, {"tb Frequency", tb->Frequency, 1}, {"tb TickStyle", tb->TickStyle, 1},
      {"tb Orientation", tb->Orientation, 1}, {"tb LineSize", tb->LineSize, 1},
      {"tb SliderVisible", tb->SliderVisible, 1}, {"tb Width", tb->Width, 150}, {"tb Height", tb->Height, 30},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  EXPECT_FALSE(sb->OnChange);
  EXPECT_EQ(sb->GetMacObjectHandle(), static_cast<LPane*>(sb));
  EXPECT_EQ(tb->GetTickMarks(), 11);
}

TEST_F(ScrollAndTrack, FrequencyIsATenthOfTheMaximumAndTheIgnoredSettingsStayPut) {
  TForm* f = NewForm();
  auto* tb = new TTrackBar(f);
  tb->Parent = f;
  const std::pair<int, int> cases[] = {{25, 2}, {9, 0}, {10, 1}, {100, 10}, {-25, -2}};
  for (auto [max, freq] : cases) {
    tb->Min = -100;
    tb->Max = max;
    EXPECT_EQ(tb->Frequency, freq) << max;
  }
  EXPECT_EQ(tb->Frequency = 7, 7);
  EXPECT_EQ(tb->Frequency, -2);
  tb->TickStyle = tsManual;
  EXPECT_EQ(tb->TickStyle, tsAuto);
  tb->SetTick(3);
  // The track bar's page size is only stored.
  EXPECT_EQ(tb->PageSize = 5, 5);
  EXPECT_EQ(tb->PageSize, 5);
}

TEST_F(ScrollAndTrack, PageSizeAndSetParams) {
  TForm* f = NewForm();
  auto* sb = new TScrollBar(f);
  sb->Parent = f;
  const int32_t thumb = sb->GetPageSize();
  sb->PageSize = 1;  // the stored value: the thumb is left alone
  EXPECT_EQ(sb->GetPageSize(), thumb);
  sb->PageSize = 20;
  EXPECT_EQ(sb->PageSize, 20);
  EXPECT_EQ(sb->GetPageSize(), 20);
  sb->SetParams(25, 20, 30);
  EXPECT_EQ(sb->Position, 25);
  sb->SetParams(5, 0, 10);
  EXPECT_EQ(sb->Min, 0);
  EXPECT_EQ(sb->Max, 10);
  EXPECT_EQ(sb->Position, 5);
  sb->Position = 50;  // clamped
  EXPECT_EQ(sb->Position, 10);
  auto* tb = new TTrackBar(f);
  tb->Parent = f;
  tb->Position = -3;
  EXPECT_EQ(tb->Position, 0);
}

TEST_F(ScrollAndTrack, ScrollBarArrowsAndPagesRaiseOnChange) {
  TForm* f = NewForm();
  auto* sb = new TScrollBar(f);
  sb->Parent = f;
  sb->Left = 10;
  sb->Top = 10;
  Changes c;
  sb->OnChange = NotifyEventHandler(&c, &Changes::Change);
  ShowAndRun(f);
  const Point up = MakePoint(15, 18), down = MakePoint(155, 18);
  ClickAt(f, down);
  EXPECT_EQ(sb->Position, 1);
  EXPECT_EQ(c.n, 1);
  ClickAt(f, up);
  ClickAt(f, up);  // at the minimum: the step differs, so it reports
  EXPECT_EQ(sb->Position, 0);
  EXPECT_EQ(c.n, 3);
  sb->Position = 100;
  ClickAt(f, down);  // at the maximum likewise
  EXPECT_EQ(sb->Position, 100);
  EXPECT_EQ(c.n, 4);
  // A step of 0 reports nothing.
  sb->SmallChange = 0;
  ClickAt(f, down);
  EXPECT_EQ(c.n, 4);
  // 95 and a page of 10 in the page-down area: 100, one event.
  sb->LargeChange = 10;
  sb->Position = 95;
  // Parts are in the bar's local coordinates, the form's here.
  Rect page = sb->PartRect(LScrollBar::kPageUp);
  ClickAt(f, MakePoint(page.left + 2, 18));
  EXPECT_EQ(sb->Position, 85);
  EXPECT_EQ(c.n, 5);
  sb->Position = 95;
  // The page-down area is the short stretch after the thumb.
  Rect t = sb->PartRect(LScrollBar::kThumb), dn = sb->PartRect(LScrollBar::kDownArrow);
  ASSERT_LT(t.right, dn.left);
  ClickAt(f, MakePoint(t.right, 18));
  EXPECT_EQ(sb->Position, 100);
  EXPECT_EQ(c.n, 6);
}

// Held on an arrow or beside the thumb: a step at once, then one after the
// repeat delay and one every few ticks, whatever the tracking loop's pace.
TEST_F(ScrollAndTrack, HeldPartsRepeatAfterADelay) {
  TForm* f = NewForm();
  auto* sb = new TScrollBar(f);
  sb->Parent = f;
  auto* tb = new TTrackBar(f);
  tb->Parent = f;
  Changes c;
  sb->OnChange = NotifyEventHandler(&c, &Changes::Change);
  auto hold = [&](auto* control, int16_t part, int steps) {
    control->HotSpotAction(part, true, false);
    for (int i = 0; i < steps; ++i) control->HotSpotAction(part, true, true);
  };
  hold(sb, LScrollBar::kDownArrow, 5);
  EXPECT_EQ(sb->Position, 1);
  host.AdvanceTicks(LScrollBar::kRepeatDelay);
  hold(sb, LScrollBar::kDownArrow, 0);  // a new press steps at once
  EXPECT_EQ(sb->Position, 2);
  sb->HotSpotAction(LScrollBar::kDownArrow, true, true);
  EXPECT_EQ(sb->Position, 2);
  host.AdvanceTicks(LScrollBar::kRepeatDelay);
  sb->HotSpotAction(LScrollBar::kDownArrow, true, true);
  EXPECT_EQ(sb->Position, 3);
  host.AdvanceTicks(LScrollBar::kRepeatTicks);
  sb->HotSpotAction(LScrollBar::kDownArrow, true, true);
  sb->HotSpotAction(LScrollBar::kDownArrow, true, true);
  EXPECT_EQ(sb->Position, 4);
  EXPECT_EQ(c.n, 4);
  hold(tb, LSlider::kPageDown, 5);
  EXPECT_EQ(tb->Position, 2);
}

TEST_F(ScrollAndTrack, AThumbReleasedInsideRaisesOnChangeOnceEvenWhenUnmoved) {
  TForm* f = NewForm();
  auto* sb = new TScrollBar(f);
  sb->Parent = f;
  sb->Left = 10;
  sb->Top = 10;
  Changes c;
  sb->OnChange = NotifyEventHandler(&c, &Changes::Change);
  ShowAndRun(f);
  Rect t = sb->PartRect(LScrollBar::kThumb);
  const Point grab = MakePoint(t.left + 3, 18);
  // Released where it started.
  Drag(f, {grab, grab});
  EXPECT_EQ(sb->Position, 0);
  EXPECT_EQ(c.n, 1);
  // Dragged to the far end: the value is taken on release.
  Drag(f, {grab, MakePoint(80, 18), MakePoint(300, 18), MakePoint(150, 18)});
  EXPECT_EQ(sb->Position, 100);
  EXPECT_EQ(c.n, 2);
  // Released outside the bar: nothing changes, nothing is raised.
  t = sb->PartRect(LScrollBar::kThumb);
  const Point at = MakePoint(t.left + 3, 18);
  Drag(f, {at, MakePoint(40, 18), MakePoint(40, 80)});
  EXPECT_EQ(sb->Position, 100);
  EXPECT_EQ(c.n, 2);
}

TEST_F(ScrollAndTrack, TrackBarPagesAndThumb) {
  TForm* f = NewForm();
  auto* tb = new TTrackBar(f);
  tb->Parent = f;
  tb->Left = 10;
  tb->Top = 10;
  Changes c;
  tb->OnChange = NotifyEventHandler(&c, &Changes::Change);
  ShowAndRun(f);
  Rect frame;
  tb->CalcPortFrameRect(frame);
  auto port = [&](Point local) { return MakePoint(frame.left + local.h, frame.top + local.v); };
  // Beside the thumb: a page (PageSize 2) each click.
  ClickAt(f, port(MakePoint(140, 8)));
  EXPECT_EQ(tb->Position, 2);
  EXPECT_EQ(c.n, 1);
  tb->PageSize = 20;
  ClickAt(f, port(MakePoint(140, 8)));
  EXPECT_EQ(tb->Position, 10);
  EXPECT_EQ(c.n, 2);
  // At the maximum a page step changes nothing and raises nothing.
  tb->DoTrackAction(kControlPageDownPart, tb->Position);
  EXPECT_EQ(tb->Position, 10);
  EXPECT_EQ(c.n, 2);
  // Before the thumb: a page back.
  Rect t = tb->ThumbRect();
  ASSERT_GT(t.left, frame.left + 20);
  ClickAt(f, port(MakePoint(5, 8)));
  EXPECT_EQ(tb->Position, 0);
  EXPECT_EQ(c.n, 3);
  // The thumb released where it was pressed still raises OnChange.
  t = tb->ThumbRect();
  Point grab = MakePoint((t.left + t.right) / 2, (t.top + t.bottom) / 2);
  Drag(f, {grab, grab});
  EXPECT_EQ(c.n, 4);
  // Dragged half-way: the value only on release.
  Drag(f, {grab, MakePoint(grab.h + 70, grab.v), MakePoint(grab.h + 70, grab.v)});
  EXPECT_EQ(tb->Position, 5);
  EXPECT_EQ(c.n, 5);
  // Released outside: nothing.
  t = tb->ThumbRect();
  grab = MakePoint((t.left + t.right) / 2, (t.top + t.bottom) / 2);
  Drag(f, {grab, MakePoint(grab.h + 30, grab.v), MakePoint(grab.h + 30, grab.v + 100)});
  EXPECT_EQ(tb->Position, 5);
  EXPECT_EQ(c.n, 5);
}

}  // namespace
}  // namespace zolt::test
