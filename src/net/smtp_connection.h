// An SMTP client connection: the greeting and HELO, one message sent with
// RSET, MAIL FROM, RCPT TO, DATA and its text, and QUIT. It remembers the
// last reply (its code and text), the failing one included. Failures throw
// NetError: an unexpected reply kNetOther, a network failure its code
// (which also closes the connection). The text of a message goes out in
// pieces as it is written, never held whole.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_stream.h"
#include "net/text_sink.h"

namespace zolt::net {

// The name sent with HELO: this machine's host name, or "localhost" when it
// has none fit for the command.
std::string LocalHostName();

// A message text as DATA sends it, written in pieces: every line end (CR,
// LF or CR LF, also one split between two pieces) as CR LF and a "."
// doubled at the start of a line; Finish ends the last line and adds the
// closing "." line. What it makes goes on to `out` in blocks of about
// kSmtpDataBlock bytes.
class SmtpDataWriter final : public TextSink {
 public:
  explicit SmtpDataWriter(TextSink& out) : out_(out) {}
  void Put(std::string_view text) override;
  void Finish();

 private:
  TextSink& out_;
  std::string block_;
  bool line_start_ = true;
  bool after_cr_ = false;  // the last character taken was a CR
};
inline constexpr size_t kSmtpDataBlock = 64 * 1024;

// A whole text as SmtpDataWriter writes it.
std::string SmtpDataText(std::string_view text);

// The text of a message, written to the sink it is given.
using MessageWriter = std::function<void(TextSink& out)>;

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
  // and the text that `text` writes, sent as it comes. When the writing
  // fails part way (an attached file that cannot be read to its end), the
  // connection is dropped before the closing "." line, so that the server
  // keeps nothing of the message, and the failure goes on.
  void SendOneMessage(const std::string& host, int port, std::string_view from,
                      const std::vector<std::string>& recipients, const MessageWriter& text);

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
