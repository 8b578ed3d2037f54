// A limit on the threads a child process may start, which the test sets and
// lifts while the child runs, as a limit on processes (RLIMIT_NPROC) would
// be, were it enforced for root: a seccomp filter in the child hands every
// request for a new thread to the test (a user notification), which refuses
// it with EAGAIN, as the system does past the limit, while the limit is on,
// and lets it through otherwise. New processes (fork, posix_spawn) pass
// unasked. The filter stays across exec, so that it limits a program the
// child starts.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "support/seccomp_arch.h"

namespace zolt::test {

class ThreadLimit {
 public:
  // Made in the test before the child is forked: the switch lies in memory
  // the child shares, and a thread of the test waits to answer its filter.
  ThreadLimit() {
    void* shared = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    shared_ = shared == MAP_FAILED ? nullptr : new (shared) Shared;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel_) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
      return;
    answering_ = std::thread([this] {
      started_.store(true);
      started_.notify_one();
      Answer();
    });
    // The child is forked once the thread is under way: a thread still
    // starting (allocating) when the test forks would leave the child the
    // allocator's lock held for good.
    started_.wait(false);
  }
  ~ThreadLimit() {
    if (answering_.joinable()) {
      const char stop = 0;
      (void)!::write(wake_[1], &stop, 1);
      answering_.join();
    }
    for (int fd : {channel_[0], channel_[1], wake_[0], wake_[1]})
      if (fd >= 0) ::close(fd);
    if (shared_) ::munmap(shared_, sizeof(Shared));
  }
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

  // In the child, while it has one thread (before exec, or before its work
  // starts any): installs the filter and hands its listener to the test.
  // False when it could not.
  bool install_in_child() {
    constexpr uint32_t kArch = kSeccompArch;
    if (kArch == 0) return false;
    if (!shared_ || channel_[1] < 0) return false;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        // clone3's flags lie behind a pointer the filter cannot follow: the
        // C library then uses clone, whose flags it can read.
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // The flags: the low word of the first argument (little-endian).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    const int listener =
        int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    if (listener < 0) return false;
    const bool sent = SendDescriptor(listener);
    ::close(listener);
    for (int fd : {channel_[0], channel_[1], wake_[0], wake_[1]}) ::close(fd);
    channel_[0] = channel_[1] = wake_[0] = wake_[1] = -1;
    return sent;
  }

  // On: requests for a new thread made from now on are refused; off: they
  // pass. From the test or the child.
  void set(bool on) {
    if (shared_) shared_->on.store(on ? 1 : 0);
  }
  // The requests refused so far.
  int refused() const { return shared_ ? shared_->refused.load() : 0; }

 private:
  struct Shared {
    std::atomic<int> on{0};
    std::atomic<int> refused{0};
  };

  // One byte with room for a descriptor beside it, as a socket carries it.
  struct DescriptorMessage {
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    DescriptorMessage() {
      m.msg_iov = &part;
      m.msg_iovlen = 1;
      m.msg_control = space;
      m.msg_controllen = sizeof space;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
  };

  bool SendDescriptor(int fd) {
    DescriptorMessage d;
    cmsghdr* c = CMSG_FIRSTHDR(&d.m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    return ::sendmsg(channel_[1], &d.m, MSG_NOSIGNAL) == 1;
  }

  // Waits for `fd` to be readable, or for the end; false at the end.
  bool Readable(int fd) {
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      const int r = ::poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || p[1].revents != 0) return false;
      if (p[0].revents & POLLIN) return true;
      if (p[0].revents != 0) return false;  // every process under the filter is gone
    }
  }

  int ReceiveDescriptor() {
    if (!Readable(channel_[0])) return -1;
    DescriptorMessage d;
    if (::recvmsg(channel_[0], &d.m, MSG_CMSG_CLOEXEC) != 1) return -1;
    cmsghdr* c = CMSG_FIRSTHDR(&d.m);
    if (!c || c->cmsg_type != SCM_RIGHTS) return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
  }

  // The test's thread: answers each request of the child's filter.
  void Answer() {
    const int listener = ReceiveDescriptor();
    if (listener < 0) return;
    while (Readable(listener)) {
      seccomp_notif request;
      std::memset(&request, 0, sizeof request);
      if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;  // the thread asking has gone
      seccomp_notif_resp response;
      std::memset(&response, 0, sizeof response);
      response.id = request.id;
      if (shared_->on.load()) {
        response.error = -EAGAIN;
        shared_->refused.fetch_add(1);
      } else {
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      }
      ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    ::close(listener);
  }

  Shared* shared_ = nullptr;
  int channel_[2] = {-1, -1};
  int wake_[2] = {-1, -1};
  std::atomic<bool> started_{false};
  std::thread answering_;
};

}  // namespace zolt::test
