// ⎕ES and ⎕ERS: signalling an error from APL, with the user's message or
// the standard one, in the caller of the function that signals it.
#include <cmath>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

uint8_t blk_type(wsoff blk, const Ws& ws) { return ws.u8(blk + ac::atype); }
uint32_t blk_count(wsoff blk, const Ws& ws) { return ws.u32(blk + ac::acount); }
uint32_t blk_rank(wsoff blk, const Ws& ws) { return obj_rank(ws, arg_object(blk, ws)); }
wsoff blk_data(wsoff blk, const Ws& ws) { return arg_object(blk, ws) + ws.u32(blk + ac::astart); }

// Element i of a simple numeric argument as an integer; DOMAIN ERROR for
// characters, nested items and values that are not near an integer.
int32_t int_element(wsoff blk, uint32_t i, Ws& ws) {
  const wsoff d = blk_data(blk, ws);
  switch (blk_type(blk, ws)) {
    case T_BOOL: return int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
    case T_INT: return ws.i32(d + 4 * i);
    case T_FLT: {
      const double v = ws.at<double>(d + 8 * i);
      const double r = std::nearbyint(v);
      if (!(std::fabs(v - r) <= 1e-10 * std::fmax(1.0, std::fabs(r))) || r < -2147483648.0 ||
          r > 2147483647.0)
        domner(ws);
      return int32_t(r);
    }
    default: domner(ws);
  }
}

// Clears ⎕ET, ⎕EN, the error line and the pending temporary.
int clear_error_state(Ws& ws) {
  set_qet(ws, 0, 0);
  ws[qen] = 0;
  ws[errlno] = 0;
  kill_dead_man(ws);
  return shy_result(ws);
}

// A character argument of rank 0 or 1 as a message: its data and length.
void message_of(wsoff blk, wsoff& text, int32_t& len, Ws& ws) {
  if (blk_count(blk, ws) != 0 && blk_type(blk, ws) != T_CHR) domner(ws);
  if (blk_rank(blk, ws) > 1) ranker(ws);
  text = blk_data(blk, ws);
  len = int32_t(blk_count(blk, ws));
}

int32_t en_of_et(int32_t major, int32_t minor) {
  for (const EtRow& r : _et_tab)
    if (r.major == major && r.minor == minor) return r.en;
  return -1;
}

}  // namespace

int shy_result(Ws& ws) {
  const wsoff dims = oprslt(0, 4, T_INT, 0, ws);
  ws.w32(dims, 0);
  ws.w8(ws[stktop] + ent::flags, 1);
  return PS_CALLDONE;
}

void get_qes_codes(wsoff blk, int32_t& major, int32_t& minor, Ws& ws) {
  if (blk_type(blk, ws) == T_CHR || blk_type(blk, ws) == T_NEST) domner(ws);
  if (blk_rank(blk, ws) != 1) ranker(ws);
  if (blk_count(blk, ws) != 2) lener(ws);
  major = int_element(blk, 0, ws);
  minor = int_element(blk, 1, ws);
}

void qers_common(int32_t en, int32_t mlen, wsoff msg, Ws& ws) {
  // The message is copied before anything is freed or moved: into the
  // workspace's buffer when it fits, else into the task's own storage.
  wsoff mtext = 0;
  if (mlen >= 0) {
    if (mlen <= kMsgBufLen || !ws.task) {
      if (mlen > kMsgBufLen) mlen = kMsgBufLen;
      std::memmove(ws.p(msgbuf), ws.p(msg), size_t(mlen));
      mtext = msgbuf;
    } else {
      ws.task->long_message.assign(ws.p(msg), ws.p(msg) + mlen);
    }
  }
  // 1. Inside execute or a defined function the error belongs to the caller.
  if ((ws[istate] & IS_XEQ) || !(ws[istate] & IS_IMMED)) {
    clrstk(0, ws);
    free_curline(ws);
    xfnclr(ws);
  }
  // 2.
  int n = 0;
  if (en == 0) {
    domner(ws);
  } else if (en < 0) {
    n = -4;
  } else {
    n = E_UNKNOWN;
    for (int i = 0; i < kErrCount; i++)
      if (_ertabn[i] == en) {
        n = 4 * i;
        break;
      }
  }
  // 3.
  ws[qen] = uint32_t(en);
  ws[errnum] = uint16_t(n);
  ws[errlno] = uint16_t(ws[curlno] & 0xffff);
  kill_dead_man(ws);
  // 4.
  if (mlen < 0) {
    ws[sflags] &= uint8_t(~0x02);
    errorl(n, 0, n, 0, ws);
  }
  ws[sflags] |= 0x02;
  errorl(n, mlen, n, mtext, ws);
}

int quades_monadic(Ws& ws) {
  gcol(ws);
  if (blk_count(argr, ws) == 0) return shy_result(ws);
  if (blk_type(argr, ws) == T_CHR) {
    set_qet(ws, 0, 1);
    if (blk_rank(argr, ws) > 1) ranker(ws);
    qers_common(15, int32_t(blk_count(argr, ws)), blk_data(argr, ws), ws);
  }
  int32_t major, minor;
  get_qes_codes(argr, major, minor, ws);
  if (major == 0 && minor == 0) return clear_error_state(ws);
  set_qet(ws, uint16_t(major), uint16_t(minor));
  qers_common(en_of_et(major, minor), -1, 0, ws);
}

int quades_dyadic(Ws& ws) {
  gcol(ws);
  if (blk_count(argr, ws) == 0) return shy_result(ws);
  if (blk_type(argr, ws) == T_CHR) domner(ws);
  int32_t major, minor;
  get_qes_codes(argr, major, minor, ws);
  if (major == 0 && minor == 0) return clear_error_state(ws);
  wsoff text;
  int32_t len;
  message_of(argl, text, len, ws);
  set_qet(ws, uint16_t(major), uint16_t(minor));
  qers_common(15, len, text, ws);
}

int qersd2(bool left, Ws& ws) {
  wsoff text = 0;
  int32_t len = -1;
  if (left) {
    if (blk_type(argl, ws) != T_CHR) domner(ws);
    message_of(argl, text, len, ws);
  }
  if (blk_type(argr, ws) == T_CHR || blk_type(argr, ws) == T_NEST) domner(ws);
  if (blk_rank(argr, ws) > 1) ranker(ws);
  if (blk_count(argr, ws) == 0) return shy_result(ws);
  const int32_t e = int_element(argr, 0, ws);
  if (e == 0) return clear_error_state(ws);
  set_qet(ws, 0, 1);
  for (const EtRow& r : _et_tab)
    if (r.en == e) {
      set_qet(ws, uint16_t(r.major), uint16_t(r.minor));
      break;
    }
  qers_common(e, len, text, ws);
}

int qers_monadic(Ws& ws) { return qersd2(false, ws); }
int qers_dyadic(Ws& ws) { return qersd2(true, ws); }

}  // namespace zolt
