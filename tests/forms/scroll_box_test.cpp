// Scroll boxes and paint boxes: defaults, the border style and the bars it
// moves, pinned scrolling over the frame less a shown bar, clicks that reach
// a bar over a larger sub-pane, the border over sub-panes; a paint box that
// paints only through its handler and repaints on every state change.
#include "forms/scroll_box.h"

#include "forms/formkit.h"
#include "forms/image.h"
#include "platform/resource_text.h"

namespace zolt::test {
namespace {

// The helpers read frames in port coordinates, so a bar's rectangle can be compared with its
// box's, or used as a click point, without conversion.
class ScrollBoxes : public FormFixture {
 protected:
  // Sets only the parent and the position; the size, border and bars stay as the constructor left
  // them, which the tests rely on as their starting state.
  TScrollBox* NewBox(TForm* f) {
    auto* box = new TScrollBox(f);
    box->Parent = f;
    box->Left = 10;
    box->Top = 10;
    return box;
  }
  static Rect PortFrame(const LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    return r;
  }
  static SPoint32 Scrolled(const LView* v) {
    SPoint32 pos;
    v->GetScrollPosition(pos);
    return pos;
  }
};

TEST_F(ScrollBoxes, ABoxBuiltInCode) {
  TForm* f = NewForm();
  TScrollBox* box = NewBox(f);
  SDimension32 image;
  box->GetImageSize(image);
  EXPECT_EQ(box->Width, 100);
  EXPECT_EQ(box->Height, 100);
  EXPECT_EQ(image.width, 100);
  EXPECT_EQ(image.height, 100);
  EXPECT_EQ(box->BorderStyle, 1);
  EXPECT_EQ(box->TabStop, 1);
  ASSERT_NE(box->VertScrollBar, nullptr);
  ASSERT_NE(box->HorzScrollBar, nullptr);
  EXPECT_EQ(box->VertScrollBar, box->GetVerticalBar());
  // Both bars exist from the start but stay hidden, since a 100 by 100 image in a 100 by 100 box
  // leaves nothing to scroll.
  EXPECT_EQ(box->VertScrollBar->GetVisibleState(), triState_Off);
  EXPECT_EQ(box->HorzScrollBar->GetVisibleState(), triState_Off);
  EXPECT_EQ(RectHeight(PortFrame(box->VertScrollBar)), 100);
  // The bottom-right corner goes to the vertical bar: it keeps the full height of 100, and the
  // horizontal bar gives up one bar width.
  EXPECT_EQ(RectWidth(PortFrame(box->HorzScrollBar)), 100 - box->GetBarWidth());
}

TEST_F(ScrollBoxes, BorderStyleIsOneOrZeroAndMovesTheBarsInAndOut) {
  TForm* f = NewForm();
  TScrollBox* box = NewBox(f);
  // Taken under the default style 1, so these are the bordered positions that the last two checks
  // must get back.
  const Rect h0 = PortFrame(box->HorzScrollBar), v0 = PortFrame(box->VertScrollBar);
  // The assignment itself yields the stored style, so 5 has to come back as 1.
  EXPECT_EQ(box->BorderStyle = 5, 1);
  EXPECT_EQ(box->BorderStyle, 1);
  EXPECT_EQ(box->BorderStyle = 0, 0);
  const Rect h1 = PortFrame(box->HorzScrollBar), v1 = PortFrame(box->VertScrollBar);
  // Without the border each bar shifts one pixel outward and gains one at both ends: the
  // horizontal bar's left drops by 1 and its width grows by 2, so its right end also moves out by
  // 1.
  EXPECT_EQ(h1.left, h0.left - 1);
  EXPECT_EQ(h1.top, h0.top + 1);
  EXPECT_EQ(RectWidth(h1), RectWidth(h0) + 2);
  EXPECT_EQ(v1.left, v0.left + 1);
  EXPECT_EQ(v1.top, v0.top - 1);
  EXPECT_EQ(RectHeight(v1), RectHeight(v0) + 2);
  box->BorderStyle = 1;
  EXPECT_TRUE(EqualRect(PortFrame(box->HorzScrollBar), h0));
  EXPECT_TRUE(EqualRect(PortFrame(box->VertScrollBar), v0));
}

TEST_F(ScrollBoxes, PinnedScrollingLeavesRoomForAShownBar) {
  TForm* f = NewForm();
  TScrollBox* box = NewBox(f);
  // Larger than the frame both ways, so both bars show and each axis loses one bar width.
  box->ResizeImageTo(200, 300, true);
  ASSERT_TRUE(box->VerticalBarShowing());
  ASSERT_EQ(box->GetBarWidth(), 15);
  // The frame counts as 85 wide: 200 - 85 = 115 at most.
  EXPECT_TRUE(box->ScrollPinnedImageBy(500, 0, true));
  EXPECT_EQ(Scrolled(box).h, 115);
  // Already at 115, so nothing moves and the result is false; the result tells whether the image
  // moved, not whether the request was met in full.
  EXPECT_FALSE(box->ScrollPinnedImageBy(10, 0, true));
  EXPECT_TRUE(box->ScrollPinnedImageBy(-20, 0, true));
  EXPECT_EQ(Scrolled(box).h, 95);
  // Only 95 of the 500 can be used, yet that still counts as a move.
  EXPECT_TRUE(box->ScrollPinnedImageBy(-500, 0, true));
  EXPECT_EQ(Scrolled(box).h, 0);
  EXPECT_FALSE(box->ScrollPinnedImageBy(-1, 0, true));
  // Vertically the horizontal bar is shown too: 300 - 85.
  EXPECT_TRUE(box->ScrollPinnedImageBy(0, 1000, true));
  EXPECT_EQ(Scrolled(box).v, 300 - 85);
  EXPECT_FALSE(box->ScrollPinnedImageBy(0, 0, true));
  // Back to the origin before the image shrinks to 100 by 100, so that no leftover offset gives
  // the bars something to scroll.
  box->ScrollPinnedImageBy(-1000, -1000, true);
  EXPECT_EQ(Scrolled(box).v, 0);
  box->ResizeImageBy(-100, -200, true);
  EXPECT_FALSE(box->HorizontalBarShowing());
}

TEST_F(ScrollBoxes, ABarTakesClicksOverALargerSubPane) {
  TForm* f = NewForm();
  TScrollBox* box = NewBox(f);
  auto* big = new TestPane(box, PaneAt(0, 0, 300, 300));
  box->ResizeImageTo(300, 300, true);
  ShowAndRun(f);
  Rect bar = PortFrame(box->VertScrollBar);
  // Halfway across the bar and 3 pixels above its bottom, where a click scrolls down; the larger
  // sub-pane covers this point too.
  const Point down = MakePoint(int16_t((bar.left + bar.right) / 2), int16_t(bar.bottom - 3));
  // Asked of the box and then of the form, because the click starts at the window and must find
  // the bar through the whole pane tree.
  EXPECT_EQ(box->FindDeepSubPaneContaining(down.h, down.v), box->VertScrollBar);
  EXPECT_EQ(f->FindDeepSubPaneContaining(down.h, down.v), box->VertScrollBar);
  EXPECT_EQ(f->FindDeepSubPaneContaining(30, 30), big);
  host.Click(f->GetMacWindow(), down);
  Run();
  EXPECT_GT(Scrolled(box).v, 0);
  // The border lies over the sub-pane: grey on the frame's edge.
  f->Draw(nullptr);
  Rect frame = PortFrame(box);
  // The top edge 30 pixels in is clear of both bars, so the grey can only be the border.
  EXPECT_EQ(f->GetMacPort()->pixmap.at(frame.left + 30, frame.top), 0x808080u);
}

// Counts the calls made through OnPaint; the tests compare counts before and after, not exact
// numbers.
struct Paints {
  int n = 0;
  void Paint(TObject*) { ++n; }
};

TEST_F(ScrollBoxes, APaintBoxPaintsThroughItsHandlerAndRepaintsOnStateChanges) {
  TForm* f = NewForm();
  auto* pb = new TPaintBox(f);
  pb->Parent = f;
  pb->Left = 10;
  pb->Top = 10;
  pb->Width = 40;
  pb->Height = 40;
  ShowAndRun(f);
  // Without a handler: nothing drawn.
  EXPECT_EQ(f->GetMacPort()->pixmap.at(30, 30), 0xFFFFFFu);
  Paints p;
  pb->OnPaint = NotifyEventHandler(&p, &Paints::Paint);
  // The order matters: each enable or activate undoes the call before it, so every step is a real
  // change of state.
  const std::function<void()> changes[] = {[&] { pb->Disable(); }, [&] { pb->Enable(); },
                                            [&] { pb->Deactivate(); }, [&] { pb->Activate(); },
                                            [&] { pb->Invalidate(); }};
  for (const auto& change : changes) {
    const int before = p.n;
    change();
    // The repaint is given its chance here, before the count is compared.
    Run();
    EXPECT_GT(p.n, before);
  }
}

// 'TPBX' and 'CICN' from a layout: a paint box, and an image that starts
// empty whatever icon its data names.
TEST_F(ScrollBoxes, PaintBoxesAndImagesFromALayout) {
  ResourceStore::SetText(ResKind::kLayout, 3500, R"(
object wind
window title="Boxes" bounds=50,50,300,200
begin
object TPBX
pane id=20 size=60,40 at=5,5
object CICN
pane id=21 size=32,32 at=80,5
int16 2
end
)");
  auto* f = new TForm(nullptr, int16_t(3500));
  // This form comes from a layout and not from NewForm, so it is added to the fixture's list by
  // hand.
  forms.push_back(f);
  auto* pb = dynamic_cast<TPaintBox*>(f->FindPaneByID(20));
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->Width, 60);
  auto* image = dynamic_cast<TImage*>(f->FindPaneByID(21));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetIconID(), -1);
  Paints p;
  // Set before the form is shown, so that the first drawing already reaches the handler.
  pb->OnPaint = NotifyEventHandler(&p, &Paints::Paint);
  ShowAndRun(f);
  EXPECT_GT(p.n, 0);
}

}  // namespace
}  // namespace zolt::test
