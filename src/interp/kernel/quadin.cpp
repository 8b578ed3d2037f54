// Quad input. A reference of ⎕ opens an input level (a state-indicator
// frame like an execute's) and runs the line typed after the ⎕: prompt there
// with the ordinary parser; its value goes back to the waiting expression.
// Errors in the typed line are reported and the prompt comes back at the same
// level. A reference of ⍞ reads one line of characters at once, led by what
// the current output line shows (the prompt left open by ⍞ output).
#include "interp/kernel/quadin.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/defn.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;

// The evaluated-input prompt, counted: ⎕, : and a line end.
constexpr uint8_t _wsqdtx[4] = {3, 76, 62, 13};

}  // namespace

int do_quadin(int state, Ws& ws) {
  for (;;) {
    // 1. A prompt is not due inside execute.
    if (ws[istate] & IS_XEQ) error_et(E_DOMAIN, 5, 4, ws);
    // After an input level ended without a value, the statement that
    // referenced ⎕ is abandoned: its line and stack entries go.
    if (state == PS_EOL) {
      clrstk(0, ws);
      free_curline(ws);
      state = PS_BEGIN;
    }
    // 2. No input level: the parser run ends. A function whose line was
    // abandoned so stays suspended there.
    if (!(ws[istate] & IS_EVAL)) {
      ws[istate] |= IS_IMMED;
      return PS_LEAVE;
    }
    // 3. The prompt.
    if (ws[istate] & IS_DEFN) {
      sup_promt(ws);
      cdisp(dfnfmt(ws), ws);
    } else {
      if (ws[outcol] != 0) cdisp(13, ws);
      erprt(_wsqdtx, ws);
      sup_promt(ws);
      sixsp(ws);
    }
    for (;;) {
      // 4. The line; none (an interrupt, or the task ending) leaves the
      // input level and interrupts the expression that referenced ⎕.
      const uint8_t* text;
      uint32_t len;
      // As in the immediate-execution loop: no token of the last line stays
      // while the next is awaited.
      empty_token_register(ws);
      ws[lnflags] = 0;
      if (!sup_lnin(text, len, ws)) {
        uint16_t type;
        wsoff frame;
        quadus(type, frame, ws);
        error_et(E_INTERRUPT, 1, 1, ws);
      }
      // 5. and 6. A tokeniser error has been shown with its caret: the
      // prompt comes again.
      ws[outcol] = 0;
      int m;
      try {
        m = lexcal(text, len, ws);
      } catch (const LexResume&) {
        m = LEX_NOTHING;
      }
      if (m == LEX_LINE) return PS_BEGIN;
      if (m != LEX_BRACKET) break;
    }
  }
}

int xsvref_quad(Ws& ws) {
  // 1.
  if (ws[trapst] & TRAP_EC) error_et(E_VALUE, 3, 2, ws);
  // 2. to 4. The input level.
  ws[istate] &= uint16_t(~IS_ATTN);
  build_si_entry(100, 100, 1, ws);
  const wsoff rec = ws[stktop] - kLocalRecord;
  std::memset(ws.p(rec), 0xff, kLocalRecord);
  ws[stktop] = rec;
  ws[curfn] = 65535;
  ws[fnstate] = (ws[fnstate] & 0x00ffffffu) | uint32_t(kEvalFrameKind) << 24;
  ws[istate] = uint16_t((ws[istate] | IS_EVAL | IS_IMMED) & ~(IS_XEQ | IS_PARSING | IS_NOSTOP));
  ws[lnkind] = XK_QUADIN;
  // 5.
  return do_quadin(PS_BEGIN, ws);
}

int xsvref_qquad(Ws& ws) {
  // 1. The state is kept aside while the line is read; it comes back also
  // when the read fails, so that no error leaves character input marked.
  const uint16_t kept = uint16_t(ws[istate] & ~IS_ATTN);
  ws[istate] = uint16_t((kept | IS_QQIN) & ~IS_PARSING);
  auto fail = [&ws, kept](int n, uint16_t major, uint16_t minor) {
    ws[istate] = kept;
    error_et(n, major, minor, ws);
  };
  // 2. Room for the line in the free space.
  gcol(ws);
  const int64_t gap = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (gap <= 129) fail(E_WSFULL, 1, 3);
  const int64_t room = std::min(gap - 130, kMaxQqLine);
  if (ws[outcol] >= room) fail(E_WSFULL, 1, 3);
  // 3. The line, 16 bytes above the heap top.
  const wsoff o = ws[heaptop];
  uint32_t n = uint32_t(room);
  if (!sup_qtqdi(n, ws.p(o + 16), ws)) fail(E_INTERRUPT, 1, 1);
  // The reply ended the prompt's line.
  ws[outcol] = 0;
  // 4. One character is a scalar, any other count a vector.
  const uint32_t rank = n == 1 ? 0 : 1;
  if (rank == 0) ws.w8(o + obj::dims, ws.u8(o + 16));
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w8(o + obj::type, T_CHR);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(4 * rank));
  if (rank == 1) ws.w32(o + obj::dims, n);
  adopt_at_heaptop(obj::dims + 4 * rank + n, REG, ws);
  ws[istate] = kept;
  return PS_PUSH;
}

}  // namespace zolt
