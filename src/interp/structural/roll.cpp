// Roll and deal.
#include "interp/structural/roll.h"

#include <bit>
#include <cstring>
#include <unordered_set>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/idiv.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/framework.h"

namespace zolt {

namespace {

constexpr uint32_t kModulus = 2147483647;  // 2*31 - 1
constexpr uint32_t kMultiplier = 16807;    // 7*5

// ⎕IO: the low half of the value word of its system-variable entry.
uint32_t quad_io(const Ws& ws) { return ws.u32(symentry(2) + se::value) & 0xFFFF; }

// The high word of the 64-bit product a × b.
uint32_t high_of(uint32_t a, uint32_t b) {
  uint32_t hi;
  _qnd_mulu_64(a, b, &hi);
  return hi;
}

// Bits of a flt80 value.
constexpr int kBias = 16383;
uint64_t mantissa(const flt80& f) { return f.m; }

}  // namespace

uint32_t getrnd(Ws& ws) {
  uint32_t hi;
  uint32_t lo = _qnd_mulu_64(kMultiplier, ws[wsf::qrl], &hi);
  const uint32_t seed = idiv_skip(lo, hi, kModulus);
  ws[wsf::qrl] = seed;
  return seed;
}

uint32_t dealrl(uint32_t n, Ws& ws) { return high_of(2 * n, getrnd(ws)); }

void fast_roll(int32_t& x, Ws& ws) {
  if (x < 1) domner(ws);
  x = int32_t(quad_io(ws) + dealrl(uint32_t(x), ws));
}

void slow_roll(Ws& ws) {
  const flt80 r = load80(ws, wsf::regR);
  if ((r.se & 0x8000) || (r.se & 0x7FFF) == 0 || r.hi() == 0) domner(ws);  // not positive
  int32_t n;
  if (fltint(r, n)) {
    fast_roll(n, ws);
    store80(ws, wsf::regZ, intflt(n));
    return;
  }
  const int e = r.se & 0x7FFF;
  if (e <= 16413) domner(ws);  // below 2*31 and not integral
  if (e <= 16422 && (r.lo() & 0x00F00000u)) domner(ws);
  // N: the value floored (its fraction bits cleared).
  uint64_t mn = mantissa(r);
  if (e < kBias + 63) mn &= ~((uint64_t(1) << (kBias + 63 - e)) - 1);
  const int en = e - kBias;  // unbiased exponent of N
  // r = X ÷ 2*63 with X = s2 × 2*32 + 2 × s1, normalised: X ÷ 2*32 has the
  // exponent 31 - k after k left shifts, and the division by 2*31 (exact)
  // leaves -k.
  const uint32_t s1 = getrnd(ws);
  const uint32_t s2 = getrnd(ws);
  const uint64_t x = uint64_t(s2) << 32 | uint64_t(2) * s1;
  const int k = std::countl_zero(x);
  const uint64_t mr = x << k;
  const int er = -k;
  // N × r with the product's upper 64 bits kept and normalised by one shift.
  const unsigned __int128 p = (unsigned __int128)mn * mr;
  uint64_t mz = uint64_t(p >> 64);
  int ez = en + er;
  if (mz >> 63)
    ez += 1;
  else
    mz <<= 1;
  if (ez + kBias > 32767) domner(ws);
  // Floored; a value below 1 is 0.
  uint64_t v;  // the floored value as an integer, when below 2*64
  flt80 z;
  if (ez < 0) {
    v = 0;
  } else if (ez < 63) {
    v = mz >> (63 - ez);
  } else {
    v = 0;  // beyond 2*63: every mantissa bit is integral; stored as it is
    z.se = uint16_t(ez + kBias);
    z.m = mz;
  }
  if (ez < 63) {
    // ⎕IO 1 adds one; the addition keeps the value exactly below 2*62 and
    // leaves it unchanged above (the 1 falls outside its precision).
    if (quad_io(ws) == 1 && v < (uint64_t(1) << 62)) v += 1;
    if (v == 0) {
      z = {};
    } else {
      const int s = std::countl_zero(v);
      z.se = uint16_t(kBias + 63 - s);
      const uint64_t m = v << s;
      z.m = m;
    }
  }
  store80(ws, wsf::regZ, z);
}

void deal(wsoff left, wsoff right, wsoff axis, uint32_t flags, Ws& ws) {
  if (ws.u8(left) == T_NEST || ws.u8(right) == T_NEST) domner(ws);
  noind(flags, axis, ws);
  // Each argument must hold exactly one element, of any rank.
  auto count = [&](wsoff t) {
    uint64_t c = 1;
    const uint32_t rank = ws.u16(t + 2) / 4;
    for (uint32_t i = 0; i < rank; ++i) c *= ws.u32(t + 4 + 4 * i);
    return c;
  };
  if (count(left) != 1 || count(right) != 1) ranker(ws);
  const int32_t n = ftcint(wsf::argl, ws);
  const int32_t m = ftcint(wsf::argr, ws);
  if (n < 0 || n > m) domner(ws);
  const uint32_t io = quad_io(ws);

  const uint64_t room = uint64_t(ws[wsf::stktop] - ws[wsf::heaptop]) + ws[wsf::garbage];
  if (n >= 11 && m <= 3000000 && room > 4 * uint64_t(m) + 1000) {
    // Shuffle: ⍳m laid out, the result cut to n elements at once (the tail
    // stays as working space above the heap top), then a partial
    // Fisher-Yates shuffle of the first n places.
    const wsoff dims = oprslt(m, 4, T_INT, 0, ws);
    const wsoff o = dims - obj::dims;
    uint8_t* data = ws.p(dims + 4);
    for (int32_t i = 0; i < m; ++i) {
      const uint32_t v = io + uint32_t(i);
      std::memcpy(data + 4 * uint64_t(i), &v, 4);
    }
    ws.w32(dims, uint32_t(n));
    ws.w32(o + obj::size, uint32_t(objsize_for(8 + 4 * uint64_t(n))));  // rank 1, n integers
    ws[wsf::heaptop] -= 4 * uint32_t(m - n);
    for (uint32_t i = 0; i < uint32_t(n); ++i) {
      const uint32_t j = i + high_of(2 * (uint32_t(m) - i), getrnd(ws));
      uint32_t a, b;
      std::memcpy(&a, data + 4 * uint64_t(i), 4);
      std::memcpy(&b, data + 4 * uint64_t(j), 4);
      std::memcpy(data + 4 * uint64_t(i), &b, 4);
      std::memcpy(data + 4 * uint64_t(j), &a, 4);
    }
    return;
  }

  // Draw and reject: each draw is accepted unless it repeats an accepted
  // value. (How repeats are found does not change the draws.)
  const wsoff dims = oprslt(n, 4, T_INT, 0, ws);
  ws.w32(dims, uint32_t(n));
  if (n == 0) return;
  uint8_t* data = ws.p(dims + 4);
  std::unordered_set<uint32_t> seen;
  const bool hashed = n > 64;
  for (int32_t k = 0; k < n;) {
    const uint32_t v = io + high_of(2 * uint32_t(m), getrnd(ws));
    bool repeat = false;
    if (hashed) {
      repeat = !seen.insert(v).second;
    } else {
      for (int32_t i = 0; i < k && !repeat; ++i) {
        uint32_t w;
        std::memcpy(&w, data + 4 * i, 4);
        repeat = w == v;
      }
    }
    if (repeat) continue;
    std::memcpy(data + 4 * k, &v, 4);
    ++k;
  }
}

}  // namespace zolt
