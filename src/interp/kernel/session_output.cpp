// Session character output: column keeping, folding at ⎕PW, capture.
#include "interp/kernel/session_output.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kQuote = 75;
}  // namespace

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
    ws[outcol] = 0;
    ws[outlines] += 1;
  }
  const int32_t pw = fold_width(ws);
  if (!(ws[dflags] & DF_NOFOLD) && pw != 0 && pw <= ws[outcol]) cdispo(ws);
  cdispt(c, ws);
}

void ldprt(const uint8_t* text, uint32_t n, Ws& ws) {
  for (uint32_t i = 0; i < n; i++) cdisp(text[i], ws);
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
