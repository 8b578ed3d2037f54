// Monadic typed loops with floating point.
#include "interp/scalar/kernels_monadic_flt.h"

#include <cmath>

#include "interp/scalar/fastpath_dbl.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

using namespace kern;

namespace {

// Doubles from the elements of a boolean, integer or double argument, in
// order, through f(element as a double).
template <class F>
void bools_to_doubles(uint8_t* zp, const uint8_t* rp, uint32_t count, F f) {
  // The word is loaded again for each element: element 40 is bit 8 of the word at byte 4. Widening
  // i before the multiplication by 8 keeps the result offset from wrapping at 32 bits.
  for (uint32_t i = 0; i < count; ++i)
    std8(zp + 8 * size_t(i), f(double(bit_of(ldw(rp + 4 * (i / 32)), i % 32))));
}
// f receives the 32-bit integer itself, not a double, so that negation and magnitude can widen it
// to 64 bits first.
template <class F>
void ints_to_doubles(uint8_t* zp, const uint8_t* rp, uint32_t count, F f) {
  for (size_t i = 0; i < count; ++i) std8(zp + 8 * i, f(ldi(rp + 4 * i)));
}
template <class F>
void doubles_to_doubles(uint8_t* zp, const uint8_t* rp, uint32_t count, F f) {
  for (size_t i = 0; i < count; ++i) std8(zp + 8 * i, f(ldd(rp + 8 * i)));
}

// This serves the integer arguments, where the last case can only be zero; xmnff has its own form
// for doubles.
double signum(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }

}  // namespace

int xmnbf(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  uint8_t* zp = z;
  const uint8_t* rp = r;
  switch (prim_label(_prims_scalar_monadic_f_f, primoff)) {
    case MF_FILL: bools_to_doubles(zp, rp, count, [](double) { return 0.0; }); break;
    case MF_SIGNUM:
    case MF_IDENT:
    case MF_FLOOR:
    case MF_CEIL:
    case MF_MAG: bools_to_doubles(zp, rp, count, [](double b) { return b; }); break;
    // Testing the bit gives a plain 0.0 for a zero, where negating the double would give -0.0.
    case MF_NEG: bools_to_doubles(zp, rp, count, [](double b) { return b != 0 ? -1.0 : 0.0; }); break;
    case MF_LOG: bools_to_doubles(zp, rp, count, [&](double b) { return logffm(b, ws); }); break;
    case MF_EXP: bools_to_doubles(zp, rp, count, [&](double b) { return starffm(b, ws); }); break;
    case MF_PITIMES: bools_to_doubles(zp, rp, count, [&](double b) { return circlffm(b, ws); }); break;
    case MF_RECIP:
      bools_to_doubles(zp, rp, count, [&](double b) {
        // A zero is a domain error raised through domner. The only other value is 1, whose
        // reciprocal is the constant returned.
        if (b == 0) domner(ws);
        return 1.0;
      });
      break;
    default: return K_ELEMENT_PATH;
  }
  // The result takes 8 bytes per element, while the boolean argument moves on by whole 4-byte
  // words.
  z += 8 * size_t(count);
  r += 4 * size_t(bool_words(count));
  return 0;
}

int xmnif(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  uint8_t* zp = z;
  const uint8_t* rp = r;
  switch (prim_label(_prims_scalar_monadic_f_f, primoff)) {
    case MF_FILL: ints_to_doubles(zp, rp, count, [](int32_t) { return 0.0; }); break;
    case MF_SIGNUM: ints_to_doubles(zp, rp, count, [](int32_t x) { return signum(x); }); break;
    // An integer is its own floor and ceiling, and a double holds each 32-bit integer exactly, so
    // conversion is the whole job.
    case MF_IDENT:
    case MF_FLOOR:
    case MF_CEIL: ints_to_doubles(zp, rp, count, [](int32_t x) { return double(x); }); break;
    // Widening to 64 bits first lets -2147483648 become 2147483648.0 without overflow. Negating as
    // an integer also means that 0 yields 0.0 and not -0.0. The magnitude below widens for the
    // same overflow reason.
    case MF_NEG: ints_to_doubles(zp, rp, count, [](int32_t x) { return double(-int64_t(x)); }); break;
    case MF_MAG:
      ints_to_doubles(zp, rp, count, [](int32_t x) { return double(x < 0 ? -int64_t(x) : x); });
      break;
    case MF_LOG: ints_to_doubles(zp, rp, count, [&](int32_t x) { return logffm(x, ws); }); break;
    case MF_EXP: ints_to_doubles(zp, rp, count, [&](int32_t x) { return starffm(x, ws); }); break;
    case MF_PITIMES: ints_to_doubles(zp, rp, count, [&](int32_t x) { return circlffm(x, ws); }); break;
    case MF_RECIP:
      ints_to_doubles(zp, rp, count, [&](int32_t x) {
        if (x == 0) domner(ws);
        return 1.0 / x;
      });
      break;
    default: return K_ELEMENT_PATH;
  }
  z += 8 * size_t(count);
  r += 4 * size_t(count);
  return 0;
}

int xmnff(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  uint8_t* zp = z;
  const uint8_t* rp = r;
  switch (prim_label(_prims_scalar_monadic_f_f, primoff)) {
    case MF_FILL: doubles_to_doubles(zp, rp, count, [](double) { return 0.0; }); break;
    case MF_SIGNUM:
      // The last case hands back x itself, so a NaN stays a NaN, where signum() above would turn
      // it into 0.0.
      doubles_to_doubles(zp, rp, count, [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : x; });
      break;
    case MF_IDENT: doubles_to_doubles(zp, rp, count, [](double x) { return x; }); break;
    // Negating 0.0 gives -0.0, so the result passes through poszero; floor and ceiling do the same
    // with theirs.
    case MF_NEG: doubles_to_doubles(zp, rp, count, [](double x) { return poszero(-x); }); break;
    case MF_FLOOR: doubles_to_doubles(zp, rp, count, [&](double x) { return poszero(minffm(x, ws)); }); break;
    case MF_CEIL: doubles_to_doubles(zp, rp, count, [&](double x) { return poszero(maxffm(x, ws)); }); break;
    case MF_MAG: doubles_to_doubles(zp, rp, count, [](double x) { return std::fabs(x); }); break;
    case MF_LOG: doubles_to_doubles(zp, rp, count, [&](double x) { return logffm(x, ws); }); break;
    case MF_EXP: doubles_to_doubles(zp, rp, count, [&](double x) { return starffm(x, ws); }); break;
    case MF_PITIMES: doubles_to_doubles(zp, rp, count, [&](double x) { return circlffm(x, ws); }); break;
    default: return K_ELEMENT_PATH;  // ÷ and ? of a float go element by element
  }
  z += 8 * size_t(count);
  r += 8 * size_t(count);
  return 0;
}

int xmnfi(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t, uint32_t count,
          Ws& ws) {
  const uint32_t op = prim_label(_prims_scalar_monadic_f_f, primoff);
  // The label comes from the float table although the results are integers. Only these three
  // primitives have a loop here; the rest leave before any store.
  if (op != MF_FLOOR && op != MF_CEIL && op != MF_SIGNUM) return K_ELEMENT_PATH;
  uint8_t* zp = z;
  const uint8_t* rp = r;
  Countdown poll(count);
  for (size_t i = 0; i < count; ++i) {
    const double x = ldd(rp + 8 * i);
    int32_t v;
    if (op == MF_SIGNUM) {
      v = x > 0 ? 1 : x == 0 ? 0 : -1;
    } else {
      const double y = op == MF_FLOOR ? minffm(x, ws) : maxffm(x, ws);
      // Truncation toward zero, saturating, must give y back.
      v = y >= 2147483647.0 ? INT32_MAX : y <= -2147483648.0 ? INT32_MIN : int32_t(y);
      // The clamp comes before the cast because converting an out-of-range double to int32_t is
      // undefined in C++. A clamped value then fails this comparison: 2147483648.0 becomes
      // 2147483647, which differs, so a redo is asked for, while 2147483647.0 and -2147483648.0
      // both pass. Earlier elements may already be stored by then, but z and r have not moved.
      if (double(v) != y) return K_REDO_FLOAT;
    }
    sti(zp + 4 * i, v);
    poll.step(ws);
  }
  // The cursors move by different amounts, 4 bytes per integer result and 8 per double read, and
  // only when every element fitted.
  z += 4 * size_t(count);
  r += 8 * size_t(count);
  return 0;
}

}  // namespace zolt
