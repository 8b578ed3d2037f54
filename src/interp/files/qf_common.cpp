// Argument decoding, results in the free workspace and the file-error rule
// shared by the ⎕F functions and the file primitives.
#include "interp/files/qf_common.h"

#include <cmath>
#include <cstring>

#include "interp/files/cf_calls.h"
#include "interp/files/file_services.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

// Readers turn workspace objects into host integers and bytes and raise the APL error at the first
// bad item. Results take one of two routes: a call writes an object at the heap top, after
// free_space, and adopt_result pushes it, or oprslt allocates it and the helper fills dimensions
// and data. The heap top is shared state, so nothing may allocate between writing there and
// adopting. flerr turns a call's failure code into the error signalled.
uint64_t qf_count(wsoff o, Ws& ws) {
  wsoff p = o;
  return count_elements(p, ws);
}

FText get_name(wsoff o, Ws& ws) {
  if (obj_type(ws, o) != T_CHR) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  const uint64_t n = qf_count(o, ws);
  if (n == 0) domner(ws);
  return FText(ws.p(obj_data(ws, o)), size_t(n));
}

// A fraction comes back negative, which no whole number does: 2.5 has floor 2 and returns ~2,
// which is -3, and 0.5 returns -1.
int32_t ftcar2(wsoff o, uint32_t i, Ws& ws) {
  const wsoff data = obj_data(ws, o);
  double d;
  switch (obj_type(ws, o)) {
    case T_BOOL: return int32_t(get_bit(i, data, ws));
    case T_INT: {
      const int32_t v = ws.i32(data + 4 * i);
      if (v < 0) domner(ws);
      return v;
    }
    case T_FLT: d = ws.at<double>(data + 8 * i); break;
    default: domner(ws);
  }
  // Negated so that NaN is refused as well.
  if (!(d >= 0)) domner(ws);
  int32_t v;
  if (dblint(d, v)) return v;
  const double f = std::floor(d);
  if (f > 2147483646.0) domner(ws);
  return ~int32_t(f);
}

FileArgs getr_raw(wsoff o, Ws& ws, bool component) {
  if (obj_type(ws, o) == T_NEST) domner(ws);
  if (obj_rank(ws, o) > 1) ranker(ws);
  FileArgs a;
  a.n = qf_count(o, ws);
  if (a.n == 0) lener(ws);
  // Items not supplied stay 0, the default handlers rely on. A bad item among the first four is
  // reported before the LENGTH ERROR for a fifth.
  for (uint32_t i = 0; i < 4 && i < a.n; i++) a.v[i] = component && i == 1 ? ftcar2(o, i, ws) : int_element(o, i, ws);
  if (a.n > 4) lener(ws);
  return a;
}

int64_t free_space(Ws& ws) {
  gcol(ws);
  const int64_t f = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  if (f <= 99) xwsfll(ws);
  return f;
}

void adopt_result(Ws& ws) {
  const wsoff o = ws[heaptop];
  // Rounds up to whole words, so 21 bytes become 24. The heap top moves at most 7 bytes past the
  // stored size, within the 100 that capacity holds back.
  const uint32_t size = (obj_size(ws, o) + 3) & ~3u;
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w8(o + obj::state, OWN_STACK);
  ws[heaptop] = o + size + 4;
  push_entry(ent::OWNS | SC_VALUE, 0, o, ws);
}

bool component_value(uint8_t* v, uint32_t stored) {
  if (stored < obj::dims) return false;
  uint32_t size;
  std::memcpy(&size, v + obj::size, 4);
  // With 512 bytes stored, size 300 fits, as it needs the second 256-byte block, while its swapped
  // reading is far too large, so nothing is swapped.
  const uint32_t other = __builtin_bswap32(size);
  // A size fits the extent when the extent is the one written for it.
  auto fits = [&](uint64_t s) { return s >= obj::dims && s % 4 == 0 && s <= stored && s + 256 > stored; };
  bool swap;
  if (fits(size) && fits(other)) {
    // Both readings fit: the rank field (or, for a scalar, the size)
    // decides, its low byte being zero in the other order.
    uint16_t r4;
    // Size 65792 (0x00010100) reads the same both ways. A vector's rank field is then 0x0004 in
    // native order and 0x0400 in the other.
    std::memcpy(&r4, v + obj::rank4, 2);
    swap = r4 != 0 ? (r4 & 0xff) == 0 : (size & 0xff) == 0;
  } else if (fits(size)) {
    swap = false;
  } else if (fits(other)) {
    swap = true;
  } else {
    return false;
  }
  return swap ? swap_variable32(v, stored) : value_sound(v, stored);
}

void adopt_component(uint32_t stored, Ws& ws) {
  if (!component_value(heap_top_place(ws), stored)) flerr(80, ws);
  adopt_result(ws);
}

int empty_result(Ws& ws) {
  const wsoff d = oprslt(0, 8, T_BOOL, 0, ws);
  ws.w32(d, 0);
  ws.w32(d + 4, 0);
  return PS_CALLDONE;
}

int int_scalar_result(int32_t v, Ws& ws) {
  const wsoff d = oprslt(1, 0, T_INT, 0, ws);
  ws.w32(d, uint32_t(v));
  return PS_CALLDONE;
}

int number_result(const std::vector<int64_t>& v, uint32_t cols, Ws& ws) {
  bool fits = true;
  // One element type serves the whole result, so a single large value, such as the seconds of a
  // date in 2099, makes every item a float.
  for (int64_t x : v) fits &= x >= INT32_MIN && x <= INT32_MAX;
  const uint32_t n = uint32_t(v.size());
  const uint32_t r4 = cols == 0 ? 4 : 8;
  const wsoff d = oprslt(n, r4, fits ? T_INT : T_FLT, 0, ws);
  if (cols == 0) {
    ws.w32(d, n);
  } else {
    ws.w32(d, n / cols);
    ws.w32(d + 4, cols);
  }
  const wsoff data = d + r4;
  for (uint32_t i = 0; i < n; i++)
    if (fits)
      ws.w32(data + 4 * i, uint32_t(int32_t(v[i])));
    else
      ws.at<double>(data + 8 * i) = double(v[i]);
  return PS_CALLDONE;
}

// The file error of a name that no file answers.
constexpr int kFileNotInSystem = 40;

void flerr(int c, Ws& ws) {
  switch (c) {
    case 4: xwsfll(ws);
    case 3: c = 68; break;  // memory short for a tie: the host text says so
    case 12: domner(ws);
    case 16: ranker(ws);
    case 20: lener(ws);
    default: break;
  }
  // Codes outside 36 to 84, or between the steps of 4, become 68, which is signalled as 9; code 40
  // gives 2.
  if (c < 36 || c > 84 || c % 4 != 0) c = 68;
  if (ws[trapst] == 0 && c == 68) err_msg_afl(ws);
  // A file that is not there: the path it was looked for under.
  if (ws[trapst] == 0 && c == kFileNotInSystem) path_line(file_services().latest_path_afl(), ws);
  error_et(c, 6, uint16_t((c - 36) / 4 + 1), ws);
}

int64_t convert_to_seconds_2000(int32_t date, int32_t time) {
  static constexpr int16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t month = date / 10000, day = (date / 100) % 100, year = date % 100;
  const int64_t before = month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0;
  // (year + 3) / 4 counts the leap years already finished: 1 January 2001 gives 1 + 0 + 365 + 1 -
  // 1 = 366 days.
  int64_t days = day + before + 365 * year + (year + 3) / 4 - 1;
  if (year % 4 == 0 && month > 2) days++;
  return days * 86400 + (time / 10000) * 3600 + ((time / 100) % 100) * 60 + time % 100;
}

}  // namespace zolt
