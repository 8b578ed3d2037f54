// Number formatting into the format buffer.
#include "interp/kernel/numfmt.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/idiv.h"
#include "interp/kernel/numscan.h"
#include "interp/kernel/typedmove.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kDigit0 = 48;
constexpr uint16_t kCell = 0x90;  // a digit cell holds 0x90 + the digit
constexpr int kMaxDigits = 20;    // a 64-bit integer

// Value of ⎕PP: the inline value of system-variable entry 2.
constexpr wsoff kQppValue = symtab + 2 * 16 + 4;

inline void blank_after(wsoff cursor, Ws& ws) { ws.w8(cursor, kFmtBlank); }

// The text of a formatted number, built here and stored into fmtbuf at once.
struct Text {
  uint8_t c[48];
  int n = 0;
  void put(uint8_t ch) { c[n++] = ch; }
  void put_digit(uint16_t cell) { c[n++] = uint8_t(kDigit0 + (cell & 0x0F)); }
  void put_unsigned(uint32_t v) {
    uint8_t digits[10];
    int k = 0;
    do {
      digits[k++] = uint8_t(kDigit0 + v % 10);
      v /= 10;
    } while (v != 0);
    while (k > 0) put(digits[--k]);
  }
  // Appends the text at the cursor, adding to the count and storing the
  // blank after it; returns the cursor after the text.
  wsoff append(wsoff cursor, Ws& ws) const {
    ws.w16(fb::count, uint16_t(ws.u16(fb::count) + n));
    std::memcpy(ws.p(cursor), c, size_t(n));
    blank_after(cursor + wsoff(n), ws);
    return cursor + wsoff(n);
  }
  void store(Ws& ws) const {
    ws.w16(fb::count, 0);
    append(fb::text, ws);
  }
};

// The first row of _tentab whose exponent word lies below `bound`, else the
// row of 10.
const TenRow& ten_row_below(int32_t bound) {
  for (const TenRow& row : _tentab)
    if (int16_t(row.v.se) < bound) return row;
  return _tentab[7];
}

}  // namespace

int fmt_precision(const Ws& ws) {
  if (ws[istate] & IS_NUMFMT) return 15;
  const int32_t pp = ws.i32(kQppValue);
  return pp < 1 ? 1 : pp > 15 ? 15 : pp;
}

wsoff fmtce(uint8_t ch, wsoff cursor, Ws& ws) {
  ws.w8(cursor, ch);
  ws.w16(fb::count, uint16_t(ws.u16(fb::count) + 1));
  return cursor + 1;
}

wsoff fmtftd(wsoff cursor, const uint16_t*& cell, Ws& ws) {
  return fmtce(uint8_t(kDigit0 + (*cell++ & 0x0F)), cursor, ws);
}

int fmtf0s(int n, int flag, const uint16_t* cells) {
  if (flag != 0) return 0;
  for (int i = 0; i < n; i++)
    if (cells[i] & 0x0F) return 0;
  return 1;
}

uint32_t fmtfd10(uint32_t v, uint32_t& rem) {
  rem = idiv(v, 10);
  return v;
}

void fmtfdv(uint32_t& high, uint32_t& low, uint32_t& rem) {
  const uint32_t r = idiv(high, 10000);
  rem = idiv_skip(low, r, 10000);
}

wsoff fmtinx(int32_t n, wsoff cursor, Ws& ws) {
  Text t;
  uint32_t mag = uint32_t(n);
  if (n < 0) {
    t.put(kFmtMinus);
    mag = uint32_t(0) - mag;
  }
  t.put_unsigned(mag);
  return t.append(cursor, ws);
}

void fmtint(int32_t n, Ws& ws) {
  ws.w16(fb::count, 0);
  fmtinx(n, fb::text, ws);
}

uint32_t fmtbin(uint32_t word, Ws& ws) {
  ws.w16(fb::count, 1);
  ws.w8(fb::text, uint8_t(kDigit0 + (word >> 31)));
  blank_after(fb::text + 1, ws);
  return word << 1;
}

void fmtflt(double v, int mode, Ws& ws) { fmtfls(fltdbl(v), mode, ws); }

void fmtfle(flt80 v, int mode, Ws& ws) { fmtfls(v, mode, ws); }

namespace {

// The significant digits of a non-zero magnitude rounded to p digits (p at
// most 15): the digit cells and the number of digits before the decimal
// point. The digits beyond p are dropped unless they are more than half a
// unit of the last digit kept.
struct Digits {
  uint16_t cells[kMaxDigits + 1];
  int32_t e;
};

// The 80-bit way: the magnitude scaled by powers of ten into 2^57 .. 2^64,
// its integer part as 17 to 20 decimal digits, then rounded on the cells.
void digits80(flt80 x, int p, Digits& out, Ws& ws) {
  // Scale by powers of ten into 2^57 .. 2^64 (biased exponent 16440 .. 16446).
  int32_t k = 0;  // |v| is about N x 10^k
  while (x.exp() < 16440) {
    const TenRow& row = ten_row_below(int16_t(0x803D - x.exp()));
    if (!mul80(x, row.v, x)) sup_syser(ws);
    k -= row.p;
  }
  while (x.exp() > 16446) {
    const TenRow& row = ten_row_below(int32_t(x.exp()) - 63);
    if (!div80(x, row.v, x)) sup_syser(ws);
    k += row.p;
  }

  // The integer part as decimal digits, four at a time: by the machine's
  // 64-bit division, or by fmtfdv and fmtfd10 (the same chunks).
  uint64_t n = x.m >> (16446 - x.exp());
  uint16_t rev[kMaxDigits];
  int d = 0;
  if (fast_paths.format) {
    while (n != 0) {
      uint32_t chunk = uint32_t(n % 10000);
      n /= 10000;
      for (int i = 0; i < 4; i++) {
        rev[d++] = uint16_t(kCell + chunk % 10);
        chunk /= 10;
      }
    }
  } else {
    uint32_t high = uint32_t(n >> 32), low = uint32_t(n);
    while (high != 0 || low != 0) {
      uint32_t chunk;
      fmtfdv(high, low, chunk);
      for (int i = 0; i < 4; i++) {
        uint32_t digit;
        chunk = fmtfd10(chunk, digit);
        rev[d++] = uint16_t(kCell + digit);
      }
    }
  }
  while (d > 0 && (rev[d - 1] & 0x0F) == 0) d--;  // leading zeros of the top chunk
  uint16_t* cells = out.cells;
  for (int i = 0; i < d; i++) cells[i] = rev[d - 1 - i];
  int32_t e = d + k;  // digits before the decimal point

  // Round to p digits: up only when the dropped digits exceed half a unit.
  if (d > p) {
    const uint16_t first = cells[p] & 0x0F;
    const bool up = first > 5 || (first == 5 && !fmtf0s(d - p - 1, 0, cells + p + 1));
    d = p;
    if (up) {
      int i = p - 1;
      while (i >= 0 && (cells[i] & 0x0F) == 9) cells[i--] = kCell;
      if (i >= 0) {
        cells[i]++;
      } else {  // a carry out of the first digit
        cells[0] = kCell + 1;
        e++;
      }
    }
  }
  for (int i = d; i < p; i++) cells[i] = kCell;
  out.e = e;
}

#if defined(__x86_64__) && __LDBL_MANT_DIG__ == 64
// The fast way: the magnitude's 64-bit mantissa times that of 10^s (from
// the processor's own 80-bit numbers, correctly rounded), exactly in 128
// bits, shifted to a 19-digit integer D with an error far below one unit
// of its last digit. The rounding to p digits depends only on where the
// dropped digits lie against half a unit; the 80-bit scaling errs by a few
// units in the last place of a 64-bit mantissa too, so wherever the dropped
// digits of D are more than kMargin units away from the half both ways give
// the same digits. Nearer the half (and outside the table) the 80-bit way
// decides.
constexpr int kMinScale = -340, kMaxScale = 360;
constexpr uint64_t kMargin = 128;
constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// The first p digits of a 19-digit number and the rest, by a division the
// compiler turns into a multiplication.
template <int P>
void split_digits(uint64_t d, uint64_t& q, uint64_t& r) {
  q = d / kPow10[19 - P];
  r = d % kPow10[19 - P];
}
using Split = void (*)(uint64_t, uint64_t&, uint64_t&);
constexpr Split kSplit[16] = {nullptr,
                              split_digits<1>,
                              split_digits<2>,
                              split_digits<3>,
                              split_digits<4>,
                              split_digits<5>,
                              split_digits<6>,
                              split_digits<7>,
                              split_digits<8>,
                              split_digits<9>,
                              split_digits<10>,
                              split_digits<11>,
                              split_digits<12>,
                              split_digits<13>,
                              split_digits<14>,
                              split_digits<15>};

// 10^s for kMinScale <= s <= kMaxScale, each correctly rounded to a 64-bit
// mantissa: 10^s is about mant x 2^exp2.
struct PowerOfTen {
  uint64_t mant;
  int32_t exp2;
};
const PowerOfTen* powers_of_ten() {
  static const std::vector<PowerOfTen> table = [] {
    std::vector<PowerOfTen> t;
    for (int s = kMinScale; s <= kMaxScale; s++) {
      const long double v = std::strtold(("1e" + std::to_string(s)).c_str(), nullptr);
      unsigned char bytes[sizeof(long double)];
      std::memcpy(bytes, &v, sizeof v);
      PowerOfTen p;
      uint16_t se;
      std::memcpy(&p.mant, bytes, 8);
      std::memcpy(&se, bytes + 8, 2);
      p.exp2 = int32_t(se & 0x7fff) - kBias80 - 63;
      t.push_back(p);
    }
    return t;
  }();
  return table.data() - kMinScale;
}

bool digits_fast(flt80 x, int p, Digits& out) {
  if (!(x.m >> 63)) return false;  // not normalised
  const int32_t e2 = int32_t(x.exp()) - kBias80;
  // About floor(log10 of the magnitude), at most one or two off.
  const int32_t e10 = int32_t((int64_t(e2) * 78913) >> 18);
  int32_t s = 18 - e10;
  const PowerOfTen* ten = powers_of_ten();
  uint64_t d = 0;
  for (int tries = 0;; tries++) {
    if (tries == 3 || s < kMinScale || s > kMaxScale) return false;
    // x.m x 2^(e2-63) times mant x 2^exp2.
    const unsigned __int128 product = static_cast<unsigned __int128>(x.m) * ten[s].mant;
    const int32_t shift = 63 - e2 - ten[s].exp2;
    if (shift < 0) return false;
    const unsigned __int128 whole = shift >= 128 ? 0 : product >> shift;
    d = whole >> 64 ? ~uint64_t(0) : uint64_t(whole);
    if (d >= kPow10[19]) {
      s--;
    } else if (d < kPow10[18]) {
      s++;
    } else {
      break;
    }
  }
  uint64_t q, r;
  kSplit[p](d, q, r);
  const uint64_t half = kPow10[19 - p] / 2;
  if (r + kMargin >= half && r <= half + kMargin) return false;
  int32_t e = 19 - s;
  if (r > half && ++q == kPow10[p]) {  // a carry out of the first digit
    q = kPow10[p - 1];
    e++;
  }
  int i = p;
  for (; i >= 2; i -= 2) {  // two digits at a time
    const uint32_t two = uint32_t(q % 100);
    q /= 100;
    out.cells[i - 1] = uint16_t(kCell + two % 10);
    out.cells[i - 2] = uint16_t(kCell + two / 10);
  }
  if (i == 1) out.cells[0] = uint16_t(kCell + q);
  out.e = e;
  return true;
}
#else
bool digits_fast(flt80, int, Digits&) { return false; }
#endif

}  // namespace

int fmtfls(flt80 v, int mode, Ws& ws) {
  const int p = fmt_precision(ws);
  Text t;

  if (v.hi() == 0) {  // zero
    t.put(kDigit0);
    if (mode != 0) {
      if (p > 1) {
        t.put(kFmtPoint);
        for (int i = 1; i < p; i++) t.put(kDigit0);
      }
      t.put(kFmtExp);
      t.put(kDigit0);
    }
    t.store(ws);
    return 0;
  }
  if (mode == 0) {
    int32_t n;
    if (fltint(v, n) && n != 0) {
      fmtint(n, ws);
      return 0;
    }
  }
  if (v.neg()) t.put(kFmtMinus);
  const flt80 x{v.exp(), v.m};
  Digits dg;
  if (!fast_paths.format || !digits_fast(x, p, dg)) digits80(x, p, dg, ws);
  const int32_t e = dg.e;
  int last = p - 1;  // the last non-zero significant digit
  while (last > 0 && (dg.cells[last] & 0x0F) == 0) last--;

  const uint16_t* cell = dg.cells;
  if (mode == 0 && e > -4 && e <= p) {
    if (e >= 1) {
      for (int i = 0; i < e; i++) t.put_digit(*cell++);
      if (last >= e) {
        t.put(kFmtPoint);
        for (int i = e; i <= last; i++) t.put_digit(*cell++);
      }
    } else {
      t.put(kDigit0);
      t.put(kFmtPoint);
      for (int i = 0; i < -e; i++) t.put(kDigit0);
      for (int i = 0; i <= last; i++) t.put_digit(*cell++);
    }
  } else {
    t.put_digit(*cell++);
    const int upto = mode != 0 ? p - 1 : last;
    if (upto >= 1) {
      t.put(kFmtPoint);
      for (int i = 1; i <= upto; i++) t.put_digit(*cell++);
    }
    t.put(kFmtExp);
    const int32_t x10 = e - 1;
    if (x10 < 0) t.put(kFmtMinus);
    t.put_unsigned(uint32_t(x10 < 0 ? -x10 : x10));
  }
  t.store(ws);
  return 0;
}

}  // namespace zolt
