// zolt-term against a server that is not zolt-server, on the loopback
// address: whatever its output text holds reaches the terminal as text. No
// control byte but the line end gets through (an escape shows as a blank,
// as a local session shows one), and line feeds write no more than the
// text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "app/term_child.h"
#include "support/tempdir.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "task/apl_link.h"
#include "task/link_codes.h"

namespace zolt::test {
namespace {

using namespace link;

// The font code of a text of the character set (UTF-8), as a server sends it.
std::string font(const std::string& utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) out.push_back(char(fontout(uint8_t(code_from_unicode(c)))));
  return out;
}

// A server of its own: it greets the client, answers the start, then sends
// output and ends the task.
class FakeServer {
 public:
  FakeServer() {
    listening_ = open_listener(0, "127.0.0.1") == 0;
    const std::string name = listening_ ? listener_name() : "";
    port_ = name.substr(name.rfind(':') + 1);
  }
  ~FakeServer() {
    if (listening_) close_listener();
  }
  const std::string& port() const { return port_; }
  // Takes the client and serves its start; false when it did not come.
  bool Start() {
    const int s = wait_for_client_connection(60000);
    close_listener();
    listening_ = false;
    if (s < 0) return false;
    link_.side = 1;
    link_.Adopt(s);
    if (!link_.Greet()) return false;
    for (;;) {
      const LINK_COMMAND_CODE code = link_.AwaitCommand()->command();
      link_.OpenResponse(0);
      if (code == kGetTaskSize) {
        const double size = 1024.0 * 1024;
        link_.AppendPacketData(kParamDouble, &size);
      }
      link_.ReturnOK();
      link_.CloseResponse();
      if (code == kStartAPL) return true;
    }
  }
  // Output text (font code), 512 bytes at the most a packet, as a server
  // sends it.
  void Output(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 512) {
      const std::string piece = text.substr(at, 512);
      link_.OpenRequest(kFlushBuffer, 0);
      link_.AppendPacketData(kParamString, piece.c_str());
      const int32_t overwrite = 0;
      link_.AppendPacketData(kParamInteger, &overwrite);
      link_.SendRequest();
      link_.CloseRequest();
    }
  }
  // A cursor control (2006) and a cursor address (2007), as a server sends
  // them; the client's answer.
  int32_t QuadCC(int32_t code) {
    link_.OpenRequest(kQuadCC, 0);
    link_.AppendPacketData(kParamInteger, &code);
    link_.SendRequest();
    return link_.GetIntegerData(0);
  }
  int32_t CursorAdd(int32_t column, int32_t row) {
    link_.OpenRequest(kCursorAdd, 0);
    link_.AppendPacketData(kParamInteger, &column);
    link_.AppendPacketData(kParamInteger, &row);
    link_.SendRequest();
    return link_.GetIntegerData(0);
  }
  void End() {
    link_.OpenRequest(kEndAPLTask, 0);
    try {
      link_.SendRequest();
    } catch (const LinkError&) {
      // The client may go before its answer is read.
    }
  }

 private:
  bool listening_ = false;
  std::string port_;
  APLLink link_;
};

// Runs a client against the server: the server talks while the client's
// output is read; the client's exit status (-2 when it did not end in time,
// and was then killed).
int talk_to(Term& client, FakeServer& server, const std::function<void()>& talk) {
  if (!server.Start()) return -3;
  std::thread t([&] {
    try {
      talk();
      server.End();
    } catch (const LinkError&) {
      // The client went (killed when it did not end in time).
    }
  });
  const int status = client.finish(120);
  if (status == -2) kill(client.pid(), SIGKILL);
  t.join();
  return status;
}

// The bytes a terminal acts on, other than the line end, in a text.
std::string controls_in(const std::string& text) {
  std::string found;
  for (unsigned char c : text)
    if ((c < 32 && c != '\n') || c == 127) found += std::to_string(c) + " ";
  return found;
}

TEST(RemoteOutput, AServersOutputReachesTheTerminalAsTextOnly) {
  FakeServer server;
  ASSERT_FALSE(server.port().empty());
  Term::Options o;
  o.args = {"-host", "127.0.0.1", "-port", server.port()};
  Term term(o);
  ASSERT_TRUE(server.Start());
  // Every byte but the carriage return and the string's end, then escape
  // sequences a terminal acts on: clear the screen, set the window title,
  // write the clipboard (OSC 52), reset; a bell.
  std::string hostile;
  for (int b = 1; b < 256; ++b)
    if (b != 13) hostile.push_back(char(b));
  hostile += "\r";
  const std::string esc = "\x1b", bell = "\a";
  const std::string sequences = font("A") + esc + font("[2J") + esc + font("]0;TITLE") + bell + esc +
                                font("]52;c;aGk=") + bell + esc + font("cB") + "\r";
  // Line feeds: each ends a line, written as the text's own characters.
  std::string feeds;
  for (int i = 0; i < 25600; ++i) feeds += "x\n";
  // The server talks while the terminal's output is read.
  std::thread talk([&] {
    try {
      server.Output(hostile + sequences);
      server.Output(font(feeds) + "\r");
      server.End();
    } catch (const LinkError&) {
      // The client went (killed when it did not end in time).
    }
  });
  const int status = term.finish(60);
  if (status == -2) kill(term.pid(), SIGKILL);  // the server's talk ends with it
  talk.join();
  ASSERT_EQ(status, 0) << term.output.substr(0, 2000);
  EXPECT_EQ(controls_in(term.output), "");
  // The escape sequences' printable characters stay, each escape a blank.
  EXPECT_NE(term.output.find("\nA [2J ]0;TITLE  ]52;c;aGk=  cB\n"), std::string::npos) << term.output.substr(0, 2000);
  // 51 KB sent write about as much: a line feed adds no blanks.
  EXPECT_LT(term.output.size(), hostile.size() * 4 + sequences.size() + feeds.size() + 1000);
  EXPECT_NE(term.output.find("x\nx\nx\n"), std::string::npos);
}

// A server's cursor controls cost the client what they show. A cursor
// address far down (a line of 20,000,000, or 2³¹−1, which would overflow)
// moves nothing at a terminal and takes a session window no further than
// 254 lines below its last line, its lines added at once: each answered at
// once, not after minutes of padding. A line down after a long line keeps
// the column no further than a column reaches (254), so a hundred lines of
// 512 characters with line downs write about as much as they hold, not a
// column that grows with every line. Measured by the bytes written and the
// session's lines, and by the processor time the client took.
TEST(RemoteOutput, AServersCursorControlsCostWhatTheyShow) {
  const std::string a(512, 'A'), reach(254, ' ');
  auto talk = [&](FakeServer& server) {
    for (int i = 0; i < 100; ++i) {
      server.Output(font(a));
      EXPECT_EQ(server.QuadCC(5), 0);
    }
    server.Output("\r");
    const std::pair<int32_t, int32_t> addresses[] = {
        {0, 20000000}, {INT32_MAX, INT32_MAX}, {-5, -5}, {3, -1}, {INT32_MIN, INT32_MIN}, {7, 20000000}};
    for (auto [column, row] : addresses) EXPECT_EQ(server.CursorAdd(column, row), 0) << column << " " << row;
    EXPECT_EQ(server.QuadCC(35), 0);
    EXPECT_EQ(server.QuadCC(6), 0);
    server.Output(font("END") + "\r");
  };
  {
    SCOPED_TRACE("zolt-term");
    FakeServer server;
    ASSERT_FALSE(server.port().empty());
    Term::Options o;
    o.args = {"-host", "127.0.0.1", "-port", server.port()};
    Term term(o);
    ASSERT_EQ(talk_to(term, server, [&] { talk(server); }), 0) << term.output.substr(0, 2000);
    EXPECT_LT(term.processor_seconds(), 30.0);
    size_t lines = 0, longest = 0;
    for (size_t at = 0, end; at < term.output.size(); at = end + 1, ++lines) {
      end = term.output.find('\n', at);
      if (end == std::string::npos) end = term.output.size();
      longest = std::max(longest, end - at);
    }
    EXPECT_EQ(longest, reach.size() + a.size());
    EXPECT_NE(term.output.find(a + "\n" + reach + a + "\n"), std::string::npos);
    EXPECT_LT(term.output.size(), 100 * (a.size() + reach.size() + 1) + 1000);
    EXPECT_LT(lines, 120u);
    EXPECT_NE(term.output.find("END\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("zolt -offscreen");
    FakeServer server;
    ASSERT_FALSE(server.port().empty());
    TempDir dir;
    const std::string input = dir.path() + "/none.apl", dump = dir.path() + "/dump.txt";
    std::ofstream(input) << "";
    Term::Options o;
    o.args = {"-offscreen", "-xrm", "*host: 127.0.0.1", "-xrm", "*port: " + server.port(), input};
    o.program = ZOLT_APP;
    o.with_stderr = true;
    o.env = {{"ZOLT_TEST_DUMP", dump}};
    Term zolt(o);
    ASSERT_EQ(talk_to(zolt, server, [&] { talk(server); }), 0) << zolt.output.substr(0, 2000);
    EXPECT_LT(zolt.processor_seconds(), 60.0);
    std::ifstream in(dump, std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(shown.find(a + "\n" + reach + a), std::string::npos) << shown.substr(0, 2000);
    // The lines down, then 254 lines added by each address that reaches
    // below the end: three of them.
    EXPECT_LE(size_t(std::count(shown.begin(), shown.end(), '\n')), 120u + 3 * 254u);
    EXPECT_LT(shown.size(), 100 * (a.size() + reach.size() + 1) + 4 * 254 + 1000);
  }
}

}  // namespace
}  // namespace zolt::test
