// A bounded random loop over the HTTPClient, Sendmail and Getmail objects:
// made, set and read with values of every kind (at times into too little
// room), their methods called, and deleted, against loopback servers whose
// answers are random too (HTTP replies of any status, type and bytes, some
// cut short; mailboxes of mutated MIME messages). Whatever a value names,
// every object talks only to these servers: hosts, ports, proxies and the
// attachment folder are put back after each setting. No step may crash, and
// no file may be written outside the folder.
#include <filesystem>
#include <random>

#include "net/net_testkit.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/qwi_get_mail.h"
#include "wi/internet/qwi_http_client.h"
#include "wi/internet/qwi_send_mail.h"

namespace zolt::test {
namespace {

constexpr const char* kClasses[] = {"HTTPClient", "Sendmail", "Getmail"};
constexpr int32_t kHost = 229, kTimeout = 232, kPath = 234, kProxy = 253, kGet = 347, kPost = 348, kHead = 349;

// Mutations of a text: bytes changed, cut, repeated.
std::string mutate(std::string s, std::mt19937& rng) {
  for (int i = int(rng() % 4); i > 0 && !s.empty(); --i) {
    const size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = char(rng()); break;
      case 1: s.erase(at, rng() % 16); break;
      case 2: s.insert(at, s.substr(at, rng() % 32)); break;
      default: s.insert(at, "\r\n"); break;
    }
  }
  return s;
}

const std::string kMessages[] = {
    "From: a@x.invalid\r\nSubject: s\r\n\r\nbody\r\n..dot\r\n",
    "From: b@x.invalid\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
    "t\r\n--B\r\nContent-Disposition: attachment; filename=\"../x/..\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "AAEC\r\n--B\r\nContent-Type: multipart/appledouble; boundary=\"C\"\r\n\r\n--C\r\n"
    "Content-Type: application/applefile; name=\"f\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "AAUWBwACAAAAAAAAAAAAAAAAAAAAAAAA\r\n--C--\r\n--B--\r\n",
    "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\nContent-Type: text/html\r\n\r\n<b>h</b>\r\n--A--\r\n",
};

class MailHttpRandomLoop : public ControlFixture {
 protected:
  std::mt19937 rng;
  int below(int n) { return int(rng() % uint32_t(n)); }
  int32_t number() {
    switch (below(4)) {
      case 0: return below(7) - 3;
      case 1: return below(3000);
      case 2: return int32_t(rng());
      default: return below(2);
    }
  }
  std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back("ab&Z 09:.x|@/?\r\n,<>"[below(19)]);
    return s;
  }
  Image value(int depth = 0) {
    switch (below(depth ? 6 : 8)) {
      case 0: return I(number());
      case 1: return V({number(), number()});
      case 2: return float_image({number() / 7.0});
      case 3: return text(letters(below(5) ? below(20) : 1200));
      case 4: return text("");
      case 5: return integer_image({});
      case 6: return List({value(1), value(1)});
      default: return List({value(1), value(1), value(1)});
    }
  }

  std::unique_ptr<HttpTestServer> http;
  std::unique_ptr<SmtpTestServer> smtp;
  std::unique_ptr<Pop3TestServer> pop3;
  std::string folder;

  std::string http_url() {
    static const char* paths[] = {"/", "/a?b=1&c=2", "/redirect", "/x y"};
    return "http://127.0.0.1:" + std::to_string(http->port()) + paths[below(4)];
  }
  // Back on the loopback servers with short waits, whatever was set.
  void confine(QwiObj* o) {
    if (auto* h = dynamic_cast<QwiHTTPClient*>(o)) {
      h->engine().SetProxyAddress({});
      h->engine().SetProxyPort(0);
      h->engine().SetTimeOut(2000);
    } else if (auto* s = dynamic_cast<QwiSendMail*>(o)) {
      s->SetProperty(kHost, text("127.0.0.1:" + std::to_string(smtp->port())).data());
      s->engine().SetTimeOut(2000);
    } else if (auto* g = dynamic_cast<QwiGetMail*>(o)) {
      g->SetProperty(kHost, text("127.0.0.1:" + std::to_string(pop3->port())).data());
      g->engine().SetAttachPath(folder);
      g->engine().SetTimeOut(2000);
      g->engine().SetKeepAlive(std::chrono::milliseconds(50));
    }
  }
  QwiObj* any_object() {
    std::vector<QwiObj*> all;
    for (const char* n : {"H", "S", "G"})
      if (QwiObj* o = find(n)) all.push_back(o);
    return all.empty() ? nullptr : all[size_t(below(int(all.size())))];
  }

  // A method of the object's own that talks to its server.
  void call(QwiObj* o) {
    static const char* http_methods[] = {"get", "post", "head"};
    static const char* smtp_reads[] = {"open", "close", "sendmessage", "clear"};
    static const char* pop3_reads[] = {"open", "close", "count", "messages", "reset", "size", "id"};
    static const char* pop3_calls[] = {"getsummary", "getmessage", "deletemessage"};
    const int32_t space = below(8) ? int32_t(buffer.size()) : 12 + below(600);
    switch (o->class_number) {
      case 58: set(o, http_methods[below(3)], text(http_url())); break;
      case 57:
        // At times a message that can go.
        if (below(2)) {
          set(o, "from", text("me@x.invalid"));
          set(o, "to", text(below(2) ? "a@x.invalid, b@y.invalid" : "c@z.invalid"));
          set(o, "body", text(letters(below(300))));
        }
        o->GetProperty(ControlFixture::number(smtp_reads[below(4)]), buffer.data(), space);
        break;
      default:
        if (below(2))
          o->GetProperty(ControlFixture::number(pop3_reads[below(7)]), buffer.data(), space);
        else
          set(o, pop3_calls[below(3)], I(below(8)));
    }
  }

  void step() {
    const int what = below(100);
    if (what < 30) {
      if (QwiObj* o = any_object()) call(o);
    } else if (what < 38) {
      const int c = below(3);
      if (make(std::string(1, "HSG"[c]), kClasses[c]) == 0) confine(find(std::string(1, "HSG"[c])));
    } else if (what < 60) {
      QwiObj* o = any_object();
      if (!o) return;
      const Validity v(o);
      std::vector<int32_t> numbers(v.props.begin(), v.props.end());
      int32_t n = numbers[size_t(below(int(numbers.size())))];
      // Not renamed: a renamed object would keep its connection out of reach.
      if (n == 268 || n == 261 || n == 262 || n == 317 || n == 16) n = 13;
      Image arg = value();
      // Requests go to the loopback server whatever the value said.
      if (n == kGet || n == kPost || n == kHead) arg = below(4) ? text(http_url()) : value();
      o->SetProperty(n, arg.data());
      confine(o);
    } else if (what < 95) {
      QwiObj* o = any_object();
      if (!o) return;
      const Validity v(o);
      std::vector<int32_t> numbers(v.props.begin(), v.props.end());
      int32_t n = numbers[size_t(below(int(numbers.size())))];
      if (n == 268) n = 16;
      o->GetProperty(n, buffer.data(), below(8) ? int32_t(buffer.size()) : 12 + below(600));
      confine(o);
    } else if (QwiObj* o = any_object()) {
      o->DeleteYourself();
    }
  }
};

TEST_F(MailHttpRandomLoop, EveryClassMadeSetCalledAndDeletedAtRandom) {
  TempDir tmp;
  folder = tmp.file("in");
  std::filesystem::create_directory(folder);
  for (uint32_t seed : {1u, 2u, 3u}) {
    rng.seed(seed);
    std::mt19937 server_rng(seed);
    std::mutex server_mutex;
    http = std::make_unique<HttpTestServer>([&](const std::string&, int) -> std::string {
      std::lock_guard<std::mutex> lock(server_mutex);
      static const char* types[] = {"text/plain", "image/gif", "Text/html", "", "text/"};
      std::string body(server_rng() % 4096, '\0');
      for (char& c : body) c = char(server_rng());
      const std::string type = types[server_rng() % 5];
      std::string reply;
      switch (server_rng() % 5) {
        case 0:
          reply = "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(http->port()) + "/\r\n\r\n";
          break;
        case 1: reply = "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n"; break;
        default:
          reply = "HTTP/1.0 200 OK\r\n" + (type.empty() ? "" : "Content-Type: " + type + "\r\n") +
                  "Set-Cookie: c=" + std::to_string(server_rng() % 100) + "\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body;
      }
      return server_rng() % 6 ? reply : mutate(reply, server_rng);
    });
    smtp = std::make_unique<SmtpTestServer>();
    std::vector<std::string> box;
    // Whole lines: a text whose last line runs into the closing "." would
    // only wait for the time-out.
    for (int i = 0; i < 5; ++i) box.push_back(mutate(kMessages[size_t(i) % std::size(kMessages)], server_rng) + "\r\n");
    pop3 = std::make_unique<Pop3TestServer>(box);
    for (int i = 0; i < 3000; ++i) step();
    // The servers were reached often.
    EXPECT_GT(http->requests().size(), 100u) << seed;
    EXPECT_GT(smtp->commands().size(), 100u) << seed;
    EXPECT_GT(pop3->commands().size(), 100u) << seed;
    while (sys.first_child) sys.first_child->DeleteYourself();
    http.reset();
    smtp.reset();
    pop3.reset();
  }
  // Every file written is inside the folder.
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path()))
    EXPECT_EQ(e.path().string().rfind(folder, 0), 0u) << e.path();
}

}  // namespace
}  // namespace zolt::test
