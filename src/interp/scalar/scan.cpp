// Scan and monadic reverse: the walker over the positions of one axis, the
// in-place loops of a scalar primitive operand (quadratic where the
// function is not associative, accumulating where it is, bit by bit on
// booleans), the frame path of any other operand, and reverse.
#include <algorithm>
#include <bit>
#include <cstring>

#include <immintrin.h>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/bool_word.h"
#include "interp/scalar/each.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kLessCode = 2 * 35 + 1;  // <

enum : uint32_t {
  RF_BOOLRES = 0x4,
  RF_INTLOOP = 0x8,
  RF_FLOAT = 0x10,
  RF_ASSOC = 0x2000,
  RF_DYSCALAR = 0x10000,
  RF_BOOLASSOC = 0x20000,
};

// The values of a scan frame (byte offsets of values from F).
namespace sf {
constexpr wsoff count = 8;   // elements
constexpr wsoff apps = 14;   // applications left for the current element
constexpr wsoff axpos = 56;  // position along the axis of the current element
constexpr wsoff block = 62;  // length x stride
constexpr wsoff index = 68;  // index of the current element
constexpr wsoff stride = 86;
constexpr wsoff next = 98;   // index of the next left element
}  // namespace sf

// The positions of an axis: `blocks` blocks of `len` x `stride` elements;
// position (b, s) has its elements at b x len x stride + s + j x stride.
struct Axis {
  uint32_t len, stride;
  uint64_t blocks;
};
Axis axis_of(uint32_t k, Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  Axis a;
  a.len = obj_rank(ws, o) ? obj_dim(ws, o, k) : 1;
  a.stride = idtcx(4 * k, o, ws);
  const uint64_t per = uint64_t(a.len) * a.stride;
  a.blocks = per ? ws.u32(argr + ac::acount) / per : 0;
  return a;
}
template <class F>
void each_position(const Axis& a, F f) {
  for (uint64_t b = 0; b < a.blocks; ++b)
    for (uint32_t s = 0; s < a.stride; ++s) f(b * a.len * a.stride + s);
}

wsoff arg_data(const Ws& ws) { return arg_object(argr, ws) + ws.u32(argr + ac::astart); }

uint8_t typftc(Ws& ws) {
  uint32_t word = 0;
  return xoprfs(word, ws[opflags], ws);
}

// Z := element i of the argument.
void load(uint64_t i, Ws& ws) { ftvale(i, arg_data(ws), ws.u8(argr + ac::atype), ws); }

// The loops; false when an integer result overflowed (the result has been
// abandoned and the scan starts again in floating point).
bool quad80(const Axis& a, uint8_t rtype, uint8_t ztype, Ws& ws) {
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = a.len; ok && j-- > 0;) {
      reduce(base + uint64_t(j) * a.stride, a.stride, j + 1, arg_data(ws), rtype, ztype, ws);
      ok = imvr(base + uint64_t(j) * a.stride, ws) != 0;
    }
  });
  return ok;
}

bool quadint(const Axis& a, uint8_t rtype, Ws& ws) {
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = a.len; ok && j-- > 0;) {
      int32_t v;
      if (reduci(base + uint64_t(j) * a.stride, a.stride, j + 1, arg_data(ws), rtype, v, ws) == 0) {
        xoproe(ws);
        ok = false;
        return;
      }
      const wsoff z = arg_object(argz, ws);
      ws.at<int32_t>(z + ws.u32(argz + ac::acur) + 4 * (base + uint64_t(j) * a.stride)) = v;
    }
  });
  return ok;
}

bool accint(const Axis& a, uint8_t rtype, Ws& ws) {
  const uint32_t prim = ws[primno];
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    const wsoff d = arg_data(ws);
    const wsoff z = arg_object(argz, ws) + ws.u32(argz + ac::acur);
    auto item = [&](uint64_t i) -> int32_t {
      if (rtype == T_BOOL) return int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
      return ws.i32(d + 4 * i);
    };
    int32_t acc = item(base);
    ws.at<int32_t>(z + 4 * base) = acc;
    for (uint32_t j = 1; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      if (scalar_arith_i_ii(prim, item(i), acc, ws) != 0) {
        xoproe(ws);
        ok = false;
        return;
      }
      ws.at<int32_t>(z + 4 * i) = acc;
    }
    poll_tick(ws);
  });
  return ok;
}

bool acc80(const Axis& a, uint8_t ztype, Ws& ws) {
  const uint8_t ltype = ws.u8(argl + ac::atype);
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    load(base, ws);
    if (!imvr(base, ws)) {
      ok = false;
      return;
    }
    ws.w8(argl + ac::atype, ztype);
    for (uint32_t j = 1; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      ztol(ws);
      load(i, ws);
      ztor(ws);
      store80(ws, regZ, flt80{});
      scalar_prim_dyadic_slow(ws[primno], ws);
      if (!imvr(i, ws)) {
        ok = false;
        break;
      }
    }
    ws.w8(argl + ac::atype, ltype);
    poll_tick(ws);
  });
  return ok;
}

// Fast forms of the loops above for + (and the linear form of - on
// integers): the same element operations on locals instead of the
// registers, stored straight into the result. Elements are read through
// pointers that are taken afresh after every poll.

constexpr uint32_t kPollEvery = 65536;

// Element i of a boolean or integer argument at d.
inline int32_t int_item(const uint8_t* d, bool boolean, uint64_t i) {
  uint32_t w;
  if (boolean) {
    std::memcpy(&w, d + 4 * (i / 32), 4);
    return int32_t((w >> (31 - i % 32)) & 1);
  }
  std::memcpy(&w, d + 4 * i, 4);
  return int32_t(w);
}

// Element i of a boolean, integer or float argument as the flt80 that
// ftvale loads.
inline flt80 num_item(const uint8_t* d, uint8_t type, uint64_t i) {
  if (type == T_FLT) {
    double v;
    std::memcpy(&v, d + 8 * i, 8);
    return fltdbl(v);
  }
  return intflt(int_item(d, type == T_BOOL, i));
}

// The exact flt80 of an integer of at most 63 bits.
inline flt80 i64flt(int64_t v) {
  if (v == 0) return flt80{};
  const uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  const int lz = std::countl_zero(mag);
  return flt80{uint16_t((kBias80 + 63 - lz) | (v < 0 ? kSign80 : 0)), mag << lz};
}

// What imvr stores into a float result for an exact integer value below
// 2^62 in magnitude.
inline double i64dbl(int64_t v, Ws& ws) {
  constexpr int64_t k53 = int64_t(1) << 53;
  return v >= -k53 && v <= k53 ? double(v) : dblflt(i64flt(v), ws) + 0.0;
}

bool is_plus(Ws& ws) { return fast_paths.scan && prim_label(_prims_scalar_dyadic_i_ii, ws[primno]) == DI_PLUS; }
bool is_minus(Ws& ws) { return fast_paths.scan && prim_label(_prims_scalar_dyadic_i_ii, ws[primno]) == DI_MINUS; }

bool has_avx2() {
  static const bool yes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return yes;
}

// The running sums of four 64-bit lanes.
__attribute__((target("avx2"))) inline __m256i running4(__m256i v) {
  v = _mm256_add_epi64(v, _mm256_slli_si256(v, 8));  // [a0, a0+a1, a2, a2+a3]
  return _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_setzero_si256(), _mm256_permute4x64_epi64(v, 0x50), 0xf0));
}

// The running sums of the n integers at x on top of sum, four at a time,
// each stored at z as its low 32 bits; `wide` gets bits above the low 32
// when one of them lies outside the 32-bit range. Returns how many it took
// (a multiple of 4).
__attribute__((target("avx2"))) uint32_t int_sums_avx2(const uint8_t* x, uint8_t* z, uint32_t n, int64_t& sum,
                                                       uint64_t& wide) {
  const __m256i bias = _mm256_set1_epi64x(int64_t(1) << 31);
  const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  __m256i s = _mm256_set1_epi64x(sum), out = _mm256_setzero_si256();
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256i v = running4(_mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * k))));
    const __m256i t = _mm256_add_epi64(v, s);
    out = _mm256_or_si256(out, _mm256_add_epi64(t, bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + 4 * k), _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(t, low)));
    s = _mm256_add_epi64(s, _mm256_permute4x64_epi64(v, 0xff));
  }
  sum = _mm256_extract_epi64(s, 0);
  wide |= uint64_t(_mm256_extract_epi64(out, 0) | _mm256_extract_epi64(out, 1) | _mm256_extract_epi64(out, 2) |
                   _mm256_extract_epi64(out, 3));
  return k;
}

// The same sums as doubles, for sums below 2^51 in magnitude (the caller's
// bound): v + 1.5 x 2^52 as a double is then exact, and subtracting that
// leaves double(v).
__attribute__((target("avx2"))) uint32_t int_doubles_avx2(const uint8_t* x, uint8_t* z, uint32_t n, int64_t& sum) {
  const __m256i magic = _mm256_set1_epi64x(0x4338000000000000);
  const __m256d magicd = _mm256_set1_pd(6755399441055744.0);
  __m256i s = _mm256_set1_epi64x(sum);
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256i v = running4(_mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * k))));
    const __m256i t = _mm256_add_epi64(v, s);
    _mm256_storeu_pd(reinterpret_cast<double*>(z + 8 * k),
                     _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(t, magic)), magicd));
    s = _mm256_add_epi64(s, _mm256_permute4x64_epi64(v, 0xff));
  }
  sum = _mm256_extract_epi64(s, 0);
  return k;
}

// +\ of an integer or boolean argument into an integer result, as accint
// with plusdf: the running sum in 64 bits, and the first sum outside the
// 32-bit range abandons the result.
bool accint_plus(const Axis& a, uint8_t rtype, Ws& ws) {
  const bool boolean = rtype == T_BOOL;
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    const uint8_t* d = ws.p(arg_data(ws));
    uint8_t* z = ws.p(arg_object(argz, ws) + ws.u32(argz + ac::acur));
    if (!boolean && a.stride == 1) {
      // Contiguous integers a poll interval at a time. The sums are stored
      // as they come; whether one of them left the 32-bit range is looked
      // at after the interval, since such a result is abandoned whole.
      int64_t acc = 0;
      for (uint32_t j = 0; j < a.len;) {
        const uint32_t end = std::min(a.len, j + kPollEvery);
        uint64_t out = 0;
        if (has_avx2()) j += int_sums_avx2(d + 4 * (base + j), z + 4 * (base + j), end - j, acc, out);
        for (; j < end; ++j) {
          int32_t x;
          std::memcpy(&x, d + 4 * (base + j), 4);
          acc += x;
          const int32_t v = int32_t(acc);
          std::memcpy(z + 4 * (base + j), &v, 4);
          out |= uint64_t(acc + (int64_t(1) << 31));
        }
        if (out >> 32) {
          xoproe(ws);
          ok = false;
          return;
        }
        poll_tick(ws);
        d = ws.p(arg_data(ws));
        z = ws.p(arg_object(argz, ws) + ws.u32(argz + ac::acur));
      }
      return;
    }
    int64_t acc = int_item(d, boolean, base);
    std::memcpy(z + 4 * base, &acc, 4);
    for (uint32_t j = 1; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      acc += int_item(d, boolean, i);
      if (acc != int32_t(acc)) {
        xoproe(ws);
        ok = false;
        return;
      }
      const int32_t v = int32_t(acc);
      std::memcpy(z + 4 * i, &v, 4);
      if (j % kPollEvery == 0) {
        poll_tick(ws);
        d = ws.p(arg_data(ws));
        z = ws.p(arg_object(argz, ws) + ws.u32(argz + ac::acur));
      }
    }
    poll_tick(ws);
  });
  return ok;
}

// The framed addition on doubles. A double x with exponent ex (a double's
// biased exponent) meets a running value framed at exponent e (the same
// bias): its addend in the frame is x's 53 bits below bit 62 shifted right
// by e - ex, arithmetically (towards minus infinity) as add80 does; nothing
// when it lies more than 61 places below; and add80 itself must take it
// when it is subnormal, infinite or not a number, or above the frame.
constexpr uint64_t kBit61 = uint64_t(1) << 61;
constexpr uint32_t kFrameBlock = 256;

// x's addend in nb (0 for a value fltdbl makes zero, or too small to
// count); false when add80 must take x.
inline bool frame_addend(uint64_t b, int32_t e, int64_t& nb) {
  nb = 0;
  if ((b >> 32 & 0x7fffffff) == 0) return true;
  const int32_t ex = int32_t(b >> 52 & 0x7ff);
  const int32_t sh = e - ex;
  if (ex == 0 || ex == 0x7ff || sh < 0) return false;
  if (sh <= 61) {
    const uint64_t m = (b << 9 & (kBit61 - 1)) | kBit61;
    // -m >> sh, on the magnitude: ~((m - 1) >> sh).
    nb = int64_t(b) < 0 ? int64_t(~((m - 1) >> sh)) : int64_t(m >> sh);
  }
  return true;
}

// A sum that stays in the frame's binade: |t| in [2^61, 2^62).
inline bool in_frame(int64_t t) { return uint64_t(t < 0 ? -t : t) >> 61 == 1; }

// dblflt of the framed value s: its sign, the frame's exponent bits and the
// 52 bits below the leading one.
inline uint64_t frame_double(int64_t s, uint64_t exp_bits) {
  const uint64_t mag = uint64_t(s < 0 ? -s : s);
  return (uint64_t(s) & (uint64_t(1) << 63)) | exp_bits | (mag & (kBit61 - 1)) >> 9;
}

// The addends of the n doubles at x into nb, up to the first that add80
// must take; returns how many.
uint32_t frame_addends(const uint8_t* x, int64_t* nb, uint32_t n, int32_t e) {
  uint32_t k = 0;
  for (; k < n; ++k) {
    uint64_t b;
    std::memcpy(&b, x + 8 * k, 8);
    if (!frame_addend(b, e, nb[k])) break;
  }
  return k;
}

// The doubles of the n framed values s at z.
void frame_doubles(const int64_t* s, uint8_t* z, uint32_t n, uint64_t exp_bits) {
  for (uint32_t k = 0; k < n; ++k) {
    const uint64_t out = frame_double(s[k], exp_bits);
    std::memcpy(z + 8 * k, &out, 8);
  }
}

// The framed additions four at a time: the four addends (frame_addend on
// each lane), their running sums on top of s, and the four doubles, while
// every addend is one frame_addend takes and every sum stays in the binade
// (so keeps the sign of s, Neg). Lanes compute in wrapping 64-bit
// arithmetic; when all four sums pass, each equals the one the
// element-by-element loop makes (that loop's sums never wrap), so the stored
// doubles and s are the same. Returns how many doubles it took (a multiple
// of 4): the group that failed is left to that loop.
template <bool Neg>
__attribute__((target("avx2"))) uint32_t frame_run_avx2(const uint8_t* x, uint8_t* z, uint32_t n, int32_t e,
                                                        uint64_t exp_bits, int64_t& s) {
  constexpr uint64_t kSign = uint64_t(1) << 63;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i magnitude = _mm256_set1_epi64x(INT64_MAX);
  // On the magnitude bits y of a double: a value fltdbl makes zero lies
  // below 2^32; a normal one at most e's exponent, y - 2^52 in [0, e << 52),
  // compared as signed with the sign bit flipped; its addend counts when
  // its exponent is at least 1 and e - 61.
  const __m256i tiny = _mm256_set1_epi64x((int64_t(1) << 32) - 1);
  const __m256i flip = _mm256_set1_epi64x(int64_t(kSign - (uint64_t(1) << 52)));
  const __m256i normal_top = _mm256_set1_epi64x(int64_t((uint64_t(e) << 52) ^ kSign));
  const __m256i counts = _mm256_set1_epi64x(int64_t((uint64_t(std::max(1, e - 61)) << 52) - 1));
  const __m256i frame = _mm256_set1_epi64x(e);
  const __m256i below = _mm256_set1_epi64x(int64_t(kBit61 - 1));
  const __m256i bit61 = _mm256_set1_epi64x(int64_t(kBit61));
  // The binade test: [2^61, 2^62) or (-2^62, -2^61] moved to [0, 2^61).
  const __m256i off = _mm256_set1_epi64x(int64_t(Neg ? 2 * kBit61 - 1 : uint64_t(0) - kBit61));
  const __m256i head = _mm256_set1_epi64x(int64_t((Neg ? kSign : 0) | exp_bits));
  __m256i sum = _mm256_set1_epi64x(s);
  uint32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 8 * k));
    const __m256i y = _mm256_and_si256(b, magnitude);
    const __m256i normal = _mm256_cmpgt_epi64(normal_top, _mm256_add_epi64(y, flip));
    const __m256i refused = _mm256_andnot_si256(normal, _mm256_cmpgt_epi64(y, tiny));
    const __m256i sh = _mm256_sub_epi64(frame, _mm256_srli_epi64(y, 52));
    const __m256i m = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi64(b, 9), below), bit61);
    // m >> sh, or for a negative x -m >> sh on the magnitude: ~((m - 1) >> sh).
    const __m256i neg = _mm256_cmpgt_epi64(zero, b);
    __m256i v = _mm256_xor_si256(_mm256_srlv_epi64(_mm256_add_epi64(m, neg), sh), neg);
    v = _mm256_and_si256(v, _mm256_cmpgt_epi64(y, counts));
    v = running4(v);
    const __m256i t = _mm256_add_epi64(v, sum);
    const __m256i out = _mm256_or_si256(refused, _mm256_srli_epi64(_mm256_add_epi64(t, off), 61));
    if (!_mm256_testz_si256(out, out)) break;
    const __m256i mag = Neg ? _mm256_sub_epi64(zero, t) : t;
    const __m256i d = _mm256_or_si256(_mm256_srli_epi64(_mm256_and_si256(mag, below), 9), head);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + 8 * k), d);
    sum = _mm256_add_epi64(sum, _mm256_permute4x64_epi64(v, 0xff));
  }
  s = _mm256_extract_epi64(sum, 0);
  return k;
}

// The running value of +\ as add80 leaves it. While it is not zero it is
// also held as the 62-bit signed frame s that add80 works in and its
// exponent e: adding an element whose exponent is not larger, when the sum
// stays in the same binade (|s| in [2^61, 2^62)), is then one addition, the
// very one add80 makes; anything else goes through add80 itself.
class Acc80 {
 public:
  explicit Acc80(flt80 v) { set(v); }
  void add(flt80 x, Ws& ws) {
    if (framed_) {
      if (x.se == 0) return;
      const int32_t d = e_ - int32_t(x.exp());
      if (d >= 0) {
        if (d > 61) return;
        int64_t nb = int64_t(x.m >> 2);
        if (x.neg()) nb = -nb;
        nb >>= d;
        const int64_t t = s_ + nb;
        if ((uint64_t(t < 0 ? -t : t) >> 61) == 1) {
          s_ = t;
          return;
        }
      }
    }
    flt80 z;
    if (!add80(get(), x, z)) domner(ws);
    set(z);
  }
  flt80 get() const {
    if (!framed_) return flt80{};
    const uint64_t mag = uint64_t(s_ < 0 ? -s_ : s_);
    return flt80{uint16_t(e_ | (s_ < 0 ? kSign80 : 0)), mag << 2};
  }
  // What imvr stores into a float result.
  double dbl(Ws& ws) const { return dblflt(get(), ws) + 0.0; }

  // Adds the doubles at d + 8 x i, i + stride ... (n of them) while each is
  // the one addition of the framed case, or counts as zero, or is too small
  // to change the sum; stores each new value's dblflt at z + 8 x i alike.
  // Returns how many it took: the next one needs add. Contiguous doubles
  // go in blocks: their addends, then the running sums, then their doubles.
  uint32_t add_doubles(const uint8_t* d, uint8_t* z, uint64_t i, uint32_t stride, uint32_t n) {
    const int32_t e = e_ - 15360;
    if (!framed_ || e <= 0 || e > 2046) return 0;
    const uint64_t exp_bits = uint64_t(e) << 52;
    int64_t s = s_;
    uint32_t k = 0;
    if (stride == 1) {
      // Four at a time where the processor can; the group where that stops
      // (or the last few) one by one, which finds the element add80 needs.
      const bool avx2 = has_avx2();
      int64_t buf[kFrameBlock];
      while (k < n) {
        if (avx2) {
          k += (s < 0 ? frame_run_avx2<true> : frame_run_avx2<false>)(d + 8 * (i + k), z + 8 * (i + k), n - k, e,
                                                                      exp_bits, s);
          if (k == n) break;
        }
        const uint32_t len = std::min(avx2 ? 4u : kFrameBlock, n - k);
        const uint32_t framed = frame_addends(d + 8 * (i + k), buf, len, e);
        // The sign of the sum holds while it stays in its binade: the test
        // is one comparison, [2^61, 2^62) or (-2^62, -2^61] moved to
        // [0, 2^61).
        const uint64_t off = s > 0 ? uint64_t(0) - kBit61 : 2 * kBit61 - 1;
        uint32_t m = 0;
        for (; m < framed; ++m) {
          const int64_t t = s + buf[m];
          if (uint64_t(t) + off >= kBit61) break;
          buf[m] = s = t;
        }
        frame_doubles(buf, z + 8 * (i + k), m, exp_bits);
        k += m;
        if (m < len) break;
      }
    } else {
      for (; k < n; ++k, i += stride) {
        uint64_t b;
        std::memcpy(&b, d + 8 * i, 8);
        int64_t nb;
        if (!frame_addend(b, e, nb) || !in_frame(s + nb)) break;
        s += nb;
        const uint64_t out = frame_double(s, exp_bits);
        std::memcpy(z + 8 * i, &out, 8);
      }
    }
    s_ = s;
    return k;
  }

 private:
  void set(flt80 v) {
    framed_ = v.se != 0;
    e_ = v.exp();
    s_ = int64_t(v.m >> 2);
    if (v.neg()) s_ = -s_;
  }
  bool framed_ = false;
  int32_t e_ = 0;
  int64_t s_ = 0;
};

// +\ into a float result, as acc80 with plusd: the running value is an
// flt80 and each stored element its dblflt. On an integer or boolean
// argument the sums are exact integers while they stay below 2^61, so they
// run in 64 bits up to there.
void acc80_plus(const Axis& a, uint8_t rtype, Ws& ws) {
  each_position(a, [&](uint64_t base) {
    const uint8_t* d = ws.p(arg_data(ws));
    uint8_t* z = ws.p(obj_data(ws, arg_object(argz, ws)));
    auto store = [&](uint64_t i, double v) { std::memcpy(z + 8 * i, &v, 8); };
    auto poll = [&] {
      poll_tick(ws);
      d = ws.p(arg_data(ws));
      z = ws.p(obj_data(ws, arg_object(argz, ws)));
    };
    uint32_t j = 0;
    Acc80 acc{flt80{}};
    if (rtype != T_FLT) {
      constexpr int64_t k61 = int64_t(1) << 61;
      const bool boolean = rtype == T_BOOL;
      int64_t sum = 0;
      // Contiguous integers, a poll interval at a time while no sum of it
      // can pass 2^53: every sum is then its own double. An interval adds
      // less than 2^48.
      constexpr int64_t kExact = (int64_t(1) << 53) - (int64_t(1) << 48);
      constexpr int64_t kVector = (int64_t(1) << 51) - (int64_t(1) << 48);
      while (!boolean && a.stride == 1 && j < a.len && sum < kExact && sum > -kExact) {
        const uint32_t end = std::min(a.len, (j / kPollEvery + 1) * kPollEvery);
        if (sum < kVector && sum > -kVector && has_avx2())
          j += int_doubles_avx2(d + 4 * (base + j), z + 8 * (base + j), end - j, sum);
        for (; j < end; ++j) {
          int32_t x;
          std::memcpy(&x, d + 4 * (base + j), 4);
          sum += x;
          const double v = double(sum);
          std::memcpy(z + 8 * (base + j), &v, 8);
        }
        if (j < a.len) poll();
      }
      for (; j < a.len && sum < k61 && sum > -k61; ++j) {
        const uint64_t i = base + uint64_t(j) * a.stride;
        sum += int_item(d, boolean, i);
        store(i, i64dbl(sum, ws));
        if (j % kPollEvery == kPollEvery - 1) poll();
      }
      if (j == a.len) {
        poll_tick(ws);
        return;
      }
      acc = Acc80{i64flt(sum)};
    } else {
      acc = Acc80{num_item(d, rtype, base)};
      store(base, acc.dbl(ws));
      j = 1;
      // Doubles: runs of framed additions, each element that needs add80
      // between them, a poll every kPollEvery elements.
      while (j < a.len) {
        const uint32_t end = std::min(a.len, (j / kPollEvery + 1) * kPollEvery);
        j += acc.add_doubles(d, z, base + uint64_t(j) * a.stride, a.stride, end - j);
        if (j < end) {
          const uint64_t i = base + uint64_t(j) * a.stride;
          acc.add(num_item(d, rtype, i), ws);
          store(i, acc.dbl(ws));
          ++j;
        }
        if (j == end && j < a.len) poll();
      }
    }
    for (; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      acc.add(num_item(d, rtype, i), ws);
      store(i, acc.dbl(ws));
      if (j % kPollEvery == 0) poll();
    }
    poll_tick(ws);
  });
}

// -\ of an integer or boolean argument: element j is x0-(x1-(...-xj)), the
// alternating sum P(j) of its chain, and every partial difference met on the
// way is P(j)-P(k) or its negative for some k. When the alternating prefix
// sums (with 0 before the first) span less than `limit`, none of those
// overflows: below 2^31 the quadratic integer loop gives exactly P(j); below
// 2^61 the quadratic 80-bit loop computes every difference exactly and stores
// dblflt of P(j). false when a chain spans more (the quadratic loop runs).
bool minus_linear(const Axis& a, uint8_t rtype, bool flt, Ws& ws) {
  const int64_t limit = flt ? int64_t(1) << 61 : int64_t(INT32_MAX);
  const bool boolean = rtype == T_BOOL;
  bool ok = true;
  each_position(a, [&](uint64_t base) {
    if (!ok) return;
    const uint8_t* d = ws.p(arg_data(ws));
    int64_t p = 0, lo = 0, hi = 0;
    for (uint32_t j = 0; j < a.len; ++j) {
      const int64_t x = int_item(d, boolean, base + uint64_t(j) * a.stride);
      p += j % 2 ? -x : x;
      lo = std::min(lo, p);
      hi = std::max(hi, p);
      if (hi - lo >= limit) {
        ok = false;
        return;
      }
    }
    const wsoff zo = arg_object(argz, ws);
    uint8_t* z = ws.p(flt ? obj_data(ws, zo) : zo + ws.u32(argz + ac::acur));
    p = 0;
    for (uint32_t j = 0; j < a.len; ++j) {
      const uint64_t i = base + uint64_t(j) * a.stride;
      const int64_t x = int_item(d, boolean, i);
      p += j % 2 ? -x : x;
      if (flt) {
        const double v = i64dbl(p, ws);
        std::memcpy(z + 8 * i, &v, 8);
      } else {
        const int32_t v = int32_t(p);
        std::memcpy(z + 4 * i, &v, 4);
      }
    }
    poll_tick(ws);
  });
  return ok;
}

// Booleans along their last axis: the rows are consecutive bits.
void bitscan(const Axis& a, Ws& ws) {
  const wsoff d = arg_data(ws);
  const wsoff z = arg_object(argz, ws) + ws.u32(argz + ac::acur);
  const uint32_t prim = ws[primno];
  const bool less = ws[redcode] == kLessCode;
  const uint64_t n = ws.u32(argr + ac::acount);
  uint32_t word = 0;
  uint64_t i = 0;
  auto put = [&](uint32_t bit) {
    word |= bit << (31 - i % 32);
    if (i % 32 == 31 || i + 1 == n) {
      ws.w32(z + 4 * (i / 32), word);
      word = 0;
    }
    ++i;
  };
  for (uint64_t row = 0; row < a.blocks; ++row) {
    uint32_t acc = 0;
    bool seen = false;
    for (uint32_t j = 0; j < a.len; ++j) {
      const uint64_t k = row * a.len + j;
      const uint32_t bit = (ws.u32(d + 4 * (k / 32)) >> (31 - k % 32)) & 1;
      if (less) {
        put(bit && !seen ? 1 : 0);
        seen = seen || bit;
        continue;
      }
      acc = j == 0 ? bit : scalar_opt_b_bb(prim, bit, acc, ws) & 1;
      put(acc);
    }
    poll_tick(ws);
  }
}

// The frame path: one element at a time, element j taking j applications.
int scan_next(wsoff F, Ws& ws) {
  for (;;) {
    if (ws.u32(F + sf::apps) == 0) {
      stack_op_result(ws);
      const uint32_t idx = ws.u32(F + sf::index) + 1;
      if (idx == ws.u32(F + sf::count)) return each_done(F, ws);
      ws.w32(F + sf::index, idx);
      const uint32_t pos = (idx % ws.u32(F + sf::block)) / ws.u32(F + sf::stride);
      ws.w32(F + sf::axpos, pos);
      ws.w32(F + sf::apps, pos);
      stack_table_ptr(F, ws);
      stack_nth_right(F, idx, ws);
      continue;
    }
    const uint32_t next = ws.u32(F + sf::index) - ws.u32(F + sf::stride);
    ws.w32(F + sf::next, next);
    wsoff unused;
    stack_fn(F, unused, ws);
    stack_nth_right(F, next, ws);
    return PS_DYCALL;
  }
}

int scan_nest(const Axis& a, Ws& ws) {
  const uint32_t count = ws.u32(argr + ac::acount);
  const wsoff F = stack_opctl(OC_SCAN, count, ws.u32(argr + ac::aslot), ws);
  ws.w32(F + sf::block, a.len * a.stride);
  ws.w32(F + sf::stride, a.stride);
  ws.w32(F + sf::index, 0);
  ws.w32(F + sf::axpos, 0);
  ws.w32(F + sf::apps, 0);
  stack_table_ptr(F, ws);
  stack_nth_right(F, 0, ws);
  return scan_next(F, ws);
}

// Reverses a run of n elements of type T (read and written through memcpy, so
// unaligned data is fine).
template <class T>
void reverse_run(const uint8_t* src, uint8_t* dst, uint64_t n) {
  for (uint64_t j = 0; j < n; ++j) std::memcpy(dst + sizeof(T) * j, src + sizeof(T) * (n - 1 - j), sizeof(T));
}

void reverse(const Axis& a, Ws& ws) {
  const uint8_t type = ws.u8(argr + ac::atype);
  const uint32_t count = ws.u32(argr + ac::acount);
  const uint32_t r4 = 4 * arg_rank(argr, ws);
  const wsoff data = create_similar(count, r4, type, ws);
  if (type == T_BOOL && count) std::memset(ws.p(data), 0, 4 * ((uint64_t(count) + 31) / 32));
  if (type == T_INT || type == T_FLT || type == T_CHR || type == T_16) {
    // Simple elements of fixed size: whole runs of bytes, no per-element moves.
    const uint32_t es = get_inc(type);
    const uint8_t* src = ws.p(arg_data(ws));
    uint8_t* dst = ws.p(data);
    if (a.stride == 1 && es == 4) {
      for (uint64_t b = 0; b < a.blocks; ++b)
        reverse_run<uint32_t>(src + 4 * b * a.len, dst + 4 * b * a.len, a.len);
      return;
    }
    if (a.stride == 1 && es == 8) {
      for (uint64_t b = 0; b < a.blocks; ++b)
        reverse_run<uint64_t>(src + 8 * b * a.len, dst + 8 * b * a.len, a.len);
      return;
    }
    // Along an inner axis (or for characters): the cells of the axis move whole.
    const uint64_t cell = uint64_t(a.stride) * es;
    for (uint64_t b = 0; b < a.blocks; ++b) {
      const uint64_t base = b * a.len * cell;
      if (a.stride == 1 && es == 1) {
        std::reverse_copy(src + base, src + base + a.len, dst + base);
        continue;
      }
      for (uint32_t j = 0; j < a.len; ++j)
        std::memcpy(dst + base + j * cell, src + base + (a.len - 1 - j) * cell, cell);
    }
    return;
  }
  each_position(a, [&](uint64_t base) {
    for (uint32_t j = 0; j < a.len; ++j)
      movit(base + uint64_t(a.len - 1 - j) * a.stride, base + uint64_t(j) * a.stride, ws);
  });
}

}  // namespace

int scan_common(int mode, uint32_t axis4, Ws& ws) {
  const uint32_t k = axis4 / 4;
  if (mode == 1) {
    reverse(axis_of(k, ws), ws);
    return PS_CALLDONE;
  }
  for (;;) {
    ws.w8(argl + ac::atype, ws.u8(argr + ac::atype));
    const Axis a = axis_of(k, ws);
    const uint8_t rtype = ws.u8(argr + ac::atype);
    const uint32_t count = ws.u32(argr + ac::acount);
    const bool single = ws.u8(argr + ac::aflags) & AF_SINGLE;
    if (single || a.len == 1 || (rtype == T_NEST && count == 0)) {
      // Nothing to apply: the result is the argument.
      if (rtype == T_NEST) gcol(ws);
      zisb(ws);
      return PS_CALLDONE;
    }
    if ((count != 0 && !(ws[opflags] & RF_DYSCALAR)) || rtype == T_NEST) return scan_nest(a, ws);
    const uint8_t ztype = typftc(ws);
    const wsoff data = create_similar(count, 4 * arg_rank(argr, ws), ztype, ws);
    if (count == 0) return PS_CALLDONE;
    if (rtype == T_CHR) domner(ws);
    if (ztype == T_BOOL) std::memset(ws.p(data), 0, 4 * ((uint64_t(count) + 31) / 32));
    const uint32_t f = ws[opflags];
    const bool lessbool = rtype == T_BOOL && ws[redcode] == kLessCode;
    const bool boolassoc = rtype == T_BOOL && ((f & RF_BOOLASSOC) || lessbool);
    bool ok;
    const bool intarg = rtype == T_INT || rtype == T_BOOL;
    if (!(f & RF_ASSOC) && !boolassoc) {
      if (ztype == T_FLT || rtype == T_FLT || ws[nwmode] != 0)
        ok = (ztype == T_FLT && intarg && ws[nwmode] == 0 && is_minus(ws) && minus_linear(a, rtype, true, ws)) ||
             quad80(a, rtype, ztype, ws);
      else if (f & RF_INTLOOP)
        ok = (is_minus(ws) && minus_linear(a, rtype, false, ws)) || quadint(a, rtype, ws);
      else
        ok = quad80(a, rtype, ztype, ws);
    } else if (ztype == T_BOOL && rtype == T_BOOL) {
      if (a.stride == 1) {
        bitscan(a, ws);
        ok = true;
      } else if (lessbool) {
        ok = quad80(a, rtype, ztype, ws);
      } else {
        ok = acc80(a, ztype, ws);
      }
    } else if (!(f & RF_FLOAT) && (f & RF_INTLOOP) && intarg) {
      ok = is_plus(ws) ? accint_plus(a, rtype, ws) : accint(a, rtype, ws);
    } else if (ztype == T_FLT && (intarg || rtype == T_FLT) && is_plus(ws)) {
      acc80_plus(a, rtype, ws);
      ok = true;
    } else {
      ok = acc80(a, ztype, ws);
    }
    if (ok) return PS_CALLDONE;
  }
}

void revm(wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  uint32_t length;
  const uint32_t k = okndx(length, flags, fn, ws);
  scan_common(1, 4 * k, ws);
}

int scan_return(Ws& ws) {
  const wsoff F = ent_value(ws, ws[stktop] + ent::SIZE);
  const uint32_t apps = ws.u32(F + sf::apps) - 1;
  ws.w32(F + sf::apps, apps);
  if (apps == 0) return scan_next(F, ws);
  const uint32_t next = ws.u32(F + sf::next) - ws.u32(F + sf::stride);
  ws.w32(F + sf::next, next);
  wsoff unused;
  stack_fn(F, unused, ws);
  stack_nth_right(F, next, ws);
  return PS_DYCALL;
}

}  // namespace zolt
