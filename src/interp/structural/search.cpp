// The index generator and the search primitives.
#include "interp/structural/search.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/equality.h"
#include "interp/structural/framework.h"
#include "interp/structural/match.h"
#include "interp/structural/nested_result.h"
#include "interp/structural/search_hash.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr wsoff REG = tokcls.off;
constexpr uint8_t kInToken = 0xF7;  // the :In keyword

bool simple_scalar_at(wsoff o, uint32_t i, const Ws& ws) { return is_simple_scalar(ws, nested_item(ws, o, i)); }

// Whether the top-level items of a nested array include a floating-point
// (or 16-byte) simple array: then numbers are not sampled by the item hash.
bool has_float_item(wsoff o, const Ws& ws) {
  // Only the items' own types count. hash_variable samples the values of integers and booleans but
  // not of floats, so an integer and an equal float could hash apart. It samples nothing from
  // inside a nested item, so floats deeper down do no harm.
  const uint64_t n = obj_count(ws, o);
  for (uint64_t i = 0; i < n; i++) {
    const uint8_t t = obj_type(ws, nested_item(ws, o, i));
    if (t == T_FLT || t == T_16) return true;
  }
  return false;
}

// The position of the first element of L equal to element j of R, or n.
uint32_t linear_find(wsoff L, uint32_t n, wsoff R, uint32_t j, Ws& ws) {
  const uint8_t lt = obj_type(ws, L), rt = obj_type(ws, R);
  const wsoff ld = obj_data(ws, L), rd = obj_data(ws, R);
  if (lt == T_INT && rt == T_INT) {
    const uint32_t x = ws.u32(rd + 4 * j);
    const uint8_t* p = ws.p(ld);
    for (uint32_t i = 0; i < n; i++) {
      uint32_t v;
      std::memcpy(&v, p + 4 * size_t(i), 4);
      if (v == x) return i;
    }
    return n;
  }
  if (lt == T_CHR && rt == T_CHR) {
    const uint8_t* p = ws.p(ld);
    const void* hit = std::memchr(p, ws.u8(rd + j), n);
    return hit ? uint32_t(static_cast<const uint8_t*>(hit) - p) : n;
  }
  if (lt != T_NEST && rt == T_NEST) {
    // Only a simple scalar item can equal a simple element.
    if (!simple_scalar_at(R, j, ws)) return n;
  }
  for (uint32_t i = 0; i < n; i++) {
    if (lt == T_NEST && rt != T_NEST && !simple_scalar_at(L, i, ws)) continue;
    if (element_equal(L, i, R, j, ws)) return i;
  }
  return n;
}

// The position of the first 0 and of the first 1 of boolean data of n bits.
void first_bits(wsoff d, uint32_t n, uint32_t& first0, uint32_t& first1, const Ws& ws) {
  // n stands for a value that does not occur, and the scan stops once both are found. Bits 1 1 0
  // give first1 0 and first0 2.
  first0 = first1 = n;
  for (uint32_t i = 0; i < n && (first0 == n || first1 == n); i++) {
    if (get_bit(i, d, ws)) {
      if (first1 == n) first1 = i;
    } else if (first0 == n) {
      first0 = i;
    }
  }
}

// Linear answers false here, and by_size matters only under Auto. Room for the table is a separate
// test at each call, so even Table falls back to the element loop when space is short.
bool use_table(SearchPath path, bool by_size) {
  return path == SearchPath::Table || (path == SearchPath::Auto && by_size);
}

}  // namespace

void iota_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  const uint8_t type = obj_type(ws, right - obj::type);
  if (type == T_NEST || type == T_CHR) domner(ws);
  if (ws.u32(argr + ac::acount) != 1) ranker(ws);
  // 2.
  const int32_t n = ftcint(argr, ws);
  if (n < 0) domner(ws);
  const int32_t io = get_qio(ws);
  // 3. The value of a :For … :In.
  if (n > 0 && (ws.u8(REG) & 0x7f) == SC_BRANCH && ws.u8(REG + ent::value + 1) == kInToken &&
      is_primer(3, ws)) {
    // The progression keeps its length in the dimension word and its start as the one data word,
    // so no elements are generated. Length 0 takes the ordinary path below.
    const wsoff d = oprslt(1, 4, T_PROG, 0, ws);
    ws.w32(d, uint32_t(n));
    ws.at<int32_t>(d + 4) = io;
    return;
  }
  // 4.
  const wsoff d = oprslt(n, 4, T_INT, 0, ws) + 4;
  ws.w32(d - 4, uint32_t(n));
  uint8_t* p = ws.p(d);
  // The last value is io + n - 1, so with ⎕IO 1 even n 2147483647 ends at 2147483647 without
  // overflow.
  for (int32_t i = 0; i < n; i++) {
    const int32_t v = io + i;
    std::memcpy(p + 4 * size_t(i), &v, 4);
  }
}

void iotad(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  iotad_path(SearchPath::Auto, ws);
}

void iotad_path(SearchPath path, Ws& ws) {
  // 1. The result, shaped like R.
  {
    const wsoff r = arg_object(argr, ws);
    const uint32_t rank = obj_rank(ws, r);
    const wsoff zd = oprslt(obj_count(ws, r), 4 * rank, T_INT, 0, ws);
    std::memmove(ws.p(zd), ws.p(arg_object(argr, ws) + obj::dims), 4 * size_t(rank));
  }
  const wsoff L = arg_object(argl, ws), R = arg_object(argr, ws);
  const wsoff z = obj_data(ws, arg_object(argz, ws));
  // 2.
  if (obj_rank(ws, L) != 1) ranker(ws);
  const uint32_t n = uint32_t(obj_count(ws, L)), m = uint32_t(obj_count(ws, R));
  const int32_t io = get_qio(ws);
  // 3.
  if (n == 0 || m == 0) {
    // Not found is io + n, so an empty L gives io for each element of R.
    for (uint32_t j = 0; j < m; j++) ws.at<int32_t>(z + 4 * j) = io + int32_t(n);
    return;
  }
  // 4.
  const uint8_t lt = obj_type(ws, L), rt = obj_type(ws, R);
  const wsoff ld = obj_data(ws, L), rd = obj_data(ws, R);
  // Auto hashes only when m * (n / 2) exceeds 100 * (n + m): n = m = 1000 gives 500000 against
  // 200000 and does, while an n below 202 never does. The room is 3 * n entries of 8 bytes. The
  // table lies in free workspace above the heap, so nothing may be allocated while it is in use.
  if (lt == T_INT && rt == T_INT &&
      use_table(path, (uint64_t(n) + m) * 100 < uint64_t(m) * (n / 2)) && 24 * uint64_t(n) < table_room(ws)) {
    index_of_int_hashed(ws.p(ld), n, ws.p(rd), m, io, ws.p(z), table_base(ws));
    check_attention(ws);
    return;
  }
  // One word for each of 256 characters, 1024 bytes in all. Auto weighs filling and reading the
  // table against n * m comparisons: n 10 and m 100 give 386 against 1000.
  if (lt == T_CHR && rt == T_CHR &&
      use_table(path, uint64_t(m) + 3 * uint64_t(n) + 256 < uint64_t(n) * m) && table_room(ws) > 1023) {
    uint8_t* t = table_base(ws);
    for (int c = 0; c < 256; c++) std::memcpy(t + 4 * c, &n, 4);
    const uint8_t* l = ws.p(ld);
    // Going from right to left lets the first occurrence overwrite later ones: for 'abca' the
    // entry of a is set to 3, then to 0. Characters absent from L keep n.
    for (uint32_t i = n; i-- > 0;) std::memcpy(t + 4 * l[i], &i, 4);
    check_attention(ws);
    const uint8_t* r = ws.p(rd);
    uint8_t* out = ws.p(z);
    for (uint32_t j = 0; j < m; j++) {
      int32_t v;
      std::memcpy(&v, t + 4 * r[j], 4);
      v += io;
      std::memcpy(out + 4 * size_t(j), &v, 4);
    }
    return;
  }
  if (lt == T_BOOL && rt == T_BOOL) {
    uint32_t first[2];
    first_bits(ld, n, first[0], first[1], ws);
    for (uint32_t j = 0; j < m; j++) ws.at<int32_t>(z + 4 * j) = io + int32_t(first[get_bit(j, rd, ws)]);
    return;
  }
  // The table takes 4 * n entries of 12 bytes. When the hashed search gives up, the loop below
  // writes all of z again.
  if (lt == T_NEST && rt == T_NEST &&
      use_table(path, n >= 100 && m >= 70) && 48 * uint64_t(n) < table_room(ws)) {
    const bool numbers = !has_float_item(L, ws) && !has_float_item(R, ws);
    const bool done = index_of_nested_hashed(L, R, io, z, numbers, table_base(ws), ws);
    check_attention(ws);
    if (done) return;
  }
  for (uint32_t j = 0; j < m; j++) {
    poll_tick(ws);
    ws.at<int32_t>(z + 4 * j) = io + int32_t(linear_find(L, n, R, j, ws));
  }
}

void membership(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  membership_path(SearchPath::Auto, ws);
}

void membership_path(SearchPath path, Ws& ws) {
  // 1. The result, shaped like L.
  {
    const wsoff l = arg_object(argl, ws);
    const uint32_t rank = obj_rank(ws, l);
    const wsoff zd = oprslt(obj_count(ws, l), 4 * rank, T_BOOL, 0, ws);
    std::memmove(ws.p(zd), ws.p(arg_object(argl, ws) + obj::dims), 4 * size_t(rank));
  }
  const wsoff L = arg_object(argl, ws), R = arg_object(argr, ws);
  const wsoff z = obj_data(ws, arg_object(argz, ws));
  const uint32_t n = uint32_t(obj_count(ws, L)), m = uint32_t(obj_count(ws, R));
  if (n == 0) return;
  // The paths that use set_bit write only the hits, so the bits must start as 0.
  std::memset(ws.p(z), 0, 4 * ((size_t(n) + 31) / 32));
  if (m == 0) return;
  // 2.
  const uint8_t lt = obj_type(ws, L), rt = obj_type(ws, R);
  const wsoff ld = obj_data(ws, L), rd = obj_data(ws, R);
  // Here R is tabled, and its 3 * m entries hold values alone, 4 bytes each, because no position
  // is wanted.
  if (lt == T_INT && rt == T_INT &&
      use_table(path, uint64_t(n) * (m / 2) > (uint64_t(m) + n) * 100) && 12 * uint64_t(m) < table_room(ws)) {
    member_int_hashed(ws.p(ld), n, ws.p(rd), m, ws.p(z), table_base(ws));
    check_attention(ws);
    return;
  }
  // The size rule is simply true: under Auto only lack of room rules out the 256-byte table.
  if (lt == T_CHR && rt == T_CHR && use_table(path, true) && table_room(ws) >= 256) {
    uint8_t* t = table_base(ws);
    std::memset(t, 0, 256);
    const uint8_t* r = ws.p(rd);
    for (uint32_t j = 0; j < m; j++) t[r[j]] = 1;
    check_attention(ws);
    const uint8_t* l = ws.p(ld);
    for (uint32_t i = 0; i < n; i++)
      if (t[l[i]]) set_bit(i, z, ws);
    return;
  }
  if (lt == T_BOOL && rt == T_BOOL) {
    uint32_t first0, first1;
    first_bits(rd, m, first0, first1, ws);
    const bool has[2] = {first0 != m, first1 != m};
    for (uint32_t i = 0; i < n; i++)
      if (has[get_bit(i, ld, ws)]) set_bit(i, z, ws);
    return;
  }
  if (lt == T_NEST && rt == T_NEST &&
      use_table(path, m >= 100 && n >= 70) && 48 * uint64_t(m) < table_room(ws)) {
    const bool numbers = !has_float_item(L, ws) && !has_float_item(R, ws);
    const bool done = member_nested_hashed(L, R, z, numbers, table_base(ws), ws);
    check_attention(ws);
    if (done) return;
    // Hits set before a look-up gave up are dropped, so the loop below starts from all 0.
    std::memset(ws.p(z), 0, 4 * ((size_t(n) + 31) / 32));
  }
  for (uint32_t i = 0; i < n; i++) {
    poll_tick(ws);
    if (lt == T_NEST && rt != T_NEST && !simple_scalar_at(L, i, ws)) continue;
    for (uint32_t j = 0; j < m; j++) {
      if (lt != T_NEST && rt == T_NEST && !simple_scalar_at(R, j, ws)) continue;
      if (element_equal(L, i, R, j, ws)) {
        set_bit(i, z, ws);
        break;
      }
    }
  }
}

void findd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1, 2.
  noind(flags, fn, ws);
  if (obj_rank(ws, right - obj::type) == 0) {
    nest_reset(ws);
    const bool m = check_match(left - obj::type, right - obj::type, ws);
    // A scalar R gives a scalar result that says whether the whole arguments match. Bit 0 is the
    // highest bit of the first word, hence 0x80000000 for 1.
    ws.w32(oprslt(1, 0, T_BOOL, 0, ws), m ? 0x80000000u : 0u);
    return;
  }
  // 3. All 0 to begin with.
  const uint32_t rr = obj_rank(ws, right - obj::type);
  const wsoff zd = oprslt(ws.u32(argr + ac::acount), 4 * rr, T_BOOL, 0, ws);
  const wsoff L = arg_object(argl, ws), R = arg_object(argr, ws);
  std::memmove(ws.p(zd), ws.p(R + obj::dims), 4 * size_t(rr));
  const wsoff z = zd + 4 * rr;
  const uint32_t rc = ws.u32(argr + ac::acount);
  std::memset(ws.p(z), 0, 4 * ((size_t(rc) + 31) / 32));
  const uint32_t lr = obj_rank(ws, L), lc = ws.u32(argl + ac::acount);
  const uint8_t lt = obj_type(ws, L), rt = obj_type(ws, R);
  // A character never equals a number; against a nested right argument the
  // items decide, one by one.
  const bool kinds_differ = lt != T_NEST && rt != T_NEST && (lt == T_CHR) != (rt == T_CHR);
  // The result stays all 0, which is also the answer for an empty L. Past this point lc is at
  // least 1, so no length of L is 0.
  if (lc == 0 || lr > rr || (lt == T_NEST && rt != T_NEST) || kinds_differ) return;
  uint32_t ldim[kMaxRank], rdim[kMaxRank], rstep[kMaxRank];
  for (uint32_t k = 0; k < rr; k++) {
    rdim[k] = obj_dim(ws, R, k);
    // L is treated as having leading axes of length 1: a vector of 3 sought in a 4 by 5 matrix has
    // ldim 1 3. Leaving when L is longer along an axis also keeps rdim - ldim below from wrapping
    // and disposes of an empty R.
    ldim[k] = k < rr - lr ? 1 : obj_dim(ws, L, k - (rr - lr));
    if (ldim[k] > rdim[k]) return;
  }
  for (uint32_t k = rr, s = 1; k-- > 0;) {
    rstep[k] = s;
    s *= rdim[k];
  }
  const wsoff ldata = obj_data(ws, L), rdata = obj_data(ws, R);
  // 4. Strings.
  if (lt == T_CHR && rt == T_CHR && rr == 1) {
    const uint8_t* l = ws.p(ldata);
    const uint8_t* r = ws.p(rdata);
    for (uint32_t p = 0; p + lc <= rc; p++)
      if (std::memcmp(r + p, l, lc) == 0) set_bit(p, z, ws);
    return;
  }
  // 5. Every position at which L fits.
  uint32_t pos[kMaxRank] = {}, at[kMaxRank];
  uint32_t base = 0;
  for (;;) {
    poll_tick(ws);
    // Compare L with the window at `base`.
    bool equal = true;
    // at walks through L while off follows in R; an axis that reaches its length is rewound and
    // the next one out advances. For L 2 by 2 in R 3 by 4 the first window reads R at 0, 1, 4, 5.
    for (uint32_t k = 0; k < rr; k++) at[k] = 0;
    uint32_t off = base;
    for (uint32_t i = 0; i < lc && equal; i++) {
      equal = element_equal(L, i, R, off, ws);
      for (uint32_t k = rr; k-- > 0;) {
        off += rstep[k];
        if (++at[k] < ldim[k]) break;
        off -= rstep[k] * ldim[k];
        at[k] = 0;
      }
    }
    if (equal) set_bit(base, z, ws);
    // The next position.
    uint32_t k = rr;
    // The window's corner moves the same way but only as far as L fits: for the same shapes base
    // runs 0, 1, 2, 4, 5, 6.
    while (k-- > 0) {
      base += rstep[k];
      if (++pos[k] <= rdim[k] - ldim[k]) break;
      base -= rstep[k] * pos[k];
      pos[k] = 0;
    }
    // When the outermost axis has been rewound too, k-- takes k from 0 to UINT32_MAX; a break
    // leaves k a valid axis.
    if (k == UINT32_MAX) return;
  }
}

void without(wsoff left, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  if (ws[eflags2] & 0x01) domner(ws);
  if (obj_rank(ws, left - obj::type) > 1) ranker(ws);
  // 2.
  const uint32_t n = ws.u32(argl + ac::acount), m = ws.u32(argr + ac::acount);
  if (n == 0 || m == 0) {
    zisa(ws);
    return;
  }
  // 3, 4.
  const uint8_t lt = ws.u8(argl + ac::atype);
  if (lt == T_NEST) gcol(ws);
  const wsoff zd = oprslt(n, 4, lt, 0, ws);
  const wsoff L = arg_object(argl, ws), R = arg_object(argr, ws);
  const wsoff z = zd + 4;
  const wsoff ld = obj_data(ws, L);
  const uint32_t size = get_inc(lt);
  if (lt == T_BOOL) std::memset(ws.p(z), 0, 4 * ((size_t(n) + 31) / 32));
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; i++) {
    poll_tick(ws);
    if (lt == T_NEST && obj_type(ws, R) != T_NEST && !simple_scalar_at(L, i, ws)) {
      // A nested item never equals a simple element.
    } else {
      bool found = false;
      for (uint32_t j = 0; j < m && !found; j++) {
        if (lt != T_NEST && obj_type(ws, R) == T_NEST && !simple_scalar_at(R, j, ws)) continue;
        found = element_equal(L, i, R, j, ws);
      }
      if (found) continue;
    }
    if (lt == T_BOOL) {
      if (get_bit(i, ld, ws)) set_bit(kept, z, ws);
    } else {
      std::memmove(ws.p(z + kept * size), ws.p(ld + i * size), size);
    }
    kept++;
  }
  // Shrunk in place to the elements kept.
  const wsoff res = zd - obj::dims;
  ws.w32(zd, kept);
  const uint64_t data = lt == T_BOOL ? 4 * ((uint64_t(kept) + 31) / 32) : uint64_t(kept) * size;
  // Adds 4 for the dimension word and 15, then cuts to whole words: 5 integers give (4 + 20 + 15)
  // & ~3 = 36.
  const uint32_t newsize = uint32_t((4 + data + 15) & ~uint64_t(3));
  ws.w32(res + obj::size, newsize);
  // The heap now ends right behind the shortened result. This holds only while the result is the
  // last object on the heap, so nothing may be allocated above it between oprslt and here;
  // copy_left_arrays therefore comes afterwards.
  ws[heaptop] = res + newsize + 4;
  if (lt == T_NEST) copy_left_arrays(ws);
}

}  // namespace zolt
