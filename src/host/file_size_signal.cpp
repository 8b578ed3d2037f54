// The programs' disposition of SIGXFSZ and the file-size limit their writes
// meet (file_size_signal.h).
#include "host/file_size_signal.h"

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace zolt {

namespace {

// The soft limit as last read; -1 before the first reading. No limit (or
// one that cannot be read) is INT64_MAX.
std::atomic<int64_t> known_limit{-1};

int64_t read_limit() {
  rlimit limit{};
  const int64_t bytes = ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
                                limit.rlim_cur > rlim_t(INT64_MAX)
                            ? INT64_MAX
                            : int64_t(limit.rlim_cur);
  known_limit.store(bytes, std::memory_order_relaxed);
  return bytes;
}

}  // namespace

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

bool within_file_size_limit(int64_t end, bool fresh) {
  int64_t limit = known_limit.load(std::memory_order_relaxed);
  if (fresh || limit < 0) limit = read_limit();
  if (end <= limit) return true;
  // Refused only by the limit as it is now.
  if (!fresh && end <= read_limit()) return true;
  errno = EFBIG;
  return false;
}

}  // namespace zolt
