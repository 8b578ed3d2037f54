// Group boxes and panels: radio groups, alignment rectangles, drawing.
#include "forms/group_box.h"

#include "forms/button.h"
#include "platform/drawing.h"

namespace zolt {

namespace {

SPaneInfo group_box_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

LView::SViewInfo group_box_view() {
  LView::SViewInfo v;
  v.imageSize = SDimension32{100, 100};
  v.scrollUnit = SPoint32{0, 0};
  return v;
}

}  // namespace

TGroupBox::TGroupBox(TComponent* owner)
    : LGroupBox(group_box_pane(), group_box_view(), ""), TWinControl(this, owner), CAligner(this), CTabGroup(this) {
  init_group_box();
}

TGroupBox::TGroupBox(LStream* stream)
    : LGroupBox(stream), TWinControl(stream, this), CAligner(this), CTabGroup(this) {
  init_group_box();
}

void TGroupBox::init_group_box() {
  Canvas->SetTextTraits(GetTextTraitsID());
  // The cast picks the LPane part, whose address may differ from that of this object's other
  // bases.
  mMacObject = static_cast<LPane*>(this);
  TabStop = 1;
}

// The cast finds a radio button only once its TRadioButton part is under construction. Buttons
// added earlier than that are picked up by FinishCreateSelf.
void TGroupBox::AddSubPane(LPane* sub) {
  LGroupBox::AddSubPane(sub);
  if (auto* radio = dynamic_cast<TRadioButton*>(sub)) AddRadio(radio);
}

void TGroupBox::RemoveSubPane(LPane* sub) {
  LGroupBox::RemoveSubPane(sub);
  if (auto* radio = dynamic_cast<TRadioButton*>(sub)) RemoveRadio(radio);
}

// Only these two messages reach the radio group; others are dropped. A dying button needs no
// redraw here.
void TGroupBox::ListenToMessage(MessageT message, void* param) {
  if (message == msg_ControlClicked) {
    LRadioGroup::ListenToMessage(message, param);
    Refresh();
  } else if (message == msg_BroadcasterDied) {
    LRadioGroup::ListenToMessage(message, param);
  }
}

// With a caption, a local frame of 0, 0, 100, 100 becomes top 21, left 1, bottom 99, right 99.
// Without one the whole frame is used.
void TGroupBox::CalcAlignRect(Rect& r) {
  CalcLocalFrameRect(r);
  if (GetProperty_Caption().IsEmpty()) return;
  InsetRect(&r, 1, 1);
  r.top += 20;
}

void TGroupBox::Draw(RgnHandle region) {
  LGroupBox::Draw(region);
  // Runs after the box has drawn itself, so what the paint event draws lands on top.
  EvtPaint();
}

void TGroupBox::FinishCreateSelf() {
  for (LPane* p : GetSubPanes())
    if (auto* radio = dynamic_cast<TRadioButton*>(p)) AddRadio(radio);
}

TPanel::TPanel(LStream* stream) : LView(stream), TWinControl(stream, this), CAligner(this), CTabGroup(this) {
  TabStop = 1;
}

void TPanel::Draw(RgnHandle region) {
  LView::Draw(region);
  EvtPaint();
}

// For a 100 by 100 panel the white frame spans 1 to 99 and the grey one 0 to 98, so each white
// line lies one pixel right of or below a grey one. Grey must come second, as it wins where they
// cross. Black is restored for whatever draws next.
void TPanel::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  PenNormal();
  RGBForeColor(kWhiteColor);
  FrameRect(MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
  RGBForeColor(RGBColor{32768, 32768, 32768});
  FrameRect(MakeRect(r.left, r.top, r.right - 2, r.bottom - 2));
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
