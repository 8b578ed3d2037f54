// The Socket object through its ⎕WI requests on loopback: the fields of a
// new object and the wrong uses, listen on the port the system chose,
// accept and the adoption of accepted connections only, an exchange of 10
// MB with every byte compared, the events found by the poll once per
// arrival, the peer's close, and an interrupt ending a wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "wi/controls/controls_kit.h"
#include "wi/internet/qwi_socket.h"

namespace zolt::test {
namespace {

// Bytes as a character vector (the internal code, untranslated).
Image bytes_image(const std::string& bytes) { return raw_text_image(Text(bytes.begin(), bytes.end())); }

// A plain client socket connected to 127.0.0.1:port.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Waits (a generous bound) until fd has something to read.
bool readable_soon(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 30000) > 0;
}

// Ends every wait at its first slice, as the user's interrupt does.
class InterruptingHook : public net::WaitHook {
 public:
  bool Interrupted() override { return true; }
};

class Socket : public ControlFixture {
 protected:
  QwiSocket* socket(const std::string& name) {
    EXPECT_EQ(make(name, "Socket"), 0);
    return static_cast<QwiSocket*>(find(name));
  }
  // A method with an argument ("open", "send"): its pending result.
  int32_t call(QwiObj* o, const std::string& method, const Image& v) {
    sys.pending_result.clear();
    EXPECT_EQ(set(o, method, v), 0) << method;
    if (sys.pending_result.empty()) return -999;
    return ints(sys.pending_result.data())[0];
  }
  int32_t open(QwiObj* o, const std::string& host, int32_t port) {
    return call(o, "open", List({text(host), I(port)}));
  }
  std::vector<int32_t> status(QwiObj* o) {
    EXPECT_EQ(get(o, "status"), 0);
    return got_ints();
  }
  // "receive": the bytes as they came.
  std::string receive(QwiObj* o) {
    EXPECT_EQ(get(o, "receive"), 0);
    const uint8_t* r = buffer.data();
    EXPECT_EQ(r[8], img::kChar);
    return std::string(reinterpret_cast<const char*>(r + 16), img::rd32(r + 12));
  }
  // A listener on a port the system chose, waiting up to 30 s.
  QwiSocket* listener(const std::string& name) {
    QwiSocket* l = socket(name);
    EXPECT_EQ(set(l, "timeout", I(30000)), 0);
    EXPECT_EQ(read_int(l, "listen"), 0);
    return l;
  }
  // The connection a listener accepts, taken over by a new Socket.
  QwiSocket* accepted(QwiSocket* l, const std::string& name) {
    const int32_t fd = read_int(l, "accept");
    EXPECT_GE(fd, 1);
    QwiSocket* s = socket(name);
    EXPECT_EQ(set(s, "handle", I(fd)), 0);
    EXPECT_EQ(set(s, "timeout", I(30000)), 0);
    return s;
  }
};

TEST_F(Socket, StartsClosedWithItsFieldsAndRefusesWrongUses) {
  QwiSocket* s = socket("S");
  EXPECT_EQ(each_int({"S"}, "handle"), std::vector<int32_t>{-1});
  EXPECT_EQ(status(s), (std::vector<int32_t>{0, 0}));
  for (auto [property, value] : {std::pair{"family", 2}, {"type", 1}, {"protocol", 0}, {"port", 0}, {"timeout", -1}})
    EXPECT_EQ(read_int(s, property), value) << property;
  // The fields are stored as given, for the next socket made.
  EXPECT_EQ(set(s, "timeout", I(250)), 0);
  EXPECT_EQ(read_int(s, "timeout"), 250);

  struct Case {
    const char* what;
    int rc;
  };
  // Reads of methods that take an argument, settings of those that take
  // none, and values of the wrong kind.
  for (const Case& c : {Case{"open", 12}, Case{"send", 12}}) EXPECT_EQ(get(s, c.what), c.rc) << c.what;
  for (const char* m : {"status", "close", "listen", "accept", "receive"}) EXPECT_EQ(set(s, m, I(1)), 12) << m;
  EXPECT_EQ(set(s, "send", V({1, 2, 3})), 12);
  EXPECT_EQ(set(s, "open", text("127.0.0.1")), 12);
  EXPECT_EQ(set(s, "open", List({text("127.0.0.1"), I(1), I(2)})), 20);
  EXPECT_EQ(get(s, "receive"), 12);  // not connected
  EXPECT_EQ(s->GetProperty(number("receive"), buffer.data(), 511), 4);
  // "address" is not the class's.
  EXPECT_EQ(get(s, "address"), 12);
  // Closing what holds nothing changes nothing; "accept" when not
  // listening answers -1 without waiting; "send" without a descriptor 3.
  EXPECT_EQ(get(s, "close"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(read_int(s, "accept"), -1);
  EXPECT_EQ(call(s, "send", text("abc")), 3);
  EXPECT_EQ(status(s)[1], EBADF);
}

TEST_F(Socket, ListensAcceptsAndHandsTheConnectionToAnotherObject) {
  QwiSocket* l = listener("L");
  const int32_t port = read_int(l, "port");
  EXPECT_GT(port, 0);
  EXPECT_EQ(status(l), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(get(l, "listen"), 12);  // twice

  // Nobody waiting: with timeout 0 one look, answer 0.
  EXPECT_EQ(set(l, "timeout", I(0)), 0);
  EXPECT_EQ(read_int(l, "accept"), 0);
  EXPECT_EQ(set(l, "timeout", I(30000)), 0);

  QwiSocket* c = socket("C");
  EXPECT_EQ(open(c, "127.0.0.1", port), 0);
  EXPECT_EQ(status(c), (std::vector<int32_t>{1, 0}));
  // "open" while holding a descriptor would lose it.
  EXPECT_EQ(set(c, "open", List({text("127.0.0.1"), I(port)})), 12);

  QwiSocket* s = accepted(l, "S");
  EXPECT_EQ(status(s), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(set(s, "handle", I(s->endpoint().handle())), 12);  // already holds one

  EXPECT_EQ(call(c, "send", text("abc")), 0);
  // The bytes of the internal code, untranslated.
  const Text abc = typed("abc");
  EXPECT_EQ(receive(s), std::string(abc.begin(), abc.end()));
  EXPECT_EQ(call(s, "send", bytes_image(std::string(2000, 'x'))), 0);
  ASSERT_TRUE(readable_soon(c->endpoint().handle()));
  // All that waits comes in one call; then, with timeout 0, nothing.
  std::string got;
  while (got.size() < 2000) got += receive(c);
  EXPECT_EQ(got, std::string(2000, 'x'));
  EXPECT_EQ(set(c, "timeout", I(0)), 0);
  EXPECT_EQ(receive(c), "");

  // Deleting an object closes its descriptor.
  const int fd = s->endpoint().handle();
  s->DeleteYourself();
  EXPECT_FALSE(is_open(fd));
  const int lfd = l->endpoint().handle();
  EXPECT_EQ(get(l, "close"), 0);
  EXPECT_FALSE(is_open(lfd));
  EXPECT_EQ(each_int({"L"}, "handle"), std::vector<int32_t>{-1});
}

TEST_F(Socket, AdoptsOnlyWhatAcceptHandedOutOnceAndClosesTheRestWithTheTask) {
  QwiSocket* l = listener("L");
  const int client = connect_to(read_int(l, "port"));
  ASSERT_GE(client, 0);
  const int32_t fd = read_int(l, "accept");
  ASSERT_GE(fd, 1);
  // Descriptors this task's accept did not hand out: a file's, standard
  // input, the listener's own, nonsense.
  const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  QwiSocket* s = socket("S");
  for (int32_t other : {file, 0, 1, 2, l->endpoint().handle(), -5, 99999})
    EXPECT_EQ(set(s, "handle", I(other)), 12) << other;
  EXPECT_EQ(read_int(s, "handle"), -1);
  EXPECT_EQ(set(s, "handle", I(fd)), 0);
  // Once taken, never again.
  QwiSocket* t = socket("T");
  EXPECT_EQ(set(t, "handle", I(fd)), 12);
  EXPECT_TRUE(is_open(file));
  ::close(file);

  // An accepted connection nobody adopts is closed when the task's tree
  // goes.
  const int client2 = connect_to(read_int(l, "port"));
  const int32_t left = read_int(l, "accept");
  ASSERT_GE(left, 1);
  EXPECT_TRUE(is_open(left));
  sys.accepted_sockets.CloseAll();
  EXPECT_FALSE(is_open(left));
  ::close(client);
  ::close(client2);
}

TEST_F(Socket, AnExchangeOfTenMegabytesComesBackByteForByte) {
  QwiSocket* l = listener("L");
  // The peer echoes everything until the object closes.
  std::thread echo([port = read_int(l, "port")] {
    const int fd = connect_to(port);
    if (fd < 0) return;
    char chunk[65536];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
      for (ssize_t off = 0; off < n;) {
        const ssize_t w = ::send(fd, chunk + off, size_t(n - off), MSG_NOSIGNAL);
        if (w <= 0) return (void)::close(fd);
        off += w;
      }
    ::close(fd);
  });
  QwiSocket* s = accepted(l, "S");
  std::mt19937 random(83);
  std::string sent(10 << 20, '\0');
  for (char& ch : sent) ch = char(random());
  // Sent in pieces of up to 1 MB, each answered as it comes.
  std::string got;
  for (size_t at = 0; at < sent.size(); at += 1 << 20) {
    ASSERT_EQ(call(s, "send", bytes_image(sent.substr(at, 1 << 20))), 0);
    while (got.size() < at + std::min<size_t>(1 << 20, sent.size() - at)) {
      const std::string piece = receive(s);
      ASSERT_FALSE(piece.empty()) << "at " << got.size();
      got += piece;
    }
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(get(s, "close"), 0);
  echo.join();
}

TEST_F(Socket, ThePollQueuesEachArrivalOnceAndThePeersClose) {
  QwiSocket* l = listener("L");
  const int client = connect_to(read_int(l, "port"));
  ASSERT_GE(client, 0);
  ASSERT_TRUE(readable_soon(l->endpoint().handle()));
  // No callback: nothing is queued and the condition stays for later.
  sys.PollObjects();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(l->AddCallback(49, text("X").data()), 0);
  sys.PollObjects();
  sys.PollObjects();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{49, l->event_handle}}));
  drain();
  QwiSocket* s = accepted(l, "S");
  EXPECT_EQ(s->AddCallback(50, text("X").data()), 0);
  EXPECT_EQ(s->AddCallback(52, text("X").data()), 0);

  ASSERT_EQ(::send(client, "hello", 5, 0), 5);
  ASSERT_TRUE(readable_soon(s->endpoint().handle()));
  sys.PollObjects();
  sys.PollObjects();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{50, s->event_handle}}));
  drain();
  // Not found again until "receive" has taken the data; the next arrival
  // then raises another.
  ASSERT_EQ(::send(client, "!", 1, 0), 1);
  sys.PollObjects();
  EXPECT_TRUE(queued().empty());
  std::string got;
  while (got.size() < 6) got += receive(s);
  EXPECT_EQ(got, "hello!");
  ASSERT_EQ(::send(client, "again", 5, 0), 5);
  ASSERT_TRUE(readable_soon(s->endpoint().handle()));
  sys.PollObjects();
  EXPECT_EQ(queued().size(), 1u);
  drain();
  EXPECT_EQ(receive(s), "again");

  // The peer closes: onDisconnect, and the object is closed.
  ::close(client);
  ASSERT_TRUE(readable_soon(s->endpoint().handle()));
  sys.PollObjects();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{52, s->event_handle}}));
  EXPECT_EQ(status(s), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(read_int(s, "handle"), -1);
}

TEST_F(Socket, AnInterruptEndsAWaitWithInterrupt) {
  QwiSocket* l = listener("L");
  const int client = connect_to(read_int(l, "port"));
  ASSERT_GE(client, 0);
  QwiSocket* s = accepted(l, "S");
  InterruptingHook hook;
  s->endpoint().SetWaitHook(&hook);
  EXPECT_EQ(set(s, "timeout", I(-1)), 0);
  EXPECT_EQ(get(s, "receive"), 120);
  EXPECT_EQ(status(s), (std::vector<int32_t>{1, EINTR}));
  l->endpoint().SetWaitHook(&hook);
  EXPECT_EQ(get(l, "accept"), 120);
  // Nothing was lost: data sent meanwhile is still there.
  s->endpoint().SetWaitHook(nullptr);
  EXPECT_EQ(set(s, "timeout", I(30000)), 0);
  ASSERT_EQ(::send(client, "late", 4, 0), 4);
  EXPECT_EQ(receive(s), "late");
  ::close(client);
}

TEST_F(Socket, OpenReportsAnUnknownHostAndARefusedPort) {
  QwiSocket* s = socket("S");
  EXPECT_EQ(open(s, "no-such-host.invalid", 80), 1);
  EXPECT_EQ(read_int(s, "handle"), -1);
  EXPECT_EQ(status(s)[0], 0);
  // A port where nothing listens: the one a closed listener had.
  QwiSocket* l = listener("L");
  const int32_t port = read_int(l, "port");
  EXPECT_EQ(get(l, "close"), 0);
  EXPECT_EQ(open(s, "127.0.0.1", port), 3);
  EXPECT_EQ(status(s), (std::vector<int32_t>{0, ECONNREFUSED}));
  EXPECT_EQ(read_int(s, "handle"), -1);
}

TEST_F(Socket, IsMadeOnlyAtTheTopLevel) {
  window("F");
  EXPECT_EQ(make("F.S", "Socket"), 12);
  EXPECT_EQ(make("S", "Socket"), 0);
  Validity v(find("S"));
  EXPECT_EQ(v.events.count(49) + v.events.count(50) + v.events.count(52), 3u);
  EXPECT_EQ(v.events.count(51), 0u);
}

}  // namespace
}  // namespace zolt::test
