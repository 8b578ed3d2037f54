// The host's component-file, native-file and host-file services, installed
// into the interpreter's table.
#include "host/host_services.h"

namespace zolt {

void install_file_services() {}

}  // namespace zolt
