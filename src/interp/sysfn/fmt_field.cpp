// Number fields of the format primitives: digit strings, rounding, the
// fixed-point and exponential forms, push-in with overflow.
#include "interp/sysfn/fmt_field.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fmt_picture.h"

namespace zolt {

using namespace wsf;

namespace {

// While alive, the float formatter uses 15 digits (on) or ⎕PP (off).
class FixedDigits {
 public:
  FixedDigits(bool on, Ws& ws) : ws_(ws), saved_(ws[istate]) {
    if (on)
      ws[istate] |= IS_NUMFMT;
    else
      ws[istate] &= uint16_t(~IS_NUMFMT);
  }
  // Only the IS_NUMFMT bit goes back to its saved state, so changes made to other bits of the word
  // while the object lives are kept.
  ~FixedDigits() { ws_[istate] = uint16_t((ws_[istate] & ~IS_NUMFMT) | (saved_ & IS_NUMFMT)); }
  FixedDigits(const FixedDigits&) = delete;
  FixedDigits& operator=(const FixedDigits&) = delete;

 private:
  Ws& ws_;
  uint16_t saved_;
};

// While alive, ⎕PP holds another value.
class PrintPrecision {
 public:
  PrintPrecision(int32_t pp, Ws& ws) : ws_(ws), slot_(sysvar_entry(SV_PP) + se::value), saved_(ws.u32(slot_)) {
    ws.w32(slot_, uint32_t(pp));
  }
  ~PrintPrecision() { ws_.w32(slot_, saved_); }
  PrintPrecision(const PrintPrecision&) = delete;
  PrintPrecision& operator=(const PrintPrecision&) = delete;

 private:
  Ws& ws_;
  wsoff slot_;
  uint32_t saved_;
};

uint16_t fb_count(const Ws& ws) { return ws.u16(fb::count); }
uint8_t fb_char(uint32_t i, const Ws& ws) { return ws.u8(fb::text + i); }

bool is_digit(uint8_t c) { return c >= kFmtDigit0 && c <= kFmtDigit0 + 9; }

// Reads the exponent form the float formatter left in fmtbuf (sign, digits
// with an optional point, E, exponent) into the digit string.
void digits_from_fmtbuf(DigitString& ds, const Ws& ws) {
  // Digits go in from index 1, which leaves the guard d[0] at zero; the point is skipped and
  // digits after the fifteenth are dropped. 1.25 with exponent ¯3 gives d[1..3] = 1, 2, 5 and e =
  // -3.
  ds = DigitString{};
  const uint32_t n = fb_count(ws);
  uint32_t i = 0;
  if (i < n && fb_char(i, ws) == kFmtMinus) i++;
  int k = 1;
  for (; i < n && fb_char(i, ws) != kFmtExp; i++) {
    const uint8_t c = fb_char(i, ws);
    if (is_digit(c) && k <= DigitString::kDigits) ds.d[k++] = uint8_t(c - kFmtDigit0);
  }
  // Without an E in the buffer, i ends up past n, both tests below fail and the exponent is 0.
  i++;  // E
  bool neg = false;
  if (i < n && fb_char(i, ws) == kFmtMinus) {
    neg = true;
    i++;
  }
  int32_t e = 0;
  for (; i < n && is_digit(fb_char(i, ws)); i++) e = e * 10 + (fb_char(i, ws) - kFmtDigit0);
  ds.e = neg ? -e : e;
}

// The float formatter's exponent form of v with pp significant digits
// (⎕PP set to pp for the call, the fixed-digit flag clear), in fmtbuf.
void fmtfle_pp(flt80 v, int32_t pp, Ws& ws) {
  // The flag has to be clear as well, since with it set the formatter would use 15 digits and
  // ignore the precision set here.
  PrintPrecision precision(pp, ws);
  FixedDigits fixed(false, ws);
  fmtfle(v, 1, ws);
}

void fill_blanks(wsoff field, const FmtState& st, Ws& ws) {
  if (st.width > 0) std::memset(ws.p(field), kFmtSpace, size_t(st.width));
}

// The writer of the mode, with the digit string made.
void write_field(uint16_t se, int mode, wsoff field, FmtState& st, Ws& ws) {
  switch (mode) {
    case FM_THORN:
    case FM_ALPHA: return fmt_thorn(se, mode, field, st, ws);
    case FM_THORN_PIC: return fmtexp(se, field, st, ws);
    case FM_ALPHA_PIC: return fmta(se, field, st, ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace

uint8_t get_qfc(int pos, const Ws& ws) {
  // An unset or non-character value, or a vector too short for pos, falls back to the default of
  // that position alone. A scalar serves position 0 only.
  const wsoff o = ws.u32(sysvar_entry(SV_FC) + se::value);
  if (o != 0 && obj_type(ws, o) == T_CHR) {
    const uint32_t rank = obj_rank(ws, o);
    if (rank == 1 && obj_dim(ws, o, 0) > uint32_t(pos)) return ws.u8(obj_data(ws, o) + uint32_t(pos));
    if (rank == 0 && pos == 0) return ws.u8(obj_data(ws, o));
  }
  return _qfc_default[size_t(pos)];
}

uint8_t putin_overflow(int mode, wsoff field, const FmtState& st, Ws& ws) {
  uint8_t fill = get_qfc(QFC_OVERFLOW, ws);
  if (fill == kFmtDigit0) {
    if (mode == FM_THORN || mode == FM_THORN_PIC) domner(ws);
    fill = kFmtStar;
  }
  std::memset(ws.p(field), fill, size_t(st.width));
  return fill;
}

uint8_t putin(uint8_t ch, int mode, wsoff field, const FmtState& st, Ws& ws) {
  // With no width there is no leftmost position to test, and w - 1 below would wrap around.
  if (st.width <= 0) return ch;
  const size_t w = size_t(st.width);
  // Only the leftmost position decides whether there is room. In width 3, a blank followed by 12
  // takes a 3 and becomes 123; the next push overflows and its character is not stored.
  if (ws.u8(field) == kFmtSpace) {
    std::memmove(ws.p(field), ws.p(field + 1), w - 1);
    ws.w8(field + uint32_t(w - 1), ch);
    return ch;
  }
  putin_overflow(mode, field, st, ws);
  return ch;
}

uint16_t fmtfirs(int32_t n) { return n > 0 ? 1 : n == 0 ? 0 : kSign80; }

int32_t fmtfint(int32_t n, FmtState& st) {
  DigitString& ds = st.ds;
  ds = DigitString{};
  // Negating in unsigned arithmetic keeps the smallest integer right: its magnitude 2147483648
  // does not fit int32_t. Its ten digits just fill rev.
  uint32_t mag = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
  uint8_t rev[10];
  int k = 0;
  // The body runs at least once, so 0 yields one digit 0 with exponent 0, the form is_zero() tests
  // for.
  do {
    rev[k++] = uint8_t(mag % 10);
    mag /= 10;
  } while (mag != 0);
  for (int i = 0; i < k; i++) ds.d[1 + i] = rev[k - 1 - i];
  ds.e = k - 1;
  return ds.e;
}

int32_t fmtflt15(flt80 v, FmtState& st, Ws& ws) {
  {
    FixedDigits fixed(true, ws);
    fmtfle(v, 1, ws);
  }
  digits_from_fmtbuf(st.ds, ws);
  return st.ds.e;
}

int32_t fmtflt_pp(flt80 v, int32_t pp, FmtState& st, Ws& ws) {
  fmtfle_pp(v, pp, ws);
  digits_from_fmtbuf(st.ds, ws);
  return st.ds.e;
}

int rndsub(int32_t decimals, FmtState& st) {
  DigitString& ds = st.ds;
  // Rounding position, 1-based from the first digit.
  const int64_t k = int64_t(ds.e) + decimals + 2;
  // k is the index of the first digit dropped. For 2.345 with 2 decimals, k = 0 + 2 + 2 = 4, the
  // digit 5, whose carry makes 2.35. With k outside the digits held nothing changes, and the
  // writers show zeros where needed.
  if (k > 0 && k <= DigitString::kDigits) {
    ds.d[0] = 0;
    ds.first = 1;
    int i = int(k);
    int carry = ds.d[i] + 5 >= 10;
    ds.d[i] = uint8_t((ds.d[i] + 5) % 10);
    while (carry && --i >= 0) {
      carry = ds.d[i] == 9;
      ds.d[i] = uint8_t((ds.d[i] + 1) % 10);
    }
    // A carry out of the first digit lands in the guard: 9.96 with 1 decimal becomes digits 1, 0,
    // 0 with e = 1, shown as 10.0.
    if (ds.d[0] != 0) {
      ds.first = 0;
      ds.e += 1;
    }
  }
  return ds.e >= 0 ? 1 : 0;
}

void fmt_thorn(uint16_t se, int mode, wsoff field, FmtState& st, Ws& ws) {
  const int32_t d = st.decimals;
  // Rounding comes before any push because a carry can raise the exponent, which decides the sign,
  // the branch and the digit counts below.
  rndsub(d, st);
  const DigitString& ds = st.ds;
  const int64_t e = ds.e;
  const uint8_t point = get_qfc(QFC_POINT, ws);
  auto push = [&](uint8_t c) { putin(c, mode, field, st, ws); };
  auto digits = [&](int64_t from, int64_t n) {
    putin_seq(uint64_t(n), [&](uint64_t i) { return uint8_t(kFmtDigit0 + ds.digit(from + int64_t(i))); },
              mode, field, st, ws);
  };
  auto zeros = [&](int64_t n) {
    putin_seq(uint64_t(n), [](uint64_t) { return kFmtDigit0; }, mode, field, st, ws);
  };

  // 1. The sign, unless the rounded number shows as zero.
  if ((se & kSign80) && !ds.is_zero() && !(e < 0 && -e > d)) push(get_qfc(QFC_MINUS, ws));
  if (e >= 0) {
    // 2.
    if (ds.is_zero()) {
      // Zero with decimals has no digit before the point in either mode: 2 decimals give .00.
      if (d == 0) return zeros(1);
      push(point);
      return zeros(d);
    }
    digits(0, e + 1);
    if (d > 0) {
      push(point);
      digits(e + 1, d);
    }
    return;
  }
  // 3. Below 1: zeros after the point, then the digits.
  if (d == 0) return zeros(1);
  // ⍺ shows 0.25 where ⍕ shows .25; fmtf1 counts no column for this leading zero.
  if (mode != FM_THORN) push(kFmtDigit0);
  push(point);
  // The cap at d keeps the digit count d - lead from going negative. 0.00123 with 4 decimals has e
  // = -3, so two zeros and the digits 12 follow the point.
  const int64_t lead = std::min<int64_t>(-e - 1, d);
  zeros(lead);
  digits(0, d - lead);
}

void fmtne(flt80 v, int mode, wsoff field, FmtState& st, Ws& ws) {
  const int64_t s = -int64_t(st.decimals);
  fmtfle_pp(v, int32_t(std::min<int64_t>(s, DigitString::kDigits)), ws);
  auto push = [&](uint8_t c) { putin(c, mode, field, st, ws); };
  const uint32_t n = fb_count(ws);
  uint32_t i = 0;
  for (; i < n && fb_char(i, ws) != kFmtExp; i++) push(fb_char(i, ws));
  // The formatter is asked for 15 digits at most; the rest are zeros placed before the E, three of
  // them for 18 digits.
  if (s > DigitString::kDigits)
    putin_seq(uint64_t(s - DigitString::kDigits), [](uint64_t) { return kFmtDigit0; }, mode, field, st, ws);
  push(kFmtExp);
  i++;
  const bool negexp = i < n && fb_char(i, ws) == kFmtMinus;
  if (negexp) push(fb_char(i++, ws));
  // The exponent in three digits at least.
  const uint32_t ndig = n - i;
  for (uint32_t z = ndig; z < 3; z++) push(kFmtDigit0);
  for (; i < n; i++) push(fb_char(i, ws));
  // The closing blank stands in for the exponent's minus, so both signs take equal room: E, three
  // digits and one more position, the 5 counted in fmtf1.
  if (!negexp) push(kFmtSpace);
}

void fmtnum(int mode, wsoff field, FmtState& st, Ws& ws) {
  check_attention(ws);
  // The field must be blank before the first push, since putin takes a non-blank leftmost position
  // as full.
  fill_blanks(field, st, ws);
  flt80 z = load80(ws, regZ);
  // In such narrow fields ⍺ drops the sign: ¯5 in width 2 is written as 5 after a blank.
  if (mode == FM_ALPHA && st.width <= 2) {
    z.se &= uint16_t(~kSign80);
    store80(ws, regZ, z);
  }
  if (st.decimals < 0) return fmtne(z, mode, field, st, ws);
  fmtflt15(z, st, ws);
  write_field(z.se, mode, field, st, ws);
}

void fmtfinb(uint32_t i, int mode, wsoff field, FmtState& st, Ws& ws) {
  check_attention(ws);
  fill_blanks(field, st, ws);
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  // Integers get their digits directly, without the float formatter. The caller comes here only
  // when decimals is not negative, as the exponential form is not handled.
  int32_t n = int32_t(fetch_integer(type, i, obj_data(ws, r), ws));
  uint16_t se = fmtfirs(n);
  if (mode == FM_ALPHA && st.width <= 2) se &= uint16_t(~kSign80);
  ws.w16(regZ, se);
  fmtfint(n, st);
  write_field(se, mode, field, st, ws);
}

int64_t fmtf1(flt80 v, int32_t decimals, FmtState& st, Ws& ws) {
  const int64_t neg = v.neg() && v.m != 0 ? 1 : 0;
  if (decimals < 0) {
    const int64_t s = -int64_t(decimals);
    return s + (s != 1 ? 1 : 0) + neg + 5;
  }
  // This overwrites st.ds. Measuring after rounding matters: 9.996 with 2 decimals becomes 10.00
  // and needs 5 positions, not 4.
  fmtflt15(v, st, ws);
  rndsub(decimals, st);
  const int64_t e = st.ds.e;
  // Below 1 and for zero the width is the point plus the decimals. Otherwise e + 1 integer digits
  // are added: 123.456 with 2 decimals gives 2 + 2 + 2 = 6, for 123.46.
  int64_t w;
  if (e < 0)
    w = int64_t(decimals) + 1;
  else if (st.ds.is_zero())
    w = int64_t(decimals) + e + 1;
  else
    w = int64_t(decimals) + e + 2;
  return w + neg;
}

}  // namespace zolt
