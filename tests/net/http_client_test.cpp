// The HTTP request engine against loopback servers: the request bytes, POST,
// proxies, redirects, the Basic retry, cookies, failures, time-outs, bodies
// byte for byte, the refusals and the body limit, and the wait hook.
#include <gtest/gtest.h>

#include <random>

#include "net/http_client.h"
#include "net/net_error.h"
#include "net/net_testkit.h"

namespace zolt::net {
namespace {

using test::HttpTestServer;

// Each entry in fields must bring its own CRLF, because Content-Length and the blank line follow
// directly. With sized false no length is written, so the client learns where the body ends only
// when the server closes the connection.
std::string reply(const std::string& status, const std::string& fields, const std::string& body, bool sized = true) {
  return "HTTP/1.0 " + status + "\r\n" + fields + (sized ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") +
         "\r\n" + body;
}

// The port is picked by the system for each server, so a test has to ask the running server for
// it.
std::string base(const HttpTestServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }

// These fields follow the request line in each exact comparison below. Referer, Content-Length,
// Host and Authorization come after them, in that order where present.
const std::string kCommonFields =
    "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\nUser-Agent: Mozilla/3.0 (compatible; ZOLT)\r\n";

TEST(HttpClient, ANewEngine) {
  MHTTPClient c;
  EXPECT_TRUE(c.GetAllowCookies());
  EXPECT_TRUE(c.GetAllowRedirects());
  EXPECT_EQ(c.GetTimeOut(), 10000);
  EXPECT_EQ(c.GetProxyAddress(), "");
  EXPECT_EQ(c.GetProxyPort(), 0);
  EXPECT_FALSE(c.IsConnected());
  EXPECT_EQ(c.GetLatestErrorNum(), 0);
  EXPECT_EQ(c.GetBodyLimit(), kDefaultBodyLimit);
  // Each pair holds the milliseconds set and the milliseconds read back. A value is rounded up to
  // whole seconds, so 1 gives 1000 and 1001 gives 2000, while 0 stays 0.
  const std::pair<int, int> timeouts[] = {{1500, 2000}, {1000, 1000}, {1, 1000}, {1001, 2000}, {0, 0}};
  for (const auto& [set, read] : timeouts) {
    c.SetTimeOut(set);
    EXPECT_EQ(c.GetTimeOut(), read) << set;
  }
}

TEST(HttpClient, GetSendsTheExactRequestAndTakesTheReply) {
  HttpTestServer server([](const std::string&, int) {
    return reply("200 OK", "Content-Type: text/plain\r\nX-Other: 1\r\n", "line 1\r\nline 2\r\n");
  });
  MHTTPClient c;
  // The blank in the referrer is there to be encoded: the expected request below carries
  // page%20one.
  c.SetReferrer("http://from.invalid/page one");
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/a/b", type, body), 200);
  // ASSERT stops the test here if nothing was recorded; otherwise the index in the next check
  // would reach past the end of the vector.
  ASSERT_EQ(server.requests().size(), 1u);
  // After the blank line that ends the header comes one more CRLF, which is why three of them
  // stand at the end. Host carries no port, even though the server does not listen on port 80.
  EXPECT_EQ(server.requests()[0], "GET /a/b HTTP/1.0\r\n" + kCommonFields +
                                      "Referer: http://from.invalid/page%20one\r\nHost: 127.0.0.1\r\n\r\n\r\n");
  EXPECT_EQ(type, "text/plain");
  EXPECT_EQ(body, "line 1\r\nline 2\r\n");
  EXPECT_EQ(c.GetLatestReply(), "HTTP/1.0 200 OK");
  // The header text leaves out both the status line and the last line end. The length of 16 is two
  // lines of six characters, each with its CRLF.
  EXPECT_EQ(c.GetHeader(), "Content-Type: text/plain\r\nX-Other: 1\r\nContent-Length: 16");
  EXPECT_EQ(c.GetURL(), base(server) + "/a/b");  // the port is always written
  EXPECT_EQ(c.GetLatestErrorNum(), 0);
  EXPECT_FALSE(c.IsConnected());
}

TEST(HttpClient, PostSendsTheDataAfterTheQuestionMark) {
  HttpTestServer server([](const std::string&, int) { return reply("201 Created", "", "done"); });
  MHTTPClient c;
  std::string type, body;
  // The part after the question mark leaves the URL and becomes the body, so the path sent is only
  // /f.
  EXPECT_EQ(c.DoPost(base(server) + "/f?a=1&b=2", type, body), 201);
  EXPECT_EQ(c.DoPost(base(server) + "/g", type, body), 201);
  EXPECT_EQ(body, "done");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Content-Length counts the seven bytes of a=1&b=2 and not the CRLF sent after them, so a server
  // has to read two bytes more than announced.
  EXPECT_EQ(requests[0], "POST /f HTTP/1.0\r\n" + kCommonFields + "Content-Length: 7\r\nHost: 127.0.0.1\r\n\r\na=1&b=2\r\n");
  // Without a question mark there is no data and also no Content-Length field, but the closing
  // CRLF is still sent.
  EXPECT_EQ(requests[1], "POST /g HTTP/1.0\r\n" + kCommonFields + "Host: 127.0.0.1\r\n\r\n\r\n");
}

TEST(HttpClient, AProxyGetsTheCompleteURL) {
  HttpTestServer proxy([](const std::string&, int) { return reply("200 OK", "", "via proxy"); });
  MHTTPClient c;
  c.SetProxyAddress("127.0.0.1");
  // The connection goes to this port on the loopback address; the host named in the URL shows up
  // only in the text of the request.
  c.SetProxyPort(proxy.port());
  std::string type, body;
  EXPECT_EQ(c.DoGet("http://example/a", type, body), 200);
  EXPECT_EQ(body, "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // The request line holds the whole URL with the default port 80 written out, while Host holds
  // the bare name.
  EXPECT_EQ(proxy.requests()[0], "GET http://example:80/a HTTP/1.0\r\n" + kCommonFields + "Host: example\r\n\r\n\r\n");
  EXPECT_EQ(c.GetURL(), "http://example:80/a");
}

TEST(HttpClient, RedirectsOfEveryKindAreFollowed) {
  // Both servers are made anew for each code, so the count of one request at the end of the loop
  // body holds for that code alone.
  for (const int code : {300, 301, 302, 303, 307, 308}) {
    HttpTestServer server([&](const std::string& request, int) {
      if (request.starts_with("GET /start "))
        return reply(std::to_string(code) + " Moved", "Location: /placeholder\r\n", "moved");
      return reply("200 OK", "Content-Type: text/html\r\n", "arrived");
    });
    // Location is taken as a URL of its own: give it the server's.
    HttpTestServer front([&](const std::string&, int) {
      return reply(std::to_string(code) + " Moved", "Location: " + base(server) + "/end\r\n", "moved");
    });
    MHTTPClient c;
    std::string type, body;
    EXPECT_EQ(c.DoGet(base(front) + "/start", type, body), 200) << code;
    EXPECT_EQ(body, "arrived");
    EXPECT_EQ(type, "text/html");
    // After a redirect GetURL gives the address that was reached, not the one passed to DoGet.
    EXPECT_EQ(c.GetURL(), base(server) + "/end");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].starts_with("GET /end HTTP/1.0\r\n"));
  }
}

TEST(HttpClient, FiveRedirectsAreFollowedAndTheSixthAnswered) {
  // The handler needs the port of its own server. The pointer is therefore declared first and
  // captured by reference; it is read only when a request arrives, after the assignment is done.
  std::unique_ptr<HttpTestServer> server;
  server = std::make_unique<HttpTestServer>([&](const std::string&, int index) {
    // Each reply points to the next number, so the chain never ends by itself and only the
    // client's own limit stops it.
    return reply("302 Found", "Location: " + base(*server) + "/r" + std::to_string(index + 1) + "\r\n",
                 "hop " + std::to_string(index));
  });
  MHTTPClient c;
  std::string type, body;
  // The request for /r0 has index 0 and five redirects lead to index 5. Its 302 is handed to the
  // caller with the body hop 5, which makes six requests in all.
  EXPECT_EQ(c.DoGet(base(*server) + "/r0", type, body), 302);
  EXPECT_EQ(body, "hop 5");
  EXPECT_EQ(server->requests().size(), 6u);
  c.SetAllowRedirects(false);
  EXPECT_EQ(c.DoGet(base(*server) + "/r0", type, body), 302);
  // The index runs on over both calls, so the single request made with redirects off is the
  // seventh and gets hop 6.
  EXPECT_EQ(body, "hop 6");
  EXPECT_EQ(server->requests().size(), 7u);
}

TEST(HttpClient, ABasicChallengeIsAnsweredOnce) {
  // The server refuses every request, so a client that kept on trying would never finish. The
  // scheme is in capitals to show that its case does not matter.
  HttpTestServer server([](const std::string&, int) {
    return reply("401 Unauthorized", "WWW-Authenticate: BASIC realm=\"r\"\r\n", "denied");
  });
  MHTTPClient c;
  c.SetUser("user");
  c.SetPassword("pw");
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/secret", type, body), 401);
  EXPECT_EQ(body, "denied");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The first request goes out without credentials although they are set; they are sent only in
  // answer to a challenge.
  EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
  // The value is the Base64 form of user name, colon and password, here user:pw. The field comes
  // after Host, and the rest of the request is unchanged.
  EXPECT_EQ(requests[1], "GET /secret HTTP/1.0\r\n" + kCommonFields +
                             "Host: 127.0.0.1\r\nAuthorization: Basic dXNlcjpwdw==\r\n\r\n\r\n");
  // Empty credentials still send the field; POST never does, and answers -1.
  MHTTPClient empty;
  EXPECT_EQ(empty.DoHead(base(server) + "/x", type, body), 401);
  EXPECT_NE(server.requests().back().find("Authorization: Basic Og==\r\n"), std::string::npos);
  EXPECT_EQ(c.DoPost(base(server) + "/x?a=1", type, body), -1);
  // A refused POST returns -1 with error number 0, so a caller cannot tell this case from the
  // error number and must look at the return value.
  EXPECT_EQ(c.GetLatestErrorNum(), 0);
  EXPECT_EQ(type, "");
  EXPECT_EQ(body, "");
  EXPECT_EQ(server.requests().back().find("Authorization"), std::string::npos);
}

TEST(HttpClient, AChallengeThatIsNotBasicIsFinal) {
  HttpTestServer server([](const std::string&, int) {
    return reply("401 Unauthorized", "WWW-Authenticate: Digest realm=\"r\"\r\n", "digest please");
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), 401);
  EXPECT_EQ(body, "digest please");
  // One request shows that no retry was made: the client returns the 401 and its body as the final
  // answer.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, CredentialsGoOnlyToTheHostAndPortThatAskedForThem) {
  HttpTestServer other([](const std::string&, int) { return reply("200 OK", "", "other"); });
  HttpTestServer asking([&](const std::string& request, int) {
    // This server first asks for credentials and redirects once it has them, so the client is
    // holding accepted credentials at the moment it is sent elsewhere.
    if (request.find("Authorization: ") == std::string::npos)
      return reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\n", "");
    return reply("302 Found", "Location: " + base(other) + "/elsewhere\r\n", "");
  });
  MHTTPClient c;
  c.SetUser("user");
  c.SetPassword("secret");
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(asking) + "/", type, body), 200);
  EXPECT_EQ(body, "other");
  // The two requests here are the plain one and the one with credentials; the third request of the
  // call goes to the other server.
  ASSERT_EQ(asking.requests().size(), 2u);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].find("Authorization"), std::string::npos);
}

TEST(HttpClient, TheFirstCookieIsKept) {
  HttpTestServer server([](const std::string&, int) {
    return reply("200 OK", "Set-Cookie: first=1; path=/\r\nSet-Cookie: second=2\r\n", "");
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), 200);
  // The cookie is the whole value of the field, including its path attribute.
  EXPECT_EQ(c.GetCookie(), "first=1; path=/");
  c.SetAllowCookies(false);
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), 200);
  // With cookies off, the next reply leaves nothing stored, and the cookie from the earlier
  // request is gone as well.
  EXPECT_EQ(c.GetCookie(), "");
  // The cookie is never sent back.
  for (const std::string& r : server.requests()) EXPECT_EQ(r.find("Cookie"), std::string::npos);
}

TEST(HttpClient, HeadAnswersTheHeader) {
  HttpTestServer server([](const std::string&, int) {
    // The length of 5000 is announced but no body follows, as is right for HEAD. A client that
    // waited for those bytes would see the connection close early and fail.
    return "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 5000\r\n\r\n";
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoHead(base(server) + "/img", type, body), 200);
  EXPECT_EQ(type, "image/gif");
  // For HEAD the header text takes the place of the body, without the status line and the last
  // line end.
  EXPECT_EQ(body, "Content-Type: image/gif\r\nContent-Length: 5000");
  EXPECT_EQ(body, c.GetHeader());
  EXPECT_TRUE(server.requests()[0].starts_with("HEAD /img HTTP/1.0\r\n"));
}

TEST(HttpClient, NotFoundIsAnAnswerWithItsBody) {
  // The reply has no Content-Length, so here the close of the connection is a proper end of the
  // body and not a failure.
  HttpTestServer server([](const std::string&, int) { return reply("404 Not Found", "", "no such page", false); });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/missing", type, body), 404);
  EXPECT_EQ(body, "no such page");
  EXPECT_EQ(c.GetLatestErrorNum(), 0);
}

TEST(HttpClient, ServersThatCloseEarlyFail) {
  // The connection ends before any byte, inside a header field, after 10 of 100 announced body
  // bytes, and after a complete header whose first line has no status.
  const std::string cuts[] = {"", "HTTP/1.0 200 OK\r\nContent-Le", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b",
                              "garbage without a status\r\n\r\n"};
  for (const std::string& cut : cuts) {
    HttpTestServer server([&](const std::string&, int) { return cut; });
    MHTTPClient c;
    std::string type, body;
    EXPECT_EQ(c.DoGet(base(server) + "/", type, body), -1) << cut;
    EXPECT_NE(c.GetLatestErrorNum(), 0) << cut;
    // The part of the body that did arrive is not handed out, so a caller cannot take a cut-off
    // body for a complete one.
    EXPECT_EQ(body, "") << cut;
  }
}

TEST(HttpClient, ASlowServerRunsIntoTheTimeOut) {
  test::LoopbackServer server([](test::Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    // The handler returns when the client gives up and closes. Until then the server's destructor
    // would wait, as it joins the thread that runs this.
    peer.WaitForClose();  // never answers
  });
  MHTTPClient c;
  // One millisecond is rounded up to a full second, so the test takes about that long.
  c.SetTimeOut(1);
  std::string type, body;
  EXPECT_EQ(c.DoGet("http://127.0.0.1:" + std::to_string(server.port()) + "/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetTimedOut);
}

TEST(HttpClient, AnUnreachablePortFails) {
  MHTTPClient c;
  // Both strings start out filled to show that a failed request clears them and leaves no text
  // from before.
  std::string type = "x", body = "y";
  EXPECT_EQ(c.DoGet("http://127.0.0.1:" + std::to_string(test::unused_port()) + "/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), ECONNREFUSED);
  EXPECT_EQ(type, "");
  EXPECT_EQ(body, "");
}

TEST(HttpClient, BodiesArriveByteForByte) {
  // The fixed seed gives the same bytes in each run. Random bytes also bring in zeros, CRs and
  // LFs, which code that handles text could stop at or change.
  std::mt19937 rng(1);
  std::string png = "\x89PNG\r\n\x1a\n";
  png.resize(1024 * 1024);
  // The loop starts at 8 to keep the eight bytes of the signature, which hold a CRLF and a lone LF
  // themselves.
  for (size_t i = 8; i < png.size(); ++i) png[i] = char(rng());
  HttpTestServer server([&](const std::string& request, int) {
    if (request.starts_with("GET /png")) return reply("200 OK", "Content-Type: image/png\r\n", png);
    return reply("200 OK", "Content-Type: image/png\r\n", png, false);  // to the close
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/png", type, body), 200);
  EXPECT_EQ(type, "image/png");
  // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print both megabytes of
  // binary data on a mismatch.
  EXPECT_TRUE(body == png);
  EXPECT_EQ(c.DoGet(base(server) + "/unsized", type, body), 200);
  EXPECT_TRUE(body == png);
}

TEST(HttpClient, TheBodyLimit) {
  const std::string big(2000, 'b');
  HttpTestServer server([&](const std::string& request, int) {
    // Only the path /sized gets a Content-Length; /unsized does not match the prefix, because the
    // slash is part of it.
    return reply("200 OK", "", big, request.starts_with("GET /sized"));
  });
  MHTTPClient c;
  c.SetBodyLimit(1000);
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(server) + "/sized", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetTooLarge);
  // Without an announced length the limit can only be applied to the bytes as they come in.
  EXPECT_EQ(c.DoGet(base(server) + "/unsized", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetTooLarge);
  // The limit is inclusive: a body of exactly 2000 bytes passes a limit of 2000.
  c.SetBodyLimit(2000);
  EXPECT_EQ(c.DoGet(base(server) + "/unsized", type, body), 200);
  EXPECT_EQ(body, big);
}

TEST(HttpClient, UnsafeTextsAreRefusedBeforeAnythingIsSent) {
  HttpTestServer server([&](const std::string&, int) {
    return reply("302 Found", "Location: /relative\r\n", "");
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet("ftp://127.0.0.1/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetBadRequest);
  // Sent as it stands, the CRLF would end the request line and turn the rest of the URL into a
  // header field of its own.
  EXPECT_EQ(c.DoGet(base(server) + "/a\r\nX-Injected: 1", type, body), -1);
  // A lone LF is refused too, since many servers take it as a line end.
  EXPECT_EQ(c.DoPost(base(server) + "/a\nb?x=1", type, body), -1);
  // The referrer is written into a header field, so it is held to the same rule as the URL.
  c.SetReferrer("http://r/\r\nX-Injected: 1");
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetBadRequest);
  // Nothing has reached the server so far, although its address was valid in the calls that used
  // it.
  EXPECT_EQ(server.requests().size(), 0u);
  // A relative Location names no host: the redirect is refused.
  c.SetReferrer("");
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetBadRequest);
  // GetURL shows the location that was refused, which tells the caller where the redirect pointed.
  EXPECT_EQ(c.GetURL(), "/relative");
  // The one request is the one that fetched the redirect; no second one followed.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, ALocationThatWouldSplitTheRequestIsRefused) {
  HttpTestServer target([](const std::string&, int) { return reply("200 OK", "", "reached"); });
  // Lines end at LF: a bare CR or a tab stays inside the field's value.
  const std::string locations[] = {"/a\rX-Injected: 1", "/a\tb", "/a\x7f"};
  for (const std::string& tail : locations) {
    HttpTestServer front([&](const std::string&, int) {
      return reply("302 Found", "Location: " + base(target) + tail + "\r\n", "");
    });
    MHTTPClient c;
    std::string type, body;
    EXPECT_EQ(c.DoGet(base(front) + "/", type, body), -1);
    EXPECT_EQ(c.GetLatestErrorNum(), kNetBadRequest);
  }
  // The target is shared by all the rounds, so zero here covers the three locations, and the one
  // request counted further down can only come from the blank.
  EXPECT_EQ(target.requests().size(), 0u);
  // A blank in the location's path is sent encoded.
  HttpTestServer front([&](const std::string&, int) {
    return reply("302 Found", "Location: " + base(target) + "/a b\r\n", "");
  });
  MHTTPClient c;
  std::string type, body;
  EXPECT_EQ(c.DoGet(base(front) + "/", type, body), 200);
  ASSERT_EQ(target.requests().size(), 1u);
  EXPECT_TRUE(target.requests()[0].starts_with("GET /a%20b HTTP/1.0\r\n"));
}

// A hook that counts its slices and asks to stop after a few.
class CountingHook : public WaitHook {
 public:
  // A negative number means that the hook never asks to stop.
  explicit CountingHook(int stop_after) : stop_after_(stop_after) {}
  void Blocking(const std::function<void()>& wait) override {
    // The slice is counted before the wait, so the count already includes a wait that is still
    // running.
    ++slices;
    // The hook itself has to call wait; if it did not, the client's waiting would not take place.
    wait();
  }
  // With a limit of 3 this turns true once the third slice has begun, and it stays true from then
  // on.
  bool Interrupted() override { return stop_after_ >= 0 && slices >= stop_after_; }
  int slices = 0;

 private:
  int stop_after_;
};

TEST(HttpClient, WaitsGoThroughTheHookWhichCanEndThem) {
  test::LoopbackServer stalled([](test::Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.WaitForClose();
  });
  MHTTPClient c;
  c.SetTimeOut(0);  // no limit: only the hook ends the wait
  CountingHook hook(3);
  c.SetWaitHook(&hook);
  std::string type, body;
  EXPECT_EQ(c.DoGet("http://127.0.0.1:" + std::to_string(stalled.port()) + "/", type, body), -1);
  EXPECT_EQ(c.GetLatestErrorNum(), kNetInterrupted);
  // The check is for at least three because the hook only asks for the stop; when the client looks
  // at Interrupted is up to the client.
  EXPECT_GE(hook.slices, 3);

  HttpTestServer server([](const std::string&, int) { return reply("200 OK", "", "fine"); });
  CountingHook patient(-1);
  // The second hook takes the place of the first, whose count has already reached its limit and
  // would end the next request as well.
  c.SetWaitHook(&patient);
  EXPECT_EQ(c.DoGet(base(server) + "/", type, body), 200);
  EXPECT_GE(patient.slices, 1);  // the name look-up at least
}

}  // namespace
}  // namespace zolt::net
