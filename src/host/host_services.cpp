// Installing the host's services, once per process.
#include "host/host_services.h"

#include <mutex>

namespace zolt {

void install_host_services() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_file_services();
    install_workspace_services();
  });
}

}  // namespace zolt
