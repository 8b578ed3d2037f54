// The GTK host's clipboard: the system clipboard for text, other flavours
// kept beside it in the process.
#pragma once

#include <memory>

#include "platform/scrap.h"

namespace zolt {

// Needs GTK started (gtk_init_check).
std::unique_ptr<HostClipboard> MakeGtkClipboard();

}  // namespace zolt
