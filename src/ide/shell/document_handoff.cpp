// The documents socket: its folder, listening, sending, receiving.
#include "ide/shell/document_handoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zolt {

namespace {

// A request is at most this long: a few hundred paths.
constexpr size_t kMaxRequest = 256 * 1024;

bool make_address(const std::string& path, sockaddr_un& a) {
  std::memset(&a, 0, sizeof a);
  a.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, since the terminating zero left by the memset needs
  // the last byte.
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size());
  return true;
}

// The socket's folder, made private (0700) and owned by the user.
bool private_folder(const std::string& socketPath) {
  const std::string folder = std::filesystem::path(socketPath).parent_path().string();
  if (folder.empty()) return false;
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is not looked at, because the folder may already exist; these checks
  // decide. With lstat a symbolic link under that name is seen as a link and refused, not
  // followed.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // The mask 0077 covers the rights of group and others: a folder at 0755 is tightened to 0700,
  // one at 0700 is left as it is.
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

int connect_to(const std::string& path) {
  sockaddr_un a;
  if (!make_address(path, a)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return; a plain send would raise
    // SIGPIPE, which by default ends the process. A send may take only part of the text, so the
    // loop goes on from there.
    const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

}  // namespace

std::string DocumentHandoff::DefaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored here and for TMPDIR, as it would depend on the folder each start
  // runs in. With neither variable usable, user 1000 gets /tmp/zolt-1000/documents.
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/zolt/documents";
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
  return base + "/zolt-" + std::to_string(::getuid()) + "/documents";
}

DocumentHandoff::DocumentHandoff(std::string socketPath, Receiver receiver)
    : path_(std::move(socketPath)), receiver_(std::move(receiver)) {}

DocumentHandoff::~DocumentHandoff() {
  // An object that never came to listen has fd_ at -1 and must not remove the path, which may be
  // the socket of the application that does.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
}

bool DocumentHandoff::Listen() {
  if (fd_ >= 0) return true;
  if (!private_folder(path_)) return false;
  sockaddr_un a;
  if (!make_address(path_, a)) return false;
  // A socket that answers belongs to a running application; one that does
  // not was left behind and is replaced.
  if (const int other = connect_to(path_); other >= 0) {
    ::close(other);
    return false;
  }
  ::unlink(path_.c_str());
  // Non-blocking, so that accept4 in SpendTime returns at once when no connection waits instead of
  // stopping the event loop.
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return false;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) {
    ::close(fd_);
    // Back to -1, so that the destructor does not close the descriptor again and a later Listen
    // can try afresh.
    fd_ = -1;
    return false;
  }
  ::chmod(path_.c_str(), 0600);
  StartIdling();
  return true;
}

bool DocumentHandoff::SendToRunning(const std::string& socketPath, const std::vector<std::string>& paths) {
  const int fd = connect_to(socketPath);
  if (fd < 0) return false;
  std::string request;
  for (const std::string& p : paths) {
    std::error_code ec;
    const std::string full = std::filesystem::absolute(p, ec).string();
    // The newline separates the paths in a request, so a name that contains one cannot be sent; it
    // is left out and the others still go.
    if (ec || full.find('\n') != std::string::npos) continue;
    request += full + "\n";
  }
  // Closing the writing half marks the end of the request for the receiver, which reads until end
  // of file, and leaves the other half open for the answer.
  bool ok = write_all(fd, request) && ::shutdown(fd, SHUT_WR) == 0;
  // The application answers "ok" once it has taken the paths.
  char answer[8] = {};
  size_t got = 0;
  pollfd p{fd, POLLIN, 0};
  // The three bytes of the answer may come in pieces. The 5000 ms limit each wait, not the whole
  // exchange, and the last byte of the buffer stays zero.
  while (ok && got < 3 && ::poll(&p, 1, 5000) > 0) {
    const ssize_t n = ::read(fd, answer + got, sizeof answer - 1 - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return ok && std::strncmp(answer, "ok\n", 3) == 0;
}

void DocumentHandoff::SpendTime(const EventRecord&) {
  if (fd_ < 0) return;
  for (;;) {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    // Only the user's own processes hand documents over.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(c);
      continue;
    }
    std::string request;
    pollfd p{c, POLLIN, 0};
    char buf[4096];
    // Reading ends at the sender's shutdown, at an error, after two seconds of silence, or once
    // the size limit is reached.
    while (request.size() < kMaxRequest && ::poll(&p, 1, 2000) > 0) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, size_t(n));
    }
    std::vector<std::string> paths;
    size_t at = 0;
    // Only text ended by a newline counts, so a path cut off in transit is dropped: "/a\n/b" gives
    // just "/a".
    for (size_t nl; (nl = request.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string line = request.substr(at, nl - at);
      // Absolute paths only, as the sender makes them.
      if (!line.empty() && line[0] == '/' && line.find('\0') == std::string::npos) paths.push_back(line);
    }
    // The answer goes out before the receiver runs, so the sender need not wait while the
    // documents open.
    write_all(c, "ok\n");
    ::close(c);
    if (!paths.empty() && receiver_) receiver_(paths);
  }
}

}  // namespace zolt
