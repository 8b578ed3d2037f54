// The incremental HTTP reply reader.
#include "net/http_reply.h"

#include <algorithm>

#include "net/header_fields.h"
#include "net/net_error.h"

namespace zolt::net {

namespace {

// A decimal number of digits alone; false for anything else or an overflow.
bool parse_size(std::string_view s, size_t& n) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // Eighteen digits stay below 10^18, which a 64-bit size_t holds, so the sum below cannot
  // overflow.
  if (s.empty() || s.size() > 18) return false;
  n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + size_t(c - '0');
  }
  return true;
}

}  // namespace

bool HttpReplyReader::Feed(std::string_view bytes) {
  if (state_ == State::kHead) {
    // The longest end mark, CR LF CR LF, has four bytes, of which up to three may have come
    // earlier. Going back three finds a split mark without searching the whole header again.
    const size_t from = head_bytes_.size() >= 3 ? head_bytes_.size() - 3 : 0;
    head_bytes_.append(bytes);
    size_t end = 0, body = 0;
    if (!FindHeaderEnd(head_bytes_, from, end, body)) {
      // Stops a header that never ends; the check after the search catches a long one whose end
      // came with these same bytes.
      if (head_bytes_.size() > kMaxReplyHeader) fail(kNetTooLarge);
      return false;
    }
    if (end > kMaxReplyHeader) fail(kNetTooLarge);
    TakeHeader(end);
    // The view now points into head_bytes_, so TakeBody must copy the bytes before the buffer is
    // cleared.
    bytes = std::string_view(head_bytes_).substr(body);
    if (state_ == State::kBody) TakeBody(bytes);
    head_bytes_.clear();
    head_bytes_.shrink_to_fit();
  } else if (state_ == State::kBody) {
    TakeBody(bytes);
  }
  return state_ == State::kDone;
}

void HttpReplyReader::TakeHeader(size_t end) {
  std::string_view head = std::string_view(head_bytes_).substr(0, end);
  // Lines end with LF or CR LF; the header keeps them as CR LF.
  bool first = true;
  while (!head.empty()) {
    const size_t lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    head = lf == std::string_view::npos ? std::string_view() : head.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      status_line_ = std::string(line);
      first = false;
      continue;
    }
    if (!header_.empty()) header_ += "\r\n";
    header_.append(line);
  }
  const size_t blank = status_line_.find(' ');
  // "HTTP/1.0 200 OK" gives 200. A line without a blank, without digits after it, or with more
  // than three fails.
  if (blank == std::string::npos) fail(kNetOther);
  int code = 0, digits = 0;
  for (size_t i = blank + 1; i < status_line_.size() && status_line_[i] >= '0' && status_line_[i] <= '9'; ++i) {
    if (++digits > 3) fail(kNetOther);
    code = code * 10 + (status_line_[i] - '0');
  }
  if (digits == 0) fail(kNetOther);
  status_ = code;

  // These replies may state a length but send no body; waiting for one would end in kNetClosed.
  const bool no_body = head_ || (code >= 100 && code < 200) || code == 204 || code == 304;
  if (const auto length = FindField(header_, "Content-Length"); length && !no_body) {
    if (!parse_size(*length, length_)) fail(kNetOther);
    // Checked before the reserve, so a huge announced length allocates nothing.
    if (length_ > body_limit_) fail(kNetTooLarge);
    sized_ = true;
    body_.reserve(length_);
  }
  state_ = no_body || (sized_ && length_ == 0) ? State::kDone : State::kBody;
}

void HttpReplyReader::TakeBody(std::string_view bytes) {
  if (sized_) {
    // With length 10 and 8 bytes held, 5 new bytes give 2; the rest is dropped. The body never
    // exceeds length_, so the subtraction cannot wrap.
    const size_t take = std::min(bytes.size(), length_ - body_.size());
    body_.append(bytes.substr(0, take));
    if (body_.size() == length_) state_ = State::kDone;
    return;
  }
  // The body never exceeds the limit, so this difference cannot wrap, as a sum of the sizes could.
  if (bytes.size() > body_limit_ - body_.size()) fail(kNetTooLarge);
  body_.append(bytes);
}

void HttpReplyReader::Close() {
  if (state_ == State::kHead || (state_ == State::kBody && sized_)) fail(kNetClosed);
  state_ = State::kDone;
}

}  // namespace zolt::net
