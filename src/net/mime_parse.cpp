// The MIME parser of received mail.
#include "net/mime_parse.h"

#include "net/header_fields.h"

namespace zolt::net {

namespace {

// Whether a text begins with a header field: a name of visible characters
// other than ":" followed by ":".
bool begins_with_field(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] > 32 && s[i] < 127 && s[i] != ':') ++i;
  return i > 0 && i < s.size() && s[i] == ':';
}

// Whether a line start at `i` is a delimiter line of the boundary: "--",
// the boundary, then "--" (the closing one) or nothing but blanks.
bool is_delimiter(std::string_view body, std::string_view boundary, size_t i) {
  if (!body.substr(i).starts_with("--") || !body.substr(i + 2).starts_with(boundary)) return false;
  std::string_view rest = body.substr(i + 2 + boundary.size());
  if (rest.starts_with("--")) return true;
  rest = rest.substr(0, rest.find('\n'));
  return rest.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The offset of the next delimiter line from `from` on, or npos.
size_t find_delimiter(std::string_view body, std::string_view boundary, size_t from) {
  for (size_t i = from; i < body.size();) {
    if (is_delimiter(body, boundary, i)) return i;
    const size_t lf = body.find('\n', i);
    if (lf == std::string_view::npos) break;
    i = lf + 1;
  }
  return std::string_view::npos;
}

// The part's text before a delimiter at `at`: without the line end that
// belongs to the delimiter.
std::string_view before_delimiter(std::string_view body, size_t start, size_t at) {
  size_t end = at;
  if (end > start && body[end - 1] == '\n') --end;
  if (end > start && body[end - 1] == '\r') --end;
  return body.substr(start, end - start);
}

MimePart parse(std::string_view text, int depth);

void split_parts(MimePart& part, std::string_view body, int depth) {
  const std::string boundary = part.GetBoundary();
  size_t at = find_delimiter(body, boundary, 0);
  while (at != std::string_view::npos) {
    const size_t after = at + 2 + boundary.size();
    if (body.substr(after).starts_with("--")) break;  // the closing delimiter
    const size_t lf = body.find('\n', after);
    if (lf == std::string_view::npos) break;
    const size_t start = lf + 1;
    const size_t next = find_delimiter(body, boundary, start);
    const std::string_view text =
        next == std::string_view::npos ? body.substr(start) : before_delimiter(body, start, next);
    part.Parts().push_back(parse(text, depth + 1));
    at = next;
  }
}

MimePart parse(std::string_view text, int depth) {
  MimePart part;
  part.header_form = MimePart::HeaderForm::kReady;
  std::string_view body;
  size_t end = 0, start = 0;
  if (text.starts_with("\r\n") || text.starts_with("\n")) {
    body = text.substr(text[0] == '\r' ? 2 : 1);
  } else if (FindHeaderEnd(text, 0, end, start)) {
    part.header = std::string(text.substr(0, end));
    body = text.substr(start);
  } else if (begins_with_field(text)) {
    part.header = std::string(text);
  } else {
    body = text;
  }
  if (const auto type = FindField(part.header, "Content-Type")) part.SetContentType(*type);
  // Only a multipart type gives a boundary.
  if (!part.GetBoundary().empty() && depth < kMaxMimeDepth) split_parts(part, body, depth);
  if (part.Parts().empty()) part.body = std::string(body);
  return part;
}

}  // namespace

MimePart ParseMimeMessage(std::string_view text) { return parse(text, 0); }

}  // namespace zolt::net
