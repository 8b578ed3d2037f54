// What the miscellaneous channel reaches of the environment: the drawing
// port of a window by its number (0 and 1 the task's session window, 2 the
// printer's page, 10-99 numbered windows), window titles, alerts, the
// session window's typeahead, and modal work on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"

namespace zolt {

class ChannelWindows {
 public:
  virtual ~ChannelWindows() = default;
  // 0 and the port of window n; 12 the printer without an open page, 88
  // no such window.
  virtual int PortOf(int32_t window, GrafPtr& port) = 0;
  // 0 and the width and height of the window's content (the printer's
  // page for 2); 88 no such window.
  virtual int ContentSize(int32_t window, int32_t& width, int32_t& height) = 0;
  // Shows the window's pending drawing.
  virtual void Flush(int32_t) {}
  // The title (font code) of the task's window whose drawing port has that
  // number (the window channel's port numbers); false when it is no port
  // of the task's windows.
  virtual bool GetTitle(int32_t port_number, std::string& font_title) = 0;
  virtual bool SetTitle(int32_t port_number, std::string_view font_title) = 0;
  // A message box with an empty caption and an OK button; flags as the
  // form layer's message boxes take them.
  virtual void Alert(std::string_view font_text, int flags) = 0;
  // The keys typed ahead in the task's session window (internal code), at
  // most `max`, taken out of it: 0, 12 when the task has no session window,
  // 4 when they do not fit.
  virtual int TakeTypeahead(int32_t, std::basic_string<uint8_t>&) { return 12; }
  // The APL keyboard went on or off: the task's windows are told (103).
  virtual void KeyboardChanged() {}
  // The documents the application was launched with (full paths), and
  // whether it was asked to print them.
  virtual std::vector<std::string> LaunchDocuments() { return {}; }
  virtual bool PrintLaunchDocuments() { return false; }
  // Runs a modal dialog's work where windows live (the main thread); here
  // at once. False when the work failed with an exception.
  virtual bool OnMainThread(const std::function<void()>& work) {
    try {
      work();
      return true;
    } catch (...) {
      return false;
    }
  }
};

// The one installed; without one, the environment's (the calling task's
// windows).
ChannelWindows& channel_windows();
void set_channel_windows(ChannelWindows* windows);

}  // namespace zolt
