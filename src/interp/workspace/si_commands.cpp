// The state indicator shown and cleared: )SI )SIV )SINL )SIS, niladic ⎕SI,
// the text the environment's call-stack view asks for, and )SICL )RESET
// )SIC. Each entry is a function name with its line number in brackets, a
// star marking a suspended function, padded to a multiple of 8 columns.
#include "interp/workspace/si_commands.h"

#include <cstring>
#include <string>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn_si.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/name_commands.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/task_calls.h"

namespace zolt {

using namespace wsf;

namespace {

using Text = std::basic_string<uint8_t>;

// Display mode bits.
enum SiMode : int {
  SM_LOCALS = 1,   // the local names of each function
  SM_NOSTAR = 2,   // no star on the next entry
  SM_STMT = 4,     // the statements
  SM_BOTTOM = 8,   // the bottom was reached
};

constexpr int32_t kAll = 0x7FFFFFFF;
constexpr uint8_t kCaret = 41;
constexpr uint16_t kNoFunction = 65535;

uint8_t star() { return convert_from_unicode('*'); }

bool si_empty(const Ws& ws) { return ws.u32(ws[sitop]) == 0; }

// A text padded to the next multiple of 8 (1 to 8 blanks), on a new line
// when it would pass ⎕PW.
void print_field(const Text& t, Ws& ws) {
  const uint32_t field = (uint32_t(t.size()) + 8) & ~7u;
  if (ws[outcol] > 0 && int64_t(ws[outcol]) + field > qpw(ws)) ptcr(ws);
  ldprt(t.data(), uint32_t(t.size()), ws);
  for (uint32_t k = uint32_t(t.size()); k < field; k++) pspace(ws);
}

// One entry; nothing for a ⎕ input level or an entry without a function.
int csip(uint16_t fn, int32_t line, uint16_t state, int mode, Ws& ws) {
  if ((state & IS_EVAL) || fn == 0 || fn == kNoFunction) return mode | SM_NOSTAR;
  Text t = symbol_name(symentry(fn), ws);
  t.push_back(59);  // [
  fmtint(line, ws);
  t.append(ws.p(fmtbuf + 2), ws.u16(fmtbuf));
  t.push_back(39);  // ]
  t.push_back(kChBlank);
  if (!(mode & SM_NOSTAR)) {
    t.push_back(star());
    t.push_back(kChBlank);
  }
  print_field(t, ws);
  return mode | SM_NOSTAR;
}

// A statement and, when the token at `caret` has a column, a caret under it.
void csi_print_line(wsoff statement, uint16_t caret, Ws& ws) {
  if (statement == 0) return;
  const uint32_t saved = ws[tokcnt];
  ws[tokcnt] = caret;
  ws[outsel] = 0;
  ws[markcol] = 0;
  ldis(statement, ws);
  ws[tokcnt] = saved;
  const int16_t col = ws[markcol];
  if (col > 0) {
    for (int i = 0; i < col; i++) pspace(ws);
    cdisp(kCaret, ws);
    ptcr(ws);
  }
}

// Line n of the function whose definition lies at `place` (a symbol entry
// or a localisation record), 0 when there is none.
wsoff line_of(wsoff place, int32_t n, const Ws& ws) {
  if (place == 0 || n <= 0) return 0;
  wsoff line = ws.u32(place + se::value);
  for (int32_t i = 0; i < n && line != 0; i++) line = ws.u32(line + tl::next);
  return line;
}

// The local names of frame F, on the current line.
void print_locals(wsoff F, Ws& ws) {
  const uint32_t n = frame_records(F, ws);
  for (uint32_t i = 1; i <= n; i++) {
    const wsoff rec = F - lr::SIZE * i;
    if (ws.u8(rec + lr::kind) & 0x80) continue;
    const uint16_t sym = ws.u16(rec + lr::token);
    if (sym == 0 || sym == kNoFunction) continue;
    print_field(symbol_name(symentry(sym), ws), ws);
  }
}

// "*" and seven blanks, then F's saved statement with its caret.
void star_line(wsoff F, Ws& ws) {
  const uint8_t line[8] = {star(), 32, 32, 32, 32, 32, 32, 32};
  ldprt(line, 8, ws);
  const wsoff statement = ws.u32(F + sif::curline);
  if (statement == 0) return;
  csi_print_line(statement, ws.u16(F + sif::errtok), ws);
}

uint16_t caret_of(uint16_t errtok_, uint32_t tokcnt_) { return errtok_ != 0 ? errtok_ : uint16_t(tokcnt_); }

}  // namespace

int csie(int32_t n, int mode, Ws& ws) {
  // 1.
  if (n < 0) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  if (n == 0 || si_empty(ws)) return kCmdDone;
  const bool stmt = mode & SM_STMT;
  // 2. The top, from the live fields.
  const uint16_t top_state = ws[istate];
  mode = csip(ws[curfn], ws[curlno], top_state, mode, ws);
  if (stmt) {
    if (top_state & IS_EVAL)
      mode |= SM_NOSTAR;
    else if (ws[curlno] > 0)
      csi_print_line(line_of(ws[lclchain], ws[curlno], ws), caret_of(ws[errtok], ws[tokcnt]), ws);
  }
  bool above_input = top_state & IS_EVAL;
  int32_t count = 0;
  // 3. The frames, newest first.
  for (wsoff link = ws[sitop]; ws.u32(link) != 0; link = ws.u32(link)) {
    const wsoff F = link - sif::link;
    if (mode & SM_LOCALS) print_locals(F, ws);
    if (!above_input) crlm(0, ws);
    if (++count >= n) break;
    const uint16_t fn = ws.u16(F + sif::curfn);
    const uint16_t state = ws.u16(F + sif::istate);
    const int32_t line = ws.i32(F + sif::curlno);
    const uint16_t caret = ws.u16(F + sif::errtok);
    above_input = state & IS_EVAL;
    if (fn == 0) {
      mode |= SM_BOTTOM;
      if (stmt) {
        star_line(F, ws);
      }
      break;
    }
    if (state & IS_IMMED) {
      mode &= ~SM_NOSTAR;
      if (stmt) {
        star_line(F, ws);
        if (++count >= n) break;
        mode = csip(fn, line, state, mode | SM_NOSTAR, ws);
        if (!(state & IS_EVAL)) csi_print_line(line_of(ws.u32(F + sif::lclchain), line, ws), caret, ws);
        continue;
      }
      mode = csip(fn, line, state, mode, ws);
      continue;
    }
    mode = csip(fn, line, state, mode, ws);
    if (stmt && !(state & IS_EVAL)) csi_print_line(ws.u32(F + sif::curline), caret, ws);
  }
  crlm(0, ws);
  return kCmdDone;
}

namespace {

int si_command(uint32_t n, int mode, Ws& ws) {
  return csie(n > uint32_t(kAll) ? -1 : int32_t(n), mode, ws);
}

// Runs the display with the output in the free space above the heap top.
// False when it did not fit.
template <class F>
bool buffered(wsoff start, Text& out, Ws& ws, F display) {
  const int16_t col = ws[outcol];
  const uint16_t capture = ws[istate] & (IS_CAPTURE | IS_OVERFLOW);
  ws[istate] &= uint16_t(~capture);
  ws[outcol] = 0;
  ws[capptr] = start;
  ws[dflags] = uint8_t((ws[dflags] | DF_BUFFER | DF_NOFOLD) & ~DF_OVERFLOW);
  display();
  const bool overflow = ws[dflags] & DF_OVERFLOW;
  if (!overflow) out.assign(ws.p(start), ws.p(ws[capptr]));
  ws[dflags] &= uint8_t(~(DF_BUFFER | DF_NOFOLD | DF_OVERFLOW));
  ws[istate] &= uint16_t(~IS_OVERFLOW);
  ws[istate] |= capture;
  ws[outcol] = col;
  return !overflow;
}

}  // namespace

int csi_no_args(uint16_t, Ws& ws) { return csie(kAll, 0, ws); }
int csi_args(uint32_t n, uint16_t, Ws& ws) { return si_command(n, 0, ws); }
int csiv_no_args(uint16_t, Ws& ws) { return csie(kAll, SM_LOCALS, ws); }
int csiv_args(uint32_t n, uint16_t, Ws& ws) { return si_command(n, SM_LOCALS, ws); }
int csis_no_args(uint16_t, Ws& ws) { return csie(kAll, SM_NOSTAR | SM_STMT, ws); }
int csis_args(uint32_t n, uint16_t, Ws& ws) { return si_command(n, SM_NOSTAR | SM_STMT, ws); }

int csicl_no_args(uint16_t, Ws& ws) {
  kill_syscmd_output(ws);
  siclr(ws);
  return kCmdDone;
}

int csicl_args(uint32_t n, uint16_t, Ws& ws) {
  if (n > uint32_t(kAll)) {
    display_error(E_INCORRECT, ws);
    return cmd_failed(ws);
  }
  kill_syscmd_output(ws);
  siclr_n(int32_t(n), ws);
  return kCmdDone;
}

wsoff get_state_indicator(Ws& ws, int32_t depth, int mode) {
  sup_attn(0, ws);
  clrkil(ws);
  force_gcol(ws);
  const wsoff start = ws[heaptop];
  Text text;
  const bool fits = buffered(start, text, ws, [&] { csie(depth, mode, ws); });
  wsoff result = 0;
  if (fits && uint64_t(start) + text.size() + 1 + 100 <= ws[stktop]) {
    ws.w8(start + uint32_t(text.size()), 0);
    result = start;
  }
  sup_attn(int16_t(ws[atnset]), ws);
  return result;
}

void sfsi(Ws& ws) {
  force_gcol(ws);
  Text text;
  if (!buffered(ws[heaptop] + 16, text, ws, [&] { csie(kAll, 0, ws); })) xwsfll(ws);
  if (!text.empty() && text.back() == 13) text.pop_back();
  const uint32_t n = uint32_t(text.size());
  const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
  ws.w32(dims, n);
  if (n != 0) std::memcpy(ws.p(dims + 4), text.data(), n);
}

}  // namespace zolt
