// The frame of an X window as its window manager placed it.
#include "wi/core/x_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zolt::test {

// Translates the window's origin to root coordinates, then subtracts the left and top frame
// extents; a failed translation leaves the result empty.
std::optional<std::pair<int, int>> frame_corner(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  std::optional<std::pair<int, int>> corner;
  int x = 0, y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
    // The extents: left, right, top, bottom.
    long left = 0, top = 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, xid, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
      // Xlib hands back format 32 items as longs, even where a long has 64 bits.
      const long* extents = reinterpret_cast<const long*>(data);
      left = extents[0];
      top = extents[2];
    }
    if (data) XFree(data);
    // Extents that could not be read count as 0, giving the window's own corner; origin 25,40 with
    // left 5 and top 20 gives 20,20.
    corner = std::make_pair(x - int(left), y - int(top));
  }
  XCloseDisplay(d);
  return corner;
}

}  // namespace zolt::test
