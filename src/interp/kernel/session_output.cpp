// Session character output: column keeping, folding at ⎕PW, capture.
#include "interp/kernel/session_output.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kQuote = 75;

bool in_run(const Ws& ws) { return ws.task != nullptr && ws.task->out_runs != 0; }

// How many characters of a run may go to the session now (at least one),
// polling attention first when the allowance is used up.
uint32_t run_allowance(Ws& ws) {
  TaskState& t = *ws.task;
  if (t.out_unpolled == 0) {
    atntrp(ws);
    t.out_unpolled = OutputRun::kRunPoll;
  }
  return t.out_unpolled;
}

// The first k characters of a text, k as large as cdisp would take them
// each the same plain way: stored into the capture, or sent to the session
// within a run before the next fold. Returns k, 0 when the first character
// needs cdisp itself.
uint32_t cdisp_stretch(const uint8_t* text, uint32_t n, Ws& ws) {
  if (ws[istate] & IS_CAPTURE) {
    const bool quote2 = ws[dflags] & DF_QUOTE2;
    uint32_t k = 0;
    while (k < n && text[k] != kCR && !(quote2 && text[k] == kQuote)) k++;
    const wsoff p = ws[capptr];
    if (k == 0 || uint64_t(p) + k + 100 > ws[stktop]) return 0;
    std::memmove(ws.p(p), text, k);
    ws[capptr] = p + k;
    ws[outcol] += int16_t(k);
    return k;
  }
  if (!in_run(ws) || (ws[dflags] & (DF_COUNT | DF_ONELINE | DF_BUFFER))) return 0;
  uint32_t k = 0;
  while (k < n && text[k] >= 32 && text[k] < 128) k++;
  if (k == 0) return 0;
  const int32_t pw = fold_width(ws);
  if (!(ws[dflags] & DF_NOFOLD) && pw != 0) {
    const int32_t col = ws[outcol];
    if (pw <= col) return 0;  // the fold comes first
    k = uint32_t(std::min<int64_t>(k, int64_t(pw) - col));
  }
  k = std::min(k, run_allowance(ws));
  if (!sup_sndrun(text, k, ws)) {  // an interrupt came: the next character polls
    ws.task->out_unpolled = 0;
    return 0;
  }
  ws.task->out_unpolled -= k;
  return k;
}
}  // namespace

OutputRun::OutputRun(Ws& ws) : task_(fast_paths.output ? ws.task : nullptr) {
  if (task_ && task_->out_runs++ == 0) task_->out_unpolled = 0;
}

OutputRun::~OutputRun() {
  if (task_) task_->out_runs--;
}

const uint8_t _sixspt[7] = {6, 32, 32, 32, 32, 32, 32};

// The 16-bit value ⎕PW itself reports.
int32_t qpw(const Ws& ws) { return sysvar_value(ws, SV_PW); }

int32_t fold_width(const Ws& ws) {
  const int32_t pw = qpw(ws);
  return pw > 6 ? pw : 0;
}

bool cdisp_store(uint8_t c, Ws& ws) {
  const wsoff p = ws[capptr];
  const bool twice = c == kQuote && (ws[dflags] & DF_QUOTE2);
  const uint64_t next = uint64_t(p) + (twice ? 2 : 1);
  if (next + 100 > ws[stktop]) return false;
  ws.w8(p, c);
  if (twice) ws.w8(p + 1, c);
  ws[capptr] = uint32_t(next);
  if (c == kCR)
    ws[outcol] = 0;
  else
    ws[outcol] += 1;
  return true;
}

void cdispt(uint8_t c, Ws& ws) {
  const uint8_t df = ws[dflags];
  if ((df & DF_COUNT) || ((df & DF_ONELINE) && int16_t(ws[outlines].get()) != ws[outsel])) {
    sup_logch(c, ws);
    return;
  }
  if (!(df & DF_BUFFER)) {
    if (in_run(ws)) {
      run_allowance(ws);
      ws.task->out_unpolled--;
      if (sup_snd1c_run(c, ws)) return;
      ws.task->out_unpolled = 0;  // an interrupt came: poll as each character does
    }
    sup_snd1c(c, ws);
    return;
  }
  if (!cdisp_store(c, ws)) {
    ws[outcol] = 0;
    ws[dflags] |= DF_OVERFLOW;
    ws[istate] |= IS_OVERFLOW;
  }
}

void cdispo(Ws& ws) {
  ws[outlines] += 1;
  cdispt(kCR, ws);
  erprt(_sixspt, ws);
}

void cdisp(uint8_t c, Ws& ws) {
  if (ws[istate] & IS_CAPTURE) {
    if (c == kCR) {
      ws[outcol] = 0;
      ws[outlines] += 1;
      return;
    }
    if (!cdisp_store(c, ws)) {
      ws[outcol] = 0;
      ws[dflags] |= DF_OVERFLOW;
      ws[istate] |= IS_OVERFLOW;
      if (!(ws[istate] & IS_COPY) && !(ws[dflags] & DF_BUFFER)) {
        ws[istate] &= uint16_t(~(IS_CAPTURE | IS_OVERFLOW));
        xwsfll(ws);
      }
    }
    return;
  }
  if (c == 1) return;
  if (c == kCR) {
    // The column goes back to 0 once the line end has gone: the poll made
    // before it may stop the output first, and the line is then still open
    // (an interrupt ends it before the prompt).
    ws[outlines] += 1;
    cdispt(c, ws);
    ws[outcol] = 0;
    return;
  }
  const int32_t pw = fold_width(ws);
  if (!(ws[dflags] & DF_NOFOLD) && pw != 0 && pw <= ws[outcol]) cdispo(ws);
  cdispt(c, ws);
}

void ldprt(const uint8_t* text, uint32_t n, Ws& ws) {
  OutputRun run(ws);
  for (uint32_t i = 0; i < n;) {
    const uint32_t k = fast_paths.output ? cdisp_stretch(text + i, n - i, ws) : 0;
    if (k != 0)
      i += k;
    else
      cdisp(text[i++], ws);
  }
}

void ldprt_laid_out(const uint8_t* text, uint32_t n, Ws& ws) {
  // The fold is switched back as it was however the output ends (an
  // interrupt leaves through the error exit).
  struct Unfolded {
    Ws& ws;
    const bool was;
    explicit Unfolded(Ws& w) : ws(w), was(w[dflags] & DF_NOFOLD) { ws[dflags] |= DF_NOFOLD; }
    ~Unfolded() {
      if (!was) ws[dflags] &= uint8_t(~DF_NOFOLD);
    }
  } unfolded(ws);
  ldprt(text, n, ws);
}

const uint8_t* erprt(const uint8_t* counted, Ws& ws) {
  ldprt(counted + 1, counted[0], ws);
  return counted + 1;
}

void sixsp(Ws& ws) { erprt(_sixspt, ws); }
void pspace(Ws& ws) { cdisp(32, ws); }

uint8_t ptcr(Ws& ws) {
  cdisp(kCR, ws);
  return kCR;
}

int crlm(int value, Ws& ws) {
  if (ws[outcol] == 0) return value;
  return ptcr(ws);
}

}  // namespace zolt
