// The GTK host: windows, drawing of their pixels, and GDK events turned
// into event records for the queue.
#include "platform/gtk_host.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <chrono>
#include <set>

#include "platform/keys.h"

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

class GtkHostWindow : public HostWindow {
 public:
  GtkHostWindow(GtkHost& host, const WindowSpec& spec);
  ~GtkHostWindow() override;

  void Show() override;
  void Hide() override;
  void Raise() override;
  void SetTitle(std::string_view utf8) override;
  void SetContentBounds(const Rect& global) override;
  void Flush() override;
  uint64_t native_id() const override;
  void set_cursor(GdkCursor* c) {
    if (GdkWindow* gw = gtk_widget_get_window(area_)) gdk_window_set_cursor(gw, c);
  }

 private:
  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_size(GtkWidget*, GdkRectangle* a, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer self);
  static gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer self);
  void refresh_origin();

  GtkHost& gtk_host_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  std::set<guint16> keys_down_;
  bool maximized_ = false;
};

class GtkHost : public Host {
 public:
  GtkHost() : start_(std::chrono::steady_clock::now()) {}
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
  uint32_t GetDblTime() const override {
    gint ms = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
    return uint32_t(ms) * 60 / 1000;
  }
  void SetCursor(int shape) override;

  void TrackingPause() override {
    g_usleep(5000);
    FlushWindows();
    Pump(0, false);
  }
  void post(const EventRecord& e) { PostEvent(e); }
  void set_active(HostWindow* w, bool on) {
    if (on) {
      bring_to_front(w);
      activate(w);
    } else if (active_ == w) {
      post_activate(w, false);
      active_ = nullptr;
    }
  }

 protected:
  void Pump(uint32_t ms, bool block) override {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (!block || !queue_.empty()) return;
    bool fired = false;
    guint id = g_timeout_add(ms, [](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }, &fired);
    while (!fired && queue_.empty() && !quit_) gtk_main_iteration_do(TRUE);
    if (!fired) g_source_remove(id);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

GtkHostWindow::GtkHostWindow(GtkHost& host, const WindowSpec& spec) : HostWindow(host, spec), gtk_host_(host) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window_);
  gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
  gtk_window_set_deletable(GTK_WINDOW(window_), spec.closeBox);
  switch (spec.kind) {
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
  gtk_window_set_default_size(GTK_WINDOW(window_), RectWidth(spec.bounds), RectHeight(spec.bounds));
  gtk_window_move(GTK_WINDOW(window_), spec.bounds.left, spec.bounds.top);
  area_ = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area_, TRUE);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                   GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  gtk_container_add(GTK_CONTAINER(window_), area_);
  g_signal_connect(area_, "draw", G_CALLBACK(on_draw), this);
  g_signal_connect(area_, "size-allocate", G_CALLBACK(on_size), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(on_motion), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
}

GtkHostWindow::~GtkHostWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(area_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

void GtkHostWindow::Show() {
  HostWindow::Show();
  gtk_widget_show_all(window_);
  gtk_window_move(GTK_WINDOW(window_), spec_.bounds.left, spec_.bounds.top);
}

void GtkHostWindow::Hide() {
  HostWindow::Hide();
  gtk_widget_hide(window_);
}

void GtkHostWindow::Raise() { gtk_window_present(GTK_WINDOW(window_)); }

void GtkHostWindow::SetTitle(std::string_view utf8) {
  HostWindow::SetTitle(utf8);
  gtk_window_set_title(GTK_WINDOW(window_), spec_.title.c_str());
}

void GtkHostWindow::SetContentBounds(const Rect& global) {
  bounds_changed(global);
  gtk_window_move(GTK_WINDOW(window_), global.left, global.top);
  gtk_window_resize(GTK_WINDOW(window_), std::max(1, RectWidth(global)), std::max(1, RectHeight(global)));
}

void GtkHostWindow::Flush() {
  IRect d = port_->take_dirty();
  if (!d.empty() && gtk_widget_get_realized(area_))
    gtk_widget_queue_draw_area(area_, d.left, d.top, d.right - d.left, d.bottom - d.top);
}

uint64_t GtkHostWindow::native_id() const {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gw = gtk_widget_get_window(window_);
  if (gw && GDK_IS_X11_WINDOW(gw)) return gdk_x11_window_get_xid(gw);
#endif
  return 0;
}

void GtkHostWindow::refresh_origin() {
  GdkWindow* gw = gtk_widget_get_window(area_);
  if (!gw) return;
  gint x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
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

gboolean GtkHostWindow::on_focus(GtkWidget*, GdkEventFocus* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  w->gtk_host_.set_active(w, e->in);
  return FALSE;
}

gboolean GtkHostWindow::on_button(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  if (e->button != 1) return FALSE;
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;  // GTK's own double clicks
  w->refresh_origin();
  EventRecord r;
  r.what = e->type == GDK_BUTTON_PRESS ? mouseDown : mouseUp;
  r.window = w;
  Point o = w->global_origin();
  r.where = MakePoint(o.h + int(e->x), o.v + int(e->y));
  r.modifiers = modifiers_of(e->state);
  if (r.what == mouseDown) r.modifiers &= uint16_t(~btnState);
  if (r.what == mouseUp) r.modifiers |= btnState;
  w->gtk_host_.post(r);
  return TRUE;
}

gboolean GtkHostWindow::on_motion(GtkWidget*, GdkEventMotion* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  EventRecord r;
  r.what = osEvt;
  r.message = mouseMovedMessage << 24;
  r.window = w;
  Point o = w->global_origin();
  r.where = MakePoint(o.h + int(e->x), o.v + int(e->y));
  r.modifiers = modifiers_of(e->state);
  w->gtk_host_.post(r);
  return TRUE;
}

gboolean GtkHostWindow::on_key(GtkWidget*, GdkEventKey* e, gpointer self) {
  auto* w = static_cast<GtkHostWindow*>(self);
  bool down = e->type == GDK_KEY_PRESS;
  uint8_t vk = VirtualKeyFromLinuxKey(e->hardware_keycode >= 8 ? e->hardware_keycode - 8u : 0u);
  EventRecord r;
  r.window = w;
  r.modifiers = modifiers_of(e->state);
  r.where = w->gtk_host_.GetMouse();
  if (down) {
    r.what = w->keys_down_.count(e->hardware_keycode) ? autoKey : keyDown;
    w->keys_down_.insert(e->hardware_keycode);
  } else {
    r.what = keyUp;
    w->keys_down_.erase(e->hardware_keycode);
  }
  // Modifier keys alone are not key events.
  if (vk == kVK_Shift || vk == kVK_Option || vk == kVK_Control || vk == kVK_Command || vk == kVK_CapsLock)
    return TRUE;
  guint32 uc = gdk_keyval_to_unicode(e->keyval);
  r.character = uc;
  uint8_t code = SpecialCharCode(vk);
  if (code == 0 && uc != 0 && uc < 0x80) code = uint8_t(uc);
  r.message = code | (uint32_t(vk) << 8);
  w->gtk_host_.post(r);
  return TRUE;
}

}  // namespace

void GtkHost::SetCursor(int shape) {
  Host::SetCursor(shape);
  const char* name = "default";
  switch (shape) {
    case 1: name = "text"; break;
    case 2: name = "crosshair"; break;
    case 4: name = "wait"; break;
    case 5: name = "pointer"; break;
    case 6: name = "not-allowed"; break;
    case 7: name = "help"; break;
    case 8: name = "col-resize"; break;
    case 9: name = "row-resize"; break;
    case 10: name = "move"; break;
    default: break;
  }
  GdkCursor* c = gdk_cursor_new_from_name(gdk_display_get_default(), name);
  for (auto* w : windows_) static_cast<GtkHostWindow*>(w)->set_cursor(c);
  if (c) g_object_unref(c);
}

std::unique_ptr<Host> MakeGtkHost() {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkHost>();
}

}  // namespace zolt
