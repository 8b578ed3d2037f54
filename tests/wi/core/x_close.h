// Asks an X window to close as a window manager's close box does: a
// WM_DELETE_WINDOW message (kept apart from the tests: Xlib's macros clash
// with GoogleTest's names).
#pragma once

#include <string>

namespace zolt::test {

bool send_delete(const std::string& display, unsigned long xid);

}  // namespace zolt::test
