// TComponent: ownership, FindComponent and the event dispatchers.
#include "forms/component.h"

#include <algorithm>

namespace zolt {

TComponent* TComponent::sActiveControl = nullptr;
TComponent* TComponent::sMouseMoveControl = nullptr;

TShiftState ShiftStateOf(uint16_t modifiers) {
  TShiftState s = 0;
  if (modifiers & (shiftKey | rightShiftKey)) s |= ssShift;
  if (modifiers & (optionKey | rightOptionKey)) s |= ssAlt;
  if (modifiers & (controlKey | rightControlKey)) s |= ssCtrl;
  if (modifiers & cmdKey) s |= ssCommand;
  return s;
}

TComponent::TComponent(TComponent* owner) : mOwner(owner) {
  // The derived parts of this object are not built yet, so an AddComponent override may keep the
  // pointer but must not rely on the new component's virtual methods.
  if (owner) owner->AddComponent(this);
}

TComponent::~TComponent() {
  // Takes this out of the owner's list, which would otherwise keep a dangling pointer; the two
  // statics are cleared below for the same reason.
  SetProperty_Owner(nullptr);
  if (sActiveControl == this) sActiveControl = nullptr;
  if (sMouseMoveControl == this) sMouseMoveControl = nullptr;
  // Written directly: SetProperty_Owner would call back into RemoveComponent and erase from
  // mComponents while this loop walks it.
  for (TComponent* c : mComponents) c->mOwner = nullptr;
}

// The refusal of loops below matters to GetOwningForm, which climbs the owner links until null,
// and to FindComponent, which descends through the owned components; neither checks for a loop
// itself.
TComponent* TComponent::SetProperty_Owner(TComponent* owner) {
  if (owner == mOwner) return mOwner;
  // An owner inside this component's own tree would make the owner chain a
  // loop: refused.
  for (TComponent* c = owner; c != nullptr; c = c->mOwner)
    if (c == this) return mOwner;
  if (mOwner) mOwner->RemoveComponent(this);
  mOwner = owner;
  if (owner) owner->AddComponent(this);
  return mOwner;
}

void TComponent::GetEventMousePosition(const EventRecord& e, SPoint32& where) {
  where.h = e.where.h;
  where.v = e.where.v;
}

TShiftState TComponent::GetEventModifierState(const EventRecord& e) { return ShiftStateOf(e.modifiers); }

void TComponent::EvtMouseDown(SMouseDownEvent& e) {
  // Both are set before the handler runs, so a handler that calls SetActiveControl has the last
  // word.
  sActiveControl = this;
  sMouseMoveControl = this;
  if (!OnMouseDown) return;
  SPoint32 where;
  GetEventMousePosition(e.macEvent, where);
  OnMouseDown(this, mbLeft, GetEventModifierState(e.macEvent), where.h, where.v);
}

void TComponent::EvtMouseUp(const EventRecord& e) {
  // Cleared before the handler, which therefore already finds no mouse-move component.
  sMouseMoveControl = nullptr;
  if (!OnMouseUp) return;
  SPoint32 where;
  GetEventMousePosition(e, where);
  OnMouseUp(this, mbLeft, GetEventModifierState(e), where.h, where.v);
}

void TComponent::EvtMouseMove(const EventRecord& e) {
  if (!OnMouseMove) return;
  SPoint32 where;
  GetEventMousePosition(e, where);
  OnMouseMove(this, GetEventModifierState(e), where.h, where.v);
}

void TComponent::EvtClick(const EventRecord&) {
  if (OnClick) OnClick(this);
}

void TComponent::EvtDoubleClick(const EventRecord&) {
  if (OnDblClick)
    OnDblClick(this);
  else if (OnClick)
    OnClick(this);
}

void TComponent::EvtEnter() {
  if (OnEnter) OnEnter(this);
}

void TComponent::EvtExit() {
  if (OnExit) OnExit(this);
}

namespace {

// The key code of a key event goes to a handler that may change it.
void dispatch_key(const KeyEventHandler& handler, TComponent* sender, EventRecord& e, TShiftState shift) {
  // With message 0x2461 the handler gets key 0x24; if it stores 0x35 the message becomes 0x3561.
  // The character byte 0x61 stays, so a later EvtKeyPress on this event still offers the old
  // character.
  unsigned short key = uint16_t((e.message & keyCodeMask) >> 8);
  handler(sender, key, shift);
  e.message = (e.message & ~keyCodeMask) | (uint32_t(key & 0xFF) << 8);
}

}  // namespace

void TComponent::EvtKeyDown(EventRecord& e) {
  if (OnKeyDown) dispatch_key(OnKeyDown, this, e, GetEventModifierState(e));
}

void TComponent::EvtKeyUp(EventRecord& e) {
  if (OnKeyUp) dispatch_key(OnKeyUp, this, e, GetEventModifierState(e));
}

bool TComponent::EvtKeyPress(const EventRecord& e) {
  if (!OnKeyPress || (e.modifiers & cmdKey)) return false;
  // The handler works on a copy and the event is const: only a 0 has an effect, and changing 'a'
  // to 'b' returns false with 'a' still in the event.
  char key = char(e.message & charCodeMask);
  OnKeyPress(this, key);
  return key == 0;
}

void TComponent::AddComponent(TComponent* c) {
  if (c == nullptr || std::find(mComponents.begin(), mComponents.end(), c) != mComponents.end()) return;
  mComponents.push_back(c);
}

// Like AddComponent, this leaves the component's mOwner alone; SetProperty_Owner is what keeps
// both sides in step. A component that is not in the list is ignored.
void TComponent::RemoveComponent(TComponent* c) {
  if (c == nullptr) return;
  std::erase(mComponents, c);
}

TForm* TComponent::GetOwningForm() {
  for (TComponent* c = this; c != nullptr; c = c->mOwner)
    if (TForm* form = c->AsForm()) return form;
  return nullptr;
}

// If A owns B and C, and B owns D, the order is A, B, D, C, so a name in D wins over the same name
// in C.
TComponent* TComponent::FindComponent(const AnsiString& name) {
  if (Name == name) return this;
  for (TComponent* c : mComponents)
    if (TComponent* hit = c->FindComponent(name)) return hit;
  return nullptr;
}

}  // namespace zolt
