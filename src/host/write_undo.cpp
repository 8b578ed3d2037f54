// Writes into a regular file that a failure undoes: the old bytes kept
// before each range, and put back with the old length after a failure.
#include "host/write_undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

namespace zolt {

bool WriteUndo::Begin(int fd) {
  End();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  fd_ = fd;
  regular_ = S_ISREG(st.st_mode);
  size_ = int64_t(st.st_size);
  const int flags = ::fcntl(fd, F_GETFL);
  readable_ = flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
  if (regular_ && !readable_) {
    // The same file opened anew for reading (whatever its name is now).
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    reader_ = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    readable_ = reader_ >= 0;
  }
  return true;
}

void WriteUndo::Begin(int fd, int64_t size) {
  End();
  fd_ = fd;
  regular_ = true;
  readable_ = true;
  size_ = size;
}

bool WriteUndo::Keep(int64_t offset, uint64_t count) {
  last_kept_ = false;
  if (!regular_ || !readable_ || count == 0 || offset >= size_) return true;
  // Only what lay in the file when the write began: what lies past it goes
  // with the old length.
  const uint64_t inside = std::min<uint64_t>(count, uint64_t(size_ - offset));
  Range range;
  range.offset = offset;
  try {
    range.bytes.resize(inside);
    kept_.reserve(kept_.size() + 1);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return false;
  }
  for (uint64_t done = 0; done < inside;) {
    const ssize_t n = ::pread(reader_ >= 0 ? reader_ : fd_, range.bytes.data() + done, inside - done,
                              offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // Shorter now than when the write began (another writer cut it): no
    // more to keep.
    if (n == 0) {
      range.bytes.resize(done);
      break;
    }
    done += uint64_t(n);
  }
  kept_.push_back(std::move(range));
  last_kept_ = true;
  return true;
}

void WriteUndo::Undo(uint64_t written) {
  const int e = errno;
  if (regular_) {
    // Of the range written last, only the bytes that went were changed: a
    // hole past them stays a hole.
    if (last_kept_ && kept_.back().bytes.size() > written) kept_.back().bytes.resize(written);
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && int64_t(st.st_size) > size_) (void)::ftruncate(fd_, size_);
    for (auto range = kept_.rbegin(); range != kept_.rend(); ++range) {
      const std::vector<uint8_t>& bytes = range->bytes;
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, range->offset + int64_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
      }
    }
  }
  End();
  errno = e;
}

void WriteUndo::End() {
  if (reader_ >= 0) ::close(reader_);
  reader_ = -1;
  fd_ = -1;
  regular_ = false;
  readable_ = false;
  size_ = 0;
  kept_ = std::vector<Range>();
  last_kept_ = false;
}

}  // namespace zolt
