// ⎕FMT: the width pass over the phrases, the result, and the writing pass
// that lays each data phrase's column into fields with decorators, fill and
// the phrase's symbols.
#include "interp/sysfn/qfmt.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/kernels_int.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/fmt_field.h"
#include "interp/sysfn/qfmt_phrase.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kDigit0 = 0x30;

// One field of a data phrase: its characters, written from the right.
class Field {
 public:
  Field(QfmtCtl& q, uint8_t* f, int64_t w) : q_(q), f_(f), w_(w), pos_(w) {}

  // Fills the field with the overflow symbol.
  void overflow() { std::memset(f_, q_.symbols[QS_OVERFLOW], size_t(w_)); }

  // qfmtmi: one character left of those written; false when there is no room.
  bool qfmtmi(uint8_t c) {
    if (pos_ == 0) return false;
    f_[--pos_] = c;
    return true;
  }
  // qfmtmd: one decimal digit (0 beyond the fifteenth significant digit).
  bool qfmtmd(const DigitString& ds, int64_t index) {
    return qfmtmi(uint8_t(kDigit0 + (index < 0 ? 0 : ds.digit(index))));
  }
  // qfmtmc: the comma symbol.
  bool qfmtmc() { return qfmtmi(q_.symbols[QS_COMMA]); }
  // qfmtmf: a text backwards (left of what is written), false when it does
  // not fit.
  bool qfmtmf(const QText& t) {
    if (int64_t(t.n) > pos_) return false;
    pos_ -= t.n;
    if (t.n) std::memcpy(f_ + pos_, t.p, t.n);
    return true;
  }
  // A text at the left edge, false when it would meet what is written.
  bool at_left(const QText& t) {
    if (int64_t(t.n) > pos_) return false;
    if (t.n) std::memcpy(f_, t.p, t.n);
    return true;
  }

  // The integer digits of the number from the units leftwards, with the
  // comma symbol between groups of three under C; a zero or a number below
  // 1 is the digit 0.
  bool integer(const DigitString& ds) {
    if (ds.e < 0 || ds.is_zero()) return qfmtmi(kDigit0);
    for (int64_t k = 0; k <= ds.e; k++) {
      if (k > 0 && k % 3 == 0 && q_.qC && !qfmtmc()) return false;
      if (!qfmtmd(ds, ds.e - k)) return false;
    }
    return true;
  }

  int64_t pos() const { return pos_; }
  void set_pos(int64_t p) { pos_ = p; }
  // L: the written part moved to the left edge, blanks after it.
  void justify_left() {
    std::memmove(f_, f_ + pos_, size_t(w_ - pos_));
    std::memset(f_ + (w_ - pos_), kBlank, size_t(pos_));
  }

 private:
  QfmtCtl& q_;
  uint8_t* f_;
  int64_t w_;
  int64_t pos_;  // the leftmost character written from the right
};

bool selector(const QfmtCtl& q, uint8_t c) { return c == q.symbols[QS_NINE] || c == q.symbols[QS_ZED]; }

// The number of a G phrase (rounded to an integer) into its pattern.
void write_pattern(const DigitString& ds, bool zero, bool neg, uint8_t* f, int64_t w, QfmtCtl& q, Ws& ws) {
  const uint8_t* t = q.text.p;
  int64_t nsel = 0, left9 = -1, right = -1;
  for (int64_t x = 0; x < w; x++) {
    if (!selector(q, t[x])) continue;
    nsel++;
    right = x;
    if (t[x] == q.symbols[QS_NINE] && left9 < 0) left9 = x;
  }
  if (nsel == 0) domner(ws);
  Field fld(q, f, w);
  const int64_t ndig = zero ? 0 : ds.e + 1;
  if (ndig > nsel) return fld.overflow();
  auto digit = [&](int64_t k) { return uint8_t(kDigit0 + (ds.e - k < 0 ? 0 : ds.digit(ds.e - k))); };
  // 1. What lies right of the rightmost selector.
  for (int64_t x = right + 1; x < w; x++) f[x] = t[x];
  // 2. Trailing zeros under Z are left as they are.
  int64_t k = 0, x = right;
  for (; x >= 0; x--) {
    if (!selector(q, t[x])) continue;
    if (t[x] != q.symbols[QS_ZED] || !(zero || digit(k) == kDigit0)) break;
    if (!zero) k++;
  }
  // 3. The right decorator, right of the position reached.
  const QText& rd = neg ? q.N : (!zero || left9 >= 0 ? q.Q : QText{});
  if (int64_t(rd.n) > w - 1 - x) return fld.overflow();
  if (rd.n) std::memcpy(f + x + 1, rd.p, rd.n);
  // 4. The digits leftwards; then zero fill and the pattern up to the
  // leftmost 9.
  int64_t leftmost = x + 1;
  for (; x >= 0; x--) {
    const uint8_t c = t[x];
    if (selector(q, c)) {
      if (k < ndig)
        f[x] = digit(k++);
      else if (x >= left9 && left9 >= 0)
        f[x] = q.symbols[QS_ZEROFILL];
      else
        break;
    } else if (k < ndig || (left9 >= 0 && x >= left9)) {
      f[x] = c;
    } else {
      break;
    }
    leftmost = x;
  }
  // 5. The left decorator.
  fld.set_pos(leftmost);
  if (!fld.qfmtmf(neg ? q.M : q.P)) return fld.overflow();
  if (q.qL) fld.justify_left();
}

// Writes element `elem` of the right argument into the field of width w.
void write_field(QfmtCtl& q, uint64_t elem, uint8_t* f, int64_t w, Ws& ws) {
  if (w <= 0) return;
  // 1. The background.
  if (q.R.n)
    for (int64_t k = 0; k < w; k++) f[k] = q.R.p[k % q.R.n];
  Field fld(q, f, w);
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  const wsoff data = obj_data(ws, r);
  // 2. and 3.
  if (q.letter == QF_A) {
    if (type == T_CHR)
      f[w - 1] = ws.u8(data + wsoff(elem));
    else
      fld.overflow();
    return;
  }
  if (type == T_CHR) return fld.overflow();
  // 4. and 5. The digit string.
  FmtState st;
  DigitString& ds = st.ds;
  bool neg;
  const int64_t d = q.letter == QF_F || q.letter == QF_E ? q.decimals : 0;
  if (q.letter != QF_E && (type == T_BOOL || type == T_INT)) {
    const int32_t n = int32_t(fetch_integer(type, uint32_t(elem), data, ws));
    neg = fmtfirs(n) == kSign80;
    check_attention(ws);
    if (n == 0 && q.qB) return;
    fmtfint(n, st);
  } else {
    flt80 z;
    switch (type) {
      case T_BOOL: z = intflt(int32_t(get_bit(uint32_t(elem), data, ws))); break;
      case T_INT: z = intflt(ws.i32(data + wsoff(4 * elem))); break;
      case T_FLT: z = fltdbl(ws.at<double>(data + wsoff(8 * elem))); break;
      default: domner(ws);
    }
    store80(ws, regZ, z);
    check_attention(ws);
    if (z.m == 0 && q.qB) return;
    neg = z.neg() && z.m != 0;
    if (q.letter == QF_E)
      fmtflt_pp(z, d == 0 ? 1 : int32_t(std::min<int64_t>(d, DigitString::kDigits)), st, ws);
    else
      fmtflt15(z, st, ws);
  }
  // 6. The scale (a zero stays zero), and the rounding of I, F and G.
  if (!ds.is_zero()) ds.e += q.scale;
  if (q.letter != QF_E) {
    rndsub(int32_t(std::min<int64_t>(d, 0x7FFFFFFF)), st);
    if (int64_t(ds.e) + d < 0) {
      neg = false;
      if (q.qB) return;
    }
  }
  const bool zero = ds.is_zero() || (q.letter != QF_E && int64_t(ds.e) + d < 0);
  if (q.letter == QF_G) return write_pattern(ds, zero, neg, f, w, q, ws);
  // 7. Zero fill.
  if (q.qZ && q.qL) q.qZ = false;
  if (q.qZ) std::memset(f, q.symbols[QS_ZEROFILL], size_t(w));
  // 8. The right decorator.
  if (!fld.qfmtmf(neg ? q.N : q.Q)) return fld.overflow();
  // 9. The number.
  bool ok = true;
  switch (q.letter) {
    case QF_I: ok = fld.integer(zero ? DigitString{} : ds); break;
    case QF_F: {
      const DigitString& v = zero ? DigitString{} : ds;
      for (int64_t j = d; j >= 1 && ok; j--) ok = fld.qfmtmd(v, int64_t(v.e) + j);
      ok = ok && fld.qfmtmi(q.symbols[QS_POINT]) && fld.integer(v);
      break;
    }
    case QF_E: {
      const int64_t len = (d > 1 ? d + 1 : d) + 5;
      const int64_t at = fld.pos() - len;
      if (at < 0) return fld.overflow();
      int64_t x = at;
      if (d >= 1) f[x++] = uint8_t(kDigit0 + ds.digit(0));
      if (d > 1) {
        f[x++] = q.symbols[QS_POINT];
        for (int64_t k = 1; k < d; k++) f[x++] = uint8_t(kDigit0 + ds.digit(k));
      }
      f[x++] = q.symbols[QS_EXP];
      const int32_t e = ds.e;
      uint8_t exp[12];
      int n = 0;
      uint32_t mag = e < 0 ? uint32_t(-int64_t(e)) : uint32_t(e);
      do exp[n++] = uint8_t(kDigit0 + mag % 10);
      while ((mag /= 10) != 0);
      if (e < 0) exp[n++] = q.symbols[QS_MINUS];
      if (n > 4) return fld.overflow();
      for (int k = n - 1; k >= 0; k--) f[x++] = exp[k];
      while (x < at + len) f[x++] = kBlank;
      fld.set_pos(at);
      break;
    }
    default: break;
  }
  if (!ok) return fld.overflow();
  // 10. The left decorator: at the left edge under Z, else next to the number.
  const QText& ld = neg ? q.M : q.P;
  if (!(q.qZ ? fld.at_left(ld) : fld.qfmtmf(ld))) return fld.overflow();
  // 11.
  if (q.qL) fld.justify_left();
}

}  // namespace

int qfmt_dyadic(Ws& ws) {
  gcol(ws);
  // The checks.
  if (ws.u8(argl + ac::atype) != T_CHR) domner(ws);
  if (arg_rank(argl, ws) >= 2) ranker(ws);
  const uint32_t n = ws.u32(argl + ac::acount);
  if (n == 0) domner(ws);
  const uint32_t rrank = arg_rank(argr, ws);
  if (rrank >= 3) ranker(ws);
  QfmtCtl q;
  {
    const wsoff l = obj_data(ws, arg_object(argl, ws));
    q.fmt.assign(ws.p(l), ws.p(l) + n);
  }
  while (q.start < n && q.fmt[q.start] == QF_BLANK) q.start++;
  if (q.start == n) domner(ws);
  q.cur = q.start;
  {
    const wsoff r = arg_object(argr, ws);
    q.rows = rrank == 0 ? 1 : obj_dim(ws, r, 0);
    q.cols = rrank == 2 ? obj_dim(ws, r, 1) : 1;
  }

  // Pass 1: the width.
  q.dataseen = false;
  int64_t pos = 0, width = 0;
  q.colsleft = q.cols;
  bool done = q.cols == 0;
  for (;;) {
    if (q.repeat <= 1 && done && q.at_start()) break;
    qfmtfp(q, width, ws);
    if (q.is_data()) {
      if (q.letter == QF_G && (q.qB || q.qZ || q.qC)) domner(ws);
      if (done) break;
      done = --q.colsleft == 0;
    } else {
      if (q.letter == QF_T) pos = 0;
      if ((q.group & QG_OPEN) && done) break;
    }
    pos += q.width;
    if (pos < 0) domner(ws);
    width = std::max(width, pos);
    // A width past any result's ends the count at once, whatever number of
    // columns (a matrix of no rows may have billions) is left.
    if (width > 0x7FFFFFFF) xwsfll(ws);
    poll_tick(ws);
  }

  // The result.
  uint32_t total = q.rows;
  if (width > 0x7FFFFFFF || mulu32(total, uint32_t(width)) || total > 0x7FFFFFFFu) xwsfll(ws);
  const wsoff dims = oprslt(total, 8, T_CHR, 0, ws);
  ws.w32(dims, q.rows);
  ws.w32(dims + 4, uint32_t(width));
  const wsoff zdata = dims + 8;
  std::memset(ws.p(zdata), kBlank, total);
  if (width == 0) return PS_CALLDONE;

  // Pass 2: the writing.
  q.cur = q.start;
  q.repeat = 0;
  q.column = 0;
  q.colsleft = q.cols;
  q.edge = 0;
  pos = 0;
  for (;;) {
    if (q.repeat <= 1 && q.colsleft == 0 && q.at_start()) break;
    qfmtfp(q, q.edge, ws);
    if (q.is_data()) {
      if (q.colsleft == 0) break;
      const int64_t w = std::min(q.width, width - std::min(pos, width));
      for (uint32_t row = 0; row < q.rows; row++) {
        uint8_t* f = ws.p(zdata + wsoff(uint64_t(row) * uint64_t(width) + uint64_t(pos)));
        write_field(q, uint64_t(row) * q.cols + q.column, f, w, ws);
      }
      q.column++;
      q.colsleft--;
      pos += q.width;
    } else {
      if ((q.group & QG_OPEN) && q.colsleft == 0) break;
      switch (q.letter) {
        case QF_X: pos += q.width; break;
        case QF_T: pos = q.width; break;
        default: {  // text: into every row
          const int64_t len = std::min<int64_t>(q.text.n, std::max<int64_t>(width - pos, 0));
          for (uint32_t row = 0; row < q.rows && len > 0; row++)
            std::memcpy(ws.p(zdata + wsoff(uint64_t(row) * uint64_t(width) + uint64_t(pos))), q.text.p, size_t(len));
          pos += q.text.n;
        }
      }
    }
    q.edge = std::max(q.edge, pos);
  }
  return PS_CALLDONE;
}

}  // namespace zolt
