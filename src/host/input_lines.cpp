// The lines of an input file, each kept up to a bound.
#include "host/input_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zolt {

namespace {
constexpr std::size_t kBufferBytes = 65536;
}  // namespace

InputLines::InputLines(int fd, std::size_t keep) : fd_(fd), keep_(keep), buffer_(kBufferBytes) {}

InputLines::Read InputLines::next(std::string& line, const ReadInterrupt* interrupt) {
  for (;;) {
    if (at_ < end_) {
      const char* from = buffer_.data() + at_;
      const std::size_t left = end_ - at_;
      const char* lf = static_cast<const char*>(std::memchr(from, '\n', left));
      const std::size_t n = lf ? std::size_t(lf - from) : left;
      if (part_.size() < keep_) part_.append(from, std::min(n, keep_ - part_.size()));
      at_ += n;
      begun_ = true;
      if (lf) {
        ++at_;
        line.swap(part_);
        part_.clear();
        begun_ = false;
        return Read::Line;
      }
      continue;
    }
    if (ended_) {
      if (!begun_) return Read::End;
      // The last line, without a line end.
      line.swap(part_);
      part_.clear();
      begun_ = false;
      return Read::Line;
    }
    if (interrupt != nullptr && wait_for_input(fd_, *interrupt, -1) == InputWait::Interrupted)
      return Read::Interrupted;
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) {
      if (interrupt == nullptr || interrupt->came()) return Read::Interrupted;
      continue;  // another signal's
    }
    at_ = 0;
    end_ = n > 0 ? std::size_t(n) : 0;
    if (n <= 0) ended_ = true;
    // What came after an interrupt is the next read's.
    if (n > 0 && interrupt != nullptr && interrupt->came()) return Read::Interrupted;
  }
}

}  // namespace zolt
