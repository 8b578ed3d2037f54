// The engines' TCP connection: non-blocking sockets, poll in slices through
// the wait hook, time-outs on the monotonic clock.
#include "net/net_stream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "host/host_utils.h"
#include "net/net_error.h"

namespace zolt::net {

int32_t net_error_number(int err) { return mac_error_code(err); }

namespace {

// A failure of the connection keeps the system's own error number (EMFILE
// is 24, as the Socket object gives it), not the host's file code.
[[noreturn]] void fail_errno(int err) { fail(err); }

// The size of one receive.
constexpr size_t kReceiveBlock = 64 * 1024;

}  // namespace

// May be called on a closed stream. Bytes still buffered are dropped, so a later connection cannot
// read the remains of an earlier one.
void NetStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_.clear();
  in_pos_ = 0;
}

void NetStream::WaitFor(Wait what) {
  using clock = std::chrono::steady_clock;
  const bool limited = timeout_s_ > 0;
  // Fixed once, before the loop: slices and interrupted polls use up the same time-out instead of
  // starting it again.
  const auto deadline = clock::now() + std::chrono::seconds(limited ? timeout_s_ : 0);
  pollfd p{fd_, short(what == Wait::kRead ? POLLIN : POLLOUT), 0};
  for (;;) {
    last_visit_ = clock::now();
    if (hook_ && hook_->Interrupted()) fail(kNetInterrupted);
    int slice = kWaitSliceMs;
    if (limited) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) fail(kNetTimedOut);
      slice = int(std::min<int64_t>(left, slice));
    }
    int r = 0, err = 0;
    auto wait = [&] {
      r = ::poll(&p, 1, slice);
      // Saved inside the lambda, because the hook may run other calls that change errno before
      // Blocking returns.
      err = errno;
    };
    if (hook_) hook_->Blocking(wait); else wait();
    if (r > 0) return;  // ready, or an error that the next call reports
    // A slice that ran out (0) or a signal (EINTR) goes round again, which checks the hook and the
    // deadline anew.
    if (r < 0 && err != EINTR) fail_errno(err);
  }
}

// WaitFor also sets last_visit_, so a transfer that has just waited does not visit the hook a
// second time within the slice.
void NetStream::Breathe() {
  if (hook_ == nullptr) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_visit_ < std::chrono::milliseconds(kWaitSliceMs)) return;
  last_visit_ = now;
  if (hook_->Interrupted()) fail(kNetInterrupted);
  hook_->Blocking([] {});
}

void NetStream::Connect(const std::string& host, int port) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  addrinfo* found = nullptr;
  int gai = 0;
  // Resolving may take a while: others run meanwhile.
  int resolve_error = 0;
  auto resolve = [&] {
    gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    resolve_error = errno;
  };
  if (hook_) hook_->Blocking(resolve); else resolve();
  // The system failing to look (no descriptor left) is not a host not found.
  if (gai == EAI_SYSTEM && resolve_error != 0) fail_errno(resolve_error);
  if (gai != 0 || found == nullptr) fail(kNetHostNotFound);
  int32_t last = ECONNREFUSED;
  try {
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      // Non-blocking from the start, so that connect returns at once and the waiting is done in
      // WaitFor, under the time-out and the hook.
      fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd_ < 0) {
        last = errno;
        continue;
      }
      if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0) break;
      if (errno != EINPROGRESS) {
        last = errno;
        Close();
        continue;
      }
      // A time-out or an interrupt here throws out of the loop, so the remaining addresses are not
      // tried; a refused connection moves on to the next one.
      WaitFor(Wait::kWrite);
      int err = 0;
      socklen_t len = sizeof err;
      // A socket also becomes writable when its connect has failed; SO_ERROR tells the two apart.
      if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      if (err == 0) break;
      last = err;
      Close();
    }
  } catch (...) {
    ::freeaddrinfo(found);
    Close();
    throw;
  }
  ::freeaddrinfo(found);
  // Each failed attempt leaves fd_ negative, so this means that no address answered; the error
  // reported is that of the last one tried.
  if (fd_ < 0) fail(last);
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void NetStream::Send(std::string_view bytes) {
  if (fd_ < 0) fail(kNetClosed);
  while (!bytes.empty()) {
    Breathe();
    // The kernel may take part of the bytes, and the loop sends the rest. MSG_NOSIGNAL turns a
    // broken connection into an EPIPE error instead of a SIGPIPE that could end the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(size_t(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitFor(Wait::kWrite);
    } else if (n < 0 && errno != EINTR) {
      fail_errno(errno);
    }
  }
}

bool NetStream::Fill() {
  if (fd_ < 0) fail(kNetClosed);
  if (in_pos_ == in_.size()) {
    in_.clear();
    in_pos_ = 0;
  }
  Breathe();
  const size_t old = in_.size();
  // The buffer grows first and is received into directly. Each way out must cut it back to the
  // bytes that came, or the zero filler would be read as data.
  in_.resize(old + kReceiveBlock);
  for (;;) {
    const ssize_t n = ::recv(fd_, in_.data() + old, kReceiveBlock, 0);
    if (n >= 0) {
      in_.resize(old + size_t(n));
      return n > 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      try {
        WaitFor(Wait::kRead);
      } catch (...) {
        in_.resize(old);
        throw;
      }
    } else if (errno != EINTR) {
      // Saved before the resize, which may change errno.
      const int err = errno;
      in_.resize(old);
      fail_errno(err);
    }
  }
}

size_t NetStream::Receive(char* buffer, size_t max) {
  // Buffered bytes are handed out without touching the socket, so a call may return fewer than max
  // although more is on its way.
  if (in_pos_ == in_.size() && !Fill()) return 0;
  const size_t n = std::min(max, in_.size() - in_pos_);
  std::memcpy(buffer, in_.data() + in_pos_, n);
  in_pos_ += n;
  return n;
}

std::string NetStream::ReadLine(size_t max) {
  size_t scanned = in_pos_;
  for (;;) {
    const size_t lf = in_.find('\n', scanned);
    if (lf != std::string::npos) {
      size_t end = lf;
      if (end > in_pos_ && in_[end - 1] == '\r') --end;
      if (end - in_pos_ > max) fail(kNetAssert);
      std::string line = in_.substr(in_pos_, end - in_pos_);
      in_pos_ = lf + 1;
      return line;
    }
    // One byte over max is let through, as it may be the CR of a line end whose LF has not come:
    // with max 512, 513 pending bytes can still be a valid line.
    if (in_.size() - in_pos_ > max + 1) fail(kNetAssert);
    // Keep what is pending at the front so the buffer does not grow.
    if (in_pos_ > 0) {
      in_.erase(0, in_pos_);
      in_pos_ = 0;
    }
    // Bytes already searched hold no line feed, so the next search starts behind them.
    scanned = in_.size();
    if (!Fill()) fail(kNetClosed);
  }
}

}  // namespace zolt::net
