// The resize handle: its orientation and cursor, the ten attached panes,
// the drag limits from minimum sizes and the superview, the outline
// dragged, panes moved and resized (never below 0), the 'RSzH' broadcast
// and the double click's beep.
#include "forms/resize_handle.h"

#include "forms/formkit.h"

namespace zolt::test {
namespace {

struct Heard : LListener {
  int moved = 0;
  void ListenToMessage(MessageT m, void*) override { moved += m == msg_ResizeHandleMoved; }
};

class ResizeHandles : public FormFixture {
 protected:

  // A form 300 by 300 with a horizontal bar (300 by 4 at 0, 100) between a
  // top pane (id 2, 300 by 100) and a bottom one (id 3, 300 by 196 at 104),
  // and a vertical bar (id 4, 4 by 100) standing alone.
  TForm* NewLayout() {
    ResourceStore::SetText(ResKind::kLayout, 1700, R"(
object wind
window title="Bars" bounds=40,40,340,340
begin
object RSzH
pane id=1 size=300,4 at=0,100
object pane
pane id=2 size=300,100 at=0,0
object pane
pane id=3 size=300,196 at=0,104
object RSzH
pane id=4 size=4,100 at=150,0
end
)");
    auto* f = new TForm(nullptr, 1700);
    forms.push_back(f);
    bar = dynamic_cast<CResizeHandle*>(f->FindPaneByID(1));
    top = f->FindPaneByID(2);
    bottom = f->FindPaneByID(3);
    bar->AddListener(&heard);
    return f;
  }
  void Drag(TForm* f, Point from, Point to) {
    host.AdvanceTicks(100);
    host.MouseDown(f->GetMacWindow(), from);
    host.MouseMoved(f->GetMacWindow(), MakePoint((from.h + to.h) / 2, (from.v + to.v) / 2));
    host.MouseMoved(f->GetMacWindow(), to);
    host.MouseUp(f->GetMacWindow(), to);
    Run();
  }
  int HeightOf(LPane* p) {
    SDimension16 s;
    p->GetFrameSize(s);
    return s.height;
  }
  int TopOf(LPane* p) {
    SPoint32 at;
    p->GetFrameLocation(at);
    return at.v;
  }
  CResizeHandle* bar = nullptr;
  LPane* top = nullptr;
  LPane* bottom = nullptr;
  Heard heard;
};

TEST_F(ResizeHandles, OrientationAndCursorComeFromTheFrame) {
  TForm* f = NewLayout();
  auto* vertical = dynamic_cast<CResizeHandle*>(f->FindPaneByID(4));
  EXPECT_FALSE(bar->IsVertical());
  EXPECT_TRUE(vertical->IsVertical());
  ShowAndRun(f);
  EventRecord e;
  vertical->AdjustMouseSelf(MakePoint(151, 50), e, nullptr);
  EXPECT_EQ(host.cursor(), GetCursor(128)->hostShape);
  EXPECT_EQ(host.cursor(), kCursorSplitH);
  bar->AdjustMouseSelf(MakePoint(50, 101), e, nullptr);
  EXPECT_EQ(host.cursor(), kCursorSplitV);
  // The vertical bar drags only sideways.
  Drag(f, MakePoint(151, 50), MakePoint(171, 80));
  SPoint32 at;
  vertical->GetFrameLocation(at);
  EXPECT_EQ(at.h, 170);
  EXPECT_EQ(at.v, 0);
}

TEST_F(ResizeHandles, ADragMovesTheBarAndItsPanesWithinTheMinimum) {
  TForm* f = NewLayout();
  bar->AddPane(top, false, true, 0);
  bar->AddPane(bottom, true, true, 150);
  ShowAndRun(f);
  Drag(f, MakePoint(50, 101), MakePoint(50, 131));
  EXPECT_EQ(heard.moved, 1);
  EXPECT_EQ(TopOf(bar), 130);
  EXPECT_EQ(HeightOf(top), 130);
  EXPECT_EQ(TopOf(bottom), 134);
  EXPECT_EQ(HeightOf(bottom), 166);
  // The far pane (166, at least 150) lets the bar go down 16 more only.
  Drag(f, MakePoint(50, 131), MakePoint(50, 250));
  EXPECT_EQ(TopOf(bar), 146);
  EXPECT_EQ(HeightOf(bottom), 150);
  // Up as far as the superview's top.
  Drag(f, MakePoint(50, 147), MakePoint(50, -100));
  EXPECT_EQ(TopOf(bar), 0);
  EXPECT_EQ(HeightOf(top), 0);
  EXPECT_EQ(heard.moved, 3);
  // The outline is gone: the form shows the same as when drawn afresh.
  PixMap after = f->GetMacPort()->pixmap;
  f->Refresh();
  Run();
  EXPECT_EQ(after.pixels, f->GetMacPort()->pixmap.pixels);
}

TEST_F(ResizeHandles, LimitsComeFromMinimaAndTheSuperview) {
  TForm* f = NewLayout();
  int32_t low = 0, high = 0;
  // Near pane of 100 shrinking to a minimum of 40; far pane of 250 to 200.
  bar->AddPane(top, false, true, 40);
  bottom->ResizeFrameTo(300, 250, false);
  bar->AddPane(bottom, true, true, 200);
  bar->CalcDragLimits(MakePoint(10, 2), low, high);
  EXPECT_EQ(low, 2 - 60);
  EXPECT_EQ(high, 2 + 50);
  // Without minima and without a superview: the 16-bit range.
  bar->PutInside(nullptr, false);
  CResizeHandle* alone = bar;
  alone->FinishCreateSelf();  // drops the attached panes
  EXPECT_EQ(alone->GetPaneCount(), 0);
  alone->CalcDragLimits(MakePoint(10, 2), low, high);
  EXPECT_EQ(low, -32768);
  EXPECT_EQ(high, 32767);
  alone->PutInside(f, false);
}

TEST_F(ResizeHandles, TenPanesAtMostAndNoSizeBelowZero) {
  TForm* f = NewLayout();
  std::vector<LPane*> panes;
  for (int i = 0; i < 11; ++i) {
    SPaneInfo p;
    p.width = 10;
    p.height = 5;
    p.superView = f;
    panes.push_back(new LPane(p));
    bar->AddPane(panes.back(), false, true, 0);
  }
  EXPECT_EQ(bar->GetPaneCount(), 10);
  bar->MoveAllPanesBy(0, -8);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(HeightOf(panes[std::size_t(i)]), 0) << i;
  EXPECT_EQ(HeightOf(panes[10]), 5);
  bar->MoveAllPanesBy(0, 3);
  EXPECT_EQ(HeightOf(panes[0]), 3);
  EXPECT_EQ(TopOf(bar), 95);
}

TEST_F(ResizeHandles, ADoubleClickBeepsAndAStillClickOnlyBroadcasts) {
  TForm* f = NewLayout();
  bar->AddPane(top, false, true, 0);
  ShowAndRun(f);
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), MakePoint(50, 101));
  Run();
  EXPECT_EQ(heard.moved, 1);
  EXPECT_EQ(TopOf(bar), 100);
  EXPECT_EQ(HeightOf(top), 100);
  host.Click(f->GetMacWindow(), MakePoint(50, 101));
  Run();
  EXPECT_EQ(host.beeps(), 1);
  EXPECT_EQ(heard.moved, 1);
  // A disabled bar does not drag.
  bar->Disable();
  Drag(f, MakePoint(50, 101), MakePoint(50, 131));
  EXPECT_EQ(TopOf(bar), 100);
  EXPECT_EQ(heard.moved, 1);
}

}  // namespace
}  // namespace zolt::test
