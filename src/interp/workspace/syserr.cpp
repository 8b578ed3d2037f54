// The system-error exit: dump the task's state, report, clear.
#include <cstdio>
#include <vector>

#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"

namespace zolt {

namespace {

// The dump: 1024 bytes of the channel buffer, 8192 zero bytes, then the
// workspace image up to the heap top. A dump that cannot be written is skipped.
void write_dump(Ws& ws) {
  std::FILE* f = std::fopen("zolterr.dmp", "wb");
  if (!f) return;
  std::fwrite(ws.host_p(th::channelbuf), 1, 1024, f);
  static const uint8_t zeros[32] = {};
  for (int i = 0; i < 8192 / 32; i++) std::fwrite(zeros, 1, sizeof zeros, f);
  uint32_t top = ws[wsf::heaptop];
  if (top > ws.size()) top = ws.size();
  std::fwrite(ws.p(0), 1, top, f);
  std::fclose(f);
}

}  // namespace

void sup_syser(Ws& ws) {
  if (ws.task && ws.task->syser_hook) ws.task->syser_hook(ws);
  write_dump(ws);
  msgout("system error\r", ws);
  sup_clear(ws);
}

}  // namespace zolt
