// Hash and direct tables of the search primitives.
#include "interp/structural/search_hash.h"

#include <bit>
#include <cstring>

#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/match.h"

namespace zolt {

using namespace wsf;

namespace {

inline uint32_t ld32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void st32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The numeric types share one kind, so that equal numbers held in different types do not hash
// apart.
constexpr uint8_t kNumericKind = T_INT;

// One entry of the nested table: the item, its hash, its position.
struct NestEntry {
  // item 0 marks a free entry, which is why enter_items clears the table first.
  uint32_t item, hash, pos;
};
inline NestEntry ld_entry(const uint8_t* t, uint32_t k) {
  NestEntry e;
  std::memcpy(&e, t + 12 * size_t(k), 12);
  return e;
}
inline void st_entry(uint8_t* t, uint32_t k, NestEntry e) { std::memcpy(t + 12 * size_t(k), &e, 12); }

bool items_match(wsoff a, wsoff b, Ws& ws) {
  nest_reset(ws);
  return check_match(a, b, ws);
}

// Enters the items of `tabled` in order (an item matching one present is
// not entered). False when a probe comes round to its start.
bool enter_items(wsoff tabled, uint32_t E, bool numbers, uint8_t* t, Ws& ws) {
  std::memset(t, 0, 12 * size_t(E));
  const uint64_t n = obj_count(ws, tabled);
  for (uint32_t i = 0; i < n; i++) {
    const wsoff item = nested_item(ws, tabled, i);
    const uint32_t h = hash_variable(item, numbers, ws);
    const uint32_t start = h % E;
    uint32_t k = start;
    for (;;) {
      const NestEntry e = ld_entry(t, k);
      if (e.item == 0) {
        st_entry(t, k, {item, h, i});
        break;
      }
      // The stored hash is compared first to spare needless full matches. A duplicate leaves the
      // earlier entry alone, so a look-up answers the first position.
      if (e.hash == h && items_match(e.item, item, ws)) break;
      if (++k == E) k = 0;
      if (k == start) return false;
    }
  }
  return true;
}

// The position of a match of `item` in the table, `none` when there is
// none; -1 when a probe comes round to its start.
int64_t look_up(wsoff item, uint32_t E, bool numbers, const uint8_t* t, uint32_t none, Ws& ws) {
  const uint32_t h = hash_variable(item, numbers, ws);
  const uint32_t start = h % E;
  uint32_t k = start;
  for (;;) {
    const NestEntry e = ld_entry(t, k);
    // Entries are never removed, so a free entry proves the item absent: it would have been
    // entered here or earlier in the probe.
    if (e.item == 0) return none;
    if (e.hash == h && items_match(e.item, item, ws)) return e.pos;
    if (++k == E) k = 0;
    if (k == start) return -1;
  }
}

}  // namespace

uint32_t elhash(uint32_t x, uint32_t T) {
  // Only the low 16 bits count, so numbers equal in them share a start and the probing tells them
  // apart. Neither product overflows: 65535 * 16807 and 32766 * 65535 both fit in 32 bits.
  const uint32_t v = x & 0xFFFF;
  const uint32_t h = ((v * 16807u) % 32767u) * v & 0x7FFFFFFFu;
  if (h < T) return h;
  // Halved until below T.
  int s = std::bit_width(h) - std::bit_width(T);
  if (s < 0) s = 0;
  // The shift gives h the bit width of T, so it is below 2 * T and one more halving is enough. For
  // x 1 and T 3000, h is 16807, 15 bits against 12, and 16807 >> 3 = 2100; with T 2100 that is
  // halved to 1050.
  uint32_t r = h >> s;
  if (r >= T) r >>= 1;
  return r;
}

uint32_t hash_variable(wsoff item, bool numbers, const Ws& ws) {
  const uint8_t type = obj_type(ws, item);
  const uint8_t kind = (type == T_CHR || type == T_NEST) ? type : kNumericKind;
  const uint64_t count = obj_count(ws, item);
  // Matching items must get the same hash, or a probe misses them; differing items may share one,
  // which costs only a full match.
  uint32_t h = (uint32_t(kind) << 24 | obj_r4(ws, item)) + uint32_t(count);
  const wsoff d = obj_data(ws, item);
  if (type == T_CHR) {
    uint32_t s = 0;
    // At most eight characters, last to first: 'ab' gives 33 * 98 + 97 = 3331.
    for (uint32_t i = uint32_t(count < 8 ? count : 8); i-- > 0;) s = 33 * s + ws.u8(d + i);
    h += s;
  } else if (numbers && (type == T_INT || type == T_BOOL)) {
    // At most the first two values, read so that an integer 1 and a boolean 1 add the same.
    for (uint32_t i = 0; i < count && i < 2; i++) h += type == T_INT ? ws.u32(d + 4 * i) : get_bit(i, d, ws);
  }
  return h;
}

uint64_t table_room(const Ws& ws) {
  // Signed, so that a heap within 16 bytes of the stack answers 0 instead of wrapping; the 16
  // covers the 12 bytes that table_base skips.
  const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 16;
  return room > 0 ? uint64_t(room) : 0;
}

uint8_t* table_base(Ws& ws) { return ws.p(ws[heaptop] + 12); }

void index_of_int_hashed(const uint8_t* L, uint32_t n, const uint8_t* R, uint32_t m, int32_t io,
                         uint8_t* out, uint8_t* table) {
  // Three entries per element keep at least two thirds free, so the probes below always meet a 0
  // entry and need no check for coming round.
  const uint32_t T = 3 * n;
  uint8_t* vals = table;
  uint8_t* pos = table + 4 * size_t(T);
  // pos needs no clearing: it is read only where vals holds a stored number.
  std::memset(vals, 0, 4 * size_t(T));
  uint32_t zero = n;  // 0 cannot be stored: its first position is kept apart
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t x = ld32(L + 4 * size_t(i));
    if (x == 0) {
      if (zero == n) zero = i;
      continue;
    }
    for (uint32_t h = elhash(x, T);; h = h + 1 == T ? 0 : h + 1) {
      const uint32_t v = ld32(vals + 4 * size_t(h));
      if (v == x) break;  // present: the first position stays
      if (v == 0) {
        st32(vals + 4 * size_t(h), x);
        st32(pos + 4 * size_t(h), i);
        break;
      }
    }
  }
  for (uint32_t j = 0; j < m; j++) {
    const uint32_t x = ld32(R + 4 * size_t(j));
    uint32_t found = n;
    if (x == 0) {
      found = zero;
    } else {
      for (uint32_t h = elhash(x, T);; h = h + 1 == T ? 0 : h + 1) {
        const uint32_t v = ld32(vals + 4 * size_t(h));
        if (v == 0) break;
        if (v == x) {
          found = ld32(pos + 4 * size_t(h));
          break;
        }
      }
    }
    st32(out + 4 * size_t(j), uint32_t(io) + found);
  }
}

void member_int_hashed(const uint8_t* L, uint32_t n, const uint8_t* R, uint32_t m, uint8_t* out,
                       uint8_t* table) {
  const uint32_t T = 3 * m;
  std::memset(table, 0, 4 * size_t(T));
  bool zero = false;
  for (uint32_t j = 0; j < m; j++) {
    const uint32_t x = ld32(R + 4 * size_t(j));
    if (x == 0) {
      // 0 marks a free entry, so its presence in R is kept in a flag instead.
      zero = true;
      continue;
    }
    for (uint32_t h = elhash(x, T);; h = h + 1 == T ? 0 : h + 1) {
      const uint32_t v = ld32(table + 4 * size_t(h));
      if (v == x) break;
      if (v == 0) {
        st32(table + 4 * size_t(h), x);
        break;
      }
    }
  }
  uint32_t word = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t x = ld32(L + 4 * size_t(i));
    bool found = false;
    if (x == 0) {
      found = zero;
    } else {
      for (uint32_t h = elhash(x, T);; h = h + 1 == T ? 0 : h + 1) {
        const uint32_t v = ld32(table + 4 * size_t(h));
        if (v == 0) break;
        if (v == x) {
          found = true;
          break;
        }
      }
    }
    // Bits enter from the right, so the first of each 32 ends up highest; a word is written once
    // it is full.
    word = word << 1 | (found ? 1u : 0u);
    if (i % 32 == 31) st32(out + 4 * size_t(i / 32), word);
  }
  // The last, partly filled word is shifted to the top with 0s behind: for n 35 its 3 bits move up
  // by 29.
  if (n % 32) st32(out + 4 * size_t(n / 32), word << (32 - n % 32));
}

bool index_of_nested_hashed(wsoff L, wsoff R, int32_t io, wsoff out, bool numbers, uint8_t* table, Ws& ws) {
  const uint32_t n = uint32_t(obj_count(ws, L)), m = uint32_t(obj_count(ws, R));
  // At most a quarter of the entries fill up, which keeps probes short. look_up gets n as its
  // answer for a miss, which becomes io + n.
  const uint32_t E = 4 * n;
  if (!enter_items(L, E, numbers, table, ws)) return false;
  for (uint32_t j = 0; j < m; j++) {
    const int64_t p = look_up(nested_item(ws, R, j), E, numbers, table, n, ws);
    if (p < 0) return false;
    ws.w32(out + 4 * j, uint32_t(io + int32_t(p)));
  }
  return true;
}

bool member_nested_hashed(wsoff L, wsoff R, wsoff out, bool numbers, uint8_t* table, Ws& ws) {
  const uint32_t n = uint32_t(obj_count(ws, L)), m = uint32_t(obj_count(ws, R));
  const uint32_t E = 4 * m;
  if (!enter_items(R, E, numbers, table, ws)) return false;
  std::memset(ws.p(out), 0, 4 * ((size_t(n) + 31) / 32));
  for (uint32_t i = 0; i < n; i++) {
    const int64_t p = look_up(nested_item(ws, L, i), E, numbers, table, m, ws);
    if (p < 0) return false;
    // m stands for no match, as positions in R run from 0 to m - 1.
    if (p != m) set_bit(i, out, ws);
  }
  return true;
}

}  // namespace zolt
