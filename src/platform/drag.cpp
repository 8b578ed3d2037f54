// Drags, drop areas and the drag task.
#include "platform/drag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

// Runs drags inside the program, from the press to the drop. The LDragTask constructor builds a
// record with one item of one flavour and stays in DoDrag until the button is released. At each
// move the task looks up the area under the mouse in the shared list and tells areas that they are
// entered, moved over or left; on release the current area may receive the items. Areas read the
// record through the Drag Manager style functions, which check the drag, item and flavour they are
// given. The list and the current area are static, so one drag is tracked at a time.
std::vector<LDropArea::Entry> LDropArea::sDropAreaList;
// Set only while a drag is over an area that has been entered, otherwise null.
LDropArea* LDropArea::sCurrentDropArea = nullptr;

namespace {

// Pixels the mouse must move before a press becomes a drag.
constexpr int kDragSlop = 3;

// The result points into the drag's item vector, so it holds only while that vector is unchanged.
DragRecord::Item* item_of(DragReference drag, ItemReference ref) {
  if (!drag) return nullptr;
  for (auto& item : drag->items)
    if (item.ref == ref) return &item;
  return nullptr;
}

// The flavour, or null with the error to give.
DragRecord::Flavor* flavor_of(DragReference drag, ItemReference ref, FlavorType type, OSErr& err) {
  // Checked from the outside in, so the error names the first thing missing. On success err is
  // left alone, which is why callers preset it.
  if (!drag) {
    err = badDragRefErr;
    return nullptr;
  }
  DragRecord::Item* item = item_of(drag, ref);
  if (!item) {
    err = badDragItemErr;
    return nullptr;
  }
  for (auto& f : item->flavors)
    if (f.type == type) return &f;
  err = badDragFlavorErr;
  return nullptr;
}

}  // namespace

OSErr CountDragItems(DragReference drag, uint16_t* count) {
  if (!drag) return badDragRefErr;
  *count = uint16_t(drag->items.size());
  return noErr;
}

OSErr GetDragItemReferenceNumber(DragReference drag, uint16_t index, ItemReference* item) {
  if (!drag) return badDragRefErr;
  // Indexes count from 1: with two items, 1 and 2 are valid. Refusing 0 here also keeps index - 1
  // from wrapping.
  if (index < 1 || index > drag->items.size()) return badDragItemErr;
  *item = drag->items[index - 1u].ref;
  return noErr;
}

OSErr GetFlavorFlags(DragReference drag, ItemReference item, FlavorType type, FlavorFlags* flags) {
  OSErr err = noErr;
  DragRecord::Flavor* f = flavor_of(drag, item, type, err);
  if (!f) return err;
  *flags = f->flags;
  return noErr;
}

OSErr GetFlavorDataSize(DragReference drag, ItemReference item, FlavorType type, int32_t* size) {
  OSErr err = noErr;
  DragRecord::Flavor* f = flavor_of(drag, item, type, err);
  if (!f) return err;
  *size = int32_t(f->data.size());
  return noErr;
}

// On entry size holds the room in data, on return the bytes copied. With 10 bytes stored, offset 8
// and size 5, 2 bytes are copied and size becomes 2.
OSErr GetFlavorData(DragReference drag, ItemReference item, FlavorType type, void* data, int32_t* size,
                    uint32_t offset) {
  OSErr err = noErr;
  DragRecord::Flavor* f = flavor_of(drag, item, type, err);
  if (!f) return err;
  // An offset equal to the data's size passes and copies nothing; a larger one would make the
  // subtraction below wrap.
  if (*size < 0 || offset > f->data.size()) return cantGetFlavorErr;
  std::size_t n = std::min<std::size_t>(std::size_t(*size), f->data.size() - offset);
  if (n) std::memcpy(data, f->data.data() + offset, n);
  *size = int32_t(n);
  return noErr;
}

OSErr GetDragMouse(DragReference drag, Point* mouse, Point* globalPinnedMouse) {
  if (!drag) return badDragRefErr;
  // Both results are the same global point; no pinning is applied.
  if (mouse) *mouse = drag->mouse;
  if (globalPinnedMouse) *globalPinnedMouse = drag->mouse;
  return noErr;
}

OSErr GetDragOrigin(DragReference drag, Point* origin) {
  if (!drag) return badDragRefErr;
  *origin = drag->origin;
  return noErr;
}

OSErr GetDragModifiers(DragReference drag, int16_t* modifiers, int16_t* mouseDownModifiers,
                       int16_t* mouseUpModifiers) {
  if (!drag) return badDragRefErr;
  // The record keeps one set of modifiers, taken from the event that began the drag, and it
  // answers for all three.
  for (int16_t* m : {modifiers, mouseDownModifiers, mouseUpModifiers})
    if (m) *m = int16_t(drag->modifiers);
  return noErr;
}

bool WaitMouseMoved(Point initialGlobal) {
  Host* host = CurrentHost();
  if (!host) return false;
  while (host->StillDown()) {
    Point m = host->GetMouse();
    // More than 3 pixels on either axis counts as a drag: from 100, a move to 103 does not and one
    // to 104 does. Releasing the button first ends the loop with false.
    if (std::abs(m.h - initialGlobal.h) > kDragSlop || std::abs(m.v - initialGlobal.v) > kDragSlop) return true;
    host->TrackingPause();
  }
  return false;
}

// With a null window the area is not listed and cannot be found until AddDropArea is called for
// it.
LDropArea::LDropArea(HostWindow* window) {
  if (window) AddDropArea(this, window);
}

LDropArea::~LDropArea() {
  // Removes the area's entries for every window, since the list holds plain pointers that would
  // outlive it.
  std::erase_if(sDropAreaList, [this](const Entry& e) { return e.area == this; });
  // A drag in progress tests this pointer before calling the area, so clearing it lets an area be
  // destroyed during its own drop.
  if (sCurrentDropArea == this) sCurrentDropArea = nullptr;
}

void LDropArea::AddDropArea(LDropArea* area, HostWindow* window) {
  // Duplicates are not merged: a pair added twice must be removed twice.
  sDropAreaList.push_back(Entry{area, window});
}

void LDropArea::RemoveDropArea(LDropArea* area, HostWindow* window) {
  // Searches from the newest entry back and removes one match. The step back comes first because
  // end() is not an element.
  for (auto it = sDropAreaList.end(); it != sDropAreaList.begin();) {
    --it;
    if (it->area == area && it->window == window) {
      sDropAreaList.erase(it);
      return;
    }
  }
}

LDropArea* LDropArea::FindDropArea(HostWindow* window, Point global) {
  if (!window) return nullptr;
  // Newest first, so that where areas overlap the one added last gets the drag.
  for (auto it = sDropAreaList.rbegin(); it != sDropAreaList.rend(); ++it)
    if (it->window == window && it->area->PointInDropArea(global)) return it->area;
  return nullptr;
}

bool LDropArea::DragIsAcceptable(DragReference drag) {
  uint16_t count = 0;
  // A drag without items is refused; otherwise a single unacceptable item refuses the whole drag.
  if (CountDragItems(drag, &count) != noErr || count == 0) return false;
  for (uint16_t i = 1; i <= count; ++i) {
    ItemReference item = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr || !ItemIsAcceptable(drag, item)) return false;
  }
  return true;
}

void LDropArea::EnterDropArea(DragReference drag, bool canAcceptDrag) {
  // The flag pairs each highlight with one unhighlight. LDragAndDrop draws both by inverting, so
  // an unpaired call would leave the frame on the screen.
  if (canAcceptDrag && !mIsHilited) {
    HiliteDropArea(drag);
    mIsHilited = true;
  }
}

void LDropArea::LeaveDropArea(DragReference drag) {
  if (mIsHilited) {
    UnhiliteDropArea(drag);
    mIsHilited = false;
  }
}

void LDropArea::DoDragReceive(DragReference drag) {
  uint16_t count = 0;
  if (CountDragItems(drag, &count) != noErr) return;
  DragAttributes attrs = kDragInsideSenderApplication;
  if (drag->leftSenderWindow) attrs |= kDragHasLeftSenderWindow;
  // The window under the drop is compared with the sender's, so a drag that left and came back
  // carries both window attributes.
  if (CurrentHost() && CurrentHost()->FindWindow(drag->mouse) == drag->senderWindow) attrs |= kDragInsideSenderWindow;
  for (uint16_t i = 1; i <= count; ++i) {
    ItemReference item = 0;
    if (GetDragItemReferenceNumber(drag, i, &item) != noErr) continue;
    Rect bounds = drag->items[i - 1u].bounds;
    ReceiveDragItem(drag, attrs, item, bounds);
  }
}

LDragAndDrop::LDragAndDrop(HostWindow* window, LPane* pane) : LDropArea(window), mPane(pane) {}

bool LDragAndDrop::PointInDropArea(Point global) {
  Rect revealed;
  // Only the revealed part of a visible pane takes drops, not what is scrolled or clipped away.
  if (!mPane || !mPane->IsVisible() || !mPane->CalcRevealedRect(revealed)) return false;
  Point p = global;
  mPane->GlobalToPortPoint(p);
  return PtInRect(p, revealed);
}

// Inverts the whole frame and then its inside again, which leaves a border 2 pixels wide. A second
// call restores the pixels, so the same routine highlights and unhighlights. A frame at most 4
// pixels wide or high has no inside left and stays wholly inverted.
void LDragAndDrop::invert_frame() {
  Rect r;
  if (!mPane || !mPane->FocusDraw() || !mPane->CalcLocalFrameRect(r)) return;
  InvertRect(r);
  InsetRect(&r, 2, 2);
  if (r.right > r.left && r.bottom > r.top) InvertRect(r);
}

void LDragAndDrop::HiliteDropArea(DragReference) { invert_frame(); }

void LDragAndDrop::UnhiliteDropArea(DragReference) { invert_frame(); }

LDragTask::LDragTask(const EventRecord& e, const Rect& itemRect, ItemReference item, FlavorType flavor,
                     const void* data, int32_t size, FlavorFlags flags) {
  DragRecord::Item it;
  it.ref = item;
  it.bounds = itemRect;
  DragRecord::Flavor f;
  f.type = flavor;
  f.flags = flags;
  // The bytes are copied into the record; null data or a size of 0 gives a flavour with no bytes.
  if (data && size > 0) f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  it.flavors.push_back(std::move(f));
  mDrag.items.push_back(std::move(it));
  mDrag.origin = mDrag.mouse = e.where;
  mDrag.modifiers = e.modifiers;
  // An event without a window takes the one under the press, needed later to tell whether the drag
  // has left its sender.
  if (Host* host = CurrentHost()) mDrag.senderWindow = e.window ? e.window : host->FindWindow(e.where);
  DoDrag();
}

void LDragTask::move_to(Point global) {
  Host* host = CurrentHost();
  // Compared before the record is overwritten, as it would be false at every call otherwise.
  bool moved = !(global == mDrag.mouse);
  mDrag.mouse = global;
  HostWindow* w = host ? host->FindWindow(global) : nullptr;
  // Never reset during the drag, even when the mouse comes back.
  if (w != mDrag.senderWindow) mDrag.leftSenderWindow = true;
  LDropArea* over = LDropArea::FindDropArea(w, global);
  LDropArea* current = LDropArea::sCurrentDropArea;
  if (over != current) {
    // The area is current only once it has been entered: acceptability is
    // asked first with no area current, then at every move with it current.
    LDropArea::sCurrentDropArea = nullptr;
    // The old area is left before the new one is asked or entered, so two areas are not
    // highlighted together.
    if (current) current->LeaveDropArea(&mDrag);
    if (over) {
      over->mCanAcceptCurrentDrag = over->DragIsAcceptable(&mDrag);
      over->EnterDropArea(&mDrag, over->mCanAcceptCurrentDrag);
      LDropArea::sCurrentDropArea = over;
    }
  } else if (over && moved) {
    // Asked again at each real move, since the answer may depend on the place inside the area.
    over->mCanAcceptCurrentDrag = over->DragIsAcceptable(&mDrag);
    over->InsideDropArea(&mDrag);
  }
}

void LDragTask::DoDrag() {
  Host* host = CurrentHost();
  LDropArea::sCurrentDropArea = nullptr;
  mDropArea = nullptr;
  // The press point counts as the first position, so an area already under it is entered at once.
  move_to(mDrag.mouse);
  // The mouse may have moved on already (the move that started the drag).
  if (host && !(host->GetMouse() == mDrag.mouse)) move_to(host->GetMouse());
  while (host && host->StillDown()) {
    Point m = host->GetMouse();
    if (!(m == mDrag.mouse)) move_to(m);
    host->FlushWindows();
    host->TrackingPause();
  }
  // Starts as the last known point, which stands if the host supplies no other.
  Point up = mDrag.mouse;
  if (host) host->TakeMouseUp(&up);
  // Brings the current area up to date with the release point before the drop is decided.
  if (!(up == mDrag.mouse)) move_to(up);
  // The drop comes before the leave, so that the area knows it took it.
  if (LDropArea* area = LDropArea::sCurrentDropArea) {
    if (area->CanAcceptCurrentDrag()) {
      // Noted before the call, because the area may be destroyed while it receives the items.
      mDropArea = area;
      area->DoDragReceive(&mDrag);
    }
  }
  // Read again rather than reused: if the drop destroyed the area, its destructor has cleared the
  // pointer and no leave is sent.
  if (LDropArea* area = LDropArea::sCurrentDropArea) {
    LDropArea::sCurrentDropArea = nullptr;
    area->LeaveDropArea(&mDrag);
  }
  // An area no longer listed may be gone, so it is not reported as the drop area. Only addresses
  // are compared, and the area itself is not touched.
  if (mDropArea && std::none_of(LDropArea::sDropAreaList.begin(), LDropArea::sDropAreaList.end(),
                                [this](const LDropArea::Entry& e) { return e.area == mDropArea; }))
    mDropArea = nullptr;
  if (host) host->FlushWindows();
}

}  // namespace zolt
