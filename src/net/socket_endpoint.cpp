// The Socket object's endpoint: non-blocking descriptors, poll in slices
// through the wait hook, time-outs on the monotonic clock.
#include "net/socket_endpoint.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace zolt::net {

namespace {

using Clock = std::chrono::steady_clock;

// One poll without waiting: whether fd is ready for `events` (an error or a
// hang-up counts, the next call reports it); -1 with errno on failure.
int poll_now(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, 0);
}

// The shutdown ends the connection itself, even if another descriptor refers to the same socket;
// the close alone would only give up this one.
void shut_and_close(int fd) {
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

// Adopted descriptors have left the set through Take, so their endpoints' connections are not
// touched here.
void AcceptedSockets::CloseAll() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

// Only forgets the descriptor; closing it is the caller's part. The error number stays, so a
// failing step can record it first.
void SocketEndpoint::set_closed() {
  fd_ = -1;
  state_ = SocketState::kClosed;
}

// May be called again: the second time no descriptor is held and only the state is set.
void SocketEndpoint::Close() {
  if (fd_ >= 0) shut_and_close(fd_);
  set_closed();
}

WaitEnd SocketEndpoint::WaitFor(short events, int32_t limit_ms) {
  // Ready at once: no hand-over to the others for that.
  int r = poll_now(fd_, events);
  // An error or hang-up also counts as ready, so kReady promises only that the next call has
  // something to report, not that it succeeds.
  if (r > 0) return WaitEnd::kReady;
  if (r < 0 && errno != EINTR) {
    error_ = errno;
    return WaitEnd::kFailed;
  }
  if (limit_ms == 0) return WaitEnd::kTimedOut;
  const bool limited = limit_ms > 0;
  // Fixed once for the whole wait, so that slices and signals do not start the limit afresh.
  // Without a limit it is not used.
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? limit_ms : 0);
  pollfd p{fd_, events, 0};
  for (;;) {
    // Asked before every slice, so an interrupt takes effect after one slice at the latest, even
    // in a wait without limit.
    if (hook_ && hook_->Interrupted()) {
      error_ = EINTR;
      return WaitEnd::kInterrupted;
    }
    int slice = kWaitSliceMs;
    if (limited) {
      const auto now = Clock::now();
      if (now >= deadline) return WaitEnd::kTimedOut;
      // Rounded up: the wait never ends before its limit.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      // With 0.4 ms left the slice is 1 ms; rounding down to 0 would make the loop spin until the
      // deadline.
      slice = int(std::min<int64_t>(left, slice));
    }
    int err = 0;
    auto wait = [&] {
      r = ::poll(&p, 1, slice);
      // Kept at once, because whatever the hook does after the poll may change errno.
      err = errno;
    };
    if (hook_) hook_->Blocking(wait); else wait();
    if (r > 0) return WaitEnd::kReady;
    // A signal that is not the user's interrupt only cuts the slice short;
    // the hook says whether the user asked to stop.
    if (r < 0 && err != EINTR) {
      error_ = err;
      return WaitEnd::kFailed;
    }
  }
}

SocketEndpoint::Outcome SocketEndpoint::Open(const char* host, int32_t port_number) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = type;
  hints.ai_protocol = protocol;
  hints.ai_flags = AI_NUMERICSERV;
  // Only the low 16 bits count: 65616 becomes port 80.
  const std::string service = std::to_string(uint16_t(port_number));
  addrinfo* found = nullptr;
  int gai = 0;
  // A look-up may take a while: the others run meanwhile.
  auto resolve = [&] { gai = ::getaddrinfo(host, service.c_str(), &hints, &found); };
  if (hook_) hook_->Blocking(resolve); else resolve();
  if (gai != 0 || found == nullptr) {
    // The resolver's own codes are not error numbers: the host is
    // unreachable by name (the system error only when the resolver had one).
    error_ = gai == EAI_SYSTEM ? errno : EHOSTUNREACH;
    if (found) ::freeaddrinfo(found);
    return {kSocketNoHost};
  }
  Outcome out{kSocketFailed};
  // Addresses are tried in the resolver's order until one connects. If all fail, the error number
  // is that of the last one tried.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) {
      error_ = errno;
      continue;
    }
    int err = 0;
    if (::connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      // A non-blocking connect normally reports EINPROGRESS, and one cut short by a signal goes on
      // in the background too. Both are waited for rather than called again.
      if (err == EINPROGRESS || err == EINTR) {
        const WaitEnd end = WaitFor(POLLOUT, -1);
        // An interrupt or a failed poll ends the whole attempt; the remaining addresses are not
        // tried. The break still passes the release of the address list.
        if (end != WaitEnd::kReady) {
          ::close(fd_);
          set_closed();
          out.end = end;
          break;
        }
        socklen_t len = sizeof err;
        // Being writable only says that the attempt is over. SO_ERROR tells how it ended and
        // replaces the EINPROGRESS in err, with 0 for success.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
    if (err == 0) {
      state_ = SocketState::kConnected;
      error_ = 0;
      out.result = kSocketDone;
      break;
    }
    error_ = err;
    ::close(fd_);
    set_closed();
  }
  ::freeaddrinfo(found);
  return out;
}

// An empty span with a descriptor held is done at once, without a system call. After a failure
// part of the bytes may already have gone out; the result does not say how many.
SocketEndpoint::Outcome SocketEndpoint::Send(std::span<const uint8_t> bytes) {
  error_ = 0;
  if (fd_ < 0) {
    error_ = EBADF;
    return {kSocketFailed};
  }
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into the error EPIPE instead of a SIGPIPE,
    // which by default ends the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // The system may take only part: of 10 bytes with 4 taken, the remaining 6 go into the next
      // round.
      bytes = bytes.subspan(size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The send buffer is full, so wait until the peer has taken some data. WaitFor records the
      // error when the wait fails.
      const WaitEnd end = WaitFor(POLLOUT, -1);
      if (end != WaitEnd::kReady) return {kSocketFailed, end};
      continue;
    }
    // A send that returns 0 sets no errno, so EIO stands in for it.
    error_ = n < 0 ? errno : EIO;
    return {kSocketFailed};
  }
  return {kSocketDone};
}

int32_t SocketEndpoint::Listen() {
  fd_ = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd_ < 0) {
    error_ = errno;
    set_closed();
    return kSocketFailed;
  }
  // errno is saved first, since the shutdown and close that follow may overwrite it.
  auto fail = [&] {
    error_ = errno;
    shut_and_close(fd_);
    set_closed();
    return kSocketFailed;
  };
  const int one = 1;
  // Lets the port be bound again while old connections of an earlier listener are still in
  // TIME_WAIT. It must be set before the bind.
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return fail();
  // Every local interface, in the socket's family.
  sockaddr_storage address{};
  socklen_t length = 0;
  // Every family other than AF_INET6 gets an IPv4 address.
  if (family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(uint16_t(port));
    in6->sin6_addr = in6addr_any;
    length = sizeof *in6;
  } else {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    in->sin_port = htons(uint16_t(port));
    in->sin_addr.s_addr = htonl(INADDR_ANY);
    length = sizeof *in;
  }
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) return fail();
  sockaddr_storage bound{};
  socklen_t bound_length = sizeof bound;
  // Replaces a requested port 0 by the one the system chose. If the query fails, the field keeps
  // the request and listening goes on.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &bound_length) == 0) {
    if (bound.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (bound.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  }
  if (::listen(fd_, 128) != 0) return fail();
  state_ = SocketState::kListening;
  error_ = 0;
  return kSocketDone;
}

SocketEndpoint::Accepted SocketEndpoint::Accept(AcceptedSockets& handed_out) {
  if (fd_ < 0 || state_ != SocketState::kListening) return {-1};
  const WaitEnd end = WaitFor(POLLIN, timeout);
  if (end != WaitEnd::kReady) return {0, end};
  // Cleared before the accept, so that even after a failed one Poll can announce the next
  // connection.
  connect_pending_ = false;
  int fd;
  do {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
    // are asked for again.
    fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = errno;
    return {-1};
  }
  // The set owns the descriptor until Adopt takes it; one that nobody adopts is closed with the
  // set.
  handed_out.Add(fd);
  return {fd};
}

bool SocketEndpoint::Adopt(int32_t fd, AcceptedSockets& handed_out) {
  // Take comes last because it changes the set: a refusal for another reason leaves the descriptor
  // there, to be adopted later or closed.
  if (fd_ >= 0 || fd < 1 || !handed_out.Take(fd)) return false;
  fd_ = fd;
  state_ = SocketState::kConnected;
  error_ = 0;
  return true;
}

size_t SocketEndpoint::Waiting() const {
  if (fd_ < 0) return 0;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  // Readable with no bytes means a close or an error. Answering 1 lets the caller size a buffer
  // and have Receive find out which.
  if (n == 0 && poll_now(fd_, POLLIN) > 0) return 1;
  return size_t(n);
}

SocketEndpoint::Received SocketEndpoint::Receive(std::span<uint8_t> into) {
  const WaitEnd end = WaitFor(POLLIN, timeout);
  if (end != WaitEnd::kReady) return {0, end};
  // Cleared whatever recv brings, so data left over because the buffer was too small is announced
  // again by Poll.
  receive_pending_ = false;
  ssize_t n;
  do {
    // MSG_DONTWAIT keeps the call from blocking if the data announced by the wait is gone after
    // all.
    n = ::recv(fd_, into.data(), into.size(), MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n > 0) return {size_t(n)};
  // The peer's orderly close is no error.
  error_ = n == 0 ? 0 : errno;
  return {0};
}

SocketEvent SocketEndpoint::Poll() {
  if (fd_ < 0) return SocketEvent::kNone;
  if (state_ == SocketState::kListening && !connect_pending_) {
    return poll_now(fd_, POLLIN) > 0 ? SocketEvent::kConnectRequest : SocketEvent::kNone;
  }
  if (state_ == SocketState::kConnected && !receive_pending_) {
    if (poll_now(fd_, POLLIN) <= 0) return SocketEvent::kNone;
    uint8_t byte;
    // Peeking leaves the byte in the queue for Receive; it only tells data from the peer's close.
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) {
      // With the descriptor gone, the next Poll stops at its first test, so a disconnect is found
      // only once.
      Close();
      return SocketEvent::kDisconnect;
    }
    // Data, or a failure that the receive will report.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return SocketEvent::kNone;
    return SocketEvent::kReceive;
  }
  return SocketEvent::kNone;
}

// Poll does not set these flags itself: until the caller reports the event here, each Poll finds
// the same arrival again. A disconnect needs no flag, because the endpoint is already closed.
void SocketEndpoint::EventQueued(SocketEvent e) {
  if (e == SocketEvent::kConnectRequest) connect_pending_ = true;
  if (e == SocketEvent::kReceive) receive_pending_ = true;
}

}  // namespace zolt::net
