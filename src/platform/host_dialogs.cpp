// The current host's dialogs.
#include "platform/host_dialogs.h"

namespace zolt {

HostDialogs* CurrentHostDialogs() { return dynamic_cast<HostDialogs*>(CurrentHost()); }

}  // namespace zolt
