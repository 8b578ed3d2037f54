// The GTK host's web views: the WebKit bundle loaded on first use, each of
// its views a native view of the window it was attached to.
#include "platform/gtk_web_view.h"

#include <dlfcn.h>
#include <unistd.h>

#include "platform/gtk_native_view.h"
#include "platform/host.h"
#include "platform/webkit_bridge.h"

namespace zolt {

namespace {

// Loads the WebKit bundle as a shared library and drives it through the bridge that its entry
// point returns. WebKitSystem opens the library when first needed and keeps the bridge; each
// GtkWebView it hands out borrows that bridge by reference, so the library has to stay loaded
// while a view lives. Calls go down through the bridge with the view's handle, and events come
// back through a static callback that turns its context pointer into the object again.
class GtkWebView : public WebView {
 public:
  GtkWebView(const ZoltWebBridge& bridge) : bridge_(bridge) {
    view_ = bridge_.new_view(&GtkWebView::notify, this);
  }
  ~GtkWebView() override {
    if (!view_) return;
    // The widget is asked for through the view's handle, so it leaves its window before the handle
    // is destroyed.
    RemoveNativeView(bridge_.widget(view_));
    bridge_.destroy_view(view_);
  }
  bool made() const { return view_ != nullptr; }
  void* widget() const { return bridge_.widget(view_); }

  void LoadURL(const std::string& url) override { bridge_.load_url(view_, url.c_str()); }
  void Resize(const Rect& frame) override { PlaceNativeView(widget(), frame); }
  void SetVisible(bool visible) override { ShowNativeView(widget(), visible); }
  int GetStatus(std::string_view key) override { return bridge_.status(view_, WebKeyLetter(key)); }
  void DoAction(std::string_view key) override { bridge_.action(view_, WebKeyLetter(key)); }
  bool PrintToFile(const std::string& path) override { return bridge_.print_to_file(view_, path.c_str()) == 0; }

 protected:
  std::string Text(char key) override {
    size_t length = 0;
    char* t = bridge_.text(view_, key, &length);
    if (!t) return {};
    // Copied by length, so a zero byte inside the text doesn't cut it short; the buffer then goes
    // back to the bridge that made it.
    std::string s(t, length);
    bridge_.free_text(t);
    return s;
  }

 private:
  static void notify(void* context, int kind) {
    static_cast<GtkWebView*>(context)->Report(static_cast<WebViewEvent>(kind));
  }
  const ZoltWebBridge& bridge_;
  void* view_ = nullptr;
};

class WebKitSystem : public WebViewSystem {
 public:
  bool Initialise() override {
    if (bridge_) return true;
    // A bundle that was there once stays loaded; one that was not is
    // looked for again next time.
    void* lib = ::dlopen(WebKitBundlePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto entry = reinterpret_cast<ZoltWebBridgeEntry>(::dlsym(lib, "zolt_web_bridge"));
    const ZoltWebBridge* bridge = entry ? entry(kZoltWebBridgeVersion) : nullptr;
    if (!bridge || bridge->initialise() != 0) {
      ::dlclose(lib);
      return false;
    }
    // Kept only after initialise has returned 0, so a set pointer means a bridge ready for use.
    bridge_ = bridge;
    return true;
  }

  std::unique_ptr<WebView> AttachBrowserToWindow(HostWindow& window, const Rect& frame) override {
    if (!Initialise()) return nullptr;
    auto view = std::make_unique<GtkWebView>(*bridge_);
    if (!view->made() || !window.AddNativeView(view->widget(), frame)) return nullptr;
    return view;
  }

 private:
  const ZoltWebBridge* bridge_ = nullptr;
};

}  // namespace

std::string WebKitBundlePath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string dir = n > 0 ? std::string(buf, size_t(n)) : std::string();
  dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
  // Drops only "bin/" and keeps the slash before it: /opt/zolt/bin/app gives /opt/zolt/bin/, then
  // /opt/zolt/.
  if (dir.size() >= 5 && dir.compare(dir.size() - 5, 5, "/bin/") == 0) dir.resize(dir.size() - 4);
  return dir + "lib/zolt/webkit_bridge.so";
}

WebViewSystem* GtkWebViewSystem() {
  static WebKitSystem system;
  return &system;
}

}  // namespace zolt
