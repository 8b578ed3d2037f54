// The file-size limit (ulimit -f) as the system's programs meet it: not a
// signal that ends the process (SIGXFSZ), losing the session and what it
// was writing, but a write that fails with EFBIG ("File too large"), which
// every road that writes reports, the old file kept. Programs the system
// starts get the signal back as a new program has it.
#pragma once

#include <cstdint>

namespace zolt {

// Called first thing by every program's main.
void ignore_file_size_signal();

// Whether a write into a regular file that ends at byte `end` stays within
// the process's file-size limit. A write past it fails there part way, so
// the roads that write in place ask first and refuse it whole (errno
// EFBIG) before a byte is written. The limit is read once and kept, so that
// the many writes within it cost no system call: it is read again before a
// write is refused (a limit raised meanwhile lets it through) and whenever
// `fresh` is asked for (a file tied anew).
bool within_file_size_limit(int64_t end, bool fresh = false);

}  // namespace zolt
