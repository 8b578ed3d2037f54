// The host's workspace-file, text, processor, preference and other services
// that the interpreter's supervisor calls use, installed into its table.
#include "host/host_services.h"

namespace zolt {

void install_workspace_services() {}

}  // namespace zolt
