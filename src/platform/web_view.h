// The web view bridge: the one place where the system meets a web engine.
// A web view system attaches views to windows; a view loads URLs, answers
// its status and texts, performs actions (stop, reload, back, forward,
// print) and reports its loads to whoever set its listener. Keys are texts
// of which only the first letter counts:
//   texts   "Caption" (title), "HTML" (source), "Selection", "Text", "URL"
//   status  "Back", "Forward", "Loading"
//   actions "Abort", "Back", "Forward", "Print", "Reload"
//
// A view is a native widget of the host (the one kind of native widget in
// a window: a web engine cannot be drawn by our code), placed over the
// window's content at a frame in content coordinates. The GTK host's
// system is WebKitGTK, loaded only when the first view is wanted; the
// off-screen host's is a fake with pages and events given by the caller
// (fake_web_view.h). Every call and every report happens on the main
// thread; each report goes to the view that made it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace zolt {

class HostWindow;

// What a view reports, numbered as the engine's frame-load notifications
// were, and a click in the view.
enum class WebViewEvent : int {
  kStarted = 1,              // a load started
  kRedirected = 2,           // the server redirected it
  kCommitted = 3,            // the new page's data began to arrive
  kTitle = 4,                // the page's title came
  kIcon = 5,                 // the page's icon came
  kFinished = 6,             // the load finished
  kFailed = 7,               // the load failed (a bad address, no server, refused, stopped)
  kWithinPage = 8,           // the address changed within the page
  kClientRedirect = 9,       // the page is about to go elsewhere by itself
  kClientRedirectCancelled = 10,
  kMouseDown = 11,           // the user pressed the mouse in the view
};

// GetText's answer when the text does not fit.
inline constexpr int kWebTextTooLong = 4;

class WebView {
 public:
  WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  // Takes the view out of its window.
  virtual ~WebView() = default;

  // Starts loading a URL (UTF-8) in the main frame; what follows is
  // reported. An address that is not a URL is reported as failed.
  virtual void LoadURL(const std::string& url) = 0;
  // The view's frame in its window's content coordinates.
  virtual void Resize(const Rect& frame) = 0;
  virtual void SetVisible(bool visible) = 0;
  // 1 or 0: "Back" can go back, "Forward" can go forward, "Loading" the
  // main frame is loading; any other key 0.
  virtual int GetStatus(std::string_view key) = 0;
  // 0 with the text (UTF-8; empty for an unknown key or when there is
  // none), or kWebTextTooLong (the text empty) when it has `size`
  // characters or more. "Text" selects the whole page to take its text and
  // then selects nothing, as the user's own selection is lost.
  int GetText(std::string_view key, std::string& text, size_t size);
  // "Abort", "Reload", "Back", "Forward", "Print" (the print dialog, the
  // job printed as the user chose); any other key nothing.
  virtual void DoAction(std::string_view key) = 0;
  // Prints the page as a PDF file, without a dialog (where there is no
  // printer); false when it could not be written.
  virtual bool PrintToFile(const std::string& path) = 0;

  // Where the view's reports go (its control); none: dropped.
  std::function<void(WebViewEvent)> onEvent;

 protected:
  // The page's text for a key (its first letter, upper case).
  virtual std::string Text(char key) = 0;
  void Report(WebViewEvent e) {
    if (onEvent) onEvent(e);
  }
};

class WebViewSystem {
 public:
  virtual ~WebViewSystem() = default;
  // Readies the engine, once per process; false when there is none.
  virtual bool Initialise() = 0;
  // A new view in the window over its content at frame (content
  // coordinates), shown; null when none can be made.
  virtual std::unique_ptr<WebView> AttachBrowserToWindow(HostWindow& window, const Rect& frame) = 0;
};

// The first letter of a key, upper case; 0 for an empty key.
char WebKeyLetter(std::string_view key);
// The number of characters of UTF-8 text (its lead bytes).
size_t Utf8Length(std::string_view utf8);

}  // namespace zolt
