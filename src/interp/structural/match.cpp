// Match and depth.
#include "interp/structural/match.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/attention_check.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/equality.h"
#include "interp/structural/framework.h"

namespace zolt {

namespace {

// The values of two simple arrays of n elements, of kinds already found
// compatible.
bool simple_values_match(wsoff a, wsoff b, uint32_t n, Ws& ws) {
  const uint8_t at = obj_type(ws, a), bt = obj_type(ws, b);
  const wsoff ad = obj_data(ws, a), bd = obj_data(ws, b);
  if (at == T_BOOL && bt == T_BOOL) {
    const uint32_t words = n / 32;
    // Only whole words are compared here. A last partial word is left to the mask, so its unused
    // tail cannot affect the answer.
    if (std::memcmp(ws.p(ad), ws.p(bd), 4 * size_t(words)) != 0) return false;
    if (n % 32 == 0) return true;
    // Elements fill a word from its top bit, so for n = 35 the mask is 0xE0000000 and three bits
    // count. The return above keeps n % 32 from being 0 here, which would mean a shift by 32.
    const uint32_t mask = ~0u << (32 - n % 32);
    return ((ws.u32(ad + 4 * words) ^ ws.u32(bd + 4 * words)) & mask) == 0;
  }
  // Equal integers or characters have equal bytes. Other pairs, such as floating-point or mixed
  // numeric types, go through simple_equal one element at a time.
  if ((at == T_INT && bt == T_INT) || (at == T_CHR && bt == T_CHR))
    return std::memcmp(ws.p(ad), ws.p(bd), size_t(n) * get_inc(at)) == 0;
  for (uint32_t i = 0; i < n; i++)
    if (!simple_equal(at, ad, i, bt, bd, i, ws)) return false;
  return true;
}

}  // namespace

bool check_match(wsoff a, wsoff b, Ws& ws) {
  NestLevel level(ws);
  const uint32_t rank = obj_rank(ws, a);
  if (obj_rank(ws, b) != rank) return false;
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; i++) {
    if (obj_dim(ws, a, i) != obj_dim(ws, b, i)) return false;
    n *= obj_dim(ws, a, i);
  }
  const uint8_t at = obj_type(ws, a), bt = obj_type(ws, b);
  if (at != T_NEST) {
    if (bt == T_NEST) return false;
    if (at != T_CHR) {
      if (bt == T_CHR) return false;
      // Two empty numeric arrays of one shape match whatever their storage types; a numeric and a
      // character one have already been told apart.
      if (n == 0) return true;
    } else if (bt != T_CHR) {
      return false;
    }
    return simple_values_match(a, b, uint32_t(n), ws);
  }
  if (bt != T_NEST) return false;
  if (n != 0) {
    for (uint64_t i = 0; i < n; i++)
      if (!check_match(nested_item(ws, a, i), nested_item(ws, b, i), ws)) return false;
    return true;
  }
  // Empty nested arrays have no items to compare, so their stored prototypes decide: both absent
  // is a match, one absent is not.
  const bool ha = has_prototype(ws, a), hb = has_prototype(ws, b);
  if (!ha) return !hb;
  if (!hb) return false;
  return check_match(stored_prototype(ws, a), stored_prototype(ws, b), ws);
}

uint32_t get_depth(wsoff o, Ws& ws) {
  NestLevel level(ws);
  poll_tick(ws);
  if (obj_type(ws, o) != T_NEST) return obj_rank(ws, o) == 0 ? 0 : 1;
  const uint64_t n = obj_count(ws, o);
  if (n == 0) return has_prototype(ws, o) ? 1 + get_depth(stored_prototype(ws, o), ws) : 0;
  uint32_t d = 0;
  for (uint64_t i = 0; i < n; i++) d = std::max(d, get_depth(nested_item(ws, o, i), ws));
  return 1 + d;
}

void match(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  nest_reset(ws);
  // left and right address the type byte, so the subtraction gives the object's start. The
  // comparison is finished before oprslt allocates, since an allocation can move objects.
  const bool m = check_match(left - obj::type, right - obj::type, ws);
  ws.w32(oprslt(1, 0, T_BOOL, 0, ws), m ? 0x80000000u : 0u);
}

void depth_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  nest_reset(ws);
  const uint32_t d = get_depth(right - obj::type, ws);
  ws.w32(oprslt(1, 0, T_INT, 0, ws), d);
}

}  // namespace zolt
