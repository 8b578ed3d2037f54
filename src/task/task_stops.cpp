// Stops of the interpreter on their way to the environment: the task
// thread's filter of stepped lines by execution depth and its record of the
// stop, and the main thread's decision between the usual report, the
// stopped dialog and the debugger at the next input request.
#include <algorithm>

#include "host/host_text.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"
#include "task/apl_task.h"
#include "task/apl_task_server.h"
#include "task/task_entry.h"

namespace zolt {

namespace {

constexpr uint8_t kCR = 13, kLF = 10;

// Answers of a stop to the interpreter.
enum StopAnswer : int { kReportAsUsual = 0, kStopQuietly = 1, kRunOn = 2 };
// Stop kinds.
enum StopKind : int { kBreakpoint = 0, kStepped = 1, kError = 2 };
// Modal results of the stopped dialog.
enum StoppedDialogResult : int { kOpenDebugger = 1, kCancel = 2, kIgnore = 3 };

std::string to_font(std::string_view internal) {
  std::string out;
  out.reserve(internal.size());
  for (char c : internal) out.push_back(char(fontout(uint8_t(c))));
  return out;
}

// A text in the font code as a message box shows it: UTF-8.
std::string font_as_utf8(std::string_view font) {
  IText internal;
  internal.reserve(font.size());
  for (char c : font) internal.push_back(fontin(uint8_t(c)));
  return utf8_from_internal(internal);
}

}  // namespace

std::string StopTextOf(const Text& message) {
  constexpr size_t room = APLTask::kStopText - 1;
  std::string out;
  for (uint8_t c : message) {
    if (c == kCR) {
      if (out.size() + 2 > room) break;
      out.push_back(char(kCR));
      out.push_back(char(kLF));
    } else {
      if (out.size() + 1 > room) break;
      out.push_back(char(fontout(c)));
    }
  }
  return out;
}

namespace entry {

int function_stopped(uint32_t symbol, int32_t line, int kind, wsoff message) {
  auto* t = dynamic_cast<APLTaskLocal*>(find_my_task());
  if (!t || !t->GetWSBase()) return kReportAsUsual;
  Ws& ws = *t->GetWSBase();
  // A watch expression (or output being dropped) never stops; nor does a
  // task that is ending (its line was interrupted so that it ends): no
  // dialog or debugger holds it up.
  if (t->shell && t->shell->target != APLShell::Target::Session) return kReportAsUsual;
  if (t->end_requested) return kReportAsUsual;
  // The stack grows downwards: a deeper call has a smaller top.
  const uint32_t top = ws[wsf::stktop];
  if (kind == kStepped) {
    if (t->step_mode == 1 && top < t->step_depth) return kRunOn;
    if (t->step_mode == 3 && top <= t->step_depth) return kRunOn;
  }
  t->step_depth = top;
  t->stopped_symbol = symbol != 0 ? uint32_t(wsf::symtab) + symbol : 0;
  t->stop_text = t->stopped_symbol ? t->GetSymbolName(t->stopped_symbol) : std::string();
  t->stop_line = line;
  t->stop_kind = kind;
  t->has_stop_message = message != 0;
  t->stop_message.clear();
  t->stop_message_image.clear();
  if (message != 0) {
    const uint32_t n = obj_dim(ws, message, 0);
    const uint8_t* chars = ws.p(obj_data(ws, message));
    t->stop_message.assign(chars, chars + n);
    const uint8_t* image = ws.p(message);
    t->stop_message_image.assign(image, image + obj_size(ws, message));
  }
  // A server task hands the stop to its client, whose environment decides.
  if (auto* server = dynamic_cast<APLTaskServer*>(t))
    return server->FunctionStopped(t->stopped_symbol, line, kind, message ? ws.p(message) : nullptr,
                                   t->stop_text.c_str());
  t->FunctionStopped();
  return t->result_code;
}

}  // namespace entry

void APLTask::GUIFunctionStopped() {
  result_code = kReportAsUsual;
  GUIOpenPendingWindowBesideSession();
  GUIFlushBuffer();
  // What the stopped work printed goes to the printer now.
  AbortTaskPrinting();
  // 2. An error of a task that a window-interface object started is that
  // object's onError, with the message as its argument.
  if (stop_kind == kError && starter && (starter->CheckUserEvent(41, *this) & 2) && !stop_message_image.empty())
    starter->SetQWARG(stop_message_image);
  if (!shell || !shell->session) return;
  // 4. and 5. The title; the stop text becomes the message when there is one.
  const std::string title = stopped_symbol == 0 ? std::string("Stopped in Execute")
                                                : "Stopped at " + to_font(stop_text) + " line number " +
                                                      std::to_string(stop_line);
  if (stopped_symbol != 0) stop_text = to_font(stop_text);
  if (has_stop_message) stop_text = StopTextOf(stop_message);
  // 6. A packaged application tells the stop and ends; a session always
  // in sight (a terminal) shows the stop's report itself, which the box
  // would repeat.
  if (packaged_application) {
    if (MessageBox && !shell->session->AlwaysInSight()) {
      if (has_stop_message)
        MessageBox(font_as_utf8(stop_text), "Application error", 65);
      else
        MessageBox(font_as_utf8(title), "Application error (breakpoint hit)", 65);
    }
    for (APLTask* t = sFirstTask; t; t = t->next_task) t->end_requested = 1;
    return;
  }
  const int action = prefs.function_error_action;
  // 7. Errors only printed.
  if (stop_kind == kError && action == 0) return;
  bool debug = shell->DebuggerOpen() || stop_kind == kStepped || (stop_kind == kError && action != 2);
  if (!debug) {
    // 9. The stopped dialog.
    const int r = shell->StoppedDialog(title, has_stop_message ? stop_text : std::string(), has_stop_message);
    if (r < 0 || r == kCancel) return;
    if (r == kIgnore && !has_stop_message) {
      result_code = kRunOn;
      return;
    }
  }
  // 10. The debugger opens at the next input request.
  open_debugger = 1;
  if (!has_stop_message) {
    stop_text.clear();
    result_code = kStopQuietly;
  }
}

}  // namespace zolt
