// The SMTP client of the Sendmail object.
#include "net/smtp_connection.h"

#include <unistd.h>

#include <algorithm>

#include "net/net_error.h"

namespace zolt::net {

namespace {

// The longest reply line read.
constexpr size_t kMaxReplyLine = 4096;
// The most lines of one reply.
constexpr int kMaxReplyLines = 1000;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Narrows the view without copying, so the result lives only as long as the text behind it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string LocalHostName() {
  char name[256] = {};
  // The last byte of the zeroed array is never offered, so the name ends in NUL even when it was
  // cut short.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  const std::string_view s(name);
  // One character outside letters, digits, "-" and "." rejects the whole name: "my_host" becomes
  // "localhost". Blanks and line ends thus cannot get into the HELO line.
  const bool fit = std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '-' || c == '.';
  });
  return fit ? std::string(s) : "localhost";
}

// The two flags outlive the call, so pieces may be cut anywhere. "a\n" followed by ".b" comes out
// as "a", CR LF, "..b", just as it would in one piece.
void SmtpDataWriter::Put(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // An LF right after a CR ends the line the CR ended.
      if (!(c == '\n' && after_cr_)) block_ += "\r\n";
      // Set for a CR only: CR LF makes one line end, while LF LF or CR CR makes two.
      after_cr_ = c == '\r';
      line_start_ = true;
      ++i;
      continue;
    }
    after_cr_ = false;
    if (line_start_ && c == '.') block_.push_back('.');
    line_start_ = false;
    // The rest of the line as it stands.
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    // The run holds at least one character, so the loop always moves on. A doubled "." was added
    // before it, and the original one is part of the run.
    block_.append(text.substr(i, end - i));
    i = end;
    if (block_.size() >= kSmtpDataBlock) {
      out_.Put(block_);
      block_.clear();
    }
  }
}

void SmtpDataWriter::Finish() {
  // Text that already ends in a line end gets no extra empty line, and empty text gives just the
  // closing "." line.
  if (!line_start_) block_ += "\r\n";
  block_ += ".\r\n";
  out_.Put(block_);
  block_.clear();
  line_start_ = true;
  after_cr_ = false;
}

std::string SmtpDataText(std::string_view text) {
  std::string out;
  StringSink sink(out);
  SmtpDataWriter data(sink);
  data.Put(text);
  data.Finish();
  return out;
}

// The code and text are stored only when the last line has come, so a malformed reply leaves the
// previous ones. "250-a" then "250 b" gives code 250 and the text "a", CR LF, "b".
void SMTPConnection::WaitResponse() {
  std::string text;
  for (int lines = 0;; ++lines) {
    const std::string line = stream_.ReadLine(kMaxReplyLine);
    if (line.size() < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2]) || lines == kMaxReplyLines ||
        (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
      fail(kNetOther);
    if (!text.empty()) text += "\r\n";
    text += line.size() > 4 ? line.substr(4) : std::string();
    // A bare three-digit line also ends the reply; only a "-" after the code announces more.
    if (line.size() == 3 || line[3] == ' ') {
      last_code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
      last_text_ = std::move(text);
      return;
    }
  }
}

void SMTPConnection::Command(std::string_view bytes, std::initializer_list<int> expected) {
  try {
    // Empty bytes only wait: for the greeting, and for the verdict after a message's text.
    if (!bytes.empty()) stream_.Send(bytes);
    WaitResponse();
  } catch (const NetError& e) {
    // After a network failure a late reply could be taken for the next command's, so the stream is
    // closed. After kNetOther it stays open.
    if (e.code != kNetOther) stream_.Close();  // the session is out of step
    throw;
  }
  // Tested after the reply was stored, so the caller can still show the refusal's code and text.
  if (expected.size() > 0 && std::find(expected.begin(), expected.end(), last_code_) == expected.end())
    fail(kNetOther);
}

void SMTPConnection::Connect(const std::string& host, int port) {
  if (IsConnected()) return;
  try {
    stream_.Connect(host, port);
    Command({}, {220});
    Command("HELO " + LocalHostName() + "\r\n", {250});
  } catch (...) {
    // An open stream counts as connected, so one whose greeting or HELO failed must not stay open.
    stream_.Close();
    throw;
  }
}

void SMTPConnection::Disconnect() {
  if (!IsConnected()) return;
  try {
    Command("QUIT\r\n", {});
  } catch (...) {
    stream_.Close();
    throw;
  }
  stream_.Close();
}

namespace {

// The data of a message sent on the connection as it is written.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(NetStream& stream) : stream_(stream) {}
  void Put(std::string_view bytes) override { stream_.Send(bytes); }

 private:
  NetStream& stream_;
};

}  // namespace

void SMTPConnection::SendOneMessage(const std::string& host, int port, std::string_view from,
                                    const std::vector<std::string>& recipients, const MessageWriter& text) {
  // Must be read before Connect changes it; it decides below who ends the connection.
  const bool connect_here = !IsConnected();
  try {
    Connect(host, port);
    // Clears what an earlier message that failed may have left on a kept connection, such as its
    // sender and first recipients.
    Command("RSET\r\n", {250});
    Command("MAIL FROM:<" + std::string(from) + ">\r\n", {250});
    // One refused recipient throws and stops the sending before DATA, so nobody gets the message.
    for (const std::string& to : recipients) Command("RCPT TO:<" + std::string(trimmed(to)) + ">\r\n", {250, 251});
    Command("DATA\r\n", {354});
    try {
      StreamSink sink(stream_);
      SmtpDataWriter data(sink);
      text(data);
      data.Finish();
    } catch (...) {
      // Without its closing line the message is none: the server drops it.
      stream_.Close();
      throw;
    }
    Command({}, {250});
  } catch (...) {
    // A connection that was open before is left to its owner, and after a mere refusal it can
    // carry the next message.
    if (connect_here) {
      try {
        Disconnect();
      } catch (...) {
      }
      stream_.Close();
    }
    throw;
  }
  if (connect_here) Disconnect();
}

}  // namespace zolt::net
