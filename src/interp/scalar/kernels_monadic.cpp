// Monadic typed loops on booleans and integers.
#include "interp/scalar/kernels_monadic.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/structural/roll.h"

namespace zolt {

using namespace kern;

namespace {

// ~ on boolean words, a block at a time.
void complement_words(uint8_t* __restrict zp, const uint8_t* __restrict rp, size_t words) {
  // Whole blocks go first in a loop of fixed length, which suits vectorising, and the second loop
  // finishes the words % kBlock left over. The __restrict pointers promise that the result and the
  // argument do not overlap.
  size_t i = 0;
  for (; i + kBlock <= words; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) stw(zp + 4 * (i + j), ~ldw(rp + 4 * (i + j)));
  for (; i < words; ++i) stw(zp + 4 * i, ~ldw(rp + 4 * i));
}

// One integer per bit of the boolean argument, through f(bit).
template <class F>
void per_bit(uint8_t* zp, const uint8_t* rp, uint32_t count, F f) {
  for (uint32_t i = 0; i < count; i += 32) {
    // Here i is a multiple of 32, so i / 8 is the byte offset of its word: element 64 starts at
    // byte 8.
    const uint32_t w = ldw(rp + i / 8);
    // The last word may be only partly used: with count 40 the second pass handles 8 bits, so
    // nothing is stored past the result's 40 integers.
    const uint32_t k = count - i < 32 ? count - i : 32;
    for (uint32_t j = 0; j < k; ++j) sti(zp + 4 * (i + j), f(bit_of(w, j)));
  }
}

// An integer loop whose results are computed with a sticky overflow flag.
template <class F>
bool int_map(uint8_t* __restrict zp, const uint8_t* __restrict rp, size_t n, F f) {
  // The flag gathers over the whole run and is tested once at the end, so all n results are stored
  // even after an overflow. Operations that cannot overflow leave it alone, and their callers
  // ignore the answer.
  uint32_t ov = 0;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) stw(zp + 4 * (i + j), f(ldw(rp + 4 * (i + j)), ov));
  for (; i < n; ++i) stw(zp + 4 * i, f(ldw(rp + 4 * i), ov));
  return ov != 0;
}

}  // namespace

int xmnbb(uint32_t, uint32_t, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count, Ws&) {
  // The complement works on whole words, so any bits beyond count in the last word are inverted
  // too.
  const size_t words = bool_words(count);
  complement_words(z, r, words);
  z += 4 * words;
  r += 4 * words;
  return 0;
}

int xmnbi(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  switch (prim_label(_prims_scalar_monadic_i_i, primoff)) {
    case MI_FILL: per_bit(z, r, count, [](uint32_t) { return 0; }); break;
    // On 0 and 1 these five primitives all return their argument, so one loop serves them.
    case MI_IDENT:
    case MI_SIGNUM:
    case MI_CEIL:
    case MI_FLOOR:
    case MI_MAG: per_bit(z, r, count, [](uint32_t b) { return int32_t(b); }); break;
    case MI_NEG: per_bit(z, r, count, [](uint32_t b) { return -int32_t(b); }); break;
    // 0! and 1! are both 1, so the bit is not looked at.
    case MI_FACT: per_bit(z, r, count, [](uint32_t) { return 1; }); break;
    case MI_ROLL:
      per_bit(z, r, count, [&](uint32_t b) {
        int32_t x = int32_t(b);
        fast_roll(x, ws);
        return x;
      });
      break;
    // This returns before anything is stored or a cursor moves, so the caller can start afresh on
    // the element path.
    default: return K_ELEMENT_PATH;
  }
  z += 4 * size_t(count);
  r += 4 * size_t(bool_words(count));
  return 0;
}

int xmnxb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws) {
  const uint8_t type = ws.u8(wsf::argr + ac::atype);
  if (type == T_BOOL) return xmnbb(kflags, primoff, z, r, rstep, count, ws);
  const uint32_t step = type == T_FLT ? 8 : 4;
  uint8_t* zp = z;
  uint8_t* rp = r;
  // The counter is signed and 64 bits wide, so it can hold any count and still drop below zero: 40
  // goes to 8, then to -24, which ends the loop after two words.
  for (int64_t left = count; left > 0; left -= 32) {
    const int32_t n = int32_t(left < 32 ? left : 32);
    // fetchbc is what moves rp along; this loop advances only the result cursor.
    stw(zp, ~fetchbc(int32_t(step), n, type, rp, ws));
    zp += 4;
  }
  z = zp;
  r = rp;
  return 0;
}

int xmnii(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  uint8_t* zp = z;
  const uint8_t* rp = r;
  const size_t n = count;
  switch (prim_label(_prims_scalar_monadic_i_i, primoff)) {
    case MI_FILL:
      int_map(zp, rp, n, [](uint32_t, uint32_t&) { return 0u; });
      break;
    case MI_SIGNUM:
      int_map(zp, rp, n, [](uint32_t x, uint32_t&) {
        return uint32_t((int32_t(x) > 0) - (int32_t(x) < 0));
      });
      break;
    case MI_IDENT:
    case MI_CEIL:
    case MI_FLOOR:
      int_map(zp, rp, n, [](uint32_t x, uint32_t&) { return x; });
      break;
    case MI_NEG:
      // Only -2147483648 has no 32-bit negation, and 0u - x would give it back unchanged. The redo
      // code leaves both cursors where they were, although the results have been written.
      if (int_map(zp, rp, n, [](uint32_t x, uint32_t& ov) {
            ov |= x == 0x80000000u;
            return 0u - x;
          }))
        return K_REDO_FLOAT;
      break;
    case MI_MAG:
      if (int_map(zp, rp, n, [](uint32_t x, uint32_t& ov) {
            ov |= x == 0x80000000u;
            return int32_t(x) < 0 ? 0u - x : x;
          }))
        return K_REDO_FLOAT;
      break;
    case MI_FACT:
      // Unlike int_map, this loop stops at the first element that factfm rejects, and any non-zero
      // code from it becomes a request for a float result.
      for (size_t i = 0; i < n; ++i) {
        int32_t x = ldi(rp + 4 * i);
        if (factfm(x, ws)) return K_REDO_FLOAT;
        sti(zp + 4 * i, x);
      }
      break;
    case MI_ROLL:
      for (size_t i = 0; i < n; ++i) {
        int32_t x = ldi(rp + 4 * i);
        fast_roll(x, ws);
        sti(zp + 4 * i, x);
      }
      break;
    default: return K_ELEMENT_PATH;
  }
  z += 4 * n;
  r += 4 * n;
  return 0;
}

}  // namespace zolt
