// The handlers of the conditional keywords (:If, :ElseIf, :AndIf, :OrIf,
// :Else), of selection (:Select, :Case, :CaseList), of the end keywords, and
// of :GoTo and :Return.
#include <cstring>

#include "interp/kernel/control.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/loops.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/equality.h"
#include "interp/structural/framework.h"
#include "interp/structural/match.h"

namespace zolt {

using namespace wsf;

namespace {

void set_counter(wsoff rec, int32_t v, Ws& ws) { ws.w32(rec + lcl::counter, uint32_t(v)); }
int32_t counter(wsoff rec, const Ws& ws) { return ws.i32(rec + lcl::counter); }

// The record of the current level, which must hold an :If (or :Select).
wsoff record_of_kind(uint8_t kind, Ws& ws) {
  const wsoff rec = sc_level_record(ws);
  if (ws.u8(rec + lcl::kind) != kind) sc_error(ws);
  return rec;
}

// A branch or case whose condition held: its block runs.
int enter_block(wsoff rec, Ws& ws) {
  set_counter(rec, 1, ws);
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

// A statement at the immediate-execution level (not executed text or
// evaluated input): :GoTo and :Return there end the line and leave the line
// number of a suspended function as it is.
bool at_immediate_level(const Ws& ws) {
  return (ws[istate] & (IS_IMMED | IS_EVAL)) == IS_IMMED;
}

}  // namespace

int sc_if(wsoff top, Ws& ws) {
  const wsoff rec = sc_setup_local_data(SK_IF, ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) return enter_block(rec, ws);
  return sc_false_condition(ws);
}

int sc_elseif(wsoff top, Ws& ws) {
  const wsoff rec = record_of_kind(SK_IF, ws);
  if (counter(rec, ws) != 0) return sc_elseif_redundant(ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) return enter_block(rec, ws);
  return sc_false_condition(ws);
}

int sc_andif(wsoff top, Ws& ws) {
  const wsoff rec = record_of_kind(SK_IF, ws);
  set_counter(rec, 0, ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) return enter_block(rec, ws);
  return sc_false_condition(ws);
}

int sc_orif(wsoff top, Ws& ws) {
  const wsoff rec = record_of_kind(SK_IF, ws);
  if (counter(rec, ws) != 0) return sc_orif_redundant(ws);
  if (sc_condition(sc_check_exp(top, ws), ws)) return enter_block(rec, ws);
  return sc_false_condition(ws);
}

int sc_else(wsoff, Ws& ws) {
  sc_check_alone(ws);
  ws[linecur] += 1;
  int32_t k = ws[curlno];
  const uint8_t t = sc_skip_block(k, ws);
  if (t != ST_ENDIF && t != ST_END && t != ST_ENDSELECT) sc_error(ws);
  return sc_clear_and_continue_after(k, ws);
}

int sc_end(wsoff, Ws& ws) {
  sc_check_alone(ws);
  const wsoff rec = sc_level_record(ws);
  switch (ws.u8(rec + lcl::kind)) {
    case SK_IF:
    case SK_SELECT:
      sc_clear_local_data(rec, ws);
      clrstk(0, ws);
      return PS_NEXTSTMT;
    case SK_FOR:
      if (sc_in_assign(rec, ws)) {
        sc_clear_local_data(rec, ws);
        clrstk(0, ws);
        return PS_NEXTSTMT;
      }
      return sc_loop_back(rec, ws);
    case SK_WHILE:
      return sc_retest_while(rec, ws);
    case SK_REPEAT: {
      const int32_t n = counter(rec, ws);
      if (n >= 0) {
        if (n == 1) {
          sc_clear_local_data(rec, ws);
          clrstk(0, ws);
          return PS_NEXTSTMT;
        }
        set_counter(rec, n - 1, ws);
      }
      return sc_loop_back(rec, ws);
    }
    default:
      sc_error(ws);
  }
}

int sc_select(wsoff top, Ws& ws) {
  sc_check_exp(top, ws);
  const wsoff rec = sc_setup_local_data(SK_SELECT, ws);
  sc_record_takes(rec, top + ent::SIZE, ws);
  clrstk(0, ws);
  return PS_NEXTSTMT;
}

namespace {

// After a case's block: the following cases and :Else are passed over.
int after_case_block(Ws& ws) {
  ws[linecur] += 1;
  int32_t k = ws[curlno];
  uint8_t t;
  do {
    t = sc_skip_block(k, ws);
  } while (t == ST_ELSE || t == ST_CASE || t == ST_CASELIST);
  if (t != ST_ENDSELECT && t != ST_END) sc_error(ws);
  return sc_clear_and_continue_after(k, ws);
}

// A case that does not match: on to the next case, the :Else block or the
// end of the selection.
int case_unmatched(Ws& ws) {
  ws[linecur] += 1;
  int32_t k = ws[curlno];
  const uint8_t t = sc_skip_block(k, ws);
  const bool self = sc_self_contained(ws);
  switch (t) {
    case ST_ELSE:
      return self ? sc_continue_after_found(ws) : sc_continue_after_line(k, ws);
    case ST_CASE:
    case ST_CASELIST:
      return self ? sc_run_found(ws) : sc_run_line(k, ws);
    case ST_END:
    case ST_ENDSELECT:
      return sc_clear_and_continue_after(k, ws);
    default:
      sc_error(ws);
  }
}

bool matches(wsoff a, wsoff b, Ws& ws) {
  nest_reset(ws);
  return check_match(a, b, ws);
}

// A number as a 32-bit integer for comparing with the integers of a case
// list; false when it is not a whole number in range (it matches none).
bool whole_number(uint8_t type, wsoff data, int32_t& out, const Ws& ws) {
  switch (type) {
    case T_INT: out = ws.i32(data); return true;
    case T_BOOL: out = int32_t(ws.u32(data) >> 31); return true;
    case T_FLT: return near_int32(ws.at<double>(data), out);
    default: return false;
  }
}

// Whether the selected value S equals an item of the case list V (a simple
// or nested vector).
bool caselist_matches(wsoff S, wsoff V, Ws& ws) {
  const uint32_t n = obj_dim(ws, V, 0);
  if (n == 0) return false;
  const uint8_t vt = obj_type(ws, V), st = obj_type(ws, S);
  if (vt == T_NEST) {
    for (uint32_t i = 0; i < n; i++)
      if (matches(S, nested_item(ws, V, i), ws)) return true;
    return false;
  }
  if (obj_rank(ws, S) != 0 || st == T_NEST) return false;
  const wsoff sd = obj_data(ws, S), vd = obj_data(ws, V);
  if (st == T_CHR) return vt == T_CHR && std::memchr(ws.p(vd), ws.u8(sd), n) != nullptr;
  if (vt == T_CHR) return false;
  if (vt == T_INT && st != T_16) {
    int32_t s;
    if (!whole_number(st, sd, s, ws)) return false;
    for (uint32_t i = 0; i < n; i++)
      if (ws.i32(vd + 4 * i) == s) return true;
    return false;
  }
  // Booleans, floating point and 16-byte elements: the tolerant equality.
  const flt80 s = element80(st, sd, 0, ws);
  for (uint32_t i = 0; i < n; i++)
    if (regs_equal(st, s, vt, element80(vt, vd, i, ws), ws)) return true;
  return false;
}

}  // namespace

bool sc_case_matches(wsoff V, wsoff S, bool list, Ws& ws) {
  return list && obj_rank(ws, V) == 1 ? caselist_matches(S, V, ws) : matches(V, S, ws);
}

namespace {

// :Case, and :CaseList with a value of rank 0 or 1.
int case_common(wsoff V, bool list, Ws& ws) {
  const wsoff rec = record_of_kind(SK_SELECT, ws);
  if (counter(rec, ws) != 0) return after_case_block(ws);
  if (sc_case_matches(V, ws.u32(rec + lcl::object), list, ws)) return enter_block(rec, ws);
  return case_unmatched(ws);
}

}  // namespace

int sc_case(wsoff top, Ws& ws) { return case_common(sc_check_exp(top, ws), false, ws); }

int sc_caselist(wsoff top, Ws& ws) {
  const wsoff V = sc_check_exp(top, ws);
  if (obj_rank(ws, V) > 1) ranker(ws);
  return case_common(V, true, ws);
}

int sc_goto(wsoff top, Ws& ws) {
  const int32_t n = sc_single_number(sc_check_exp(top, ws), ws);
  if (n < 0) domner(ws);
  if (at_immediate_level(ws)) {
    clrstk(0, ws);
    return PS_EOL;
  }
  return sc_run_line(n, ws);
}

int sc_return(wsoff, Ws& ws) {
  sc_check_alone(ws);
  if (!at_immediate_level(ws)) ws[curlno] = -1;
  clrstk(0, ws);
  return PS_EOL;
}

}  // namespace zolt
