// Dyadic ⍕ and ⍺ with widths and decimals: the argument checks, the left
// argument's specifications, automatic column widths, the result shape and
// the writing of every field.
#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/kernels_int.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fmt_layout.h"
#include "interp/sysfn/fmt_picture.h"
#include "interp/sysfn/format.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int64_t kMaxWidth = 0x7FFFFFFF;

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT; }

// Element i of simple numeric data as an 80-bit number.
flt80 number80(uint8_t type, wsoff data, uint64_t i, const Ws& ws) {
  switch (type) {
    case T_BOOL: return intflt(int32_t(get_bit(uint32_t(i), data, ws)));
    case T_INT: return intflt(ws.i32(data + wsoff(4 * i)));
    default: return fltdbl(ws.at<double>(data + wsoff(8 * i)));
  }
}

// The magnitude order of the 80-bit numbers: by exponent, then mantissa.
bool larger(flt80 a, flt80 b) {
  if (a.exp() != b.exp()) return a.exp() > b.exp();
  return a.m > b.m;
}

// The automatic width of the elements start, start + stride, ... of the
// right argument for the current decimals: one more than the widest of the
// largest negative number, the largest non-negative one and the longest text.
int64_t auto_width(uint64_t start, uint64_t stride, FmtState& st, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  const uint64_t count = obj_count(ws, r);
  if (count == 0 || type == T_CHR) return 1;
  flt80 neg{}, pos{};
  int64_t text = 0;
  for (uint64_t i = start; i < count; i += stride) {
    flt80 v;
    if (type == T_NEST) {
      const wsoff item = nested_item(ws, arg_object(argr, ws), i);
      const uint8_t it = obj_type(ws, item);
      const uint32_t rank = obj_rank(ws, item);
      if (it == T_CHR) {
        if (rank > 1) domner(ws);
        text = std::max<int64_t>(text, rank == 0 ? 1 : obj_dim(ws, item, 0));
        continue;
      }
      if (!numeric(it) || rank != 0) domner(ws);
      v = number80(it, obj_data(ws, item), 0, ws);
    } else {
      v = number80(type, obj_data(ws, r), i, ws);
    }
    flt80& kept = v.neg() ? neg : pos;
    if (larger(v, kept)) kept = v;
  }
  const int64_t w = std::max({fmtf1(neg, st.decimals, st, ws), fmtf1(pos, st.decimals, st, ws), text});
  return w + 1;
}

// The all-text flag of column c of a nested right argument: set when every
// item of the column is text. At the first item that is not, a nested item
// or one that is not a scalar is DOMAIN ERROR.
void check_just(uint32_t c, FmtState& st, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint64_t count = obj_count(ws, r);
  st.alltext = true;
  for (uint64_t i = c; i < count; i += st.cols) {
    const wsoff item = nested_item(ws, r, i);
    if (obj_type(ws, item) == T_CHR) continue;
    st.alltext = false;
    if (obj_type(ws, item) == T_NEST || obj_rank(ws, item) != 0) domner(ws);
    return;
  }
}

// A text item into its field: from the left when it is shorter than the
// field in a column of texts only, else pushed in from the right.
void write_text(wsoff item, int mode, wsoff field, FmtState& st, Ws& ws) {
  const uint32_t rank = obj_rank(ws, item);
  if (rank > 1) domner(ws);
  const uint32_t len = rank == 0 ? 1 : obj_dim(ws, item, 0);
  std::memset(ws.p(field), kFmtSpace, size_t(st.width));
  if (int64_t(len) < st.width && st.alltext) {
    std::memmove(ws.p(field), ws.p(obj_data(ws, item)), len);
    return;
  }
  const wsoff text = obj_data(ws, item);
  putin_seq(len, [&](uint64_t k) { return ws.u8(text + wsoff(k)); }, mode, field, st, ws);
}

// Writes element i of the right argument into its field.
void write_element(uint64_t i, int mode, wsoff field, FmtState& st, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  switch (type) {
    case T_CHR:
      std::memset(ws.p(field), kFmtSpace, size_t(st.width));
      ws.w8(field, ws.u8(obj_data(ws, r) + wsoff(i)));
      return;
    case T_BOOL:
    case T_INT:
      if (st.decimals >= 0) return fmtfinb(uint32_t(i), mode, field, st, ws);
      break;
    case T_NEST: {
      const wsoff item = nested_item(ws, r, i);
      const uint8_t it = obj_type(ws, item);
      if (it == T_CHR) return write_text(item, mode, field, st, ws);
      if (!numeric(it) || obj_rank(ws, item) != 0) domner(ws);
      store80(ws, regZ, number80(it, obj_data(ws, item), 0, ws));
      return fmtnum(mode, field, st, ws);
    }
    default: break;
  }
  store80(ws, regZ, number80(type, obj_data(ws, r), i, ws));
  fmtnum(mode, field, st, ws);
}

}  // namespace

void fmt_shape(FmtState& st, Ws& ws) {
  // Values of other storage types than these have no format.
  const uint8_t rt = ws.u8(argr + ac::atype);
  if (!numeric(rt) && rt != T_CHR && rt != T_NEST) domner(ws);
  const wsoff r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  st.cols = rank == 0 ? 1 : obj_dim(ws, r, rank - 1);
  uint64_t rows = 1;
  for (uint32_t k = 0; k + 1 < rank; k++) rows *= obj_dim(ws, r, k);
  st.rows = uint32_t(std::min<uint64_t>(rows, kMaxWidth));
}

void fmtff(int mode, FmtState& st, Ws& ws) {
  if (st.single) {
    st.width = st.swidth;
    st.decimals = st.sdecimals;
    return;
  }
  if (mode == FM_THORN_PIC) return fmtff_exp(st, ws);
  if (mode == FM_ALPHA_PIC) return fmtffc(st, ws);
  const int32_t w = ftcint(argl, ws);
  if (w < 0) domner(ws);
  const int32_t d = ftcint(argl, ws);
  if (mode == FM_ALPHA && (d < 0 || d > w)) domner(ws);
  st.width = w;
  st.decimals = d;
}

int64_t fmtfl(uint32_t c, int mode, FmtState& st, Ws& ws) {
  fmtff(mode, st, ws);
  if (mode != FM_THORN || st.width != 0) return st.width;
  st.width = st.uniform ? st.uwidth : auto_width(c, st.cols, st, ws);
  if (st.width > kMaxWidth) domner(ws);
  return st.width;
}

void fmtd2(int mode, FmtState& st, Ws& ws) {
  fmt_shape(st, ws);
  const uint32_t n = ws.u32(argl + ac::acount);
  if (n != 1) {
    // 1.
    if (arg_rank(argl, ws) != 1) ranker(ws);
    if (n % 2 != 0) lener(ws);
    if (n / 2 != 1) {
      if (n / 2 != st.cols) lener(ws);
      return fmtd4(mode, st, ws);
    }
  }
  // 2. One number, or one pair, for every column.
  st.single = true;
  if (mode == FM_ALPHA) {
    st.swidth = ftcint(argl, ws);
    if (st.swidth < 0) domner(ws);
    st.sdecimals = 0;
    if (n == 2) {
      st.sdecimals = ftcint(argl, ws);
      if (st.sdecimals < 0 || st.sdecimals > st.swidth) domner(ws);
    }
  } else if (n == 1) {
    st.swidth = 0;
    st.sdecimals = ftcint(argl, ws);
  } else {
    st.swidth = ftcint(argl, ws);
    if (st.swidth < 0) domner(ws);
    st.sdecimals = ftcint(argl, ws);
  }
  if (mode == FM_THORN && st.swidth == 0 && (get_qcs(ws) & 4)) {
    st.decimals = st.sdecimals;
    st.uwidth = auto_width(0, 1, st, ws);
    st.uniform = true;
  }
  fmtd4(mode, st, ws);
}

void fmtd4(int mode, FmtState& st, Ws& ws) {
  // 1.
  fmt_shape(st, ws);
  // 2. The widths.
  st.rowwidth = 0;
  for (uint32_t c = 0; c < st.cols; c++) {
    st.rowwidth += fmtfl(c, mode, st, ws);
    if (st.rowwidth > kMaxWidth) domner(ws);
  }
  // 3.
  if (st.pic != nullptr)
    st.pic->cursor = 0;
  else
    rewind_arg(argl, ws);
  int32_t total = int32_t(st.rowwidth);
  if (mul32(total, int32_t(st.rows))) domner(ws);
  // 4. The result: the right argument's leading dimensions and the row width.
  const uint32_t rank = std::max<uint32_t>(obj_rank(ws, arg_object(argr, ws)), 1);
  const wsoff dims = oprslt(total, 4 * rank, T_CHR, 0, ws);
  const wsoff r = arg_object(argr, ws);
  for (uint32_t k = 0; k + 1 < rank; k++) ws.w32(dims + 4 * k, obj_dim(ws, r, k));
  ws.w32(dims + 4 * (rank - 1), uint32_t(st.rowwidth));
  const wsoff data = dims + 4 * rank;
  std::memset(ws.p(data), kFmtSpace, size_t(total));
  if (st.rowwidth == 0 || total == 0) return;
  // 5.
  fmtd5(mode, data, st, ws);
}

void fmtd5(int mode, wsoff data, FmtState& st, Ws& ws) {
  const bool nested = obj_type(ws, arg_object(argr, ws)) == T_NEST;
  uint64_t pos = 0;
  for (uint32_t c = 0; c < st.cols; c++) {
    // 1.
    fmtfl(c, mode, st, ws);
    if (st.width == 0) continue;
    // 2.
    if (nested) check_just(c, st, ws);
    // 3. and 4.
    for (uint32_t row = 0; row < st.rows; row++) {
      const wsoff field = data + wsoff(uint64_t(row) * uint64_t(st.rowwidth) + pos);
      write_element(uint64_t(row) * st.cols + c, mode, field, st, ws);
    }
    pos += uint64_t(st.width);
  }
}

void fmt_dyadic(wsoff /*left*/, wsoff /*right*/, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  const uint8_t lt = ws.u8(argl + ac::atype);
  if (lt == T_NEST) domner(ws);
  FmtState st;
  st.mode = FM_THORN;
  if (lt != T_CHR) return fmtd2(FM_THORN, st, ws);
  st.mode = FM_THORN_PIC;
  fmt_picture(st, ws);
}

void alpha(wsoff /*left*/, wsoff /*right*/, wsoff fn, uint32_t flags, Ws& ws) {
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  if (lt == T_NEST || rt == T_NEST) domner(ws);
  noind(flags, fn, ws);
  if (rt == T_CHR && ws.u32(argr + ac::acount) != 0) domner(ws);
  if (ws.u32(argl + ac::acount) != 1 && arg_rank(argl, ws) != 1) ranker(ws);
  if (ws.u32(argl + ac::acount) == 0) domner(ws);
  FmtState st;
  st.mode = FM_ALPHA;
  if (lt != T_CHR) return fmtd2(FM_ALPHA, st, ws);
  st.mode = FM_ALPHA_PIC;
  alpha_picture(st, ws);
}

}  // namespace zolt
