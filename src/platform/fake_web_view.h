// The off-screen host's web engine: a fake behind the web view bridge.
// Pages come from the caller (a URL with its title, source and text), from
// HTML files named by file: URLs, or are "about:blank"; any other address
// fails as an unreachable host would. A load runs as a real engine's does,
// reported in steps (started, committed, title, finished once per frame;
// or started, failed) that the host delivers as it pumps its events, each
// on a later pump than the call that caused it. History, stop, reload,
// selection and printing (through the host's print dialog, or to a PDF
// file) behave as the real view's; the caller can also have any report
// made (Script) and the user's click or selection played.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_view.h"

namespace zolt {

class FakeWebView;

class FakeWebViewSystem : public WebViewSystem {
 public:
  struct Page {
    std::string title;
    std::string html;  // the source
    std::string text;  // what the page shows
    int frames = 1;    // finished reports per load: one per frame
    bool fails = false;  // the load fails after it started
  };

  FakeWebViewSystem() = default;
  ~FakeWebViewSystem() override;

  // A page at that address (as a view reads it back).
  void AddPage(const std::string& url, Page page) { pages_[url] = std::move(page); }
  bool Initialise() override;
  std::unique_ptr<WebView> AttachBrowserToWindow(HostWindow& window, const Rect& frame) override;

  // Delivers the reports waiting now (not those they cause); how many.
  int Deliver();
  bool Pending() const { return !reports_.empty(); }
  // The views alive, oldest first.
  const std::vector<FakeWebView*>& views() const { return views_; }

  // Off: Initialise fails, as where no engine is installed.
  bool available = true;
  int initialisations = 0;

  // The page of a file: URL's HTML file: its title, source and text (the
  // text between the tags, entities decoded); false when it cannot be read.
  // Files over 1 MiB are not read.
  static bool PageOfHtml(const std::string& html, Page& page);

 private:
  friend class FakeWebView;
  // Finds the page at an address; false for an unreachable one.
  bool Find(const std::string& url, Page& page) const;
  void Queue(FakeWebView* view, std::function<void()> step);
  // Drops the reports on their way from a view.
  void Drop(FakeWebView* view);

  struct Step {
    FakeWebView* view;
    uint64_t serial;
    std::function<void()> run;
  };
  std::deque<Step> reports_;
  uint64_t next_serial_ = 0;
  std::map<std::string, Page> pages_;
  std::vector<FakeWebView*> views_;
};

class FakeWebView : public WebView {
 public:
  FakeWebView(FakeWebViewSystem& system, HostWindow& window, const Rect& frame);
  ~FakeWebView() override;

  void LoadURL(const std::string& url) override;
  void Resize(const Rect& frame) override { frame_ = frame; }
  void SetVisible(bool visible) override { visible_ = visible; }
  int GetStatus(std::string_view key) override;
  void DoAction(std::string_view key) override;
  bool PrintToFile(const std::string& path) override;

  // What a test looks at and plays.
  HostWindow& window() const { return window_; }
  const Rect& frame() const { return frame_; }
  bool visible() const { return visible_; }
  const std::string& url() const { return url_; }
  const std::string& selection() const { return selection_; }
  void SetSelection(std::string text) { selection_ = std::move(text); }
  // The user pressed the mouse in the view (reported on the next pump).
  void Click() { Script(WebViewEvent::kMouseDown); }
  // Has the view report e on the next pump.
  void Script(WebViewEvent e);
  int printed() const { return printed_; }

 protected:
  std::string Text(char key) override;

 private:
  // Loads url; `history` is the history entry it goes to (-1: a new one).
  void Navigate(const std::string& url, int history);
  void PrintPages(class LPrintSpec& spec);

  FakeWebViewSystem& system_;
  HostWindow& window_;
  Rect frame_;
  bool visible_ = true;
  bool loading_ = false;
  std::string url_;
  FakeWebViewSystem::Page page_;
  std::string selection_;
  std::vector<std::string> history_;
  int at_ = -1;  // the current history entry
  int printed_ = 0;
};

}  // namespace zolt
