// The GTK host: each window a GtkWindow whose content is one drawing area
// showing the window's pixels; GDK events become event records; pop-up
// menus are GtkMenus, and the dialogs GTK's own (gtk_dialogs.h). Only the
// implementations of these two include GTK.
#pragma once

#include <memory>

#include "platform/host.h"

namespace zolt {

// The GTK host, or null when no display can be opened.
std::unique_ptr<Host> MakeGtkHost();

}  // namespace zolt
