// The HTTPClient object through its ⎕WI requests against loopback servers:
// a new object's settings and the wrong values, the three-item result in
// its exact layout (text bodies, "Text/html" among them, translated with CR
// LF as CR, other types as the bytes that came), "head", the refusals before sending,
// an unreachable port, a slow server against the time-out, and a wait ended
// by the user.
#include <random>

#include "host/arg_helpers.h"

#include "net/net_error.h"
#include "net/net_testkit.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/mail_http_kit.h"
#include "wi/internet/qwi_http_client.h"

namespace zolt::test {
namespace {

using namespace std::string_literals;

std::string reply(const std::string& type, const std::string& body) {
  return "HTTP/1.0 200 OK\r\n" + (type.empty() ? std::string() : "Content-Type: " + type + "\r\n") +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}



class HttpClientObject : public ControlFixture {
 protected:
  QwiHTTPClient* client(const std::string& name = "H") {
    EXPECT_EQ(make(name, "HTTPClient"), 0);
    return static_cast<QwiHTTPClient*>(find(name));
  }
  // A request's result (the pending result it left), or the request's
  // error number as its status with nothing else.
  struct Result {
    int rc = 0;
    int32_t status = 0;
    std::string type, body;
    Image image;
  };
  Result request(QwiObj* o, const std::string& method, const std::string& url) {
    Result r;
    sys.pending_result.clear();
    r.rc = set(o, method, text(url));
    if (r.rc != 0 || sys.pending_result.empty()) return r;
    r.image = sys.pending_result;
    const uint8_t* p = r.image.data();
    r.status = ints(item(p, 0))[0];
    r.type = bytes_of(item(p, 1));
    r.body = bytes_of(item(p, 2));
    return r;
  }
  std::string read_text(QwiObj* o, const std::string& property) {
    EXPECT_EQ(get(o, property), 0) << property;
    return bytes_of(buffer.data());
  }
  static std::string base(int port) { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST_F(HttpClientObject, ANewObjectAndItsSettings) {
  QwiHTTPClient* h = client();
  EXPECT_EQ(read_int(h, "style"), 3);
  EXPECT_EQ(read_int(h, "timeout"), 10000);
  EXPECT_EQ(got_ints().size(), 1u);
  EXPECT_EQ(get(h, "status"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 0}));
  for (const char* p : {"user", "password", "referrer", "url", "cookie", "header", "serverreply"})
    EXPECT_EQ(read_text(h, p), "") << p;
  ASSERT_EQ(get(h, "proxy"), 0);
  EXPECT_EQ(shape(buffer.data()), std::vector<uint32_t>{2});
  EXPECT_EQ(bytes_of(item(buffer.data(), 0)), "");
  EXPECT_EQ(ints(item(buffer.data(), 1)), std::vector<int32_t>{0});

  // "style": bit 1 cookies, bit 2 redirects, other bits ignored.
  for (auto [set_to, reads] : {std::pair{4, 0}, {1, 1}, {2, 2}, {7, 3}, {-1, 3}}) {
    EXPECT_EQ(set(h, "style", I(set_to)), 0);
    EXPECT_EQ(read_int(h, "style"), reads) << set_to;
  }
  EXPECT_EQ(h->engine().GetAllowCookies(), true);
  // "timeout": whole seconds, rounded up.
  for (auto [set_to, reads] : {std::pair{1500, 2000}, {1000, 1000}, {1, 1000}, {0, 0}}) {
    EXPECT_EQ(set(h, "timeout", I(set_to)), 0);
    EXPECT_EQ(read_int(h, "timeout"), reads) << set_to;
  }
  // The largest time-out reads back whole; a larger one, whose seconds × 1000
  // would pass 32 bits, is refused and changes nothing.
  ASSERT_EQ(set(h, "timeout", I(2147483000)), 0);
  EXPECT_EQ(read_int(h, "timeout"), 2147483000);
  for (int32_t beyond : {2147483001, 2147483647}) {
    EXPECT_EQ(set(h, "timeout", I(beyond)), 12) << beyond;
    EXPECT_EQ(read_int(h, "timeout"), 2147483000) << beyond;
  }
  ASSERT_EQ(set(h, "timeout", I(0)), 0);
  // Texts go to the network in UTF-8 and come back.
  EXPECT_EQ(set(h, "user", text("ann")), 0);
  EXPECT_EQ(set(h, "password", text("pa⍴s")), 0);
  EXPECT_EQ(set(h, "referrer", text("http://from.invalid/")), 0);
  EXPECT_EQ(h->engine().GetUser(), "ann");
  EXPECT_EQ(h->engine().GetPassword(), "pa\u2374s");
  EXPECT_EQ(read_text(h, "password"), bytes_of(text("pa⍴s").data()));

  // "proxy": a pair sets it, an empty vector of any type clears it.
  EXPECT_EQ(set(h, "proxy", List({text("proxy.invalid"), I(8080)})), 0);
  EXPECT_EQ(h->engine().GetProxyAddress(), "proxy.invalid");
  EXPECT_EQ(h->engine().GetProxyPort(), 8080);
  ASSERT_EQ(get(h, "proxy"), 0);
  EXPECT_EQ(bytes_of(item(buffer.data(), 0)), internal("proxy.invalid"));
  EXPECT_EQ(ints(item(buffer.data(), 1)), std::vector<int32_t>{8080});
  for (const Image& empty : {text(""), integer_image({})}) {
    EXPECT_EQ(set(h, "proxy", List({text("p"), I(1)})), 0);
    EXPECT_EQ(set(h, "proxy", empty), 0);
    EXPECT_EQ(h->engine().GetProxyAddress(), "");
    EXPECT_EQ(h->engine().GetProxyPort(), 0);
  }

  // Wrong values leave the setting as it was.
  struct Case {
    const char* property;
    Image value;
    int rc;
  };
  const Case cases[] = {
      {"proxy", text("proxy.invalid"), 12},
      {"proxy", List({text("a"), I(1), I(2)}), 20},
      {"proxy", List({I(1), I(2)}), 12},
      {"proxy", List({text("a"), text("b")}), 12},
      {"style", text("x"), 12},
      {"timeout", V({1, 2}), 12},
      {"user", I(1), 12},
      {"user", text(std::string(2000, 'a')), 20},
      {"status", I(0), 12},
      {"cookie", text("c"), 12},
      {"url", text("http://a.invalid/"), 12},
      {"header", text("h"), 12},
      {"serverreply", text("s"), 12},
  };
  for (const Case& c : cases) EXPECT_EQ(set(h, c.property, c.value), c.rc) << c.property;
  EXPECT_EQ(h->engine().GetProxyAddress(), "");
  EXPECT_EQ(h->engine().GetUser(), "ann");
  EXPECT_EQ(read_int(h, "timeout"), 0);

  // The class marks its own names and no events.
  const Validity v(h);
  for (const char* p : {"style", "status", "user", "password", "timeout", "header", "serverreply", "proxy",
                        "referrer", "cookie", "url", "get", "post", "head"})
    EXPECT_EQ(v.props.count(number(p)), 1u) << p;
  EXPECT_EQ(v.props.count(number("host")), 0u);
}

TEST_F(HttpClientObject, TheResultHasItsExactLayout) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(char(i));
  binary += "\r\n\r\nend";  // 263 bytes: padded to a whole word
  HttpTestServer server([&](const std::string& request, int) {
    if (request.starts_with("GET /gif ")) return reply("image/gif", binary);
    if (request.starts_with("GET /Thtml ")) return reply("Text/html", "<p>a</p>\r\n");
    if (request.starts_with("GET /none ")) return reply("", "one\r\ntwo");
    return reply("text/plain", "line one\r\nline ~ two\r\n\r\nend");
  });
  QwiHTTPClient* h = client();

  const Result gif = request(h, "get", base(server.port()) + "/gif");
  ASSERT_EQ(gif.rc, 0);
  const uint8_t* p = gif.image.data();
  // The nested header: 0, size, type word, count 3, the items' offsets.
  EXPECT_EQ(img::rd32(p), 0u);
  EXPECT_EQ(img::rd32(p + 4), gif.image.size());
  EXPECT_EQ(image_type_word(p), kNestedVector);
  EXPECT_EQ(img::rd32(p + 12), 3u);
  EXPECT_EQ(img::rd32(p + 16), 28u);
  EXPECT_EQ(image_type_word(p + 28), kIntScalar);
  EXPECT_EQ(gif.status, 200);
  EXPECT_EQ(gif.type, internal("image/gif"));
  // The body item: 0, 16 + the length rounded up, a character vector, the
  // length, the bytes as they came.
  const uint8_t* body = item(p, 2);
  EXPECT_EQ(img::rd32(body), 0u);
  EXPECT_EQ(img::rd32(body + 4), 16u + 264u);
  EXPECT_EQ(image_type_word(body), kCharVector);
  EXPECT_EQ(gif.body, binary);
  EXPECT_EQ(img::rd32(p + 24) + 16 + 264, gif.image.size());

  // Text: translated, each CR LF one CR (a lone LF stays).
  const Result plain = request(h, "get", base(server.port()) + "/text");
  EXPECT_EQ(plain.type, internal("text/plain"));
  EXPECT_EQ(plain.body, internal("line one\rline ~ two\r\rend"));
  // No content type is text, and so is "Text/html" (media types are
  // compared without regard to case).
  EXPECT_EQ(request(h, "get", base(server.port()) + "/none").body, internal("one\rtwo"));
  EXPECT_EQ(request(h, "get", base(server.port()) + "/Thtml").body, internal("<p>a</p>\r"));
  EXPECT_EQ(read_text(h, "serverreply"), internal("HTTP/1.0 200 OK"));
  EXPECT_EQ(read_text(h, "url"), internal(base(server.port()) + "/Thtml"));
  EXPECT_EQ(read_text(h, "header"), internal("Content-Type: Text/html\rContent-Length: 10"));
}

TEST_F(HttpClientObject, HeadPostCookiesAndABinaryMegabyte) {
  std::mt19937 rng(7);
  std::string png = "\x89PNG\r\n\x1a\n";
  png.resize(1 << 20);
  for (size_t i = 8; i < png.size(); ++i) png[i] = char(rng());
  HttpTestServer server([&](const std::string& request, int) {
    if (request.starts_with("GET /png ")) return reply("image/png", png);
    if (request.starts_with("POST ")) return reply("text/plain", request.substr(request.find("\r\n\r\n") + 4, 7));
    return "HTTP/1.0 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 2\r\n\r\nok"s;
  });
  QwiHTTPClient* h = client();
  EXPECT_EQ(request(h, "get", base(server.port()) + "/png").body, png);

  const Result head = request(h, "head", base(server.port()) + "/c");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, internal("Set-Cookie: a=1\rSet-Cookie: b=2\rContent-Length: 2"));
  EXPECT_EQ(read_text(h, "header"), head.body);
  EXPECT_EQ(read_text(h, "cookie"), internal("a=1"));
  // Without capture no cookie is kept.
  EXPECT_EQ(set(h, "style", I(2)), 0);
  request(h, "get", base(server.port()) + "/c");
  EXPECT_EQ(read_text(h, "cookie"), "");

  const Result post = request(h, "post", base(server.port()) + "/form?a=1&b=2");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, internal("a=1&b=2"));
  EXPECT_NE(server.requests().back().find("Content-Length: 7\r\n"), std::string::npos);

  // An argument over 1999 characters sends nothing; a method read without
  // its argument is refused.
  const size_t before = server.requests().size();
  EXPECT_EQ(request(h, "post", base(server.port()) + "/f?" + std::string(1990, 'x')).rc, 20);
  EXPECT_EQ(request(h, "get", base(server.port()) + "/" + std::string(1990, 'x')).rc, 20);
  EXPECT_EQ(set(h, "get", I(1)), 12);
  EXPECT_EQ(server.requests().size(), before);
  for (const char* m : {"get", "post", "head"}) EXPECT_EQ(get(h, m), 12) << m;
}

TEST_F(HttpClientObject, FailuresAreResultsWithTheReasonInStatus) {
  QwiHTTPClient* h = client();
  // Nothing listens: -1, empty type and body, the system's reason.
  const Result refused = request(h, "get", base(unused_port()) + "/");
  EXPECT_EQ(refused.rc, 0);
  EXPECT_EQ(refused.status, -1);
  EXPECT_EQ(refused.type, "");
  EXPECT_EQ(refused.body, "");
  ASSERT_EQ(get(h, "status"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, ECONNREFUSED}));

  // A URL that would split the request is refused before anything is sent.
  LoopbackServer never([](Peer&) {});
  const Result split = request(h, "get", base(never.port()) + "/a\rX-Evil: 1");
  EXPECT_EQ(split.status, -1);
  ASSERT_EQ(get(h, "status"), 0);
  EXPECT_EQ(got_ints()[1], net::kNetBadRequest);
  EXPECT_EQ(never.connections(), 0);

  // A server slower than "timeout" (1500 ms: two seconds).
  LoopbackServer slow([](Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.WaitForClose();
  });
  EXPECT_EQ(set(h, "timeout", I(1500)), 0);
  EXPECT_EQ(read_int(h, "timeout"), 2000);
  EXPECT_EQ(request(h, "get", base(slow.port()) + "/").status, -1);
  ASSERT_EQ(get(h, "status"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, ETIMEDOUT}));

  // The user's interrupt ends the wait with INTERRUPT, no result left.
  ThisInterrupts hook;
  h->engine().SetWaitHook(&hook);
  EXPECT_EQ(set(h, "timeout", I(0)), 0);
  sys.pending_result.clear();
  EXPECT_EQ(set(h, "get", text(base(slow.port()) + "/")), kQwiInterrupt);
  EXPECT_TRUE(sys.pending_result.empty());
  ASSERT_EQ(get(h, "status"), 0);
  EXPECT_EQ(got_ints()[1], EINTR);
}

// A text body comes as the charset its content type names, UTF-8 when it
// names none; a byte not valid there is a character the set lacks (?).
// Other bodies stay raw: their bytes as the characters of those codes.
TEST_F(HttpClientObject, TextBodiesAreReadInTheirCharsetAndOthersStayRaw) {
  const std::string apl_text = "APL: \u2373\u2374\u2395 caf\u00e9";
  HttpTestServer server([&](const std::string& request, int) {
    if (request.starts_with("GET /utf8 ")) return reply("text/plain", apl_text);
    if (request.starts_with("GET /named ")) return reply("text/html; charset=\"UTF-8\"", apl_text);
    if (request.starts_with("GET /latin1 ")) return reply("text/plain; charset=ISO-8859-1", "caf\xe9\r\n");
    if (request.starts_with("GET /ascii ")) return reply("text/plain; charset=us-ascii", "a\xe9z");
    if (request.starts_with("GET /broken ")) return reply("text/plain", "a\xff\xe2\x8dz");
    if (request.starts_with("GET /none ")) return reply("", apl_text);
    // Media types and their parameters in any letter case.
    if (request.starts_with("GET /upper ")) return reply("TEXT/PLAIN; charset=utf-8", apl_text);
    if (request.starts_with("GET /mixed ")) return reply("Text/Html; CharSet=ISO-8859-1", "caf\xe9");
    return reply("application/json", "{\"a\":\"\u00e9\"}");
  });
  QwiHTTPClient* h = client();
  struct Case {
    const char* path;
    std::string body;
  };
  const Case cases[] = {
      {"/utf8", apl(apl_text)},      {"/named", apl(apl_text)}, {"/latin1", apl("caf\u00e9\r")},
      {"/ascii", apl("a?z")},        {"/broken", apl("a???z")},  {"/none", apl(apl_text)},
      {"/upper", apl(apl_text)},     {"/mixed", apl("caf\u00e9")},
      {"/json", "{\"a\":\"\u00e9\"}"},
  };
  for (const Case& c : cases) {
    const Result r = request(h, "get", base(server.port()) + c.path);
    EXPECT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
}

// Only http is served: another scheme answers -1 with the reason 22 (a URL
// refused before anything is sent) in "status".
TEST_F(HttpClientObject, AnotherSchemeIsRefusedBeforeSending) {
  QwiHTTPClient* h = client();
  for (const char* url : {"https://127.0.0.1/", "ftp://127.0.0.1/"}) {
    const Result r = request(h, "get", url);
    EXPECT_EQ(r.rc, 0) << url;
    EXPECT_EQ(r.status, -1) << url;
    EXPECT_EQ(r.body, "") << url;
    ASSERT_EQ(get(h, "status"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, net::kNetBadRequest})) << url;
  }
}

}  // namespace
}  // namespace zolt::test
