// Event records: what happened, when (ticks), where (global coordinates),
// with which modifier keys, and for which window.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace zolt {

class HostWindow;

enum EventKind : uint16_t {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  // Window-manager requests, which come from the host's own decorations:
  // the close box was clicked; the window was moved or resized (bounds hold
  // the new content rectangle); the zoom box was clicked.
  windowCloseEvt = 100,
  windowBoundsEvt = 101,
  windowZoomEvt = 102,
  // An item was chosen from the host's menu bar: message = menu id << 16 |
  // item; the window is the one whose menu bar was used (null for none).
  menuSelectEvt = 103,
  // The mouse wheel or a touchpad's scrolling over the window: wheelH and
  // wheelV in hundredths of one step of the wheel, positive to the right
  // and down.
  mouseWheelEvt = 104,
};

// Modifier bits.
enum EventModifiers : uint16_t {
  activeFlag = 0x0001,  // activate event: activating
  btnState = 0x0080,    // set when the mouse button is up
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
  rightShiftKey = 0x2000,
  rightOptionKey = 0x4000,
  rightControlKey = 0x8000,
};

// Operating-system events: the message's high byte.
inline constexpr uint32_t mouseMovedMessage = 0xFA;
inline constexpr uint32_t suspendResumeMessage = 0x01;
inline constexpr uint32_t resumeFlag = 1;

// Key events: message = character code | key code << 8.
inline constexpr uint32_t charCodeMask = 0x000000FF;
inline constexpr uint32_t keyCodeMask = 0x0000FF00;

struct EventRecord {
  uint16_t what = nullEvent;
  uint32_t message = 0;
  uint32_t when = 0;
  Point where;
  uint16_t modifiers = 0;
  // The window concerned: under the mouse, the key window, the updated or
  // (de)activated one.
  HostWindow* window = nullptr;
  // Key events: the Unicode character typed, 0 for none.
  char32_t character = 0;
  // windowBoundsEvt: the new content bounds, global.
  Rect bounds;
  // mouseWheelEvt: the scrolling asked for.
  int32_t wheelH = 0;
  int32_t wheelV = 0;
};

// One step of the wheel in pixels, over a pane showing `extent` pixels on
// that axis: the desktop's own rule (GTK scrolls a page to the power 2/3).
int32_t WheelStepPixels(int32_t extent);

}  // namespace zolt
