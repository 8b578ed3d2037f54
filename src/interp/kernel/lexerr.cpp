// Lexical errors and their display.
#include "interp/kernel/lexerr.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/tferror.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

// Ends the tokenising of a line in error. The reporters below record the error and pass through
// report into ercrt, which closes and frees the half-built line, prints the message and the echo,
// and leaves by throwing LexResume, so no statement after such a call runs. ercrt takes the error
// from errnum, which must therefore be set before it is called.
const uint8_t _carrat[4] = {3, 10, 41, 13};

namespace {

constexpr uint32_t kOpenSize16 = 23;  // size of a line not yet closed
constexpr uint32_t kOpenSize32 = 27;

[[noreturn]] void report(int n, uint16_t major, uint16_t minor, int32_t textpos, wsoff tokcur,
                         Ws& ws) {
  ws[errnum] = uint16_t(n);
  set_qet(ws, major, minor);
  ws[qen] = uint32_t(_ertabn[n / 4]);
  ercrt(textpos, tokcur, ws);
}

}  // namespace

void ercrt(int32_t textpos, wsoff tokcur, Ws& ws) {
  // Close the line being built at the token cursor, so that freeing it walks
  // only whole statements.
  const wsoff line = ws[lastline];
  if (line != 0 && tokcur != 0) {
    const uint32_t size = ws.u32(line + 4);
    // Closing rounds the size up to a multiple of 4, so a line closed here cannot match 23 or 27 a
    // second time.
    if (size == kOpenSize16 || size == kOpenSize32) {
      ws.w16(tokcur, 0);
      // The 2 covers the zero halfword just written: with the cursor 21 bytes into the line, 21 +
      // 2 rounds up to 24 and the heap then ends at line + 28.
      const uint32_t closed = (tokcur + 2 - line + 3) & ~3u;
      ws.w32(line + 4, closed);
      ws[heaptop] = line + closed + 4;
      fxnms(ws);
    }
  }
  clrkil(ws);

  const uint16_t is = ws[istate];
  const bool trapped = ws[trapst] != 0;
  // Under IS_COPY the message shows even when one of the other two bits is set, though the echo
  // below is then left out.
  const bool quiet = !(is & IS_COPY) && (is & (IS_NADECL | IS_CAPTURE));
  if (!trapped && !quiet) {
    ws[istate] |= IS_REPORTED;
    crlm(0, ws);
    for (char c : _ertab[ws[errnum] / 4]) cdisp(uint8_t(c), ws);
    ptcr(ws);
    ws[istate] &= uint16_t(~IS_REPORTED);
  }
  constexpr uint16_t kNoEcho = IS_COPY | IS_OVERFLOW | IS_NADECL | IS_CAPTURE | IS_XEQ;
  const uint8_t* src = ws.task ? ws.task->lexsrc : nullptr;
  if (textpos > 0 && src != nullptr && !(is & kNoEcho) && !trapped) {
    ldprt(src, uint32_t(textpos), ws);
    erprt(_carrat, ws);
  }

  if (ws[istate] & IS_DEFN)
    ws[dfnstate] &= uint16_t(~0x008A);
  else
    ws[dfnstate] = 0;
  if (ws[eflags] & 0x20) tf_error(ws[errnum], ws);
  throw LexResume{1};
}

void limit(int32_t textpos, wsoff tokcur, Ws& ws) { report(E_LIMIT, 1, 13, textpos, tokcur, ws); }
void wsfull(int32_t textpos, wsoff tokcur, Ws& ws) { report(E_WSFULL, 1, 3, textpos, tokcur, ws); }
void symtfl(int32_t textpos, wsoff tokcur, Ws& ws) { report(E_SYMFULL, 1, 4, textpos, tokcur, ws); }
void dfn1er(int32_t textpos, wsoff tokcur, Ws& ws) { report(E_DEFN, 0, 2, textpos, tokcur, ws); }

}  // namespace zolt
