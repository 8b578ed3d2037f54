// Format by example: the ⍕ and ⍺ pictures split into fields, each field
// parsed into its layout, and one number written into a field by it.
#include "interp/sysfn/fmt_picture.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/fmt_layout.h"

namespace zolt {

using namespace wsf;

namespace {

// Picture characters (internal code).
constexpr uint8_t kBlank = 32;
constexpr uint8_t kPoint = 0x2E;
constexpr uint8_t kComma = 0x2C;
constexpr uint8_t kNine = 0x39;
constexpr uint8_t kZed = 0x7A;
constexpr uint8_t kBar = 0x4D;
constexpr uint8_t kFloorPoint = 0x44;  // ⌊
constexpr uint8_t kQuote = 0x4B;
constexpr uint8_t kSemi = 0x3C;
constexpr uint8_t kPlus = 0x2D;

bool is_digit(uint8_t c) { return c >= kFmtDigit0 && c <= kFmtDigit0 + 9; }

// The checks of a character left argument (the picture) shared by ⍕ and ⍺
// (those of ⍺ are made before the call), and its copy.
void take_picture(PicState& p, Ws& ws) {
  const wsoff l = arg_object(argl, ws);
  const uint32_t n = uint32_t(ws.u32(argl + ac::acount));
  p.text.assign(ws.p(obj_data(ws, l)), ws.p(obj_data(ws, l)) + n);
  p.cursor = 0;
}

// ⍕ fields ---------------------------------------------------------------------

// The end of the ⍕ field that starts at `from`: after the first blank that
// follows its first digit, or one character after a digit 6, or the end of
// the picture. `digit` tells whether the field holds a digit at all.
uint32_t exp_field_end(const std::vector<uint8_t>& t, uint32_t from, bool& digit) {
  digit = false;
  uint32_t i = from;
  for (; i < t.size(); i++) {
    if (digit && ((i >= from + 1 && t[i - 1] == kBlank) || (i >= from + 2 && t[i - 2] == kFmtDigit0 + 6)))
      break;
    if (is_digit(t[i])) digit = true;
  }
  return i;
}

uint32_t count_exp_fields(const std::vector<uint8_t>& t) {
  uint32_t n = 0;
  for (uint32_t from = 0; from < t.size();) {
    bool digit;
    const uint32_t end = exp_field_end(t, from, digit);
    if (!digit) break;
    n++;
    from = end;
  }
  return n;
}

// ⍺ phrases ---------------------------------------------------------------------

// The closing quote of a quoted text opened at `open`: the next quote that is
// followed by ; or ends the picture. DOMAIN ERROR when there is none, when
// the text is empty or holds a ;.
uint32_t text_end(const std::vector<uint8_t>& t, uint32_t open, Ws& ws) {
  for (uint32_t q = open + 1; q < t.size(); q++) {
    if (t[q] != kQuote || (q + 1 < t.size() && t[q + 1] != kSemi)) continue;
    if (q == open + 1) domner(ws);
    if (std::find(t.begin() + open + 1, t.begin() + q, kSemi) != t.begin() + q) domner(ws);
    return q;
  }
  domner(ws);
}

// A quoted text at the cursor into the field's cells; the cursor moves past
// the closing quote.
void alpfq(PicState& p, Ws& ws) {
  const uint32_t close = text_end(p.text, p.cursor, ws);
  for (uint32_t k = p.cursor + 1; k < close; k++) p.cells.push_back({p.text[k], AP_TEXT});
  p.cursor = close + 1;
}

// Skips the ; that ends a phrase.
void end_phrase(PicState& p) {
  if (p.cursor < p.text.size() && p.text[p.cursor] == kSemi) p.cursor++;
}

// Text phrases at the cursor, each added to the field.
void text_phrases(PicState& p, Ws& ws) {
  while (p.cursor < p.text.size() && p.text[p.cursor] == kQuote) {
    alpfq(p, ws);
    end_phrase(p);
  }
}

// The phrases that take a column: those not beginning with a quote.
uint32_t count_alpha_phrases(const std::vector<uint8_t>& t) {
  uint32_t n = 0;
  bool start = true;
  for (uint8_t c : t) {
    if (start && c != kQuote && c != kSemi) n++;
    start = c == kSemi;
  }
  return n;
}

// The sign rules of ⍺ decorators: + only for a number neither negative nor
// zero, a sign decorator only for a negative number that does not show as
// zero, any other character always.
bool fmtafc(uint8_t c, bool neg, bool zero) {
  if (c == kPlus) return !neg && !zero;
  if (fmtacn(c)) return neg && !zero;
  return true;
}

// The digit of the rounded number at the power of ten of a position: `below`
// positions below its first digit (negative: above it, a leading zero).
uint8_t digit_at(const DigitString& ds, int64_t index) { return index < 0 ? 0 : ds.digit(index); }

}  // namespace

bool fmtacn(uint8_t c) { return std::find(std::begin(_tacktb), std::end(_tacktb), c) != std::end(_tacktb); }

// ⍕ ------------------------------------------------------------------------------

void fmtff_exp(FmtState& st, Ws& ws) {
  PicState& p = *st.pic;
  const std::vector<uint8_t>& t = p.text;
  p.start = p.cursor;
  p.fill = kBlank;
  p.floats = true;
  p.flags = 0;
  p.nint = p.ndec = p.forced = 0;
  p.lead = 0;
  p.first = p.last = p.point = -1;
  bool digit = false, seen14 = false;
  uint32_t i = p.start;
  for (; i < t.size(); i++) {
    if (digit && ((i >= p.start + 1 && t[i - 1] == kBlank) || (i >= p.start + 2 && t[i - 2] == kFmtDigit0 + 6)))
      break;
    const uint8_t c = t[i];
    const int64_t rel = int64_t(i) - p.start;
    if (is_digit(c)) {
      if (!digit) p.first = rel;
      digit = true;
      switch (c - kFmtDigit0) {
        case 0: p.flags |= XF_ZERO; break;
        case 1:
          if (!seen14) p.flags |= 0x3A;
          else p.flags = uint8_t((p.flags | 0x38) & ~XF_RIGHT_POS);
          seen14 = true;
          break;
        case 2:
          if (!seen14) p.flags |= 0x35;
          else p.flags = uint8_t((p.flags | 0x34) & ~XF_RIGHT_NEG);
          seen14 = true;
          break;
        case 3:
          p.flags |= seen14 ? 0x1C : 0x1F;
          seen14 = true;
          break;
        case 4:
          if (!seen14) p.flags = uint8_t((p.flags | XF_SEEN14) & ~(XF_LEFT_POS | XF_LEFT_NEG));
          else p.flags = uint8_t((p.flags | XF_SEEN14) & ~(XF_RIGHT_POS | XF_RIGHT_NEG));
          seen14 = true;
          break;
        case 7: noncer_1(ws);
        case 8:
          p.fill = get_qfc(QFC_FILL8, ws);
          p.floats = false;
          break;
        default: break;
      }
      if (p.point >= 0) {
        p.ndec++;
        if (c == kFmtDigit0 || c == kNine) p.forced = p.ndec;
      } else {
        p.nint++;
      }
      p.last = rel;
    } else if (c == kBlank && !digit) {
      p.lead = rel + 1;
      p.point = -1;
    } else if (c == kPoint && p.point < 0) {
      p.point = rel;
    }
  }
  if (!digit) domner(ws);
  // The characters after the last field belong to the last column.
  bool more;
  exp_field_end(t, i, more);
  if (!more) i = uint32_t(t.size());
  p.cursor = i;
  st.width = int64_t(i) - p.start;
  st.decimals = p.ndec;
}

void fmtexp(uint16_t se, wsoff field, FmtState& st, Ws& ws) {
  PicState& p = *st.pic;
  const uint8_t* t = p.text.data() + p.start;
  const int64_t w = st.width;
  // 1. Rounding; the decimals shown: the number's without trailing zeros,
  // at least the forced ones.
  rndsub(p.ndec, st);
  const DigitString& ds = st.ds;
  const int64_t e = ds.e;
  int32_t nz = 0;
  for (int32_t q = 0; q < p.ndec; q++)
    if (digit_at(ds, e + q + 1) != 0) nz = q + 1;
  const int32_t shown = std::max(nz, p.forced);
  const bool zero = ds.is_zero() || (e < 0 && nz == 0);
  const bool neg = (se & kSign80) && !ds.is_zero();
  // 3.
  if (neg && !(p.flags & XF_NEGOK)) domner(ws);

  uint8_t* out = ws.p(field);
  std::memcpy(out, t, size_t(w));
  // The number part runs from the first digit (or an earlier point) to the
  // last digit (or a later point); the right decorator up to the next blank.
  const int64_t ns = p.point >= 0 && p.point < p.first ? p.point : p.first;
  const int64_t ne = std::max(p.last, p.point);
  int64_t rb = ne + 1;
  while (rb < w && t[rb] != kBlank) rb++;
  const uint8_t fill = p.fill;

  // 2. A zero without a digit 0 in the field: only the texts remain.
  if (zero && !(p.flags & XF_ZERO)) {
    std::memset(out + p.lead, fill, size_t(rb - p.lead));
    return;
  }
  int64_t first = -1, last = -1;  // the significant characters written
  if (!zero && e + 1 > p.nint) {
    // 4. Overflow.
    uint8_t over = get_qfc(QFC_OVERFLOW, ws);
    if (over == kFmtDigit0) domner(ws);
    std::memset(out + ns, over, size_t(ne - ns + 1));
    first = ns;
    last = ne;
  } else {
    // 7. The number part, position by position.
    bool started = false, decimals = p.point >= 0 && p.point < p.first;
    int32_t pint = 0, q = 0;
    const uint8_t fc5 = st.fc5;
    for (int64_t x = ns; x <= ne; x++) {
      const uint8_t c = t[x];
      uint8_t ch = fill;
      bool sig = false;
      if (x == p.point) {
        decimals = true;
        if (shown > 0) {
          ch = get_qfc(QFC_POINT, ws);
          sig = started = true;
        }
      } else if (is_digit(c)) {
        if (!decimals) {
          const int64_t idx = e - (p.nint - 1 - pint++);
          if (idx >= 0 || started || c == kFmtDigit0 || c == kNine) {
            ch = uint8_t(kFmtDigit0 + digit_at(ds, idx));
            sig = started = true;
          }
        } else if (q++ < shown) {
          ch = uint8_t(kFmtDigit0 + digit_at(ds, e + q));
          sig = started = true;
        }
      } else if (c == fc5) {
        ch = kBlank;
      } else if (started) {
        ch = c == kComma ? get_qfc(QFC_COMMA, ws) : c;
        sig = true;
      }
      out[x] = ch;
      if (sig) {
        if (first < 0) first = x;
        last = x;
      }
    }
  }
  if (first < 0) first = ns, last = ne;

  // 6. and 8. The left decorator: shown, floating, for the number's sign;
  // always, fixed, without digits 1 to 4; else blanks.
  {
    const int64_t m = ns - p.lead;
    const bool show = p.flags & (neg ? XF_LEFT_NEG : XF_LEFT_POS);
    const bool fixed = !(p.flags & (XF_LEFT_NEG | XF_LEFT_POS));
    std::memset(out + p.lead, kBlank, size_t(m));
    if (show || fixed) {
      const int64_t at = show && p.floats ? first - m : p.lead;
      for (int64_t k = 0; k < m; k++) out[at + k] = t[p.lead + k] == st.fc5 ? kBlank : t[p.lead + k];
    }
  }
  // 9. The right decorator, likewise; a floating one follows the last
  // significant character.
  {
    const int64_t m = rb - (ne + 1);
    const bool show = p.flags & (neg ? XF_RIGHT_NEG : XF_RIGHT_POS);
    const bool fixed = !(p.flags & (XF_RIGHT_NEG | XF_RIGHT_POS));
    std::memset(out + ne + 1, kBlank, size_t(m));
    if (show || fixed) {
      const int64_t at = show && p.floats ? last + 1 : ne + 1;
      if (at < ne + 1) std::memset(out + at, kBlank, size_t(ne + 1 - at));
      for (int64_t k = 0; k < m; k++) out[at + k] = t[ne + 1 + k] == st.fc5 ? kBlank : t[ne + 1 + k];
    }
  }
}

void fmt_picture(FmtState& st, Ws& ws) {
  // 1.
  const uint8_t rt = ws.u8(argr + ac::atype);
  if (rt == T_NEST) domner(ws);
  if (rt == T_CHR && ws.u32(argr + ac::acount) != 0) domner(ws);
  if (ws.u32(argl + ac::acount) != 1 && arg_rank(argl, ws) != 1) ranker(ws);
  if (ws.u32(argl + ac::acount) == 0) domner(ws);
  PicState p;
  take_picture(p, ws);
  st.pic = &p;
  // 2.
  st.fc5 = get_qfc(QFC_BLANK, ws);
  // 3.
  fmt_shape(st, ws);
  const uint32_t fields = count_exp_fields(p.text);
  if (fields == 1) {
    fmtff_exp(st, ws);
    st.single = true;
    st.swidth = int32_t(p.text.size());
    st.sdecimals = st.decimals;
  } else {
    const uint32_t cols = arg_rank(argr, ws) == 0 ? 0 : st.cols;
    if (fields != cols) lener(ws);
  }
  // 4.
  fmtd4(FM_THORN_PIC, st, ws);
}

// ⍺ ------------------------------------------------------------------------------

void fmtffc(FmtState& st, Ws& ws) {
  PicState& p = *st.pic;
  const std::vector<uint8_t>& t = p.text;
  // 1. A picture used up gives the phrase read last again.
  if (p.cursor >= t.size() && !p.cells.empty()) return;
  p.cells.clear();
  p.fill = kBlank;
  p.nint = p.ndec = 0;
  p.zafter9 = false;
  // 2. Text phrases before the first phrase lead its field.
  text_phrases(p, ws);
  if (p.cursor >= t.size()) domner(ws);
  // 3. The leading decorator.
  const uint8_t c0 = t[p.cursor];
  if (c0 != kNine && c0 != kZed && c0 != kBar && c0 != kPoint && c0 != kFloorPoint) {
    const uint8_t next = p.cursor + 1 < t.size() ? t[p.cursor + 1] : kSemi;
    if (next == kBar) {
      p.fill = c0;
      p.cells.push_back({c0, AP_DECOR});
      p.cursor += 1;
    } else if (next == c0) {
      p.cells.push_back({c0, AP_FLOAT});
      p.cells.push_back({c0, AP_FLOATDIG});
      p.nint++;
      p.cursor += 2;
    } else if (next == kNine || next == kZed || next == kPoint || next == kFloorPoint) {
      p.cells.push_back({c0, AP_DECOR});
      p.cursor += 1;
    } else {
      domner(ws);
    }
  }
  // 4. The digits and the rest of the phrase.
  bool digits = false, point = false, decpoint = false, lastbar = false;
  int nines = 0;
  while (p.cursor < t.size() && t[p.cursor] != kSemi) {
    const uint8_t c = t[p.cursor];
    if (c == kQuote) {
      alpfq(p, ws);
      lastbar = false;
      continue;
    }
    uint8_t kind = AP_LITERAL;
    switch (c) {
      case kBar:
        if (lastbar) domner(ws);
        if (!digits) {
          kind = AP_BAR;
          break;
        }
        [[fallthrough]];
      case kNine:
        if (p.zafter9) domner(ws);
        nines++;
        kind = AP_NINE;
        break;
      case kZed:
        if (nines >= 2) domner(ws);
        if (nines == 1) p.zafter9 = true;
        kind = AP_ZED;
        break;
      case kPoint:
      case kFloorPoint:
        if (point) domner(ws);
        point = true;
        decpoint = c == kPoint;
        kind = decpoint ? AP_POINT : AP_IPOINT;
        break;
      default: break;
    }
    if (kind == AP_NINE || kind == AP_ZED || kind == AP_BAR) {
      digits = true;
      if (decpoint)
        p.ndec++;
      else
        p.nint++;
    }
    lastbar = c == kBar;
    p.cells.push_back({c, kind});
    p.cursor++;
  }
  if (!digits) domner(ws);
  end_phrase(p);
  // Text phrases after it add to its field.
  text_phrases(p, ws);
  st.width = int64_t(p.cells.size());
  st.decimals = p.ndec;
}

void fmta(uint16_t se, wsoff field, FmtState& st, Ws& ws) {
  PicState& p = *st.pic;
  const std::vector<AlphaCell>& cells = p.cells;
  const int64_t w = int64_t(cells.size());
  uint8_t* out = ws.p(field);
  // 1.
  rndsub(p.ndec, st);
  const DigitString& ds = st.ds;
  const int64_t e = ds.e;
  bool anydigit = false;
  for (int32_t q = 0; q < p.ndec && !anydigit; q++) anydigit = digit_at(ds, e + q + 1) != 0;
  const bool zero = ds.is_zero() || (e < 0 && !anydigit);
  const bool neg = (se & kSign80) && !ds.is_zero();
  const bool signneg = neg && !zero;
  const uint8_t fill = p.fill;
  auto is_digit_cell = [](uint8_t k) { return k == AP_FLOATDIG || k == AP_NINE || k == AP_ZED || k == AP_BAR; };
  int64_t lastdig = -1;
  for (int64_t x = 0; x < w; x++)
    if (is_digit_cell(cells[size_t(x)].kind)) lastdig = x;

  // 2. More integer digits than positions.
  const int64_t ndig = zero ? 0 : std::max<int64_t>(e + 1, 0);
  int32_t nint = p.nint;
  bool extra = false;
  // The leading decorator: the first cell that is not text.
  int64_t dec = 0;
  while (dec < w && cells[size_t(dec)].kind == AP_TEXT) dec++;
  if (ndig > nint) {
    const AlphaCell& c0 = cells[size_t(dec)];
    if (ndig == nint + 1 && !neg && (c0.kind == AP_DECOR || c0.kind == AP_FLOAT) && !fmtacn(c0.c)) {
      extra = true;
      nint++;
    } else {
      for (int64_t x = 0; x < w; x++) out[x] = cells[size_t(x)].kind == AP_TEXT ? cells[size_t(x)].c : kFmtStar;
      return;
    }
  }
  // 3. to 6.
  bool sig = false, decimals = false;
  int64_t sigstart = -1, prov = -1;
  bool confirmed = false;  // a non-zero digit or a 9 after a provisional start
  int32_t pint = 0, q = 0;
  int64_t floatpos = -1;
  for (int64_t x = 0; x < w; x++) {
    const AlphaCell& cell = cells[size_t(x)];
    uint8_t ch = fill;
    uint8_t kind = cell.kind;
    if (extra && x == dec) kind = AP_NINE;
    switch (kind) {
      case AP_TEXT: ch = cell.c; break;
      case AP_DECOR:
        if (fmtafc(cell.c, neg, zero)) ch = cell.c;
        break;
      case AP_FLOAT: floatpos = x; break;
      case AP_FLOATDIG:
      case AP_NINE:
      case AP_ZED:
      case AP_BAR: {
        const int64_t idx = decimals ? e + ++q : e - (nint - 1 - pint++);
        const uint8_t v = digit_at(ds, idx);
        // A 9 shows a leading zero, except for a number showing as zero in a
        // phrase where a Z follows a single 9.
        const bool nine = kind == AP_NINE && !(zero && p.zafter9);
        if (prov >= 0 && (v != 0 || nine)) confirmed = true;
        if (!sig && (v != 0 || nine)) {
          sig = true;
          sigstart = x;
        } else if (!sig && kind == AP_BAR) {
          sig = true;
          prov = x;
          break;  // fill
        }
        if (sig) ch = uint8_t(kFmtDigit0 + v);
        break;
      }
      case AP_POINT:
      case AP_IPOINT:
        if (kind == AP_POINT) decimals = true;
        if (sig) ch = kPoint;
        break;
      default:  // literals: after the digits only for negative numbers
        if (x > lastdig ? signneg : sig) ch = cell.c;
        break;
    }
    out[x] = ch;
  }
  // A provisional start that no digit confirmed leaves the digits as fill.
  if (prov >= 0 && !confirmed) {
    for (int64_t x = prov; x <= lastdig; x++)
      if (cells[size_t(x)].kind != AP_TEXT) out[x] = fill;
    sigstart = -1;
  } else if (prov >= 0 && sigstart < 0) {
    sigstart = prov;
  }
  // 7. The floating decorator, just left of the first significant digit.
  if (floatpos >= 0 && sigstart > floatpos && fmtafc(cells[size_t(floatpos)].c, neg, zero))
    out[sigstart - 1] = cells[size_t(floatpos)].c;
}

void alpha_picture(FmtState& st, Ws& ws) {
  PicState p;
  take_picture(p, ws);
  st.pic = &p;
  // 1.
  if (p.text[0] == kSemi) domner(ws);
  // 2.
  fmt_shape(st, ws);
  const uint32_t phrases = count_alpha_phrases(p.text);
  if (phrases == 1) {
    fmtffc(st, ws);
    st.single = true;
    st.swidth = int32_t(st.width);
    st.sdecimals = st.decimals;
  } else if (phrases != st.cols) {
    lener(ws);
  }
  // 3.
  fmtd4(FM_ALPHA_PIC, st, ws);
}

}  // namespace zolt
