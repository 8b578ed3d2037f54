// Number formatting into the format buffer.
#include "interp/kernel/numfmt.h"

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

// Appends the decimal digits of v at the cursor.
wsoff put_unsigned(uint32_t v, wsoff cursor, Ws& ws) {
  uint8_t digits[10];
  int k = 0;
  do digits[k++] = uint8_t(kDigit0 + idiv(v, 10));
  while (v != 0);
  while (k > 0) cursor = fmtce(digits[--k], cursor, ws);
  return cursor;
}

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
  uint32_t mag = uint32_t(n);
  if (n < 0) {
    cursor = fmtce(kFmtMinus, cursor, ws);
    mag = uint32_t(0) - mag;
  }
  cursor = put_unsigned(mag, cursor, ws);
  blank_after(cursor, ws);
  return cursor;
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

int fmtfls(flt80 v, int mode, Ws& ws) {
  const int p = fmt_precision(ws);
  ws.w16(fb::count, 0);
  wsoff cur = fb::text;

  if (v.hi() == 0) {  // zero
    cur = fmtce(kDigit0, cur, ws);
    if (mode != 0) {
      if (p > 1) {
        cur = fmtce(kFmtPoint, cur, ws);
        for (int i = 1; i < p; i++) cur = fmtce(kDigit0, cur, ws);
      }
      cur = fmtce(kFmtExp, cur, ws);
      cur = fmtce(kDigit0, cur, ws);
    }
    blank_after(cur, ws);
    return 0;
  }
  if (mode == 0) {
    int32_t n;
    if (fltint(v, n) && n != 0) {
      fmtinx(n, cur, ws);
      return 0;
    }
  }
  if (v.neg()) cur = fmtce(kFmtMinus, cur, ws);
  flt80 x{v.exp(), v.m};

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
  uint16_t cells[kMaxDigits + 1];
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
  int last = p - 1;  // the last non-zero significant digit
  while (last > 0 && (cells[last] & 0x0F) == 0) last--;

  const uint16_t* cell = cells;
  if (mode == 0 && e > -4 && e <= p) {
    if (e >= 1) {
      for (int i = 0; i < e; i++) cur = fmtftd(cur, cell, ws);
      if (last >= e) {
        cur = fmtce(kFmtPoint, cur, ws);
        for (int i = e; i <= last; i++) cur = fmtftd(cur, cell, ws);
      }
    } else {
      cur = fmtce(kDigit0, cur, ws);
      cur = fmtce(kFmtPoint, cur, ws);
      for (int i = 0; i < -e; i++) cur = fmtce(kDigit0, cur, ws);
      for (int i = 0; i <= last; i++) cur = fmtftd(cur, cell, ws);
    }
  } else {
    cur = fmtftd(cur, cell, ws);
    const int upto = mode != 0 ? p - 1 : last;
    if (upto >= 1) {
      cur = fmtce(kFmtPoint, cur, ws);
      for (int i = 1; i <= upto; i++) cur = fmtftd(cur, cell, ws);
    }
    cur = fmtce(kFmtExp, cur, ws);
    const int32_t x10 = e - 1;
    if (x10 < 0) cur = fmtce(kFmtMinus, cur, ws);
    cur = put_unsigned(uint32_t(x10 < 0 ? -x10 : x10), cur, ws);
  }
  blank_after(cur, ws);
  return 0;
}

}  // namespace zolt
