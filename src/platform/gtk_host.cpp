// The GTK host: windows, drawing of their pixels, and GDK events turned
// into event records for the queue.
#include "platform/gtk_host.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/gst_media.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_native_view.h"
#include "platform/gtk_web_view.h"
#include "platform/host_dialogs.h"
#include "platform/gtk_clipboard.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/text.h"

namespace zolt {

namespace {

class GtkHost;

uint16_t modifiers_of(guint state) {
  uint16_t m = 0;
  if (state & GDK_SHIFT_MASK) m |= shiftKey;
  if (state & GDK_LOCK_MASK) m |= alphaLock;
  if (state & GDK_CONTROL_MASK) m |= cmdKey;
  if (state & GDK_MOD1_MASK) m |= optionKey;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) m |= controlKey;
  if (!(state & GDK_BUTTON1_MASK)) m |= btnState;
  return m;
}

// What a window's GTK side is made of, kept for reuse by the host once the
// window is gone.
struct GtkShell {
  WindowKind kind;
  GtkWidget* window;
  GtkWidget* box;
  GtkWidget* overlay;
  GtkWidget* area;
  GtkIMContext* im;
};

void FreeShell(const GtkShell& shell) {
  gtk_im_context_set_client_window(shell.im, nullptr);
  g_object_unref(shell.im);
  gtk_widget_destroy(shell.window);
  g_object_unref(shell.window);
}

// The frame around a window's content, each side's width.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class GtkHostWindow : public HostWindow {
 public:
  using Insets = FrameInsets;
  GtkHostWindow(GtkHost& host, const WindowSpec& spec);
  ~GtkHostWindow() override;

  void Show() override;
  void Hide() override;
  void Raise() override;
  void RaiseWithoutKeys() override;
  void Lower() override;
  void Collapse(bool collapse) override;
  void SetDecorations(bool closeBox, bool resizable) override;
  Rect StructureBounds() const override;
  void SetTitle(std::string_view utf8) override;
  void SetModified(bool modified) override;
  void SetContentBounds(const Rect& global) override;
  void SetModal(bool modal) override {
    HostWindow::SetModal(modal);
    gtk_window_set_modal(GTK_WINDOW(window_), modal);
  }
  // Transient for the parent's GtkWindow.
  void SetParent(HostWindow* parent) override {
    HostWindow::SetParent(parent);
    gtk_window_set_transient_for(GTK_WINDOW(window_),
                                 parent ? GTK_WINDOW(static_cast<GtkHostWindow*>(parent)->window_) : nullptr);
  }
  void Flush() override;
  uint64_t native_id() const override;
  bool AddNativeView(void* widget, const Rect& frame) override;
  void ShowMenuBar(bool shown) override;
  void SetMenuBar(std::vector<HostMenu> menus) override;
  void set_cursor(GdkCursor* c) {
    if (GdkWindow* gw = gtk_widget_get_window(area_)) gdk_window_set_cursor(gw, c);
  }
  GtkWidget* gtk_window() const { return window_; }
  // The GDK window the content draws in: the toplevel's own (the content
  // has no window of its own: every GDK window makes opening and closing
  // any other cost a little more), and the content's offset in it.
  GdkWindow* content_window() const { return gtk_widget_get_window(area_); }
  Point content_offset() const {
    GtkAllocation a;
    gtk_widget_get_allocation(area_, &a);
    return MakePoint(a.x, a.y);
  }
  // The menu bar of a document window, showing the window's own menus
  // (SetMenuBar): its bar holds the menus' titles only, and the menus below
  // them are built from the window's menus when the user opens the bar and
  // dropped again once it has closed, so that a window costs a few widgets
  // however many are open, and a change touches only the bar in use.
  // build_menu_bar makes the titles anew, update_menu_bar changes their
  // states and texts (and those of the open menus) in place.
  void build_menu_bar(const std::vector<HostMenu>& menus);
  void update_menu_bar(const std::vector<HostMenu>& menus);
  // The menus below the titles: built from the model (once per opening),
  // and dropped.
  void ensure_menus();
  void drop_menus();
  bool menus_built() const { return menus_built_; }
  // The bar made again from the window's menus now, or, while GTK is inside
  // one of its menus' signals or one of them is open (GTK holds its titles
  // and menus then), once that has ended.
  void remake_menu_bar();
  // The items of the bar's menus made again inside the menus GTK has (the
  // titles stay: GTK may be inside one's signal).
  void refill_menus(const std::vector<HostMenu>& menus);

 private:
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_size(GtkWidget*, GdkRectangle* a, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer self);
  static void on_commit(GtkIMContext*, const gchar* text, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent* e, gpointer self);
  static gboolean on_menu_press(GtkWidget*, GdkEvent*, gpointer self);
  static void on_menu_closed(GtkMenuShell*, gpointer self);
  static gboolean on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* at, gpointer self);
  void make_shell();
  bool can_be_kept() const;
  static void on_menu_select(GtkMenuItem*, gpointer self);
  static void on_menu_item(GtkMenuItem* item, gpointer self);
  void refresh_origin();
  // The title as GTK shows it: with " *" while the window is modified.
  void show_title();
  int menu_bar_height() const;
  // Not given its menus yet, in a program that has menus (the active
  // window's bar has some).
  bool awaits_menus() const;
  void make_menu_bar();
  // The window's height follows the bar's, the content keeping its size.
  void fit_to_bar(int before);
  // A window the user cannot resize asks for its content size exactly (GTK
  // gives such a window the size its content requests).
  void request_fixed_size();
  // Moves the window so that its content's top left lands on (left, top):
  // the desktop places a window by its frame's corner, above the menu bar
  // and the title bar (the frame is kept on the screen).
  void move_content_to(int left, int top);
  // The frame around the content: the desktop's decorations and the menu
  // bar. Known once the window shows; before, the decorations last seen on
  // a window of its kind, so that where the form layer puts the frame
  // (StructureBounds) and where the window is moved agree.
  std::optional<Insets> shown_insets() const;
  Insets frame_insets() const;
  // Once the window shows: its frame moved again to where it was asked to
  // be when the desktop placed it elsewhere (a desktop may place a new
  // window by its own rules), at most twice.
  void check_placement();
  GtkWidget* build_menu(const std::vector<HostMenu>& menus, const HostMenu& m, int depth);

  GtkHost& gtk_host_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menubar_ = nullptr;  // document windows only
  // The content: the drawing area, with native views over it.
  GtkWidget* overlay_ = nullptr;
  GtkWidget* area_ = nullptr;
  std::vector<std::pair<int16_t, GtkWidget*>> menu_titles_;
  std::multimap<std::pair<int16_t, int16_t>, GtkWidget*> menu_items_;
  // The input method of keys typed without Ctrl, Alt or Super (dead keys,
  // compose sequences, the desktop's input methods): its committed text
  // arrives as key-down events of the key that finished it.
  GtkIMContext* im_ = nullptr;
  EventRecord im_key_;
  bool maximized_ = false;
  bool menus_built_ = false;
  bool menus_given_ = false;  // SetMenuBar was called
  // Shown where the desktop placed it (from its map to its unmap): its
  // frame is known.
  bool placed_ = false;
  // The frame's corner last asked for, until the window shows there.
  std::optional<Point> asked_frame_;
  // The content's size (h wide, v high) as GTK laid it out before the window
  // was shown again, until it maps.
  std::optional<Point> old_layout_;
  int placement_checks_ = 0;
};

class GtkHost : public Host, public HostDialogs {
 public:
  GtkHost() : start_(std::chrono::steady_clock::now()) {}
  ~GtkHost() override {
    unwatch_work_area();
    for (const GtkShell& shell : shells_) FreeShell(shell);
  }
  // The GTK side of a window gone, hidden, for the next window of its kind
  // (the latest kept is taken first); while the program is idle, all but a
  // few are freed (Pump).
  std::optional<GtkShell> take_shell(WindowKind kind) {
    for (auto it = shells_.rbegin(); it != shells_.rend(); ++it) {
      if (it->kind != kind) continue;
      GtkShell shell = *it;
      shells_.erase(std::next(it).base());
      return shell;
    }
    return std::nullopt;
  }
  void keep_shell(const GtkShell& shell) { shells_.push_back(shell); }
  std::unique_ptr<HostWindow> NewWindow(const WindowSpec& spec) override {
    auto w = std::make_unique<GtkHostWindow>(*this, spec);
    if (spec.visible) w->Show();
    return w;
  }
  uint32_t TickCount() const override {
    auto d = std::chrono::steady_clock::now() - start_;
    return uint32_t(std::chrono::duration_cast<std::chrono::microseconds>(d).count() * 60 / 1000000) + 1;
  }
  void SysBeep() override {
    Host::SysBeep();
    gdk_display_beep(gdk_display_get_default());
  }
  Rect ScreenBounds() const override {
    GdkRectangle r{0, 0, 1024, 768};
    GdkMonitor* m = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!m) m = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (m) gdk_monitor_get_geometry(m, &r);
    return MakeRect(r.x, r.y, r.x + r.width, r.y + r.height);
  }
  // The work area is kept once asked for: GDK's answer walks every window
  // of the program (to see whether one fills the screen), which would make
  // placing a window cost more the more are open. It is asked for again
  // after the desktop's work area, the monitors or a window's full-screen
  // state changed.
  Rect ScreenWorkArea() const override {
    if (workarea_known_) return workarea_;
    // Watched before it is read, so that no change in between is missed.
    const bool watched = const_cast<GtkHost*>(this)->watch_work_area();
    GdkRectangle r{0, 0, 1024, 768};
    GdkMonitor* m = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!m) m = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (!m) return ScreenBounds();
    gdk_monitor_get_workarea(m, &r);
    workarea_ = MakeRect(r.x, r.y, r.x + r.width, r.y + r.height);
    workarea_known_ = watched;
    return workarea_;
  }
  void forget_work_area() { workarea_known_ = false; }
  // The desktop's decorations last seen around a shown window of a kind
  // (without its menu bar); before any, those the window manager says it
  // will give one, else a title bar and a thin border.
  GtkHostWindow::Insets decorations(WindowKind kind, bool resizable) const {
    auto it = decorations_.find(kind);
    if (it != decorations_.end()) return it->second;
    if (kind == WindowKind::kPlain || !window_manager_runs()) return {};
    const std::pair<WindowKind, bool> asked{kind, resizable};
    auto said = said_decorations_.find(asked);
    if (said == said_decorations_.end())
      said = said_decorations_.emplace(asked, ask_decorations(kind, resizable)).first;
    if (said->second) return *said->second;
    return {1, HostWindow::kTitleBarHeight, 1, 1};
  }
  void seen_decorations(WindowKind kind, const GtkHostWindow::Insets& insets) { decorations_[kind] = insets; }
  bool knows_decorations(WindowKind kind) const { return decorations_.count(kind) != 0; }
  // The height of a menu bar with titles, measured once.
  int nominal_bar_height() const {
    if (nominal_bar_ < 0) {
      GtkWidget* bar = g_object_ref_sink(gtk_menu_bar_new());
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label("Menu"));
      gtk_widget_show_all(bar);
      gint min = 0, nat = 0;
      gtk_widget_get_preferred_height(bar, &min, &nat);
      nominal_bar_ = nat;
      gtk_widget_destroy(bar);
      g_object_unref(bar);
    }
    return nominal_bar_;
  }
  // Whether a window manager (one that says so, as desktops' do) puts
  // frames around the windows.
  static bool window_manager_runs() {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gdk_screen_get_default();
    if (screen && GDK_IS_X11_SCREEN(screen))
      return std::string_view(gdk_x11_screen_get_window_manager_name(screen)) != "unknown";
#endif
    return true;
  }
  uint32_t GetDblTime() const override {
    gint ms = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
    return uint32_t(ms) * 60 / 1000;
  }
  void SetCursor(int shape) override;
  // The pointer disappears until the mouse moves, when the cursor is set
  // again for the pane under it.
  void ObscureCursor() override {
    Host::ObscureCursor();
    GdkCursor* none = gdk_cursor_new_from_name(gdk_display_get_default(), "none");
    for (auto* w : windows_) static_cast<GtkHostWindow*>(w)->set_cursor(none);
    if (none) g_object_unref(none);
  }
  HostClipboard* Clipboard() override {
    if (!clipboard_) clipboard_ = MakeGtkClipboard();
    return clipboard_.get();
  }
  WebViewSystem* WebViews() override { return GtkWebViewSystem(); }

  void TrackingPause() override {
    g_usleep(5000);
    FlushWindows();
    Pump(0, false);
  }
  void post(const EventRecord& e) { PostEvent(e); }
  void set_modifiers(uint16_t m) { modifiers_ = m; }
  // Whether GTK is inside the signal of a menu about to open: the bar's
  // titles are then made again only once it has returned.
  bool in_menu_signal() const { return in_menu_signal_; }
  void rebuild_later(GtkHostWindow* w) {
    if (std::find(rebuild_.begin(), rebuild_.end(), w) == rebuild_.end()) rebuild_.push_back(w);
  }
  bool menu_in_use() const override { return !open_.empty(); }
  // Windows whose menus are built (open, or closed and not yet dropped).
  void menus_opened(GtkHostWindow* w) {
    if (std::find(open_.begin(), open_.end(), w) == open_.end()) open_.push_back(w);
  }
  void menus_closed(GtkHostWindow* w) { closed_.push_back(w); }
  void forget_menus(GtkHostWindow* w) {
    open_.erase(std::remove(open_.begin(), open_.end(), w), open_.end());
    closed_.erase(std::remove(closed_.begin(), closed_.end(), w), closed_.end());
    rebuild_.erase(std::remove(rebuild_.begin(), rebuild_.end(), w), rebuild_.end());
  }
  int32_t PopUpMenu(const HostMenu& menu, const std::vector<HostMenu>& submenus, Point global,
                    int16_t item) override;
  FileDialogReply RunFileDialog(const FileDialogRequest& request) override {
    return gtk_dialogs::RunFileDialog(parent(), request);
  }
  bool RunColourDialog(RGBColor& colour, Point topLeft, std::string_view prompt) override {
    return gtk_dialogs::RunColourDialog(parent(), colour, topLeft, prompt);
  }
  bool RunPageSetupDialog(PMPageFormat& format) override { return gtk_dialogs::RunPageSetupDialog(parent(), format); }
  bool RunPrintDialog(PMPageFormat& format, PrintDestination& destination) override {
    return gtk_dialogs::RunPrintDialog(parent(), format, destination);
  }
  PMPageFormat DefaultPageFormat() override { return gtk_dialogs::DefaultPageFormat(); }
  bool CanPrint(const PrintDestination& destination) override { return gtk_dialogs::CanPrint(destination); }
  bool SendPrintJob(std::vector<uint8_t> pdf, int, PrintDestination& destination, const std::string& title,
                    std::string& problem) override {
    return gtk_dialogs::SendPrintJob(std::move(pdf), destination, title, problem);
  }
  // A menu of the window's bar is about to open: its states are brought up
  // to date.
  void menu_opens(GtkHostWindow* w) {
    if (in_menu_signal_ || !menu_opening) return;
    in_menu_signal_ = true;
    menu_opening(w);
    in_menu_signal_ = false;
  }
  // The desktop may keep the keyboard where the user put it after the
  // typing this hand-over waited for (an X server refuses a focus change
  // older than the last one): the window becomes active only when the
  // desktop gives it the keyboard (set_active), so that the program never
  // takes one window for active while the keys go to another.
  void give_keys(HostWindow* w) override { w->Raise(); }
  // The keys held down, by hardware code: one keyboard for all the
  // program's windows. A key comes up in whichever window GTK gives its
  // release to (a modal dialog that opened on its press takes the release
  // through its grab), so that the next press of it is a new key, not a
  // repeat (a repeat starts no menu command). Whether the key was held.
  bool key_pressed(guint16 code) { return !keys_down_.insert(code).second; }
  void key_released(guint16 code) { keys_down_.erase(code); }
  // The last press of a mouse button on a window's content: the trigger of
  // a pop-up menu the program shows for that click, so that GTK's menu
  // takes the click's release for the end of the click that opened it (a
  // quick one) rather than for a choice or a click outside.
  void button_pressed(const GdkEvent* e) { last_press_.reset(gdk_event_copy(e)); }
  void set_active(HostWindow* w, bool on) {
    if (on) {
      // Keys that came up while another program had the keyboard were
      // never seen to come up.
      keys_down_.clear();
      // The desktop gave this window the keyboard: the user's choice.
      if (WaitingForKeys() != w) StopWaitingForKeys();
      bring_to_front(w);
      activate(w);
    } else if (active_ == w) {
      post_activate(w, false);
      active_ = nullptr;
    }
  }

 protected:
  // GLib's own wake-up of the loop's poll, safe from any thread.
  void WakePump() noexcept override { g_main_context_wakeup(nullptr); }
  void Pump(uint32_t ms, bool block) override {
    // Menus that closed since the last pass are dropped (after the item
    // chosen, if any, has been activated).
    std::vector<GtkHostWindow*> closed;
    closed.swap(closed_);
    for (GtkHostWindow* w : closed) {
      w->drop_menus();
      open_.erase(std::remove(open_.begin(), open_.end(), w), open_.end());
    }
    // Bars that changed while one of their menus was in use.
    std::vector<GtkHostWindow*> rebuild;
    rebuild.swap(rebuild_);
    for (GtkHostWindow* w : rebuild) w->remake_menu_bar();
    if (!block) {
      // A look without waiting (the loop of a busy program) asks the display
      // at most every kPollInterval: each look costs a round of calls to the
      // X connection, which would otherwise cost more than the work between.
      const auto now = std::chrono::steady_clock::now();
      if (now - last_poll_ < kPollInterval) return;
      last_poll_ = now;
    }
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (!block || !queue_.empty()) return;
    // Idle: the windows kept beyond a few are freed, some at a time, the
    // events looked at between.
    if (shells_.size() > kShellsKept) {
      for (int i = 0; i < kShellsFreedAtOnce && shells_.size() > kShellsKept; ++i) {
        FreeShell(shells_.front());
        shells_.erase(shells_.begin());
      }
      ms = 0;
    }
    bool fired = false;
    guint id = g_timeout_add(ms, [](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }, &fired);
    while (!fired && queue_.empty() && !quit_ && !woken_.load()) gtk_main_iteration_do(TRUE);
    if (!fired) g_source_remove(id);
  }

 private:
  // The GtkWindow dialogs belong to: the active window's, else the front
  // one's.
  void* parent() const {
    HostWindow* w = ActiveWindow() ? ActiveWindow() : FrontWindow();
    return w ? static_cast<GtkHostWindow*>(w)->gtk_window() : nullptr;
  }
  std::chrono::steady_clock::time_point start_;
  static constexpr std::chrono::milliseconds kPollInterval{2};
  static constexpr std::size_t kShellsKept = 8;
  static constexpr int kShellsFreedAtOnce = 8;
  std::vector<GtkShell> shells_;
  std::chrono::steady_clock::time_point last_poll_;
  std::unique_ptr<HostClipboard> clipboard_;
  bool in_menu_signal_ = false;
  std::vector<GtkHostWindow*> open_, closed_, rebuild_;
  std::map<WindowKind, GtkHostWindow::Insets> decorations_;
  mutable std::map<std::pair<WindowKind, bool>, std::optional<GtkHostWindow::Insets>> said_decorations_;

  // The frame the window manager will put around a window of the kind, asked
  // of it before any such window shows (_NET_REQUEST_FRAME_EXTENTS, on a
  // connection of its own so that nothing of GDK's is touched), so that the
  // first window of a kind takes the frame it is given, not a guess of it:
  // none when it does not offer that, or does not answer within five
  // seconds (a desktop that offers it answers at once; one so loaded that
  // it has not answered by then has the window guessed).
  // A window the user cannot resize is asked about as one (desktops give it
  // no grip).
  static std::optional<GtkHostWindow::Insets> ask_decorations(WindowKind kind, bool resizable) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    Display* x = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(display)));
    if (!x) return std::nullopt;
    std::optional<GtkHostWindow::Insets> said;
    const ::Window root = DefaultRootWindow(x);
    const Atom request = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    // The longs of a property, at most `most`.
    auto longs = [x](::Window w, Atom property, Atom type, long most) {
      std::vector<long> out;
      Atom got = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x, w, property, 0, most, False, type, &got, &format, &n, &after, &data) == Success &&
          data && format == 32)
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
      if (data) XFree(data);
      return out;
    };
    const std::vector<long> supported = longs(root, XInternAtom(x, "_NET_SUPPORTED", False), XA_ATOM, 4096);
    if (std::find(supported.begin(), supported.end(), long(request)) != supported.end()) {
      const ::Window w = XCreateSimpleWindow(x, root, 0, 0, 100, 100, 0, 0, 0);
      const char* type = kind == WindowKind::kFloating ? "_NET_WM_WINDOW_TYPE_UTILITY"
                         : kind == WindowKind::kModalDialog || kind == WindowKind::kMovableModal
                             ? "_NET_WM_WINDOW_TYPE_DIALOG"
                             : "_NET_WM_WINDOW_TYPE_NORMAL";
      const Atom typeAtom = XInternAtom(x, type, False);
      XChangeProperty(x, w, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&typeAtom), 1);
      if (!resizable) {
        XSizeHints fixed{};
        fixed.flags = PMinSize | PMaxSize;
        fixed.min_width = fixed.max_width = fixed.min_height = fixed.max_height = 100;
        XSetWMNormalHints(x, w, &fixed);
      }
      XSelectInput(x, w, PropertyChangeMask);
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = request;
      e.xclient.format = 32;
      XSendEvent(x, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      XFlush(x);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      for (;;) {
        const std::vector<long> v = longs(w, extents, XA_CARDINAL, 4);
        if (v.size() == 4) {
          said = GtkHostWindow::Insets{int(v[0]), int(v[2]), int(v[1]), int(v[3])};
          break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
        while (XPending(x)) {
          XEvent ignored;
          XNextEvent(x, &ignored);
        }
      }
      XDestroyWindow(x, w);
    }
    XCloseDisplay(x);
    return said;
#else
    (void)kind;
    (void)resizable;
    return std::nullopt;
#endif
  }
  std::set<guint16> keys_down_;
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> last_press_{nullptr, &gdk_event_free};
  mutable int nominal_bar_ = -1;

  // Watches what changes the work area; false where it cannot be watched
  // (the work area is then asked for every time).
  bool watch_work_area() {
    if (watching_) return true;
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    if (!display || !screen || !GDK_IS_X11_DISPLAY(display)) return false;
    // The root window's property changes, as Xlib selects them (GDK asks
    // for none of the root's), to a filter of all events.
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const ::Window root = GDK_WINDOW_XID(gdk_screen_get_root_window(screen));
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, root, &a)) return false;
    XSelectInput(x, root, a.your_event_mask | PropertyChangeMask);
    XSync(x, False);  // selected at the server before the area is read
    root_window_ = root;
    gdk_window_add_filter(nullptr, on_root_event, this);
    workarea_atom_ = gdk_x11_get_xatom_by_name_for_display(display, "_NET_WORKAREA");
    auto forget = G_CALLBACK(+[](GObject*, gpointer self) { static_cast<GtkHost*>(self)->forget_work_area(); });
    for (const char* signal : {"monitors-changed", "size-changed"}) g_signal_connect(screen, signal, forget, this);
    for (const char* signal : {"monitor-added", "monitor-removed"})
      g_signal_connect(display, signal, G_CALLBACK(+[](GdkDisplay*, GdkMonitor*, gpointer self) {
                         static_cast<GtkHost*>(self)->forget_work_area();
                       }),
                       this);
    screen_ = screen;
    display_ = display;
    watching_ = true;
    return true;
#else
    return false;
#endif
  }
  void unwatch_work_area() {
    if (!watching_) return;
#ifdef GDK_WINDOWING_X11
    gdk_window_remove_filter(nullptr, on_root_event, this);
    g_signal_handlers_disconnect_by_data(screen_, this);
    g_signal_handlers_disconnect_by_data(display_, this);
#endif
    watching_ = false;
  }
#ifdef GDK_WINDOWING_X11
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type == PropertyNotify && e->xproperty.window == host->root_window_ &&
        e->xproperty.atom == host->workarea_atom_)
      host->forget_work_area();
    return GDK_FILTER_CONTINUE;
  }
  Atom workarea_atom_ = 0;
  ::Window root_window_ = 0;
#endif
  mutable Rect workarea_{};
  mutable bool workarea_known_ = false;
  bool watching_ = false;
  GdkScreen* screen_ = nullptr;
  GdkDisplay* display_ = nullptr;
};

GtkHostWindow::GtkHostWindow(GtkHost& host, const WindowSpec& spec) : HostWindow(host, spec), gtk_host_(host) {
  const std::optional<GtkShell> shell = host.take_shell(spec.kind);
  if (shell) {
    window_ = shell->window;
    box_ = shell->box;
    overlay_ = shell->overlay;
    area_ = shell->area;
    im_ = shell->im;
  } else {
    make_shell();
  }
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
  gtk_window_set_deletable(GTK_WINDOW(window_), spec.closeBox);
  if (spec.kind == WindowKind::kDocument && spec.menuBar) make_menu_bar();
  gtk_window_set_default_size(GTK_WINDOW(window_), RectWidth(spec.bounds),
                              RectHeight(spec.bounds) + menu_bar_height());
  // A window shown before keeps the size it had unless told otherwise.
  if (shell)
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, RectWidth(spec.bounds)),
                      std::max(1, RectHeight(spec.bounds) + menu_bar_height()));
  move_content_to(spec.bounds.left, spec.bounds.top);
  request_fixed_size();
  g_signal_connect(overlay_, "get-child-position", G_CALLBACK(on_child_position), this);
  g_signal_connect(area_, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(on_size), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(window_, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(window_, "scroll-event", G_CALLBACK(on_scroll), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(on_map), this);
  g_signal_connect(im_, "commit", G_CALLBACK(on_commit), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  // The keys come to the content first, whatever native views join it.
  gtk_widget_grab_focus(area_);
}

// The GTK widgets of a window of the kind asked for: what stays the same
// for the window's whole life, and, kept in the host's spares, for the
// next window of that kind.
void GtkHostWindow::make_shell() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  switch (spec_.kind) {
    case WindowKind::kModalDialog:
    case WindowKind::kMovableModal:
      gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
      gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
      break;
    case WindowKind::kFloating:
      gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
      break;
    case WindowKind::kPlain: gtk_window_set_decorated(GTK_WINDOW(window_), FALSE); break;
    case WindowKind::kDocument: break;
  }
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  area_ = gtk_drawing_area_new();
  gtk_widget_set_has_window(area_, FALSE);
  gtk_widget_set_can_focus(area_, TRUE);
  // The clicks come to the toplevel's window, the content's too.
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_SCROLL_MASK |
                                     GDK_SMOOTH_SCROLL_MASK);
  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay_), area_);
  gtk_box_pack_start(GTK_BOX(box_), overlay_, TRUE, TRUE, 0);
  im_ = gtk_im_multicontext_new();
  gtk_im_context_set_use_preedit(im_, FALSE);
}

GtkHostWindow::~GtkHostWindow() {
  gtk_host_.forget_menus(this);
  g_signal_handlers_disconnect_by_data(im_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(overlay_, this);
  if (menubar_) {
    for (auto& [id, w] : menu_titles_) g_signal_handlers_disconnect_by_data(w, this);
    for (auto& [key, w] : menu_items_) g_signal_handlers_disconnect_by_data(w, this);
    g_signal_handlers_disconnect_by_data(menubar_, this);
  }
  if (can_be_kept()) {
    // Hidden now and kept for the next window of its kind: freeing a GTK
    // window costs more the more windows the program has (GTK walks lists
    // of them all), hiding one does not.
    gtk_widget_hide(window_);
    gtk_window_set_transient_for(GTK_WINDOW(window_), nullptr);
    // Kept as a window of its kind is made (one made modal is modal no more).
    gtk_window_set_modal(GTK_WINDOW(window_),
                         spec_.kind == WindowKind::kModalDialog || spec_.kind == WindowKind::kMovableModal);
    gtk_window_set_title(GTK_WINDOW(window_), "");
    if (GdkWindow* gw = gtk_widget_get_window(window_)) gdk_window_set_cursor(gw, nullptr);
    gtk_im_context_reset(im_);
    gtk_im_context_focus_out(im_);
    gtk_widget_grab_focus(area_);
    gtk_host_.keep_shell(GtkShell{spec_.kind, window_, box_, overlay_, area_, im_});
    return;
  }
  FreeShell(GtkShell{spec_.kind, window_, box_, overlay_, area_, im_});
}

// A window is kept as it was made: without a menu bar or native views over
// its content, realized, and in no state the desktop gave it (minimized,
// maximized, full screen) that a new window would not have.
bool GtkHostWindow::can_be_kept() const {
  if (menubar_ || !gtk_widget_get_realized(window_)) return false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay_));
  const bool content_only = children && !children->next && children->data == area_;
  g_list_free(children);
  if (!content_only) return false;
  const GdkWindowState state = gdk_window_get_state(gtk_widget_get_window(window_));
  return !(state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
}

void GtkHostWindow::Show() {
  HostWindow::Show();
  // A window that opens while the user types elsewhere does not take the
  // keyboard as it maps (Host::KeysStayElsewhere); a modal one holds GTK's
  // grab of the keys only once it has the keyboard (Raise).
  const bool waits = gtk_host_.KeysStayElsewhere(this);
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), !waits);
  gtk_window_set_modal(GTK_WINDOW(window_), IsModal() && !waits);
  // The desktop gives a window the keyboard as it maps by the time of the
  // user's last action in it: none (0) leaves the keyboard where it is.
  // GDK sets that time as a window is made, but a window kept from an
  // earlier one (hidden, and shown for this one) has the time of the last
  // key or click it took (a close box clicked, Alt+F4), which GDK makes
  // the latest as it shows it again: the window would take the keyboard
  // it is to leave alone. It is given the time a new window would get.
  // (GDK gives a new window that takes the keyboard the time of the
  // program's last user event, and none before the first.)
  if (GdkWindow* gw = gtk_widget_get_window(window_); gw && GDK_IS_X11_WINDOW(gw) && !gtk_widget_get_mapped(window_)) {
    const guint32 last = gdk_x11_display_get_user_time(gdk_window_get_display(gw));
    if (waits || last != 0) gdk_x11_window_set_user_time(gw, waits ? 0 : last);
  }
  // Placed before it maps: the desktop takes a new window's place from it.
  // A frame asked for before stays where it was asked, whatever the
  // decorations turn out to be.
  if (asked_frame_ && !placed_)
    gtk_window_move(GTK_WINDOW(window_), asked_frame_->h, asked_frame_->v);
  else
    move_content_to(spec_.bounds.left, spec_.bounds.top);
  // GTK maps a window shown again (a dialog's window kept for the next
  // dialog, a form hidden and shown) as its X window was left: the place and
  // size asked for while it was hidden are sent only once it has mapped. The
  // desktop places a window by the place and size it has when it maps (it
  // keeps a dialog on the screen by that size), so it showed the window
  // where the last one stood, or moved it by the last one's size, and kept
  // it there when the later move was lost. Its X window takes its place and
  // size before it maps.
  // (GTK itself lays the content out again only once it has mapped: until
  // then, the size it gives the content is the last one's, not news.)
  GdkWindow* frame = gtk_widget_get_window(window_);
  if (frame && asked_frame_ && !gtk_widget_get_mapped(window_)) {
    GtkAllocation a;
    gtk_widget_get_allocation(area_, &a);
    if (a.width != RectWidth(spec_.bounds) || a.height != RectHeight(spec_.bounds))
      old_layout_ = MakePoint(a.width, a.height);
    gdk_window_move_resize(frame, asked_frame_->h, asked_frame_->v, std::max(1, RectWidth(spec_.bounds)),
                           std::max(1, RectHeight(spec_.bounds) + menu_bar_height()));
  }
  gtk_widget_show_all(window_);
}

void GtkHostWindow::Hide() {
  HostWindow::Hide();
  gtk_widget_hide(window_);
  // Its frame is gone with it (the unmap comes later): its frame is
  // reckoned from the decorations of its kind from now on, so that a
  // window's place read as it closes is the place it had.
  placed_ = false;
}

void GtkHostWindow::Raise() {
  if (IsModal()) gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_present(GTK_WINDOW(window_));
}

void GtkHostWindow::RaiseWithoutKeys() {
  if (GdkWindow* g = gtk_widget_get_window(window_)) gdk_window_raise(g);
}

void GtkHostWindow::Lower() {
  if (GdkWindow* g = gtk_widget_get_window(window_)) gdk_window_lower(g);
}

void GtkHostWindow::Collapse(bool collapse) {
  HostWindow::Collapse(collapse);
  if (collapse) {
    gtk_window_iconify(GTK_WINDOW(window_));
  } else {
    gtk_window_deiconify(GTK_WINDOW(window_));
  }
}

void GtkHostWindow::SetDecorations(bool closeBox, bool resizable) {
  HostWindow::SetDecorations(closeBox, resizable);
  gtk_window_set_deletable(GTK_WINDOW(window_), closeBox);
  gtk_window_set_resizable(GTK_WINDOW(window_), resizable);
  request_fixed_size();
}

Rect GtkHostWindow::StructureBounds() const {
  const Insets in = frame_insets();
  const Rect b = spec_.bounds;
  return MakeRect(b.left - in.left, b.top - in.top, b.right + in.right, b.bottom + in.bottom);
}

std::optional<GtkHostWindow::Insets> GtkHostWindow::shown_insets() const {
  GdkWindow* frame = gtk_widget_get_window(window_);
  if (!frame || !placed_) return std::nullopt;
  // The desktop's frame against the window's own X window, both as the X
  // server has them now, and the content below the menu bar filling the
  // rest. (Not the content's size as GTK has laid it out: a window shown
  // again takes its new size there only after it has mapped.)
  GdkRectangle r;
  gdk_window_get_frame_extents(frame, &r);
  gint x = 0, y = 0, width = 0, height = 0;
  gdk_window_get_origin(frame, &x, &y);
  gdk_window_get_geometry(frame, nullptr, nullptr, &width, &height);
  const Point at = content_offset();
  Insets in;
  in.left = std::max(0, x + at.h - r.x);
  in.top = std::max(0, y + at.v - r.y);
  in.right = std::max(0, r.x + r.width - (x + width));
  in.bottom = std::max(0, r.y + r.height - (y + height));
  return in;
}

GtkHostWindow::Insets GtkHostWindow::frame_insets() const {
  if (std::optional<Insets> shown = shown_insets()) return *shown;
  Insets in = gtk_host_.decorations(spec_.kind, spec_.resizable);
  in.top += menu_bar_height();
  return in;
}

void GtkHostWindow::SetTitle(std::string_view utf8) {
  HostWindow::SetTitle(utf8);
  show_title();
}

void GtkHostWindow::SetModified(bool modified) {
  HostWindow::SetModified(modified);
  show_title();
}

void GtkHostWindow::show_title() {
  const std::string shown = modified_ ? spec_.title + " *" : spec_.title;
  gtk_window_set_title(GTK_WINDOW(window_), shown.c_str());
}

void GtkHostWindow::request_fixed_size() {
  if (spec_.resizable) {
    gtk_widget_set_size_request(area_, -1, -1);
  } else {
    gtk_widget_set_size_request(area_, std::max(1, RectWidth(spec_.bounds)), std::max(1, RectHeight(spec_.bounds)));
  }
}

void GtkHostWindow::SetContentBounds(const Rect& global) {
  bounds_changed(global);
  request_fixed_size();
  move_content_to(global.left, global.top);
  const int width = std::max(1, RectWidth(global)), height = std::max(1, RectHeight(global) + menu_bar_height());
  // GTK holds a window the user cannot resize at least at its default size:
  // a dialog made smaller than it was made (a message box fitted to its
  // text) would show larger than asked, and out of the place worked out for
  // it.
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
}

void GtkHostWindow::move_content_to(int left, int top) {
  // The content's offset from the frame's corner: the one StructureBounds
  // gives, so that a frame placed through it lands where it was asked to.
  const Insets in = frame_insets();
  std::optional<Point> now;  // the frame's corner, when it shows
  if (GdkWindow* frame = gtk_widget_get_window(window_); frame && placed_) {
    GdkRectangle r;
    gdk_window_get_frame_extents(frame, &r);
    now = MakePoint(r.x, r.y);
  }
  // The frame stays on the screen, as desktops keep it: a window asked for
  // at the screen's top edge shows its menu bar and title there.
  const Rect area = gtk_host_.ScreenWorkArea();
  const Point to = MakePoint(std::max(left - in.left, int(area.left)), std::max(top - in.top, int(area.top)));
  asked_frame_ = to;
  placement_checks_ = 0;
  // A window already there is not moved again: each move makes the X server
  // work out anew what every window it overlaps shows.
  if (now && now->h == to.h && now->v == to.v) return;
  gtk_window_move(GTK_WINDOW(window_), to.h, to.v);
}

void GtkHostWindow::check_placement() {
  if (!placed_ || (!asked_frame_ && gtk_host_.knows_decorations(spec_.kind))) return;
  const std::optional<Insets> in = shown_insets();
  if (!in) return;
  // What the desktop's decorations are, for the next window of this kind.
  if (spec_.kind != WindowKind::kPlain)
    gtk_host_.seen_decorations(spec_.kind, {in->left, std::max(0, in->top - menu_bar_height()), in->right, in->bottom});
  if (!asked_frame_) return;
  GdkRectangle r;
  gdk_window_get_frame_extents(gtk_widget_get_window(window_), &r);
  if ((r.x == asked_frame_->h && r.y == asked_frame_->v) || placement_checks_ >= 2) {
    asked_frame_.reset();
    return;
  }
  ++placement_checks_;
  gtk_window_move(GTK_WINDOW(window_), asked_frame_->h, asked_frame_->v);
}

void GtkHostWindow::make_menu_bar() {
  menubar_ = gtk_menu_bar_new();
  gtk_widget_set_no_show_all(menubar_, TRUE);
  gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box_), menubar_, 0);
  g_signal_connect(menubar_, "button-press-event", G_CALLBACK(on_menu_press), this);
  g_signal_connect(menubar_, "deactivate", G_CALLBACK(on_menu_closed), this);
  // The bar keeps the arrow whatever cursor the content (drawn in the
  // toplevel's window, which the bar's windows would follow) shows.
  g_signal_connect_after(menubar_, "realize", G_CALLBACK(+[](GtkWidget* bar, gpointer) {
                           GdkCursor* arrow = gdk_cursor_new_from_name(gtk_widget_get_display(bar), "default");
                           gdk_window_set_cursor(gtk_widget_get_window(bar), arrow);
                           if (arrow) g_object_unref(arrow);
                         }),
                         nullptr);
  build_menu_bar(menus_);
}

// A window without a bar costs GTK only its own windows: every title in a
// bar has a window at the X server, and each such window makes opening and
// closing any other cost a little more.
void GtkHostWindow::ShowMenuBar(bool shown) {
  HostWindow::ShowMenuBar(shown);
  if (spec_.kind != WindowKind::kDocument || shown == (menubar_ != nullptr)) return;
  const int before = menu_bar_height();
  if (shown) {
    make_menu_bar();
  } else {
    gtk_host_.forget_menus(this);
    drop_menus();
    for (auto& [id, w] : menu_titles_) g_signal_handlers_disconnect_by_data(w, this);
    menu_titles_.clear();
    g_signal_handlers_disconnect_by_data(menubar_, this);
    gtk_widget_destroy(menubar_);
    menubar_ = nullptr;
  }
  fit_to_bar(before);
}

void GtkHostWindow::fit_to_bar(int before) {
  const int after = menu_bar_height();
  if (after != before && gtk_widget_get_visible(window_))
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, RectWidth(spec_.bounds)),
                      std::max(1, RectHeight(spec_.bounds) + after));
}

bool GtkHostWindow::awaits_menus() const { return !menus_given_ && !gtk_host_.menu_bar().empty(); }

int GtkHostWindow::menu_bar_height() const {
  if (!menubar_) return 0;
  // Until the window is given its menus the bar keeps a bar's height
  // (where the program has menus at all), so that the window is placed and
  // sized as it will show.
  if (awaits_menus()) return gtk_host_.nominal_bar_height();
  if (menu_titles_.empty()) return 0;
  gint min = 0, nat = 0;
  gtk_widget_get_preferred_height(menubar_, &min, &nat);
  return nat;
}

namespace {

// An item's label: its mark (MarkGlyph) before its text.
void set_menu_item(GtkWidget* w, const HostMenuItem& item) {
  std::string label = item.text;
  if (item.mark != 0) label = MarkGlyph(item.mark) + " " + label;
  gtk_menu_item_set_label(GTK_MENU_ITEM(w), label.c_str());
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
  if (item.key != 0 && child && GTK_IS_ACCEL_LABEL(child)) {
    char32_t k = item.key >= 'A' && item.key <= 'Z' ? item.key + 32 : item.key;
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), gdk_unicode_to_keyval(k), GDK_CONTROL_MASK);
  }
  gtk_widget_set_sensitive(w, item.enabled);
}

const HostMenu* find_menu(const std::vector<HostMenu>& menus, int16_t id) {
  for (auto& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

GtkWidget* GtkHostWindow::build_menu(const std::vector<HostMenu>& menus, const HostMenu& m, int depth) {
  GtkWidget* menu = gtk_menu_new();
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const HostMenuItem& item = m.items[i];
    GtkWidget* w = nullptr;
    if (item.separator) {
      w = gtk_separator_menu_item_new();
    } else {
      w = gtk_menu_item_new_with_label("");
      set_menu_item(w, item);
      const HostMenu* sub = item.submenu ? find_menu(menus, item.submenu) : nullptr;
      if (sub && depth < 8) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), build_menu(menus, *sub, depth + 1));
      } else if (!item.submenu) {
        guint choice = guint(uint16_t(m.id)) << 16 | guint(i + 1);
        g_object_set_data(G_OBJECT(w), "zolt-choice", GUINT_TO_POINTER(choice));
        g_signal_connect(w, "activate", G_CALLBACK(on_menu_item), this);
      }
      menu_items_.emplace(std::make_pair(m.id, int16_t(i + 1)), w);
    }
    // Shown here: a menu built when its bar opens is not under a title
    // shown with all its children.
    gtk_widget_show(w);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  return menu;
}

void GtkHostWindow::build_menu_bar(const std::vector<HostMenu>& menus) {
  if (!menubar_) return;
  int before = menu_bar_height();
  const bool reopen = menus_built_;
  drop_menus();
  for (auto& [id, w] : menu_titles_) {
    g_signal_handlers_disconnect_by_data(w, this);
    gtk_widget_destroy(w);
  }
  menu_titles_.clear();
  for (const HostMenu& m : menus) {
    if (!m.inBar) continue;
    GtkWidget* title = gtk_menu_item_new_with_label(m.title.c_str());
    gtk_widget_set_sensitive(title, m.enabled);
    g_signal_connect(title, "select", G_CALLBACK(on_menu_select), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), title);
    gtk_widget_show_all(title);
    menu_titles_.emplace_back(m.id, title);
  }
  if (reopen) ensure_menus();
  gtk_widget_set_size_request(menubar_, -1, awaits_menus() ? gtk_host_.nominal_bar_height() : -1);
  if (menu_titles_.empty() && !awaits_menus()) {
    gtk_widget_hide(menubar_);
  } else {
    gtk_widget_show(menubar_);
  }
  // The content keeps its size: the window grows or shrinks by the bar.
  fit_to_bar(before);
}

void GtkHostWindow::SetMenuBar(std::vector<HostMenu> menus) {
  const bool same_titles = SameMenuTitles(menus, menus_) && menus_given_;
  menus_given_ = true;
  const bool same = SameMenuShape(menus, menus_);
  HostWindow::SetMenuBar(std::move(menus));
  if (!menubar_) return;
  if (!same_titles) {
    // Other menus in the bar, or their titles or states changed.
    remake_menu_bar();
    return;
  }
  // Open menus show the change; closed ones are built when they next open.
  if (!menus_built_) return;
  if (same)
    update_menu_bar(menus_);
  else if (gtk_host_.in_menu_signal())
    // A menu about to open changed its items (the Window menu's list of
    // windows): they are made again now, in the menus GTK has, so that it
    // opens showing and choosing what the program has.
    refill_menus(menus_);
  else
    remake_menu_bar();
}

void GtkHostWindow::remake_menu_bar() {
  const bool open = menubar_ && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menubar_)) != nullptr;
  if (gtk_host_.in_menu_signal() || open)
    gtk_host_.rebuild_later(this);
  else
    build_menu_bar(menus_);
}

void GtkHostWindow::ensure_menus() {
  if (!menubar_ || menus_built_) return;
  const std::vector<HostMenu>& menus = menus_;
  for (auto& [id, title] : menu_titles_)
    if (const HostMenu* m = find_menu(menus, id))
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), build_menu(menus, *m, 0));
  menus_built_ = true;
  gtk_host_.menus_opened(this);
}

void GtkHostWindow::drop_menus() {
  if (!menus_built_) return;
  for (auto& [key, w] : menu_items_) g_signal_handlers_disconnect_by_data(w, this);
  menu_items_.clear();
  for (auto& [id, title] : menu_titles_)
    if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title))) gtk_widget_destroy(menu);
  menus_built_ = false;
}

void GtkHostWindow::update_menu_bar(const std::vector<HostMenu>& menus) {
  if (!menubar_) return;
  for (auto& [id, title] : menu_titles_) {
    const HostMenu* m = find_menu(menus, id);
    if (!m) continue;
    gtk_menu_item_set_label(GTK_MENU_ITEM(title), m->title.c_str());
    gtk_widget_set_sensitive(title, m->enabled);
  }
  for (auto& [key, w] : menu_items_) {
    const HostMenu* m = find_menu(menus, key.first);
    if (m && key.second >= 1 && std::size_t(key.second) <= m->items.size())
      set_menu_item(w, m->items[std::size_t(key.second - 1)]);
  }
}

void GtkHostWindow::refill_menus(const std::vector<HostMenu>& menus) {
  if (!menubar_) return;
  for (auto& [key, w] : menu_items_) g_signal_handlers_disconnect_by_data(w, this);
  menu_items_.clear();
  for (auto& [id, title] : menu_titles_) {
    const HostMenu* m = find_menu(menus, id);
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
    if (!m || !sub) continue;
    GList* old = gtk_container_get_children(GTK_CONTAINER(sub));
    for (GList* c = old; c; c = c->next) gtk_widget_destroy(GTK_WIDGET(c->data));
    g_list_free(old);
    GtkWidget* fresh = g_object_ref_sink(build_menu(menus, *m, 0));
    GList* made = gtk_container_get_children(GTK_CONTAINER(fresh));
    for (GList* c = made; c; c = c->next) {
      GtkWidget* item = GTK_WIDGET(c->data);
      g_object_ref(item);
      gtk_container_remove(GTK_CONTAINER(fresh), item);
      gtk_menu_shell_append(GTK_MENU_SHELL(sub), item);
      gtk_widget_show_all(item);
      g_object_unref(item);
    }
    g_list_free(made);
    gtk_widget_destroy(fresh);
    g_object_unref(fresh);
    gtk_widget_set_sensitive(title, m->enabled);
  }
}

gboolean GtkHostWindow::on_menu_press(GtkWidget*, GdkEvent*, gpointer self) {
  // Before GTK opens a menu: the model brought up to date, the menus built
  // from it.
  auto* w = static_cast<GtkHostWindow*>(self);
  w->gtk_host_.menu_opens(w);
  w->ensure_menus();
  return FALSE;
}

void GtkHostWindow::on_menu_closed(GtkMenuShell*, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  w->gtk_host_.menus_closed(w);
}

void GtkHostWindow::on_menu_select(GtkMenuItem*, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  w->gtk_host_.menu_opens(w);
}

void GtkHostWindow::on_menu_item(GtkMenuItem* item, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  EventRecord e;
  e.what = menuSelectEvt;
  e.message = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "zolt-choice"));
  e.window = w;
  e.where = w->gtk_host_.GetMouse();
  w->gtk_host_.post(e);
}

void GtkHostWindow::Flush() {
  IRect d = port_->take_dirty();
  // GTK takes the area in the coordinates of the window the content draws
  // in.
  if (!d.empty() && gtk_widget_get_realized(area_)) {
    const Point at = content_offset();
    gtk_widget_queue_draw_area(area_, d.left + at.h, d.top + at.v, d.right - d.left, d.bottom - d.top);
  }
}

uint64_t GtkHostWindow::native_id() const {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gw = gtk_widget_get_window(window_);
  if (gw && GDK_IS_X11_WINDOW(gw)) return gdk_x11_window_get_xid(gw);
#endif
  return 0;
}

// --- Native views ------------------------------------------------------------------

namespace {

constexpr const char* kFrameKey = "zolt-native-frame";

}  // namespace

bool GtkHostWindow::AddNativeView(void* widget, const Rect& frame) {
  auto* w = static_cast<GtkWidget*>(widget);
  if (!GTK_IS_WIDGET(w) || gtk_widget_get_parent(w)) return false;
  g_object_set_data_full(G_OBJECT(w), kFrameKey, new Rect(frame), [](gpointer r) { delete static_cast<Rect*>(r); });
  // Shown or hidden by its owner alone, not with the whole window.
  gtk_widget_set_no_show_all(w, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), w);
  gtk_widget_show(w);
  return true;
}

gboolean GtkHostWindow::on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* at, gpointer) {
  const auto* frame = static_cast<const Rect*>(g_object_get_data(G_OBJECT(child), kFrameKey));
  if (!frame) return FALSE;
  at->x = frame->left;
  at->y = frame->top;
  at->width = std::max(1, RectWidth(*frame));
  at->height = std::max(1, RectHeight(*frame));
  return TRUE;
}

void GtkHostWindow::refresh_origin() {
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (!gw) return;
  gint x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  const Point at = content_offset();
  x += at.h;
  y += at.v;
  Rect b = spec_.bounds;
  if (x != b.left || y != b.top) spec_.bounds = MakeRect(x, y, x + RectWidth(b), y + RectHeight(b));
}

gboolean GtkHostWindow::on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  PixMap& pm = w->port_->pixmap;
  if (pm.width <= 0 || pm.height <= 0) return TRUE;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pm.pixels.data()),
                                                           CAIRO_FORMAT_RGB24, pm.width, pm.height, pm.width * 4);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(s);
  return TRUE;
}

void GtkHostWindow::on_size(GtkWidget*, GdkRectangle* a, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  w->refresh_origin();
  Rect b = w->spec_.bounds;
  if (a->width == RectWidth(b) && a->height == RectHeight(b)) return;
  if (w->old_layout_ && a->width == w->old_layout_->h && a->height == w->old_layout_->v &&
      !gtk_widget_get_mapped(w->window_))
    return;
  Rect n = MakeRect(b.left, b.top, b.left + a->width, b.top + a->height);
  w->bounds_changed(n);
  EventRecord e;
  e.what = windowBoundsEvt;
  e.window = w;
  e.bounds = n;
  w->gtk_host_.post(e);
}

gboolean GtkHostWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  w->check_placement();
  Rect before = w->spec_.bounds;
  w->refresh_origin();
  if (!(before == w->spec_.bounds) && RectWidth(before) == RectWidth(w->spec_.bounds) &&
      RectHeight(before) == RectHeight(w->spec_.bounds)) {
    EventRecord e;
    e.what = windowBoundsEvt;
    e.window = w;
    e.bounds = w->spec_.bounds;
    w->gtk_host_.post(e);
  }
  return FALSE;
}

gboolean GtkHostWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  EventRecord e;
  e.what = windowCloseEvt;
  e.window = w;
  w->gtk_host_.post(e);
  return TRUE;  // the framework decides whether the window goes
}

gboolean GtkHostWindow::on_state(GtkWidget*, GdkEventWindowState* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // A window filling the screen takes the work area's place.
  if (e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) w->gtk_host_.forget_work_area();
  w->collapsed_ = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  bool max = e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  if (max != w->maximized_) {
    w->maximized_ = max;
    EventRecord r;
    r.what = windowZoomEvt;
    r.window = w;
    w->gtk_host_.post(r);
  }
  return FALSE;
}

gboolean GtkHostWindow::on_map(GtkWidget*, GdkEvent* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // The desktop maps a window once it has placed it and put its frame on.
  w->placed_ = e->type == GDK_MAP;
  w->old_layout_.reset();
  if (w->placed_) w->check_placement();
  return FALSE;
}

void GtkHostWindow::on_realize(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  gtk_im_context_set_client_window(w->im_, gtk_widget_get_window(w->window_));
}

gboolean GtkHostWindow::on_focus(GtkWidget*, GdkEventFocus* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  if (e->in)
    gtk_im_context_focus_in(w->im_);
  else
    gtk_im_context_focus_out(w->im_);
  w->gtk_host_.set_active(w, e->in);
  return FALSE;
}

gboolean GtkHostWindow::on_button(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // Clicks in the menu bar or a native view are theirs.
  if (e->window != gtk_widget_get_window(w->window_)) return FALSE;
  // The right button is a click with the control key, as the one-button
  // mouse has it (a context menu).
  if (e->button != 1 && e->button != 3) return FALSE;
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // GTK's own double clicks
  // A click on the window's own content takes the keys back from a native
  // view.
  if (e->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(w->area_)) gtk_widget_grab_focus(w->area_);
  if (e->type == GDK_BUTTON_PRESS) w->gtk_host_.button_pressed(reinterpret_cast<const GdkEvent*>(e));
  w->refresh_origin();
  EventRecord r;
  r.what = e->type == GDK_BUTTON_PRESS ? mouseDown : mouseUp;
  r.window = w;
  const Point o = w->global_origin(), at = w->content_offset();
  r.where = MakePoint(o.h + int(e->x) - at.h, o.v + int(e->y) - at.v);
  r.modifiers = modifiers_of(e->state);
  if (e->button == 3) r.modifiers |= controlKey;
  if (r.what == mouseDown) r.modifiers &= uint16_t(~btnState);
  if (r.what == mouseUp) r.modifiers |= btnState;
  w->gtk_host_.post(r);
  return TRUE;
}

gboolean GtkHostWindow::on_motion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  if (e->window != gtk_widget_get_window(w->window_)) return FALSE;
  EventRecord r;
  r.what = osEvt;
  r.message = mouseMovedMessage << 24;
  r.window = w;
  const Point o = w->global_origin(), at = w->content_offset();
  r.where = MakePoint(o.h + int(e->x) - at.h, o.v + int(e->y) - at.v);
  r.modifiers = modifiers_of(e->state);
  w->gtk_host_.post(r);
  return TRUE;
}

gboolean GtkHostWindow::on_scroll(GtkWidget*, GdkEventScroll* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // The wheel over the menu bar or a native view is theirs.
  if (e->window != gtk_widget_get_window(w->window_)) return FALSE;
  EventRecord r;
  r.what = mouseWheelEvt;
  r.window = w;
  const Point o = w->global_origin(), at = w->content_offset();
  r.where = MakePoint(o.h + int(e->x) - at.h, o.v + int(e->y) - at.v);
  r.modifiers = modifiers_of(e->state);
  switch (e->direction) {
    case GDK_SCROLL_UP: r.wheelV = -100; break;
    case GDK_SCROLL_DOWN: r.wheelV = 100; break;
    case GDK_SCROLL_LEFT: r.wheelH = -100; break;
    case GDK_SCROLL_RIGHT: r.wheelH = 100; break;
    case GDK_SCROLL_SMOOTH: {
      // A touchpad's (or a wheel's, given as steps of 1): at most a page of
      // steps at once, whatever the device says.
      auto hundredths = [](double d) { return int32_t(std::lround(std::clamp(d, -100.0, 100.0) * 100)); };
      r.wheelH = hundredths(e->delta_x);
      r.wheelV = hundredths(e->delta_y);
      break;
    }
  }
  if (r.wheelH == 0 && r.wheelV == 0) return TRUE;
  w->gtk_host_.post(r);
  return TRUE;
}

gboolean GtkHostWindow::on_key(GtkWidget*, GdkEventKey* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // A native view with the focus (a web view the user clicked) takes its
  // keys itself.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w->window_));
  if (focus && focus != w->area_ && gtk_widget_is_ancestor(focus, w->overlay_)) return FALSE;
  bool down = e->type == GDK_KEY_PRESS;
  uint8_t vk = VirtualKeyFromLinuxKey(e->hardware_keycode >= 8 ? e->hardware_keycode - 8u : 0u);
  // The keypad without Num Lock: the navigation keys its caps show.
  switch (e->keyval) {
    case GDK_KEY_KP_Home: vk = kVK_Home; break;
    case GDK_KEY_KP_End: vk = kVK_End; break;
    case GDK_KEY_KP_Left: vk = kVK_LeftArrow; break;
    case GDK_KEY_KP_Right: vk = kVK_RightArrow; break;
    case GDK_KEY_KP_Up: vk = kVK_UpArrow; break;
    case GDK_KEY_KP_Down: vk = kVK_DownArrow; break;
    case GDK_KEY_KP_Page_Up: vk = kVK_PageUp; break;
    case GDK_KEY_KP_Page_Down: vk = kVK_PageDown; break;
    case GDK_KEY_KP_Delete: vk = kVK_ForwardDelete; break;
    default: break;
  }
  EventRecord r;
  r.window = w;
  r.modifiers = modifiers_of(e->state);
  r.where = w->gtk_host_.GetMouse();
  if (down) {
    r.what = w->gtk_host_.key_pressed(e->hardware_keycode) ? autoKey : keyDown;
  } else {
    r.what = keyUp;
    w->gtk_host_.key_released(e->hardware_keycode);
  }
  // Keys without Ctrl, Alt or Super go through the input method first: what
  // it takes comes back as its committed text (on_commit).
  if (!(e->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK))) {
    w->im_key_ = r;
    w->im_key_.message = uint32_t(vk) << 8;
    if (gtk_im_context_filter_keypress(w->im_, e)) return TRUE;
  }
  // Modifier keys alone are not key events; they change the modifiers held
  // (GDK gives the state before the key). Ctrl is the command key, Super
  // the control key, as in modifiers_of.
  uint16_t bit = vk == kVK_Shift ? shiftKey : vk == kVK_Option ? optionKey : vk == kVK_Control ? cmdKey
               : vk == kVK_Command ? controlKey : vk == kVK_CapsLock ? alphaLock : 0;
  if (bit) {
    uint16_t held = r.modifiers & uint16_t(~(btnState | activeFlag));
    w->gtk_host_.set_modifiers(down ? uint16_t(held | bit) : uint16_t(held & ~bit));
    return TRUE;
  }
  guint32 uc = gdk_keyval_to_unicode(e->keyval);
  r.character = uc;
  uint8_t code = SpecialCharCode(vk);
  if (code == 0 && uc != 0 && uc < 0x80) code = uint8_t(uc);
  r.message = code | (uint32_t(vk) << 8);
  w->gtk_host_.post(r);
  return TRUE;
}

void GtkHostWindow::on_commit(GtkIMContext*, const gchar* text, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  // Each character as a key-down of the key that committed it.
  for (const gchar* p = text; p && *p; p = g_utf8_next_char(p)) {
    EventRecord r = w->im_key_;
    if (r.what == keyUp) r.what = keyDown;
    r.character = g_utf8_get_char(p);
    r.message = (r.message & keyCodeMask) | (r.character < 0x80 ? r.character : 0);
    w->gtk_host_.post(r);
  }
}

}  // namespace

void GtkHost::SetCursor(int shape) {
  Host::SetCursor(shape);
  // Hidden while typing: the shape shows from the next mouse move on.
  if (cursor_obscured()) return;
  const char* name = "default";
  switch (shape) {
    case kCursorIBeam: name = "text"; break;
    case kCursorCross: name = "crosshair"; break;
    case kCursorWatch: name = "wait"; break;
    case kCursorHand: name = "pointer"; break;
    case kCursorNo: name = "not-allowed"; break;
    case kCursorHelp: name = "help"; break;
    case kCursorResizeEW: name = "ew-resize"; break;
    case kCursorResizeNS: name = "ns-resize"; break;
    case kCursorMove: name = "move"; break;
    case kCursorResizeNESW: name = "nesw-resize"; break;
    case kCursorResizeNWSE: name = "nwse-resize"; break;
    case kCursorUpArrow: name = "n-resize"; break;
    case kCursorDrag: name = "grabbing"; break;
    case kCursorNoDrop: name = "no-drop"; break;
    case kCursorSplitH: name = "col-resize"; break;
    case kCursorSplitV: name = "row-resize"; break;
    default: break;
  }
  GdkCursor* c = gdk_cursor_new_from_name(gdk_display_get_default(), name);
  for (auto* w : windows_) static_cast<GtkHostWindow*>(w)->set_cursor(c);
  if (c) g_object_unref(c);
}

int32_t GtkHost::PopUpMenu(const HostMenu& menu, const std::vector<HostMenu>& submenus, Point global,
                          int16_t item) {
  HostWindow* w = FindWindow(global);
  if (!w) w = ActiveWindow() ? ActiveWindow() : FrontWindow();
  auto* gw = static_cast<GtkHostWindow*>(w);
  GdkWindow* content = gw ? gw->content_window() : nullptr;
  if (!content) return 0;
  struct State {
    int32_t chosen = 0;
    bool done = false;
  } state;
  GtkWidget* under = nullptr;
  // The menu and, from the entries that name one, its submenus (no deeper
  // than a menu can nest); a chosen entry leaves its menu's id and place.
  std::function<GtkWidget*(const HostMenu&, int)> build = [&](const HostMenu& m, int depth) {
    GtkWidget* shell = gtk_menu_new();
    for (std::size_t i = 0; i < m.items.size(); ++i) {
      const HostMenuItem& it = m.items[i];
      GtkWidget* mi = it.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label("");
      if (!it.separator) {
        set_menu_item(mi, it);
        const HostMenu* sub = it.submenu > 0 ? find_menu(submenus, it.submenu) : nullptr;
        if (!m.enabled || (it.submenu != 0 && (!sub || depth >= 8))) gtk_widget_set_sensitive(mi, FALSE);
        if (it.submenu != 0) {
          if (sub && depth < 8) gtk_menu_item_set_submenu(GTK_MENU_ITEM(mi), build(*sub, depth + 1));
        } else {
          const guint choice = guint(uint16_t(m.id)) << 16 | guint(i + 1);
          g_object_set_data(G_OBJECT(mi), "zolt-item", GUINT_TO_POINTER(choice));
          g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem* m, gpointer s) {
                             static_cast<State*>(s)->chosen =
                                 int32_t(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(m), "zolt-item")));
                           }),
                           &state);
        }
      }
      if (depth == 0 && int(i + 1) == item) under = mi;
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), mi);
    }
    return shell;
  };
  GtkWidget* popup = build(menu, 0);
  g_object_ref_sink(popup);
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer s) {
                     static_cast<State*>(s)->done = true;
                   }),
                   &state);
  gtk_widget_show_all(popup);
  if (under) gtk_menu_shell_select_item(GTK_MENU_SHELL(popup), under);
  const Point o = gw->global_origin(), offset = gw->content_offset();
  GdkRectangle at{global.h - o.h + offset.h, global.v - o.v + offset.v, 1, 1};
  // The program shows the menu once GTK has handed the click over: the
  // click's press is its trigger.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger && last_press_) trigger = gdk_event_copy(last_press_.get());
  gtk_menu_popup_at_rect(GTK_MENU(popup), content, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  if (trigger) gdk_event_free(trigger);
  // A menu that could not take the pointer hides at once.
  while (!state.done && gtk_widget_get_visible(popup)) gtk_main_iteration_do(TRUE);
  g_signal_handlers_disconnect_by_data(popup, &state);
  gtk_widget_destroy(popup);
  g_object_unref(popup);
  // The keyboard the menu gives back to the window under it comes back now,
  // before the chosen entry's command runs: a window that the command opens
  // stays in front (one that closes when it is left, such as the
  // properties window, stays open).
  gdk_display_sync(gdk_display_get_default());
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return state.chosen;
}

void PlaceNativeView(void* widget, const Rect& frame) {
  auto* w = static_cast<GtkWidget*>(widget);
  if (auto* kept = static_cast<Rect*>(g_object_get_data(G_OBJECT(w), kFrameKey))) *kept = frame;
  if (GtkWidget* parent = gtk_widget_get_parent(w)) gtk_widget_queue_resize(parent);
}

void ShowNativeView(void* widget, bool visible) { gtk_widget_set_visible(static_cast<GtkWidget*>(widget), visible); }

void RemoveNativeView(void* widget) {
  auto* w = static_cast<GtkWidget*>(widget);
  if (GtkWidget* parent = gtk_widget_get_parent(w)) gtk_container_remove(GTK_CONTAINER(parent), w);
}

std::unique_ptr<Host> MakeGtkHost() {
  // The windows take the screen's own visual, as the desktop's frames
  // around them and the root have. GDK would give them another, the one its
  // GL support draws in (nothing here draws with GL), and what reads the
  // screen through X where windows of two visuals meet (xwd, and so the
  // screenshots of a window over another) read such a window as black.
  // Asked of GDK only while it starts, so that the programs started from
  // here keep the environment as it was; a GDK_GL of the user's stands.
  const bool ask = std::getenv("GDK_GL") == nullptr;
  if (ask) ::setenv("GDK_GL", "disable", 1);
  const bool started = gtk_init_check(nullptr, nullptr);
  if (ask) ::unsetenv("GDK_GL");
  if (!started) return nullptr;
  SetMediaSystem(GStreamerMediaSystem());
  return std::make_unique<GtkHost>();
}

}  // namespace zolt
