// Calls of named functions. Minimal for now: of the system functions only
// those whose handlers are built are dispatched, by their row of the ⎕-name
// table: ⎕ES, ⎕ERS, ⎕DL, ⎕CR and ⎕FX with arguments, ⎕ET, ⎕LER and ⎕ERM
// without; the others are NONCE ERROR until the system functions are built.
// A defined function as the operand of an operator is NONCE ERROR.
#include "interp/kernel/fncall.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/delay.h"
#include "interp/sysfn/fix.h"
#include "interp/kernel/tokline.h"
#include "interp/sysfn/sftab.h"

namespace zolt {

using namespace wsf;

namespace {

// Rows of `_sftab` dispatched here.
enum SfRow : uint32_t {
  ROW_LER = 19,
  ROW_ERM = 26,
  ROW_ET = 27,
  ROW_DL = 31,
  ROW_CR = 32,
  ROW_FX = 35,
  ROW_ERS = 46,
  ROW_ES = 58,
};

// The header name slots of a call, cleared on entry.
void clear_header_slots(Ws& ws) {
  ws[hdrres] = 0;
  ws[hdrlarg] = 0;
  ws[hdrfn] = 0;
  ws[hdrrarg] = 0;
  ws[hdrlop] = 0;
  ws[hdrrop] = 0;
}

uint8_t cls_at(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }
bool is_value(uint8_t c) { return c == SC_VALUE || c == SC_BOUNDLEFT; }

uint8_t fn_kind(wsoff fn, const Ws& ws) {
  return ws.u8(symentry(ent_symref(ws, fn)) + se::kind) & 0x7f;
}
uint32_t fn_row(wsoff fn, const Ws& ws) {
  return (ws.u32(symentry(ent_symref(ws, fn)) + se::value) & 0xffff) / 4;
}

// An integer vector result.
void int_vector(std::initializer_list<int32_t> v, Ws& ws) {
  const wsoff dims = oprslt(int64_t(v.size()), 4, T_INT, 0, ws);
  ws.w32(dims, uint32_t(v.size()));
  wsoff d = dims + 4;
  for (int32_t x : v) {
    ws.at<int32_t>(d) = x;
    d += 4;
  }
}

wsoff left_rank_field(const Ws& ws) { return arg_object(argl, ws) + obj::rank4; }

// The niladic system functions: each pushes its result.
void niladic(uint32_t row, Ws& ws) {
  switch (row) {
    case ROW_ET: int_vector({ws[qet_major], ws[qet_minor]}, ws); break;
    case ROW_LER: int_vector({int32_t(ws[qen].get()), ws[errlno]}, ws); break;
    case ROW_ERM: {
      const wsoff em = ws[deadman];
      const uint32_t n = em ? obj_dim(ws, em, 0) : 0;
      const wsoff dims = oprslt(n, 4, T_CHR, 0, ws);
      ws.w32(dims, n);
      const wsoff src = ws[deadman];  // the allocation may have moved it
      if (n) std::memmove(ws.p(dims + 4), ws.p(obj_data(ws, src)), n);
      break;
    }
    default: noncer_1(ws);
  }
}

int monadic(uint32_t row, Ws& ws) {
  switch (row) {
    case ROW_ES: return quades_monadic(ws);
    case ROW_ERS: return qers_monadic(ws);
    case ROW_DL: return sfdl_monadic(ws);
    case ROW_CR: sfcr_monadic(sflpm(ws), ws); return PS_CALLDONE;
    case ROW_FX: sffx_monadic(sflpm(ws), ws); return PS_CALLDONE;
    default: noncer_1(ws);
  }
}

int dyadic(uint32_t row, Ws& ws) {
  switch (row) {
    case ROW_ES: return quades_dyadic(ws);
    case ROW_ERS: return qers_dyadic(ws);
    case ROW_DL: valence_error(ws);
    case ROW_CR: sfcr_dyadic(left_rank_field(ws), sflpm(ws), ws); return PS_CALLDONE;
    case ROW_FX: sffx_dyadic(left_rank_field(ws), sflpm(ws), ws); return PS_CALLDONE;
    default: noncer_1(ws);
  }
}

// A call of a defined function: the header's names go to the header slots
// and the function starts.
int start_defined(bool dyadic_call, wsoff fn, Ws& ws) {
  FnHeader h;
  if (ftchdr(h, ws)) valer(ws);
  ws[primno] = 0;
  const uint16_t word = uint16_t(h.word >> 16);
  wsoff p = h.cursor;
  auto token = [&](wsoff at) { return be16(ws.p(at)); };
  if (word & HDR_RESULT) {
    ws[hdrres] = token(p);
    p += 3;
  }
  const int32_t valence = int32_t(word & 0xff) - 1;
  if (dyadic_call && valence == 1) valence_error(ws);
  if (ws[eflags2] & 0x01) domner(ws);
  if (ent_flags(ws, fn) != 0) noncer_1(ws);
  if (ws.u16(fn + 4) != 0) axis_error(ws);
  if (valence == 2) {
    ws[hdrlarg] = token(p);
    p += 2;
  }
  ws[hdrfn] = token(p);
  if (valence >= 1) ws[hdrrarg] = token(p + 2);
  return xfnc(ws);
}

// A nested argument the function's flags do not allow.
void check_nested(uint32_t row, bool left, Ws& ws) {
  const uint16_t f = _sfflags[row];
  if (ws.u8(argr + ac::atype) == T_NEST && !(f & SF_NESTED_R)) domner(ws);
  if (left && ws.u8(argl + ac::atype) == T_NEST && !(f & SF_NESTED_L)) domner(ws);
}

}  // namespace

int do_xmnfn(Ws& ws) {
  poll_tick(ws);
  ws[hdrmon] = 1;
  if (!is_value(cls_at(ws, ws[stktop] + ent::SIZE))) synter_badline(ws);
  push_fake(ws);
  clear_header_slots(ws);
  ws[tokcnt] -= 1;
  const wsoff fn = ws[stktop] + ent::SIZE;
  const uint8_t kind = fn_kind(fn, ws);
  if (kind == K_MONADIC || kind == K_DYADIC || kind == K_NILADIC) return start_defined(false, fn, ws);
  if (kind != K_SYSFN && kind != K_SYSNILADIC) synter(ws);
  if (ent_flags(ws, fn) != 0) noncer_1(ws);
  const uint32_t row = fn_row(fn, ws);
  if (row >= kSfRows) noncer_1(ws);
  ws[primno] = 4 * row;
  if (ws.u16(fn + 4) != 0) axis_error(ws);
  ws.w8(argl + ac::atype, 0);
  xopafx(AM_NOTEST, argr, ws[stktop] + 2 * ent::SIZE, ws);
  check_nested(row, false, ws);
  return monadic(row, ws);
}

int do_xdyfn(Ws& ws) {
  poll_tick(ws);
  ws[hdrmon] = 0;
  const wsoff top = ws[stktop];
  if (!is_value(cls_at(ws, top)) || !is_value(cls_at(ws, top + 2 * ent::SIZE))) synter_badline(ws);
  clear_header_slots(ws);
  ws[tokcnt] -= 1;
  const wsoff fn = top + ent::SIZE;
  const uint8_t kind = fn_kind(fn, ws);
  if (kind == K_MONADIC || kind == K_DYADIC || kind == K_NILADIC) return start_defined(true, fn, ws);
  if (kind != K_SYSFN && kind != K_SYSNILADIC) synter(ws);
  if (ent_flags(ws, fn) != 0) noncer_1(ws);
  const uint32_t row = fn_row(fn, ws);
  if (row >= kSfRows) noncer_1(ws);
  ws[primno] = 4 * row;
  if (ws.u16(fn + 4) != 0) axis_error(ws);
  xopafx(AM_NOTEST, argl, top, ws);
  xopafx(AM_NOTEST, argr, top + 2 * ent::SIZE, ws);
  check_nested(row, true, ws);
  return dyadic(row, ws);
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
    ws[tokcnt] += 1;
    return start_defined(false, name, ws);
  }
  ws[tokcnt] += 1;
  const uint32_t row = fn_row(name, ws);
  if (row >= kSfRows) noncer_1(ws);
  niladic(row, ws);
  popst(ws);
  ws[stktop] += 3 * ent::SIZE;
  return PS_BIND;
}

}  // namespace zolt
