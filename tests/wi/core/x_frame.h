// Where a window manager put an X window's frame: the window's place on the
// screen less the decorations the manager announces (_NET_FRAME_EXTENTS);
// kept apart from the tests, as Xlib's macros clash with GoogleTest's names.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace zolt::test {

// The frame's top-left corner (x, y) on the screen, or nothing when the
// window or the display cannot be read.
std::optional<std::pair<int, int>> frame_corner(const std::string& display, unsigned long xid);

}  // namespace zolt::test
