// Display of simple values: column widths, alignment, folding and the lines
// between rows and planes.
#include "interp/kernel/display.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/linedisp.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kExponent = 0x65;

// The text in fmtbuf: count at +56, characters from +58, one blank after.
uint16_t fb_len(const Ws& ws) { return ws.u16(fmtbuf); }
void fb_set_len(uint16_t n, Ws& ws) { ws.w16(fmtbuf, n); }
uint8_t fb_char(uint32_t i, const Ws& ws) { return ws.u8(fmtbuf + 2 + i); }

// Characters before the decimal point: those before the first character in
// the range 0x20 to 0x2F (the point, or the blank that ends the text) that
// follows the number's first character; blanks inserted at the front count.
uint32_t before_point(const Ws& ws) {
  const uint32_t n = fb_len(ws);
  uint32_t i = 0;
  while (i < n && fb_char(i, ws) == kBlank) i++;
  for (; i < n; i++) {
    const uint8_t c = fb_char(i, ws);
    if (c >= 0x20 && c <= 0x2f) return i;
  }
  return n;
}

// Appends blanks up to n characters (the separating blank stays after them).
void pad_to(uint32_t n, Ws& ws) {
  uint32_t len = fb_len(ws);
  while (len < n) ws.w8(fmtbuf + 2 + len++, kBlank);
  ws.w8(fmtbuf + 2 + len, kBlank);
  fb_set_len(uint16_t(len), ws);
}

double dbl_of_words(uint32_t hi, uint32_t lo) {
  const uint64_t bits = uint64_t(hi) << 32 | lo;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

bool is_digit(uint8_t c) { return c >= 48 && c <= 57; }

void fmt_double(double v, int mode, Ws& ws) { fmtflt(v, mode, ws); }

int32_t qpp(const Ws& ws) { return get_qpp(ws); }

// How the columns of an array of rank 2 or more are laid out.
enum class Layout { Plain, IntTable, IntUniform, FltTable, FltUniform, FltExponential };

struct Shape {
  uint8_t type = 0;
  uint32_t ncols = 1;   // the last dimension
  uint64_t count = 0;   // all elements
  wsoff data = 0;       // the first element
  Layout layout = Layout::Plain;
  std::vector<int8_t> table;  // widths: one per integer column, two per floating column
  uint32_t tablecols = 0;
  // The texts of the floating elements as the width scan formatted them, so
  // that the rows need not format them again: a slot of kTextSlot bytes per
  // element, its first byte the length (0: not kept), its second the count
  // of characters before the decimal point, then the text. Only the slots of
  // the columns without an exponent are filled and read.
  std::unique_ptr<uint8_t[]> texts;
};
constexpr uint32_t kTextSlot = 32;
constexpr uint64_t kMaxKeptTexts = 1u << 20;

// Keeps the text in fmtbuf as element k's, b characters before its point.
void keep_text(Shape& s, uint64_t k, uint32_t b, const Ws& ws) {
  if (!s.texts) return;
  const uint16_t n = fb_len(ws);
  uint8_t* slot = s.texts.get() + k * kTextSlot;
  slot[0] = n + 2u > kTextSlot ? 0 : uint8_t(n);
  if (slot[0] == 0) return;
  slot[1] = uint8_t(b);
  std::memcpy(slot + 2, ws.p(fmtbuf + 2), n);
}
// Element k's kept slot, or null when none was kept.
const uint8_t* kept_text(const Shape& s, uint64_t k) {
  if (!s.texts) return nullptr;
  const uint8_t* slot = s.texts.get() + k * kTextSlot;
  return slot[0] == 0 ? nullptr : slot;
}

// The width of the integers of column j (all rows of all planes).
int16_t int_column_width(const Shape& s, uint32_t j, const Ws& ws) {
  int32_t lo = 0, hi = 0;
  for (uint64_t k = j; k < s.count; k += s.ncols) {
    const int32_t v = ws.i32(s.data + wsoff(4 * k));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return int16_t(std::max(fmt_width(lo), fmt_width(hi)));
}

// scan_int_width: colwid for column j.
void scan_int_width(const Shape& s, uint32_t j, Ws& ws) { ws.w16(dsp::colwid, uint16_t(int_column_width(s, j, ws))); }

// scan_flt_width: colwid and colfrac for floating column j; colwid -1 as soon
// as one element needs an exponent.
void scan_flt_width(Shape& s, uint32_t j, Ws& ws) {
  int16_t wid = 0, frac = 0;
  for (uint64_t k = j; k < s.count; k += s.ncols) {
    fmt_double(ws.at<double>(s.data + wsoff(8 * k)), 0, ws);
    if (cke(ws) == 0) {
      wid = -1;
      break;
    }
    const uint32_t b = before_point(ws);
    keep_text(s, k, b, ws);
    wid = std::max<int16_t>(wid, int16_t(b));
    frac = std::max<int16_t>(frac, int16_t(fb_len(ws) - b));
  }
  ws.w16(dsp::colwid, uint16_t(wid));
  ws.w16(dsp::colfrac, uint16_t(frac));
}

// The range rule of ⎕CS 4 for a floating array: one width for all columns,
// or the exponential form.
Layout flt_range_rule(const Shape& s, Ws& ws) {
  bool any = false;
  uint32_t minhi = 0, minlo = 0, maxhi = 0, maxlo = 0;
  for (uint64_t k = 0; k < s.count; k++) {
    uint64_t bits;
    std::memcpy(&bits, ws.p(s.data + wsoff(8 * k)), 8);
    const uint32_t hi = uint32_t(bits >> 32) & 0x7fffffffu;
    const uint32_t lo = uint32_t(bits);
    if (hi == 0) continue;  // zeros (a negative zero too) take no part
    if (!any || hi < minhi || (hi == minhi && lo < minlo)) minhi = hi, minlo = lo;
    if (!any || hi > maxhi || (hi == maxhi && lo >= maxlo)) maxhi = hi, maxlo = lo;
    any = true;
  }
  ws.w32(dsp::fltmin, minhi);
  ws.w32(dsp::fltmin + 4, minlo);
  ws.w32(dsp::fltmax, maxhi);
  ws.w32(dsp::fltmax + 4, maxlo);
  fmtflt(dbl_of_words(minhi, minlo), 0, ws);
  if (cke(ws) == 0) return Layout::FltExponential;
  int32_t wid;
  if (fb_len(ws) >= 2 && fb_char(0, ws) == 48 && fb_char(1, ws) == 46) {
    uint32_t zeros = 0;
    while (2 + zeros < fb_len(ws) && fb_char(2 + zeros, ws) == 48) zeros++;
    wid = 5 - int32_t(zeros);
  } else {
    wid = int32_t(before_point(ws)) + 5;
  }
  ws.w16(dsp::colwid, uint16_t(wid));
  fmtflt(dbl_of_words(maxhi, maxlo), 0, ws);
  if (cke(ws) == 0 || wid <= 0 || int32_t(before_point(ws)) >= wid) return Layout::FltExponential;
  return Layout::FltUniform;
}

// The printer of arrays of rank 1 or more (exstrt_recur), its counters
// passed along the recursion.
struct RowPrinter {
  Ws& ws;
  Shape& s;
  uint64_t remaining;
  wsoff cur;
  uint32_t bitcnt = 0;   // bits left in bitword
  uint32_t bitword = 0;
  int16_t endcol = 0;    // output column at the end of the last row

  bool cs4() const { return get_qcs(ws) & 4; }

  // Prints the sub-array of rank r whose dimensions start at `dims`;
  // false when an attention stopped the display.
  bool print(uint32_t r, wsoff dims) {
    if (r == 1) return row(ws.u32(dims));
    const uint32_t n = ws.u32(dims);
    for (uint32_t i = 0; i < n; i++) {
      if (!exvac(ws)) return false;
      if (!print(r - 1, dims + 4)) return false;
      if (remaining > 0) {
        if (ws[eflags] & 0x01) {
          if (r != 2 && endcol != 0) print_blanks(uint32_t(endcol), ws);
          else cdisp(13, ws);
        } else if (!(ws[istate] & IS_CAPTURE) || r == 2) {
          cdisp(13, ws);
        }
      }
    }
    return true;
  }

  bool row(uint32_t n) {
    OutputRun run(ws);
    remaining -= n;
    bool ok = true;
    switch (s.type) {
      case T_INT: ok = int_row(n); break;
      case T_BOOL: ok = bool_row(n); break;
      case T_CHR: ok = chr_row(n); break;
      case T_FLT: ok = flt_row(n); break;
      default: break;
    }
    endcol = ws[outcol];
    return ok;
  }

  bool int_row(uint32_t n) {
    ws[eflags2] |= 0x40;
    for (uint32_t j = 0; j < n; j++) {
      if (!exvac(ws)) return false;
      int32_t w;
      if (s.layout == Layout::IntUniform) {
        w = ws.i16(dsp::colwid);
      } else {
        if (j < s.tablecols) {
          w = s.table[j];
        } else {
          scan_int_width(s, j, ws);
          w = ws.i16(dsp::colwid);
        }
        if (ws[eflags2] & 0x40) {
          w -= 1;
          ws[eflags2] &= uint8_t(~0x40);
        }
      }
      fmtint(ws.i32(cur), ws);
      cur += 4;
      while (int32_t(fb_len(ws)) <= w) exnshf(ws);
      ldismx(ws);
    }
    ws[eflags2] &= uint8_t(~0x40);
    return true;
  }

  bool bool_row(uint32_t n) {
    ws[eflags2] |= 0x40;
    for (uint32_t j = 0; j < n; j++) {
      if (!exvac(ws)) return false;
      if (bitcnt == 0) {
        bitword = ws.u32(cur);
        cur += 4;
        bitcnt = 32;
      }
      bitword = fmtbin(bitword, ws);
      bitcnt--;
      if (!(ws[eflags2] & 0x40) || cs4()) exnshf(ws);
      ws[eflags2] &= uint8_t(~0x40);
      ldismx(ws);
    }
    ws[eflags2] &= uint8_t(~0x40);
    return true;
  }

  bool chr_row(uint32_t n) {
    for (uint32_t j = 0; j < n; j++) {
      if (!exvac(ws)) return false;
      cdisp(cond_suppress_control_chars(ws.u8(cur++), ws), ws);
    }
    return true;
  }

  // An element of a floating column from its kept text, laid out as the
  // general path lays it out in fmtbuf (blanks before it up to wid
  // characters before the point, after it up to wid + frac characters) and
  // printed as ldism prints it, with the blank that follows it unless it
  // ends the row.
  void kept_element(const uint8_t* kept, int32_t wid, int32_t frac, bool blank_after) {
    const uint32_t len = kept[0];
    const uint32_t lead = uint32_t(std::max<int32_t>(0, wid - kept[1]));
    const uint32_t total = std::max<uint32_t>(lead + len, uint32_t(std::max<int32_t>(0, wid + frac)));
    uint8_t text[2 * 128 + 2];
    std::memset(text, kBlank, total + 1);
    std::memcpy(text + lead, kept + 2, len);
    ldis_fold(total, ws);
    ldprt(text, total + (blank_after ? 1 : 0), ws);
  }

  bool flt_row(uint32_t n) {
    for (uint32_t j = 0; j < n; j++) {
      if (!exvac(ws)) return false;
      const uint64_t k = (cur - s.data) / 8;
      const double v = ws.at<double>(cur);
      cur += 8;
      switch (s.layout) {
        case Layout::FltUniform:
          fmt_double(v, 0, ws);
          while (int32_t(before_point(ws)) < ws.i16(dsp::colwid)) exnshf(ws);
          expadp(ws);
          break;
        case Layout::FltExponential:
          fmt_double(v, 137, ws);
          exnshf(ws);
          if (!is_digit(fb_char(2, ws))) exnshf(ws);
          expadp(ws);
          break;
        default: {
          int16_t wid, frac;
          if (j < s.tablecols) {
            wid = s.table[2 * j];
            frac = s.table[2 * j + 1];
          } else {
            scan_flt_width(s, j, ws);
            wid = ws.i16(dsp::colwid);
            frac = ws.i16(dsp::colfrac);
          }
          if (wid != -1) {
            if (const uint8_t* kept = kept_text(s, k)) {
              kept_element(kept, wid, frac, j + 1 < n);
              continue;
            }
            fmt_double(v, 0, ws);
            while (int32_t(before_point(ws)) < wid) exnshf(ws);
            expadp1(uint32_t(wid + frac), ws);
          } else {
            fmt_double(v, -119, ws);
            if (!is_digit(fb_char(1, ws))) exnshf(ws);
            expadp(ws);
          }
          if (j + 1 < n) cdisp(kBlank, ws);
        }
      }
    }
    return true;
  }
};

}  // namespace

int fmt_width(int32_t n) {
  static constexpr int64_t kPowers[9] = {10, 100, 1000, 10000, 100000, 1000000,
                                         10000000, 100000000, 1000000000};
  const int64_t m = n == INT32_MIN ? 2147483647 : (n < 0 ? -int64_t(n) : n);
  int w = 1;
  for (int64_t p : kPowers)
    if (p <= m) w++;
  return w + (n < 0 ? 1 : 0);
}

int cke(const Ws& ws) {
  const int16_t n = ws.i16(fmtbuf);
  for (int i = 0; i < n; i++)
    if (fb_char(uint32_t(i), ws) == kExponent) return 0;
  return 4;
}

void exnshf(Ws& ws) {
  const uint16_t n = fb_len(ws);
  std::memmove(ws.p(fmtbuf + 3), ws.p(fmtbuf + 2), n + 1u);
  ws.w8(fmtbuf + 2, kBlank);
  fb_set_len(uint16_t(n + 1), ws);
}

void expadp1(uint32_t n, Ws& ws) {
  pad_to(n, ws);
  ldismx(ws);
}

void expadp(Ws& ws) { expadp1(uint32_t(qpp(ws) + 8), ws); }

void print_blanks(uint32_t n, Ws& ws) {
  for (uint32_t i = 0; i < n; i++) cdisp(kBlank, ws);
  cdisp(13, ws);
}

int exvac(Ws& ws) {
  if (!(ws[istate] & IS_ATTN)) return 4;
  if (!(ws[istate] & IS_CAPTURE)) return 0;
  atntrp(ws);
  ws[atncnt] = ws[atnint];
  return 4;
}

uint8_t cond_suppress_control_chars(uint8_t c, const Ws& ws) {
  if ((ws[sflags] & 0x04) && c < 144 && (c >= 128 || c == 8 || c == 10 || c == 13 || c < 7))
    return kBlank;
  return c;
}

void exvec2(uint32_t count, uint8_t type, wsoff cur, Ws& ws) {
  OutputRun run(ws);
  for (uint32_t i = 0; i < count; i++) {
    if (!exvac(ws)) return;
    const bool last = i + 1 == count;
    switch (type) {
      case T_FLT: fmt_double(ws.at<double>(cur + 8 * i), 0, ws); break;
      case T_INT: fmtint(ws.i32(cur + 4 * i), ws); break;
      case T_BOOL: fmtbin(ws.u32(cur + 4 * (i / 32)) << (i % 32), ws); break;
      case T_CHR: cdisp(cond_suppress_control_chars(ws.u8(cur + i), ws), ws); continue;
      default: noncer_1(ws);
    }
    if (!last) fb_set_len(uint16_t(fb_len(ws) + 1), ws);
    ldismx(ws);
  }
}

int exprn(wsoff o, Ws& ws) {
  if (o == 0) return 0;
  const uint32_t rank = obj_rank(ws, o);
  const uint8_t type = obj_type(ws, o);
  const wsoff data = obj_data(ws, o);
  if (rank <= 1) {
    const uint32_t count = rank == 0 ? 1 : obj_dim(ws, o, 0);
    if (count == 0) return 0;
    if (type != T_BOOL && type != T_INT && type != T_FLT && type != T_CHR) noncer_1(ws);
    exvec2(count, type, data, ws);
    return 0;
  }
  if (!(ws[istate] & IS_CAPTURE) && ws[outcol] != 0) cdisp(13, ws);
  Shape s;
  s.type = type;
  s.data = data;
  s.count = 1;
  for (uint32_t i = 0; i < rank; i++) s.count *= obj_dim(ws, o, i);
  if (s.count == 0) return 4;
  s.ncols = obj_dim(ws, o, rank - 1);
  ws.w32(dsp::dispcnt, uint32_t(s.count));
  ws.w32(dsp::colwtab, 0);
  const bool cs4 = get_qcs(ws) & 4;
  switch (type) {
    case T_INT:
      if (cs4) {
        int32_t lo = 0, hi = 0;
        for (uint64_t k = 0; k < s.count; k++) {
          const int32_t v = ws.i32(data + wsoff(4 * k));
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        ws.w16(dsp::colwid, uint16_t(std::max(fmt_width(lo), fmt_width(hi))));
        s.layout = Layout::IntUniform;
      } else {
        s.layout = Layout::IntTable;
        s.tablecols = s.ncols;
        s.table.resize(s.tablecols);
        for (uint32_t j = 0; j < s.tablecols; j++) s.table[j] = int8_t(int_column_width(s, j, ws));
        ws.w32(dsp::colwcnt, kIntTableCols);
      }
      break;
    case T_FLT:
      if (cs4) {
        s.layout = flt_range_rule(s, ws);
      } else {
        // Every column's widths are found once (the table has no column
        // limit), and the texts found on the way are kept for the rows.
        s.layout = Layout::FltTable;
        s.tablecols = s.ncols;
        s.table.resize(2 * s.tablecols);
        if (fast_paths.format && s.count <= kMaxKeptTexts) s.texts.reset(new uint8_t[s.count * kTextSlot]);
        for (uint32_t j = 0; j < s.tablecols; j++) {
          scan_flt_width(s, j, ws);
          s.table[2 * j] = int8_t(ws.i16(dsp::colwid));
          s.table[2 * j + 1] = int8_t(ws.i16(dsp::colfrac));
        }
        ws.w32(dsp::colwcnt, kFltTableCols);
      }
      break;
    case T_BOOL:
    case T_CHR:
      break;
    default:
      noncer_1(ws);
  }
  RowPrinter p{ws, s, s.count, data};
  p.print(rank, o + obj::dims);
  return 0;
}

}  // namespace zolt
