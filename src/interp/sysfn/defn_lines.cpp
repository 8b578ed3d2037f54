// Lines of a definition: the token lines the tokeniser hands over while a
// definition is open, and the line lookup of the running function.
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/kernel/heap.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_lineno.h"

namespace zolt {

using namespace wsf;

namespace {

// A line without label and without tokens.
bool empty_line(wsoff line, const Ws& ws) {
  if (ws.u16(line + tl::label) != 0) return false;
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  return len == field + 1;
}

}  // namespace

void store_line(Ws& ws) {
  const wsoff fn = defined_function(ws);
  const wsoff line = ws[lastline];
  const uint32_t n = ws[dfnlno];
  wsoff at, prev;
  const bool same = findl(fn, n, at, prev, ws);
  // Fixing from text numbers the lines one after another, so a number met
  // again means the numbers ran out (past 9999.9999): refused, rather than
  // losing the line it would replace.
  if (same && (ws[istate] & IS_NADECL)) defn_error(-1, ws);
  ws[lastline] = 0;
  ws.w32(line + kLineNumber, n);
  uint8_t keep = 0;
  wsoff next = at;
  if (same) {
    keep = ws.u8(at + obj::flags) & (obj::F_STOP | obj::F_TRACE);
    next = ws.u32(at + tl::next);
    ws.w32(at + tl::next, 0);
  }
  ws.w32(prev + tl::next, line);
  set_owner(ws, line, prev, OWN_OBJ);
  ws.w32(line + tl::next, next);
  if (next != 0) set_owner(ws, next, line, OWN_OBJ);
  ws.w8(line + obj::flags, uint8_t((ws.u8(line + obj::flags) & ~(obj::F_STOP | obj::F_TRACE)) | keep));
  if (same) mgarb(at, ws);
}

int dfnent(Ws& ws) {
  const uint16_t ds = ws[dfnstate];
  if (!(ws[istate] & IS_DEFN)) {
    // The header line: a definition opens (and may close at once).
    open_definition(false, ws);
    if (ds & DS_CLOSING) return dfnend(ws);
    return kDefnPrompt;
  }
  const wsoff line = ws[lastline];
  if (line != 0 && !empty_line(line, ws)) {
    if (ws[dfnlno] == 0)
      replace_header(ws);
    else
      store_line(ws);
    dflbmp(ws);
  }
  // Fixing from text closes the definition when its text ends.
  if (ws[istate] & IS_NADECL) return kDefnPrompt;
  if ((ws[istate] & IS_XEQ) || (ds & DS_CLOSING)) return dfnend(ws);
  return kDefnPrompt;
}

}  // namespace zolt
