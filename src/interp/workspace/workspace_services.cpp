// The one table of host services the interpreter calls through.
#include "interp/workspace/workspace_services.h"

namespace zolt {

WorkspaceServices& workspace_services() {
  static WorkspaceServices services{};
  return services;
}

}  // namespace zolt
