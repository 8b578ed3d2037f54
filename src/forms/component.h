// TComponent: the base of every form-layer object that can be owned, named
// and given event handlers (controls, forms, the application, menus, timers,
// the window interface's non-visual objects). It keeps its owner and the
// components it owns, a name, caption, tag and cursor number, and the closures
// of its mouse, key and focus events, and turns platform events into calls of
// those closures.
//
// An owner never deletes what it owns: destroying it leaves each owned
// component alive with a null owner.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "forms/ansi_string.h"
#include "forms/closures.h"
#include "forms/objects.h"
#include "forms/property.h"
#include "platform/events.h"
#include "platform/pane.h"

namespace zolt {

class TForm;

class TComponent : public TPersistent {
 public:
  // Adds itself to the owner's components when there is an owner.
  explicit TComponent(TComponent* owner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  virtual void* GetMacObjectHandle() { return mMacObject; }
  virtual const AnsiString& GetProperty_Caption() { return mCaption; }
  virtual void SetProperty_Caption(const AnsiString& caption) { mCaption = caption; }
  virtual const char* GetProperty_Caption_cstr() { return mCaption.c_str(); }
  virtual int GetProperty_Tag() { return mTag; }
  virtual int SetProperty_Tag(int tag) { return mTag = tag; }
  virtual int GetProperty_Cursor() { return mCursor; }
  virtual int SetProperty_Cursor(int cursor) { return mCursor = cursor; }
  virtual TComponent* GetProperty_Owner() { return mOwner; }
  // Leaves the old owner's components for the new owner's; nothing when the
  // owner stays the same or is this component or one it owns, directly or
  // not. Returns the owner it has then.
  virtual TComponent* SetProperty_Owner(TComponent* owner);

  // The mouse position of an event: here its global position; controls give
  // it relative to their top-left corner.
  virtual void GetEventMousePosition(const EventRecord& e, SPoint32& where);
  virtual TShiftState GetEventModifierState(const EventRecord& e);

  // The dispatchers: each calls its closure, when set, with this component
  // as the Sender. A mouse down makes this the active and the mouse-move
  // component, a mouse up ends the mouse moves, whether handled or not.
  virtual void EvtMouseDown(SMouseDownEvent& e);
  virtual void EvtMouseUp(const EventRecord& e);
  virtual void EvtMouseMove(const EventRecord& e);
  virtual void EvtClick(const EventRecord& e);
  // OnDblClick, or OnClick when only that is set.
  virtual void EvtDoubleClick(const EventRecord& e);
  virtual void EvtEnter();
  virtual void EvtExit();
  // The key code (bits 8 to 15 of the message) goes to the handler, which
  // may change it; its low byte goes back into the event.
  virtual void EvtKeyDown(EventRecord& e);
  virtual void EvtKeyUp(EventRecord& e);
  // The character (bits 0 to 7) goes to the handler; true when the handler
  // consumed it (set it to 0). Never offered with the command key down.
  virtual bool EvtKeyPress(const EventRecord& e);

  // The owned components, in the order they were added; none twice.
  virtual void AddComponent(TComponent* c);
  virtual void RemoveComponent(TComponent* c);
  std::span<TComponent* const> Components() const { return mComponents; }

  // This component when it is a form, else the first form up the owner
  // chain; null when there is none.
  TForm* GetOwningForm();
  // Overridden by TForm to give itself.
  virtual TForm* AsForm() { return nullptr; }
  // This component when its Name is `name` (same bytes), else the first
  // match in the owned components, searched in order, depth first.
  TComponent* FindComponent(const AnsiString& name);

  // The form that routed the latest mouse down to this component.
  TForm* GetClickForm() const { return mClickForm; }
  void SetClickForm(TForm* form) { mClickForm = form; }

  // The component that last received a mouse down or was given the focus.
  static TComponent* GetActiveControl() { return sActiveControl; }
  static void SetActiveControl(TComponent* c) { sActiveControl = c; }
  // The component that gets the mouse moves until the mouse goes up.
  static TComponent* GetMouseMoveControl() { return sMouseMoveControl; }

  using PropertyCursor = Property<TComponent, int, &TComponent::GetProperty_Cursor, &TComponent::SetProperty_Cursor>;
  using PropertyCaption = Property<TComponent, AnsiString, &TComponent::GetProperty_Caption,
                                   &TComponent::SetProperty_Caption, &TComponent::GetProperty_Caption_cstr>;
  using PropertyOwner = Property<TComponent, TComponent*, &TComponent::GetProperty_Owner, &TComponent::SetProperty_Owner>;
  using Property_Tag = Property<TComponent, int, &TComponent::GetProperty_Tag, &TComponent::SetProperty_Tag>;

  PropertyCursor Cursor{this};
  PropertyCaption Caption{this};
  AnsiString Name;
  PropertyOwner Owner{this};
  Property_Tag Tag{this};
  // When set, Return and Enter go to this control, not the form's default
  // button (multi-line texts, a grid cell being edited).
  int32_t WantReturns = 0;
  // When set, Tab goes to this control instead of moving the focus.
  int32_t WantTabs = 0;
  // When set, Escape and Cmd-period go to this control, not the form's
  // cancel button (a grid cell's editor, which they close).
  int32_t WantEscape = 0;

  NotifyEventHandler OnClick;
  NotifyEventHandler OnDblClick;
  NotifyEventHandler OnEnter;
  NotifyEventHandler OnExit;
  MouseEventHandler OnMouseDown;
  MouseMoveEventHandler OnMouseMove;
  MouseEventHandler OnMouseUp;
  KeyEventHandler OnKeyDown;
  KeyEventHandler OnKeyUp;
  KeyPressEventHandler OnKeyPress;

 protected:
  int32_t mTag = 0;
  // The form that routed the latest mouse down here; controls whose own
  // tracking swallows the mouse up tell it to fake one.
  TForm* mClickForm = nullptr;
  AnsiString mCaption;
  int32_t mCursor = 0;
  // The platform object: a form keeps its window here.
  void* mMacObject = nullptr;

 private:
  TComponent* mOwner = nullptr;
  std::vector<TComponent*> mComponents;

  static TComponent* sActiveControl;
  static TComponent* sMouseMoveControl;
};

using PropertyCursor = TComponent::PropertyCursor;
using PropertyCaption = TComponent::PropertyCaption;
using PropertyOwner = TComponent::PropertyOwner;
using Property_Tag = TComponent::Property_Tag;

// The modifier bits of a platform modifiers word.
TShiftState ShiftStateOf(uint16_t modifiers);

}  // namespace zolt
