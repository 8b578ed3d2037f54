// Supervisor calls for the session: character and message output.
#include "interp/kernel/task_state.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

namespace {

// Codes the session takes as controls, not as characters that occupy a
// column: those whose Unicode translation is a control character (0 and the
// codes without a character of their own print as blanks).
constexpr bool is_control(uint8_t c) {
  if (c >= 1 && c <= 6) return true;
  if (c == 8 || c == 10 || c == 13) return true;
  if (c >= 129 && c <= 143) return true;
  return c == 155 || c == 156 || c == 158 || c == 159;
}

}  // namespace

void sup_csend(uint8_t ch, Ws& ws) {
  if (ws.task && ws.task->csend) ws.task->csend(ch);
  if (ch == 13)
    ws[wsf::outcol] = 0;
  else if (!is_control(ch))
    ws[wsf::outcol] += 1;
}

void sup_snd1c(uint8_t ch, Ws& ws) {
  atntrp(ws);
  sup_csend(ch, ws);
}

void sup_logch(uint8_t ch, Ws& ws) {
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
