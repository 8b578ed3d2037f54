// The system-command dispatcher. Minimal for now: of the commands only )OFF
// and )CLEAR are built; every other command word is an unknown one
// (INCORRECT COMMAND, result 12).
#include "interp/workspace/syscmd.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/tokeniser.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

using namespace wsf;

void display_error(int code, Ws& ws) {
  // The command's error is the line's error, as a lexical error is: its
  // number, ⎕ET and ⎕EN are set. In executed text it is reported by the
  // error report of the line that executed it (and taken by ⎕EA or ⎕EC).
  ws[errnum] = uint16_t(code);
  set_qet(ws, 0, 1);
  ws[qen] = uint32_t(_ertabn[(code / 4) % kErrCount]);
  if (ws[istate] & IS_XEQ) return;
  ws[istate] |= IS_REPORTED;
  crlm(0, ws);
  for (char c : _ertab[(code / 4) % kErrCount]) cdisp(uint8_t(c), ws);
  ptcr(ws);
  ws[istate] &= uint16_t(~IS_REPORTED);
}

int syscmd(const uint8_t* text, uint32_t len, Ws& ws) {
  uint8_t c;
  getchr(c, len, text);  // the )
  if (skipsp(len, text)) {
    sixsp(ws);
    return 8;
  }
  // The command word, its letters compared without their case bit.
  std::basic_string<uint8_t> word;
  while (len > 0 && *text != 32 && *text != 137) {
    word.push_back(uint8_t(*text & 0x7f));
    ++text;
    --len;
  }
  const bool rest_blank = skipsp(len, text) != 0;
  auto is = [&](std::string_view w) {
    return rest_blank && word == std::basic_string<uint8_t>(w.begin(), w.end());
  };
  if (is("off")) {
    siclr(ws);
    kill_syscmd_output(ws);
    sup_off(ws);
  }
  if (is("clear")) {
    siclr(ws);
    kill_syscmd_output(ws);
    sup_clear(ws);
  }
  display_error(E_INCORRECT, ws);
  return 12;
}

}  // namespace zolt
