// The GTK host's work area on a real X server: the host keeps it once asked
// for (the answer walks every window of the program), and takes the new
// one when the desktop's work area changes, as a window manager announces
// it on the root window. The test plays the window manager: a check window
// and the root's _NET_SUPPORTED, _NET_CURRENT_DESKTOP and _NET_WORKAREA.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <chrono>
#include <thread>

#include "platform/gtk_host.h"
#include "support/scoped_env.h"
#include "support/xvfbkit.h"

// Xlib's macros (None, Status, ...) after the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <glib.h>

namespace {

using namespace zolt::xvfb;

void set_cardinals(Display* d, Window w, const char* name, Atom type, std::vector<long> values) {
  XChangeProperty(d, w, XInternAtom(d, name, False), type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

TEST(XvfbWorkArea, KeptUntilTheDesktopAnnouncesANewOne) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  zolt::test::ScopedEnv display("DISPLAY", server.display()), backend("GDK_BACKEND", "x11");
  zolt::test::ScopedEnv bridge("NO_AT_BRIDGE", "1");  // no accessibility bus, as the kit's programs run
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  set_cardinals(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {long(check)});
  set_cardinals(d, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {long(check)});
  set_cardinals(d, root, "_NET_SUPPORTED", XA_ATOM,
                {long(XInternAtom(d, "_NET_WORKAREA", False)), long(XInternAtom(d, "_NET_CURRENT_DESKTOP", False))});
  set_cardinals(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, {0});
  set_cardinals(d, root, "_NET_WORKAREA", XA_CARDINAL, {0, 40, 640, 400});
  XSync(d, False);

  std::unique_ptr<zolt::Host> host = zolt::MakeGtkHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->ScreenWorkArea(), zolt::MakeRect(0, 40, 640, 440));

  // The desktop's panel moves: the host takes the new area once the
  // announcement has come in.
  set_cardinals(d, root, "_NET_WORKAREA", XA_CARDINAL, {10, 20, 600, 300});
  XSync(d, False);
  const zolt::Rect moved = zolt::MakeRect(10, 20, 610, 320);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (host->ScreenWorkArea() != moved && std::chrono::steady_clock::now() < until) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(host->ScreenWorkArea(), moved);
  host.reset();
  XCloseDisplay(d);
}

}  // namespace
