/*
 * Flattens a workspace value to a string by writing its type byte, rank and dimensions and then
 * its elements, recursing into nested items.
 */
#include "support/valuebytes.h"

#include "interp/kernel/wsobj.h"

namespace zolt::test {

std::string value_bytes(const Ws& ws, wsoff o) {
  std::string s;
  auto put = [&](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
  const uint8_t t = obj_type(ws, o);
  const uint32_t rank = obj_rank(ws, o);
  s.push_back(char(t));
  put(&rank, 4);
  uint64_t n = 1;
  for (uint32_t k = 0; k < rank; ++k) {
    const uint32_t d = obj_dim(ws, o, k);
    put(&d, 4);
    n *= d;
  }
  const wsoff d = obj_data(ws, o);
  switch (t) {
    case T_BOOL:
      // Bits are packed highest first in 32-bit words: element 33 is in the second word and is
      // shifted down by 30.
      for (uint64_t i = 0; i < n; ++i) s.push_back(char('0' + ((ws.u32(d + 4 * uint32_t(i / 32)) >> (31 - i % 32)) & 1)));
      break;
    case T_INT: put(ws.p(d), 4 * n); break;
    case T_FLT: put(ws.p(d), 8 * n); break;
    case T_CHR: put(ws.p(d), n); break;
    case T_NEST:
      for (uint64_t i = 0; i < n; ++i) s += "(" + value_bytes(ws, o + ws.u32(d + 4 * uint32_t(i))) + ")";
      // An empty nested array keeps its prototype where the first item offset would lie.
      if (n == 0 && obj_size(ws, o) >= obj::dims + 4 * rank + 12) s += "P" + value_bytes(ws, d);
      break;
    default: s += "?";
  }
  return s;
}

}  // namespace zolt::test
