// The per-task host variable block, kept in the task's state.
#include "host/task_vars.h"

#include "host/library_loading.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"

namespace zolt {

LoadedLibraries::~LoadedLibraries() {
  for (void* h : handles) host_unload_library(h);
}

HostTaskVars& get_server_side_task_vars() {
  Ws* ws = current_ws();
  if (ws == nullptr || ws->task == nullptr) {
    thread_local HostTaskVars no_task;
    return no_task;
  }
  std::shared_ptr<void>& slot = ws->task->host_vars;
  if (!slot) slot = std::make_shared<HostTaskVars>();
  return *static_cast<HostTaskVars*>(slot.get());
}

}  // namespace zolt
