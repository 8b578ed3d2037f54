// Calls of named functions: niladic names, and monadic and dyadic calls of
// defined and system functions. A defined function is started by the
// defined-function call; a system function runs the handler that the label
// table of its valence gives for its row of the ⎕-name table; a function
// entry with a non-zero flags byte is the operand of an operator, which takes
// the call over.
#include "interp/kernel/fncall.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/sfcall.h"
#include "interp/sysfn/sftab.h"

namespace zolt {

using namespace wsf;

namespace {


uint8_t cls_at(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }
bool is_value(uint8_t c) { return c == SC_VALUE || c == SC_BOUNDLEFT; }

wsoff fn_symbol(wsoff fn, const Ws& ws) { return symentry(ent_symref(ws, fn)); }
uint8_t fn_kind(wsoff fn, const Ws& ws) { return ws.u8(fn_symbol(fn, ws) + se::kind) & 0x7f; }
bool is_defined(uint8_t kind) { return kind == K_NILADIC || kind == K_MONADIC || kind == K_DYADIC; }
bool is_system(uint8_t kind) { return kind == K_SYSFN || kind == K_SYSNILADIC; }

// The system function's row: its symbol's value word holds it times 4.
uint32_t fn_row(wsoff fn, const Ws& ws) { return (ws.u32(fn_symbol(fn, ws) + se::value) & 0xffff) / 4; }

// The label of a row; rows past the tables are NONCE ERROR like the
// table's own spare rows.
uint32_t label_of(const std::array<uint32_t, kSfLabelRows>& table, uint32_t row) {
  return row < table.size() ? table[row] : uint32_t(SFL_NONCE);
}
uint16_t flags_of(uint32_t row) { return row < _sfflags.size() ? _sfflags[row] : 0; }

// An axis written on the function: the high half of its entry's value.
bool has_axis(wsoff fn, const Ws& ws) { return ws.u16(fn + ent::value + 2) != 0; }

// A nested argument the function's flags do not allow.
void check_nested(uint16_t f, bool left, Ws& ws) {
  if (ws.u8(argr + ac::atype) == T_NEST && !(f & SF_NESTED_R)) domner(ws);
  if (left && ws.u8(argl + ac::atype) == T_NEST && !(f & SF_NESTED_L)) domner(ws);
}

// System functions whose arguments are made private before an operator
// applies them.
bool private_dyadic(uint32_t row) {
  return row == SFR_OV || row == SFR_FX || row == SFR_EDIT || row == SFR_EA || row == SFR_TF;
}
bool private_monadic(uint32_t row) {
  return row == SFR_EX || row == SFR_FX || row == SFR_EDIT || row == SFR_EC;
}

// The operator whose operand the function is continues the call.
int operand_dyadic(wsoff fn, Ws& ws) {
  const wsoff top = ws[stktop];
  xopafx(AM_NOTEST, argl, top, ws);
  xopafx(AM_NOTEST, argr, top + 2 * ent::SIZE, ws);
  const uint8_t ef = ent_flags(ws, fn);
  if (ef & FE_EACH) return each_dyadic(0, fn, ws);
  if (ef & FE_PRODUCT) return prod(0, fn, ws);
  if (ef & FE_REDUCE) return nwise_reduce(0, fn, ws);
  noncer_1(ws);
}

int operand_monadic(wsoff fn, Ws& ws) {
  ws.w8(argl + ac::atype, 0);
  xopafx(AM_NOTEST, argr, ws[stktop] + 2 * ent::SIZE, ws);
  const uint8_t ef = ent_flags(ws, fn);
  if (ef & FE_EACH) return each_monadic(0, fn, ws);
  if (ef & FE_REDUCE) return do_reduce(0, fn, ws);
  noncer_1(ws);
}

}  // namespace

int do_xdyfn(Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  poll_tick(ws);
  w[hdrmon] = 0;
  const wsoff top = w[stktop];
  if (!is_value(cls_at(w, top)) || !is_value(cls_at(w, top + 2 * ent::SIZE))) synter_badline(ws);
  clear_header_slots(ws);
  w[tokcnt] -= 1;
  const wsoff fn = top + ent::SIZE;
  const uint8_t kind = fn_kind(fn, w);
  const bool operand = ent_flags(w, fn) != 0;
  if (is_defined(kind)) {
    w[primno] = 0;
    if (w[eflags2] & 0x01) domner(ws);
    if (operand) {
      xfarg(top, ws);
      xfarg(top + 2 * ent::SIZE, ws);
      return operand_dyadic(fn, ws);
    }
    if (has_axis(fn, ws)) axis_error(ws);
    return call_defined(true, ws);
  }
  if (!is_system(kind)) synter(ws);
  if (ws[eflags2] & 0x01) check_not_model(ws);
  const uint32_t row = fn_row(fn, ws);
  ws[primno] = 4 * row;
  if (operand) {
    if (private_dyadic(row)) {
      xfarg(top, ws);
      xfarg(top + 2 * ent::SIZE, ws);
    }
    return operand_dyadic(fn, ws);
  }
  if (has_axis(fn, ws)) axis_error(ws);
  xopafx(AM_NOTEST, argl, top, ws);
  xopafx(AM_NOTEST, argr, top + 2 * ent::SIZE, ws);
  check_nested(flags_of(row), true, ws);
  return run_sftab_dyadic(label_of(_sftab_dyadic, row), ws);
}

int do_xmnfn(Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  poll_tick(ws);
  w[hdrmon] = 1;
  if (!is_value(cls_at(w, w[stktop] + ent::SIZE))) synter_badline(ws);
  push_fake(ws);
  clear_header_slots(ws);
  w[tokcnt] -= 1;
  const wsoff fn = w[stktop] + ent::SIZE;
  const uint8_t kind = fn_kind(fn, w);
  const bool operand = ent_flags(w, fn) != 0;
  if (is_defined(kind)) {
    w[primno] = 0;
    if (w[eflags2] & 0x01) domner(ws);
    if (operand) {
      xfarg(ws[stktop] + 2 * ent::SIZE, ws);
      return operand_monadic(fn, ws);
    }
    if (has_axis(fn, ws)) axis_error(ws);
    return call_defined(false, ws);
  }
  if (!is_system(kind)) synter(ws);
  if (ws[eflags2] & 0x01) check_not_model(ws);
  const uint32_t row = fn_row(fn, ws);
  ws[primno] = 4 * row;
  if (operand) {
    if (private_monadic(row)) xfarg(ws[stktop] + 2 * ent::SIZE, ws);
    return operand_monadic(fn, ws);
  }
  if (has_axis(fn, ws)) axis_error(ws);
  ws.w8(argl + ac::atype, 0);
  xopafx(AM_NOTEST, argr, ws[stktop] + 2 * ent::SIZE, ws);
  check_nested(flags_of(row), false, ws);
  return run_sftab_monadic(label_of(_sftab_monadic, row), ws);
}

int xnilfn(Ws& ws) {
  push_fake(ws);
  xpushx(ws);
  push_fake(ws);
  clear_header_slots(ws);
  ws[tokcnt] -= 1;
  const wsoff name = ws[stktop] + ent::SIZE;
  const uint8_t kind = fn_kind(name, ws);
  if (kind == K_NILADIC) {
    ws[primno] = 0;
    if (ws[eflags2] & 0x01) domner(ws);
    ws[tokcnt] += 1;
    return call_defined(false, ws);
  }
  ws[tokcnt] += 1;
  run_sftab_niladic(label_of(_sftab_niladic, fn_row(name, ws)), ws);
  // The value takes the place of the name as the current token.
  popst(ws);
  ws[stktop] += 3 * ent::SIZE;
  return PS_BIND;
}

}  // namespace zolt
