// The Socket object's endpoint on loopback (127.0.0.1 only): listen with
// the port the system chose, accept and adoption, open's failures, sends
// and receives (a 10 MB echo compared byte for byte), the waits ended by a
// time-out or an interrupt, and the poll's events once per arrival.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/net_testkit.h"
#include "net/socket_endpoint.h"

namespace zolt::net {
namespace {

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A plain client connected to 127.0.0.1:port.
int connect_loopback(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Waits (a generous bound) until fd has something to read.
bool readable_soon(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 30000) > 0;
}

// The hook a task gives: counts its slices; the flag plays the user's
// interrupt, raised after `interrupt_after` slices.
class TestHook : public WaitHook {
 public:
  void Blocking(const std::function<void()>& wait) override {
    ++slices;
    wait();
  }
  bool Interrupted() override { return interrupt_after >= 0 && slices >= interrupt_after; }
  int slices = 0;
  int interrupt_after = -1;
};

// A listening endpoint and a connected pair: the client's endpoint (opened
// by name) and the server's (adopted from accept).
struct Pair {
  Pair() {
    listener.timeout = 30000;
    EXPECT_EQ(listener.Listen(), kSocketDone);
    const auto opened = client.Open("127.0.0.1", listener.port);
    EXPECT_EQ(opened.result, kSocketDone);
    const auto accepted = listener.Accept(handed_out);
    EXPECT_GE(accepted.fd, 1);
    EXPECT_TRUE(server.Adopt(accepted.fd, handed_out));
    client.timeout = server.timeout = 30000;
  }
  AcceptedSockets handed_out;
  SocketEndpoint listener, client, server;
};

TEST(SocketEndpoint, StartsClosedWithTheDefaultFields) {
  SocketEndpoint s;
  EXPECT_EQ(s.handle(), -1);
  EXPECT_EQ(s.state(), SocketState::kClosed);
  EXPECT_EQ(s.error(), 0);
  EXPECT_EQ(s.family, 2);
  EXPECT_EQ(s.type, 1);
  EXPECT_EQ(s.protocol, 0);
  EXPECT_EQ(s.port, 0);
  EXPECT_EQ(s.timeout, -1);
  // Closing what holds nothing changes nothing.
  s.Close();
  EXPECT_EQ(s.handle(), -1);
  EXPECT_EQ(s.Poll(), SocketEvent::kNone);
}

TEST(SocketEndpoint, ListensOnThePortTheSystemChoseWithoutReusePort) {
  SocketEndpoint s;
  ASSERT_TRUE(s.CanListen());
  ASSERT_EQ(s.Listen(), kSocketDone);
  EXPECT_GT(s.port, 0);
  EXPECT_GE(s.handle(), 1);
  EXPECT_EQ(s.state(), SocketState::kListening);
  EXPECT_EQ(s.error(), 0);
  EXPECT_FALSE(s.CanListen());  // a second listen is refused by the caller

  int on = -1;
  socklen_t len = sizeof on;
  ASSERT_EQ(::getsockopt(s.handle(), SOL_SOCKET, SO_REUSEPORT, &on, &len), 0);
  EXPECT_EQ(on, 0);
  // Another socket that asks to share the port cannot take it.
  const int thief = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(thief, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  ::setsockopt(thief, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(s.port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(::bind(thief, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(errno, EADDRINUSE);
  ::close(thief);

  // A port in use cannot be listened on: 3 with the error.
  SocketEndpoint other;
  other.port = s.port;
  EXPECT_EQ(other.Listen(), kSocketFailed);
  EXPECT_EQ(other.error(), EADDRINUSE);
  EXPECT_EQ(other.handle(), -1);
  EXPECT_EQ(other.state(), SocketState::kClosed);
}

TEST(SocketEndpoint, AcceptWaitsOnlyWhileListening) {
  AcceptedSockets handed_out;
  SocketEndpoint idle;
  EXPECT_EQ(idle.Accept(handed_out).fd, -1);

  SocketEndpoint s;
  ASSERT_EQ(s.Listen(), kSocketDone);
  s.timeout = 0;  // one look
  const auto none = s.Accept(handed_out);
  EXPECT_EQ(none.fd, 0);
  EXPECT_EQ(none.end, WaitEnd::kTimedOut);

  const int client = connect_loopback(s.port);
  ASSERT_GE(client, 0);
  s.timeout = 30000;
  const auto got = s.Accept(handed_out);
  EXPECT_GE(got.fd, 1);
  EXPECT_TRUE(handed_out.Holds(got.fd));
  EXPECT_NE(::fcntl(got.fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(got.fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(client);
}

TEST(SocketEndpoint, AdoptsOnlyWhatAcceptHandedOutAndNoObjectHolds) {
  Pair p;
  // The server endpoint holds one: no second adoption into it.
  const int client2 = connect_loopback(p.listener.port);
  const auto second = p.listener.Accept(p.handed_out);
  ASSERT_GE(second.fd, 1);
  EXPECT_FALSE(p.server.Adopt(second.fd, p.handed_out));

  // Descriptors of anything else: a file, the standard streams, nothing.
  const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  SocketEndpoint other;
  for (int fd : {file, 0, 1, 2, -1, 1 << 20, p.listener.handle(), p.client.handle()})
    EXPECT_FALSE(other.Adopt(fd, p.handed_out)) << fd;
  EXPECT_EQ(other.handle(), -1);
  EXPECT_EQ(other.state(), SocketState::kClosed);

  // The one handed out, once.
  EXPECT_TRUE(other.Adopt(second.fd, p.handed_out));
  EXPECT_EQ(other.state(), SocketState::kConnected);
  EXPECT_EQ(other.error(), 0);
  SocketEndpoint third;
  EXPECT_FALSE(third.Adopt(second.fd, p.handed_out));
  ::close(file);
  ::close(client2);
}

TEST(SocketEndpoint, DescriptorsNobodyAdoptedCloseWithTheTask) {
  SocketEndpoint s;
  ASSERT_EQ(s.Listen(), kSocketDone);
  s.timeout = 30000;
  const int c1 = connect_loopback(s.port), c2 = connect_loopback(s.port);
  int kept, left;
  {
    AcceptedSockets handed_out;
    kept = s.Accept(handed_out).fd;
    left = s.Accept(handed_out).fd;
    ASSERT_GE(kept, 1);
    ASSERT_GE(left, 1);
    ASSERT_TRUE(handed_out.Take(kept));  // as an adoption does
  }
  EXPECT_TRUE(is_open(kept));
  EXPECT_FALSE(is_open(left));
  ::close(kept);
  ::close(c1);
  ::close(c2);
}

TEST(SocketEndpoint, OpenFailuresLeaveNoDescriptor) {
  struct Case {
    const char* host;
    int port;
    int32_t result;
    int32_t error;
  };
  const Case cases[] = {
      {"no-such-host.invalid", 80, kSocketNoHost, EHOSTUNREACH},
      {"127.0.0.1", test::unused_port(), kSocketFailed, ECONNREFUSED},
  };
  for (const Case& c : cases) {
    SocketEndpoint s;
    const auto out = s.Open(c.host, c.port);
    EXPECT_EQ(out.result, c.result) << c.host;
    EXPECT_EQ(s.error(), c.error) << c.host;
    EXPECT_EQ(s.handle(), -1);
    EXPECT_EQ(s.state(), SocketState::kClosed);
  }
}

TEST(SocketEndpoint, SendsEveryByteAndReceivesWhatIsWaitingInOneCall) {
  Pair p;
  ASSERT_EQ(p.client.Send(bytes_of("abc")).result, kSocketDone);
  EXPECT_EQ(p.client.error(), 0);
  std::vector<uint8_t> room(4096);
  auto got = p.server.Receive(room);
  ASSERT_EQ(got.count, 3u);
  EXPECT_EQ(std::string(room.begin(), room.begin() + 3), "abc");

  // 2000 bytes waiting come in one receive when there is room.
  const std::string block(2000, 'x');
  ASSERT_EQ(p.client.Send(bytes_of(block)).result, kSocketDone);
  ASSERT_TRUE(readable_soon(p.server.handle()));
  // Loopback delivers a send of this size at once.
  EXPECT_EQ(p.server.Waiting(), 2000u);
  got = p.server.Receive(room);
  EXPECT_EQ(got.count, 2000u);

  // Nothing waiting, time-out 0: empty at once.
  p.server.timeout = 0;
  got = p.server.Receive(room);
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(got.end, WaitEnd::kTimedOut);

  // Sending without a descriptor fails at once.
  SocketEndpoint closed;
  EXPECT_EQ(closed.Send(bytes_of("abc")).result, kSocketFailed);
  EXPECT_EQ(closed.error(), EBADF);
}

TEST(SocketEndpoint, AReceiveAfterThePeersCloseRecordsNoError) {
  Pair p;
  p.client.Close();
  ASSERT_TRUE(readable_soon(p.server.handle()));
  errno = EBADF;  // what a stale error number would show
  std::vector<uint8_t> room(512);
  const auto got = p.server.Receive(room);
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(got.end, WaitEnd::kReady);
  EXPECT_EQ(p.server.error(), 0);
}

TEST(SocketEndpoint, TenMegabytesEchoedByteForByte) {
  Pair p;
  // The server echoes in a thread of its own until the client closes.
  std::thread echo([&] {
    std::vector<uint8_t> buffer(65536);
    for (;;) {
      const auto got = p.server.Receive(buffer);
      if (got.count == 0) break;
      if (p.server.Send({buffer.data(), got.count}).result != kSocketDone) break;
    }
  });
  constexpr size_t kTotal = 10 * 1024 * 1024, kPiece = 64 * 1024;
  std::vector<uint8_t> data(kTotal);
  std::mt19937 random(83);
  for (auto& b : data) b = uint8_t(random());
  std::vector<uint8_t> back;
  back.reserve(kTotal);
  std::vector<uint8_t> room(kPiece);
  for (size_t sent = 0; sent < kTotal; sent += kPiece) {
    ASSERT_EQ(p.client.Send({data.data() + sent, kPiece}).result, kSocketDone);
    // Take what has come back so far, without waiting for all of it.
    while (back.size() < sent) {
      const auto got = p.client.Receive(room);
      ASSERT_GT(got.count, 0u);
      back.insert(back.end(), room.begin(), room.begin() + ptrdiff_t(got.count));
    }
  }
  while (back.size() < kTotal) {
    const auto got = p.client.Receive(room);
    ASSERT_GT(got.count, 0u);
    back.insert(back.end(), room.begin(), room.begin() + ptrdiff_t(got.count));
  }
  p.client.Close();
  echo.join();
  ASSERT_EQ(back.size(), kTotal);
  EXPECT_TRUE(back == data);
}

TEST(SocketEndpoint, AnInterruptEndsTheWaits) {
  Pair p;
  TestHook hook;
  p.server.SetWaitHook(&hook);
  p.server.timeout = -1;  // no limit: only the interrupt ends it
  hook.interrupt_after = 3;
  std::vector<uint8_t> room(512);
  const auto got = p.server.Receive(room);
  EXPECT_EQ(got.end, WaitEnd::kInterrupted);
  EXPECT_EQ(got.count, 0u);
  EXPECT_EQ(p.server.error(), EINTR);
  EXPECT_EQ(hook.slices, 3);

  // Accept too.
  hook.slices = 0;
  p.listener.SetWaitHook(&hook);
  p.listener.timeout = -1;
  EXPECT_EQ(p.listener.Accept(p.handed_out).end, WaitEnd::kInterrupted);

  // A send to a peer that never reads waits for room until interrupted.
  hook.slices = 0;
  p.client.SetWaitHook(&hook);
  const std::vector<uint8_t> big(64 * 1024 * 1024, 'y');
  const auto sent = p.client.Send(big);
  EXPECT_EQ(sent.result, kSocketFailed);
  EXPECT_EQ(sent.end, WaitEnd::kInterrupted);
  EXPECT_EQ(p.client.error(), EINTR);
}

TEST(SocketEndpoint, ATimeOutEndsTheWaitOnTheMonotonicClock) {
  Pair p;
  TestHook hook;
  p.server.SetWaitHook(&hook);
  p.server.timeout = 250;
  std::vector<uint8_t> room(512);
  const auto start = std::chrono::steady_clock::now();
  const auto got = p.server.Receive(room);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.end, WaitEnd::kTimedOut);
  EXPECT_GE(took, std::chrono::milliseconds(250));
  // The wait went through the hook (in slices of at most 100 ms: three
  // when every poll wakes on time, fewer when a loaded machine wakes one
  // late; the slices themselves are counted by AnInterruptEndsTheWaits).
  EXPECT_GE(hook.slices, 1);
}

TEST(SocketEndpoint, ThePollRaisesEachArrivalOnce) {
  Pair p;
  // A connection waiting on the listener.
  const int c = connect_loopback(p.listener.port);
  ASSERT_TRUE(readable_soon(p.listener.handle()));
  EXPECT_EQ(p.listener.Poll(), SocketEvent::kConnectRequest);
  // Not queued (no callback): found again.
  EXPECT_EQ(p.listener.Poll(), SocketEvent::kConnectRequest);
  p.listener.EventQueued(SocketEvent::kConnectRequest);
  EXPECT_EQ(p.listener.Poll(), SocketEvent::kNone);
  EXPECT_TRUE(p.listener.connect_pending());
  const int fd = p.listener.Accept(p.handed_out).fd;
  ASSERT_GE(fd, 1);
  EXPECT_FALSE(p.listener.connect_pending());
  ::close(c);

  // Data: raised once until a receive takes them; the data stay for it.
  EXPECT_EQ(p.server.Poll(), SocketEvent::kNone);
  ASSERT_EQ(p.client.Send(bytes_of("hello")).result, kSocketDone);
  ASSERT_TRUE(readable_soon(p.server.handle()));
  EXPECT_EQ(p.server.Poll(), SocketEvent::kReceive);
  p.server.EventQueued(SocketEvent::kReceive);
  EXPECT_EQ(p.server.Poll(), SocketEvent::kNone);
  std::vector<uint8_t> room(512);
  EXPECT_EQ(p.server.Receive(room).count, 5u);
  EXPECT_FALSE(p.server.receive_pending());
  EXPECT_EQ(p.server.Poll(), SocketEvent::kNone);
  ASSERT_EQ(p.client.Send(bytes_of("again")).result, kSocketDone);
  ASSERT_TRUE(readable_soon(p.server.handle()));
  EXPECT_EQ(p.server.Poll(), SocketEvent::kReceive);
  EXPECT_EQ(p.server.Receive(room).count, 5u);

  // The peer's close: raised, and the endpoint is closed.
  p.client.Close();
  ASSERT_TRUE(readable_soon(p.server.handle()));
  EXPECT_EQ(p.server.Poll(), SocketEvent::kDisconnect);
  EXPECT_EQ(p.server.handle(), -1);
  EXPECT_EQ(p.server.state(), SocketState::kClosed);
  EXPECT_EQ(p.server.Poll(), SocketEvent::kNone);
}

TEST(SocketEndpoint, DeletingClosesTheDescriptor) {
  int fd;
  {
    SocketEndpoint s;
    ASSERT_EQ(s.Listen(), kSocketDone);
    fd = s.handle();
    EXPECT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));
}

}  // namespace
}  // namespace zolt::net
