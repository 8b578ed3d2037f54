// The one table of host file services the interpreter calls through.
#include "interp/files/file_services.h"

namespace zolt {

FileServices& file_services() {
  static FileServices services{};
  return services;
}

}  // namespace zolt
