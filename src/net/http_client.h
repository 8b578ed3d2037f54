// MHTTPClient: the HTTP/1.0 request engine of one HTTPClient object. It
// keeps the client's settings, sends GET, HEAD and POST requests, follows
// redirects, answers a Basic challenge once, captures a cookie and hands
// back the status code, the content type and the body. Every exchange is
// one connection, closed after the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http_reply.h"
#include "net/url.h"
#include "net/wait_hook.h"

namespace zolt::net {

class MHTTPClient {
 public:
  MHTTPClient() = default;
  MHTTPClient(const MHTTPClient&) = delete;
  MHTTPClient& operator=(const MHTTPClient&) = delete;

  // --- Settings (texts in UTF-8) ---
  const std::string& GetUser() const { return user_; }
  void SetUser(std::string_view s) { user_ = s; }
  const std::string& GetPassword() const { return password_; }
  void SetPassword(std::string_view s) { password_ = s; }
  const std::string& GetReferrer() const { return referrer_; }
  void SetReferrer(std::string_view s) { referrer_ = s; }
  const std::string& GetProxyAddress() const { return proxy_address_; }
  void SetProxyAddress(std::string_view s) { proxy_address_ = s; }
  int GetProxyPort() const { return proxy_port_; }
  void SetProxyPort(int port) { proxy_port_ = port; }
  bool GetAllowCookies() const { return allow_cookies_; }
  void SetAllowCookies(bool on) { allow_cookies_ = on; }
  bool GetAllowRedirects() const { return allow_redirects_; }
  void SetAllowRedirects(bool on) { allow_redirects_ = on; }
  // Milliseconds, kept as whole seconds rounded up (1500 reads back 2000);
  // 0 seconds waits without limit. Beyond kMaxTimeOutMilliseconds: false,
  // nothing changed.
  bool SetTimeOut(int64_t milliseconds);
  int64_t GetTimeOut() const { return int64_t(timeout_s_) * 1000; }
  // The largest body accepted (kDefaultBodyLimit for a new engine); a
  // larger one fails the request with kNetTooLarge.
  void SetBodyLimit(size_t bytes) { body_limit_ = bytes; }
  size_t GetBodyLimit() const { return body_limit_; }
  // The hook of the thread that runs the requests (null: plain waits).
  void SetWaitHook(WaitHook* hook) { hook_ = hook; }

  // --- What the last exchange left ---
  bool IsConnected() const { return connected_; }
  const std::string& GetLatestReply() const { return latest_reply_; }  // the status line
  const std::string& GetHeader() const { return header_; }
  const std::string& GetCookie() const { return cookie_; }
  const std::string& GetURL() const { return url_; }
  int32_t GetLatestErrorNum() const { return latest_error_; }
  // Empties cookie, latest reply and header; the error number becomes 0.
  void ResetResponseInfo();
  // The reply came but its value could not be made for want of memory: the
  // request failed, and its error number says why (kNetNoMemory).
  void FailedForWantOfMemory();

  // --- Requests: the final status code, or -1 when the exchange failed
  // (the reason in GetLatestErrorNum). For HEAD the body is the header. ---
  int DoGet(std::string_view url, std::string& content_type, std::string& body);
  int DoHead(std::string_view url, std::string& content_type, std::string& body);
  // The data posted is what follows the URL's first "?" (up to a NUL).
  int DoPost(std::string_view url, std::string& content_type, std::string& body);

 private:
  int DoGetOrHead(std::string_view url, std::string& content_type, std::string& body, bool is_get);
  // Sends one request and reads its reply; throws NetError.
  void Exchange(std::string_view method, const ParsedURL& where, std::string_view authorization,
                std::string_view body, HttpReplyReader& reply);
  // The URL field parsed (and completed: "http://", host, ":", port,
  // path); throws kNetBadRequest when it is refused.
  ParsedURL Target();
  // Takes the final reply's header, content type, cookie and body.
  void TakeReply(HttpReplyReader& reply, std::string& content_type, std::string& body, bool body_is_header);

  std::string user_, password_, url_, referrer_, cookie_, proxy_address_;
  int proxy_port_ = 0;
  std::string latest_reply_, header_;
  int32_t latest_error_ = 0;
  bool allow_cookies_ = true, allow_redirects_ = true;
  int timeout_s_ = 10;
  size_t body_limit_ = kDefaultBodyLimit;
  WaitHook* hook_ = nullptr;
  bool connected_ = false;
};

}  // namespace zolt::net
