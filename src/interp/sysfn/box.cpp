// ⎕BOX: a vector of delimited rows to a matrix padded with a fill item, and
// a matrix back to a delimited vector without each row's trailing fill.
// Characters compare exactly, numbers tolerantly.
#include "interp/sysfn/box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/equality.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// sfbox_common does the work for both handlers, and the rank of the right argument picks the
// direction: below 2 it builds a matrix, at 2 a vector. Items are first copied out as doubles, so
// one set of loops serves characters and numbers and nothing is read from the arguments after the
// result is allocated. Each direction measures in a first pass, allocates the exact size, then
// writes through store in a second pass.
constexpr uint8_t kBlank = 32;

// T_PROG values are written out item by item, so a result uses T_INT in its place.
uint8_t numeric_type(uint8_t t) { return t == T_PROG ? uint8_t(T_INT) : t; }

// The items of a simple array as numbers (character codes for characters).
std::vector<double> items_of(wsoff o, const Ws& ws) {
  const uint64_t n = obj_count(ws, o);
  const wsoff d = obj_data(ws, o);
  std::vector<double> v(n);
  for (uint64_t i = 0; i < n; i++) {
    switch (obj_type(ws, o)) {
      case T_BOOL: v[i] = get_bit(uint32_t(i), d, ws); break;
      case T_INT: v[i] = ws.i32(d + wsoff(4 * i)); break;
      // Only a first value is read and the index added: a first value of 3 with four items gives 3
      // 4 5 6.
      case T_PROG: v[i] = double(ws.i32(d)) + double(i); break;
      case T_FLT: v[i] = ws.at<double>(d + wsoff(8 * i)); break;
      default: v[i] = ws.u8(d + wsoff(i)); break;
    }
  }
  return v;
}

// Holds the comparison rule for one call, used for finding delimiters and for trimming fill.
class Box {
 public:
  Box(bool chars, bool tolerant, Ws& ws) : chars_(chars), tolerant_(tolerant), ws_(ws) {}
  bool same(double a, double b) {
    // Only a floating result type leads to the tolerant test, and exactly equal values skip it.
    if (chars_ || !tolerant_ || a == b) return a == b;
    return regs_equal(T_FLT, fltdbl(a), T_FLT, fltdbl(b), ws_);
  }

 private:
  bool chars_, tolerant_;
  Ws& ws_;
};

// Stores item k of a result of type t.
void store(uint8_t t, wsoff data, uint64_t k, double v, Ws& ws) {
  switch (t) {
    case T_BOOL:
      // Zeros are not written, so the data must have been cleared by result_data.
      if (v != 0) set_bit(uint32_t(k), data, ws);
      break;
    case T_INT: ws.at<int32_t>(data + wsoff(4 * k)) = int32_t(v); break;
    case T_FLT: ws.at<double>(data + wsoff(8 * k)) = v; break;
    default: ws.w8(data + wsoff(k), uint8_t(v)); break;
  }
}

// The result's data, cleared for booleans.
wsoff result_data(wsoff dims, uint32_t r4, uint8_t t, uint64_t count, Ws& ws) {
  const wsoff data = dims + r4;
  if (t == T_BOOL) std::memset(ws.p(data), 0, 4 * ((count + 31) / 32));
  return data;
}

}  // namespace

void sfbox_common(bool dyadic, Ws& ws) {
  const wsoff r0 = arg_object(argr, ws);
  const bool chars = obj_type(ws, r0) == T_CHR;
  double delim = chars ? kBlank : 0, fill = chars ? kBlank : 0;
  uint8_t ltype = 0;
  if (dyadic) {
    const wsoff l = arg_object(argl, ws);
    if (obj_rank(ws, l) >= 2) ranker(ws);
    const uint64_t ln = obj_count(ws, l);
    if (ln > 2) lener(ws);
    // An empty left argument keeps both defaults and its type is not checked; one item sets just
    // the delimiter.
    if (ln > 0) {
      const bool lchars = obj_type(ws, l) == T_CHR;
      if (lchars != chars) domner(ws);
      const std::vector<double> lv = items_of(l, ws);
      delim = lv[0];
      if (ln == 2) fill = lv[1];
      if (!lchars) ltype = numeric_type(obj_type(ws, l));
    }
  }
  if (obj_rank(ws, r0) >= 3) ranker(ws);
  // The larger type code wins, so that integer data with a fractional fill gets a floating result.
  // This relies on the codes rising from boolean to integer to float.
  const uint8_t type = chars ? uint8_t(T_CHR) : std::max(numeric_type(obj_type(ws, r0)), ltype);
  const bool tolerant = type == T_FLT;
  Box box(chars, tolerant, ws);
  const std::vector<double> items = items_of(r0, ws);
  const uint64_t n = items.size();

  if (obj_rank(ws, r0) < 2) {
    // To a matrix: one row per delimiter plus one, as wide as the longest.
    uint64_t rows = 1, width = 0, len = 0;
    for (uint64_t i = 0; i < n; i++) {
      if (box.same(items[i], delim)) {
        rows++;
        len = 0;
      } else {
        width = std::max(width, ++len);
      }
    }
    // Dividing avoids overflow in rows * width, and the zero test protects the division. Empty
    // input gives a 1 by 0 matrix.
    if (width != 0 && rows > kMaxCount / width) xwsfll(ws);
    const uint64_t count = rows * width;
    const wsoff dims = oprslt(int64_t(count), 8, type, 0, ws);
    ws.w32(dims, uint32_t(rows));
    ws.w32(dims + 4, uint32_t(width));
    const wsoff data = result_data(dims, 8, type, count, ws);
    uint64_t k = 0, col = 0;
    auto pad = [&] {
      // k runs over the whole result while col counts within the row. For "AB/C" split at "/", the
      // first row is full and the second gets one fill.
      for (; col < width; col++) store(type, data, k++, fill, ws);
      col = 0;
    };
    for (uint64_t i = 0; i < n; i++) {
      if (box.same(items[i], delim)) {
        pad();
      } else {
        store(type, data, k++, items[i], ws);
        col++;
      }
    }
    // No delimiter follows the last row, so it is padded here.
    if (width != 0) pad();
    return;
  }

  // To a vector: each row without its trailing fill, delimiters between.
  const uint64_t rows = obj_dim(ws, r0, 0), cols = obj_dim(ws, r0, 1);
  std::vector<uint64_t> lens(rows);
  // One delimiter between neighbouring rows; the test keeps rows - 1 from wrapping at zero rows.
  uint64_t total = rows == 0 ? 0 : rows - 1;
  for (uint64_t i = 0; i < rows; i++) {
    uint64_t len = cols;
    while (len > 0 && box.same(items[i * cols + len - 1], fill)) len--;
    // Trimming stops at the last item that differs from the fill, so fill inside a row stays. Rows
    // 1 0 0 and 2 3 0 with fill 0 have lengths 1 and 2; with delimiter 9 the total is 4 and the
    // result 1 9 2 3.
    lens[i] = len;
    total += len;
  }
  if (total > kMaxCount) xwsfll(ws);
  const wsoff dims = oprslt(int64_t(total), 4, type, 0, ws);
  ws.w32(dims, uint32_t(total));
  const wsoff data = result_data(dims, 4, type, total, ws);
  uint64_t k = 0;
  for (uint64_t i = 0; i < rows; i++) {
    // Written even beside a row trimmed to nothing, so the row count can be recovered from the
    // delimiters.
    if (i > 0) store(type, data, k++, delim, ws);
    for (uint64_t j = 0; j < lens[i]; j++) store(type, data, k++, items[i * cols + j], ws);
  }
}

int sfbox_monadic(Ws& ws) {
  sfbox_common(false, ws);
  return PS_CALLDONE;
}

int sfbox_dyadic(Ws& ws) {
  sfbox_common(true, ws);
  return PS_CALLDONE;
}

}  // namespace zolt
