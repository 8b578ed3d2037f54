// Files that are not regular files, made by a test in its own folder: a
// FIFO (whose open waits for a writer), a socket (which cannot be opened at
// all) and, where the process may make devices, a character device. Together with /dev/zero (whose reading never ends) and a
// folder they are what a reader of named files must refuse.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace zolt::test {

inline bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// A Unix socket's file, left behind when its socket is closed.
inline bool make_socket_file(const std::string& path) {
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return made;
}

// A character device that is the system's null device (1, 3), as
// /dev/null is, made only where the process may make devices (as root):
// false elsewhere.
inline bool make_null_device(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

}  // namespace zolt::test
