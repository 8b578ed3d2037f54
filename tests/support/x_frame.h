// Where a window manager put an X window's frame: the window's place on the
// screen less the decorations the manager announces (_NET_FRAME_EXTENTS),
// the window it keeps the window above (WM_TRANSIENT_FOR) and the sizes the
// window asks for; kept apart
// from the tests, as Xlib's macros clash with GoogleTest's names.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zolt::test {

// The frame's top-left corner (x, y) on the screen, or nothing when the
// window or the display cannot be read.
std::optional<std::pair<int, int>> frame_corner(const std::string& display, unsigned long xid);

// The frame on the screen, decorations included.
struct FrameRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
std::optional<FrameRect> frame_rect(const std::string& display, unsigned long xid);
// Whether frame `d` is centred on frame `w`, within a few pixels (a
// dialog's decorations are guessed until one has shown).
inline bool centred_on(const FrameRect& d, const FrameRect& w) {
  const auto off = [](int a, int b) { return a > b ? a - b : b - a; };
  return off(d.left + d.right, w.left + w.right) <= 8 && off(d.top + d.bottom, w.top + w.bottom) <= 8;
}

// The window's own size and the least size it asks the window manager for
// (WM_NORMAL_HINTS: what its content needs), width then height.
struct WindowSizes {
  int width = 0, height = 0, least_width = 0, least_height = 0;
};
std::optional<WindowSizes> window_sizes(const std::string& display, unsigned long xid);

// The window `xid` is transient for (0 for none or when it cannot be read).
unsigned long transient_for(const std::string& display, unsigned long xid);

// The role the window gives itself (WM_WINDOW_ROLE; GTK's dialogs name
// their kind there), or "".
std::string window_role(const std::string& display, unsigned long xid);

// Where windows opened and where they went from: watches the screen from its
// making (a connection of its own that hears of every top-level window made,
// moved, mapped and unmapped) and tells where the frame of a window was when
// the window manager last put it on the screen, decorations included, before
// anything moved it, and where it was when it last left the screen (after
// all that moved it while it showed).
class OpeningPlaces {
 public:
  explicit OpeningPlaces(const std::string& display);
  ~OpeningPlaces();
  OpeningPlaces(const OpeningPlaces&) = delete;
  OpeningPlaces& operator=(const OpeningPlaces&) = delete;
  bool watching() const { return display_ != nullptr; }
  // Where the frame of `xid` (a client window) was when it last came on
  // the screen; nothing when it has not come. Asked while the window shows.
  std::optional<FrameRect> opened(unsigned long xid);
  // Where that frame was when it left the screen; nothing while it shows.
  std::optional<FrameRect> closed(unsigned long xid);

 private:
  void take_events();
  void* display_ = nullptr;  // the Xlib Display (Xlib's names stay out of the tests)
  std::map<unsigned long, FrameRect> now_;      // top-level windows where they are
  std::map<unsigned long, FrameRect> mapped_;   // where they were when mapped
  std::map<unsigned long, FrameRect> unmapped_;  // and when unmapped
  std::map<unsigned long, unsigned long> frame_of_;  // a window's frame when it last mapped
};

}  // namespace zolt::test
