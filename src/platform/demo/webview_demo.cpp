// A window with two web views side by side, driven by command lines read
// from a FIFO and answering on the standard output, for the end-to-end test
// of the web view bridge on a display (each view's reports must reach that
// view alone). The views leave a strip of the window's own content below
// them. On the standard output: "ready XID" once the window shows, "event N
// KIND" for each report of view N (1 or 2), "key C" for a key the content
// takes, and one line for each command:
//   load N URL        loads URL in view N
//   text N KEY        "text N KEY " and the text, line ends as "\n"
//   status N          "status N" with Loading, Back, Forward (1 or 0)
//   action N KEY      performs an action ("Back", "Print"...): "done N"
//   print N PATH      prints to a PDF file: "printed N 1" when written
//   resize N L T R B  moves the view: "done N"
//   quit
// With "--offscreen" the same runs on the off-screen host's fake engine
// (pages named on the command line as URL=FILE), its commands taken from
// the FIFO until "quit".
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/gtk_host.h"
#include "platform/host.h"
#include "platform/offscreen_host.h"
#include "platform/web_view.h"

using namespace zolt;

namespace {

constexpr int kWidth = 600, kHeight = 340, kViewHeight = 300;

Rect half(int n) {
  return n == 1 ? MakeRect(0, 0, kWidth / 2, kViewHeight) : MakeRect(kWidth / 2, 0, kWidth, kViewHeight);
}

// Lines from a FIFO read without blocking.
class Commands {
 public:
  explicit Commands(const char* path) : fd_(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~Commands() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  // Waits at most ms for a line to come.
  void Wait(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) ::usleep(ms * 1000);
  }
  bool Next(std::string& line) {
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      char chunk[1024];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, size_t(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Runs one command; false for "quit".
bool Obey(const std::string& line, std::vector<std::unique_ptr<WebView>>& views) {
  std::istringstream in(line);
  std::string verb;
  int n = 0;
  in >> verb >> n;
  if (verb == "quit") return false;
  if (n < 1 || n > int(views.size()) || !views[size_t(n - 1)]) {
    std::printf("bad %s\n", line.c_str());
    return true;
  }
  WebView& v = *views[size_t(n - 1)];
  std::string rest;
  std::getline(in >> std::ws, rest);
  if (verb == "load") {
    v.LoadURL(rest);
    std::printf("done %d\n", n);
  } else if (verb == "text") {
    std::string text;
    const int answer = v.GetText(rest, text, 1 << 20);
    std::printf("text %d %s%s %s\n", n, rest.c_str(), answer ? "!" : "", escaped(text).c_str());
  } else if (verb == "status") {
    std::printf("status %d %d %d %d\n", n, v.GetStatus("Loading"), v.GetStatus("Back"), v.GetStatus("Forward"));
  } else if (verb == "action") {
    v.DoAction(rest);
    std::printf("done %d\n", n);
  } else if (verb == "print") {
    std::printf("printed %d %d\n", n, v.PrintToFile(rest) ? 1 : 0);
  } else if (verb == "resize") {
    Rect r;
    std::istringstream(rest) >> r.left >> r.top >> r.right >> r.bottom;
    v.Resize(r);
    std::printf("done %d\n", n);
  } else {
    std::printf("bad %s\n", line.c_str());
  }
  return true;
}

int Run(Host& host, const char* fifo, bool offscreen) {
  SetCurrentHost(&host);
  WindowSpec spec;
  spec.title = "Web views";
  spec.bounds = MakeRect(20, 40, 20 + kWidth, 40 + kHeight);
  spec.resizable = false;
  spec.visible = true;
  auto window = host.NewWindow(spec);
  window->Select();
  WebViewSystem* web = host.WebViews();
  if (!web || !web->Initialise()) {
    std::printf("no web views\n");
    return 3;
  }
  std::vector<std::unique_ptr<WebView>> views;
  for (int n = 1; n <= 2; ++n) {
    views.push_back(web->AttachBrowserToWindow(*window, half(n)));
    if (!views.back()) {
      std::printf("no web view %d\n", n);
      return 3;
    }
    views.back()->onEvent = [n](WebViewEvent e) {
      std::printf("event %d %d\n", n, int(e));
      std::fflush(stdout);
    };
  }
  Commands commands(fifo);
  if (!commands.open()) {
    std::printf("no commands\n");
    return 2;
  }
  bool ready = false;
  EventRecord e;
  for (;;) {
    if (host.WaitNextEvent(e, 1)) {
      if (e.what == updateEvt) {
        e.window->BeginUpdate();
        StGWorldSaver keep(&e.window->port());
        EraseRect(MakeRect(0, 0, kWidth, kHeight));
        e.window->EndUpdate();
      } else if (e.what == keyDown && e.character > ' ' && e.character < 0x7F) {
        std::printf("key %c\n", char(e.character));
      }
    }
    if (!ready && (offscreen || window->native_id()) && !window->NeedsUpdate()) {
      ready = true;
      std::printf("ready %llu\n", static_cast<unsigned long long>(window->native_id()));
    }
    std::string line;
    // Off screen nothing waits for events: the commands are waited for.
    if (offscreen && !host.EventAvail()) commands.Wait(10);
    while (ready && commands.Next(line)) {
      if (!Obey(line, views)) {
        views.clear();
        SetCurrentHost(nullptr);
        return 0;
      }
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* fifo = nullptr;
  bool offscreen = false;
  std::vector<std::pair<std::string, std::string>> pages;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--offscreen")) {
      offscreen = true;
    } else if (!std::strcmp(argv[i], "--commands") && i + 1 < argc) {
      fifo = argv[++i];
    } else if (const char* eq = std::strchr(argv[i], '=')) {
      pages.emplace_back(std::string(argv[i], size_t(eq - argv[i])), eq + 1);
    }
  }
  if (!fifo) {
    std::fprintf(stderr, "usage: webview-demo [--offscreen [URL=FILE...]] --commands FIFO\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (offscreen) {
    OffscreenHost host;
    for (auto& [url, file] : pages) {
      FakeWebViewSystem::Page page;
      std::FILE* f = std::fopen(file.c_str(), "rb");
      std::string html;
      char chunk[4096];
      for (size_t n; f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) html.append(chunk, n);
      if (f) std::fclose(f);
      FakeWebViewSystem::PageOfHtml(html, page);
      host.FakeWebViews().AddPage(url, page);
    }
    return Run(host, fifo, true);
  }
  auto host = MakeGtkHost();
  if (!host) {
    std::fprintf(stderr, "webview-demo: cannot open the display\n");
    return 2;
  }
  return Run(*host, fifo, false);
}
