// Reading an HTTP/1.0 reply as its bytes arrive: the status line, the header
// up to the empty line, and the body, which ends after "Content-Length"
// bytes or when the server closes the connection. Every fault throws
// NetError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt::net {

// The longest header accepted (status line and fields).
inline constexpr size_t kMaxReplyHeader = 1024 * 1024;
// The body limit of a new engine: 64 MiB.
inline constexpr size_t kDefaultBodyLimit = size_t(64) * 1024 * 1024;

class HttpReplyReader {
 public:
  // `head`: the reply of a HEAD request, which has no body. A body of more
  // than `body_limit` bytes fails with kNetTooLarge.
  HttpReplyReader(bool head, size_t body_limit) : head_(head), body_limit_(body_limit) {}

  // Takes the next bytes received; true once the reply is complete (bytes
  // after its end are ignored).
  bool Feed(std::string_view bytes);
  // The server closed the connection: completes a body that runs to the
  // close; a reply cut short fails with kNetClosed.
  void Close();
  bool Done() const { return state_ == State::kDone; }

  // After the header: the status code (the number after the status line's
  // first blank), the status line, and the header lines after it with CR LF
  // between them.
  int Status() const { return status_; }
  const std::string& StatusLine() const { return status_line_; }
  const std::string& Header() const { return header_; }
  std::string& Body() { return body_; }

 private:
  enum class State { kHead, kBody, kDone };
  // Parses the header once its empty line is in `head_bytes_` (which it
  // begins at `end`).
  void TakeHeader(size_t end);
  void TakeBody(std::string_view bytes);

  bool head_;
  size_t body_limit_;
  State state_ = State::kHead;
  std::string head_bytes_;
  int status_ = -1;
  std::string status_line_, header_, body_;
  bool sized_ = false;  // "Content-Length" given
  size_t length_ = 0;   // its value
};

}  // namespace zolt::net
