// Writes into a regular file that a failure undoes: what can refuse a write
// asked first, the old bytes a failure could change kept before each range,
// and put back with the old length after a failure.
#include "host/write_undo.h"

#include "host/file_size_signal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

namespace zolt {

namespace {

// The bytes of a block as st_blocks counts them.
constexpr int64_t kStatBlock = 512;

// Writes all `count` bytes at `offset`, at most `piece` a call; false with
// errno set (ENOSPC for a write that took nothing without saying why),
// `written` the bytes that went.
bool write_at(int fd, int64_t offset, const uint8_t* bytes, uint64_t count, uint64_t piece, uint64_t& written) {
  written = 0;
  while (written < count) {
    const ssize_t n = ::pwrite(fd, bytes + written, std::min(count - written, piece), offset + int64_t(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += uint64_t(n);
  }
  return true;
}

}  // namespace

bool WriteUndo::Begin(int fd, HoleFreeMark* mark) {
  End();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  fd_ = fd;
  regular_ = S_ISREG(st.st_mode);
  size_ = int64_t(st.st_size);
  blocks_ = int64_t(st.st_blocks);
  block_size_ = st.st_blksize > 0 ? int64_t(st.st_blksize) : kStatBlock;
  mark_ = regular_ ? mark : nullptr;
  // A file whose blocks hold less than its length has holes (or is packed
  // by its file system): bytes written in it may take new room. One whose
  // blocks hold as much may have them too (HoleFree).
  holes_ = regular_ && blocks_ * kStatBlock < size_;
  return true;
}

bool WriteUndo::HoleFree() {
  if (mark_ != nullptr && mark_->size >= 0) {
    if (mark_->size == size_ && mark_->blocks == blocks_) return true;
    // Grown by its new bytes' blocks alone (appended to): the bytes it had
    // are as they were.
    const auto data_blocks = [&](int64_t size) {
      return (size + block_size_ - 1) / block_size_ * (block_size_ / kStatBlock);
    };
    if (size_ > mark_->size && block_size_ % kStatBlock == 0 &&
        blocks_ - mark_->blocks == data_blocks(size_) - data_blocks(mark_->size)) {
      *mark_ = {size_, blocks_};
      return true;
    }
  }
  // Where its first hole is (its end when it has none); the descriptor's
  // position goes back where it was.
  const off_t here = ::lseek(fd_, 0, SEEK_CUR);
  if (here < 0) return false;
  const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);
  (void)::lseek(fd_, here, SEEK_SET);
  if (hole < size_) return false;
  if (mark_ != nullptr) *mark_ = {size_, blocks_};
  // The file-size limit is read again with it, as when a file is tied.
  (void)within_file_size_limit(0, true);
  return true;
}

void WriteUndo::Begin(int fd, int64_t size) {
  End();
  fd_ = fd;
  regular_ = true;
  readable_ = 1;
  size_ = size;
}

bool WriteUndo::Readable() {
  if (readable_ < 0) {
    const int flags = ::fcntl(fd_, F_GETFL);
    readable_ = flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
    if (!readable_) {
      // The same file opened anew for reading (whatever its name is now).
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      reader_ = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      readable_ = reader_ >= 0;
    }
  }
  return readable_ != 0;
}

bool WriteUndo::Write(int64_t offset, const uint8_t* bytes, uint64_t count, bool alone, uint64_t piece,
                      uint64_t& written) {
  written = 0;
  last_kept_ = false;
  if (count == 0) return true;
  // Past the file-size limit the write would stop part way: refused whole.
  if (regular_ && !within_file_size_limit(offset + int64_t(count))) return false;
  const bool keep = holes_ || !alone || (offset < size_ && !HoleFree());
  if (!keep && offset < size_ && offset + int64_t(count) > size_) {
    // The part past the end first: its failure is undone by the cut.
    const uint64_t head = uint64_t(size_ - offset);
    uint64_t tail_written = 0;
    if (!write_at(fd_, size_, bytes + head, count - head, piece, tail_written)) return false;
    return write_at(fd_, offset, bytes, head, piece, written);
  }
  if (keep && !Keep(offset, count)) return false;
  return write_at(fd_, offset, bytes, count, piece, written);
}

bool WriteUndo::Keep(int64_t offset, uint64_t count) {
  last_kept_ = false;
  if (!regular_ || count == 0 || offset >= size_ || !Readable()) return true;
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
  holes_ = false;
  blocks_ = 0;
  block_size_ = 0;
  mark_ = nullptr;
  readable_ = -1;
  size_ = 0;
  kept_ = std::vector<Range>();
  last_kept_ = false;
}

}  // namespace zolt
