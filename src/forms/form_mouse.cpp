// Mouse routing of forms: a mouse down in a form decides the focus, starts a
// drag or raises OnMouseDown, lets the pane track the mouse, and raises the
// click and mouse-up events that tracking swallowed; a mouse up raises
// OnClick and OnMouseUp; mouse movement picks the cursor and raises
// OnMouseMove.
#include <array>

#include "forms/application.h"
#include "forms/cursors.h"
#include "forms/form.h"
#include "forms/page_control.h"
#include "forms/popup_menu.h"
#include "platform/host.h"

namespace zolt {

namespace {

// The last mouse position AdjustMouse saw (port coordinates of its form).
Point gLastMouse;

}  // namespace

TComponent* TForm::DynamicCastPaneToComponent(LPane* pane) { return pane ? dynamic_cast<TComponent*>(pane) : nullptr; }

void TForm::NeedFakeMouseUpEvent(bool withClick) {
  mFakeMouseUpPending = 1;
  mFakeMouseUpWithClick = withClick;
}

void TForm::Click(SMouseDownEvent& e) {
  TForm* self = this;
  mInClick = 1;
  // Every way out clears the in-click byte and carries out a close asked
  // for meanwhile; none touches a form a handler destroyed.
  auto finish = [this, self] {
    if (sDeletedForm == self) return;
    mInClick = 0;
    if (mCloseRequested) close_now();
  };
  auto gone = [self] { return sDeletedForm == self; };

  LPane* hit = FindDeepSubPaneContaining(e.wherePort.h, e.wherePort.v);
  if (!hit) {
    LPane* last = LPane::sLastPaneClicked;
    UpdateClickCount(e);
    LPane::sLastPaneClicked = last;
    hit = this;
  }
  TComponent* comp = DynamicCastPaneToComponent(hit);

  // The focus: it moves to another commander, and to a page control even
  // when that was clicked last.
  bool same = hit == LPane::sLastPaneClicked;
  if ((!same && dynamic_cast<LCommander*>(hit)) || dynamic_cast<TPageControl*>(comp)) {
    if (TComponent* old = TComponent::GetActiveControl()) {
      TComponent::SetActiveControl(comp);
      if (old->OnExit) {
        old->EvtExit();
        if (gone()) return;
        if (TComponent::GetActiveControl() != comp) return finish();
      }
      if (!LCommander::SwitchTarget(this)) return finish();
    }
    if (comp) {
      comp->EvtEnter();
      if (gone()) return;
    }
    same = false;
    LPane::sLastPaneClicked = hit;
  } else if (!same) {
    LPane::sLastPaneClicked = hit;
  }

  TComponent::SetActiveControl(comp);
  if (comp) {
    // A drag, when the control is dragged and the mouse moves before it
    // goes up.
    auto* control = dynamic_cast<TControl*>(comp);
    if (control && LDropArea::DragAndDropIsPresent() && control->OnStartDrag && control->DragMode == 1 &&
        WaitMouseMoved(e.macEvent.where)) {
      Rect r;
      if (control->PreparetoBeDragged(r)) {
        control->RunDrag(e.macEvent, r, true);
        return finish();
      }
    }
    if (comp->OnMouseDown && hit->IsEnabled()) {
      Point savedLocal = e.whereLocal;
      e.whereLocal = e.wherePort;
      hit->PortToLocalPoint(e.whereLocal);
      const unsigned menus = TPopupMenu::Shown();
      comp->EvtMouseDown(e);
      if (gone()) return;
      e.whereLocal = savedLocal;
      if (mCloseRequested) return finish();
      // A context menu the handler showed has taken the click: the pane
      // does not track it too (its tracking would take the keyboard back
      // from a window the menu's entry opened).
      if (TPopupMenu::Shown() != menus) return finish();
      // The handler may have moved or removed panes: the click goes on only
      // while the same pane is under the mouse.
      LPane* again = FindDeepSubPaneContaining(e.wherePort.h, e.wherePort.v);
      if (!again) again = this;
      if (again != LPane::sLastPaneClicked) return finish();
      hit = again;
      comp = DynamicCastPaneToComponent(hit);
    }
  }

  mFakeMouseUpPending = 0;
  mFakeMouseUpWithClick = 0;
  if (comp) comp->SetClickForm(this);

  // The click proper: the pane's own tracking.
  if (hit == this) {
    if (IsEnabled()) {
      e.whereLocal = e.wherePort;
      PortToLocalPoint(e.whereLocal);
      if (ExecuteAttachments(msg_Click, &e)) ClickSelf(e);
    }
  } else if (hit->IsEnabled()) {
    hit->Click(e);
  }
  if (gone()) return;
  // A pane a handler removed is no longer the last one clicked.
  auto alive = [&] { return hit == this || LPane::sLastPaneClicked == hit; };
  if (!alive()) return finish();
  if (mFakeMouseUpPending && hit->IsEnabled()) {
    FakeMouseUpEvent(mFakeMouseUpWithClick);
    if (gone()) return;
    if (!alive()) return finish();
  }
  if (same && LPane::sClickCount > 1 && comp && hit->IsEnabled()) {
    comp->EvtDoubleClick(e.macEvent);
    if (gone()) return;
  }
  finish();
}

void TForm::FakeMouseUpEvent(bool withClick) {
  LPane* last = LPane::sLastPaneClicked;
  TComponent* comp = DynamicCastPaneToComponent(last);
  if (!comp) return;
  TForm* self = this;
  EventRecord e;
  e.what = mouseUp;
  e.when = TickCount();
  Host* host = CurrentHost();
  e.where = host ? host->GetMouse() : Point{};
  e.modifiers = GetCurrentKeyModifiers();
  GlobalToPortPoint(e.where);
  if (withClick && LPane::sClickCount == 1 && last->IsEnabled()) {
    comp->EvtClick(e);
    if (sDeletedForm == self) return;
  }
  if (LPane::sLastPaneClicked == last && last->IsEnabled()) {
    PortToGlobalPoint(e.where);
    comp->EvtMouseUp(e);
  }
}

void TForm::EventMouseUp(const EventRecord& e) {
  TForm* self = this;
  EventRecord port = e;
  GlobalToPortPoint(port.where);
  LWindow::EventMouseUp(port);
  LPane* last = LPane::sLastPaneClicked;
  TComponent* comp = DynamicCastPaneToComponent(last);
  if (!last || !comp) return;
  LPane* hit = FindDeepSubPaneContaining(port.where.h, port.where.v);
  if (!hit) hit = this;
  if (LPane::sClickCount == 1 && hit == last && hit->IsEnabled()) {
    comp->EvtClick(e);
    if (sDeletedForm == self) return;
  }
  if (LPane::sLastPaneClicked == last && last->IsEnabled()) comp->EvtMouseUp(e);
}

void TForm::AdjustMouse(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) {
  LPane* hit = FindDeepSubPaneContaining(portMouse.h, portMouse.v);
  if (!hit) hit = this;
  TComponent* comp = DynamicCastPaneToComponent(hit);
  int n = Screen ? int(Screen->Cursor) : 0;
  if (n == 0 && comp) n = comp->Cursor;
  if (n == 0) {
    LView::AdjustMouse(portMouse, e, mouseRgn);
  } else if (Host* host = CurrentHost()) {
    host->SetCursor(HostCursorOf(n));
  }
  if (!(portMouse == gLastMouse)) {
    gLastMouse = portMouse;
    if (TComponent* pressed = TComponent::GetMouseMoveControl()) {
      pressed->EvtMouseMove(e);
    } else if (comp) {
      comp->EvtMouseMove(e);
    }
  }
}

}  // namespace zolt
