// The current host's dialogs, and the extension a save dialog adds.
#include "platform/host_dialogs.h"

namespace zolt {

HostDialogs* CurrentHostDialogs() { return dynamic_cast<HostDialogs*>(CurrentHost()); }

std::string WithExtension(std::string_view path, std::string_view extension) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string out(path);
  if (extension.empty() || name.empty() || name.find('.', 1) != std::string_view::npos) return out;
  out += '.';
  out += extension;
  return out;
}

}  // namespace zolt
