// A helper program kept running for the process: started at the first
// request, asked for each over a Unix socket with the input's sealed memory
// file passed along, its answer read in framed pieces within the deadline,
// ended (and started again at the next request) when a request is ended.
#include "host/helper_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

#include "host/owned_fd.h"
#include "host/work_interrupt.h"

namespace zolt {

namespace {

// The end of an answer (in place of a piece's length).
constexpr uint32_t kEndMark = 0xFFFFFFFF;
constexpr uint32_t kRequestMark = kHelperRequestMark;
constexpr uint32_t kMostRequest = kMostHelperRequest;
// The most bytes of a piece of an answer.
constexpr uint32_t kMostPiece = 16 << 20;
// The slice between two looks at the time and the interrupt.
constexpr int kServiceSliceMs = 25;

void put_word(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + 4);
}
uint32_t get_word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Sends the request, the input's descriptor with its first byte; false
// with errno set (EPIPE: the program has ended).
bool send_request(int socket, const std::vector<std::string>& args, int input, int64_t deadline) {
  std::vector<uint8_t> body;
  put_word(body, uint32_t(args.size()));
  for (const std::string& a : args) {
    put_word(body, uint32_t(a.size()));
    body.insert(body.end(), a.begin(), a.end());
  }
  if (body.size() > kMostRequest) {
    errno = E2BIG;
    return false;
  }
  std::vector<uint8_t> message;
  put_word(message, kRequestMark);
  put_word(message, uint32_t(body.size()));
  message.insert(message.end(), body.begin(), body.end());
  std::size_t sent = 0;
  while (sent < message.size()) {
    iovec iov{message.data() + sent, message.size() - sent};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (sent == 0) PassDescriptorWith(m, control, input);
    const ssize_t n = ::sendmsg(socket, &m, MSG_NOSIGNAL);
    if (n > 0) {
      sent += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && HelperClockMs() < deadline) {
      pollfd p{socket, POLLOUT, 0};
      ::poll(&p, 1, kServiceSliceMs);
      continue;
    }
    return false;
  }
  return true;
}

// The most descriptors taken from one read; more are closed unseen (the
// kernel's MSG_CTRUNC).
constexpr std::size_t kMostPassed = 4;

// Hands each descriptor a message passed to `take`.
template <typename Take>
void each_passed(msghdr& m, Take take) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      take(fd);
    }
  }
}

// Reads exactly `size` bytes of the socket (blocking); the descriptor
// passed with them, when asked for and there is one.
bool read_request_bytes(int socket, uint8_t* into, std::size_t size, int* passed) {
  for (std::size_t got = 0; got < size;) {
    iovec iov{into + got, size - got};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMostPassed * sizeof(int))];
    if (passed) {
      m.msg_control = control;
      m.msg_controllen = sizeof control;
    }
    const ssize_t n = ::recvmsg(socket, &m, MSG_CMSG_CLOEXEC);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (passed)
      each_passed(m, [passed](int fd) {
        if (*passed < 0)
          *passed = fd;
        else
          ::close(fd);
      });
    got += std::size_t(n);
  }
  return true;
}

// Writes all the bytes of the pieces (blocking), the descriptor `fd` (when
// one is given) passed with the first; false once the other side is gone.
bool write_frames(int socket, iovec* iov, int count, int fd = -1) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  while (count > 0) {
    msghdr m{};
    m.msg_iov = iov;
    m.msg_iovlen = std::size_t(count);
    if (fd >= 0) PassDescriptorWith(m, control, fd);
    ssize_t n = ::sendmsg(socket, &m, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fd = -1;
    while (count > 0 && std::size_t(n) >= iov->iov_len) {
      n -= ssize_t(iov->iov_len);
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + n;
      iov->iov_len -= std::size_t(n);
    }
  }
  return true;
}

}  // namespace

HelperService::HelperService(std::string name, std::vector<std::string> args, std::string (*folder_template)())
    : name_(std::move(name)), args_(std::move(args)), folder_template_(folder_template) {}

HelperService::~HelperService() {
  if (owner_ != ::getpid())
    ForgetAfterFork();
  else
    End();
}

pid_t HelperService::pid() {
  std::lock_guard<std::mutex> lock(busy_);
  if (owner_ != ::getpid()) ForgetAfterFork();
  return pid_;
}

void HelperService::ForgetAfterFork() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  pid_ = 0;
  owner_ = 0;
  folder_.clear();
}

void HelperService::End() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = 0;
  owner_ = 0;
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  folder_.clear();
}

bool HelperService::Start() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  OwnedFd ours(ends[0]), theirs(ends[1]);
  OwnedFd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (nowhere.fd < 0) return false;
  std::string folder;
  if (folder_template_) {
    std::string name = folder_template_();
    if (!name.empty() && ::mkdtemp(name.data())) folder = name;
  }
  std::vector<std::string> args = args_;
  args.push_back(folder);
  const std::string path = name_.find('/') == std::string::npos ? HelperProgramPath(name_) : name_;
  const pid_t pid = StartHelperProgram(path, args, theirs.fd, nowhere.fd);
  if (pid < 0) {
    const int e = errno;
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    errno = e;
    return false;
  }
  pid_ = pid;
  owner_ = ::getpid();
  socket_ = ours.release();
  folder_ = folder;
  if (::fcntl(socket_, F_SETFL, O_NONBLOCK) != 0) {
    const int e = errno;
    End();
    errno = e;
    return false;
  }
  return true;
}

HelperEnded HelperService::Run(const std::vector<std::string>& request, const HelperInput& input, int64_t deadline,
                               const HelperAnswer& answer, const HelperPassed& passed) {
  HelperEnded stopped = HelperEnded::kFailed;
  const int in = HelperInputFile(input, deadline, stopped);
  if (in < 0) return stopped;
  return Run(request, in, deadline, answer, passed);
}

HelperEnded HelperService::Run(const std::vector<std::string>& request, int input, int64_t deadline,
                               const HelperAnswer& answer, const HelperPassed& passed) {
  std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
  if (!lock.owns_lock()) {
    HelperService own(name_, args_, folder_template_);
    return own.Serve(request, input, deadline, answer, passed);
  }
  return Serve(request, input, deadline, answer, passed);
}

HelperEnded HelperService::Serve(const std::vector<std::string>& request, int input, int64_t deadline,
                                 const HelperAnswer& answer, const HelperPassed& passed) {
  OwnedFd in(input);
  if (owner_ != ::getpid()) ForgetAfterFork();
  // A program that has ended since the last request (killed, its parent
  // thread gone) is started again.
  if (pid_ > 0) {
    const pid_t done = ::waitpid(pid_, nullptr, WNOHANG);
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      pid_ = 0;
      End();
    }
  }
  // Sent to the program running, or to one started for it when that one
  // turns out to have ended meanwhile: refusing the request (its socket
  // closed), or ending before it answered anything (killed, or its parent
  // thread gone, after the look above). A program that ends so once more
  // fails the request.
  for (int attempt = 0;; ++attempt) {
    if (pid_ == 0 && !Start()) return HelperRefused(errno);
    if (!send_request(socket_, request, in.fd, deadline)) {
      const int e = errno;
      End();
      if (attempt > 0 || e != EPIPE) return HelperEnded::kFailed;
      continue;
    }
    bool heard = false;
    const HelperEnded ended = Answer(deadline, answer, passed, heard);
    if (ended != HelperEnded::kFailed || heard || attempt > 0 || HelperClockMs() >= deadline) return ended;
    // The input again from its start, for a program that reads it.
    ::lseek(in.fd, 0, SEEK_SET);
  }
}

HelperEnded HelperService::Answer(int64_t deadline, const HelperAnswer& answer, const HelperPassed& passed,
                                  bool& heard) {
  // The answer: pieces (a length, its bytes), then the end mark and
  // whether the request was served.
  enum class Part { kLength, kPiece, kServed } part = Part::kLength;
  uint8_t head[4];
  std::size_t head_got = 0;
  uint32_t left_of_piece = 0;
  uint8_t piece[65536];
  const auto failed = [&](HelperEnded how) {
    End();
    return how;
  };
  for (;;) {
    if (WorkInterrupted()) return failed(HelperEnded::kInterrupted);
    const int64_t left = deadline - HelperClockMs();
    if (left <= 0) return failed(HelperEnded::kTimedOut);
    pollfd p{socket_, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<int64_t>(left, kServiceSliceMs)));
    if (ready < 0 && errno != EINTR) return failed(HelperEnded::kFailed);
    if (ready <= 0) continue;
    iovec iov{piece, sizeof piece};
    msghdr m{};
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(kMostPassed * sizeof(int))];
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket_, &m, MSG_CMSG_CLOEXEC);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The program ended before its answer did (its socket closed, or reset
    // with the request unread).
    if (n <= 0) return failed(HelperEnded::kFailed);
    heard = true;
    // Descriptors passed with the answer go to the caller (who owns them
    // then) before the bytes they came with; one it refuses, or one with
    // nobody to take it (closed here), refuses the answer.
    bool taken = (m.msg_flags & MSG_CTRUNC) == 0;
    each_passed(m, [&](int fd) {
      if (taken && passed) {
        taken = passed(fd);
        return;
      }
      ::close(fd);
      taken = false;
    });
    if (!taken) return failed(HelperEnded::kFailed);
    for (std::size_t at = 0; at < std::size_t(n);) {
      if (part == Part::kPiece) {
        const std::size_t k = std::min<std::size_t>(left_of_piece, std::size_t(n) - at);
        if (!answer(std::span<const uint8_t>(piece + at, k))) return failed(HelperEnded::kFailed);
        at += k;
        left_of_piece -= uint32_t(k);
        if (left_of_piece == 0) part = Part::kLength;
        continue;
      }
      const std::size_t k = std::min<std::size_t>(4 - head_got, std::size_t(n) - at);
      std::memcpy(head + head_got, piece + at, k);
      head_got += k;
      at += k;
      if (head_got < 4) continue;
      head_got = 0;
      const uint32_t word = get_word(head);
      if (part == Part::kServed) {
        // Nothing may follow the end of an answer.
        if (at != std::size_t(n) || word > 1) return failed(HelperEnded::kFailed);
        return word == 1 ? HelperEnded::kDone : HelperEnded::kFailed;
      }
      if (word == kEndMark) {
        part = Part::kServed;
      } else if (word == 0 || word > kMostPiece) {
        return failed(HelperEnded::kFailed);
      } else {
        left_of_piece = word;
        part = Part::kPiece;
      }
    }
  }
}

// --- The program's side ---------------------------------------------------------

bool ReadHelperRequest(int socket, HelperRequest& request) {
  request = HelperRequest{};
  uint8_t head[8];
  if (!read_request_bytes(socket, head, sizeof head, &request.input)) {
    if (request.input >= 0) ::close(request.input);
    request.input = -1;
    return false;
  }
  // The size the header announces (up to 4 GiB) is held to the bound
  // before any room is made for the arguments.
  const uint32_t size = get_word(head + 4);
  bool sound = get_word(head) == kRequestMark && size >= 4 && size <= kMostRequest && request.input >= 0;
  std::vector<uint8_t> body;
  if (sound) {
    body.resize(size);
    sound = read_request_bytes(socket, body.data(), size, nullptr);
  }
  if (sound) {
    const uint32_t count = get_word(body.data());
    std::size_t at = 4;
    for (uint32_t i = 0; sound && i < count; ++i) {
      sound = at + 4 <= size;
      if (!sound) break;
      const uint32_t length = get_word(body.data() + at);
      at += 4;
      sound = length <= size - at;
      if (sound) request.args.emplace_back(reinterpret_cast<const char*>(body.data() + at), length);
      at += length;
    }
    sound = sound && at == size;
  }
  if (!sound) {
    if (request.input >= 0) ::close(request.input);
    request.input = -1;
  }
  return sound;
}

bool HelperAnswerStream::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0 && !broken_) {
    if (buffer_.empty() && size >= kPiece) {
      uint32_t length = uint32_t(kPiece);
      iovec iov[2] = {{&length, 4}, {const_cast<uint8_t*>(p), kPiece}};
      broken_ = !write_frames(socket_, iov, 2);
      p += kPiece;
      size -= kPiece;
      continue;
    }
    const std::size_t k = std::min(size, kPiece - buffer_.size());
    buffer_.insert(buffer_.end(), p, p + k);
    p += k;
    size -= k;
    if (buffer_.size() == kPiece) Flush();
  }
  return !broken_;
}

void PassDescriptorWith(msghdr& m, char (&control)[CMSG_SPACE(sizeof(int))], int fd) {
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
}

bool HelperAnswerStream::Pass(int fd, const void* data, std::size_t size) {
  if (!Flush() || size == 0 || size > kPiece) return false;
  uint32_t length = uint32_t(size);
  iovec iov[2] = {{&length, 4}, {const_cast<void*>(data), size}};
  broken_ = !write_frames(socket_, iov, 2, fd);
  return !broken_;
}

bool HelperAnswerStream::Flush() {
  if (!buffer_.empty() && !broken_) {
    uint32_t length = uint32_t(buffer_.size());
    iovec iov[2] = {{&length, 4}, {buffer_.data(), buffer_.size()}};
    broken_ = !write_frames(socket_, iov, 2);
  }
  buffer_.clear();
  return !broken_;
}

bool HelperAnswerStream::End(bool served) {
  if (!Flush()) return false;
  uint32_t end[2] = {kEndMark, served ? 1u : 0u};
  iovec iov{end, sizeof end};
  broken_ = !write_frames(socket_, &iov, 1);
  return !broken_;
}

}  // namespace zolt
