// Drag and drop between controls: a control with OnStartDrag is dragged with
// one item of the control flavour holding a pointer (the drag object its
// handler gives, or the control itself); the controls under the mouse are
// asked with OnDragOver, the one released over gets OnDragDrop, and the
// source gets OnEndDrag with it. The screen cursor shows whether the control
// under the mouse accepts (14) or not (15).
#include <cstring>

#include "forms/application.h"
#include "forms/control.h"
#include "platform/host.h"

namespace zolt {

TControl* TControl::sDropTarget = nullptr;

namespace {

// The cursor numbers of a drag: over a control that accepts, and not.
constexpr int kDragCursor = 14;
constexpr int kNoDropCursor = 15;

Point global_mouse() {
  Host* host = CurrentHost();
  return host ? host->GetMouse() : Point{};
}

}  // namespace

TObject* TControl::GetDragObject(DragReference drag) {
  uint16_t count = 0;
  if (CountDragItems(drag, &count) != noErr || count != 1) return nullptr;
  ItemReference item = 0;
  if (GetDragItemReferenceNumber(drag, 1, &item) != noErr) return nullptr;
  FlavorFlags flags = 0;
  if (GetFlavorFlags(drag, item, kControlDragFlavor, &flags) != noErr) return nullptr;
  int32_t size = 0;
  if (GetFlavorDataSize(drag, item, kControlDragFlavor, &size) != noErr || size != int32_t(sizeof(TObject*)))
    return nullptr;
  TObject* object = nullptr;
  if (GetFlavorData(drag, item, kControlDragFlavor, &object, &size, 0) != noErr || size != int32_t(sizeof object))
    return nullptr;
  return object;
}

bool TControl::PreparetoBeDragged(Rect& r) {
  if (DragMode != 1 || !OnStartDrag) return false;
  mPane->FocusDraw();
  mPane->CalcLocalFrameRect(r);
  return true;
}

void TControl::EnterDropArea(DragReference drag, bool canAcceptDrag) { LDragAndDrop::EnterDropArea(drag, canAcceptDrag); }

void TControl::InsideDropArea(DragReference drag) { LDragAndDrop::InsideDropArea(drag); }

bool TControl::ItemIsAcceptable(DragReference drag, ItemReference) {
  TObject* object = GetDragObject(drag);
  if (!object) return false;
  bool accept = false;
  if (OnDragOver) {
    accept = true;
    TDragState state = LDropArea::sCurrentDropArea == this ? dsDragMove : dsDragEnter;
    SPoint32 at;
    EventRecord e;
    e.where = global_mouse();
    GetEventMousePosition(e, at);
    OnDragOver(this, object, at.h, at.v, state, accept);
  }
  if (Screen) Screen->Cursor = accept ? kDragCursor : kNoDropCursor;
  return accept;
}

void TControl::LeaveDropArea(DragReference drag) {
  LDragAndDrop::LeaveDropArea(drag);
  if (sDropTarget || !OnDragOver) return;
  TObject* object = GetDragObject(drag);
  if (!object) return;
  bool accept = true;
  SPoint32 at;
  EventRecord e;
  e.where = global_mouse();
  GetEventMousePosition(e, at);
  OnDragOver(this, object, at.h, at.v, dsDragLeave, accept);
}

void TControl::ReceiveDragItem(DragReference drag, DragAttributes, ItemReference, Rect&) {
  if (!OnDragDrop) return;
  TObject* object = GetDragObject(drag);
  if (!object) return;
  SPoint32 at;
  EventRecord e;
  e.where = global_mouse();
  GetEventMousePosition(e, at);
  OnDragDrop(this, object, at.h, at.v);
  sDropTarget = this;
}

void TControl::RunDrag(const EventRecord& start, const Rect& itemRect, bool byClick) {
  int saved_cursor = Screen ? int(Screen->Cursor) : 0;
  if (Screen) Screen->Cursor = kNoDropCursor;
  TDragObject* drag_object = nullptr;
  // Whatever a handler throws, the drag object goes and the cursor comes back.
  struct CleanUp {
    TDragObject*& object;
    int cursor;
    ~CleanUp() {
      delete object;
      if (Screen) Screen->Cursor = cursor;
    }
  } clean_up{drag_object, saved_cursor};
  if (OnStartDrag) OnStartDrag(this, drag_object);
  TObject* carried = drag_object ? static_cast<TObject*>(drag_object) : static_cast<TObject*>(this);
  sDropTarget = nullptr;
  LDragTask task(start, itemRect, 1, kControlDragFlavor, &carried, int32_t(sizeof carried), flavorSenderOnly);
  if (OnEndDrag) {
    Point m = global_mouse();
    if (byClick) {
      OnEndDrag(this, sDropTarget, m.h, m.v);
    } else {
      SPoint32 at;
      EventRecord e;
      e.where = m;
      GetEventMousePosition(e, at);
      OnEndDrag(this, sDropTarget, at.h, at.v);
    }
  }
}

void TControl::BeginDrag(bool, int) {
  if (!LDropArea::DragAndDropIsPresent()) return;
  EventRecord e;
  e.what = mouseDown;
  e.message = 0;
  e.when = TickCount();
  e.where = global_mouse();
  e.modifiers = 0;
  WaitMouseMoved(e.where);
  RunDrag(e, Rect{}, false);
}

}  // namespace zolt
