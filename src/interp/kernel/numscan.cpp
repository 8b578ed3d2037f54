// Number scanning for the tokeniser and for the system functions that read
// numbers from text.
#include "interp/kernel/numscan.h"

#include <bit>

#include "interp/kernel/errors.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/typedmove.h"

namespace zolt {

using namespace wsf;

// 10^p to 64 bits, the nearest flt80.
const TenRow _tentab[8] = {
    {200, mk80(0x4297, 0xA738C6BEBB12D16D)}, {100, mk80(0x414B, 0x924D692CA61BE758)},
    {50, mk80(0x40A5, 0x88D8762BF324CD10)},  {25, mk80(0x4052, 0x84595161401484A0)},
    {10, mk80(0x4020, 0x9502F90000000000)},  {5, mk80(0x400F, 0xC350000000000000)},
    {2, mk80(0x4005, 0xC800000000000000)},   {1, mk80(0x4002, 0xA000000000000000)},
};

namespace {

constexpr uint8_t kHighMinus = 64;
constexpr uint8_t kPoint = 46;
constexpr uint8_t kExpE = 101;
constexpr uint8_t kExpe = 229;
constexpr uint8_t kEflagsText = 0x10;  // scanning for ⎕VI, ⎕FI or ⎕TF, not a token line
constexpr int32_t kAdjLimit = 1 << 20;  // beyond any 16-bit exponent; keeps the sum small

inline bool is_digit(int c) { return c >= 48 && c <= 57; }
inline bool is_blank(int c) { return c == 32 || c == 137; }

// Text cursor and remaining count.
struct Text {
  // Both members are references, so take() moves the caller's own count and cursor. Code that also
  // passes those variables to another function therefore stays in step with it.
  uint32_t& count;
  const uint8_t*& cur;
  // Past the end this gives -1, which is neither a digit nor any character code, so callers can
  // test the result without checking the count.
  int peek(uint32_t k) const { return k < count ? cur[k] : -1; }
  int take() {
    if (count == 0) return kTextEnd;
    count--;
    return *cur++;
  }
};

int32_t text_position(const Ws& ws, const uint8_t* textcur) {
  if (!ws.task || !ws.task->lexsrc) return -1;
  return int32_t(textcur - ws.task->lexsrc);
}

// A length field of 0xFFFF lifts the limit of 65534 numbers per constant; the scanners ask this
// before applying it.
inline bool stmt16(wsoff lenfield, const Ws& ws) { return be16(ws.p(lenfield)) != 0xFFFF; }

// The constant's count, low byte first (FF FF after a 32-bit count from
// 65535 on), and its type byte; returns the bytes written.
uint32_t put_count_type(uint32_t n, uint8_t type, wsoff& cur, Ws& ws) {
  // 300 is written as 2C 01 and 70000 as 70 11 01 00 FF FF. The short form stops at 65534 (FE FF),
  // so a final FF FF can only mean the long form.
  uint32_t k = 0;
  if (n < 65535) {
    ws.w8(cur + k++, uint8_t(n));
    ws.w8(cur + k++, uint8_t(n >> 8));
  } else {
    for (int i = 0; i < 4; i++) ws.w8(cur + k++, uint8_t(n >> 8 * i));
    ws.w8(cur + k++, 0xFF);
    ws.w8(cur + k++, 0xFF);
  }
  ws.w8(cur + k++, type);
  cur += k;
  return k;
}

// Starts a constant at the token cursor.
void open_constant(wsoff tokcur, Ws& ws) {
  // The recorded offset lets numcls go back over the stored doubles and rewrite them in place.
  ws.w32(nsb::count, 0);
  ws.w32(nsb::data, tokcur);
}

// The look-ahead of pre_scan_numeric over `first` followed by the text.
int prescan(int first, const uint8_t* text, uint32_t len) {
  bool integer = false;
  bool indigits = false;  // inside the digits of a number
  int ones = 0;           // significant digits seen in this number
  for (uint32_t i = 0;; i++) {
    const int c = i == 0 ? first : text[i - 1];
    const int next = i < len ? text[i] : -1;
    if (is_digit(c)) {
      // A new number starts its own count of significant digits. Leading zeros do not count, so 01
      // still passes as boolean, while 10 and 11 make the answer 7.
      if (!indigits) ones = 0;
      indigits = true;
      if (c >= 50) {
        integer = true;
      } else if (c == 49) {
        if (ones++) integer = true;
      } else if (ones) {
        integer = true;
      }
    } else if (c == kHighMinus) {
      if (indigits || !is_digit(next)) return 9;
      integer = true;
    } else if (is_blank(c)) {
      indigits = false;
    } else if (c == kPoint) {
      return 9;
    } else {
      // An E needs the full scan only if it could begin an exponent. Otherwise, like any other
      // foreign character, it ends the run and the answer so far stands.
      if ((c == kExpE || c == kExpe) && indigits && (is_digit(next) || next == kHighMinus)) return 9;
      break;
    }
    if (i == len) break;
  }
  return integer ? 7 : 5;
}

inline double largest(bool negative) {
  return std::bit_cast<double>(uint64_t(negative) << 63 | 0x7FEFFFFFFFFFFFFFull);
}

}  // namespace

int pre_scan_numeric(const uint8_t* text, uint32_t length) {
  if (length == 0) return 5;
  return prescan(text[0], text + 1, length - 1);
}

int nummlt(uint32_t digit, uint64_t& acc) {
  // acc x 10 + digit < 2^63
  constexpr uint64_t lim = (uint64_t(1) << 63) - 1;
  // Tested by division before multiplying, so nothing overflows: 922337203685477580 still takes
  // the digit 7, giving 2^63 - 1, but refuses 8.
  if (acc > (lim - digit) / 10) return 0;
  acc = acc * 10 + digit;
  return 4;
}

int numnrm(int limit, uint64_t& m) {
  // The limit also stops the loop when m is 0. For m = 5 and limit 63 it shifts 61 places and
  // returns 2, the binary exponent of 5 = 1.25 x 2^2.
  while (limit > 0 && !(m >> 63)) {
    m <<= 1;
    limit--;
  }
  return limit;
}

int32_t numefx(int32_t value, int32_t adj, uint16_t& flags) {
  // For 1.25E3 the mantissa is 125, the value 3 and the adjustment -2, so the result is 1 and the
  // number 125 x 10^1. Any exponent forces floating point, even in 1E2.
  const int32_t e = ((flags & NF_EXPNEG) ? -value : value) + adj;
  flags |= NF_NEEDFP;
  if (e < -32768 || e > 32767) flags |= NF_EXPOVF;
  return e;
}

double numend(uint16_t& flags, uint64_t mant, int32_t dexp) {
  const bool negative = flags & NF_NEG;
  constexpr uint64_t two31 = uint64_t(1) << 31;
  // Decides whether the number fits a 32-bit integer: ¯2147483648 does, 2147483648 does not.
  // numcls relies on this when it converts the doubles back.
  if (mant >= (two31 << 1) || (mant >= two31 && !(mant == two31 && negative)) ||
      (flags & NF_EXPOVF))
    flags |= NF_NEEDFP;
  if (mant > 1) flags |= NF_NOTBOOL;
  // Zero leaves here, after the flags are set, because it cannot be normalised; ¯0 gives +0 as
  // well.
  if (mant == 0) return 0.0;

  const int left = numnrm(63, mant);
  flt80 l{uint16_t((kBias80 + left) | (negative ? kSign80 : 0)), mant};
  int range = 0;  // -1 too small for a double, +1 too large
  if (flags & NF_EXPOVF) {
    // The overflow flag does not tell the direction. A dexp outside 16 bits shows it by its own
    // sign; otherwise the sign of the written exponent decides, so 1E400 gives the largest double
    // and 1E¯400 gives 0.
    const bool wide = dexp < -32768 || dexp > 32767;
    range = (wide ? dexp < 0 : (flags & NF_EXPNEG) != 0) ? -1 : 1;
  } else {
    // Scales by the largest table power that still fits, repeatedly: 37 is done as 25, 10 and 2.
    // The last row has p = 1, so the row search ends while rest is positive.
    int32_t rest = dexp < 0 ? -dexp : dexp;
    while (rest > 0 && l.se != 0) {
      const TenRow* row = _tentab;
      while (row->p > rest) row++;
      flt80 z;
      if (!(dexp > 0 ? mul80(l, row->v, z) : div80(l, row->v, z))) {
        range = dexp > 0 ? 1 : -1;
        break;
      }
      l = z;
      rest -= row->p;
    }
  }
  if (range == 0) {
    // Moves the exponent from the 80-bit bias 16383 to the double's 1023, a difference of 15360.
    // Normal doubles have be from 1 to 2046; for them the explicit top mantissa bit is dropped and
    // the next 52 bits are kept.
    const int32_t be = int32_t(l.exp()) - 15360;
    if (l.se == 0) {
      range = -1;
    } else if (be <= 0) {
      // Below the normal range: the subnormal double under it (its mantissa
      // shifted right, truncated like every step), 0 below the least one.
      const int shift = 12 - be;
      // A shift of 64 or more is undefined in C++, so it is answered with 0 here.
      const uint64_t f = shift < 64 ? l.m >> shift : 0;
      if (f == 0) return 0.0;
      return std::bit_cast<double>(uint64_t(negative) << 63 | f);
    } else if (be > 2046)
      range = 1;
    else
      return std::bit_cast<double>(uint64_t(negative) << 63 | uint64_t(be) << 52 | (l.m << 1) >> 12);
  }
  return range < 0 ? 0.0 : largest(negative);
}

int scan_one_number(uint8_t first, double& value, uint16_t& flags, uint32_t& textcount,
                    const uint8_t*& textcur, Ws&) {
  Text t{textcount, textcur};
  uint64_t mant = 0;
  int32_t adj = 0;     // decimal exponent from the digits' places
  int32_t expval = 0;  // value of the exponent digits
  bool hasexp = false;
  int ended;
  int c = first;
  // Each pass handles one character, with the flags recording what came before. For 1.50 the
  // mantissa grows to 150 while adj falls to -2, which gives 150 x 10^-2.
  for (;;) {
    if (c == kHighMinus) {
      if (flags & (NF_DIGITS | NF_POINT)) {  // a ¯ inside a number is a token
        flags |= NF_STOP;
        ended = c;
        break;
      }
      // A high minus must lead straight into a number, as in ¯5 or ¯.5. Otherwise it is returned
      // as a token, without NF_DIGITS, so the caller stores no value.
      const int n1 = t.peek(0);
      if (!(is_digit(n1) || (n1 == kPoint && is_digit(t.peek(1))))) {
        flags |= NF_STOP;
        ended = c;
        break;
      }
      flags |= NF_NEG | NF_NOTBOOL;
    } else if (c == kPoint) {
      // One point is allowed, with a digit on at least one side: 5. and .5 are both numbers, a
      // lone point is a token.
      if ((flags & NF_POINT) || (!(flags & NF_DIGITS) && !is_digit(t.peek(0)))) {
        flags |= NF_STOP;
        ended = c;
        break;
      }
      flags |= NF_POINT | NF_NEEDFP;
    } else if (c == kExpE || c == kExpe) {
      // An E that cannot begin an exponent ends the number before it. NF_STOP stays clear, so the
      // caller treats the letter as ordinary following text.
      const int n1 = t.peek(0);
      if (!(flags & NF_DIGITS) || n1 < 0) {
        ended = c;
        break;
      }
      if (n1 == kHighMinus && is_digit(t.peek(1))) {
        flags |= NF_EXPNEG;
        t.take();
      } else if (!is_digit(n1)) {
        ended = c;
        break;
      }
      hasexp = true;
      while (is_digit(t.peek(0))) {
        const int d = t.take() - 48;
        // Past 399 the value is no longer built up, which keeps expval small, but the remaining
        // digits are still consumed as part of the number.
        if (!(flags & NF_EXPOVF)) {
          expval = expval * 10 + d;
          if (expval > 399) flags |= NF_EXPOVF;
        }
      }
      // After the exponent the number is complete: a ¯ or . cannot belong to
      // it and becomes a token; anything else ends it.
      ended = t.take();
      if (ended == kHighMinus || ended == kPoint) flags |= NF_STOP;
      break;
    } else if (is_digit(c)) {
      const uint32_t d = uint32_t(c - 48);
      flags |= NF_DIGITS;
      // Leading zeros stay out of the mantissa and only move the place after a point: 0.005 gives
      // mantissa 5 and adj -3.
      if (d == 0 && !(flags & NF_NONZERO)) {
        if ((flags & NF_POINT) && adj > -kAdjLimit) adj--;
      } else {
        if (d) flags |= NF_NONZERO;
        if (nummlt(d, mant)) {
          // A fraction digit that went into the mantissa lowers the exponent. An integer digit
          // that found no room raises it instead, keeping the magnitude, and a fraction digit
          // without room is dropped.
          if (flags & NF_POINT) adj--;
        } else if (!(flags & NF_POINT) && adj < kAdjLimit) {
          adj++;
        }
      }
    } else {
      ended = c;
      break;
    }
    c = t.take();
    if (c == kTextEnd) {
      ended = kTextEnd;
      break;
    }
  }
  int32_t dexp;
  if (hasexp) {
    dexp = numefx(expval, adj, flags);
  } else {
    dexp = adj;
    if (dexp < -32768 || dexp > 32767) flags |= NF_EXPOVF;
  }
  value = numend(flags, mant, dexp);
  return ended;
}

uint32_t numcls(uint32_t bytecount, uint16_t flags, wsoff& tokcur, wsoff lenfield, Ws& ws) {
  const uint32_t n = ws.u32(nsb::count);
  // Nothing was stored, as when a lone ¯ stopped the scan, so no constant is written and the
  // cursor stays put.
  if (n == 0) return bytecount;
  const wsoff data = ws.u32(nsb::data);
  uint8_t type;
  uint32_t bytes;
  if (flags & NF_NEEDFP) {
    type = K_FLT;
    bytes = 8 * n;
  } else if (flags & NF_NOTBOOL) {
    type = K_INT;
    bytes = 4 * n;
    // Narrowing in place must run upwards: number i is read from 8 x i before 4 x i is written, so
    // no unread double is overwritten.
    for (uint32_t i = 0; i < n; i++) {
      int32_t v;
      // numend flags values outside the integer range and fractions arrive flagged as floating, so
      // a failed conversion here means the flags and the data disagree.
      if (!dblint(ws.at<double>(data + 8 * i), v)) lsyserr(ws);
      ws.at<int32_t>(data + 4 * i) = v;
    }
  } else {
    type = K_BOOL;
    const uint32_t words = (n + 31) / 32;
    bytes = 4 * words;
    // The first number takes the top bit: 1 0 1 becomes A0000000 in hexadecimal, and 33 numbers
    // take two words. Each word is written after its 32 doubles have been read.
    for (uint32_t w = 0; w < words; w++) {
      uint32_t word = 0;
      const uint32_t k = n - 32 * w < 32 ? n - 32 * w : 32;
      for (uint32_t b = 0; b < k; b++)
        word |= uint32_t(ws.at<double>(data + 8 * (32 * w + b)) != 0.0) << (31 - b);
      ws.w32(data + 4 * w, word);
    }
  }
  ws.w8(nsb::type, type);
  // Pulls the cursor back from the end of the doubles to the end of the narrowed data, where the
  // count and type follow. Text scans get the bare data, with the type left in nsb::type.
  tokcur = data + bytes;
  if (ws[eflags] & kEflagsText) return bytecount;
  const uint32_t k = put_count_type(n, type, tokcur, ws);
  return lenbmp(lenfield, bytes + k, bytecount, tokcur, ws);
}

void numend_store(double v, uint16_t flags, uint32_t& bytecount, wsoff& tokcur,
                  const uint8_t* textcur, wsoff lenfield, Ws& ws) {
  const uint32_t n = ws.u32(nsb::count);
  const bool text = ws[eflags] & kEflagsText;
  // The 65534 numbers already stored are closed as a constant before the limit is reported, so the
  // token line does not end in raw doubles.
  if (n == 65534 && !text && stmt16(lenfield, ws)) {  // this would be the 65535th
    bytecount = numcls(bytecount, flags, tokcur, lenfield, ws);
    limit(text_position(ws, textcur), tokcur, ws);
  }
  ws.at<double>(tokcur) = v;
  tokcur += 8;
  ws.w32(nsb::count, n + 1);
  ws.w16(tokcur, 0);  // provisional terminator
  // Keeps 50 bytes free below lnametop after each number. The sum is made in 64 bits so that it
  // cannot wrap.
  if (uint64_t(tokcur) + 50 >= ws[lnametop]) {
    bytecount = numcls(bytecount, flags, tokcur, lenfield, ws);
    if (text) xwsfll(ws);
    wsfull(text_position(ws, textcur), tokcur, ws);
  }
}

int fast_scan_integer(uint8_t first, uint32_t& textcount, const uint8_t*& textcur, wsoff& tokcur,
                      uint32_t& bytecount, wsoff lenfield, Ws& ws) {
  const uint8_t* const text0 = textcur;
  const uint32_t count0 = textcount;
  // The cursors are kept here and given back on success (on failure the
  // caller starts again from where they were).
  uint32_t left = textcount;
  const uint8_t* at = textcur;
  Text t{left, at};
  const bool text = ws[eflags] & kEflagsText;
  const bool limited = !text && stmt16(lenfield, ws);
  const wsoff data = tokcur;
  wsoff tok = tokcur;
  uint32_t n = 0;
  int c = first;
  // Whether a number is neither 0 nor 1: the constant is then of integers
  // (the look-ahead's answer 7), else of booleans, which it leaves to the
  // full scan.
  bool integer = false;
  for (;;) {
    bool negative = false;
    if (c == kHighMinus) {
      if (!is_digit(t.peek(0))) return -1;
      negative = true;
      c = t.take();
    }
    if (!is_digit(c)) return -1;
    uint32_t acc = 0;
    for (;;) {
      const uint32_t d = uint32_t(c - 48);
      // Checks before multiplying that the result fits 32 bits: after 214748364 a last digit up to
      // 7 is accepted, or 8 under a high minus.
      if (acc > 214748364 || (acc == 214748364 && d > (negative ? 8u : 7u))) return -1;
      acc = acc * 10 + d;
      c = t.take();
      if (!is_digit(c)) break;
    }
    integer = integer || negative || acc > 1;
    if (n == 65534 && limited) {  // the 65535th number
      // The numbers so far may all be 0 or 1 while a later one is not, so the look-ahead is run
      // over the whole text. Unless it finds plain integers, the full scan takes over.
      if (!integer && prescan(first, text0, count0) != 7) return -1;
      limit(-1, data, ws);
    }
    // Lack of room is not reported here; the full scan starts again and reports it if it runs out
    // too.
    if (uint64_t(tok) + 50 >= ws[lnametop]) return -1;
    ws.at<int32_t>(tok) = negative ? int32_t(uint32_t(0) - acc) : int32_t(acc);
    tok += 4;
    n++;
    // A ¯ or point touching the number, as in 3¯4 or 2.5, is left to the full scan, as is an
    // exponent.
    if (c == kHighMinus || c == kPoint) return -1;
    if ((c == kExpE || c == kExpe) && (is_digit(t.peek(0)) || t.peek(0) == kHighMinus)) return -1;
    if (!is_blank(c)) break;
    do c = t.take();
    while (is_blank(c));
    if (c == kPoint) return -1;
    if (c != kHighMinus && !is_digit(c)) break;
  }
  if (!integer) return -1;
  // Nothing of the caller's changes before this point. Words already written beyond the token
  // cursor do no harm after a failure, since the full scan writes over them.
  textcount = left;
  textcur = at;
  tokcur = tok;
  ws.w32(nsb::count, n);
  ws.w32(nsb::data, data);
  ws.w8(nsb::type, K_INT);
  if (!text) {
    const uint32_t k = put_count_type(n, K_INT, tokcur, ws);
    bytecount = lenbmp(lenfield, 4 * n + k, bytecount, tokcur, ws);
  }
  return c;
}

int do_numeric_scan(uint8_t first, int& status, uint32_t& bytecount, uint32_t& textcount,
                    wsoff& tokcur, const uint8_t*& textcur, wsoff lenfield, Ws& ws) {
  {
    // Plain integers are read at once; anything else (booleans among them)
    // by the full scan from the start.
    const uint32_t count0 = textcount;
    const uint8_t* cur0 = textcur;
    const wsoff tok0 = tokcur;
    const int r = fast_scan_integer(first, textcount, textcur, tokcur, bytecount, lenfield, ws);
    if (r >= 0) {
      status = r == kTextEnd ? 0 : 1;
      return r == kTextEnd ? 0 : r;
    }
    textcount = count0;
    textcur = cur0;
    tokcur = tok0;
  }

  Text t{textcount, textcur};
  open_constant(tokcur, ws);
  // The type flags accumulate over the run: in 1 2.5 3 the point in the second number makes all
  // three floating.
  uint16_t carry = 0;
  int c = first;
  for (;;) {
    uint16_t flags = carry;
    double v;
    const int r = scan_one_number(uint8_t(c), v, flags, textcount, textcur, ws);
    carry = flags & NF_CARRY;
    if (flags & NF_STOP) {
      // In 3¯ the 3 has been read and is stored before the ¯ is handed back; after a lone ¯ there
      // is no value to store.
      if (flags & NF_DIGITS) numend_store(v, carry, bytecount, tokcur, textcur, lenfield, ws);
      bytecount = numcls(bytecount, carry, tokcur, lenfield, ws);
      status = 2;
      return r;
    }
    numend_store(v, carry, bytecount, tokcur, textcur, lenfield, ws);
    if (r == kTextEnd || !is_blank(r)) {
      bytecount = numcls(bytecount, carry, tokcur, lenfield, ws);
      status = r == kTextEnd ? 0 : 1;
      return r == kTextEnd ? 0 : r;
    }
    do c = t.take();
    while (is_blank(c));
    if (c == kTextEnd) {
      bytecount = numcls(bytecount, carry, tokcur, lenfield, ws);
      status = 0;
      return 0;
    }
    // After blanks, only a character that can begin a number continues the constant; it becomes
    // the first character of the next pass. Any other closes it and is returned, already taken.
    if (c != kHighMinus && c != kPoint && !is_digit(c)) {
      bytecount = numcls(bytecount, carry, tokcur, lenfield, ws);
      status = 1;
      return c;
    }
  }
}

}  // namespace zolt
