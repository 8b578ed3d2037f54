// Installing the window interface: the maker of each task's system object,
// the classes built so far (windows, the APL task, the controls), the host
// channels of pseudo-file 1000, and, for a program without a display, the
// off-screen host.
#include "wi/core/window_interface.h"

#include <memory>

#include "platform/host.h"
#include "platform/offscreen_host.h"
#include "task/apl_task.h"
#include "wi/channels/host_channels.h"
#include "wi/controls/qwi_controls.h"
#include "wi/core/qwi_apl_task.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_window.h"

namespace zolt {

void InstallWindowInterface() {
  RegisterQwiWindowClasses();
  RegisterQwiAPLTaskClass();
  RegisterQwiControlClasses();
  RegisterHostChannels();
  // A program without a display (the terminal session, the transcript
  // runner) makes its windows on the off-screen host: they can be built,
  // drawn on and read back, though none is shown. The host lives as long
  // as the process.
  if (!CurrentHost()) SetCurrentHost(new OffscreenHost());
  APLTask::MakeSystemObject = [](APLTask& task) -> std::unique_ptr<SystemObject> {
    return std::make_unique<QwiSystem>(&task);
  };
}

}  // namespace zolt
