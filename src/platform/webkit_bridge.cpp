// The WebKit bundle: web views of WebKitGTK behind the bridge's plain
// routines (webkit_bridge.h). Loads start in the view's main frame and are
// reported from WebKit's signals on the main thread: started, redirected,
// committed, finished or failed (also a load that WebKit turns to a blank
// page rather than fetch), the title and the icon. WebKitGTK tells of
// the main frame alone, and has no notice of moves within a page or of a
// page's own redirects: those are not reported. The texts that WebKit
// gives only asynchronously (the page's text and selection through a
// script, its source from the main resource) are waited for by running the
// main loop, for a bounded time.
#include "platform/webkit_bridge.h"

#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The longest a text or a print waits for WebKit.
constexpr guint kTextWaitMs = 10000;
constexpr guint kPrintWaitMs = 60000;

// The reports' kinds (WebViewEvent's numbers).
enum Kind : int {
  kStarted = 1, kRedirected = 2, kCommitted = 3, kTitle = 4, kIcon = 5, kFinished = 6, kFailed = 7,
  kMouseDown = 11,
};

struct View {
  WebKitWebView* web = nullptr;
  ZoltWebNotify notify = nullptr;
  void* context = nullptr;
  // The load under way failed: its end is no finish.
  bool failed = false;
  // The address the load under way was asked for (after the server's
  // redirects): a load that ends elsewhere did not get there.
  std::string asked;
  // A failure reported from an idle source (an address that is no URL).
  guint idle_failure = 0;
};

void report(View* v, int kind) {
  if (v->notify) v->notify(v->context, kind);
}

// --- Waiting for WebKit ----------------------------------------------------------

// Something WebKit answers later. Shared by the waiter and the callback:
// whichever is last frees it (the waiter may give up first).
struct Pending {
  int refs = 2;
  bool done = false;
  bool ok = false;
  std::string text;
  GCancellable* cancel = g_cancellable_new();
};

void release(Pending* p) {
  if (--p->refs == 0) {
    g_object_unref(p->cancel);
    delete p;
  }
}

// Runs the main loop until `done` is set or ms have passed; whether it was
// set.
bool run_until(const bool& done, guint ms) {
  bool late = false;
  const guint timer = g_timeout_add(ms, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &late);
  while (!done && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timer);
  return done;
}

// Waits for p; on time-out its call is cancelled.
bool wait_for(Pending* p, guint ms) {
  if (!run_until(p->done, ms)) g_cancellable_cancel(p->cancel);
  return p->done;
}

void script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
    if (jsc_value_is_string(value)) {
      char* s = jsc_value_to_string(value);
      p->text = s;
      g_free(s);
      p->ok = true;
    }
    g_object_unref(value);
  }
  p->done = true;
  release(p);
}

// A script's string answer; empty when it has none.
std::string run_script(View* v, const char* script) {
  auto* p = new Pending;
  webkit_web_view_evaluate_javascript(v->web, script, -1, nullptr, nullptr, p->cancel, script_done, p);
  std::string text = wait_for(p, kTextWaitMs) && p->ok ? p->text : std::string();
  release(p);
  return text;
}

void data_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  gsize length = 0;
  if (guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, nullptr)) {
    p->text.assign(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    p->ok = true;
  }
  p->done = true;
  release(p);
}

// The page's source as it came, made UTF-8 (bytes that are not are taken
// as Latin-1).
std::string page_source(View* v) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(v->web);
  if (!resource) return {};
  auto* p = new Pending;
  webkit_web_resource_get_data(resource, p->cancel, data_done, p);
  std::string text = wait_for(p, kTextWaitMs) && p->ok ? p->text : std::string();
  release(p);
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    gsize written = 0;
    if (char* utf8 = g_convert(text.data(), gssize(text.size()), "UTF-8", "ISO-8859-1", nullptr, &written, nullptr)) {
      text.assign(utf8, written);
      g_free(utf8);
    }
  }
  return text;
}

// --- Signals -----------------------------------------------------------------------

// The address the view shows now.
std::string current_uri(WebKitWebView* web) {
  const char* u = webkit_web_view_get_uri(web);
  return u ? u : "";
}

constexpr const char* kBlank = "about:blank";

void on_load_changed(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  auto* v = static_cast<View*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      v->failed = false;
      v->asked = current_uri(web);
      report(v, kStarted);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      v->asked = current_uri(web);
      report(v, kRedirected);
      break;
    case WEBKIT_LOAD_COMMITTED: report(v, kCommitted); break;
    case WEBKIT_LOAD_FINISHED:
      // After a failure WebKit still ends the load: that is no finish.
      if (v->failed) break;
      // An address WebKit refuses to fetch (a port it keeps closed) is no
      // failure to it: it shows a blank page instead, silently. A load that
      // ends on that page when another was asked for failed.
      if (current_uri(web) == kBlank && v->asked != kBlank) {
        v->failed = true;
        report(v, kFailed);
        break;
      }
      report(v, kFinished);
      break;
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  auto* v = static_cast<View*>(data);
  v->failed = true;
  report(v, kFailed);
  return TRUE;  // no error page of WebKit's: the program decides what to show
}

void on_title(GObject*, GParamSpec*, gpointer data) { report(static_cast<View*>(data), kTitle); }
void on_icon(GObject*, GParamSpec*, gpointer data) { report(static_cast<View*>(data), kIcon); }

gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer data) {
  if (e->type == GDK_BUTTON_PRESS) report(static_cast<View*>(data), kMouseDown);
  return FALSE;
}

// --- The routines ------------------------------------------------------------------

int initialise() { return gdk_display_get_default() ? 0 : 1; }

void* new_view(ZoltWebNotify notify, void* context) {
  auto* v = new View;
  v->notify = notify;
  v->context = context;
  v->web = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_object_ref_sink(v->web);
  g_signal_connect(v->web, "load-changed", G_CALLBACK(on_load_changed), v);
  g_signal_connect(v->web, "load-failed", G_CALLBACK(on_load_failed), v);
  g_signal_connect(v->web, "notify::title", G_CALLBACK(on_title), v);
  g_signal_connect(v->web, "notify::favicon", G_CALLBACK(on_icon), v);
  g_signal_connect(v->web, "button-press-event", G_CALLBACK(on_button), v);
  return v;
}

void* widget(void* view) { return static_cast<View*>(view)->web; }

void destroy_view(void* view) {
  auto* v = static_cast<View*>(view);
  v->notify = nullptr;
  if (v->idle_failure) g_source_remove(v->idle_failure);
  g_signal_handlers_disconnect_by_data(v->web, v);
  webkit_web_view_stop_loading(v->web);
  if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(v->web)))
    gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(v->web));
  // Let go once WebKit is out of any signal of the view (a report's
  // listener may drop its view).
  g_idle_add([](gpointer web) -> gboolean {
    g_object_unref(web);
    return G_SOURCE_REMOVE;
  }, v->web);
  delete v;
}

void load_url(void* view, const char* url) {
  auto* v = static_cast<View*>(view);
  if (!g_uri_is_valid(url, G_URI_FLAGS_NONE, nullptr)) {
    // WebKit would load nothing and say nothing: reported as failed, after
    // the call as a load's reports are.
    if (v->idle_failure == 0) {
      v->idle_failure = g_idle_add([](gpointer data) -> gboolean {
        auto* w = static_cast<View*>(data);
        w->idle_failure = 0;
        report(w, kFailed);
        return G_SOURCE_REMOVE;
      }, v);
    }
    return;
  }
  webkit_web_view_load_uri(v->web, url);
}

int status(void* view, char key) {
  auto* v = static_cast<View*>(view);
  switch (key) {
    case 'B': return webkit_web_view_can_go_back(v->web) ? 1 : 0;
    case 'F': return webkit_web_view_can_go_forward(v->web) ? 1 : 0;
    case 'L': return webkit_web_view_is_loading(v->web) ? 1 : 0;
    default: return 0;
  }
}

char* copy_text(const std::string& s, size_t* length) {
  auto* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (!out) return nullptr;
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  if (length) *length = s.size();
  return out;
}

char* text(void* view, char key, size_t* length) {
  auto* v = static_cast<View*>(view);
  if (length) *length = 0;
  switch (key) {
    case 'C': {
      const char* t = webkit_web_view_get_title(v->web);
      return t ? copy_text(t, length) : nullptr;
    }
    case 'U': {
      const char* u = webkit_web_view_get_uri(v->web);
      return u ? copy_text(u, length) : nullptr;
    }
    case 'H': return copy_text(page_source(v), length);
    case 'S': return copy_text(run_script(v, "String(window.getSelection() || '')"), length);
    case 'T':
      // The whole page selected, its text taken, nothing selected after.
      return copy_text(run_script(v,
                                  "(function () {"
                                  "  var s = window.getSelection(), root = document.body || document.documentElement;"
                                  "  if (!s || !root) return '';"
                                  "  s.selectAllChildren(root);"
                                  "  var t = String(s);"
                                  "  s.removeAllRanges();"
                                  "  return t;"
                                  "})()"),
                       length);
    default: return nullptr;
  }
}

void free_text(char* t) { std::free(t); }

void print_finished(WebKitPrintOperation* op, gpointer) { g_object_unref(op); }

void action(void* view, char key) {
  auto* v = static_cast<View*>(view);
  switch (key) {
    case 'A': webkit_web_view_stop_loading(v->web); break;
    case 'R': webkit_web_view_reload(v->web); break;
    case 'B': webkit_web_view_go_back(v->web); break;
    case 'F': webkit_web_view_go_forward(v->web); break;
    case 'P': {
      WebKitPrintOperation* op = webkit_print_operation_new(v->web);
      GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v->web));
      const auto answer =
          webkit_print_operation_run_dialog(op, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
      // The job goes on after the dialog; the operation lives until it ends.
      if (answer == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        g_signal_connect(op, "finished", G_CALLBACK(print_finished), nullptr);
      } else {
        g_object_unref(op);
      }
      break;
    }
    default: break;
  }
}

struct PrintWait {
  bool done = false;
  bool failed = false;
};

int print_to_file(void* view, const char* path) {
  auto* v = static_cast<View*>(view);
  char* uri = g_filename_to_uri(path, nullptr, nullptr);
  if (!uri) return 1;
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  WebKitPrintOperation* op = webkit_print_operation_new(v->web);
  webkit_print_operation_set_print_settings(op, settings);
  g_object_unref(settings);
  auto* wait = new PrintWait;
  // The operation owns the wait and frees it with itself.
  g_object_set_data_full(G_OBJECT(op), "zolt-wait", wait, [](gpointer w) { delete static_cast<PrintWait*>(w); });
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer w) {
                     static_cast<PrintWait*>(w)->failed = true;
                   }),
                   wait);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer w) {
                     static_cast<PrintWait*>(w)->done = true;
                   }),
                   wait);
  webkit_print_operation_print(op);
  run_until(wait->done, kPrintWaitMs);
  const bool ok = wait->done && !wait->failed && g_file_test(path, G_FILE_TEST_IS_REGULAR);
  if (!wait->done) {
    // Given up: the operation ends by itself later, reporting to no one.
    g_signal_handlers_disconnect_by_data(op, wait);
    g_signal_connect(op, "finished", G_CALLBACK(print_finished), nullptr);
  } else {
    g_object_unref(op);
  }
  return ok ? 0 : 1;
}

constexpr ZoltWebBridge kBridge = {
    kZoltWebBridgeVersion, initialise, new_view, widget, destroy_view, load_url, status, text, free_text,
    action, print_to_file,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZoltWebBridge* zolt_web_bridge(int version) {
  return version == kZoltWebBridgeVersion ? &kBridge : nullptr;
}
