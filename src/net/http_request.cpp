// Building the engine's HTTP/1.0 requests.
#include "net/http_request.h"

#include "net/base64.h"

namespace zolt::net {

namespace {

// One field line. HTTP fields are never folded: servers of today refuse or
// drop folded lines (RFC 7230 forbids sending them).
void add_field(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

std::string BuildRequest(const HttpRequest& r) {
  std::string out;
  out.reserve(256 + r.target.size() + r.referer.size() + r.authorization.size() + r.body.size());
  out.append(r.method).append(" ").append(r.target).append(" HTTP/1.0\r\n");
  add_field(out, "MIME-Version", "1.0");
  add_field(out, "Content-Type", "text/plain; charset=\"us-ascii\"");
  add_field(out, "User-Agent", kUserAgent);
  if (!r.body.empty()) add_field(out, "Content-Length", std::to_string(r.body.size()));
  if (!r.referer.empty()) add_field(out, "Referer", r.referer);
  if (!r.host.empty()) add_field(out, "Host", r.host);
  if (!r.authorization.empty()) add_field(out, "Authorization", r.authorization);
  out.append("\r\n").append(r.body).append("\r\n");
  return out;
}

std::string BasicAuthorization(std::string_view user, std::string_view password) {
  std::string credentials;
  credentials.append(user).append(":").append(password);
  std::string encoded = Base64Encode(credentials, false);
  encoded.resize(encoded.size() - 2);  // the encoder's final CR LF
  return "Basic " + encoded;
}

}  // namespace zolt::net
