// Closing an X window as its close box does.
#include "wi/core/x_close.h"

#include <X11/Xlib.h>

namespace zolt::test {

// Sends the close request over a short-lived connection of its own; true means the event went out,
// not that the window has closed.
bool send_delete(const std::string& display, unsigned long xid) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Format 32 has the payload taken from data.l, as longs.
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, xid, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

}  // namespace zolt::test
