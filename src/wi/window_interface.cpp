// Installing the window interface: the maker of each task's system object.
#include "wi/window_interface.h"

#include <memory>

#include "task/apl_task.h"
#include "wi/qwi_system.h"
#include "wi/qwi_apl_task.h"
#include "wi/qwi_window.h"

namespace zolt {

void InstallWindowInterface() {
  RegisterQwiWindowClasses();
  RegisterQwiAPLTaskClass();
  APLTask::MakeSystemObject = [](APLTask& task) -> std::unique_ptr<SystemObject> {
    return std::make_unique<QwiSystem>(&task);
  };
}

}  // namespace zolt
