// Work that ending the task would lose.
#include "interp/workspace/unsaved_work.h"

#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/syscmd.h"

namespace zolt {

using namespace wsf;

namespace {

// Whether a user name has a value: a variable, function, operator or group.
bool holds_names(const Ws& ws) {
  const uint32_t n = ws[nsyms];
  for (uint32_t i = 0; i < n; i++) {
    const wsoff e = usersyms + se::SIZE * i;
    if (ws.u8(e + se::namelen) != 0 && ws.u32(e + se::value) != 0) return true;
  }
  return false;
}

// The clear workspace's name: 8 characters with a blank as the sixth
// ("CLEAR WS").
bool clear_identity(Ws& ws) {
  const uint8_t* name = active_name(ws);
  return name[0] == 8 && name[6] == kChBlank;
}

}  // namespace

void note_line_entered(const uint8_t* text, uint32_t len, Ws& ws) {
  if (ws.task == nullptr) return;
  uint32_t i = 0;
  while (i < len && text[i] == kChBlank) i++;
  if (i < len && text[i] == kChPrefix) return;
  ws.task->unsaved = true;
}

void note_workspace_changing(Ws& ws) {
  if (ws.task != nullptr) ws.task->unsaved = true;
}

void note_workspace_saved(Ws& ws) {
  if (ws.task != nullptr) ws.task->unsaved = false;
}

bool work_would_be_lost(Ws& ws) {
  if (ws.u32(ws[sitop]) != 0) return true;
  if (ws.task == nullptr || !ws.task->unsaved) return false;
  return !clear_identity(ws) || holds_names(ws);
}

}  // namespace zolt
