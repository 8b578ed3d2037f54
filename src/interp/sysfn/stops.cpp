// ⎕STOP and ⎕TRACE: one routine with the line's flag bit as a parameter.
#include "interp/sysfn/stops.h"

#include <string>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fix.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int kCallDone = 2;

// The function named by the right argument (its header line): DOMAIN ERROR
// for text that is not the name of a function or operator with a value,
// RANK ERROR for a matrix.
wsoff sfsts1(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) != T_CHR) domner(ws);
  const uint32_t rank = obj_rank(ws, o);
  if (rank > 1) ranker(ws);
  const uint32_t n = ws.u32(argr + ac::acount);
  if (n == 0) domner(ws);
  const std::basic_string<uint8_t> text(ws.p(obj_data(ws, o)), n);
  wsoff entry;
  uint32_t len;
  if (sffn({text.data(), text.size()}, entry, len, ws) != 8) domner(ws);
  const wsoff e = symabs(entry);
  const uint8_t k = ws.u8(e + se::kind) & 0x7f;
  const wsoff fn = ws.u32(e + se::value);
  if ((k >= K_VAR && k <= K_FUNCTION) || k == K_NOVALUE || fn == 0) domner(ws);
  return fn;
}

// The numbers of the lines that have the bit, as the result.
void sfstcm(uint8_t bit, wsoff fn, Ws& ws) {
  std::vector<int32_t> lines;
  int32_t n = 1;
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next), n++)
    if (ws.u8(l + obj::flags) & bit) lines.push_back(n);
  const uint32_t count = uint32_t(lines.size());
  const wsoff dims = oprslt(count, 4, T_INT, 0, ws);
  ws.w32(dims, count);
  for (uint32_t i = 0; i < count; i++) ws.at<int32_t>(dims + 4 + 4 * i) = lines[i];
}

// Sets the bit on exactly the lines of the left argument (0 and numbers past
// the last line are ignored); a locked function stays as it is.
void sfstcd(uint8_t bit, Ws& ws) {
  // 1. The left argument is checked whole before anything changes.
  const wsoff l = arg_object(argl, ws);
  if (obj_rank(ws, l) > 1) ranker(ws);
  const uint32_t n = ws.u32(argl + ac::acount);
  std::vector<int32_t> wanted;
  if (n != 0) {
    if (obj_type(ws, l) == T_CHR) domner(ws);
    for (uint32_t i = 0; i < n; i++) {
      const int32_t v = int_element(l, i, ws);
      if (v < 0) domner(ws);
      wanted.push_back(v);
    }
  }
  // 2.
  const wsoff fn = sfsts1(ws);
  // 3.
  if (!(ws.u8(fn + fnobj::flags) & fnobj::F_LOCKED)) {
    int32_t count = 0;
    for (wsoff line = ws.u32(fn + tl::next); line != 0; line = ws.u32(line + tl::next), count++)
      ws.w8(line + obj::flags, uint8_t(ws.u8(line + obj::flags) & ~bit));
    for (int32_t k : wanted) {
      if (k == 0 || k > count) continue;
      wsoff line = ws.u32(fn + tl::next);
      for (int32_t i = 1; i < k; i++) line = ws.u32(line + tl::next);
      ws.w8(line + obj::flags, uint8_t(ws.u8(line + obj::flags) | bit));
    }
  }
  // 4.
  sfstcm(bit, fn, ws);
}

}  // namespace

int sfst_monadic(Ws& ws) {
  sfstcm(obj::F_STOP, sfsts1(ws), ws);
  return kCallDone;
}

int sftrace_monadic(Ws& ws) {
  sfstcm(obj::F_TRACE, sfsts1(ws), ws);
  return kCallDone;
}

int sfst_dyadic(Ws& ws) {
  sfstcd(obj::F_STOP, ws);
  return kCallDone;
}

int sftrace_dyadic(Ws& ws) {
  sfstcd(obj::F_TRACE, ws);
  return kCallDone;
}

}  // namespace zolt
