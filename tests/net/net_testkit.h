// Loopback servers for the network engines' tests: a listening socket on
// 127.0.0.1 with a thread that hands each connection to a handler, and
// scripted HTTP, SMTP and POP3 servers on top. Nothing leaves the machine.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zolt::test {

// The server's side of one connection.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  // The next line without its line end (LF or CR LF); false when the
  // connection ended first.
  bool ReadLine(std::string& line);
  // Exactly n bytes; false when the connection ended first.
  bool ReadExactly(size_t n, std::string& out);
  // An HTTP request: its header up to the empty line, the body that its
  // "Content-Length" announces and, with `tail`, the line end the engine
  // sends after the body. The bytes as they came; false on a short read.
  bool ReadHttpRequest(std::string& request, bool tail);
  void Send(std::string_view bytes);
  // Reads until the client closes the connection.
  void WaitForClose();
  // Reads up to and including the next `end`, keeping none of it (a message
  // of any size costs nothing): the bytes read; false when the connection
  // ended first.
  bool SkipPast(std::string_view end, uint64_t& count);

 private:
  bool Fill();
  int fd_;
  std::string in_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(Peer&)>;
  explicit LoopbackServer(Handler handler);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Serve();
  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Replies that replace a scripted server's own, by command word.
using Replies = std::map<std::string, std::string>;

// A port on 127.0.0.1 where nothing listens.
int unused_port();

// An HTTP server: each request (with the engine's tail) is recorded and
// answered with what `respond` gives, then the connection is closed.
class HttpTestServer {
 public:
  using Respond = std::function<std::string(const std::string& request, int index)>;
  explicit HttpTestServer(Respond respond, bool tail = true);
  int port() const { return server_.port(); }
  std::vector<std::string> requests();

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_;
  Respond respond_;
  bool tail_;
  LoopbackServer server_;
};

// An SMTP server that accepts everything unless told otherwise: `replies`
// maps a command word ("MAIL", "RCPT", "DATA", "END" for the end of the
// text, "HELO", "RSET", "QUIT", "GREETING") to the reply line it gives, and
// `before_reply`, when given, is called with each command word before its
// reply. A message counts only once its closing "." line has come.
class SmtpTestServer {
 public:
  explicit SmtpTestServer(std::map<std::string, std::string> replies = {},
                          std::function<void(const std::string& word)> before_reply = {});
  int port() const { return server_.port(); }
  // Every line received, the message texts included (as sent, stuffed).
  std::vector<std::string> lines();
  // The commands alone.
  std::vector<std::string> commands();
  // Each message's text as received between DATA and its "." line, line
  // ends included.
  std::vector<std::string> messages();
  int connections() const { return server_.connections(); }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::function<void(const std::string&)> before_reply_;
  std::vector<std::string> lines_, commands_, messages_;
  LoopbackServer server_;
};

// A POP3 server over a mailbox of messages (texts with CR LF line ends).
// Messages are dot-stuffed as they are sent unless `raw` is set (then the
// test's bytes go as they stand, with the closing "." line after them).
// `replies` maps a command word to a status line that replaces the answer
// (and any lines after it).
class Pop3TestServer {
 public:
  explicit Pop3TestServer(std::vector<std::string> mailbox, std::map<std::string, std::string> replies = {},
                          bool raw = false);
  int port() const { return server_.port(); }
  std::vector<std::string> commands();
  // Waits (a generous bound) until a command equal to `line` has come.
  bool WaitForCommand(const std::string& line);
  int connections() const { return server_.connections(); }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> mailbox_;
  std::map<std::string, std::string> replies_;
  bool raw_;
  std::vector<std::string> commands_;
  LoopbackServer server_;
};

}  // namespace zolt::test
