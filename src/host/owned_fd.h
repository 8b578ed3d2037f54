// A file descriptor owned by a scope: closed when the owner goes, or when
// reset. Header only.
#pragma once

#include <unistd.h>

namespace zolt {

struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() { reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Gives the descriptor up without closing it.
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

}  // namespace zolt
