// Loopback servers for the transcripts of the HTTPClient, Sendmail and
// Getmail objects: starts them on 127.0.0.1, puts their ports in the
// environment (ZOLT_TEST_HTTP, ZOLT_TEST_SLOW, ZOLT_TEST_BIG,
// ZOLT_TEST_RELEASE, ZOLT_TEST_SMTP, ZOLT_TEST_SMTP_REFUSING,
// ZOLT_TEST_POP3, ZOLT_TEST_POP3_EMPTY, and ZOLT_TEST_CLOSED where nothing
// listens), runs the command given and answers its exit status. The HTTP
// server also reports what the mail servers received ("/smtp/commands",
// "/smtp/message/N", "/pop3/commands"), so that a transcript can show it.
//
// The big server sends 20 MB but holds after the first half until the
// release server has been asked; the release server answers only once that
// half is out. So both requests complete only when they run at once: one
// task's download and another task's line.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/net_testkit.h"

extern char** environ;

namespace zolt::test {
namespace {

constexpr size_t kBigBody = 20u << 20;

std::string reply(const std::string& status, const std::string& fields, const std::string& body) {
  return "HTTP/1.0 " + status + "\r\n" + fields + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string ok(const std::string& type, const std::string& body) {
  return reply("200 OK", "Content-Type: " + type + "\r\n", body);
}
std::string lines(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& l : v) out += l + "\r\n";
  return out;
}

// Waits (a generous bound) until the flag is set.
bool wait_for(const std::atomic<bool>& flag) {
  for (int i = 0; i < 6000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag;
}

const std::vector<std::string> kMailbox = {
    "From: Ann <ann@x.invalid>\r\nTo: bob@y.invalid, \"Doe, Carl\" <carl@z.invalid>\r\nCc: dee@w.invalid\r\n"
    "Date: Mon, 1 Jan 2024 10:00:00 +0000\r\nSubject: First\r\n\r\nHello Bob.\r\n..a dot\r\n",
    "From: eve@x.invalid\r\nTo: bob@y.invalid\r\nSubject: Files\r\nReplyTo: back@x.invalid\r\n"
    "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nTwo files.\r\n"
    "--B\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a b.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0x\r\n"
    "--B\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a b.pdf\"\r\n"
    "Content-Transfer-Encoding: Base64\r\n\r\nJVBERi0y\r\n"
    "--B\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"../../evil\"\r\n"
    "\r\nescape\r\n--B--\r\n",
    "From: fay@x.invalid\r\nSubject: Alt\r\nReply-To: hyphen@x.invalid\r\n"
    "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--A\r\nContent-Type: text/html\r\n\r\n<b>html</b>\r\n--A--\r\n",
};

}  // namespace

int Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s command [argument...]\n", argv[0]);
    return 2;
  }
  SmtpTestServer smtp;
  SmtpTestServer refusing(Replies{{"MAIL", "550 sender refused"}});
  Pop3TestServer pop3(kMailbox);
  Pop3TestServer empty({});

  std::atomic<int> http_port{0};
  HttpTestServer http([&](const std::string& request, int) -> std::string {
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::string path = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    if (path == "/text") return ok("text/plain", "Hello, world\r\nsecond line\r\n");
    if (path == "/gif") return ok("image/gif", std::string("GIF89a\r\n\0\xff", 10));
    if (path == "/huge") return ok("application/octet-stream", std::string(kBigBody, 'z'));
    if (path == "/Thtml") return ok("Text/html", "<p>a</p>\r\n");
    if (path == "/Tplain") return ok("TEXT/PLAIN; charset=utf-8", "A\u2373B");
    if (path == "/none") return reply("200 OK", "", "no\r\ntype");
    if (path == "/moved")
      return reply("302 Found", "Location: http://127.0.0.1:" + std::to_string(http_port) + "/text\r\n", "");
    if (path == "/relative") return reply("302 Found", "Location: /text\r\n", "");
    if (path == "/cookie") return reply("200 OK", "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "");
    if (path == "/secret") {
      // "ann" and "pw" in Basic form.
      if (request.find("Authorization: Basic YW5uOnB3\r\n") != std::string::npos) return ok("text/plain", "welcome");
      return reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"test\"\r\n", "");
    }
    if (line.starts_with("POST ")) return ok("text/plain", request.substr(request.find("\r\n\r\n") + 4, 7));
    if (path == "/smtp/commands") return ok("text/plain", lines(smtp.commands()));
    if (path.starts_with("/smtp/message/")) {
      const size_t n = std::strtoul(path.c_str() + 14, nullptr, 10);
      const auto messages = smtp.messages();
      return n >= 1 && n <= messages.size() ? ok("text/plain", messages[n - 1]) : reply("404 Not Found", "", "");
    }
    if (path == "/pop3/commands") return ok("text/plain", lines(pop3.commands()));
    return reply("404 Not Found", "Content-Type: text/html\r\n", "<h1>Not here</h1>\r\n");
  });

  LoopbackServer slow([](Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.WaitForClose();  // never answers
  });

  std::atomic<bool> half_sent{false}, released{false};
  LoopbackServer big([&](Peer& peer) {
    std::string request;
    if (!peer.ReadHttpRequest(request, true)) return;
    std::string body(kBigBody, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    peer.Send("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n");
    peer.Send(std::string_view(body).substr(0, kBigBody / 2));
    half_sent = true;
    wait_for(released);
    peer.Send(std::string_view(body).substr(kBigBody / 2));
  });
  LoopbackServer release([&](Peer& peer) {
    std::string request;
    if (!peer.ReadHttpRequest(request, true)) return;
    released = true;
    peer.Send(wait_for(half_sent) ? ok("text/plain", "released while the download ran")
                                  : ok("text/plain", "the download never came"));
  });

  http_port = http.port();
  auto put = [](const char* name, int port) { ::setenv(name, std::to_string(port).c_str(), 1); };
  put("ZOLT_TEST_HTTP", http.port());
  put("ZOLT_TEST_SLOW", slow.port());
  put("ZOLT_TEST_BIG", big.port());
  put("ZOLT_TEST_RELEASE", release.port());
  put("ZOLT_TEST_SMTP", smtp.port());
  put("ZOLT_TEST_SMTP_REFUSING", refusing.port());
  put("ZOLT_TEST_POP3", pop3.port());
  put("ZOLT_TEST_POP3_EMPTY", empty.port());
  put("ZOLT_TEST_CLOSED", unused_port());

  pid_t child;
  if (::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever is still waiting for the other side ends now.
  released = true;
  half_sent = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace zolt::test

int main(int argc, char** argv) { return zolt::test::Main(argc, argv); }
