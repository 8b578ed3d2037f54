// The system-error exit: the task's state dumped to "zolterr.dmp" in
// library 0, "system error" reported, the workspace cleared.
#include <algorithm>
#include <cstring>
#include <string>

#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

namespace {

std::string dump_file(Ws& ws) {
  // The dump's name, counted, as a library-0 workspace name.
  IText counted = workspace_services().internal_from_utf8("zolterr");
  counted.insert(counted.begin(), uint8_t(counted.size()));
  set_extension(".dmp", ws);
  const uint8_t* name = counted.data();
  const std::string path = wsset(0, 0, name, ws);
  set_extension(".aws", ws);
  return path;
}

// The dump: 1024 bytes of the channel buffer, 8192 zero bytes, then the
// workspace image up to the heap top (the stack region is not written). A
// dump that cannot be made is skipped; write failures are not checked. A
// second fault replaces the file.
void write_dump(Ws& ws) {
  if (workspace_services().create_seq(dump_file(ws)) != 0) return;
  workspace_services().write_seq(1024, ws.host_p(th::channelbuf));
  static const uint8_t zeros[32] = {};
  for (int i = 0; i < 8192 / 32; i++) workspace_services().write_seq(sizeof zeros, zeros);
  const uint32_t top = std::min<uint32_t>(ws[wsf::heaptop], ws.size());
  workspace_services().write_seq(top, ws.p(0));
  workspace_services().close_seq();
}

}  // namespace

std::string dump_path(Ws& ws) { return dump_file(ws); }

void sup_syser(Ws& ws) {
  if (ws.task && ws.task->syser_hook) ws.task->syser_hook(ws);
  write_dump(ws);
  msgout("system error\r", ws);
  sup_clear(ws);
}

}  // namespace zolt
