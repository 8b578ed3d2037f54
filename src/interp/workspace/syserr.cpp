// The system-error exit: dump the task's state, report, clear.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host_utils.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

namespace {

// The dump: 1024 bytes of the channel buffer, 8192 zero bytes, then the
// workspace image up to the heap top. A dump that cannot be written is skipped.
// It goes to the private temporary folder, made afresh so that no link or
// file of another user is written through; a second fault replaces it.
void write_dump(Ws& ws) {
  const std::string path = dump_path();
  ::unlink(path.c_str());
  const int fd = create_private_file(path);
  if (fd < 0) return;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return;
  }
  std::fwrite(ws.host_p(th::channelbuf), 1, 1024, f);
  static const uint8_t zeros[32] = {};
  for (int i = 0; i < 8192 / 32; i++) std::fwrite(zeros, 1, sizeof zeros, f);
  uint32_t top = ws[wsf::heaptop];
  if (top > ws.size()) top = ws.size();
  std::fwrite(ws.p(0), 1, top, f);
  std::fclose(f);
}

}  // namespace

std::string dump_path() { return private_temp_folder() + "/zolterr.dmp"; }

void sup_syser(Ws& ws) {
  if (ws.task && ws.task->syser_hook) ws.task->syser_hook(ws);
  write_dump(ws);
  msgout("system error\r", ws);
  sup_clear(ws);
}

}  // namespace zolt
