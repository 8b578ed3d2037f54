// The immediate-execution loop, its recovery points, and the abandoning of a
// line after an interrupt.
#include "interp/kernel/intent.h"

#include <algorithm>
#include <new>
#include <vector>

#include "interp/kernel/control.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/quadin.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokeniser.h"
#include "interp/sysfn/defn.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/whole_command.h"

namespace zolt {

using namespace wsf;

namespace {

// Modes of the loop: the result of the last tokenisation.
constexpr int kModeStart = 0;
constexpr int kModeLine = 4;
constexpr int kModeBracket = 8;   // no prompt before the next line
constexpr int kModeLexError = 12;

// The room a task keeps back for the lines that must work in a full
// workspace: a 32nd of the workspace, at most 16 KB (heap.h).
constexpr uint32_t kMaxReserve = kMaxWsReserve;

bool blank(uint8_t c) { return c == 32 || c == 137; }

// Whether a line may use the reserved room: → alone (it clears the state
// indicator), a system command, or in definition mode a line that closes
// the definition.
bool essential_line(const uint8_t* text, uint32_t len, const Ws& ws) {
  constexpr uint8_t kCmd = 34, kBranch = 93, kDel = 71, kLockedDel = 23;
  uint32_t i = 0, j = len;
  while (i < j && blank(text[i])) ++i;
  while (j > i && blank(text[j - 1])) --j;
  if (i == j) return false;
  if (text[i] == kCmd) return true;
  if (j - i == 1 && text[i] == kBranch) return true;
  if (ws[istate] & IS_DEFN)
    for (uint32_t k = i; k < j; ++k)
      if (text[k] == kDel || text[k] == kLockedDel) return true;
  return false;
}

}  // namespace

void intent(Ws& ws) {
  if (ws.task) ws.task->reserve = std::min(kMaxReserve, ws.size() / 32);
  int m = kModeStart;
  int resume = -1;  // a parser state to resume in, after a long jump
  // Failed host allocations in a row (a C++ container or a library in the
  // line's work found no memory), not yet reported.
  int no_room = 0;
  std::vector<uint8_t> pending;
  for (;;) {
    try {
      if (no_room > 0) {
        // WS FULL through the error exit, as the workspace's own allocator
        // signals it: a trap, the state indicator and the report all see an
        // ordinary error. A report that itself found no memory drops the
        // line instead, so that the loop always gets back to a prompt.
        if (no_room == 1) xwsfll(ws);
        no_room = 0;
        m = kModeStart;
        continue;
      }
      if (resume >= 0) {
        const int s = resume;
        resume = -1;
        m = kModeLine;
        syntax(s, ws);
        continue;
      }
      // The last line is done with: nothing of it stays in the token
      // register while the next one is awaited (a save, or the host's look
      // at the workspace, would find a name its end may have erased).
      empty_token_register(ws);
      // 1. A pending line, or one typed after the prompt.
      const uint8_t* text;
      uint32_t len;
      if (ws[pendlen] != 0) {
        pending = ws.task ? ws.task->pendline : std::vector<uint8_t>{};
        text = pending.data();
        len = uint32_t(pending.size());
        ws[pendlen] = 0;
      } else {
        if (m != kModeBracket) {
          sup_promt(ws);
          if (ws[istate] & IS_DEFN)
            cdisp(dfnfmt(ws), ws);
          else
            sixsp(ws);
        }
        ws[lnflags] = 0;
        // An interrupt kept while a command ended its steps, that nothing
        // run after it took, ends this read, as one typed at the prompt does.
        give_prompt_its_interrupts(ws);
        if (!sup_lnin(text, len, ws)) {
          cdisp(13, ws);
          continue;
        }
      }
      // 2. and 3.
      ws[outcol] = 0;
      if (ws.task) ws.task->essential = essential_line(text, len, ws);
      m = lexcal(text, len, ws);
      if (m != kModeLine) continue;
      // 4. Every typed line is self-contained: no structure of an earlier
      // line (one left open by an error, or opened alone on its line) stays
      // open for it.
      sc_clear_local_data(immlcl, ws);
      syntax(PS_BEGIN, ws);
    } catch (const ParserResume& r) {
      resume = r.state;
      no_room = 0;
    } catch (const LexResume&) {
      m = kModeLexError;
      no_room = 0;
    } catch (const std::bad_alloc&) {
      // Unwound to here: what the failed work held outside the workspace
      // has been freed on the way.
      ++no_room;
    }
  }
}

void inten4(const uint8_t* text, uint32_t len, Ws& ws) {
  if (ws.task) ws.task->pendline.assign(text, text + len);
  ws[pendline] = 0;
  ws[pendlen] = len;
  resume_apl(PS_LEAVE, ws);
}

void inten_runtime(Ws& ws) {
  ws[pendlen] = 0;
  resume_apl(PS_LEAVE, ws);
}

void intptr(Ws& ws) {
  ws[pendlen] = 0;
  ptcr(ws);
  resume_apl(PS_LEAVE, ws);
}

void sinten(Ws& ws) {
  ws[istate] &= uint16_t(~IS_EXEC);
  crlm(0, ws);
  resume_apl(PS_LEAVE, ws);
}

void intptr_attn(Ws& ws) {
  ws[dflags] = 0;
  ws[xflags] = 0;
  ws[istate] &= uint16_t(~(IS_CAPTURE | IS_NUMFMT));
  ws[atncnt] = ws[atnint];
  const uint16_t st = ws[istate];
  // A system command typed at the prompt that the interrupt stops (a
  // listing) says so, as one refused is.
  if (!(st & (IS_EXEC | IS_XEQ)) && ws.task != nullptr && ws.task->command_running) refuse_interrupted_command(ws);
  if (!(st & IS_DEFN)) {
    ws[dfnstate] = 0;
    if (st & IS_EXEC) synatn(st, ws);
    // Back to the prompt on a line of its own: the output the interrupt
    // stopped may have left its line open (a message whose line end was
    // still to come).
    crlm(0, ws);
    resume_apl(PS_LEAVE, ws);
  }
  if ((st & IS_EXEC) && (st & IS_XEQ)) {
    dfnend(ws);
    uint16_t type;
    wsoff frame;
    quadus(type, frame, ws);
    error(0, ws);
  }
  if (st & IS_EXEC) synatn(st, ws);
  crlm(0, ws);
  resume_apl(PS_LEAVE, ws);
}

void synatn(uint16_t state, Ws& ws) {
  // (An execute level has no current line either while a system command
  // of its text runs: the interrupt is that text's.)
  if ((state & IS_EVAL) && !(state & (IS_QQIN | IS_XEQ)) && ws[curline] == 0) {
    crlm(0, ws);
    resume_apl(do_quadin(13, ws), ws);
  }
  error_et(E_INTERRUPT, 1, 1, ws);
}

}  // namespace zolt
