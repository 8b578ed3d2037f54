// Headers of defined functions: reading one from its token line, opening a
// definition (a new function, an existing one to edit, or one replaced by
// fixing from text), and replacing the header of the open definition.
#include <vector>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_lineno.h"
#include "interp/sysfn/defn_si.h"

namespace zolt {

using namespace wsf;

namespace {

// One-byte tokens of a header.
constexpr uint8_t kArrow = 183;   // ←
constexpr uint8_t kSemi = 121;    // ;
constexpr uint8_t kLParen = 117;  // (
constexpr uint8_t kRParen = 69;   // )
constexpr uint8_t kDel = 71, kLockDel = 23;

using Tok = HeaderToken;

// The tokens of the statement whose length field is at pos, in order.
std::vector<Tok> statement_tokens(wsoff pos, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(pos, field, ws);
  const wsoff begin = pos + field + 1, end = pos + len;
  std::vector<Tok> rev;
  for (wsoff cur = end; cur > begin;) {
    const wsoff start = skipsl(cur, ws);
    const uint8_t last = ws.u8(cur - 1);
    if ((last & 1) == 0)
      rev.push_back({true, be16(ws.p(start))});
    else
      rev.push_back({false, uint16_t(cur - start == 1 ? last : 0xffff)});
    cur = start;
  }
  return {rev.rbegin(), rev.rend()};
}

uint8_t sym_kind(uint16_t ref, const Ws& ws) { return ws.u8(symentry(ref) + se::kind) & 0x7f; }

// A name allowed in a header: never a system name; a system variable only
// among the locals.
bool name_ok(const Tok& t, bool local, const std::function<uint8_t(uint16_t)>& kind) {
  if (!t.sym) return false;
  const uint8_t k = kind(t.v);
  if (k == K_SYSNILADIC || k == K_SYSFN) return false;
  return local || k != K_SYSVAR;
}

// The state-indicator flags of a typed definition of `sym`: DEFN ERROR when
// the function is pendent (running, not suspended) anywhere, unless it is
// the function suspended at the top, whose edit may go under its own
// pendent calls.
uint16_t si_flags(uint16_t sym, Ws& ws) {
  uint16_t flags = 0;
  if (ws[curfn] == sym) {
    if (!(ws[istate] & IS_IMMED)) defn_error(header_error_pos(ws), ws);
    flags |= DS_TOPSUSP | DS_ONSI;
  }
  bool pendent = false;
  for_each_frame(ws, [&](wsoff F) {
    if (ws.u16(F + sif::curfn) != sym) return true;
    flags |= DS_ONSI;
    if (!(ws.u16(F + sif::istate) & IS_IMMED)) pendent = true;
    return !pendent;
  });
  if (pendent && !(flags & DS_TOPSUSP)) defn_error(header_error_pos(ws), ws);
  return flags;
}

// One more use of a name for its new global value.
void add_value_use(uint16_t sym, Ws& ws) {
  const wsoff e = symentry(sym);
  const uint16_t u = ws.u16(e + se::uses);
  if (u == 65535) limit(-1, 0, ws);
  ws.w16(e + se::uses, uint16_t(u + 1));
}

// Makes the header line in `lastline` the value of the place.
void store_header(wsoff place, const HeaderForm& h, Ws& ws) {
  const wsoff line = ws[lastline];
  ws[lastline] = 0;
  ws.w16(line + fnobj::hdrword, h.word);
  ws.w16(line + fnobj::nlocals, h.nlocals);
  ws.w32(line + tl::next, 0);
  ws.w32(place + se::value, line);
  set_owner(ws, line, place, OWN_SYM);
  ws.w8(place + se::kind, uint8_t((ws.u8(place + se::kind) & KIND_LOCAL) | h.kind));
}

}  // namespace

wsoff defined_function(const Ws& ws) {
  const wsoff place = ws[dfnplace];
  return place == 0 ? 0 : ws.u32(place + se::value);
}

int32_t header_error_pos(const Ws& ws) {
  if (!ws.task || !ws.task->lexsrc) return -1;
  const uint8_t* t = ws.task->lexsrc;
  const uint32_t n = ws.task->lexlen;
  for (uint32_t i = 0; i < n; i++) {
    if (t[i] != kDel && t[i] != kLockDel) continue;
    uint32_t j = i + 1;
    while (j < n && (t[j] == 32 || t[j] == 137)) ++j;
    return int32_t(j);
  }
  return -1;
}

void defn_error(int32_t textpos, Ws& ws) { dfn1er(textpos, 0, ws); }

bool parse_header(wsoff line, HeaderForm& h, const Ws& ws) {
  if (ws.u16(line + tl::label) != 0) return false;
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  if (len == 0 || stmt_length(line + tl::body + len, field, ws) != 0) return false;
  return parse_header_tokens(statement_tokens(line + tl::body, ws),
                             [&](uint16_t ref) { return sym_kind(ref, ws); }, h);
}

bool parse_header_tokens(const std::vector<Tok>& t, const std::function<uint8_t(uint16_t)>& kind_of,
                         HeaderForm& h) {
  if (t.empty()) return false;

  // From the end: the local names, each after a semicolon.
  size_t i = t.size();
  uint16_t nlocals = 0;
  while (i >= 2 && t[i - 1].sym && t[i - 2].is(kSemi)) {
    if (!name_ok(t[i - 1], true, kind_of)) return false;
    ++nlocals;
    i -= 2;
  }
  // The result name with its arrow.
  size_t p = 0;
  bool result = false;
  if (i >= 2 && t[1].is(kArrow)) {
    if (!name_ok(t[0], false, kind_of)) return false;
    result = true;
    p = 2;
  }
  if (p >= i) return false;

  // The function or the parenthesised operator, and the arguments.
  size_t paren = i;
  for (size_t j = p; j < i; j++)
    if (t[j].is(kLParen)) {
      paren = j;
      break;
    }
  uint16_t name;
  uint32_t args;
  uint8_t kind;
  if (paren == i) {
    const size_t n = i - p;
    if (n > 3) return false;
    for (size_t j = p; j < i; j++)
      if (!name_ok(t[j], false, kind_of)) return false;
    args = uint32_t(n - 1);
    name = t[n == 3 ? p + 1 : p].v;
    kind = uint8_t(args);
    h.name_alone = !result && nlocals == 0 && n == 1;
  } else {
    if (paren - p > 1) return false;
    const bool left = paren == p + 1;
    if (left && !name_ok(t[p], false, kind_of)) return false;
    size_t close = paren + 1;
    while (close < i && !t[close].is(kRParen)) ++close;
    const size_t inside = close - paren - 1;
    if (close >= i || inside < 2 || inside > 3 || close + 2 != i) return false;
    for (size_t j = paren + 1; j <= close + 1; j++)
      if (j != close && !name_ok(t[j], false, kind_of)) return false;
    name = t[paren + 2].v;
    args = left ? 2 : 1;
    kind = uint8_t(8 + 2 * (inside - 1) + args);
    h.name_alone = false;
  }
  h.name = name;
  h.kind = kind;
  h.word = uint16_t((result ? HDR_RESULT : 0) | (args + 1));
  h.nlocals = nlocals;
  return true;
}

void open_definition(bool bracket, Ws& ws) {
  HeaderForm h;
  if (!parse_header(ws[lastline], h, ws)) defn_error(header_error_pos(ws), ws);
  const bool typed = !(ws[istate] & IS_NADECL);
  const uint16_t flags = typed ? si_flags(h.name, ws) : 0;
  const wsoff place = gtglbl(h.name, ws);
  const uint8_t kbyte = ws.u8(place + se::kind);
  const uint8_t k = kbyte & 0x7f;
  const wsoff value = ws.u32(place + se::value);
  if (k >= K_VAR && k <= K_FUNCTION) defn_error(header_error_pos(ws), ws);
  const bool existing = k != K_NOVALUE && value != 0;

  if (typed && existing) {
    // An existing function is opened for editing, by its name alone.
    if (!h.name_alone || (ws.u8(value + fnobj::flags) & fnobj::F_LOCKED))
      defn_error(header_error_pos(ws), ws);
    clrkil(ws);
    ws[dfnplace] = place;
    ws[dfnsym] = h.name;
    ws[dfnstate] |= flags;
    const uint32_t next = renumber(value, ws);
    if (!(ws[dfnstate] & DS_CLOSING)) {
      ws[dfnlno] = next;
      ws[dfninc] = kLineOne;
      ws[istate] |= IS_DEFN;
    }
    return;
  }
  if (typed && bracket) defn_error(header_error_pos(ws), ws);
  if (!typed && existing) {
    // Fixing from text replaces the function; the old one is kept aside
    // until the new one is complete.
    if (function_on_si(value, ws)) defn_error(-1, ws);
    ws[fxplace] = place;
    ws[fxvalue] = value;
    set_owner(ws, value, fxvalue.off, OWN_WORD);
    ws[fxkind] = kbyte;
    ws.w32(place + se::value, 0);
    ws.w8(place + se::kind, uint8_t((kbyte & KIND_LOCAL) | K_NOVALUE));
  } else {
    add_value_use(h.name, ws);
  }
  store_header(place, h, ws);
  ws[dfnplace] = place;
  ws[dfnsym] = h.name;
  ws[dfnstate] |= flags;
  if (!(ws[dfnstate] & DS_CLOSING)) {
    lbrki2(kLineOne, ws);
    ws[istate] |= IS_DEFN;
  }
}

void replace_header(Ws& ws) {
  HeaderForm h;
  if (!parse_header(ws[lastline], h, ws)) defn_error(-1, ws);
  const uint16_t old = ws[dfnsym];
  const wsoff oldplace = ws[dfnplace];
  wsoff place = oldplace;
  if (h.name != old) {
    place = gtglbl(h.name, ws);
    if ((ws.u8(place + se::kind) & 0x7f) != K_NOVALUE) defn_error(-1, ws);
    add_value_use(h.name, ws);
  }
  // The lines move to the new header; the old header goes.
  const wsoff fn = defined_function(ws);
  const wsoff line = ws[lastline];
  const wsoff first = ws.u32(fn + tl::next);
  ws.w32(fn + tl::next, 0);
  if (h.name != old) {
    ws.w32(oldplace + se::value, 0);
    ws.w8(oldplace + se::kind, uint8_t((ws.u8(oldplace + se::kind) & KIND_LOCAL) | K_NOVALUE));
  }
  store_header(place, h, ws);
  ws.w32(line + tl::next, first);
  if (first != 0) set_owner(ws, first, line, OWN_OBJ);
  mgarb(fn, ws);
  if (h.name != old) {
    clnus2(symentry(old) - symtab, ws);
    ws[dfnplace] = place;
    ws[dfnsym] = h.name;
  }
  if (ws[dfnstate] & DS_TOPSUSP) ws[dfnstate] |= DS_NEWHDR;
}

}  // namespace zolt
