// zolt-term against a server that is not zolt-server, on the loopback
// address: whatever its output text holds reaches the terminal as text. No
// control byte but the line end gets through (an escape shows as a blank,
// as a local session shows one), and line feeds write no more than the
// text.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/term_child.h"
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

}  // namespace
}  // namespace zolt::test
