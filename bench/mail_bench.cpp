// A Sendmail of one large attachment (256 MiB unless given in MiB) to an
// SMTP server on 127.0.0.1 that keeps nothing, beside a plain loop doing the
// same work: the file read in 64 KiB pieces, each base64-encoded with line
// breaks and sent on a socket. Each runs in a child of its own; prints the
// time and the child's peak memory of each, and the ratio of the times
// (built, not run by ctest):
//   build/bin/bench_mail [MIB]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "net/base64.h"
#include "net/send_mail.h"

namespace {

// One connection of an SMTP server that answers every command with success
// and reads a message's text to its closing line without keeping it.
void discard_session(int fd) {
  auto say = [&](const char* s) { ::send(fd, s, std::strlen(s), MSG_NOSIGNAL); };
  say("220 ready\r\n");
  std::string in;
  bool data = false;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return;
    in.append(buffer.data(), size_t(n));
    for (;;) {
      if (data) {
        const size_t end = in.find("\r\n.\r\n");
        if (end == std::string::npos) {
          in.erase(0, in.size() > 4 ? in.size() - 4 : 0);
          break;
        }
        in.erase(0, end + 5);
        data = false;
        say("250 accepted\r\n");
        continue;
      }
      const size_t lf = in.find('\n');
      if (lf == std::string::npos) break;
      const std::string line = in.substr(0, lf);
      in.erase(0, lf + 1);
      if (line.rfind("QUIT", 0) == 0) {
        say("221 bye\r\n");
        return;
      }
      data = line.rfind("DATA", 0) == 0;
      say(data ? "354 go ahead\r\n" : "250 ok\r\n");
    }
  }
}

struct Run {
  double ms = 0;
  long peak_kb = 0;
  bool ok = false;
};

// `work` in a child: its time and its peak resident memory.
Run in_child(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.peak_kb = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The engine, as a Sendmail object's "sendmessage" runs it.
bool engine_send(int port, const std::string& path) {
  zolt::net::MSendMail m;
  m.SetMailHost("127.0.0.1");
  m.SetPort(port);
  m.SetFrom("me@here.invalid");
  m.SetTo("you@there.invalid");
  m.SetBody("the file");
  m.SetAttachments({path});
  return m.SendMessage() == 0;
}

// The plain loop: read, encode, send, with no SMTP around it.
bool plain_send(int port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  char greeting[64];
  if (::recv(fd, greeting, sizeof greeting, 0) <= 0) return false;
  const std::string data = "DATA\r\n";
  ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  zolt::net::Base64Writer base64(true);
  std::string bytes(64 * 1024, '\0'), text;
  auto send_all = [&](const std::string& s) {
    for (size_t at = 0; at < s.size();) {
      const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += size_t(n);
    }
    return true;
  };
  for (;;) {
    const ssize_t n = ::read(file, bytes.data(), bytes.size());
    if (n <= 0) break;
    text.clear();
    base64.Add(std::string_view(bytes.data(), size_t(n)), text);
    if (!send_all(text)) return false;
  }
  text.clear();
  base64.Finish(text);
  text += ".\r\nQUIT\r\n";
  const bool sent = send_all(text);
  char reply[256];
  while (::recv(fd, reply, sizeof reply, 0) > 0) {
  }
  ::close(file);
  ::close(fd);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 256;
  const std::string path = std::filesystem::temp_directory_path() / ("bench_mail_" + std::to_string(::getpid()));
  {
    // Bytes of every value, written once (not a sparse hole).
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 + (i >> 9));
    FILE* f = std::fopen(path.c_str(), "wb");
    for (uint64_t i = 0; i < mib; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  zolt::bench::LoopbackServer server(discard_session);
  const Run engine = in_child([&] { return engine_send(server.port(), path); });
  const Run plain = in_child([&] { return plain_send(server.port(), path); });
  std::filesystem::remove(path);
  if (!engine.ok || !plain.ok) {
    std::fprintf(stderr, "a send failed (engine %d, plain %d)\n", engine.ok, plain.ok);
    return 1;
  }
  std::printf("An attachment of %llu MiB sent to 127.0.0.1:\n", static_cast<unsigned long long>(mib));
  std::printf("  engine (MSendMail::SendMessage)  %8.0f ms  peak %6ld MB\n", engine.ms, engine.peak_kb / 1024);
  std::printf("  plain read/encode/send loop      %8.0f ms  peak %6ld MB\n", plain.ms, plain.peak_kb / 1024);
  std::printf("  engine / plain %.2f\n", engine.ms / plain.ms);
  return 0;
}
