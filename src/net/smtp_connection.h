// An SMTP client connection: the greeting and HELO, one message sent with
// RSET, MAIL FROM, RCPT TO, DATA and its text, and QUIT. It remembers the
// last reply (its code and text), the failing one included. Failures throw
// NetError: an unexpected reply kNetOther, a network failure its code
// (which also closes the connection).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_stream.h"

namespace zolt::net {

// The name sent with HELO: this machine's host name, or "localhost" when it
// has none fit for the command.
std::string LocalHostName();

// A message text as DATA sends it: every line end (CR, LF or CR LF) as CR
// LF, a "." doubled at the start of a line, the last line ended, and the
// closing "." line.
std::string SmtpDataText(std::string_view text);

class SMTPConnection {
 public:
  SMTPConnection() = default;
  SMTPConnection(const SMTPConnection&) = delete;
  SMTPConnection& operator=(const SMTPConnection&) = delete;
  ~SMTPConnection() { stream_.Close(); }

  void SetTimeoutSeconds(int seconds) { stream_.SetTimeoutSeconds(seconds); }
  void SetWaitHook(WaitHook* hook) { stream_.SetWaitHook(hook); }
  bool IsConnected() const { return stream_.IsOpen(); }

  // When not connected: connects, expects 220, sends HELO and expects 250.
  void Connect(const std::string& host, int port);
  // When connected: QUIT, its reply, and the connection closed.
  void Disconnect();
  // Sends one message, connecting first (and ending the connection after,
  // failure or not) when not connected: RSET, MAIL FROM:<from>, RCPT
  // TO:<address> for each recipient (without its surrounding blanks), DATA
  // and the text.
  void SendOneMessage(const std::string& host, int port, std::string_view from,
                      const std::vector<std::string>& recipients, std::string_view text);

  int GetLastResponseCode() const { return last_code_; }
  const std::string& GetLastResponse() const { return last_text_; }

 private:
  // Sends the bytes of a command (empty: none) and waits for a reply whose
  // code is one of `expected` (any code when none is given).
  void Command(std::string_view bytes, std::initializer_list<int> expected);
  // Reads one reply, its continuation lines ("250-...") included.
  void WaitResponse();

  NetStream stream_;
  int last_code_ = 0;
  std::string last_text_;
};

}  // namespace zolt::net
