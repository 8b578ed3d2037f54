// The frame of an X window as its window manager placed it, the window it
// belongs to, the sizes it asks for, and where windows opened.
#include "support/x_frame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zolt::test {

namespace {

// The window's content on the screen and the decorations around it (left,
// right, top, bottom), read on an open display.
bool read_frame(Display* d, unsigned long xid, FrameRect& content, long extents[4]) {
  int x = 0, y = 0;
  ::Window child = 0;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, xid, &a) ||
      !XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    return false;
  content = FrameRect{x, y, x + a.width, y + a.height};
  extents[0] = extents[1] = extents[2] = extents[3] = 0;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, xid, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const long* e = reinterpret_cast<const long*>(data);
    for (int i = 0; i < 4; ++i) extents[i] = e[i];
  }
  if (data) XFree(data);
  return true;
}

}  // namespace

std::optional<std::pair<int, int>> frame_corner(const std::string& display, unsigned long xid) {
  std::optional<FrameRect> r = frame_rect(display, xid);
  if (!r) return std::nullopt;
  return std::make_pair(r->left, r->top);
}

std::optional<FrameRect> frame_rect(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  std::optional<FrameRect> frame;
  FrameRect c;
  long e[4];
  if (read_frame(d, xid, c, e))
    frame = FrameRect{c.left - int(e[0]), c.top - int(e[2]), c.right + int(e[1]), c.bottom + int(e[3])};
  XCloseDisplay(d);
  return frame;
}

std::optional<WindowSizes> window_sizes(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  std::optional<WindowSizes> sizes;
  XWindowAttributes a;
  XSizeHints hints;
  long supplied = 0;
  if (XGetWindowAttributes(d, xid, &a) && XGetWMNormalHints(d, xid, &hints, &supplied)) {
    sizes = WindowSizes{a.width, a.height, 0, 0};
    if (hints.flags & PMinSize) {
      sizes->least_width = hints.min_width;
      sizes->least_height = hints.min_height;
    }
  }
  XCloseDisplay(d);
  return sizes;
}

unsigned long transient_for(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return 0;
  ::Window parent = 0;
  if (!XGetTransientForHint(d, xid, &parent)) parent = 0;
  XCloseDisplay(d);
  return parent;
}

std::string window_role(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return {};
  std::string role;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, xid, XInternAtom(d, "WM_WINDOW_ROLE", False), 0, 64, False, XA_STRING, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 8)
    role.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  XCloseDisplay(d);
  return role;
}

namespace {

// A window may go between the event that tells of it and the question
// asked of it: the question then fails, and the test goes on.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

OpeningPlaces::OpeningPlaces(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  XSetErrorHandler(ignore_error);
  display_ = d;
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
}

OpeningPlaces::~OpeningPlaces() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

// The top-level windows' geometry as the server reports it, in order: a
// frame made, moved or resized, reparented to the root (a window the
// manager let go of), mapped (where it opened, and the windows inside it),
// unmapped (where it left from) and destroyed.
void OpeningPlaces::take_events() {
  auto* d = static_cast<Display*>(display_);
  XSync(d, False);
  const auto rect = [](int x, int y, int w, int h, int border) {
    return FrameRect{x, y, x + w + 2 * border, y + h + 2 * border};
  };
  // The windows inside a frame (a client window, maybe within a window of
  // the manager's own), when the frame is still there.
  const auto inside = [&](auto& self, ::Window frame, ::Window w, int depth) -> void {
    frame_of_[w] = frame;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (depth > 4 || !XQueryTree(d, w, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) self(self, frame, children[i], depth + 1);
    if (children) XFree(children);
  };
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    switch (e.type) {
      case CreateNotify: {
        const XCreateWindowEvent& c = e.xcreatewindow;
        now_[c.window] = rect(c.x, c.y, c.width, c.height, c.border_width);
        break;
      }
      case ConfigureNotify: {
        const XConfigureEvent& c = e.xconfigure;
        if (c.event == DefaultRootWindow(d)) now_[c.window] = rect(c.x, c.y, c.width, c.height, c.border_width);
        break;
      }
      case ReparentNotify: {
        const XReparentEvent& r = e.xreparent;
        if (r.parent != DefaultRootWindow(d)) break;
        XWindowAttributes a;
        if (XGetWindowAttributes(d, r.window, &a)) now_[r.window] = rect(r.x, r.y, a.width, a.height, a.border_width);
        break;
      }
      case MapNotify: {
        const XMapEvent& m = e.xmap;
        if (m.event != DefaultRootWindow(d)) break;
        if (auto it = now_.find(m.window); it != now_.end()) {
          mapped_[m.window] = it->second;
          unmapped_.erase(m.window);
          inside(inside, m.window, m.window, 0);
        }
        break;
      }
      case UnmapNotify: {
        const XUnmapEvent& u = e.xunmap;
        if (u.event != DefaultRootWindow(d)) break;
        if (auto it = now_.find(u.window); it != now_.end()) unmapped_[u.window] = it->second;
        break;
      }
      case DestroyNotify: now_.erase(e.xdestroywindow.window); break;
      default: break;
    }
  }
}

std::optional<FrameRect> OpeningPlaces::opened(unsigned long xid) {
  if (!display_) return std::nullopt;
  take_events();
  auto frame = frame_of_.find(xid);
  if (frame == frame_of_.end()) return std::nullopt;
  auto it = mapped_.find(frame->second);
  if (it == mapped_.end()) return std::nullopt;
  return it->second;
}

std::optional<FrameRect> OpeningPlaces::closed(unsigned long xid) {
  if (!display_) return std::nullopt;
  take_events();
  auto frame = frame_of_.find(xid);
  if (frame == frame_of_.end()) return std::nullopt;
  auto it = unmapped_.find(frame->second);
  if (it == unmapped_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zolt::test
