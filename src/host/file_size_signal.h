// The file-size limit (ulimit -f) as the system's programs meet it: not a
// signal that ends the process (SIGXFSZ), losing the session and what it
// was writing, but a write that fails with EFBIG ("File too large"), which
// every road that writes reports, the old file kept. Programs the system
// starts get the signal back as a new program has it.
#pragma once

namespace zolt {

// Called first thing by every program's main.
void ignore_file_size_signal();

}  // namespace zolt
