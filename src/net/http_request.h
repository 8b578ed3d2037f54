// The bytes of an HTTP/1.0 request as the engine sends them.
#pragma once

#include <string>
#include <string_view>

namespace zolt::net {

// The user agent every request names.
inline constexpr std::string_view kUserAgent = "Mozilla/3.0 (compatible; ZOLT)";

struct HttpRequest {
  std::string_view method;         // "GET", "HEAD" or "POST"
  std::string_view target;         // the path, or the complete URL through a proxy
  std::string_view referer;        // sent when not empty
  std::string_view host;           // sent when not empty
  std::string_view authorization;  // sent when not empty
  std::string_view body;           // sent (with its length) when not empty
};

// The request line; the fields "MIME-Version", "Content-Type", "User-Agent",
// then "Content-Length", "Referer", "Host" and "Authorization" where they
// apply; an empty line; the body; one more line end. Lines end with CR LF.
// The caller has checked that target, referer and host hold no control
// character.
std::string BuildRequest(const HttpRequest& request);

// "Basic " and the base64 of user ":" password.
std::string BasicAuthorization(std::string_view user, std::string_view password);

}  // namespace zolt::net
