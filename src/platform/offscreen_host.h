// The off-screen host: windows are pixel maps nobody sees, events are
// injected by the caller, and time is a counter that moves only when the
// program waits for events or the caller advances it. Tests run on it.
#pragma once

#include "platform/host.h"

namespace zolt {

class OffscreenHost : public Host {
 public:
  std::unique_ptr<HostWindow> NewWindow(const WindowSpec& spec) override;
  uint32_t TickCount() const override { return ticks_; }
  void AdvanceTicks(uint32_t n) { ticks_ += n; }

  // Injected events; points are in the window's content coordinates (0, 0
  // at its top-left) and become global ones.
  void MouseDown(HostWindow* w, Point content, uint16_t modifiers = 0);
  void MouseUp(HostWindow* w, Point content, uint16_t modifiers = 0);
  void Click(HostWindow* w, Point content, uint16_t modifiers = 0);
  void MouseMoved(HostWindow* w, Point content, uint16_t modifiers = 0);
  // A key press (down then up); the character code comes from the
  // character, or from the key for keys that type none.
  void Key(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0);
  void KeyDown(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0, bool repeat = false);
  void KeyUp(uint8_t virtualKey, char32_t character, uint16_t modifiers = 0);
  void CloseBox(HostWindow* w);
  void ZoomBox(HostWindow* w);
  // The user moved or resized the window through its decorations.
  void DragBounds(HostWindow* w, const Rect& global);
  // Opens menu id as the user would (the menu's states are brought up to
  // date first) and chooses the item; false, and no event, when the menu or
  // the item is not there or is disabled.
  bool ChooseMenuItem(int16_t menuID, int16_t item, HostWindow* w = nullptr);
  size_t pending() const { return queue_.size(); }
  // While the button is down, each call takes the next mouse move waiting
  // before the mouse-up; the button is up when none is left.
  bool StillDown() override;

 protected:
  void Pump(uint32_t ms, bool block) override;
  bool track_mouse_on_post() const override { return false; }

 private:
  EventRecord mouse_event(uint16_t what, HostWindow* w, Point content, uint16_t modifiers);
  void window_request(uint16_t what, HostWindow* w, const Rect& bounds);
  uint32_t ticks_ = 1;
};

}  // namespace zolt
