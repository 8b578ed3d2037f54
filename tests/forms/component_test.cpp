// TComponent: closures and their dispatchers, ownership and FindComponent.
#include "forms/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/printers.h"

namespace zolt {
namespace {

// A form-like handler owner that records the calls it gets.
class Recorder {
 public:
  virtual ~Recorder() = default;
  void Click(TObject* sender) { log.push_back("click " + name_of(sender)); }
  void DblClick(TObject* sender) { log.push_back("dblclick " + name_of(sender)); }
  void Enter(TObject*) { log.push_back("enter"); }
  void MouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
    log.push_back("down " + std::to_string(button) + " " + std::to_string(shift) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  }
  void MouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseMove(TObject*, TShiftState shift, int x, int y) {
    log.push_back("move " + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // The key comes in by reference, so what a handler writes goes back to the dispatcher; 0x1234 is
  // wider than a byte, to show how much of it is kept.
  void KeyDown(TObject*, unsigned short& key, TShiftState) {
    log.push_back("key " + std::to_string(key));
    key = 0x1234;
  }
  // A handler consumes a character by setting it to 0; here 'x' is consumed and any other
  // character is left alone.
  void KeyPress(TObject*, char& key) {
    log.push_back(std::string("press ") + key);
    if (key == 'x') key = 0;
  }
  virtual void Virtual(TObject*) { log.push_back("base"); }

  std::vector<std::string> log;

 private:
  // The cast gives null for a null sender as well as for an object that is no TComponent, and both
  // are logged as "?".
  static std::string name_of(TObject* sender) {
    auto* c = dynamic_cast<TComponent*>(sender);
    return c ? std::string(c->Name.view()) : "?";
  }
};

class DerivedRecorder : public Recorder {
 public:
  void Virtual(TObject*) override { log.push_back("derived"); }
};

// Packs the character into the low byte of the message and the key code into the next:
// key_event(0x24, 'a') gives 0xAB2461. The 0xAB above them is a marker that shows whether a
// dispatcher disturbs the rest of the message.
EventRecord key_event(uint8_t key, char c, uint16_t modifiers = 0) {
  EventRecord e;
  e.what = keyDown;
  // The cast to uint8_t keeps a negative char from spreading sign bits over the key code.
  e.message = uint32_t(uint8_t(c)) | uint32_t(key) << 8 | 0xAB0000;
  e.modifiers = modifiers;
  return e;
}

TEST(Closure, UnsetSetAndVirtual) {
  NotifyEventHandler h;
  EXPECT_FALSE(h);
  DerivedRecorder r;
  // Bound through the base class's member pointer, yet the call must reach the override, hence
  // "derived" in the log.
  h = NotifyEventHandler(&r, &Recorder::Virtual);
  ASSERT_TRUE(h);
  h(nullptr);
  EXPECT_EQ(r.log, std::vector<std::string>{"derived"});
  NotifyEventHandler copy = h;
  EXPECT_TRUE(copy == h);
  EXPECT_FALSE(copy == NotifyEventHandler(&r, &Recorder::Click));
  // An object with a null method still counts as unset; the cast gives the null its member-pointer
  // type.
  EXPECT_FALSE(NotifyEventHandler(&r, static_cast<void (Recorder::*)(TObject*)>(nullptr)));
}

TEST(Component, ClickAndDoubleClick) {
  Recorder r;
  TComponent c(nullptr);
  c.Name = "button";
  EventRecord e;
  c.EvtClick(e);  // nothing set: nothing happens
  c.OnClick = NotifyEventHandler(&r, &Recorder::Click);
  c.EvtClick(e);
  c.EvtDoubleClick(e);  // no OnDblClick: OnClick once more
  c.OnDblClick = NotifyEventHandler(&r, &Recorder::DblClick);
  c.EvtDoubleClick(e);
  c.OnEnter = NotifyEventHandler(&r, &Recorder::Enter);
  c.EvtEnter();
  // OnExit is unset, so this adds nothing after "enter" in the log.
  c.EvtExit();
  EXPECT_EQ(r.log, (std::vector<std::string>{"click button", "click button", "dblclick button", "enter"}));
}

TEST(Component, MouseDispatchersAndTheActiveControl) {
  Recorder r;
  TComponent a(nullptr), b(nullptr);
  SMouseDownEvent down;
  down.macEvent.where = MakePoint(30, 40);
  // Shift, option and command arrive at the handler as 11 (8 + 2 + 1), while the control key of
  // the later move arrives as 4.
  down.macEvent.modifiers = shiftKey | rightOptionKey | cmdKey;
  // No handler: still the active and the mouse-move component.
  a.EvtMouseDown(down);
  EXPECT_EQ(TComponent::GetActiveControl(), &a);
  EXPECT_EQ(TComponent::GetMouseMoveControl(), &a);
  b.OnMouseDown = MouseEventHandler(&r, &Recorder::MouseDown);
  b.OnMouseMove = MouseMoveEventHandler(&r, &Recorder::MouseMove);
  b.OnMouseUp = MouseEventHandler(&r, &Recorder::MouseUp);
  // A press on b takes the active role over from a without a being told.
  b.EvtMouseDown(down);
  EXPECT_EQ(TComponent::GetActiveControl(), &b);
  EventRecord move;
  move.where = MakePoint(31, 41);
  move.modifiers = controlKey;
  b.EvtMouseMove(move);
  b.EvtMouseUp(move);
  // Releasing the button ends the mouse-move role, but the component stays active.
  EXPECT_EQ(TComponent::GetMouseMoveControl(), nullptr);
  EXPECT_EQ(TComponent::GetActiveControl(), &b);
  EXPECT_EQ(r.log, (std::vector<std::string>{"down 0 11 30,40", "move 4 31,41", "up 31,41"}));
}

TEST(Component, ShiftStateBits) {
  EXPECT_EQ(ShiftStateOf(0), 0u);
  EXPECT_EQ(ShiftStateOf(shiftKey), ssShift);
  EXPECT_EQ(ShiftStateOf(rightShiftKey), ssShift);
  EXPECT_EQ(ShiftStateOf(optionKey), ssAlt);
  EXPECT_EQ(ShiftStateOf(rightOptionKey), ssAlt);
  // Left and right keys share one bit, so holding both gives the same value as holding either.
  EXPECT_EQ(ShiftStateOf(controlKey | rightControlKey), ssCtrl);
  // Caps lock and the button state have no bit of their own and must not leak into the result.
  EXPECT_EQ(ShiftStateOf(cmdKey | alphaLock | btnState), ssCommand);
}

TEST(Component, KeyDispatchers) {
  Recorder r;
  TComponent c(nullptr);
  // Key code 0x24 is the 36 that the handler logs below.
  EventRecord e = key_event(0x24, 'a');
  c.EvtKeyDown(e);  // unset: the event stays
  EXPECT_EQ(e.message, key_event(0x24, 'a').message);
  c.OnKeyDown = KeyEventHandler(&r, &Recorder::KeyDown);
  c.EvtKeyDown(e);
  // The handler's 0x1234 leaves 0x34 in the key-code byte, the rest as it was.
  EXPECT_EQ(e.message, key_event(0x34, 'a').message);
  EXPECT_FALSE(c.EvtKeyPress(key_event(1, 'x')));  // unset
  c.OnKeyPress = KeyPressEventHandler(&r, &Recorder::KeyPress);
  EXPECT_FALSE(c.EvtKeyPress(key_event(1, 'y')));
  // True reports that the handler set the character to 0; the 'y' before it was offered too, but
  // left as it was.
  EXPECT_TRUE(c.EvtKeyPress(key_event(1, 'x')));
  // With the command key the character is never offered.
  EXPECT_FALSE(c.EvtKeyPress(key_event(1, 'x', cmdKey)));
  EXPECT_EQ(r.log, (std::vector<std::string>{"key 36", "press y", "press x"}));
}

TEST(Component, Ownership) {
  // Held by pointer so that the owner can be destroyed in mid-test, while a and b, which live on
  // the stack, outlast it.
  auto owner = std::make_unique<TComponent>(nullptr);
  TComponent a(owner.get()), b(owner.get());
  ASSERT_EQ(owner->Components().size(), 2u);
  EXPECT_EQ(a.Owner, owner.get());
  owner->AddComponent(&a);  // already there
  owner->RemoveComponent(&b);
  owner->RemoveComponent(&b);  // not there any more
  ASSERT_EQ(owner->Components().size(), 1u);
  owner->AddComponent(&b);
  // Null adds no entry: once a has moved away below, the size of 1 counts b alone.
  owner->AddComponent(nullptr);
  EXPECT_EQ(owner->Components()[1], &b);

  // Setting the owner it has: no remove, no add (the order stays).
  a.Owner = owner.get();
  // A remove followed by an add would have put a behind b.
  EXPECT_EQ(owner->Components()[0], &a);
  // Declared after a, so it is destroyed first while still owning a; a must survive that, as b
  // survives the loss of its owner.
  TComponent other(nullptr);
  a.Owner = &other;
  EXPECT_EQ(owner->Components().size(), 1u);
  EXPECT_EQ(other.Components()[0], &a);
  // A loop of owners is refused.
  other.Owner = &a;
  // a already belongs to other, so the assignment is dropped without an exception and the owner
  // stays null.
  EXPECT_EQ(other.Owner, nullptr);

  // Destroying the owner leaves the owned alive with a null owner.
  owner.reset();
  EXPECT_EQ(b.Owner, nullptr);
  b.Name = "still here";
  EXPECT_EQ(b.FindComponent(AnsiString("still here")), &b);
}

TEST(Component, DestroyedComponentsLeaveTheirOwnerAndTheStatics) {
  TComponent owner(nullptr);
  {
    TComponent child(&owner);
    SMouseDownEvent down;
    // Makes the child both the active and the mouse-move component, so its destructor has two
    // static pointers to clear besides its entry in the owner's list.
    child.EvtMouseDown(down);
    EXPECT_EQ(owner.Components().size(), 1u);
  }
  EXPECT_TRUE(owner.Components().empty());
  EXPECT_EQ(TComponent::GetActiveControl(), nullptr);
  EXPECT_EQ(TComponent::GetMouseMoveControl(), nullptr);
}

TEST(Component, FindComponentOrder) {
  TComponent root(nullptr);
  // Locals are destroyed in reverse order, so each owned component goes before its owner here.
  TComponent a(&root), b(&root);
  TComponent a1(&a), a2(&a);
  root.Name = "x";
  a.Name = "a";
  b.Name = "target";
  a1.Name = "a1";
  a2.Name = "target";
  // Depth first, in order of ownership: a's own tree before b.
  EXPECT_EQ(root.FindComponent(AnsiString("target")), &a2);
  // A component's own name wins over an owned one's.
  a.Name = "target";
  EXPECT_EQ(a.FindComponent(AnsiString("target")), &a);
  EXPECT_EQ(root.FindComponent(AnsiString("x")), &root);
  // Names are compared with regard to case.
  EXPECT_EQ(root.FindComponent(AnsiString("TARGET")), nullptr);
  EXPECT_EQ(root.FindComponent(AnsiString("none")), nullptr);
  // No form stands anywhere above this root, so the search up the owners ends in null.
  EXPECT_EQ(root.GetOwningForm(), nullptr);
}

TEST(Component, PropertiesAndTheirDefaults) {
  TComponent c(nullptr);
  EXPECT_EQ(c.Tag, 0);
  EXPECT_EQ(c.Cursor, 0);
  EXPECT_STREQ(c.Caption.c_str(), "");
  EXPECT_EQ(c.WantReturns, 0);
  EXPECT_EQ(c.WantTabs, 0);
  c.Tag = 7;
  c.Cursor = 3;
  c.Caption = AnsiString("Title");
  EXPECT_EQ(c.GetProperty_Tag(), 7);
  EXPECT_EQ(c.GetProperty_Cursor(), 3);
  EXPECT_EQ(c.GetProperty_Caption(), "Title");
  EXPECT_EQ(c.GetMacObjectHandle(), nullptr);
}

}  // namespace
}  // namespace zolt
