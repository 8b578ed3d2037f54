// Closing a definition: the indentation levels of control structures, the
// time stamp, the lock, and the state-indicator damage an edit of a
// suspended function causes.
#include <cstring>
#include <vector>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_si.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/time_format.h"

namespace zolt {

using namespace wsf;

namespace {

// Token bytes of the control keywords by role.
bool is_opener(uint8_t t) { return t >= 97 && t <= 105 && (t & 1); }
bool is_middle(uint8_t t) { return t >= 195 && t <= 205 && (t & 1); }
bool is_end(uint8_t t) { return t >= 225 && t <= 237 && (t & 1); }

// The length-field position of the line's last statement.
wsoff last_statement(wsoff line, const Ws& ws) {
  wsoff pos = line + tl::body, last = pos;
  for (;;) {
    uint32_t field;
    const uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) return last;
    last = pos;
    pos += len;
  }
}

// The place of the time stamp: after the header's terminator, rounded up to 4.
wsoff stamp_place(wsoff fn, const Ws& ws) {
  wsoff pos = fn + tl::body;
  for (;;) {
    uint32_t field;
    const uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    pos += len;
  }
  return fn + ((pos + 2 - fn + 3) & ~3u);
}

// An edit of the suspended top function: its labelled lines against the
// label records of its frame. Returns 2 when the labels no longer match the
// records (⎕CL becomes -1), 1 when a label moved (its value is renewed), 0
// when nothing changed.
int label_damage(wsoff fn, Ws& ws) {
  std::vector<wsoff> recs;
  const wsoff link = ws[sitop];
  if (ws.u32(link) != 0) {
    const wsoff F = link - sif::link;
    const uint32_t n = frame_records(F, ws);
    for (uint32_t i = 1; i <= n; i++)
      if (ws.u8(F - lr::SIZE * i + lr::kind) == RK_LABEL) recs.push_back(F - lr::SIZE * i);
  }
  size_t next = 0;
  int damage = 0;
  int32_t lineno = 1;
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next), ++lineno) {
    const uint16_t label = ws.u16(l + tl::label);
    if (label == 0) continue;
    if (next == recs.size() || ws.u16(recs[next] + lr::token) != label) return 2;
    ++next;
    const wsoff v = ws.u32(symentry(label) + se::value);
    if ((ws.u8(symentry(label) + se::kind) & 0x7f) == K_LABEL && v != 0 &&
        ws.i32(v + obj::dims) != lineno) {
      ws.at<int32_t>(v + obj::dims) = lineno;
      damage = 1;
    }
  }
  return next != recs.size() ? 2 : damage;
}

}  // namespace

int sc_check_single_line(wsoff line, const Ws& ws) {
  return is_end(stmt_first_code(last_statement(line, ws), ws)) ? 1 : 0;
}

namespace {

// Whether a statement after the line's first begins with an opener: a
// structure that opens after other statements of its line.
bool opens_later(wsoff line, const Ws& ws) {
  uint32_t field;
  wsoff pos = line + tl::body;
  for (pos += stmt_length(pos, field, ws);;) {
    const uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) return false;
    if (is_opener(stmt_first_code(pos, ws))) return true;
    pos += len;
  }
}

// Whether the structure a line opens closes on the line: its last statement
// begins with an end keyword, or each statement that begins with an opener
// is matched by a later one that begins with an end keyword. Such a line runs
// its structure within itself, whatever statements stand before or after it.
bool closes_on_line(wsoff line, const Ws& ws) {
  if (sc_check_single_line(line, ws)) return true;
  int32_t depth = 0;
  bool opened = false;
  wsoff pos = line + tl::body;
  for (;;) {
    uint32_t field;
    const uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    const uint8_t t = stmt_first_code(pos, ws);
    if (is_opener(t)) {
      ++depth;
      opened = true;
    } else if (is_end(t)) {
      if (depth == 0) return false;
      --depth;
    }
    pos += len;
  }
  return opened && depth == 0;
}

}  // namespace

void set_indent_levels(wsoff fn, Ws& ws) {
  int32_t d = 0, deepest = 0;
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next)) {
    int32_t level = d;
    ws.w8(l + obj::flags, uint8_t(ws.u8(l + obj::flags) & ~obj::F_SELFCONT));
    const uint8_t t = stmt_first_code(l + tl::body, ws);
    if (is_opener(t)) {
      if (closes_on_line(l, ws))
        ws.w8(l + obj::flags, uint8_t(ws.u8(l + obj::flags) | obj::F_SELFCONT));
      else
        ++d;
    } else if (is_middle(t)) {
      level = d - 1;
    } else if (is_end(t)) {
      level = d - 1;
      --d;
    } else if (opens_later(l, ws) && closes_on_line(l, ws)) {
      // A structure that opens after another statement and closes on the
      // same line runs within the line: its loops go back to their opener,
      // not to the start of the line.
      ws.w8(l + obj::flags, uint8_t(ws.u8(l + obj::flags) | obj::F_SELFCONT));
    }
    if (d > deepest) deepest = d;
    ws.w16(l + tl::level, uint16_t(int16_t(level)));
  }
  ws.w16(fn + fnobj::maxlevel, uint16_t(int16_t(deepest)));
  ws.w8(fn + obj::flags, uint8_t(ws.u8(fn + obj::flags) | fnobj::F_LEVELS));
}

bool get_timestamp(wsoff fn, uint32_t& ms, uint32_t& date, const Ws& ws) {
  const wsoff at = stamp_place(fn, ws);
  if (at + 8 > fn + obj_size(ws, fn)) return false;
  ms = ws.u32(at);
  date = ws.u32(at + 4);
  return true;
}

void print_timestamp(wsoff fn, Ws& ws) {
  uint32_t ms, date;
  if (!get_timestamp(fn, ms, date, ws)) return;
  pspace(ws);
  pspace(ws);
  fmttd(ms, date, ws);
}

void timestamp_fn(Ws& ws) {
  wsoff fn = defined_function(ws);
  if (fn == 0) return;
  if (stamp_place(fn, ws) + 8 > fn + obj_size(ws, fn)) {
    // A header without room is moved into one 8 bytes longer, which takes
    // over its owner and its lines.
    const uint32_t size = obj_size(ws, fn);
    const wsoff grown = getspc(size, ws);
    fn = defined_function(ws);
    ws.w8(grown + obj::flags, ws.u8(fn + obj::flags));
    ws.w16(grown + obj::cstruct, ws.u16(fn + obj::cstruct));
    std::memcpy(ws.p(grown + 8), ws.p(fn + 8), size - 8);
    std::memset(ws.p(grown + size), 0, 8);
    const wsoff place = ws[dfnplace];
    ws.w32(place + se::value, grown);
    set_owner(ws, grown, place, OWN_SYM);
    const wsoff first = ws.u32(grown + tl::next);
    if (first != 0) set_owner(ws, first, grown, OWN_OBJ);
    // The old copy's symbol uses now belong to the new one.
    ws.w8(fn + obj::flags, uint8_t(ws.u8(fn + obj::flags) & ~obj::F_SYMLINE));
    mgarb(fn, ws);
    fn = grown;
  }
  uint32_t date;
  const uint32_t ms = sup_tds(date, ws);
  const wsoff at = stamp_place(fn, ws);
  ws.w32(at, ms);
  ws.w32(at + 4, date);
}

int dfnend(Ws& ws) {
  if (defined_function(ws) != 0) {
    set_indent_levels(defined_function(ws), ws);
    timestamp_fn(ws);
    const wsoff fn = defined_function(ws);
    if (ws[dfnstate] & DS_LOCK) {
      ws.w8(fn + obj::flags, uint8_t(ws.u8(fn + obj::flags) | fnobj::F_LOCKED));
      for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next))
        ws.w8(l + obj::flags, uint8_t(ws.u8(l + obj::flags) & ~(obj::F_STOP | obj::F_TRACE)));
    }
    const uint16_t ds = ws[dfnstate];
    const uint16_t sym = ws[dfnsym];
    if ((ds & DS_TOPSUSP) && (ds & DS_NEWHDR)) {
      ws[curlno] = -1;
      sier(sym, ws);
    } else if (ds & DS_TOPSUSP) {
      const int d = label_damage(fn, ws);
      if (d == 2) ws[curlno] = -1;
      if (d != 0) sier(sym, ws);
    } else if (ds & DS_ONSI) {
      sier(sym, ws);
    }
  }
  ws[dfnstate] = 0;
  ws[dfnplace] = 0;
  ws[istate] &= uint16_t(~IS_DEFN);
  return kDefnPrompt;
}

}  // namespace zolt
