// The request engine's URL parser.
#include "net/url.h"

#include <algorithm>

namespace zolt::net {

// Splits an http URL through views of the caller's text and builds the strings a request is sent
// with. ParseURL applies the character check to the host, and to the path once its blanks are
// escaped. It writes to `out` only after the last check has passed, so a refused URL leaves `out`
// as it was.
bool is_request_safe(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

bool ParseURL(std::string_view url, std::string_view proxy_address, int proxy_port, ParsedURL& out) {
  constexpr std::string_view kScheme = "http://";
  std::string_view text = url;
  if (text.starts_with(kScheme)) text.remove_prefix(kScheme.size());
  else if (text.find("://") != std::string_view::npos) return false;

  // A missing ":" or "/" counts as standing at the text's end. In "host/a:b" the slash is at 4 and
  // the colon at 6, so the colon belongs to the path and the port stays 80.
  const size_t colon = std::min(text.find(':'), text.size());
  const size_t slash = std::min(text.find('/'), text.size());
  const bool with_port = slash > colon;
  const std::string_view host = text.substr(0, with_port ? colon : slash);
  if (host.empty() || host.size() > kMaxURLPart || !is_request_safe(host) || host.find(' ') != std::string_view::npos)
    return false;

  int port = 80;
  if (with_port) {
    const std::string_view digits = text.substr(colon + 1, slash - colon - 1);
    // Five digits give at most 99999, so the sum below cannot overflow before the range check.
    if (digits.empty() || digits.size() > 5) return false;
    port = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return false;
  }

  std::string path;
  for (const char c : slash < text.size() ? text.substr(slash) : std::string_view("/")) {
    if (c == ' ') path += "%20";
    else path.push_back(c);
  }
  if (path.size() > kMaxURLPart || !is_request_safe(path)) return false;

  std::string full = std::string(kScheme) + std::string(host) + ":" + std::to_string(port) + path;
  if (!proxy_address.empty()) {
    if (proxy_address.size() > kMaxURLPart || full.size() > kMaxURLPart) return false;
    out.host = std::string(proxy_address);
    out.port = proxy_port;
    out.path = full;
  } else {
    out.host = std::string(host);
    out.port = port;
    out.path = std::move(path);
  }
  out.url_port = port;
  out.full_url = std::move(full);
  out.host_name = std::string(host);
  return true;
}

}  // namespace zolt::net
