// An echo of 100 MB in 64 KB pieces over loopback: the Socket object's
// requests ("send" of a character vector, "receive" into a result area) and
// its endpoint alone (its sends and its waits for data through a wait hook)
// beside a plain C++ loop of send and recv doing the same exchange with the
// same echo server. Prints the median of each and the ratio (built, not run by ctest):
//   build/bin/bench_socket [ROUNDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "loopback.h"
#include "host/host_text.h"
#include "host/image_words.h"
#include "net/socket_endpoint.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_values.h"
#include "wi/internet/qwi_socket.h"

namespace {

constexpr size_t kTotal = 100 * 1024 * 1024, kPiece = 64 * 1024;

// Echoes everything on one connection until the client closes it.
class EchoServer {
 public:
  EchoServer() {
    listener_ = zolt::bench::loopback_listener(1, port_);
    thread_ = std::thread([this] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      std::vector<char> buffer(kPiece);
      for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
          const ssize_t m = ::send(fd, buffer.data() + done, size_t(n - done), MSG_NOSIGNAL);
          if (m <= 0) break;
          done += m;
        }
      }
      ::close(fd);
    });
  }
  ~EchoServer() {
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

std::vector<uint8_t> make_data() {
  std::vector<uint8_t> data(kTotal);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 9));
  return data;
}

// The plain loop: each piece sent whole, then received back whole.
bool plain(const std::vector<uint8_t>& data) {
  EchoServer server;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(server.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  std::vector<uint8_t> back(kPiece);
  bool same = true;
  for (size_t at = 0; at < kTotal; at += kPiece) {
    for (size_t done = 0; done < kPiece;) {
      const ssize_t n = ::send(fd, data.data() + at + done, kPiece - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += size_t(n);
    }
    for (size_t got = 0; got < kPiece;) {
      const ssize_t n = ::recv(fd, back.data() + got, kPiece - got, 0);
      if (n <= 0) return false;
      got += size_t(n);
    }
    same = same && std::equal(back.begin(), back.end(), data.begin() + ptrdiff_t(at));
  }
  ::close(fd);
  return same;
}

// A task's hook stand-in: each wait runs as it is.
class Hook : public zolt::net::WaitHook {
 public:
  void Blocking(const std::function<void()>& wait) override {
    ++slices;
    wait();
  }
  long slices = 0;
};

// The endpoint: "open", then "send" and "receive" for each piece.
bool endpoint(const std::vector<uint8_t>& data) {
  using namespace zolt::net;
  EchoServer server;
  Hook hook;
  SocketEndpoint s;
  s.SetWaitHook(&hook);
  if (s.Open("127.0.0.1", server.port()).result != kSocketDone) return false;
  std::vector<uint8_t> back(kPiece);
  bool same = true;
  for (size_t at = 0; at < kTotal; at += kPiece) {
    if (s.Send({data.data() + at, kPiece}).result != kSocketDone) return false;
    for (size_t got = 0; got < kPiece;) {
      const auto r = s.Receive({back.data() + got, kPiece - got});
      if (r.count == 0) return false;
      got += r.count;
    }
    same = same && std::equal(back.begin(), back.end(), data.begin() + ptrdiff_t(at));
  }
  s.Close();
  return same;
}

// The Socket object: its "open", "send" and "receive" requests as APL
// makes them, with the values' images built and read for each piece.
bool object(const std::vector<uint8_t>& data) {
  using namespace zolt;
  EchoServer server;
  QwiSystem sys(nullptr);
  RegisterQwiClass(55, qwi_maker<QwiSocket>());
  const IText name = internal_from_utf8("S");
  const IText cls = internal_from_utf8("Socket");
  if (sys.QwiNew(name, {}, raw_text_image(cls).data()) != 0) return false;
  QwiObj* s = sys.FindChild(name);
  const IText host = internal_from_utf8("127.0.0.1");
  const Image open = nested_image({raw_text_image(host), integer_image({server.port()}, true)}, {2});
  if (s->SetProperty(271, open.data()) != 0 || sys.pending_result.empty()) return false;
  std::vector<uint8_t> result(kPiece + 4096);
  bool same = true;
  // The piece's value as the workspace holds it: its header once, its
  // characters copied in for each piece.
  Image piece = raw_text_image(IText(kPiece, uint8_t(0)));
  for (size_t at = 0; at < kTotal; at += kPiece) {
    std::copy(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + kPiece), piece.begin() + 16);
    if (s->SetProperty(277, piece.data()) != 0) return false;
    size_t got = 0;
    while (got < kPiece) {
      if (s->GetProperty(346, result.data(), int32_t(result.size())) != 0) return false;
      const uint32_t n = img::rd32(result.data() + 12);
      if (n == 0) return false;
      same = same && std::equal(result.data() + 16, result.data() + 16 + n, data.begin() + ptrdiff_t(at + got));
      got += n;
    }
  }
  s->DeleteYourself();
  RegisterQwiClass(55, nullptr);
  return same;
}

double seconds(const std::function<bool()>& f, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = f() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<uint8_t> data = make_data();
  std::vector<double> a, b, c;
  bool ok = true;
  for (int i = 0; i < rounds; ++i) {
    a.push_back(seconds([&] { return plain(data); }, ok));
    b.push_back(seconds([&] { return endpoint(data); }, ok));
    c.push_back(seconds([&] { return object(data); }, ok));
  }
  if (!ok) {
    std::printf("the echo came back wrong\n");
    return 1;
  }
  const double pa = median(a), pb = median(b), pc = median(c);
  std::printf("echo of 100 MB in 64 KB pieces, median of %d\n", rounds);
  std::printf("  plain send/recv loop   %8.3f s\n", pa);
  std::printf("  socket endpoint        %8.3f s   %.2fx\n", pb, pb / pa);
  std::printf("  Socket object          %8.3f s   %.2fx\n", pc, pc / pa);
  return 0;
}
