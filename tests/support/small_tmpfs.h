// A small file system of its own (a tmpfs of a few pages) mounted over a
// folder, for a test's child process alone: its files hold at most the
// bytes given, and past them a write fails with ENOSPC and a page of a
// mapped file that gets no room ends the process with SIGBUS, as on a full
// disk. The child takes a mount namespace of its own (as root; else in a
// user namespace of its own, where the system allows it), so that nothing
// outside it sees the mount, and the mount goes with the child. It must be
// called before the child starts any thread.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace zolt::test {

namespace detail {

inline bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}

}  // namespace detail

// False when no tmpfs can be mounted here (no privilege to, and no user
// namespaces); the folder is then as it was.
inline bool mount_small_tmpfs(const std::string& folder, unsigned long bytes) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    // Without the privilege: a user namespace of its own, in which the
    // child is the same user and may mount.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    detail::write_text("/proc/self/setgroups", "deny");
    if (!detail::write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !detail::write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
      return false;
  }
  // Mounts made here are not handed back to the namespace copied.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700,uid=" + std::to_string(uid) +
                              ",gid=" + std::to_string(gid);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

}  // namespace zolt::test
