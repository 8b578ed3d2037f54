// The web view bridge end to end on a real X server: webview-demo shows two
// WebKit views in one window under Xvfb and loads pages from a loopback HTTP
// server of the test's own (127.0.0.1 only). Each view's reports reach that
// view alone; the texts, status, history, a failed load, a click, the print
// dialog and printing to a PDF file work; and the off-screen host's fake
// engine answers the same commands with the same reports. Skipped only when
// Xvfb cannot start; in CI (CI set) that is a failure instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "net/net_testkit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;


const char* const kOne =
    "<html><head><title>First</title></head><body><p>first page text</p><p>more</p></body></html>";
const char* const kTwo = "<html><head><title>Second</title></head><body>second page</body></html>";
// A page that shows in its title the last key it was given.
const char* const kKeys =
    "<html><head><title>no key</title></head>"
    "<body onkeydown=\"document.title = 'key ' + event.key\">keys</body></html>";

std::string reply(const std::string& request, int) {
  auto page = [](const char* body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(std::strlen(body)) + "\r\n\r\n" + body;
  };
  if (request.rfind("GET /one ", 0) == 0) return page(kOne);
  if (request.rfind("GET /two ", 0) == 0) return page(kTwo);
  if (request.rfind("GET /keys ", 0) == 0) return page(kKeys);
  return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

// The demo's command FIFO, opened for writing once the demo reads it.
class CommandPipe {
 public:
  explicit CommandPipe(const std::string& path) : path_(path) { ::mkfifo(path.c_str(), 0600); }
  ~CommandPipe() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Send(const std::string& line) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string l = line + "\n";
    return fd_ >= 0 && ::write(fd_, l.data(), l.size()) == ssize_t(l.size());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Runs the commands that both engines answer alike; the lines they gave.
struct Script {
  Child& demo;
  CommandPipe& pipe;
  std::string base;
  std::string Ask(const std::string& command, const std::string& answer) {
    EXPECT_TRUE(pipe.Send(command)) << command;
    auto line = demo.wait_line(answer, kWait);
    EXPECT_TRUE(line) << command << " gave no \"" << answer << "\"; the demo said:\n" << demo.seen();
    return line.value_or("");
  }
  void Run() {
    Ask("load 1 " + base + "/one", "event 1 6");
    // The other view heard nothing of it.
    EXPECT_EQ(demo.seen().find("event 2 "), std::string::npos) << demo.seen();
    Ask("load 2 " + base + "/two", "event 2 6");
    EXPECT_EQ(Ask("text 1 Text", "text 1"), "text 1 Text first page text\\n\\nmore");
    EXPECT_EQ(Ask("text 1 Caption", "text 1"), "text 1 Caption First");
    EXPECT_EQ(Ask("text 2 Caption", "text 2"), "text 2 Caption Second");
    EXPECT_EQ(Ask("text 1 URL", "text 1"), "text 1 URL " + base + "/one");
    EXPECT_EQ(Ask("text 1 HTML", "text 1"), std::string("text 1 HTML ") + kOne);
    EXPECT_EQ(Ask("status 1", "status 1"), "status 1 0 0 0");
    // History.
    Ask("load 1 " + base + "/two", "event 1 6");
    EXPECT_EQ(Ask("status 1", "status 1"), "status 1 0 1 0");
    Ask("action 1 Back", "event 1 6");
    EXPECT_EQ(Ask("text 1 URL", "text 1"), "text 1 URL " + base + "/one");
    EXPECT_EQ(Ask("status 1", "status 1"), "status 1 0 0 1");
    // Loads that fail.
    const size_t before = demo.seen().size();
    Ask("load 1 http://127.0.0.1:" + std::to_string(zolt::test::unused_port()) + "/", "event 1 7");
    Ask("load 1 not a url", "event 1 7");
    EXPECT_EQ(demo.seen().find("event 1 6", before), std::string::npos) << demo.seen();
    EXPECT_EQ(demo.seen().find("event 2 ", before), std::string::npos) << demo.seen();
  }
};

TEST(XvfbWebView, TwoViewsOnADisplayEachHearTheirOwnLoads) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  zolt::test::HttpTestServer http(reply, false);
  const std::string base = "http://127.0.0.1:" + std::to_string(http.port());

  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  for (auto& e : private_home(tmp.path())) env.push_back(e);

  CommandPipe pipe(tmp.path() + "/commands");
  Child demo({WEBVIEW_DEMO, "--commands", tmp.path() + "/commands"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its window; it said:\n" << demo.seen();
  const std::string xid = ready->substr(6);
  Script script{demo, pipe, base};
  script.Run();

  // Keys go to the window's own content at first.
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "a"}, env, kWait), 0);
  EXPECT_TRUE(demo.wait_line("key a", kWait)) << demo.seen();
  // A click in the right view is reported by it, and the view then takes
  // the keys; a click on the content takes them back.
  script.Ask("load 2 " + base + "/keys", "event 2 6");
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "450", "100", "click", "1"}, env, kWait), 0);
  EXPECT_TRUE(demo.wait_line("event 2 11", kWait)) << demo.seen();
  ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "b"}, env, kWait), 0);
  std::string title;
  for (Deadline by; title != "text 2 Caption key b" && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    title = script.Ask("text 2 Caption", "text 2");
  }
  EXPECT_EQ(title, "text 2 Caption key b");
  EXPECT_EQ(demo.seen().find("\nkey b\n"), std::string::npos) << demo.seen();
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "300", "320", "click", "1"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "c"}, env, kWait), 0);
  EXPECT_TRUE(demo.wait_line("key c", kWait)) << demo.seen();

  // Printing: to a PDF file without a dialog, and through the dialog
  // (cancelled here).
  const std::string pdf = tmp.path() + "/page.pdf";
  EXPECT_EQ(script.Ask("print 2 " + pdf, "printed 2"), "printed 2 1");
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  ASSERT_TRUE(pipe.Send("action 2 Print"));
  std::string dialog;
  for (Deadline by; dialog.empty() && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Child search({"xdotool", "search", "--onlyvisible", "--name", "^Print$"}, env, true);
    if (auto id = search.wait_line("", kWait)) dialog = *id;
  }
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", dialog}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "Escape"}, env, kWait), 0);
  EXPECT_TRUE(demo.wait_line("done 2", kWait)) << demo.seen();

  ASSERT_TRUE(pipe.Send("quit"));
  wait_until([&] { return !demo.running(); });
  EXPECT_FALSE(demo.running());
  EXPECT_EQ(demo.exit_status(), 0);
}

TEST(XvfbWebView, TheFakeEngineOffScreenAnswersAlike) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::ofstream(tmp.path() + "/one.html") << kOne;
  std::ofstream(tmp.path() + "/two.html") << kTwo;
  const std::string base = "http://pages.test";
  CommandPipe pipe(tmp.path() + "/commands");
  Child demo({WEBVIEW_DEMO, "--offscreen", base + "/one=" + tmp.path() + "/one.html",
              base + "/two=" + tmp.path() + "/two.html", "--commands", tmp.path() + "/commands"},
             {"ASAN_OPTIONS=detect_leaks=0"}, true);
  ASSERT_TRUE(demo.wait_line("ready ", kWait)) << demo.seen();
  Script script{demo, pipe, base};
  script.Run();
  ASSERT_TRUE(pipe.Send("quit"));
  wait_until([&] { return !demo.running(); });
  EXPECT_EQ(demo.exit_status(), 0);
}

}  // namespace
