// The programs' disposition of SIGXFSZ (file_size_signal.h).
#include "host/file_size_signal.h"

#include <csignal>

namespace zolt {

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace zolt
