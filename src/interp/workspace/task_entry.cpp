// The task entry `apl` and the supervisor calls that read or set the task
// header.
#include <algorithm>
#include <cstring>

#include "interp/kernel/intent.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

// Lays out the task header in the host area at the front of the caller's block, then starts the
// interpreter on the workspace behind it. The header has to be complete before sup_clear runs, and
// control goes on to intent whether sup_clear returns or throws ParserResume. The calls after it
// read or set single header fields, or pass on to the task's own entry points.
void apl(uint8_t* block, uint64_t size, std::string_view initial_ws, Ws& ws, uint32_t account) {
  // 1. and 2.
  std::memset(block, 0, kHostAreaSize);
  // Header fields are addressed downwards from the base, so it must be set before the first
  // ws.host access.
  ws.base = block + kHostAreaSize;
  // The size is first cut to a multiple of four, so 1000003 counts as 1000000; it must exceed the
  // host area, as the subtraction is unsigned.
  ws.host<uint32_t>(th::wssize) = uint32_t((size & ~uint64_t(3)) - kHostAreaSize);
  set_current_ws(&ws);
  // 3. to 6.
  ws.host<uint32_t>(th::account) = account;
  if (!initial_ws.empty()) ws.host<uint8_t>(th::startflags) |= th::START_LOADWS;
  ws.host<int16_t>(th::promptrepl) = 32;
  ws.host<uint32_t>(th::starttime) = gtime();
  // 7. The names: host texts stay in the task's state, the header keeps
  // their indexes; the shared-file name is copied.
  const TaskNames names = workspace_services().get_names();
  if (ws.task) {
    ws.task->names[0] = names.temp1;
    ws.task->names[1] = names.temp2;
    ws.task->names[2] = names.help_file;
    ws.task->names[3] = names.library[10];
  }
  // The names field is a distance below the base, so subtracting moves upwards: index 1 lands at
  // 9472, four bytes above 9476.
  for (uint32_t i = 0; i < 4; i++) ws.host<uint32_t>(th::names - 4 * i) = i;
  const size_t dlen = std::min<size_t>(names.apl_file.size(), th::kDspaceMax);
  ws.host<uint8_t>(th::dspacename) = uint8_t(dlen);
  std::memcpy(ws.host_p(th::dspacename) + 1, names.apl_file.data(), dlen);
  // 8. The library table: the parent's, or the library folders.
  uint8_t* lib = ws.host_p(th::libtable);
  if (names.parent != nullptr) {
    std::memcpy(lib, names.parent->host_p(th::libtable), th::kLibRows * th::kLibRowLen);
  } else {
    // Rows have no terminator: a shorter folder path is padded with blanks, a longer one is cut at
    // 255 characters.
    std::memset(lib, 32, th::kLibRows * th::kLibRowLen);
    for (uint32_t r = 0; r < th::kLibRows; r++) {
      const std::string& f = names.library[r];
      const size_t n = std::min<size_t>(f.size(), th::kLibRowLen);
      std::memcpy(lib + r * th::kLibRowLen, f.data(), n);
    }
  }
  // 9. and 10.
  std::memcpy(ws.host_p(th::fileext), ".aws", 4);
  const TaskPrefs settings = workspace_services().get_prefs();
  ws.host<int16_t>(th::printwidth) = settings.quad_pw;
  ws.host<uint16_t>(th::timefmt) = settings.time_fmt;
  ws.host<int32_t>(th::usernum) = settings.id;
  ws.host<uint32_t>(th::termtype) = settings.termtype;
  // 11. The clear enters the immediate-execution loop.
  try {
    sup_clear(ws);
  } catch (const ParserResume&) {
  }
  intent(ws);
}

void sup_qpw(int16_t width, Ws& ws) { ws.host<int16_t>(th::printwidth) = width; }
void sup_qpr(int16_t code, Ws& ws) { ws.host<int16_t>(th::promptrepl) = code; }
void sup_settfmt(uint16_t word, Ws& ws) { ws.host<uint16_t>(th::timefmt) = word; }
uint32_t sup_tt(Ws& ws) { return ws.host<uint32_t>(th::termtype); }
uint32_t sup_id(Ws& ws) { return ws.host<uint32_t>(th::account); }
int32_t sup_i29rd(Ws& ws) { return ws.host<int32_t>(th::usernum); }
int sup_ul(Ws& ws) { return user_load(ws); }
wsoff sup_tabs(Ws& /*ws*/) { return th::hostoff(th::tabs); }
wsoff sup_getdspacename(Ws& /*ws*/) { return th::hostoff(th::dspacename); }
int16_t get_qpw(Ws& ws) { return int16_t(sysvar_value(ws, SV_PW)); }

// Keeps the system variable and the header's copy equal, both limited to 40 to 390: a width of 500
// is stored as 390. sup_qpw alone changes just the header.
void set_qpw(int width, Ws& ws) {
  const int16_t w = int16_t(std::clamp(width, 40, 390));
  ws.w32(sysvar_entry(SV_PW) + se::value, uint32_t(uint16_t(w)));
  sup_qpw(w, ws);
}
void sup_off(Ws& ws) { off(ws); }
void sup_new_wsid(Ws& ws) { new_wsid(ws); }

int sup_break(uint32_t sym, int32_t line, int reason, wsoff em, Ws& ws) {
  return function_stopped(sym, line, reason, em, ws);
}

void sup_blot(Ws& /*ws*/) {}
void sup_dupl(Ws& /*ws*/) {}
void sup_sprm(Ws& /*ws*/) {}

}  // namespace zolt
