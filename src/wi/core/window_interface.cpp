// Installing the window interface: the maker of each task's system object,
// the classes built so far (windows, the APL task, the controls), the host
// channels of pseudo-file 1000, the walk over a task's windows that the
// environment's window lists take, and, for a program without a display,
// the off-screen host with its events and timers served between the task's
// turns.
#include "wi/core/window_interface.h"

#include <memory>

#include "ide/shell/apl_shell.h"
#include "platform/host.h"
#include "platform/offscreen_host.h"
#include "task/apl_task.h"
#include "wi/channels/host_channels.h"
#include "wi/controls/qwi_controls.h"
#include "wi/core/qwi_apl_task.h"
#include "wi/core/qwi_system.h"
#include "wi/core/offscreen_serving.h"
#include "wi/core/qwi_window.h"

namespace zolt {

void InstallWindowInterface() {
  RegisterQwiWindowClasses();
  RegisterQwiAPLTaskClass();
  RegisterQwiControlClasses();
  RegisterHostChannels();
  // A program without a display (the terminal session, the transcript
  // runner) makes its windows on the off-screen host: they can be built,
  // drawn on and read back, though none is shown, and their timers and web
  // views run while the task waits. The host lives as long as the process.
  if (!CurrentHost()) {
    auto* host = new OffscreenHost();
    SetCurrentHost(host);
    APLTask::ServeWindows = [host] { return CurrentHost() == host && ServeOffscreenWindows(*host); };
  }
  APLTask::MakeSystemObject = [](APLTask& task) -> std::unique_ptr<SystemObject> {
    return std::make_unique<QwiSystem>(&task);
  };
  // The environment's window lists take each task's top-level windows (the
  // system object's children of class 0) after its own windows.
  APLShellRegistry::NextInterfaceForm = [](APLTask& task, const void*& cursor) -> TForm* {
    auto* system = dynamic_cast<QwiSystem*>(task.system_object);
    const QwiObj* o = nullptr;
    if (cursor)
      o = static_cast<const QwiObj*>(cursor)->next_sibling;
    else if (system)
      o = system->first_child;
    for (; o; o = o->next_sibling)
      if (const auto* w = dynamic_cast<const QwiWindow*>(o); w && w->class_number == 0 && w->form()) {
        cursor = o;
        return w->form();
      }
    cursor = nullptr;
    return nullptr;
  };
}

}  // namespace zolt
