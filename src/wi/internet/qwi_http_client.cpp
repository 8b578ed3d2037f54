// The HTTPClient object: its settings over the request engine, and the
// requests with their three-item result.
#include "wi/internet/qwi_http_client.h"

#include <new>

#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "net/charset.h"
#include "net/header_fields.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/internet/net_values.h"

namespace zolt {

using namespace img;

namespace {

// The numbers the class serves.
enum : _QwiProperty {
  kStyle = 13, kStatus = 169, kUser = 230, kPassword = 231, kTimeout = 232, kHeader = 244, kServerReply = 248,
  kProxy = 253, kReferrer = 254, kCookie = 255, kURL = 256, kGet = 347, kPost = 348, kHead = 349,
};

// The longest text a setting or a request takes.
constexpr int32_t kTextMax = 1999;
// "style": the bit of cookie capture and that of redirect following.
constexpr int32_t kCookies = 1, kRedirects = 2;

uint32_t rank_of(const uint8_t* v) { return rd16(v + 10) / 4; }

}  // namespace

QwiHTTPClient::QwiHTTPClient(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = 58;
  client_.SetWaitHook(&hook_);
}

void QwiHTTPClient::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::HTTPClient, props, events);
}

Image http_result_image(int status, std::string_view content_type, std::string_view body, bool body_is_text) {
  // Media types are compared without regard to case, as their parameters
  // are: "TEXT/PLAIN; charset=utf-8" is text.
  const bool text = body_is_text || content_type.empty() || net::starts_with_nocase(content_type, "text/");
  std::vector<Image> items;
  items.reserve(3);
  items.push_back(integer_image({status}, true));
  items.push_back(utf8_text_image(content_type));
  // A text body in the charset its content type names (UTF-8 by default);
  // any other body raw, its bytes as the characters of their codes.
  items.push_back(text ? utf8_text_image(net::TextToUTF8(body, net::ContentCharset(content_type)), true)
                       : raw_text_image(body));
  return nested_image(items, {3});
}

int QwiHTTPClient::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  net::MHTTPClient& c = client_;
  switch (number) {
    case kStyle:
      return put_integer(result, space, (c.GetAllowCookies() ? kCookies : 0) + (c.GetAllowRedirects() ? kRedirects : 0));
    case kStatus: return put_net_status(result, space, c.IsConnected(), c.GetLatestErrorNum());
    case kUser: return put_utf8_text(result, space, c.GetUser());
    case kPassword: return put_utf8_text(result, space, c.GetPassword());
    case kTimeout: return put_timeout(result, space, c.GetTimeOut());
    case kHeader: return put_utf8_text(result, space, c.GetHeader(), true);
    case kServerReply: return put_utf8_text(result, space, c.GetLatestReply(), true);
    case kProxy: return GetProxy(result, space);
    case kReferrer: return put_utf8_text(result, space, c.GetReferrer());
    case kCookie: return put_utf8_text(result, space, c.GetCookie(), true);
    case kURL: return put_utf8_text(result, space, c.GetURL());
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiHTTPClient::SetProperty(_QwiProperty number, const uint8_t* value) {
  net::MHTTPClient& c = client_;
  // A text setting: stored only when it reads.
  auto store = [value](auto setter) {
    std::string s;
    if (int rc = read_utf8_text(value, s, kTextMax)) return rc;
    setter(s);
    return int(kQwiOk);
  };
  switch (number) {
    case kStyle: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      c.SetAllowCookies((style & kCookies) != 0);
      c.SetAllowRedirects((style & kRedirects) != 0);
      return kQwiOk;
    }
    case kUser: return store([&](const std::string& s) { c.SetUser(s); });
    case kPassword: return store([&](const std::string& s) { c.SetPassword(s); });
    case kReferrer: return store([&](const std::string& s) { c.SetReferrer(s); });
    case kTimeout: return set_timeout(value, [&](int64_t ms) { return c.SetTimeOut(ms); });
    case kProxy: return SetProxy(value);
    case kGet: return Request(Method::kGet, value);
    case kPost: return Request(Method::kPost, value);
    case kHead: return Request(Method::kHead, value);
    case kStatus: case kCookie: case kURL: return kQwiDomain;
    default: return QwiObj::SetProperty(number, value);
  }
}

int QwiHTTPClient::GetProxy(uint8_t* result, int32_t space) {
  return put_image(nested_image({utf8_text_image(client_.GetProxyAddress()),
                                 integer_image({client_.GetProxyPort()}, true)},
                                {2}),
                   result, space);
}

int QwiHTTPClient::SetProxy(const uint8_t* value) {
  const uint32_t rank = rank_of(value);
  // An empty vector of any type clears the proxy.
  if (rank == 1 && rd32(value + 12) == 0) {
    client_.SetProxyAddress({});
    client_.SetProxyPort(0);
    return kQwiOk;
  }
  if (value[8] != kNested || rank != 1) return kQwiDomain;
  if (rd32(value + 12) != 2) return kQwiLength;
  const uint8_t* slots = value + 16;
  std::string host;
  if (int rc = read_utf8_text(value + rd32(slots), host, kTextMax)) return rc;
  int32_t port;
  if (int rc = get_one_integer(value + rd32(slots + 4), port)) return rc;
  client_.SetProxyAddress(host);
  client_.SetProxyPort(port);
  return kQwiOk;
}

int QwiHTTPClient::Request(Method method, const uint8_t* value) {
  std::string url;
  if (int rc = read_utf8_text(value, url, kTextMax)) return rc;
  std::string content_type, body;
  int status = -1;
  switch (method) {
    case Method::kGet: status = client_.DoGet(url, content_type, body); break;
    case Method::kPost: status = client_.DoPost(url, content_type, body); break;
    case Method::kHead: status = client_.DoHead(url, content_type, body); break;
  }
  if (status < 0 && was_interrupted(client_.GetLatestErrorNum())) return kQwiInterrupt;
  QwiSystem* s = System();
  if (!s) return kQwiNoMemory;
  try {
    s->SetQwiResult(http_result_image(status, content_type, body, method == Method::kHead));
  } catch (const std::bad_alloc&) {
    // The reply came, but there is no room for its value: the request
    // failed, and says why.
    client_.FailedForWantOfMemory();
    static constexpr const char* kNames[] = {"get", "post", "head"};
    Explain(std::string(kNames[int(method)]) + ": no room for a reply of " + std::to_string(body.size()) + " bytes");
    return kQwiNoMemory;
  }
  return kQwiOk;
}

}  // namespace zolt
