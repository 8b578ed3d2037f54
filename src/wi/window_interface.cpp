// Installing the window interface: the maker of each task's system object.
#include "wi/window_interface.h"

#include <memory>

#include "task/apl_task.h"
#include "wi/qwi_system.h"

namespace zolt {

void InstallWindowInterface() {
  APLTask::MakeSystemObject = [](APLTask& task) -> std::unique_ptr<SystemObject> {
    return std::make_unique<QwiSystem>(&task);
  };
}

}  // namespace zolt
