// ⎕VI and ⎕FI: a character vector read as blank-separated fields, each
// judged as one number in APL's notation. ⎕VI answers which fields are
// numbers, ⎕FI the numbers themselves with 0 for the others.
#include "interp/sysfn/verify_input.h"

#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/numeric_text.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr int64_t kRoom = 116;  // bytes kept free below the execution stack

}  // namespace

void sfvi_common(bool values, Ws& ws) {
  // 1. A character scalar or vector.
  const wsoff r = arg_object(argr, ws);
  if (obj_type(ws, r) != T_CHR) domner(ws);
  if (obj_rank(ws, r) > 1) ranker(ws);
  gcol(ws);
  if (int64_t(ws[stktop]) - int64_t(ws[heaptop]) < kRoom) xwsfll(ws);
  const wsoff o = arg_object(argr, ws);
  const uint64_t n = obj_count(ws, o);
  const itext text(ws.p(obj_data(ws, o)), ws.p(obj_data(ws, o)) + n);

  // 2. and 3. Each field, judged whole.
  std::vector<double> numbers;
  std::vector<bool> valid;
  bool floating = false;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && field_blank(text[i])) i++;
    if (i == text.size()) break;
    size_t end = i;
    while (end < text.size() && !field_blank(text[end])) end++;
    double v = 0;
    bool needfp = false;
    const bool ok = read_number(itext_view(text).substr(i, end - i), v, needfp, ws);
    valid.push_back(ok);
    numbers.push_back(ok ? v : 0.0);
    // A value that is not an exact 32-bit integer keeps the result floating.
    int32_t k;
    if (ok && (needfp || !dblint(v, k))) floating = true;
    i = end;
  }

  // 4.
  const uint64_t count = valid.size();
  if (!values) {
    const wsoff dims = oprslt(int64_t(count), 4, T_BOOL, 0, ws);
    ws.w32(dims, uint32_t(count));
    std::memset(ws.p(dims + 4), 0, 4 * ((count + 31) / 32));
    for (uint64_t i = 0; i < count; i++)
      if (valid[i]) set_bit(uint32_t(i), dims + 4, ws);
    return;
  }
  const wsoff dims = oprslt(int64_t(count), 4, floating ? T_FLT : T_INT, 0, ws);
  ws.w32(dims, uint32_t(count));
  for (uint64_t i = 0; i < count; i++) {
    if (floating) {
      ws.at<double>(dims + 4 + wsoff(8 * i)) = numbers[i];
    } else {
      int32_t k = 0;
      dblint(numbers[i], k);
      ws.at<int32_t>(dims + 4 + wsoff(4 * i)) = k;
    }
  }
}

int sfvi_monadic(Ws& ws) {
  sfvi_common(false, ws);
  return PS_CALLDONE;
}

int sffi_monadic(Ws& ws) {
  sfvi_common(true, ws);
  return PS_CALLDONE;
}

}  // namespace zolt
