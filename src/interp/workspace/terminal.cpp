// Supervisor calls for the terminal: character and message output.
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

void sup_csend(uint8_t ch, Ws& ws) {
  if (ws.task && ws.task->csend) ws.task->csend(ch);
  if (ch == 13)
    ws[wsf::outcol] = 0;
  else if (ch > 15)
    ws[wsf::outcol] += 1;
}

void msgout(std::basic_string_view<uint8_t> text, Ws& ws) {
  const uint16_t saved = ws[wsf::istate];
  ws[wsf::istate] |= IS_REPORTED;
  for (uint8_t c : text) sup_csend(c, ws);
  ws[wsf::istate] = uint16_t((ws[wsf::istate] & ~IS_REPORTED) | (saved & IS_REPORTED));
}

void msgout(std::string_view ascii, Ws& ws) {
  msgout(std::basic_string_view<uint8_t>(reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size()), ws);
}

}  // namespace zolt
