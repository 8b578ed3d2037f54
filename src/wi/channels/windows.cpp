// The windows of the miscellaneous channel: the calling task's session and
// numbered windows through the window channel's lookup, the printer's open
// page, titles of the task's windows by their port numbers, alerts
// through the form layer's message box, and modal work run on the main
// thread through the task's hand-off. A test may install its own.
#include "wi/channels/windows.h"

#include <algorithm>
#include <span>
#include <string>

#include "forms/application.h"
#include "forms/message_box.h"
#include "forms/form.h"
#include "forms/printer.h"
#include "host/utf8.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/window.h"
#include "task/apl_task.h"
#include "task/task_entry.h"
#include "wi/channels/window.h"
#include "wi/core/qwi_utf8_text.h"
#include "platform/host.h"
#include "platform/text.h"

namespace zolt {

namespace {

APLShellRegistry* task_shell() {
  APLTask* task = entry::find_my_task();
  return task != nullptr ? APLShellRegistry::Of(task) : nullptr;
}

// The task's window (session or numbered) whose port has that number.
TForm* window_of_port(int32_t number) {
  GrafPort* port = PortFromNumber(number);
  APLTask* task = entry::find_my_task();
  if (port == nullptr || task == nullptr) return nullptr;
  for (int32_t n = 1; n < 100; n = n == 1 ? 10 : n + 1)
    if (TForm* form = FindWindowFromTieNum(task, n); form != nullptr && form->GetMacPort() == port) return form;
  return nullptr;
}

class EnvironmentWindows : public ChannelWindows {
 public:
  int PortOf(int32_t window, GrafPtr& port) override {
    // The printer's open page.
    if (window == 2) {
      port = Printer()->GetMacPort();
      return port != nullptr ? 0 : 12;
    }
    APLTask* task = entry::find_my_task();
    TForm* form = task != nullptr ? FindWindowFromTieNum(task, window) : nullptr;
    if (form == nullptr) return 88;
    port = form->GetMacPort();
    return port != nullptr ? 0 : 88;
  }
  int ContentSize(int32_t window, int32_t& width, int32_t& height) override {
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
  bool GetTitle(int32_t port_number, std::string& font_title) override {
    TForm* form = window_of_port(port_number);
    if (form == nullptr) return false;
    OnMainThread([&] {
      // The form's title is UTF-8; the channel's, font code.
      char buffer[4 * 256 + 1] = {};
      form->GetTextBuf(buffer, sizeof buffer - 1);
      font_title = font_text_of_utf8(utf8_prefix(buffer, 255));
    });
    return true;
  }
  // An environment window keeps its own form of title; other forms show
  // it as their caption.
  bool SetTitle(int32_t port_number, std::string_view font_title) override {
    TForm* form = window_of_port(port_number);
    if (form == nullptr) return false;
    const std::string title = utf8_of_font_text(font_title);
    OnMainThread([&] {
      if (auto* shell_window = dynamic_cast<TAPLShellWindow*>(form)) shell_window->SetWindowTitle(title.c_str());
      else form->SetTextBuf(title.c_str());
    });
    return true;
  }
  void Alert(std::string_view font_text, int flags) override {
    const std::string text = utf8_of_font_text(font_text);
    OnMainThread([&] { ShowMessageBox(text.c_str(), "", flags); });
  }
  int TakeTypeahead(int32_t max, std::basic_string<uint8_t>& keys) override {
    APLShellRegistry* shell = task_shell();
    if (shell == nullptr || shell->SessionWin == nullptr) return 12;
    if (max < 1) return 4;
    std::string buffer(size_t(max), '\0');
    int count = 0;
    bool taken = false;
    OnMainThread([&] { taken = shell->SessionWin->ReadAndClearTypeahead(buffer.data(), max, &count) == 0; });
    if (!taken) return 4;
    keys.assign(reinterpret_cast<const uint8_t*>(buffer.data()), size_t(std::clamp(count, 0, max)));
    return 0;
  }
  void KeyboardChanged() override {
    if (APLShellRegistry* shell = task_shell()) OnMainThread([&] { shell->BroadcastMsg(kAllWindows, 103, 0, nullptr); });
  }
  bool OnMainThread(const std::function<void()>& work) override {
    if (APLTask* task = entry::find_my_task()) return task->RunOnMainThread(work);
    return ChannelWindows::OnMainThread(work);
  }
};

ChannelWindows*& installed() {
  static ChannelWindows* windows = nullptr;
  return windows;
}

}  // namespace

ChannelWindows& channel_windows() {
  static EnvironmentWindows environment;
  return installed() ? *installed() : environment;
}

void set_channel_windows(ChannelWindows* windows) { installed() = windows; }

}  // namespace zolt
