// Loops: :While, :Repeat and :Until, the for statement with its item
// assignment, and the exits :Leave and :Continue.
#include "interp/kernel/loops.h"

#include <cstring>
#include <initializer_list>

#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/defn.h"

namespace zolt {

using namespace wsf;

namespace {

// Runs the loop statements on a record kept for each nesting level, which holds the loop's kind,
// its counter and, for a list loop, the list. The openers set the record up and either enter the
// body or skip the whole block; sc_until and the leaving statements find the record again by
// level. The counter depends on the kind: for a list it is the index of the next item, for a
// repeat loop the passes left, or -1 when there is no limit. Each statement returns the code that
// tells the caller where execution goes on.
constexpr wsoff kListSymbol = obj::cstruct;  // a :For list's control variable (16 bits)

uint8_t register_class(const Ws& ws) { return ws.u8(tokcls.off) & 0x7f; }
int32_t counter(wsoff rec, const Ws& ws) { return ws.i32(rec + lcl::counter); }
void set_counter(wsoff rec, int32_t v, Ws& ws) { ws.w32(rec + lcl::counter, uint32_t(v)); }
bool is_loop(uint8_t kind) { return kind == SK_FOR || kind == SK_WHILE || kind == SK_REPEAT; }

// The loop has ended: its record is cleared and the next statement runs.
int loop_done(wsoff rec, Ws& ws) {
  sc_clear_local_data(rec, ws);
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

// Skips one block for an opener whose loop does not run at all; the skip
// must stop at one of the given end keywords.
int skip_loop(std::initializer_list<uint8_t> ends, bool move, Ws& ws) {
  if (move) ws[linecur] += 1;
  int32_t k = ws[curlno];
  // sc_skip_block moves k on to the line of the end keyword it returns, and execution continues
  // after that line.
  const uint8_t t = sc_skip_block(k, ws);
  bool ok = false;
  for (uint8_t e : ends) ok = ok || t == e;
  if (!ok) sc_error(ws);
  return sc_clear_and_continue_after(k, ws);
}

// The start-code position of the statement that holds the cursor.
wsoff statement_start(wsoff line, wsoff cursor, Ws& ws) {
  wsoff h = tl::body;
  for (;;) {
    uint32_t field;
    const uint32_t len = stmt_length(line + h, field, ws);
    if (len == 0) syserr(ws);
    // The first statement that ends beyond the cursor holds it: with lengths 10 and 12, a cursor
    // 10 bytes into the body is in the second. The result is an offset in the line, past the
    // length field.
    if (h + len > cursor) return h + field;
    h += len;
  }
}

// The tokens of the line up to and including the statement that holds the
// cursor (start codes included).
uint32_t tokens_through(wsoff line, wsoff cursor, const Ws& ws) {
  uint32_t n = 0;
  for (wsoff h = tl::body;;) {
    uint32_t field;
    const uint32_t len = stmt_length(line + h, field, ws);
    if (len == 0) break;
    n += stmt_tokens(line + h, ws);
    h += len;
    // A cursor exactly at h belongs to the next statement, so that one is counted as well.
    if (h > cursor) break;
  }
  return n;
}

}  // namespace

int sc_while(wsoff top, Ws& ws) {
  sc_setup_local_data(SK_WHILE, ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) {
    clrstk(0, ws);
    return PS_NEXTSTMT;
  }
  return skip_loop({ST_ENDWHILE, ST_END, ST_UNTIL}, true, ws);
}

int sc_repeat(wsoff top, Ws& ws) {
  const wsoff rec = sc_setup_local_data(SK_REPEAT, ws);
  if (is_primer(1, ws)) {
    if (register_class(ws) != SC_LINESTART) synter_badline(ws);
    // No number was given: -1 makes sc_until loop back until its condition holds, without
    // counting.
    set_counter(rec, -1, ws);
    clrstk(0, ws);
    return PS_NEXTSTMT;
  }
  // Zero is accepted and skips the body altogether; only a negative number is a domain error.
  const int32_t n = sc_single_number(sc_check_exp(top, ws), ws);
  if (n < 0) domner(ws);
  if (n > 0) {
    set_counter(rec, n, ws);
    clrstk(0, ws);
    return PS_NEXTSTMT;
  }
  return skip_loop({ST_UNTIL, ST_ENDREPEAT, ST_END}, true, ws);
}

int sc_until(wsoff top, Ws& ws) {
  const wsoff rec = sc_level_record(ws);
  const uint8_t kind = ws.u8(rec + lcl::kind);
  if (kind != SK_WHILE && kind != SK_REPEAT) sc_error(ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) return loop_done(rec, ws);
  if (kind == SK_WHILE) return sc_retest_while(rec, ws);
  const int32_t n = counter(rec, ws);
  if (n >= 0) {
    // The counter includes the pass just finished: starting from 3 it goes to 2, then 1, and the
    // third arrival here ends the loop, so the body has run three times.
    if (n == 1) return loop_done(rec, ws);
    set_counter(rec, n - 1, ws);
  }
  return sc_loop_back(rec, ws);
}

// The control variable and the list are handled by sc_in, which opens the loop; a call of this one
// is an error.
int sc_for(wsoff, Ws& ws) { sc_error(ws); }

wsoff sc_check_exp_in(wsoff entry, Ws& ws) { return sc_operand_object(entry, ws); }

int sc_in(wsoff top, Ws& ws) {
  // A name: a value in the register (a parenthesised expression) is none.
  if (ws.u8(tokcls.off) != SC_VALUE) synter_class(ws);
  const wsoff list = sc_check_exp_in(top + ent::SIZE, ws);
  if (obj_rank(ws, list) > 1) {
    // Tokens are numbered from the right, so this puts the error mark two tokens further right.
    ws[tokcnt] -= 2;
    ranker(ws);
  }
  const wsoff rec = sc_setup_local_data(SK_FOR, ws);
  const wsoff o = sc_record_takes(rec, top + ent::SIZE, ws);
  // The variable is noted in the list object that the record now holds, because sc_in_assign has
  // only the record to go by on later passes.
  ws.w16(o + kListSymbol, ent_symref(ws, tokcls.off));
  set_counter(rec, 0, ws);
  // The first item is assigned at once. A true result means the list was empty, and the body is
  // skipped.
  if (sc_in_assign(rec, ws)) return skip_loop({ST_ENDFOR, ST_END}, false, ws);
  // What stands left of the control variable is not read.
  clrstk(0, ws);
  const wsoff line = ws[curline];
  // The count covers the whole statement, in step with the cursor set to its start code: in the
  // second of two statements of 4 and 6 tokens it becomes 10, the number of that start code.
  ws[tokcnt] = tokens_through(line, ws[linecur], ws);
  ws[linecur] = statement_start(line, ws[linecur], ws);
  return PS_NEXTSTMT;
}

// Overwrites the variable's scalar in place and so saves an allocation. The body may have given
// the name another value, so rank and type are checked on each pass; false makes the caller build
// a new object.
bool sc_in_replace(uint8_t type, uint32_t i, wsoff e, wsoff L, Ws& ws) {
  const wsoff v = ws.u32(e + se::value);
  if (v == 0 || obj_rank(ws, v) != 0) return false;
  const uint8_t vt = obj_type(ws, v);
  // A progression stores no items: item i is its first number plus i, so 5 gives 7 at i = 2, and
  // the variable holds it as an integer.
  if (vt != (type == T_PROG ? uint8_t(T_INT) : type)) return false;
  const wsoff d = obj_data(ws, v);
  const wsoff ld = obj_data(ws, L);
  switch (type) {
    case T_INT: ws.w32(d, ws.u32(ld + 4 * i)); return true;
    case T_CHR: ws.w8(d, ws.u8(ld + i)); return true;
    case T_FLT: std::memcpy(ws.p(d), ws.p(ld + 8 * i), 8); return true;
    case T_BOOL:
      // A scalar bit stands in the top bit of its word.
      ws.w32(d, get_bit(i, ld, ws) ? 0x80000000u : 0u);
      return true;
    case T_PROG: ws.at<int32_t>(d) = ws.i32(ld) + int32_t(i); return true;
    default: return false;
  }
}

wsoff sc_in_get_next(uint8_t type, uint32_t i, wsoff rec, Ws& ws) {
  // The list's offset is read from the record at each use, so nothing relies on an offset taken
  // before getspc.
  auto list = [&] { return ws.u32(rec + lcl::object); };
  auto scalar = [&](uint8_t t, uint64_t bytes) {
    const wsoff o = getspc(4 + bytes, ws);
    ws.w8(o + obj::type, t);
    ws.w8(o + obj::type + 1, 0);
    ws.w16(o + obj::rank4, 0);
    // Clears the element and the padding behind it, so a character leaves no stray bytes in its
    // word.
    std::memset(ws.p(o + obj::dims), 0, obj_size(ws, o) - obj::dims);
    return o;
  };
  if (obj_rank(ws, list()) == 0) {
    const uint32_t size = obj_size(ws, list());
    // The first 8 bytes are the new object's own header: getspc is asked for the size without
    // them, and the copy starts after them.
    const wsoff o = getspc(uint64_t(size) - 8, ws);
    std::memcpy(ws.p(o + 8), ws.p(list() + 8), size - 8);
    return o;
  }
  switch (type) {
    case T_NEST: {
      const uint32_t size = obj_size(ws, nested_item(ws, list(), i));
      const wsoff o = getspc(uint64_t(size) - 8, ws);
      std::memcpy(ws.p(o + 8), ws.p(nested_item(ws, list(), i) + 8), size - 8);
      return o;
    }
    case T_PROG: {
      const wsoff o = scalar(T_INT, 4);
      ws.at<int32_t>(o + obj::dims) = ws.i32(obj_data(ws, list())) + int32_t(i);
      return o;
    }
    case T_BOOL: {
      const wsoff o = scalar(T_BOOL, 4);
      ws.w32(o + obj::dims, get_bit(i, obj_data(ws, list()), ws) ? 0x80000000u : 0u);
      return o;
    }
    default: {
      // Integers, characters, floating point and 16-byte elements.
      const uint32_t inc = get_inc(type);
      const wsoff o = scalar(type, inc < 4 ? 4 : inc);
      std::memcpy(ws.p(o + obj::dims), ws.p(obj_data(ws, list()) + uint64_t(i) * inc), inc);
      return o;
    }
  }
}

// Returns true when the list is used up and false when an item was assigned. A scalar counts as a
// list of one item, an empty list is used up at once.
bool sc_in_assign(wsoff rec, Ws& ws) {
  const wsoff L = ws.u32(rec + lcl::object);
  const uint32_t rank = obj_rank(ws, L);
  if (rank > 1) sc_error(ws);
  const uint32_t n = rank == 0 ? 1 : obj_dim(ws, L, 0);
  const uint32_t i = uint32_t(counter(rec, ws));
  if (i >= n) return true;
  const wsoff e = symentry(ws.u16(L + kListSymbol));
  const uint8_t k = ws.u8(e + se::kind) & 0x7f;
  if (k != K_NOVALUE && k != K_VAR) synter_class(ws);
  const uint8_t type = obj_type(ws, L);
  const bool local = ws.u8(e + se::kind) & 0x80;
  // The first item never goes in place, since the name's value then dates from before the loop.
  if (i > 0 && type != T_NEST && k == K_VAR && rank == 1 && sc_in_replace(type, i, e, L, ws)) {
    set_counter(rec, int32_t(i + 1), ws);
    return false;
  }
  // A name that gets a value counts one use more; its count must not pass
  // the limit.
  if (!local && k == K_NOVALUE && ws.u16(e + se::uses) == 65535) limit_error(ws);
  // Made after the checks and before the old value is released, so the name keeps its old value
  // until the new one exists.
  const wsoff o = sc_in_get_next(type, i, rec, ws);
  uint8_t kind = ws.u8(e + se::kind);
  if ((kind & 0x7f) != K_NOVALUE) {
    // The use given up here is counted again below, so a global name that had a value ends with
    // the same count, say 5, 4, 5.
    if (!local) ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) - 1));
    kind = uint8_t((kind & 0xf0) | K_NOVALUE);
    ws.w8(e + se::kind, kind);
    const wsoff old = ws.u32(e + se::value);
    // The entry lets go of the old object before it is freed, so that it does not point to freed
    // space meanwhile.
    ws.w32(e + se::value, 0);
    mgarb(old, ws);
  }
  ws.w8(e + se::kind, uint8_t((kind & 0x80) | K_VAR));
  if (!local) ws.w16(e + se::uses, uint16_t(ws.u16(e + se::uses) + 1));
  ws.w32(e + se::value, o);
  set_owner(ws, o, e, OWN_SYM);
  set_counter(rec, int32_t(i + 1), ws);
  return false;
}

namespace {

// :Leave and :Continue.
int leave_loop(wsoff top, bool cont, Ws& ws) {
  const int32_t L = sc_line_level(ws);
  const wsoff here = sc_level_record(ws);
  int32_t lambda = -1;
  if (is_primer(1, ws)) {
    if (register_class(ws) != SC_LINESTART) synter_badline(ws);
    if (sc_self_contained(ws) && is_loop(ws.u8(here + lcl::kind))) {
      // The loop of this line: its end statement.
      ws[linecur] += 1;
      int32_t k = ws[curlno];
      const uint8_t t = sc_skip_block(k, ws);
      if (t != ST_ENDWHILE && t != ST_ENDFOR && t != ST_ENDREPEAT && t != ST_END && t != ST_UNTIL)
        sc_error(ws);
      return cont ? sc_run_found(ws) : sc_clear_and_continue_after(k, ws);
    }
    // The search goes outwards from the current level and stops at the first loop, so the
    // innermost one is taken.
    for (int32_t l = L; l >= 0 && lambda < 0; --l) {
      const wsoff r = sc_find_local_data(l, ws);
      if (r != 0 && ws.u8(r) == lcl::MARKER && is_loop(ws.u8(r + lcl::kind))) lambda = l;
    }
  } else {
    // A number selects the enclosing loop whose record carries that line number.
    const int32_t n = sc_single_number(sc_check_exp(top, ws), ws);
    if (n < 1) domner(ws);
    for (int32_t l = L; l >= 0 && lambda < 0; --l) {
      const wsoff r = sc_find_local_data(l, ws);
      if (r != 0 && ws.u8(r) == lcl::MARKER && is_loop(ws.u8(r + lcl::kind)) &&
          ws.u16(r + lcl::line) == uint16_t(n))
        lambda = l;
    }
  }
  if (lambda < 0 || ws[curlno] <= 0 || lambda > L) sc_error(ws);
  // Levels inside the loop are abandoned: leaving level 1 from level 3 clears 2 and 3. The loop's
  // own record stays for now, as continuing still needs it.
  for (int32_t l = lambda + 1; l <= L; ++l) sc_clear_local_data(sc_find_local_data(l, ws), ws);
  // The loop's end line: the next line at the loop's level.
  int32_t k = ws[curlno];
  wsoff line;
  if (!xffndl(line, k, ws)) syserr(ws);
  // The search begins after the current line, and k advances with it, so that it ends as the
  // number of the end line.
  do {
    line = ws.u32(line + tl::next);
    if (line == 0) sc_error(ws);
    ++k;
  } while (ws.i16(line + tl::level) != lambda);
  // Continuing runs the end line itself, which decides on another pass; leaving clears the record
  // and goes on behind that line.
  if (cont) return sc_run_line(k, ws);
  sc_clear_local_data(sc_find_local_data(lambda, ws), ws);
  return sc_continue_after_line(k, ws);
}

}  // namespace

int sc_leave(wsoff top, Ws& ws) { return leave_loop(top, false, ws); }
int sc_continue(wsoff top, Ws& ws) { return leave_loop(top, true, ws); }

}  // namespace zolt
