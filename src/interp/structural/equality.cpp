// The shared element equality.
#include "interp/structural/equality.h"

#include <bit>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/relational80.h"
#include "interp/structural/framework.h"
#include "interp/structural/match.h"

namespace zolt {

using namespace wsf;

// Compares single elements, trying exact tests before the tolerant one. element_equal resolves
// nested sides to their items and hands simple data to simple_equal, which decides characters,
// integers and booleans on the stored bits. What is left is widened by element80 and compared by
// regs_equal, which works through state shared in the workspace: the type bytes of argl and argr
// and the registers L and R.
flt80 element80(uint8_t type, wsoff data, uint32_t i, const Ws& ws) {
  switch (type) {
    case T_BOOL: return get_bit(i, data, ws) ? _one : flt80{};
    case T_INT: return intflt(ws.i32(data + 4 * i));
    case T_FLT: return fltdbl(ws.at<double>(data + 8 * i));
    case T_CHR: return flt80{ws.u8(data + i), 0};
    default: return load80(ws, data + 16 * i);
  }
}

bool regs_equal(uint8_t lt, flt80 l, uint8_t rt, flt80 r, Ws& ws) {
  const uint8_t slt = ws.u8(argl + ac::atype), srt = ws.u8(argr + ac::atype);
  ws.w8(argl + ac::atype, lt);
  ws.w8(argr + ac::atype, rt);
  store80(ws, regL, l);
  store80(ws, regR, r);
  // The types and both registers have to be in place before this call, which answers 0 for equal.
  // The type bytes are put back afterwards, but what the registers held before is lost.
  const int code = ckeq(ws);
  ws.w8(argl + ac::atype, slt);
  ws.w8(argr + ac::atype, srt);
  return code == 0;
}

bool simple_equal(uint8_t lt, wsoff ld, uint32_t li, uint8_t rt, wsoff rd, uint32_t ri, Ws& ws) {
  if (lt == T_CHR || rt == T_CHR) return lt == rt && ws.u8(ld + li) == ws.u8(rd + ri);
  if (lt == T_INT && rt == T_INT) return ws.u32(ld + 4 * li) == ws.u32(rd + 4 * ri);
  if (lt == T_BOOL || rt == T_BOOL) {
    if (lt == T_BOOL && rt == T_BOOL) return get_bit(li, ld, ws) == get_bit(ri, rd, ws);
    // The whole word is compared with the bit, so an integer of 2 or -1 equals neither boolean.
    if (lt == T_INT) return ws.u32(ld + 4 * li) == get_bit(ri, rd, ws);
    if (rt == T_INT) return get_bit(li, ld, ws) == ws.u32(rd + 4 * ri);
  }
  // Equal bytes settle the pair without the registers; unequal ones do not, since the values may
  // still agree within the tolerance.
  if (lt == T_FLT && rt == T_FLT &&
      std::memcmp(ws.p(ld + 8 * li), ws.p(rd + 8 * ri), 8) == 0)
    return true;
  return regs_equal(lt, element80(lt, ld, li, ws), rt, element80(rt, rd, ri, ws), ws);
}

bool element_equal(wsoff a, uint32_t li, wsoff b, uint32_t ri, Ws& ws) {
  const uint8_t at = obj_type(ws, a), bt = obj_type(ws, b);
  if (at != T_NEST && bt != T_NEST)
    return simple_equal(at, obj_data(ws, a), li, bt, obj_data(ws, b), ri, ws);
  if (at == T_NEST && bt == T_NEST) {
    nest_reset(ws);
    return check_match(nested_item(ws, a, li), nested_item(ws, b, ri), ws);
  }
  // One simple element against an item: only a simple scalar item can equal it.
  if (at == T_NEST) {
    const wsoff item = nested_item(ws, a, li);
    // The scalar test has to come first, as it makes element 0 and a simple type certain for the
    // comparison after it.
    return is_simple_scalar(ws, item) &&
           simple_equal(obj_type(ws, item), obj_data(ws, item), 0, bt, obj_data(ws, b), ri, ws);
  }
  const wsoff item = nested_item(ws, b, ri);
  return is_simple_scalar(ws, item) &&
         simple_equal(at, obj_data(ws, a), li, obj_type(ws, item), obj_data(ws, item), 0, ws);
}

}  // namespace zolt
