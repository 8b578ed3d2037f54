// Opening a file that a user names (a picture, a text, a keyboard map, an
// image, a movie, a help index, an attachment, a component file, a native
// file) so that nothing waits: the descriptor stays non-blocking, so neither
// the open nor a read or write waits (a disk file ignores that, while a
// regular file whose read would wait, such as /proc/kmsg with nothing
// queued, answers EAGAIN, and so does a FIFO's or a device's). Where only a
// regular file will do, nothing else is opened: a FIFO named in its place
// would block in open(), a device such as /dev/zero would never end a
// read, and opening some devices acts on them. A whole file is read only up
// to a bound, which its size is checked against before anything is read.
// Header only, so that every layer, the platform's included, opens such
// files the same way.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace zolt {

// The flags of every open here, beside the access mode and any creation
// flags: no wait in the open or on the descriptor (O_NONBLOCK, kept), never
// a controlling terminal, and closed in programs started later.
inline constexpr int kOpenWithoutWaiting = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The error of something that is there but is not a regular file: EISDIR
// for a folder, EINVAL for anything else.
inline int not_regular_file_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// Opens `path` when it is a regular file, for reading unless `access` says
// otherwise (O_WRONLY, O_RDWR), with kOpenWithoutWaiting. What is not one
// is refused before it is opened. -1 with errno set: the system's error, or
// that of not_regular_file_error; `refused`, when given, then tells whether
// the name is there but was refused for its kind.
inline int open_regular_file(const std::string& path, bool* refused = nullptr, int access = O_RDONLY) {
  if (refused != nullptr) *refused = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    if (refused != nullptr) *refused = true;
    errno = not_regular_file_error(st.st_mode);
    return -1;
  }
  const int fd = ::open(path.c_str(), access | kOpenWithoutWaiting);
  if (fd < 0) return -1;
  // The name may have changed hands between the look and the open.
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    if (refused != nullptr) *refused = true;
    err = not_regular_file_error(st.st_mode);
  }
  if (err != 0) {
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// An opened descriptor as a stream for binary reading, closed when it
// cannot be one; null (-1 given, or errno set).
inline std::FILE* reading_stream(int fd) {
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

// open_regular_file as a stream for binary reading; null with errno set.
inline std::FILE* fopen_regular_file(const std::string& path, bool* refused = nullptr) {
  return reading_stream(open_regular_file(path, refused));
}

// Reads what the descriptor holds into `out`, when that is at most `limit`
// bytes: its size is looked at before anything is read, so that a larger
// one (a sparse file of terabytes) costs nothing; one that grows meanwhile
// is refused once `limit` bytes have been read. A read that would wait
// (EAGAIN on a non-blocking descriptor) ends it as a failure, at once. The
// bytes are read (and the memory for them taken) a piece at a time, into
// room reserved for the size the file had, and `stop`, when given, is asked
// before each: true ends the read. The end is looked for past that room in
// a small buffer of the reader's own, so that the memory of a read stays
// the file's size (room grown by one piece more would be taken anew at
// twice the size and the bytes copied into it).
// False with errno set: EFBIG for more than the limit, ENOMEM when the
// bytes cannot be had, ECANCELED when `stop` ended it, or the read's error.
inline constexpr std::size_t kWholeReadPiece = std::size_t(4) << 20;
inline bool read_whole_descriptor(int fd, std::size_t limit, std::vector<uint8_t>& out,
                                  const std::function<bool()>& stop = {}) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_size < 0 || uint64_t(st.st_size) > limit) {
    errno = EFBIG;
    return false;
  }
  const std::size_t size = std::size_t(st.st_size);
  auto fail = [&out](int err) {
    out = std::vector<uint8_t>();
    errno = err;
    return false;
  };
  try {
    out.reserve(size);
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
  auto read_into = [fd](uint8_t* to, std::size_t count) {
    ssize_t n = 0;
    while ((n = ::read(fd, to, count)) < 0 && errno == EINTR) {
    }
    return n;
  };
  for (;;) {
    if (stop && stop()) return fail(ECANCELED);
    const std::size_t got = out.size();
    if (got < size) {
      // Within the size it had, into the room reserved.
      const std::size_t piece = std::min(kWholeReadPiece, size - got);
      out.resize(got + piece);
      const ssize_t n = read_into(out.data() + got, piece);
      if (n < 0) return fail(errno);
      out.resize(got + std::size_t(n));
      if (n == 0) return true;
      continue;
    }
    // Past it: the end, or what a file that grows meanwhile has added, on
    // until one byte past the limit.
    uint8_t more[16384];
    const std::size_t left = limit - got;
    const ssize_t n = read_into(more, left < sizeof more ? left + 1 : sizeof more);
    if (n < 0) return fail(errno);
    if (n == 0) return true;
    if (std::size_t(n) > left) return fail(EFBIG);
    try {
      out.insert(out.end(), more, more + n);
    } catch (const std::bad_alloc&) {
      return fail(ENOMEM);
    }
  }
}

// Reads the whole regular file at `path` into `out` when it holds at most
// `limit` bytes (read_whole_descriptor, `stop` asked between its pieces).
// False with errno set: the opener's error, or the read's.
inline bool read_regular_file(const std::string& path, std::size_t limit, std::vector<uint8_t>& out,
                              const std::function<bool()>& stop = {}) {
  out.clear();
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  const bool read = read_whole_descriptor(fd, limit, out, stop);
  const int err = errno;
  ::close(fd);
  errno = err;
  return read;
}

}  // namespace zolt
