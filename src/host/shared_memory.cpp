// Memory files handed to helper programs: sealed whole, or kept with their
// size sealed and mapped once by each side.
#include "host/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace zolt {

namespace {

// Without F_SEAL_WRITE, so both sides can go on writing through their maps.
constexpr int kSizeSeals = F_SEAL_SHRINK | F_SEAL_GROW;

}  // namespace

bool SealMemoryFile(int fd) { return ::fcntl(fd, F_ADD_SEALS, kSizeSeals | F_SEAL_WRITE | F_SEAL_SEAL) == 0; }

SharedRoom::~SharedRoom() {
  // A room never used still has owner 0 and holds nothing to release.
  if (owner_ == ::getpid()) Release();
}

void SharedRoom::Release() {
  if (map_) ::munmap(map_, size_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  map_ = nullptr;
  size_ = 0;
  dev_ = 0;
  ino_ = 0;
}

void SharedRoom::ForgetAfterFork() {
  // Also true on first use, when owner 0 gives way to the calling process and Release finds
  // nothing to free.
  if (owner_ != ::getpid()) {
    Release();
    owner_ = ::getpid();
  }
}

int SharedRoom::fd() {
  ForgetAfterFork();
  return fd_;
}

void SharedRoom::Trim(uint64_t keep) {
  ForgetAfterFork();
  if (size_ > keep) Release();
}

std::span<uint8_t> SharedRoom::Make(uint64_t size) {
  ForgetAfterFork();
  // Half the range of size_t keeps the casts to off_t below from turning negative where both are
  // 64 bits wide.
  if (size == 0 || size > std::numeric_limits<std::size_t>::max() / 2) {
    errno = EINVAL;
    return {};
  }
  // With 8192 bytes kept, a request for 100 gets the first 100 of them, still holding what was
  // last written there.
  if (map_ && size_ >= size) return {static_cast<uint8_t*>(map_), std::size_t(size)};
  // The old room goes before the new one is made, so a failure from here on leaves none.
  Release();
  const int fd = ::memfd_create("zolt-shared", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return {};
  const auto failed = [fd] {
    const int error = errno;
    ::close(fd);
    errno = error;
    return std::span<uint8_t>();
  };
  // A memory file is a file: past the limit on the size of files its
  // growth fails (EFBIG).
  if (::ftruncate(fd, off_t(size)) != 0) return failed();
  int error = 0;
  do {
    error = ::fallocate(fd, 0, 0, off_t(size)) == 0 ? 0 : errno;
  } while (error == EINTR);
  if (error != 0 && error != EOPNOTSUPP) {
    // The lambda reports errno, so the loop's saved error is put back first.
    errno = error;
    return failed();
  }
  // Only after the file has grown, since F_SEAL_GROW would refuse the ftruncate; F_SEAL_SEAL keeps
  // the other side from adding a write seal.
  if (::fcntl(fd, F_ADD_SEALS, kSizeSeals | F_SEAL_SEAL) != 0) return failed();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed();
  void* map = ::mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) return failed();
  fd_ = fd;
  map_ = map;
  size_ = std::size_t(size);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return {static_cast<uint8_t*>(map_), size_};
}

std::span<uint8_t> SharedRoom::Adopt(int fd, uint64_t most) {
  ForgetAfterFork();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return {};
  }
  // The kept map holds its file alive, so its inode number cannot have passed to another file.
  if (map_ && st.st_dev == dev_ && st.st_ino == ino_) {
    ::close(fd);
    return {static_cast<uint8_t*>(map_), size_};
  }
  const auto refused = [fd](int error) {
    ::close(fd);
    errno = error;
    return std::span<uint8_t>();
  };
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (!S_ISREG(st.st_mode) || seals < 0 || (seals & kSizeSeals) != kSizeSeals) return refused(EPERM);
  if (st.st_size <= 0 || uint64_t(st.st_size) > most) return refused(EFBIG);
  void* map = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) return refused(errno);
  // Only once the new map stands: a refused file leaves the kept room as it was, unlike a failure
  // in Make.
  Release();
  fd_ = fd;
  map_ = map;
  size_ = std::size_t(st.st_size);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return {static_cast<uint8_t*>(map_), size_};
}

}  // namespace zolt
