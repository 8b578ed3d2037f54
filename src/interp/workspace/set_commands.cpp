// The setting and utility commands: )ORIGIN )DIGITS )WIDTH )TABS )TIME )EDIT
// )DISPLAY )HOST.
#include <algorithm>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/display_bridge.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/time_format.h"

namespace zolt {

using namespace wsf;

namespace {

// A setting held in a system variable's value word, with the range the
// command accepts.
struct Setting {
  SysVar var;
  uint32_t lo, hi;
};
constexpr Setting kOrigin{SV_IO, 0, 1};
constexpr Setting kDigits{SV_PP, 1, 15};
constexpr Setting kWidth{SV_PW, 40, 390};

uint32_t setting_value(const Setting& s, Ws& ws) { return uint32_t(sysvar_value(ws, s.var)) & 0xFFFF; }

int show_setting(const Setting& s, Ws& ws) {
  crlm(0, ws);
  cmpise(setting_value(s, ws), ws);
  ptcr(ws);
  return kCmdDone;
}

int change_setting(const Setting& s, uint32_t n, Ws& ws) {
  if (n < s.lo || n > s.hi) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  crlm(0, ws);
  cmpwse(setting_value(s, ws), ws);
  ptcr(ws);
  ws.w32(sysvar_entry(s.var) + se::value, n);
  return kCmdDone;
}

// The tab table in the task header.
uint8_t* tab_table(Ws& ws) { return ws.p(sup_tabs(ws)); }

bool tab_set(const uint8_t* t, int32_t p) {
  uint32_t w;
  std::memcpy(&w, t + tabs::map + 4 * ((p - 1) / 32), 4);
  return (w >> ((p - 1) % 32)) & 1;
}

void ctabst(int32_t p, uint8_t* t) {
  if (p < 1 || p > tabs::kPositions) return;
  uint32_t w;
  uint8_t* word = t + tabs::map + 4 * ((p - 1) / 32);
  std::memcpy(&w, word, 4);
  w |= 1u << ((p - 1) % 32);
  std::memcpy(word, &w, 4);
  t[tabs::flag] = 1;
}

// Prints the stops: "not set", or each set position and a blank, a new line
// before a number whose blank would pass ⎕PW; then ends the line.
void ctabpt(Ws& ws) {
  const uint8_t* t = tab_table(ws);
  if (t[tabs::flag] == 0) {
    cmd_text("not set", ws);
    ptcr(ws);
    return;
  }
  const int32_t pw = qpw(ws);
  for (int32_t p = 1; p <= tabs::kPositions; p++) {
    if (!tab_set(t, p)) continue;
    const int32_t w = p >= 100 ? 3 : p >= 10 ? 2 : 1;
    // The number and its blank stay on one line.
    if (pw > 0 && int32_t(ws[outcol]) + w + 1 > pw) ptcr(ws);
    print_int_no0(uint32_t(p), ws);
    pspace(ws);
  }
  ptcr(ws);
}

// Reports an editor error (also under a trap: in executed text it is the
// message ⎕EA and ⎕EC take); 12 with an argument, 0 without.
int edit_result(int e, bool with_arg, Ws& ws) {
  if ((e & 0xFFFF) == 0) return kCmdDone;
  report_line("error in )edit> ", e & 0xFFFF, ws);
  cmd_failed(ws);
  // In executed text the refusal is the text's error, with or without a
  // name, as every refusal is.
  return with_arg || (ws[istate] & IS_XEQ) ? kCmdFailed : kCmdDone;
}

int failed_with(int code, Ws& ws) {
  display_error(code, ws);
  return cmd_failed(ws);
}

}  // namespace

int corig_no_args(uint16_t, Ws& ws) { return show_setting(kOrigin, ws); }
int corig_args(uint32_t n, uint16_t, Ws& ws) { return change_setting(kOrigin, n, ws); }
int cdigi_no_args(uint16_t, Ws& ws) { return show_setting(kDigits, ws); }
int cdigi_args(uint32_t n, uint16_t, Ws& ws) { return change_setting(kDigits, n, ws); }
int cwidt_no_args(uint16_t, Ws& ws) { return show_setting(kWidth, ws); }

int cwidt_args(uint32_t n, uint16_t, Ws& ws) {
  const int r = change_setting(kWidth, n, ws);
  if (r == kCmdDone) sup_qpw(int16_t(n), ws);
  return r;
}

int ctab_no_args(uint16_t, Ws& ws) {
  crlm(0, ws);
  cmd_text("are ", ws);
  ctabpt(ws);
  return kCmdDone;
}

int ctab_args(const uint8_t* text, uint32_t len, bool several, uint32_t first, uint16_t, Ws& ws) {
  sup_attn(0, ws);
  crlm(0, ws);
  cmd_text("were ", ws);
  ctabpt(ws);
  sup_attn(int16_t(ws[atnset]), ws);
  uint8_t* t = tab_table(ws);
  if (!several) {
    if (first >= 1 && first <= uint32_t(tabs::kPositions))
      for (uint32_t p = first; p <= uint32_t(tabs::kPositions); p += first) ctabst(int32_t(p), t);
    return kCmdDone;
  }
  for (;;) {
    if (skipsp(len, text)) return kCmdDone;
    uint8_t ch;
    int32_t n;
    if (!cgnum(ch, n, len, text)) return failed_with(E_INCORRECT, ws);
    ctabst(n, t);
  }
}

int ctime_no_args(uint16_t, Ws& ws) {
  stamp_now(ws);
  return kCmdDone;
}

int cedit_no_args(uint16_t, Ws& ws) {
  const uint32_t keep = ws[tfword];
  const int e = sup_fse(nullptr, 0, 0, ws);
  ws[tfword] = keep;
  return edit_result(e, false, ws);
}

int cedit_args(uint16_t, Ws& ws) {
  const int32_t kind = ws[cmd::aplnum];
  if (kind < 0 || kind > 2) return failed_with(E_INCORRECT, ws);
  const uint32_t keep = ws[tfword];
  const int e = sup_fse(ws.p(cmd::aplname), ws[cmd::aplnamelen], kind, ws);
  ws[tfword] = keep;
  return edit_result(e, true, ws);
}

int cdisplay_args(uint32_t namelen, uint16_t, Ws& ws) {
  force_gcol(ws);
  wsoff freeslot, entry;
  if (symfnd(freeslot, entry, namelen, ws) != 0) return failed_with(E_VALUE, ws);
  const wsoff e = symabs(entry);
  const uint8_t kind = ws.u8(e + se::kind) & 0x7f;
  if (kind == K_NOVALUE || (kind == K_VAR && ws.u32(e + se::value) == 0)) return failed_with(E_VALUE, ws);
  if (kind != K_VAR) return failed_with(E_DOMAIN, ws);
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (room <= 99) return failed_with(E_WSFULL, ws);
  const wsoff buf = ws[heaptop];
  const int code = get_apl_display(ws.u32(e + se::value), buf, uint32_t(room - 100), ws);
  if (code != 0) return failed_with(code, ws);
  if (ws.u8(buf + obj::type) != T_CHR || ws.u16(buf + obj::rank4) != 8) return failed_with(E_INCORRECT, ws);
  const uint32_t rows = ws.u32(buf + obj::dims), cols = ws.u32(buf + obj::dims + 4);
  if (cols == 0) return kCmdDone;
  crlm(0, ws);
  for (uint32_t r = 0; r < rows; r++) {
    ldprt(ws.p(buf + obj::dims + 8 + r * cols), cols, ws);
    ptcr(ws);
  }
  return kCmdDone;
}

int chost_any_args(const uint8_t* text, uint32_t len, uint16_t, Ws& ws) {
  force_gcol(ws);
  skipsp(len, text);
  constexpr uint32_t kGuard = 0xABADBABE;
  ws.w32(cmd::scratch, kGuard);
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  const int r = sup_host(text, len, ws.p(ws[heaptop]), int32_t(std::clamp<int64_t>(room, 0, INT32_MAX)), ws);
  if (ws.u32(cmd::scratch) != kGuard) {
    report_line("cannot restart apl _ workspace corrupted", -1, ws);
    sup_dl(5000, ws);
    sup_off(ws);
  }
  // Host commands refused (a server's client that does not run them) are
  // NONCE ERROR, an error of executed text as every refusal is.
  if (r == E_NONCE) return failed_with(E_NONCE, ws);
  return r == 0 ? kCmdDone : cmd_failed(ws);
}

}  // namespace zolt
