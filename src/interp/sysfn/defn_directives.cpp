// The bracket directives of the ∇ editor ([n], [⎕], [⎕m], [n⎕], [n⎕m],
// [∆n]) and the listing of a function.
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_lineno.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kLBracket = 59, kRBracket = 39, kQuadChar = 76, kDelta = 123, kPrefix = 34;
constexpr uint8_t kDel = 71, kLockDel = 23;

enum class Directive { Goto, List, Edit, Delete };

bool is_blank(uint8_t c) { return c == 32 || c == 137; }

void skip_blanks(const uint8_t*& cur, uint32_t& left) {
  while (left > 0 && is_blank(*cur)) {
    ++cur;
    --left;
  }
}

// Needs at least one character left: the count is unsigned and would wrap past zero.
void take(const uint8_t*& cur, uint32_t& left) {
  ++cur;
  --left;
}

// The position of `cur` in the source text, which defn_error takes; -1 when there is no task or no
// source text.
int32_t text_pos(const uint8_t* cur, const Ws& ws) {
  return ws.task && ws.task->lexsrc ? int32_t(cur - ws.task->lexsrc) : -1;
}

// The line's first statement is a comment alone.
bool comment_alone(wsoff line, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  const wsoff begin = line + tl::body + field + 1, end = line + tl::body + len;
  return end > begin && ws.u8(end - 1) == K_COMMENT && skipsl(end, ws) == begin;
}

bool locked(wsoff fn, const Ws& ws) { return ws.u8(fn + obj::flags) & fnobj::F_LOCKED; }

// One line of a listing: its prompt and its text.
void list_line(wsoff line, Ws& ws) {
  pspace(ws);
  // Labelled lines and lines that are only a comment get one blank, others two, so the former
  // stand one column further left.
  if (ws.u16(line + tl::label) == 0 && !comment_alone(line, ws)) pspace(ws);
  ldis(line, ws);
}

// A line after its prompt: the header (line 0) or a body line.
void show_line(uint32_t n, wsoff line, Ws& ws) {
  if (n != 0) {
    list_line(line, ws);
    return;
  }
  pspace(ws);
  ldis(line, ws);
}

// The current number after a listing: one past the last line.
void after_last(wsoff fn, Ws& ws) {
  uint32_t last = 0;
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next)) last = ws.u32(l + kLineNumber);
  lbrki2(bcd_add(last & 0xffff0000u, kLineOne), ws);
}

// Line n, or the header for 0; 0 when there is none.
wsoff line_numbered(wsoff fn, uint32_t n, const Ws& ws) {
  if (n == 0) return fn;
  wsoff line, prev;
  return findl(fn, n, line, prev, ws) ? line : 0;
}

// Unlinks and releases line n; the header (0) and a number with no line are passed over without an
// error.
void delete_line(wsoff fn, uint32_t n, Ws& ws) {
  wsoff line, prev;
  if (n == 0 || !findl(fn, n, line, prev, ws)) return;
  const wsoff next = ws.u32(line + tl::next);
  ws.w32(prev + tl::next, next);
  // The following line is owned by the one before it, so its owner must change with the link.
  if (next != 0) set_owner(ws, next, prev, OWN_OBJ);
  // The link is cleared before the release, so that the released line no longer leads to the lines
  // still in use.
  ws.w32(line + tl::next, 0);
  mgarb(line, ws);
}

// [n⎕m]: the host edits line n with the cursor at column m.
void edit_line(wsoff fn, uint32_t n, uint32_t col, Ws& ws) {
  const wsoff line = line_numbered(fn, n, ws);
  crlm(0, ws);
  // Without such a line only its prompt is shown, and the caller still makes n the current number.
  if (line == 0) {
    sup_promt(ws);
    dfnfmc(n, ws);
    pspace(ws);
    return;
  }
  sup_edit(col, ws);
  dfnfmc(n, ws);
  show_line(n, line, ws);
}

}  // namespace

void list_function(wsoff fn, uint32_t from, bool header, Ws& ws) {
  const uint8_t del = locked(fn, ws) ? kLockDel : kDel;
  crlm(0, ws);
  if (header) {
    sixsp(ws);
    cdisp(del, ws);
    ldis(fn, ws);
  }
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next)) {
    const uint32_t n = ws.u32(l + kLineNumber);
    // Packed decimal numbers order as plain integers, so `from` may be fractional; 0 lists every
    // line.
    if (n < from) continue;
    dfnfmc(n, ws);
    list_line(l, ws);
  }
  sixsp(ws);
  cdisp(del, ws);
  print_timestamp(fn, ws);
  ptcr(ws);
}

// Handles one bracket per pass, so [3][⎕] takes two. `cur` must be at a [ on entry. Code after a
// fail() goes on without testing again, so it relies on defn_error not coming back.
int run_directives(const uint8_t*& cur, uint32_t& left, Ws& ws) {
  auto fail = [&] { defn_error(text_pos(cur, ws), ws); };
  for (;;) {
    const wsoff fn = defined_function(ws);
    take(cur, left);  // [
    skip_blanks(cur, left);
    if (left == 0) fail();
    Directive d;
    if (*cur == kQuadChar) {
      take(cur, left);
      skip_blanks(cur, left);
      uint32_t m = 0;
      if (left > 0 && *cur != kRBracket) lbrfnm(cur, left, m, ws);
      if (left == 0 || *cur != kRBracket) fail();
      list_function(fn, m, m == 0, ws);
      after_last(fn, ws);
      d = Directive::List;
    } else if (*cur == kDelta) {
      take(cur, left);
      uint32_t n;
      if (lbrfnm(cur, left, n, ws) != kRBracket) fail();
      delete_line(fn, n, ws);
      // The deleted number becomes the current one, even when no line had it.
      lbrki2(n, ws);
      dflbmp(ws);
      d = Directive::Delete;
    } else {
      uint32_t n;
      const uint8_t c = lbrfnm(cur, left, n, ws);
      if (c == kRBracket) {
        lbrki2(n, ws);
        d = Directive::Goto;
      } else if (c == kQuadChar) {
        take(cur, left);
        skip_blanks(cur, left);
        if (left == 0) fail();
        if (*cur == kRBracket) {
          // A missing line prints nothing, but its number still becomes current.
          if (const wsoff line = line_numbered(fn, n, ws); line != 0) {
            crlm(0, ws);
            dfnfmc(n, ws);
            show_line(n, line, ws);
          }
          lbrki2(n, ws);
          d = Directive::List;
        } else {
          uint32_t m;
          // The low 16 bits hold the fraction, and a column must be whole.
          if (lbrfnm(cur, left, m, ws) != kRBracket || (m & 0xffff) != 0) fail();
          uint32_t col = 0;
          // Reads the four integer digits from the highest down: 0x00120000 gives 0, 0, 1, 2,
          // hence column 12.
          for (int i = 7; i >= 4; i--) col = col * 10 + ((m >> (4 * i)) & 15);
          edit_line(fn, n, col, ws);
          lbrki2(n, ws);
          // Whatever follows the column, the ] included, is dropped, because the line is now being
          // edited.
          cur += left;
          left = 0;
          return 7;
        }
      } else {
        fail();
      }
    }
    take(cur, left);  // ]
    skip_blanks(cur, left);
    if (left == 0) return 6;
    switch (*cur) {
      case kLBracket: continue;
      case kPrefix: return 8;
      case kDel: return 5;
      case kLockDel:
        // After a listing this sign is refused, while kDel is accepted after any directive.
        if (d == Directive::List || d == Directive::Edit) fail();
        return 5;
      default:
        // Only [n] may be followed by text for the line; after a listing or a deletion it is an
        // error.
        if (d != Directive::Goto) fail();
        return 5;
    }
  }
}

int dfnhfx(const uint8_t*& textcur, uint32_t& textcount, Ws& ws) {
  // The definition must be open first, since the directives work on the function that
  // defined_function finds.
  open_definition(true, ws);
  const int r = run_directives(textcur, textcount, ws);
  if (r == 6 || r == 7) {
    textcur += textcount;
    textcount = 0;
    // With both flags set the definition is closed at once instead of waiting for another line;
    // the directives' answer is still the one returned.
    if ((ws[istate] & IS_XEQ) && (ws[istate] & IS_DEFN)) dfnend(ws);
  }
  return r;
}

int lbrksv(const uint8_t*& textcur, uint32_t& textcount, wsoff& tokcur, uint32_t& bytecount,
           wsoff& lenfield, Ws& ws) {
  // The empty line begun for this text becomes an object of its own, so
  // that the directives may allocate and free.
  lexfup(bytecount, tokcur, ws);
  const int r = run_directives(textcur, textcount, ws);
  // Only this answer sends the caller on tokenising, so only here is a new token line begun, with
  // its byte count back at zero; the earlier line was already closed above.
  if (r == 5) {
    clrkil(ws);
    setup_new_token_line(tokcur, lenfield, ws);
    bytecount = 0;
  } else if ((r == 6 || r == 7) && (ws[istate] & IS_XEQ) && (ws[istate] & IS_DEFN)) {
    dfnend(ws);
  }
  return r;
}

}  // namespace zolt
