// The host: what windows and events stand on. Two hosts share this
// interface: the off-screen host (windows are pixel maps, events are
// injected; every unit test uses it) and the GTK host (real windows).
// Hosts keep the event queue, the window order, activation and update
// regions alike; they differ in where events come from and how pixels are
// shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/port.h"

namespace zolt {

enum class WindowKind {
  kDocument,     // title bar, close box, resizable as asked
  kModalDialog,  // modal, no close box
  kMovableModal,
  kFloating,     // utility window above documents
  kPlain,        // no decoration
};

struct WindowSpec {
  WindowKind kind = WindowKind::kDocument;
  std::string title;
  Rect bounds;  // content rectangle, global
  bool closeBox = true;
  bool resizable = true;
  bool zoomBox = true;
  bool visible = false;
  bool menuBar = true;  // a document window with the program's menu bar
};

class Host;
class HostClipboard;
class WebViewSystem;

// The cursor shapes a host shows.
enum HostCursor : int {
  kCursorArrow = 0, kCursorIBeam = 1, kCursorCross = 2, kCursorWatch = 4, kCursorHand = 5, kCursorNo = 6,
  kCursorHelp = 7, kCursorResizeEW = 8, kCursorResizeNS = 9, kCursorMove = 10, kCursorResizeNESW = 11,
  kCursorResizeNWSE = 12, kCursorUpArrow = 13, kCursorDrag = 14, kCursorNoDrop = 15, kCursorSplitH = 16,
  kCursorSplitV = 17,
};

// The menu bar as the host shows it: a copy of the application's menus with
// their current states. Menus not in the bar are submenus, which items name
// by id.
struct HostMenuItem {
  std::string text;
  bool enabled = true;
  bool separator = false;
  uint16_t mark = 0;  // a character shown beside the item, 0 for none
  char32_t key = 0;   // key equivalent, shown with the command modifier
  int16_t submenu = 0;
  bool operator==(const HostMenuItem&) const = default;
};
struct HostMenu {
  int16_t id = 0;
  std::string title;
  bool enabled = true;
  bool inBar = true;
  std::vector<HostMenuItem> items;
  bool operator==(const HostMenu&) const = default;
};
// Whether two menu bars differ only in states and texts (the host can then
// update the menus it shows in place).
bool SameMenuShape(const std::vector<HostMenu>& a, const std::vector<HostMenu>& b);
// Whether two menu bars show the same menus in the bar, with the same
// titles and states (their items aside).
bool SameMenuTitles(const std::vector<HostMenu>& a, const std::vector<HostMenu>& b);

class HostWindow {
 public:
  HostWindow(Host& host, const WindowSpec& spec);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  virtual ~HostWindow();

  Host& host() { return host_; }
  GrafPort& port() { return *port_; }
  const WindowSpec& spec() const { return spec_; }
  WindowKind kind() const { return spec_.kind; }

  virtual void Show();
  virtual void Hide();
  bool IsVisible() const { return visible_; }
  // Brings to the front and activates.
  void Select();
  // Raises the window on the screen (the GTK host's part of Select).
  virtual void Raise() {}
  // In front, without the keyboard (the window waits for it).
  virtual void RaiseWithoutKeys() {}
  // Sends the window behind all others; when it was active, the window
  // now in front becomes active.
  void SendBehind();
  // Lowers the window on the screen (the GTK host's part of SendBehind).
  virtual void Lower() {}
  // Highlighted as an active window is drawn, or not (HiliteWindow).
  virtual void Hilite(bool on) { hilited_ = on; }
  bool IsHilited() const { return hilited_; }
  // Collapsed (minimised) windows stay visible but show no content.
  virtual void Collapse(bool collapse) { collapsed_ = collapse; }
  bool IsCollapsed() const { return collapsed_; }
  // The close box and resizing the decorations offer.
  virtual void SetDecorations(bool closeBox, bool resizable);
  // The window with its decorations (global); the off-screen host's windows
  // have a title bar of kTitleBarHeight and a one-pixel border.
  static constexpr int kTitleBarHeight = 22;
  virtual Rect StructureBounds() const;
  bool IsActive() const;
  virtual void SetTitle(std::string_view utf8);
  const std::string& title() const { return spec_.title; }
  // The mark of a window whose contents are not saved (SetWindowModified);
  // the GTK host shows it after the title.
  virtual void SetModified(bool modified) { modified_ = modified; }
  bool IsModified() const { return modified_; }
  // Moves and resizes the content (global coordinates); pixels that still fit
  // stay, the rest is white and to be updated.
  virtual void SetContentBounds(const Rect& global);
  Rect ContentBounds() const { return spec_.bounds; }
  Point global_origin() const { return MakePoint(spec_.bounds.left, spec_.bounds.top); }

  // The update region, in port-local coordinates as the calls take them.
  void InvalRect(const Rect& local);
  void InvalRgn(const Region& local);
  void ValidRect(const Rect& local);
  bool NeedsUpdate() const { return !update_.empty(); }
  // Restricts drawing to the update region and empties it; EndUpdate ends.
  void BeginUpdate();
  void EndUpdate();
  // The update region in content pixels (0, 0 at the content's top-left).
  const Region& update_region() const { return update_; }

  // Shows changed pixels (the GTK host repaints, the off-screen host has
  // nothing to do).
  virtual void Flush() {}
  // The native window id (an X window), 0 when there is none.
  virtual uint64_t native_id() const { return 0; }
  // Puts a widget of the host's toolkit (a web view) over the content at a
  // frame in content coordinates, shown; false for a host without them.
  // The widget then moves, shows, hides and leaves through the code that
  // made it (gtk_native_view.h on the GTK host).
  virtual bool AddNativeView(void* /*widget*/, const Rect& /*frame*/) { return false; }
  // A document window shows a menu bar, or not; the content keeps its size
  // (hosts that draw no menu bar only note it).
  virtual void ShowMenuBar(bool shown) {
    if (spec_.kind == WindowKind::kDocument) menu_bar_shown_ = shown;
  }
  bool ShowsMenuBar() const { return menu_bar_shown_; }
  // The window's own menu bar: the menus the window has when it is the
  // active one, each window showing its own. Set again with other states or
  // texts, the shown menus change in place.
  virtual void SetMenuBar(std::vector<HostMenu> menus) { menus_ = std::move(menus); }
  const std::vector<HostMenu>& menu_bar() const { return menus_; }

  // The window this one belongs to, as a dialog belongs to the window it
  // opened over: the desktop keeps it above that window (the GTK host makes
  // it transient for it). Null for none; a parent that goes leaves none.
  virtual void SetParent(HostWindow* parent) { parent_ = parent; }
  HostWindow* parent() const { return parent_; }

  // Modal: while shown it alone takes the user's clicks and keys among the
  // program's windows (the GTK host makes it a GTK modal window, so that a
  // modal window opened over another modal one takes the input from it).
  // A window of a modal kind starts modal; any window may be made so.
  virtual void SetModal(bool modal) { modal_ = modal; }
  bool IsModal() const { return modal_; }

  // The framework object of this window.
  void* refCon = nullptr;

 protected:
  // Called when the host's own decorations changed the bounds.
  void bounds_changed(const Rect& global);
  Host& host_;
  WindowSpec spec_;
  std::unique_ptr<GrafPort> port_;
  bool visible_ = false;
  bool collapsed_ = false;
  bool hilited_ = false;
  bool modified_ = false;
  Region update_;
  bool updating_ = false;
  bool menu_bar_shown_ = false;
  std::vector<HostMenu> menus_;
  HostWindow* parent_ = nullptr;
  bool modal_ = false;
};

class Host {
 public:
  Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host();

  virtual std::unique_ptr<HostWindow> NewWindow(const WindowSpec& spec) = 0;
  // The next event; false (a null event) when none came within sleepTicks.
  // Changed pixels are shown first; update events come when nothing else is
  // waiting.
  bool WaitNextEvent(EventRecord& e, uint32_t sleepTicks);
  // Adds an event at the end of the queue.
  void PostEvent(const EventRecord& e);
  // For long work that holds the event loop, a look at the user's
  // interrupts: the platform's waiting events come into the queue without
  // a wait (as the loop takes them; a menu that opens meanwhile is brought
  // up to date as always), then the queued events `take` answers true for
  // (having acted on them) leave the queue; the others stay, in order, for
  // the loop.
  void TakeWaitingEvents(const std::function<bool(const EventRecord&)>& take);
  // True while an event or an update is waiting.
  bool EventAvail() const;
  // The same once the platform's new events (and a web engine's reports)
  // have been taken in: what a user's typing would leave time for.
  bool EventWaiting();
  // True while the button is down and no mouse-up is waiting.
  virtual bool StillDown();
  // Removes a waiting mouse-up and returns false; true while none is there.
  bool WaitMouseUp();
  // Takes the waiting mouse-up, if any, with its position (global).
  bool TakeMouseUp(Point* where);
  // Lets time pass in a loop that follows the mouse.
  virtual void TrackingPause() {}
  // Shows the changed pixels of every window.
  void FlushWindows();
  virtual uint32_t TickCount() const = 0;
  virtual Point GetMouse() const { return mouse_; }
  // The modifier keys held, as the latest mouse or key event had them.
  uint16_t KeyModifiers() const { return modifiers_; }
  virtual bool Button() const { return button_; }
  virtual void SysBeep() { ++beeps_; }
  int beeps() const { return beeps_; }
  virtual Rect ScreenBounds() const { return MakeRect(0, 0, 1024, 768); }
  // The part of the screen where windows may be placed (without panels and
  // docks); the whole screen where the host knows of none.
  virtual Rect ScreenWorkArea() const { return ScreenBounds(); }
  // Ticks within which a second click counts as a double click.
  virtual uint32_t GetDblTime() const { return 30; }
  // Cursor shapes by number (HostCursor); other numbers show the arrow.
  virtual void SetCursor(int shape) { cursor_ = shape; }
  int cursor() const { return cursor_; }
  // The clipboard this host provides (the system's); null: the clipboard's
  // flavours are kept in the process (UScrap).
  virtual HostClipboard* Clipboard() { return nullptr; }
  // The web engine whose views this host's windows hold (web_view.h); null
  // for none.
  virtual WebViewSystem* WebViews() { return nullptr; }
  // Hides the pointer until the mouse next moves (while typing).
  virtual void ObscureCursor() { obscured_ = true; }
  bool cursor_obscured() const { return obscured_; }
  // The active window's menu bar as the application has it (the one its
  // key equivalents choose from); each window shows its own
  // (HostWindow::SetMenuBar), and a chosen item comes as a menuSelectEvt
  // of that window.
  void SetMenuBar(std::vector<HostMenu> menus) { menus_ = std::move(menus); }
  const std::vector<HostMenu>& menu_bar() const { return menus_; }
  // Called just before a menu of a window's bar opens (null: a bar of the
  // host's own), so that its states can be made current (the application
  // sets that window's bar again from it).
  std::function<void(HostWindow*)> menu_opening;
  // Called as a dialog of the host's own (a file chooser, the page-setup or
  // print dialog) opens, with its frame (global, the desktop's decorations
  // included) as placed over the window it belongs to: the top the frame
  // takes (the environment keeps dialogs off its sessions' title and menu
  // bars). Null: where placed.
  std::function<int(const Rect& frame)> dialog_opening;

  // Whether a person is there to answer a modal window. The off-screen host
  // has nobody: a modal loop that has no event for a while takes the
  // window's cancel or default answer there (LApplication::ProcessModalEvent).
  virtual bool Attended() const { return true; }

  // Ends a running loop: WaitNextEvent returns at once from now on.
  void Quit() { quit_ = true; }
  // From any thread: a WaitNextEvent sleeping for events returns now with
  // a null event (the idle time it gives serves what woke it), as does the
  // next one when none sleeps.
  void Wake() noexcept {
    woken_.store(true);
    WakePump();
  }
  bool quitting() const { return quit_; }

  // Keys stay where the user types them. A window the program brings to
  // the front (Select) while the user is typing into the active window,
  // that is within kTypingPauseTicks of the last key typed there or while
  // the program holds keys typed ahead (keys_typed_ahead), shows in front
  // without the keyboard; it takes the keyboard once the typing has paused
  // that long with nothing held, or at once when the user clicks it. A
  // window the user brings forward (during a click, a key or a menu choice)
  // takes the keyboard at once.
  static constexpr uint32_t kTypingPauseTicks = 60;
  std::function<bool()> keys_typed_ahead;
  // Whether the host follows the typing so: a real desktop does; the
  // off-screen host, whose keys come from a test without time passing, only
  // when told (set_follows_typing).
  bool follows_typing() const { return follows_typing_; }
  void set_follows_typing(bool on) { follows_typing_ = on; }
  // The window waiting for the keyboard (null for none).
  HostWindow* WaitingForKeys() const { return waiting_for_keys_; }
  // The user gave the keyboard to a window (the desktop's focus, a menu
  // opened): no window waits for it any more.
  void StopWaitingForKeys() { waiting_for_keys_ = nullptr; }
  // Around the handling of an event from the user.
  void BeginUserEvent() { ++user_events_; }
  void EndUserEvent() { --user_events_; }
  // Whether a window brought forward now would show without the keyboard.
  bool KeysStayElsewhere(const HostWindow* w) const;
  // While one is held, a window brought forward shows in front without the
  // keyboard and does not wait for it, whatever the typing: the window the
  // user is in keeps it (the session, as a window opens while it waits for
  // a line). The window takes the keyboard when the user clicks it, or
  // when the program brings it forward again.
  class KeysStay {
   public:
    explicit KeysStay(Host* host) : host_(host) {
      if (host_) ++host_->keys_stay_;
    }
    ~KeysStay() {
      if (host_) --host_->keys_stay_;
    }
    KeysStay(const KeysStay&) = delete;
    KeysStay& operator=(const KeysStay&) = delete;

   private:
    Host* host_;
  };

  // Windows front to back (visible ones only).
  std::vector<HostWindow*> Windows() const;
  HostWindow* FrontWindow() const;
  HostWindow* ActiveWindow() const { return active_; }
  // The visible window whose content holds a global point.
  HostWindow* FindWindow(Point global) const;

 protected:
  friend class HostWindow;
  // Moves platform events into the queue, waiting up to ms milliseconds
  // when block is set and nothing is there.
  virtual void Pump(uint32_t ms, bool block) = 0;
  // Ends a blocking Pump of another thread's (Wake): its wait also ends
  // when `woken_` is set.
  virtual void WakePump() noexcept {}
  // Whether the mouse position and button follow events as they are
  // posted (a real host) or as they are taken (the off-screen host).
  virtual bool track_mouse_on_post() const { return true; }
  void track_mouse(const EventRecord& e);
  // An event taken from the queue to be handled: the off-screen host
  // follows the mouse from it; a desktop host, which followed it when it
  // was posted, takes only the modifiers of a key or a click.
  void took(const EventRecord& e);
  void add_window(HostWindow* w);
  void remove_window(HostWindow* w);
  void bring_to_front(HostWindow* w);
  void send_to_back(HostWindow* w);
  void activate(HostWindow* w);
  void post_activate(HostWindow* w, bool on);
  // The window waiting for the keyboard takes it once the typing paused
  // (not while the user is in a menu).
  void hand_over_keys();
  // The window that waited is given the keyboard: at once here; a desktop
  // host asks the desktop and activates the window once the desktop says it
  // has the keyboard.
  virtual void give_keys(HostWindow* w);
  virtual bool menu_in_use() const { return false; }

  std::deque<EventRecord> queue_;
  std::vector<HostWindow*> windows_;  // front first, hidden ones too
  HostWindow* active_ = nullptr;
  Point mouse_;
  bool button_ = false;
  uint16_t modifiers_ = 0;
  int beeps_ = 0;
  int cursor_ = 0;
  bool obscured_ = false;
  bool quit_ = false;
  std::atomic<bool> woken_{false};
  std::vector<HostMenu> menus_;
  HostWindow* typed_into_ = nullptr;  // the window of the last key typed
  uint32_t typed_at_ = 0;             // and its tick
  HostWindow* waiting_for_keys_ = nullptr;
  int user_events_ = 0;
  int keys_stay_ = 0;  // KeysStay held
  bool follows_typing_ = true;
};

// The host the program runs on.
Host* CurrentHost();
void SetCurrentHost(Host* host);
// Ticks of the current host (sixtieths of a second).
uint32_t TickCount();
// The modifier keys held now (no button or activation bits).
uint16_t GetCurrentKeyModifiers();
// Hides the pointer until the mouse moves.
void ObscureCursor();

}  // namespace zolt
