// A GET of a 20 MB body from a loopback server: the HTTP engine beside curl
// fetching the same URL and beside a plain socket loop reading the same
// reply. Prints the median of each and the ratios (built, not run by ctest):
//   build/bin/bench_net [ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "net/http_client.h"

extern char** environ;

namespace {

constexpr size_t kBodySize = 20 * 1024 * 1024;

// Serves the body to every connection until stopped; the reply is sent
// whole, then the server waits for the client to close (no reset of data
// still in flight).
class BodyServer {
 public:
  BodyServer() : body_(kBodySize, '\0') {
    for (size_t i = 0; i < body_.size(); ++i) body_[i] = char(i * 131 + (i >> 9));
    reply_ = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             std::to_string(body_.size()) + "\r\n\r\n" + body_;
  }
  int port() const { return server_.port(); }
  const std::string& body() const { return body_; }
  const std::string& reply() const { return reply_; }

 private:
  void Serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
    }
    for (size_t at = 0; at < reply_.size();) {
      const ssize_t n = ::send(fd, reply_.data() + at, reply_.size() - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
  }

  std::string body_, reply_;
  zolt::bench::LoopbackServer server_{[this](int fd) { Serve(fd); }};
};

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The engine, as an HTTPClient object's "get" runs it.
double engine_get(const BodyServer& server, const std::string& url) {
  zolt::net::MHTTPClient client;
  std::string type, body;
  const auto start = std::chrono::steady_clock::now();
  const int status = client.DoGet(url, type, body);
  const double ms = ms_since(start);
  if (status != 200 || body != server.body()) {
    std::fprintf(stderr, "engine: status %d, error %d, %zu bytes\n", status, client.GetLatestErrorNum(), body.size());
    std::exit(1);
  }
  return ms;
}

// curl fetching the URL into /dev/null.
double curl_get(const std::string& url) {
  const char* argv[] = {"curl", "-s", "-f", "-o", "/dev/null", url.c_str(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (::posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::fprintf(stderr, "curl cannot be started\n");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = ms_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "curl failed\n");
    std::exit(1);
  }
  return ms;
}

// A plain socket loop: connect, send a request, read the reply into memory.
double plain_get(const BodyServer& server) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(server.port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(1);
  const std::string request = "GET /big HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    reply.append(buffer.data(), size_t(n));
  }
  ::close(fd);
  const double ms = ms_since(start);
  if (reply != server.reply()) std::exit(1);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  BodyServer server;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/big";
  std::vector<double> engine, curl, plain;
  for (int i = 0; i < rounds; ++i) {
    engine.push_back(engine_get(server, url));
    curl.push_back(curl_get(url));
    plain.push_back(plain_get(server));
  }
  const double e = median(engine), c = median(curl), p = median(plain);
  std::printf("GET of %zu bytes from 127.0.0.1, median of %d rounds:\n", kBodySize, rounds);
  std::printf("  engine (MHTTPClient::DoGet)  %8.2f ms\n", e);
  std::printf("  curl -o /dev/null            %8.2f ms\n", c);
  std::printf("  plain socket loop            %8.2f ms\n", p);
  std::printf("  engine / curl  %.2f\n  engine / plain %.2f\n", e / c, e / p);
  return 0;
}
