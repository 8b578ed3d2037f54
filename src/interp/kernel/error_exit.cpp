// The central error exit: building ⎕EM, handing the error to a trap, leaving
// locked functions, reporting it, and returning to the prompt.
#include <algorithm>
#include <cstring>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/quadin.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/tferror.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kXeqMark = 24;  // ⍎, before messages of errors inside execute
constexpr uint8_t kCaret = 41;
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;

bool at_immediate(const Ws& ws) { return ws[istate] & IS_IMMED; }

// Leaves every execute level: the levels' stacks, lines and frames.
void leave_execute_levels(Ws& ws) {
  while (ws[istate] & IS_XEQ) {
    clrstk(0, ws);
    free_curline(ws);
    uint16_t type;
    wsoff frame;
    quadus(type, frame, ws);
  }
}

// The three lines of ⎕EM, written through the session output.
void write_em_lines(int n, int mlen, wsoff mtext, Ws& ws) {
  bool wrote = false;
  if (ws[sflags] & 0x02) {
    ws[sflags] &= uint8_t(~0x02);
    errpex(0, ws);
    if (mlen > kMsgBufLen && ws.task) {
      const auto& m = ws.task->long_message;
      ldprt(m.data(), uint32_t(m.size()), ws);
    } else if (mlen > 0) {
      // The text is copied out first: the capture writes into free space only.
      uint8_t text[kMsgBufLen];
      const int k = std::min(mlen, kMsgBufLen);
      std::memcpy(text, ws.p(mtext), size_t(k));
      ldprt(text, uint32_t(k), ws);
    }
    wrote = true;
  } else if (n > 0 && !(n == E_INTERRUPT && ws[curline] == 0)) {
    errpex(0, ws);
    const std::string_view msg = n < 4 * kErrCount ? _ertab[n / 4] : _ertab[E_UNKNOWN / 4];
    ldprt(reinterpret_cast<const uint8_t*>(msg.data()), uint32_t(msg.size()), ws);
    wrote = true;
  }
  if (wrote) ptcr(ws);
  // The indent or the function-and-line prefix is written also without a
  // current line: an interrupt taken between two lines of a function shows
  // where the function stopped.
  err_linenum(0, ws);
  if (ws[curline] == 0) return;
  print_clin(ws);
  const int16_t c = ws[markcol];
  if (c > 0) {
    for (int i = 0; i < c; i++) pspace(ws);
    cdisp(kCaret, ws);
  }
}

// ⎕EM on the session. Its last line, when it is blanks and a caret, marks
// a character of the echoed line before it; where that line folds at ⎕PW,
// the caret line comes right after the part of the line that holds the
// character, in the column that part shows it at, and the rest of the line
// follows on a continuation line: the caret stands under its character.
void show_em(wsoff em, Ws& ws) {
  const uint32_t n = obj_rank(ws, em) == 1 ? obj_dim(ws, em, 0) : 0;
  const wsoff data = obj_data(ws, em);
  auto at = [&](uint32_t i) { return ws.u8(data + i); };
  // The caret line: from `last` to the end.
  uint32_t last = n;
  while (last > 0 && at(last - 1) != kCR) --last;
  bool caret_line = last > 0 && n > last + 1 && at(n - 1) == kCaret;
  for (uint32_t i = last; caret_line && i + 1 < n; i++) caret_line = at(i) == kBlank;
  const int32_t pw = fold_width(ws);
  if (!caret_line || pw == 0) {
    exprn(em, ws);
    return;
  }
  const uint32_t caret = n - 1 - last;
  // The echoed line: from `start` to the line end before the caret line.
  uint32_t start = last - 1;
  while (start > 0 && at(start - 1) != kCR) --start;
  const uint32_t length = last - 1 - start;
  if (length <= uint32_t(pw) || caret > length) {
    exprn(em, ws);
    return;
  }
  auto fold_due = [&] { return !(ws[dflags] & DF_NOFOLD) && pw <= ws[outcol]; };
  auto put_caret = [&](int column) {
    ptcr(ws);
    for (int i = 0; i < column; i++) pspace(ws);
    cdisp(kCaret, ws);
  };
  if (start > 0) exvec2(start, T_CHR, data, ws);
  int column = 0;  // where the marked character shows
  bool marked = false, shown = false;
  for (uint32_t i = 0; i < length; i++) {
    if (!exvac(ws)) return;
    if (fold_due() && marked && !shown) {
      put_caret(column);
      ptcr(ws);
      sixsp(ws);
      shown = true;
    }
    if (i == caret) {
      column = fold_due() ? 6 : ws[outcol];
      marked = true;
    }
    cdisp(cond_suppress_control_chars(at(start + i), ws), ws);
  }
  if (!marked) column = fold_due() ? 6 : ws[outcol];
  if (!shown) put_caret(column);
}

// make_em with the output column set to 0 during the call.
wsoff build_em(int n, int mlen, wsoff mtext, Ws& ws) {
  const int16_t col = ws[outcol];
  ws[outcol] = 0;
  const wsoff em = make_em(n, mlen, mtext, ws);
  ws[outcol] = col;
  return em;
}

}  // namespace

int errpex(int x, Ws& ws) {
  if ((ws[istate] & IS_XEQ) && !(ws[trapst] & (TRAP_EA | TRAP_EC))) {
    cdisp(kXeqMark, ws);
    pspace(ws);
    return 32;
  }
  return x;
}

int err_linenum(int y, Ws& ws) {
  ws[outlines] = 0;
  if (at_immediate(ws))
    sixsp(ws);
  else
    fnsub(ws);
  return y;
}

void print_clin(Ws& ws) {
  ws[outsel] = 0;
  ws[markcol] = ws[outcol];
  ldis(ws[curline], ws);
}

void fnsub(Ws& ws) {
  crlm(0, ws);
  const wsoff end = fmtnam(ws[curfn], ws);
  ldprt(ws.p(fmtbuf + 2), uint32_t(end - (fmtbuf + 2)), ws);
  cdisp(59, ws);
  fmtint(ws[curlno], ws);
  ldprt(ws.p(fmtbuf + 2), ws.u16(fmtbuf), ws);
  cdisp(39, ws);
  pspace(ws);
}

wsoff make_em(int n, int mlen, wsoff mtext, Ws& ws) {
  sup_attn(0, ws);
  gcol(ws);
  const uint8_t saved_sflags = ws[sflags];
  const wsoff text = ws[heaptop] + 16;
  ws[dflags] = uint8_t((ws[dflags] | 0x04 | 0x20) & ~0x03);
  ws[capptr] = text;
  write_em_lines(n, mlen, mtext, ws);
  wsoff em = 0;
  if (ws[dflags] & 0x02) {
    // No room: the report goes to the session instead, without an object.
    ws[dflags] = uint8_t(ws[dflags] & ~0x06);
    ws[sflags] = saved_sflags;
    ws[outcol] = 0;
    write_em_lines(n, mlen, mtext, ws);
    crlm(0, ws);  // the column is forgotten below: the report ends its line here
  } else {
    const wsoff o = ws[heaptop];
    keep_written_text(o, ws[capptr] - text, ws);
    kill_dead_man(ws);
    ws[deadman] = o;
    set_owner(ws, o, deadman.off, OWN_WORD);
    em = o;
  }
  ws[outcol] = 0;
  ws[dflags] &= uint8_t(~0x26);
  sup_attn(ws[atnset], ws);
  return em;
}

void errorl(int n, int mlen, int nl, wsoff mtext, Ws& ws) {
  for (;;) {
    // 1. Also the ⎕EC call flag: a ⎕EC refused before its level opened
    // must not make the next ⍎ or ⎕EA switch attention off.
    ws[istate] &= uint16_t(~(IS_NUMFMT | IS_PARSING));
    ws[eflags2] &= uint8_t(~0x03);
    ws[xeqcall] = 0;
    // 2. A transfer form being fixed takes the error.
    if (ws[eflags] & 0x20) tf_error(n, ws);
    // 3. A trap inside execute or a defined function: ⎕EA, ⎕EC or a ⎕ERX
    // line (the attention and ⎕TF bits alone trap nothing).
    if ((ws[trapst] & (TRAP_EA | TRAP_EC | TRAP_LINE)) != 0 && ((ws[istate] & IS_XEQ) || !at_immediate(ws))) {
      build_em(n, mlen, mtext, ws);
      if (ws[trapst] & TRAP_EA) {
        qea_left(ws);
        resume_apl(2, ws);
      }
      if (ws[trapst] & TRAP_EC) {
        quadec_0(ws);
        if (ws[trapst] & TRAP_TF) {
          ws[trapst] &= ~uint32_t(TRAP_TF);
          resume_apl(sftf2_resume(EC_ERROR, ws), ws);
        }
        resume_apl(2, ws);
      }
      leave_execute_levels(ws);
      free_curline(ws);
      clrstk(0, ws);
      ws[istate] &= uint16_t(~(IS_IMMED | IS_REPORTED));
      ws[curlno] = int32_t(ws[trapst] & TRAP_LINE) - 1;
      resume_apl(12, ws);
    }
    // 4.
    if (!(ws[istate] & IS_NOSTOP)) break;
    // 5. A locked function: the error is raised again in its caller. What
    // its failing line left on the stack goes first: those entries lie below
    // the frame and are out of reach once it is popped.
    leave_execute_levels(ws);
    free_curline(ws);
    clrstk(0, ws);
    xfnclr(ws);
    kill_dead_man(ws);
    ws[errlno] = uint16_t(ws[curlno] & 0xffff);
    if ((nl >= 0 && nl <= 3) || nl == E_INTERRUPT) {
      n = nl;
    } else {
      n = E_DOMAIN;
      set_qet(ws, 5, 4);
      ws[qen] = uint32_t(_ertabn[E_DOMAIN / 4]);
    }
    ws[errnum] = uint16_t(n);
  }

  // 6. Report.
  if (!at_immediate(ws)) ws[errtok] = uint16_t(ws[tokcnt]);
  ws[dflags] = 0;
  ws[xflags] = 0;
  if (!(ws[istate] & IS_REPORTED)) {
    ws[istate] |= IS_REPORTED;
    const wsoff em = build_em(n, mlen, mtext, ws);
    bool taken = false;
    const bool immediate_only =
        at_immediate(ws) && (!(ws[istate] & IS_XEQ) || ws[curlno] == 0);
    if (!immediate_only && em != 0) {
      const uint32_t sym = ws[curfn] == 65535 ? 0 : 8u * ws[curfn];
      taken = sup_break(sym, ws[curlno], 2, em, ws) != 0;
    }
    if (!taken) {
      // The report is the session's, not a system command's output: one
      // that an executed command's capture holds goes out first, one that
      // a ⍎ captures for its result is dropped with it.
      kill_syscmd_output(ws);
      crlm(0, ws);
      // An interrupt that comes while an interrupt is reported (the second
      // of the two Ctrl-Cs that stop a line, or one typed ahead of the next
      // line) stops nothing more: it waits for the prompt, and the report
      // that says what stopped is shown.
      if (n != E_INTERRUPT) atntrp(ws);
      // The report is shown whole and its line ended: one taken in the
      // middle of it would leave for the prompt with the line open, and the
      // line typed next would be read as the rest of the report's.
      HeldInterrupts held(ws);
      if (em != 0) show_em(ws[deadman], ws);
      crlm(0, ws);
    }
  }
  // 7.
  crlm(0, ws);
  free_curline(ws);
  clrstk(0, ws);
  error5(ws);
}

void error5(Ws& ws) {
  ws[istate] &= uint16_t(~IS_REPORTED);
  if (ws[istate] & IS_XEQ) xeqer(ws);
  if (ws[istate] & IS_EVAL) resume_apl(do_quadin(13, ws), ws);
  ws[istate] |= IS_IMMED;
  ws[lnflags] = 0;
  ws[istate] &= uint16_t(~IS_EXEC);
  crlm(0, ws);
  resume_apl(18, ws);
}

}  // namespace zolt
