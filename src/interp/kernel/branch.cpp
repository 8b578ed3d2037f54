// Branching: the dispatch of the branch arrow and the control keywords, the
// branch with a value (a branch to the current line re-runs it in place),
// the niladic branch, branches made inside execute or evaluated input, and
// their trace output.
#include "interp/kernel/branch.h"

#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/loops.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/sctab.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/execute.h"
#include "interp/sysfn/transfer.h"
#include "interp/workspace/attention.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kArrow = 93;  // → in the internal code
constexpr uint8_t kNewLine = 13;
constexpr uint8_t kEcRunning = 4;  // `lnkind` of an execute run by ⎕EC

bool si_empty(const Ws& ws) { return ws.u32(ws[sitop]) == 0; }
bool traced(const Ws& ws) { return ws.u8(ws[curline] + obj::flags) & obj::F_TRACE; }
uint8_t register_class(const Ws& ws) { return ws.u8(tokcls.off) & 0x7f; }

// Re-runs the current line in place: no copy of the line is made.
int rerun_line(Ws& ws) {
  ws[stktop] -= ent::SIZE;
  atntrp(ws);
  ws[stktop] += ent::SIZE;
  if ((ws[istate] & IS_ATTN) && !(ws[istate] & IS_NOSTOP)) {
    // A held interrupt is taken now, outside the line.
    ws[istate] &= uint16_t(~IS_PARSING);
    free_curline(ws);
    atntrp(ws);
    syserr(ws);
  }
  const wsoff line = ws[curline];
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  ws[tokcnt] = 0;
  ws[scstate] = stmt_scstate(line + tl::body, ws);
  ws[linecur] = tl::body + len;
  ws[istate] |= IS_PARSING;
  push_primer(ws);
  return PS_READ;
}

// A branch inside evaluated input: the input ends without a value.
int end_input(Ws& ws) {
  const wsoff e = ws[stktop] - 2 * ent::SIZE;
  ws[stktop] = e;
  set_entry(ws, e, ent::OWNS | SC_VALUE, 1, 0);
  set_entry(ws, e + ent::SIZE, _primer[0], 0, 0);
  return PS_RESULT;
}

// The branch with a value, the arrow on top and its operand below it.
int branch_value(wsoff top, Ws& ws) {
  if (register_class(ws) != SC_LINESTART) synter_badline(ws);
  if (is_primer(1, ws)) return xbrn(ws);
  if (!is_primer(2, ws)) synter_badline(ws);
  const wsoff o = sc_operand_object(top + ent::SIZE, ws);
  const uint32_t rank = obj_rank(ws, o);
  if (rank == 1 && obj_dim(ws, o, 0) == 0) {
    if (xbrtrc(ws)) ldprt(_bri0, sizeof _bri0, ws);
    clrstk(0, ws);
    return PS_NEXTSTMT;
  }
  if (rank > 1) ranker(ws);
  const int32_t n = getint(obj_type(ws, o), obj_data(ws, o), ws);
  clrstk(0, ws);
  if (si_empty(ws)) return PS_EOL;

  if (ws[istate] & IS_EVAL) {
    // Inside execute the branch acts on the line that called it.
    while (ws[istate] & IS_XEQ) {
      const uint8_t kind = ws[lnkind];
      free_curline(ws);
      uint16_t type;
      wsoff frame;
      quadus(type, frame, ws);
      if (kind == kEcRunning) return quadec_4(n, ws);
      clrstk(0, ws);
      if (si_empty(ws)) return PS_EOL;
      if (!(ws[istate] & IS_EVAL)) break;
    }
    if (ws[istate] & IS_EVAL) return end_input(ws);
  }

  if (ws[istate] & IS_IMMED) {
    // Typed at the immediate-execution level: the suspended function
    // resumes at line n.
    ws[istate] &= uint16_t(~IS_IMMED);
    ws[dflags] |= DF_BRANCH;
  } else if (traced(ws)) {
    ws[stktop] -= ent::SIZE;
    xbrtrc(ws);
    fmtint(n, ws);
    uint32_t count;
    wsoff cursor;
    ldism(count, cursor, ws);
    cdisp(kNewLine, ws);
    ws[stktop] += ent::SIZE;
  }
  if (ws[curlno] < 0) return PS_EOL;
  if (n == ws[curlno] && !(ws[dflags] & DF_BRANCH) && ws.u8(ws[curline] + obj::flags) == 0)
    return rerun_line(ws);
  // Any target below 1 ends the function; the most negative one has no
  // predecessor in 32 bits and stays as it is.
  ws[curlno] = n == INT32_MIN ? n : n - 1;
  return PS_EOL;
}

}  // namespace

int do_xbrnch(Ws& ws) {
  const wsoff top = ws[stktop];
  const uint8_t b = ws.u8(top + 3);
  if (b == ST_ARROW) return branch_value(top, ws);
  switch (_sc_primitives[b >> 1]) {
    case SCL_IF: return sc_if(top, ws);
    case SCL_FOR: return sc_for(top, ws);
    case SCL_IN: return sc_in(top, ws);
    case SCL_WHILE: return sc_while(top, ws);
    case SCL_SELECT: return sc_select(top, ws);
    case SCL_CASE: return sc_case(top, ws);
    case SCL_CASELIST: return sc_caselist(top, ws);
    case SCL_ELSE: return sc_else(top, ws);
    case SCL_END: return sc_end(top, ws);
    case SCL_REPEAT: return sc_repeat(top, ws);
    case SCL_ELSEIF: return sc_elseif(top, ws);
    case SCL_ANDIF: return sc_andif(top, ws);
    case SCL_ORIF: return sc_orif(top, ws);
    case SCL_UNTIL: return sc_until(top, ws);
    case SCL_LEAVE: return sc_leave(top, ws);
    case SCL_CONTINUE: return sc_continue(top, ws);
    case SCL_GOTO: return sc_goto(top, ws);
    case SCL_RETURN: return sc_return(top, ws);
    case SCL_NONE: syserr(ws);
    default: _qnd_flow_error_trap();
  }
}

int xbrtrc(Ws& ws) {
  if (!traced(ws)) return 0;
  tchdck(ws);
  cdisp(kArrow, ws);
  return 4;
}

int xbrn(Ws& ws) {
  xbrtrc(ws);
  return xbrn3(ws);
}

int xbrn3(Ws& ws) {
  if (ws[trapst] & TRAP_EC) {
    const int st = quadec_5(ws);
    if (ws[trapst] & TRAP_TF) {
      ws[trapst] &= ~uint32_t(TRAP_TF);
      return sftf2_resume(st, ws);
    }
    return PS_CALLDONE;
  }
  clrstk(0, ws);
  if (!si_empty(ws)) {
    // Every function and evaluation frame down to the most recent
    // immediate-execution level is left.
    do {
      free_curline(ws);
      xfnclr(ws);
      clrstk(0, ws);
    } while ((ws[istate] & (IS_IMMED | IS_EVAL)) != IS_IMMED && !si_empty(ws));
    ws[istate] |= IS_IMMED;
    return PS_EOL;
  }
  kill_dead_man(ws);
  set_qet(ws, 0, 0);
  sc_clear_local_data(immlcl, ws);
  return PS_EOL;
}

}  // namespace zolt
