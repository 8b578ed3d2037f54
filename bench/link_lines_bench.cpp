// N lines (5,000 by default) piped to zolt-term through a server on the
// loopback, beside the same lines in a local session, beside the floor: two
// processes passing the same bytes in the same turns over a loopback
// connection (for each line the server's output of the prompt and its
// answer, its request for a line and its answer, the line and its answer,
// as the link carries them) and doing nothing else. The sessions' time is
// their own clock (⎕AI's connect time, in milliseconds) from the first line
// to the last, the best of several sessions; the floor's the wall clock.
// Prints one line per case and the ratios (built, not run by ctest):
//   build/bin/bench_link_lines [N]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link_sessions.h"
#include "loopback.h"

namespace {

using zolt::bench::Folder;
using zolt::bench::ZoltServer;
using zolt::bench::session_ms;
using zolt::bench::session_output;

constexpr int kSessions = 3;

// The milliseconds the session took for the n lines (through the server at
// `port`, or local without one); -1 when the session did not show them.
double lines_once(const std::string& port, long n) {
  Folder f;
  std::ostringstream text;
  text << "T←⎕AI[3]\n";
  for (long i = 0; i < n; ++i) text << "X←" << i << "\n";
  text << "'MS',⎕AI[3]-T\n)OFF\n";
  return session_ms(session_output(port, f.path, text.str()));
}

// The bytes of one line's exchange, as the link carries them: who sends
// (true: the server) and how many bytes.
struct Turn {
  bool server;
  size_t bytes;
};
// The prompt's output (a 32-byte header, a string record of the six blanks
// and an integer record) and its answer (an integer), the request for a
// line (no parameters) and its answer, the line (an integer and a string
// record) and its answer.
constexpr Turn kTurns[] = {{true, 32 + 24 + 24}, {false, 32 + 24}, {true, 32}, {false, 32},
                           {false, 32 + 24 + 32}, {true, 32}};

bool send_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

bool recv_all(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
  }
  return true;
}

// One side of the exchange of n lines.
bool exchange(int fd, bool server, long n) {
  char buf[256] = {};
  for (long i = 0; i < n; ++i)
    for (const Turn& t : kTurns)
      if (!(t.server == server ? send_all(fd, buf, t.bytes) : recv_all(fd, buf, t.bytes))) return false;
  return true;
}

// The floor in milliseconds: the exchange between this process and a
// child process over a loopback connection.
double floor_once(long n) {
  int port = 0;
  const int listener = zolt::bench::loopback_listener(1, port);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::_exit(fd >= 0 && exchange(fd, true, n) ? 0 : 1);
  }
  ::close(listener);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = exchange(fd, false, n);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ::close(fd);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ok || status != 0) std::abort();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 5'000;
  const ZoltServer server({});
  if (server.port.empty()) return 1;
  const std::string& port = server.port;
  double remote = 1e30, local = 1e30, floor = 1e30;
  for (int k = 0; k < kSessions; ++k) {
    const double r = lines_once(port, n), l = lines_once("", n);
    if (r < 0 || l < 0) return 1;
    remote = std::min(remote, r);
    local = std::min(local, l);
    floor = std::min(floor, floor_once(n));
  }
  std::printf("lines_remote\t%.0f ms\nlines_local\t%.0f ms\nloopback_echo\t%.0f ms\n", remote, local, floor);
  std::printf("remote/local\t%.2f\nremote/echo\t%.2f\n", remote / std::max(local, 1.0), remote / std::max(floor, 1.0));
  return 0;
}
