// Taking an http URL apart: host, port and path as the request engine sends
// them, the completed URL, and the request through a proxy.
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

struct ParsedURL {
  std::string host;       // where to connect (the proxy's address with a proxy)
  int port = 80;          // likewise
  int url_port = 80;      // the URL's own port
  std::string path;       // the request's target (the complete URL with a proxy)
  std::string full_url;   // "http://" host ":" port path
  std::string host_name;  // the URL's own host, for the "Host" field
};

// The longest host, path, proxy address and complete URL accepted.
inline constexpr size_t kMaxURLPart = 255;

// Takes `url` apart: "http://" (exactly so) and the rest, or no scheme at
// all; the host up to the first "/" or, when a ":" comes before it, up to
// that ":", whose decimal port then runs to the path; the path from the
// first "/" ("/" when none). Refused (false): another scheme, an empty host,
// a port that is not 1 to 65535 written in digits alone, a host or path
// holding a control character (a blank in the path is sent as "%20", in
// the host refused), a part over 255 characters. With a proxy address the
// request goes to the proxy with the complete URL as its path.
bool ParseURL(std::string_view url, std::string_view proxy_address, int proxy_port, ParsedURL& out);

// Whether a text may stand in a request line or header field: no control
// character (CR and LF above all).
bool is_request_safe(std::string_view s);

}  // namespace zolt::net
