// The waits of the HTTPClient, Sendmail and Getmail objects in zolt-term,
// ended by Ctrl-C (SIGINT): against a server that takes the connection and
// never answers, with no time limit, each request waits until the user
// interrupts, answers INTERRUPT, and the session goes on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "app/term_child.h"

namespace zolt::test {
namespace {

// A socket listening on 127.0.0.1 that never accepts: connections complete
// in its backlog and nothing is ever sent.
class MuteListener {
 public:
  MuteListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~MuteListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(MailHttpInterrupt, CtrlCEndsEachWait) {
  MuteListener mute;
  const std::string at = "127.0.0.1:" + std::to_string(mute.port());
  struct Case {
    std::string make, wait, after;  // after: a line whose answer shows the object is still there
  };
  const Case cases[] = {
      {"'H' ⎕WI 'new' 'HTTPClient' ('timeout' 0)", "'H' ⎕WI 'get' 'http://" + at + "/'", "'H' ⎕WI 'status'"},
      {"'S' ⎕WI 'new' 'Sendmail' ('timeout' 0) ('host' '" + at + "')", "'S' ⎕WI 'open'", "'S' ⎕WI 'status'"},
      {"'G' ⎕WI 'new' 'Getmail' ('timeout' 0) ('host' '" + at + "')", "'G' ⎕WI 'open'", "'G' ⎕WI 'status'"},
  };
  Term t;
  size_t from = 0;
  for (const Case& c : cases) {
    t.type(c.make + " ⋄ ⎕←'go' ⋄ " + c.wait + "\n");
    ASSERT_TRUE(t.wait_for("\ngo\n", 60, from)) << t.output;
    from = t.output.find("\ngo\n", from) + 4;
    // Sent until the wait ends (a generous bound).
    int sent = 0;
    while (sent < 120 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from)) {
      t.interrupt();
      ++sent;
    }
    EXPECT_LT(sent, 120) << c.wait << "\n" << t.output;
    from = t.output.find("INTERRUPT\n", from) + 10;
    // The reason kept is the interrupt (4), and the session answers.
    t.type(c.after + "\n");
    EXPECT_TRUE(t.wait_for(" 4\n", 60, from)) << c.after << "\n" << t.output;
    from = t.output.size();
  }
  EXPECT_EQ(t.finish(), 0);
}

}  // namespace
}  // namespace zolt::test
