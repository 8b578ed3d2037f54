// The off-screen host.
#include "platform/offscreen_host.h"

#include <algorithm>

#include "platform/keys.h"

namespace zolt {

namespace {

// Stands in for a real screen and user: calls for mouse, keys, menus and window boxes build event
// records and post them to the queue. Time is a tick count that a blocking Pump moves forward, so
// nothing really waits. StillDown consumes queued mouse moves, so a whole drag has to be queued
// before the code that tracks it runs.
class OffscreenWindow : public HostWindow {
 public:
  using HostWindow::HostWindow;
  void move(const Rect& global) { bounds_changed(global); }
};

}  // namespace

// Windows are made as OffscreenWindow, which the cast in DragBounds depends on.
std::unique_ptr<HostWindow> OffscreenHost::NewWindow(const WindowSpec& spec) {
  auto w = std::make_unique<OffscreenWindow>(*this, spec);
  if (spec.visible) w->Show();
  return w;
}

// Tests type without time passing: keys do not hold windows back here
// unless a test asks for it.
OffscreenHost::OffscreenHost() { set_follows_typing(false); }
OffscreenHost::~OffscreenHost() = default;

void OffscreenHost::Pump(uint32_t ms, bool block) {
  // The web engine's reports come as the host's events do; nothing else
  // arrives while waiting: the wait only passes time.
  web_.Deliver();
  // Converts milliseconds to 60ths of a second, rounded up: 1 ms gives 1 tick, 17 ms gives 2 and
  // 50 ms gives 3.
  if (block) ticks_ += (ms * 60 + 999) / 1000;
}

bool OffscreenHost::StillDown() {
  auto up = std::find_if(queue_.begin(), queue_.end(), [](const EventRecord& e) { return e.what == mouseUp; });
  // Without a queued release the button counts as up; otherwise a tracking loop would wait for an
  // event that nobody sends.
  if (up == queue_.end()) return false;
  // Takes one move per call, and only those ahead of the release. A queue of move, move, up
  // answers true, true, false and keeps the release for the caller to read.
  for (auto it = queue_.begin(); it != up; ++it) {
    if (it->what == osEvt && (it->message >> 24) == mouseMovedMessage) {
      // Must come before the erase, which destroys the record.
      track_mouse(*it);
      queue_.erase(it);
      return true;
    }
  }
  return false;
}

bool OffscreenHost::ChooseMenuItem(int16_t menuID, int16_t item, HostWindow* w) {
  // Called before the menus are read, so the checks below see any states it updates.
  if (menu_opening) menu_opening(w);
  // The window's own bar, once it has one; else the active window's.
  const std::vector<HostMenu>& menus = w && !w->menu_bar().empty() ? w->menu_bar() : menus_;
  for (const HostMenu& m : menus) {
    if (m.id != menuID) continue;
    if (!m.enabled || item < 1 || std::size_t(item) > m.items.size()) return false;
    const HostMenuItem& it = m.items[std::size_t(item - 1)];
    // The choice is refused without an event, as a user could not pick such an item.
    if (!it.enabled || it.separator || it.submenu != 0) return false;
    EventRecord e;
    e.what = menuSelectEvt;
    e.when = ticks_;
    // Packed the way LMenuBar::MenuCommandSelection unpacks it.
    e.message = uint32_t(uint16_t(menuID)) << 16 | uint16_t(item);
    e.window = w;
    PostEvent(e);
    return true;
  }
  return false;
}

EventRecord OffscreenHost::mouse_event(uint16_t what, HostWindow* w, Point content, uint16_t modifiers) {
  EventRecord e;
  e.what = what;
  e.when = ticks_;
  // Adds the window's origin to get a global point: content (10, 20) in a window at (100, 50)
  // gives (110, 70). Without a window the point is taken as global already.
  Point o = w ? w->global_origin() : Point{};
  e.where = MakePoint(content.h + o.h, content.v + o.v);
  e.modifiers = modifiers;
  e.window = w;
  return e;
}

void OffscreenHost::MouseDown(HostWindow* w, Point content, uint16_t modifiers) {
  PostEvent(mouse_event(mouseDown, w, content, modifiers));
}

void OffscreenHost::MouseUp(HostWindow* w, Point content, uint16_t modifiers) {
  // A set btnState bit means the button is up, the reverse of what its name suggests.
  PostEvent(mouse_event(mouseUp, w, content, uint16_t(modifiers | btnState)));
}

void OffscreenHost::Click(HostWindow* w, Point content, uint16_t modifiers) {
  MouseDown(w, content, modifiers);
  MouseUp(w, content, modifiers);
}

void OffscreenHost::MouseMoved(HostWindow* w, Point content, uint16_t modifiers) {
  EventRecord e = mouse_event(osEvt, w, content, uint16_t(modifiers | (button_ ? 0 : btnState)));
  // The kind of event sits in the top byte, where StillDown looks for it.
  e.message = mouseMovedMessage << 24;
  PostEvent(e);
}

void OffscreenHost::KeyDown(uint8_t vk, char32_t character, uint16_t modifiers, bool repeat) {
  EventRecord e;
  e.what = repeat ? autoKey : keyDown;
  e.when = ticks_;
  e.where = mouse_;
  e.modifiers = modifiers;
  e.window = ActiveWindow();
  e.character = character;
  uint8_t code = SpecialCharCode(vk);
  // An ASCII character replaces the key's special code; any other character travels only in
  // e.character.
  if (character != 0 && character < 0x80) code = uint8_t(character);
  // Character code in the low byte, key code in the next: key 0x0C with q (0x71) gives 0x0C71.
  e.message = code | (uint32_t(vk) << 8);
  PostEvent(e);
}

void OffscreenHost::KeyUp(uint8_t vk, char32_t character, uint16_t modifiers) {
  KeyDown(vk, character, modifiers);
  // Relabels the record KeyDown has just posted, which relies on PostEvent putting it last in the
  // queue.
  queue_.back().what = keyUp;
}

void OffscreenHost::Key(uint8_t vk, char32_t character, uint16_t modifiers) {
  KeyDown(vk, character, modifiers);
  KeyUp(vk, character, modifiers);
}

void OffscreenHost::CloseBox(HostWindow* w) { window_request(windowCloseEvt, w, Rect{}); }

void OffscreenHost::ZoomBox(HostWindow* w) { window_request(windowZoomEvt, w, Rect{}); }

void OffscreenHost::window_request(uint16_t what, HostWindow* w, const Rect& bounds) {
  EventRecord e;
  e.what = what;
  e.window = w;
  e.when = ticks_;
  e.bounds = bounds;
  PostEvent(e);
}

void OffscreenHost::DragBounds(HostWindow* w, const Rect& global) {
  // The window must come from this host's NewWindow. It moves before the event is posted, so
  // whoever reads the event finds the new bounds in place.
  static_cast<OffscreenWindow*>(w)->move(global);
  window_request(windowBoundsEvt, w, global);
}

}  // namespace zolt
