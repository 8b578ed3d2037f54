// Control structures: level records, the checks of a keyword's statement and
// operand, skipping blocks, and the forms in which execution continues.
#include "interp/kernel/control.h"

#include <cstring>

#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"

namespace zolt {

using namespace wsf;

namespace {

uint8_t register_class(const Ws& ws) { return ws.u8(tokcls.off) & 0x7f; }

// The immediate-execution level's record, its marker set.
wsoff immediate_record(Ws& ws) {
  ws.w8(immlcl + lcl::marker, lcl::MARKER);
  return immlcl;
}

bool is_middle(uint8_t t) { return t >= ST_ELSE && t <= ST_CASELIST; }
bool is_end(uint8_t t) { return t >= ST_END && t <= ST_UNTIL; }

// The length of the statement whose header is at `h` (an offset from the
// line); 0 at the terminator.
uint32_t length_at(wsoff line, wsoff h, const Ws& ws) {
  uint32_t field;
  return stmt_length(line + h, field, ws);
}

// The header of the statement that holds the byte before `cursor`.
wsoff header_before(wsoff line, wsoff cursor, Ws& ws) {
  wsoff h = tl::body;
  for (;;) {
    const uint32_t len = length_at(line, h, ws);
    if (len == 0) syserr(ws);
    if (h + len >= cursor) return h;
    h += len;
  }
}

// The tokens (start codes included) of the statements before the one whose
// header is at `stop`: the token count with which that statement begins.
uint32_t tokens_before(wsoff line, wsoff stop, const Ws& ws) {
  uint32_t n = 0;
  for (wsoff h = tl::body; h < stop;) {
    uint32_t field;
    const uint32_t len = stmt_length(line + h, field, ws);
    if (len == 0) break;
    n += stmt_tokens(line + h, ws);
    h += len;
  }
  return n;
}

// Clears the line's stack and takes its line-start entry again, for reading
// a further statement of the line (state 14).
void keep_line_start(Ws& ws) {
  clrstk(0, ws);
  const wsoff e = ws[stktop] - ent::SIZE;
  ws[stktop] = e;
  set_entry(ws, e, _primer[0], 0, 0);
}

// Reads the statement that ends at `linecur` next (state 14).
int read_statement(Ws& ws) {
  const wsoff line = ws[curline];
  keep_line_start(ws);
  ws[tokcnt] = tokens_before(line, header_before(line, ws[linecur], ws), ws);
  ws[scstate] = 0;
  return PS_READ;
}

// Whether the statement whose header is at `h` holds the :In keyword (a
// for statement, with or without :For before its control variable).
bool holds_in(wsoff line, wsoff h, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(line + h, field, ws);
  const wsoff begin = line + h + field + 1;
  for (wsoff cur = line + h + len; cur > begin;) {
    const wsoff start = skipsl(cur, ws);
    if (cur - start == 1 && ws.u8(start) == ST_IN) return true;
    cur = start;
  }
  return false;
}

// The opening statement of a one-line loop: the nearest statement before
// the one whose header is at `here` that begins with the loop's opener, or
// for a :For loop the nearest for statement (with or without :For). A line
// holds one level, so the nearest is the one that set the record up; a line
// without one (an end keyword whose loop was opened on another line) cannot
// loop back: STRUCTURED CONTROL ERROR.
wsoff loop_statement(wsoff line, uint8_t kind, wsoff here, Ws& ws) {
  const uint8_t opener = uint8_t(2 * kind + 1);
  wsoff found = 0;
  for (wsoff h = tl::body; h < here;) {
    const uint32_t len = length_at(line, h, ws);
    if (len == 0) break;
    if (kind == SK_FOR ? holds_in(line, h, ws) : stmt_scstate(line + h, ws) == opener) found = h;
    h += len;
  }
  if (found == 0) sc_error(ws);
  return found;
}

// The end of a pass of a one-line loop: the attention poll that a loop over
// several lines makes before each of its lines. An interrupt held while the
// line runs is taken here, as it is between two lines.
void poll_between_passes(Ws& ws) {
  const uint16_t parsing = ws[istate] & IS_PARSING;
  ws[istate] &= uint16_t(~IS_PARSING);
  check_attention(ws);
  ws[istate] |= parsing;
}

}  // namespace

// --- Level records --------------------------------------------------------------

int32_t sc_line_level(const Ws& ws) { return ws.i16(ws[curline] + tl::level); }

bool sc_self_contained(const Ws& ws) { return ws.u8(ws[curline] + obj::flags) & obj::F_SELFCONT; }

wsoff sc_find_local_data(int32_t level, Ws& ws) {
  if (ws[curlno] == 0) return immediate_record(ws);
  wsoff f = ws[sitop];
  uint16_t s = ws[istate];
  if (s & IS_EVAL) {
    // Executed text and evaluated input use the records of the function
    // whose line opened the first evaluation frame.
    do {
      if (ws.u32(f) == 0) return immediate_record(ws);
      s = ws.u16(f - sif::link + sif::istate);
      f = ws.u32(f);
    } while (s & IS_EVAL);
  }
  if (s & IS_IMMED) return immediate_record(ws);
  if (ws.u32(f) == 0) return 0;
  const wsoff F = f - sif::link;
  const int32_t n = ws.u16(F + sif::type);
  // A level beyond the frame's records would address the frame itself.
  if (level < 0 || level > n) return 0;
  return F - lcl::SIZE * uint32_t(n - level) - lcl::SIZE;
}

wsoff sc_level_record(Ws& ws) {
  const int32_t level = sc_line_level(ws);
  if (level < 0) sc_error(ws);
  const wsoff rec = sc_find_local_data(level, ws);
  if (rec == 0 || ws.u8(rec + lcl::marker) != lcl::MARKER) sc_error(ws);
  return rec;
}

namespace {

void drop_object(wsoff rec, Ws& ws) {
  const wsoff o = ws.u32(rec + lcl::object);
  ws.w32(rec + lcl::object, 0);
  mgarb(o, ws);
}

}  // namespace

void sc_start_record(wsoff rec, uint8_t kind, Ws& ws) {
  drop_object(rec, ws);
  ws.w32(rec + lcl::counter, 0);
  ws.w8(rec + lcl::kind, kind);
  ws.w16(rec + lcl::line, uint16_t(ws[curlno]));
}

wsoff sc_setup_local_data(uint8_t kind, Ws& ws) {
  const wsoff rec = sc_level_record(ws);
  sc_start_record(rec, kind, ws);
  return rec;
}

void sc_clear_local_data(wsoff rec, Ws& ws) {
  if (rec == 0 || ws.u8(rec + lcl::marker) != lcl::MARKER) return;
  drop_object(rec, ws);
  ws.w32(rec + lcl::counter, 0);
  ws.w8(rec + lcl::kind, SK_NONE);
}

// --- Statement and operand checks ------------------------------------------------

void sc_check_alone(Ws& ws) {
  if (register_class(ws) != SC_LINESTART || !is_primer(1, ws)) synter_badline(ws);
}

wsoff sc_check_exp(wsoff top, Ws& ws) {
  if (register_class(ws) != SC_LINESTART || !is_primer(2, ws)) synter_badline(ws);
  return sc_operand_object(top + ent::SIZE, ws);
}

wsoff sc_operand_object(wsoff e, Ws& ws) {
  const uint8_t c = ws.u8(e);
  wsoff o;
  if (c & ent::OWNS) {
    o = ent_value(ws, e);
  } else if ((c & 0x7f) == SC_VALUE) {
    o = ws.u32(symentry(ent_symref(ws, e)) + se::value);
  } else {
    synter(ws);
  }
  if (o == 0) valer(ws);
  return o;
}

int32_t sc_single_number(wsoff o, Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  if (rank > 1) ranker(ws);
  if (rank == 1 && obj_dim(ws, o, 0) != 1) lener(ws);
  return getint(obj_type(ws, o), obj_data(ws, o), ws);
}

bool sc_condition(wsoff o, Ws& ws) {
  const int32_t n = sc_single_number(o, ws);
  if (n != 0 && n != 1) domner(ws);
  return n == 1;
}

// --- Skipping ----------------------------------------------------------------------

uint8_t sc_skip_block(int32_t& k, Ws& ws) {
  const wsoff line = ws[curline];
  if (sc_self_contained(ws)) {
    // Statement by statement within the line.
    wsoff h = header_before(line, ws[linecur], ws);
    for (;;) {
      const wsoff next = h + length_at(line, h, ws);
      const uint32_t len = length_at(line, next, ws);
      if (len == 0) sc_error(ws);  // the block does not end within the line
      ws[linecur] = next + len;
      const uint8_t t = stmt_scstate(line + next, ws);
      if ((t & 1) && t >= ST_IF) {
        if (t <= ST_SELECT) sc_error(ws);  // a line holds one level only
        if (is_middle(t) || is_end(t)) return t;
      }
      h = next;
    }
  }
  // Line by line along the function.
  if (k <= 0) sc_error(ws);
  uint32_t field;
  const uint32_t len = stmt_length(line + tl::body, field, ws);
  if (field != 2 || length_at(line, tl::body + len, ws) != 0) sc_error(ws);
  if (ws.u32(ws[sitop]) == 0) sc_error(ws);
  wsoff l;
  if (!xffndl(l, k, ws)) syserr(ws);
  if (ws.i16(l + tl::level) < 0) sc_error(ws);
  wsoff before;
  l = sc_next_at_level(l, k, before, ws);
  if (l == 0) sc_error(ws);
  return stmt_scstate(l + tl::body, ws);
}

wsoff sc_next_at_level(wsoff l, int32_t& k, wsoff& before, const Ws& ws) {
  const int16_t level = ws.i16(l + tl::level);
  for (;;) {
    before = l;
    l = ws.u32(l + tl::next);
    if (l == 0) return 0;
    ++k;
    if (ws.i16(l + tl::level) == level) return l;
  }
}

int sc_elseif_redundant(Ws& ws) {
  ws[scstate] = 0;
  ws[linecur] += 1;
  int32_t k = ws[curlno];
  uint8_t t;
  do {
    t = sc_skip_block(k, ws);
  } while (t == ST_ELSEIF || t == ST_ORIF || t == ST_ANDIF || t == ST_ELSE);
  if (t != ST_ENDIF && t != ST_END) sc_error(ws);
  return sc_clear_and_continue_after(k, ws);
}

int sc_orif_redundant(Ws& ws) {
  ws[scstate] = 0;
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

// --- Continuation forms -------------------------------------------------------------

int sc_continue_after_line(int32_t k, Ws& ws) {
  ws[curlno] = k;
  clrstk(0, ws);
  return PS_EOL;
}

int sc_run_line(int32_t k, Ws& ws) {
  ws[curlno] = k - 1;
  clrstk(0, ws);
  return PS_EOL;
}

int sc_run_found(Ws& ws) { return read_statement(ws); }

int sc_continue_after_found(Ws& ws) {
  const wsoff line = ws[curline];
  const uint32_t len = length_at(line, ws[linecur], ws);
  if (len == 0) {
    clrstk(0, ws);
    return PS_EOL;
  }
  ws[linecur] += len;
  return read_statement(ws);
}

int sc_clear_and_continue_after(int32_t k, Ws& ws) {
  const int32_t level = sc_line_level(ws);
  if (level >= 0) sc_clear_local_data(sc_find_local_data(level, ws), ws);
  if (sc_self_contained(ws)) return sc_continue_after_found(ws);
  if (level < 0) sc_error(ws);
  return sc_continue_after_line(k, ws);
}

int sc_false_condition(Ws& ws) {
  int32_t k = ws[curlno];
  ws[linecur] += 1;
  uint8_t t;
  do {
    t = sc_skip_block(k, ws);
  } while (t == ST_ANDIF);
  const bool self = sc_self_contained(ws);
  switch (t) {
    case ST_ELSE:
      return self ? sc_continue_after_found(ws) : sc_continue_after_line(k, ws);
    case ST_ELSEIF:
    case ST_ORIF:
      return self ? sc_run_found(ws) : sc_run_line(k, ws);
    case ST_END:
    case ST_ENDIF:
      return sc_clear_and_continue_after(k, ws);
    default:
      sc_error(ws);
  }
}

int sc_loop_back(wsoff rec, Ws& ws) {
  if (!sc_self_contained(ws)) return sc_continue_after_line(ws.u16(rec + lcl::line), ws);
  const wsoff line = ws[curline];
  const wsoff h = loop_statement(line, ws.u8(rec + lcl::kind), header_before(line, ws[linecur], ws), ws);
  const wsoff body = h + length_at(line, h, ws);
  const uint32_t len = length_at(line, body, ws);
  if (len == 0) sc_error(ws);
  poll_between_passes(ws);
  ws[linecur] = body + len;
  return read_statement(ws);
}

int sc_retest_while(wsoff rec, Ws& ws) {
  if (!sc_self_contained(ws)) return sc_run_line(ws.u16(rec + lcl::line), ws);
  const wsoff line = ws[curline];
  const wsoff h = loop_statement(line, SK_WHILE, header_before(line, ws[linecur], ws), ws);
  poll_between_passes(ws);
  ws[linecur] = h + length_at(line, h, ws);
  return read_statement(ws);
}

wsoff sc_record_takes(wsoff rec, wsoff entry, Ws& ws) {
  wsoff o;
  if (ws.u8(entry) & ent::OWNS) {
    o = ent_value(ws, entry);
    ws.w32(entry + ent::value, 0);  // the stack no longer frees it
  } else {
    auto source = [&] { return ws.u32(symentry(ent_symref(ws, entry)) + se::value); };
    const uint32_t size = obj_size(ws, source());
    o = getspc(uint64_t(size) - 8, ws);
    std::memcpy(ws.p(o + 8), ws.p(source() + 8), size - 8);
  }
  ws.w32(rec + lcl::object, o);
  ws.w8(o + obj::state, OWN_WORD);
  ws.w32(o - 4, rec + lcl::object);
  return o;
}

}  // namespace zolt
