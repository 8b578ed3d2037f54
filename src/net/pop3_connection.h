// A POP3 client connection: login with USER and PASS, the commands of the
// transaction state, and the keep-alive. Every command runs under the
// connection's lock; while the connection is idle, a thread of its own
// sends "NOOP" now and then under the same lock, so that a keep-alive never
// falls between a request's command and its reply. The last reply is
// remembered: code 1 for "+", else 0, and the text after the status
// word. Failures throw NetError: a negative reply kNetOther, a command
// outside the transaction state or a line too long kNetAssert.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "net/net_stream.h"

namespace zolt::net {

class POP3Connection {
 public:
  POP3Connection() { stream_.SetTimeoutSeconds(timeout_s_); }
  POP3Connection(const POP3Connection&) = delete;
  POP3Connection& operator=(const POP3Connection&) = delete;
  ~POP3Connection();

  void SetTimeoutSeconds(int seconds);
  void SetWaitHook(WaitHook* hook) { hook_ = hook; }
  // Idle time before a keep-alive "NOOP" (0: none); a minute unless set.
  // Takes effect at the next connection.
  void SetKeepAlive(std::chrono::milliseconds idle) { keep_alive_ = idle; }
  // The largest message or listing accepted (kNetTooLarge beyond).
  void SetTextLimit(size_t bytes) { text_limit_ = bytes; }
  // In the transaction state.
  bool IsConnected() const { return connected_; }

  // When not connected: connects, reads the greeting, USER and PASS, each
  // answered with "+"; then the keep-alive starts. A user or password with
  // CR, LF or NUL is refused (kNetBadRequest) before anything is sent.
  void Connect(const std::string& host, int port, std::string_view user, std::string_view password);
  // When connected: QUIT and the connection closed.
  void Disconnect();

  // "LIST": the number of lines of the listing; 0 for a negative reply.
  int Count();
  // "LIST n": the message's size.
  int64_t Size(int n);
  // "UIDL n": the message's unique id.
  std::string UniqueId(int n);
  // "TOP n 0": the message's header (and the empty line after it).
  std::string Header(int n);
  // "RETR n": the whole message.
  std::string Message(int n);
  void Delete(int n);  // "DELE n"
  void Reset();        // "RSET"

  int GetLastResponseCode() const { return last_code_; }
  const std::string& GetLastResponse() const { return last_text_; }

 private:
  using Lock = std::unique_lock<std::mutex>;
  // Takes the lock, letting others run while the keep-alive holds it.
  Lock Acquire();
  // Sends a command (without its line end) and reads its status line; a
  // negative one throws kNetOther. `record`: kept as the last reply.
  void Command(std::string_view line, bool record = true);
  // The status line, then the lines of a multi-line reply.
  std::string MultiLine(std::string_view line, size_t* lines = nullptr);
  // The second word of the last status line's text ("+OK 3 120" gives 120).
  std::string SecondWord() const;
  void RequireTransaction() const;
  void Close();
  void StartKeepAlive();
  void StopKeepAlive();
  void KeepAlive();

  NetStream stream_;
  std::mutex mutex_;
  std::atomic<bool> connected_{false};
  WaitHook* hook_ = nullptr;
  int timeout_s_ = 120;
  std::chrono::milliseconds keep_alive_{60000};
  size_t text_limit_ = size_t(64) * 1024 * 1024;
  int last_code_ = 0;
  std::string last_text_;
  std::string status_;  // the status line of the last command
  std::chrono::steady_clock::time_point last_used_;
  std::thread keeper_;
  std::mutex keeper_mutex_;
  std::condition_variable keeper_cv_;
  bool keeper_stop_ = false;
};

}  // namespace zolt::net
