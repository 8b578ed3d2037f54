// Helpers shared by the structural primitives.
#include "interp/structural/framework.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

uint64_t count_elements(wsoff& o, const Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; i++) n *= obj_dim(ws, o, i);
  o = obj_data(ws, o);
  return n;
}

namespace {
// Places inside a function entry and a derived-function record.
constexpr wsoff kAxisByte = 4;       // from the entry: after the 16-bit token
constexpr wsoff kFractionFlag = 5;
constexpr wsoff kImageInRecord = 18; // the operand image's place in the record
constexpr wsoff kAxisArrayInRecord = 34;
}  // namespace

void noind(uint32_t flags, wsoff axis, Ws& ws) {
  if ((flags & CF_AXIS_LIST) && ws.u32(axis - kImageInRecord + kAxisArrayInRecord) != 0)
    axis_error(ws);
  if (ws.u8(axis + kAxisByte) != 0 || ws.u8(axis + kFractionFlag) != 0) axis_error(ws);
}

int32_t ftcint(wsoff blk, Ws& ws) {
  const wsoff o = ws.u32(ws.u32(blk + ac::aslot));
  const uint32_t cur = ws.u32(blk + ac::acur);
  const uint32_t stride = ws.u32(blk + ac::astride);
  switch (ws.u8(blk + ac::atype)) {
    case T_INT:
      ws.w32(blk + ac::acur, cur + stride);
      return ws.i32(o + cur);
    case T_BOOL: {
      uint32_t word = ws.u32(blk + ac::abitw);
      uint16_t left = ws.u16(blk + ac::abitn);
      if (left == 0) {
        word = ws.u32(o + cur);
        left = 32;
        ws.w32(blk + ac::acur, cur + 4);
      }
      const int32_t bit = int32_t(word >> 31);
      if (!(ws.u8(blk + ac::aflags) & 0x80)) {
        word <<= 1;
        --left;
      }
      ws.w32(blk + ac::abitw, word);
      ws.w16(blk + ac::abitn, left);
      return bit;
    }
    case T_FLT: {
      const double d = ws.at<double>(o + cur);
      ws.w32(blk + ac::acur, cur + stride);
      int32_t v;
      if (!dblint(d, v)) domner(ws);
      return v;
    }
    default:
      domner(ws);
  }
}

}  // namespace zolt
