// The windows of the miscellaneous channel: the calling task's session
// window (through its window registry), numbered windows through the
// window channel's lookup, titles of the windows ports belong to, alerts
// through the form layer's message box, and modal work run on the main
// thread through the task's hand-off. A test may install its own.
#include "wi/channel_windows.h"

#include <algorithm>
#include <span>
#include <string>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/printer.h"
#include "host/translate.h"
#include "ide/apl_shell.h"
#include "ide/session_win.h"
#include "task/apl_task.h"
#include "task/task_entry.h"
#include "platform/host.h"
#include "platform/scrap.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Callers reach the windows through channel_windows(), which hands out the installed object or
// else one shared EnvironmentWindows. That object keeps no state: each call that needs the session
// looks up the calling task's shell afresh. Window numbers become ports in PortOf, which
// ContentSize builds on. Title changes, alerts, typeahead and keyboard broadcasts go through
// OnMainThread, while ports, sizes and titles are read directly on the calling thread.
APLShellRegistry* task_shell() {
  APLTask* task = entry::find_my_task();
  return task != nullptr ? APLShellRegistry::Of(task) : nullptr;
}

class EnvironmentWindows : public ChannelWindows {
 public:
  int PortOf(int32_t window, GrafPtr& port) override {
    // Any number below 2, negatives included, means the session window.
    if (window < 2) {
      APLShellRegistry* shell = task_shell();
      if (shell == nullptr || shell->SessionWin == nullptr) return 88;
      port = shell->SessionWin->GetMacPort();
      return port != nullptr ? 0 : 88;
    }
    // The printer's open page.
    if (window == 2) {
      port = Printer()->GetMacPort();
      return port != nullptr ? 0 : 12;
    }
    // The finder is empty until one is assigned, and calling an empty std::function throws, hence
    // the test first.
    TForm* form = numbered_window_finder() ? numbered_window_finder()(window) : nullptr;
    if (form == nullptr) return 88;
    port = form->GetMacPort();
    return port != nullptr ? 0 : 88;
  }
  int ContentSize(int32_t window, int32_t& width, int32_t& height) override {
    // The page size needs no port, so this answers 0 even where PortOf would give 12 for the
    // printer.
    if (window == 2) {
      width = Printer()->PageWidth;
      height = Printer()->PageHeight;
      return 0;
    }
    GrafPtr port = nullptr;
    if (PortOf(window, port) != 0) return 88;
    width = port->portRect.right - port->portRect.left;
    height = port->portRect.bottom - port->portRect.top;
    return 0;
  }
  bool GetTitle(GrafPtr port, std::string& font_title) override {
    if (port == nullptr || port->window == nullptr) return false;
    const std::vector<uint8_t> f = UTF8ToFontText(port->window->title());
    font_title.assign(f.begin(), f.end());
    return true;
  }
  bool SetTitle(GrafPtr port, std::string_view font_title) override {
    if (port == nullptr || port->window == nullptr) return false;
    std::string utf8;
    // The cast keeps bytes above 127 positive: 0xC9 is looked up as 201, not -55 where char is
    // signed.
    for (char c : font_title) utf8 += UTF8Of(char32_t(font_to_unicode(uint8_t(c))));
    OnMainThread([&] { port->window->SetTitle(utf8); });
    return true;
  }
  void Alert(std::string_view font_text, int flags) override {
    // A string_view need not end in a zero byte, which c_str() below must supply.
    const std::string text(font_text);
    OnMainThread([&] {
      if (Application != nullptr) Application->MessageBox(text.c_str(), "", flags);
    });
  }
  bool TakeTypeahead(int32_t max, std::basic_string<uint8_t>& keys) override {
    APLShellRegistry* shell = task_shell();
    if (shell == nullptr || shell->SessionWin == nullptr || max < 1) return false;
    std::string buffer(size_t(max), '\0');
    int count = 0;
    bool taken = false;
    // The work borrows locals by reference, so it must have finished before OnMainThread returns;
    // if it never ran, taken stays false.
    OnMainThread([&] { taken = shell->SessionWin->ReadAndClearTypeahead(buffer.data(), max, &count) == 0; });
    if (!taken) return false;
    // The clamp keeps the copy inside the buffer: with max 10, a count of 12 yields 10 keys.
    keys.assign(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(std::clamp(count, 0, max)));
    return true;
  }
  void KeyboardChanged() override {
    if (APLShellRegistry* shell = task_shell()) OnMainThread([&] { shell->BroadcastMsg(kAllWindows, 103, 0, nullptr); });
  }
  void OnMainThread(const std::function<void()>& work) override {
    // Without a task there is no hand-off, so the work runs at once on the calling thread.
    if (APLTask* task = entry::find_my_task()) task->RunOnMainThread(work);
    else work();
  }
};

}  // namespace

// Returned by reference so that a finder can be assigned through it.
std::function<TForm*(int32_t)>& numbered_window_finder() {
  static std::function<TForm*(int32_t)> finder;
  return finder;
}

namespace {

ChannelWindows*& installed() {
  static ChannelWindows* windows = nullptr;
  return windows;
}

}  // namespace

ChannelWindows& channel_windows() {
  static EnvironmentWindows environment;
  return installed() ? *installed() : environment;
}

// The pointer is borrowed, so the object must outlive its use; null brings the environment's
// windows back.
void set_channel_windows(ChannelWindows* windows) { installed() = windows; }

}  // namespace zolt
