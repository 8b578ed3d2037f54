// The HTTP request engine: GET, HEAD and POST with redirects, the Basic
// retry and the captured cookie.
#include "net/http_client.h"

#include <cstring>

#include "net/header_fields.h"
#include "net/http_request.h"
#include "net/net_error.h"
#include "net/net_stream.h"

namespace zolt::net {

namespace {

// The most redirects one GET or HEAD follows.
constexpr int kMaxRedirects = 5;

// Whether a reply is a Basic challenge.
bool basic_challenge(const HttpReplyReader& reply) {
  const auto auth = FindField(reply.Header(), "WWW-Authenticate");
  return auth && starts_with_nocase(*auth, "basic");
}

// The referrer as sent: blanks written "%20"; a control character refuses it.
std::string checked_referrer(std::string_view referrer) {
  // Exchange calls this before it opens its stream, so a refused referrer costs no connection;
  // DoGetOrHead and DoPost turn the throw into -1 with kNetBadRequest.
  if (!is_request_safe(referrer)) fail(kNetBadRequest);
  std::string out;
  for (const char c : referrer) {
    if (c == ' ') out += "%20";
    else out.push_back(c);
  }
  return out;
}

}  // namespace

bool MHTTPClient::SetTimeOut(int64_t milliseconds) {
  if (milliseconds > kMaxTimeOutMilliseconds) return false;
  // Adding 999 rounds up: 1 ms gives 1000 / 1000 = 1 second. Plain division would give 0, which
  // waits without limit.
  timeout_s_ = int((milliseconds + 999) / 1000);
  return true;
}

void MHTTPClient::ResetResponseInfo() {
  cookie_.clear();
  latest_reply_.clear();
  header_.clear();
  latest_error_ = 0;
}

void MHTTPClient::FailedForWantOfMemory() { latest_error_ = kNetNoMemory; }

// Writes the completed URL back to url_, so after redirects GetURL names the address of the last
// request, not the one the caller passed.
ParsedURL MHTTPClient::Target() {
  ParsedURL where;
  if (!ParseURL(url_, proxy_address_, proxy_port_, where)) fail(kNetBadRequest);
  url_ = where.full_url;
  return where;
}

void MHTTPClient::Exchange(std::string_view method, const ParsedURL& where, std::string_view authorization,
                           std::string_view body, HttpReplyReader& reply) {
  const std::string referer = checked_referrer(referrer_);
  const std::string request = BuildRequest({method, where.path, referer, where.host_name, authorization, body});
  NetStream stream;
  stream.SetTimeoutSeconds(timeout_s_);
  stream.SetWaitHook(hook_);
  // Clears the flag on every way out, also when Send, Receive or the reader throws. The flag is
  // raised only after Connect has returned, so IsConnected is true just while this function
  // exchanges bytes.
  struct Connected {
    bool& flag;
    ~Connected() { flag = false; }
  } connected{connected_};
  stream.Connect(where.host, where.port);
  connected_ = true;
  stream.Send(request);
  // Big enough that a long body comes in few system calls.
  std::string buffer(256 * 1024, '\0');
  for (;;) {
    const size_t n = stream.Receive(buffer.data(), buffer.size());
    // Zero bytes means the server closed. Close accepts that for a body without a length and
    // throws for a reply cut short.
    if (n == 0) {
      reply.Close();
      break;
    }
    // Stops at the announced end of the body, so a server that keeps the connection open does not
    // hold the request up.
    if (reply.Feed(std::string_view(buffer.data(), n))) break;
  }
  // Reached only with a complete reply; after a throw the status line stays empty, as
  // ResetResponseInfo left it.
  latest_reply_ = reply.StatusLine();
}

void MHTTPClient::TakeReply(HttpReplyReader& reply, std::string& content_type, std::string& body,
                            bool body_is_header) {
  // Copied first, because the field lookups and the HEAD body below read header_. Only the final
  // reply comes here, so a cookie set by a redirect or a challenge is not captured.
  header_ = reply.Header();
  if (auto type = FindField(header_, "Content-Type")) content_type = std::move(*type);
  if (allow_cookies_)
    if (auto cookie = FindField(header_, "Set-Cookie")) cookie_ = std::move(*cookie);
  body = body_is_header ? header_ : std::move(reply.Body());
  latest_error_ = 0;
}

int MHTTPClient::DoGet(std::string_view url, std::string& content_type, std::string& body) {
  return DoGetOrHead(url, content_type, body, true);
}

int MHTTPClient::DoHead(std::string_view url, std::string& content_type, std::string& body) {
  return DoGetOrHead(url, content_type, body, false);
}

// Each round is a complete exchange on a new connection; a redirect or the first Basic challenge
// starts another. At most 1 + 5 redirects + 1 retry = 7 requests are sent.
int MHTTPClient::DoGetOrHead(std::string_view url, std::string& content_type, std::string& body, bool is_get) {
  url_ = url;
  int redirects = 0;
  // Credentials go only to the host and port that asked for them.
  std::string authorization, auth_origin;
  bool auth_sent = false;
  try {
    for (;;) {
      // Cleared in every round and filled only by TakeReply, so the caller never gets values of an
      // intermediate reply.
      content_type.clear();
      body.clear();
      ResetResponseInfo();
      const ParsedURL where = Target();
      const std::string origin = where.host_name + ":" + std::to_string(where.url_port);
      // After a challenge from host A, a redirect to host B goes out without credentials, and one
      // back to A on the same port carries them again.
      const bool with_auth = auth_sent && origin == auth_origin;
      HttpReplyReader reply(!is_get, body_limit_);
      Exchange(is_get ? "GET" : "HEAD", where, with_auth ? authorization : std::string(), {}, reply);
      const int status = reply.Status();
      // After five redirects a further 3xx is handed back as the final reply, as is one without a
      // "Location" field.
      if (status >= 300 && status <= 399 && allow_redirects_ && redirects < kMaxRedirects) {
        if (auto location = FindField(reply.Header(), "Location")) {
          url_ = std::move(*location);
          ++redirects;
          continue;
        }
      }
      // Answered once per call: a second 401 means the credentials were not accepted, and it is
      // returned as the status instead of looping.
      if (status == 401 && !auth_sent && basic_challenge(reply)) {
        authorization = BasicAuthorization(user_, password_);
        auth_origin = origin;
        auth_sent = true;
        continue;
      }
      TakeReply(reply, content_type, body, !is_get);
      return status;
    }
  } catch (const NetError& e) {
    latest_error_ = e.code;
  } catch (const std::bad_alloc&) {
    latest_error_ = kNetNoMemory;
  }
  return -1;
}

int MHTTPClient::DoPost(std::string_view url, std::string& content_type, std::string& body) {
  content_type.clear();
  body.clear();
  const size_t question = url.find('?');
  std::string_view data;
  if (question != std::string_view::npos) {
    data = url.substr(question + 1);
    data = data.substr(0, data.find('\0'));
    url = url.substr(0, question);
  }
  url_ = url;
  try {
    ResetResponseInfo();
    const ParsedURL where = Target();
    HttpReplyReader reply(false, body_limit_);
    Exchange("POST", where, {}, data, reply);
    // Redirects are not followed here: a 3xx reaches the caller as the final status.
    const int status = reply.Status();
    // POST never sends credentials.
    if (status == 401 && basic_challenge(reply)) return -1;
    TakeReply(reply, content_type, body, false);
    return status;
  } catch (const NetError& e) {
    latest_error_ = e.code;
  } catch (const std::bad_alloc&) {
    latest_error_ = kNetNoMemory;
  }
  return -1;
}

}  // namespace zolt::net
