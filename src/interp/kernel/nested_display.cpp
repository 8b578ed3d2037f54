// Display of nested values: the pieces built in the free space by capturing
// the display of each item, the column layout of a row of pieces, and the
// rendering of any value as a character matrix.
#include "interp/kernel/nested_display.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/kernel/attention_check.h"
#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/workspace/attention.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kCR = 13;
constexpr uint8_t kPoint = 46;
constexpr uint8_t EF_DISPLAY = 0x01;       // eflags: separator lines of simple arrays as blanks
constexpr uint8_t EF2_NO_NUMSCALAR = 0x40;  // eflags2: the column holds no numeric scalar
constexpr uint32_t kSlotMargin = 100;      // free bytes kept between the pieces and the stack
constexpr uint32_t kScalarMargin = 500;    // the same before an aligned numeric scalar

uint32_t round4(uint64_t n) { return uint32_t((n + 3) & ~uint64_t(3)); }

bool storable(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }
bool numeric_scalar(wsoff o, const Ws& ws) {
  const uint8_t t = obj_type(ws, o);
  return obj_rank(ws, o) == 0 && (t == T_BOOL || t == T_INT || t == T_FLT);
}

void blanks(int64_t n, Ws& ws) {
  for (int64_t i = 0; i < n; i++) cdisp(kBlank, ws);
}

// The characters from the decimal point to the end of the number text in
// fmtbuf (0 when it has no point).
uint32_t from_point(const Ws& ws) {
  const uint32_t n = ws.u16(fmtbuf);
  for (uint32_t i = 0; i < n; i++)
    if (ws.u8(fmtbuf + 2 + i) == kPoint) return n - i;
  return 0;
}

// The first element of a numeric scalar as a double.
double scalar_value(wsoff o, const Ws& ws) {
  const wsoff d = obj_data(ws, o);
  switch (obj_type(ws, o)) {
    case T_FLT: return ws.at<double>(d);
    case T_INT: return intdbl(ws.i32(d));
    default: return double(ws.u32(d) >> 31);
  }
}

void item_header(wsoff p, int16_t rank, uint8_t numeric, uint8_t numscalar, Ws& ws) {
  ws.w16(p + piece::rank, uint16_t(rank));
  ws.w8(p + piece::numeric, numeric);
  ws.w8(p + piece::numscalar, numscalar);
}

// The character-matrix header of a piece whose `chars` characters, from
// +20, make `rows` lines.
void matrix_header(wsoff p, uint32_t rows, uint64_t chars, Ws& ws) {
  if (rows == 0) rows = 1;
  ws.w32(p + piece::size, round4(piece::text + chars));
  ws.w8(p + piece::type, T_CHR);
  ws.w8(p + piece::type + 1, 0);
  ws.w16(p + piece::type + 2, 8);
  ws.w32(p + piece::rows, rows);
  ws.w32(p + piece::cols, uint32_t(chars / rows));
}

// A failure of format_APL_array, handed back instead of signalled.
struct QuietFailure {
  int err;
};

// Prints a container piece whose items are all item pieces. The widths and
// gaps of the columns are the same for every row of the value, so they are
// worked out once.
class ContainerPrinter {
 public:
  ContainerPrinter(wsoff c, Ws& ws) : ws_(ws), c_(c) {
    rank_ = ws.u16(c + cpiece::rank4) / 4;
    n_ = 1;
    for (uint32_t i = 0; i < rank_; i++) n_ *= ws.u32(c + cpiece::dims + 4 * i);
    remaining_ = n_;
    ncols_ = rank_ >= 2 ? ws.u32(c + cpiece::dims + 4 * (rank_ - 1)) : uint32_t(n_);
    lead_ = ws.u8(c + cpiece::flag) != 0;
    compact_ = ws[sflags] & SF_COMPACT;
    if (n_ == 0 || ncols_ == 0) return;
    width_.assign(ncols_, 0);
    numcol_.assign(ncols_, 0);
    gap_.assign(ncols_, 0);
    const uint64_t rows = n_ / ncols_;
    for (uint64_t r = 0; r < rows; r++) {
      for (uint32_t j = 0; j < ncols_; j++) {
        const wsoff p = item(r * ncols_ + j);
        width_[j] = std::max(width_[j], int64_t(ws.u32(p + piece::cols)));
        if (ws.u8(p + piece::numscalar)) numcol_[j] = 1;
        if (j + 1 < ncols_) gap_[j] = std::max({gap_[j], g(p), g(item(r * ncols_ + j + 1))});
      }
    }
    gap_[ncols_ - 1] = 1;
  }

  // The whole container; false when an attention stopped it.
  bool print() {
    if (rank_ <= 1) return pda_print(0, uint32_t(n_));
    if (n_ == 0) return true;
    uint64_t next = 0;
    int16_t endcol = 0;
    return pda_strt(rank_, next, endcol);
  }

 private:
  Ws& ws_;
  wsoff c_;
  uint32_t rank_ = 0;
  uint64_t n_ = 0;
  uint64_t remaining_ = 0;
  uint32_t ncols_ = 0;
  bool lead_ = false;
  bool compact_ = false;
  std::vector<int64_t> width_, gap_;
  std::vector<uint8_t> numcol_;

  wsoff item(uint64_t i) const {
    return c_ + ws_.u32(c_ + cpiece::dims + 4 * rank_ + wsoff(4 * i));
  }
  // The gap a piece asks for beside it.
  int64_t g(wsoff p) const {
    const int64_t num = ws_.u8(p + piece::numeric);
    return compact_ ? 1 + num : ws_.i16(p + piece::rank) + num;
  }
  // The largest rank among the pieces of the row that starts at item `first`.
  int64_t row_rank(uint64_t first) const {
    int64_t r = 0;
    for (uint32_t j = 0; j < ncols_; j++) r = std::max<int64_t>(r, ws_.i16(item(first + j) + piece::rank));
    return r;
  }

  // One row of n items from item `first`: all its lines, each but the last
  // ended.
  bool pda_print(uint64_t first, uint32_t n) {
    if (!exvac(ws_)) return false;
    if (n == 0) return true;
    OutputRun run(ws_);
    remaining_ -= n;
    for (uint32_t line = 1;; line++) {
      bool more = false;
      if (lead_) cdisp(kBlank, ws_);
      for (uint32_t j = 0; j < n; j++) {
        if (numcol_[j])
          ws_[eflags2] &= uint8_t(~EF2_NO_NUMSCALAR);
        else
          ws_[eflags2] |= EF2_NO_NUMSCALAR;
        print_sub_array(int32_t(width_[j]), line, more, item(first + j), ws_);
        blanks(gap_[j], ws_);
      }
      if (!more) break;
      cdisp(kCR, ws_);
    }
    ws_[eflags2] &= uint8_t(~EF2_NO_NUMSCALAR);
    return true;
  }

  // A level of rank r (2 or more) from item `next`, or a row (r = 1); the
  // output column reached at the end of the last row is handed back for the
  // separating lines above.
  bool pda_strt(uint32_t r, uint64_t& next, int16_t& endcol) {
    if (r == 1) {
      const uint64_t first = next;
      if (!pda_print(first, ncols_)) return false;
      endcol = ws_[outcol];
      next += ncols_;
      if (remaining_ > 0) {
        const int64_t lines = std::max(row_rank(first), row_rank(next)) - 1;
        if (lines >= 1 && !compact_) {  // interspace
          for (int64_t k = 0; k < lines; k++) {
            blanks(endcol, ws_);
            cdisp(kCR, ws_);
          }
        }
      }
      return true;
    }
    const uint32_t d = ws_.u32(c_ + cpiece::dims + 4 * (rank_ - r));
    for (uint32_t i = 0; i < d; i++) {
      if (!exvac(ws_)) return false;
      if (!pda_strt(r - 1, next, endcol)) return false;
      if (remaining_ > 0) {
        if (r == 2 || endcol == 0) {
          cdisp(kCR, ws_);
        } else {  // pda_blanks
          blanks(endcol, ws_);
          cdisp(kCR, ws_);
        }
      }
    }
    return true;
  }
};

// Builds pieces at capptr. In quiet mode (format_APL_array) failures are
// handed back as QuietFailure instead of signalled, and an overflowing
// capture (which cdisp then does not report) is found after each capture.
class PieceBuilder {
 public:
  PieceBuilder(Ws& ws, bool quiet) : ws_(ws), quiet_(quiet) {}

  void make(wsoff v) {
    if (obj_type(ws_, v) == T_NEST)
      container(v);
    else
      simple(v);
  }

 private:
  Ws& ws_;
  bool quiet_;

  [[noreturn]] void fail(int err, uint16_t major, uint16_t minor) {
    if (quiet_) throw QuietFailure{err};
    error_et(err, major, minor, ws_);
  }
  // WS FULL unless `bytes` more at capptr leave `margin` bytes below the stack.
  void reserve(uint64_t bytes, uint32_t margin) {
    if (uint64_t(ws_[capptr]) + bytes + margin > uint64_t(ws_[stktop])) fail(E_WSFULL, 1, 3);
  }
  void check_capture() {
    if (ws_[istate] & IS_OVERFLOW) fail(E_WSFULL, 1, 3);
  }
  void poll() {
    if (!quiet_) poll_tick(ws_);
  }

  // The item piece of a simple value: its display, captured.
  void simple(wsoff v) {
    poll();
    const uint8_t type = obj_type(ws_, v);
    if (quiet_ && !storable(type)) fail(E_NONCE, 2, 4);
    const wsoff p = ws_[capptr];
    reserve(piece::text, kSlotMargin);
    const uint32_t rank = obj_rank(ws_, v);
    const bool chr = type == T_CHR;
    item_header(p, int16_t(rank), chr ? 0 : 1, !chr && rank == 0 ? 1 : 0, ws_);
    ws_[capptr] = p + piece::text;
    ws_[outcol] = 0;
    const uint32_t saved = ws_[outlines];
    ws_[outlines] = 1;
    exprn(v, ws_);
    check_capture();
    matrix_header(p, ws_[outlines], ws_[capptr] - (p + piece::text), ws_);
    ws_[outlines] = saved;
    ws_[capptr] = p + ws_.u32(p + piece::size);
  }

  // The alignment width of column j of a value of rank 2 or more: the most
  // characters from the decimal point among its floating scalars; -1 when
  // one of them needs an exponent.
  int16_t scan_nst_width(wsoff v, uint32_t j, uint32_t ncols, uint64_t n) {
    int16_t w = 0;
    for (uint64_t i = j; i < n; i += ncols) {
      const wsoff it = nested_item(ws_, v, i);
      if (obj_type(ws_, it) != T_FLT || obj_flags(ws_, it) != 0 || obj_rank(ws_, it) != 0) continue;
      fmtflt(ws_.at<double>(obj_data(ws_, it)), 0, ws_);
      if (cke(ws_) == 0) return -1;
      w = std::max<int16_t>(w, int16_t(from_point(ws_)));
    }
    return w;
  }

  // A numeric scalar of a value of rank 2 or more, laid out for its column:
  // trailing blanks line the decimal points up.
  void aligned_scalar(wsoff it, int16_t width) {
    if (uint64_t(ws_[capptr]) + kScalarMargin > uint64_t(ws_[stktop])) fail(E_WSFULL, 1, 3);
    const uint8_t type = obj_type(ws_, it);
    uint32_t fill = 0;
    if (width == -1) {
      fmtflt(scalar_value(it, ws_), -119, ws_);
    } else if (type == T_FLT) {
      fmtflt(ws_.at<double>(obj_data(ws_, it)), 0, ws_);
      const uint32_t own = from_point(ws_);
      fill = uint32_t(width) > own ? uint32_t(width) - own : 0;
    } else {
      fmtint(type == T_INT ? ws_.i32(obj_data(ws_, it)) : int32_t(ws_.u32(obj_data(ws_, it)) >> 31), ws_);
      fill = uint32_t(width);
    }
    const uint32_t len = ws_.u16(fmtbuf);
    const wsoff p = ws_[capptr];
    item_header(p, 0, 1, 1, ws_);
    std::memmove(ws_.p(p + piece::text), ws_.p(fmtbuf + 2), len);
    std::memset(ws_.p(p + piece::text + len), kBlank, fill);
    matrix_header(p, 1, len + fill, ws_);
    ws_[capptr] = p + ws_.u32(p + piece::size);
  }

  // The container piece of a nested value, its items' pieces after it.
  void container(wsoff v) {
    poll();
    const wsoff c = ws_[capptr];
    const uint32_t r4 = ws_.u16(v + obj::rank4);
    const uint32_t rank = r4 / 4;
    const uint64_t n = obj_count(ws_, v);
    const wsoff slots = c + cpiece::dims + r4;
    const uint64_t end = uint64_t(slots) + 4 * n;
    if (uint64_t(ws_[stktop]) <= end + kSlotMargin) fail(E_WSFULL, 1, 3);
    ws_.w32(c, 0);
    ws_.w8(c + cpiece::type, T_NEST);
    ws_.w8(c + cpiece::flags, obj_flags(ws_, v));
    ws_.w16(c + cpiece::rank4, uint16_t(r4));
    std::memmove(ws_.p(c + cpiece::dims), ws_.p(v + obj::dims), r4);
    ws_[capptr] = wsoff(end);
    if (n != 0) {
      // Column by column; a value of rank 0 or 1 is one column of all its items.
      const uint32_t ncols = rank >= 2 ? obj_dim(ws_, v, rank - 1) : 1;
      const uint64_t per_column = n / ncols;
      for (uint32_t j = 0; j < ncols; j++) {
        if (rank >= 2) ws_.w16(c + cpiece::size, uint16_t(scan_nst_width(v, j, ncols, n)));
        for (uint64_t k = 0; k < per_column; k++) {
          const uint64_t i = rank >= 2 ? j + k * ncols : k;
          ws_.w32(slots + wsoff(4 * i), ws_[capptr] - c);
          const wsoff it = nested_item(ws_, v, i);
          if (obj_rank(ws_, it) > 0 || obj_type(ws_, it) == T_NEST) ws_.w8(c + cpiece::flag, 1);
          if (rank >= 2 && numeric_scalar(it, ws_)) {
            aligned_scalar(it, ws_.i16(c + cpiece::size));
            continue;
          }
          if (ws_[nestlim] < 1) fail(E_LIMIT, 1, 10);
          ws_[nestlim] -= 1;
          const wsoff p = ws_[capptr];
          make(it);
          ws_[nestlim] += 1;
          if (ws_.u8(p + cpiece::type) == T_NEST) render(p);
        }
      }
    }
    ws_.w32(c + cpiece::size, ws_[capptr] - c);
  }

  // Replaces the container piece c, the last piece built, by its printed
  // rendition: an item piece of rank 0.
  void render(wsoff c) {
    const wsoff q = ws_[capptr];
    reserve(piece::text, kSlotMargin);
    item_header(q, 0, 1, 0, ws_);
    ws_[capptr] = q + piece::text;
    const uint32_t saved = ws_[outlines];
    ws_[outlines] = 1;
    ws_[outcol] = 0;
    ContainerPrinter(c, ws_).print();
    check_capture();
    matrix_header(q, ws_[outlines], ws_[capptr] - (q + piece::text), ws_);
    ws_[outlines] = saved;
    const uint32_t size = ws_.u32(q + piece::size);
    std::memmove(ws_.p(c), ws_.p(q), size);
    ws_[capptr] = c + size;
  }
};

}  // namespace

void make_display_array(wsoff value, Ws& ws) { PieceBuilder(ws, false).make(value); }

void print_display_array(wsoff container, Ws& ws) {
  ws[outcol] = 0;
  ContainerPrinter(container, ws).print();
}

void print_sub_array(int32_t width, uint32_t line, bool& more, wsoff p, Ws& ws) {
  if (width < 1) return;
  const uint32_t rows = ws.u32(p + piece::rows);
  const uint32_t cols = ws.u32(p + piece::cols);
  if (rows < line) {
    blanks(width, ws);
    return;
  }
  if (rows > line) more = true;
  if (cols == 0) {
    blanks(width, ws);
    return;
  }
  int64_t fill = int64_t(width) - cols;
  const bool chr_vector = ws.u8(p + piece::numeric) == 0 && ws.i16(p + piece::rank) <= 1;
  if (fill > 0 && (ws.u8(p + piece::numscalar) ||
                   (chr_vector && !(ws[eflags2] & EF2_NO_NUMSCALAR)))) {
    blanks(fill, ws);
    fill = 0;
  }
  const wsoff text = p + piece::text + wsoff(uint64_t(line - 1) * cols);
  for (uint32_t k = 0; k < cols; k++) cdisp(cond_suppress_control_chars(ws.u8(text + k), ws), ws);
  blanks(fill, ws);
}

int display_nested(wsoff slot, Ws& ws) {
  gcol(ws);
  ws[eflags] |= EF_DISPLAY;
  ws[istate] |= IS_CAPTURE;
  const wsoff c = ws[heaptop];
  ws[capptr] = c;
  nest_reset(ws);
  make_display_array(ws.u32(slot), ws);
  ws[istate] &= uint16_t(~IS_CAPTURE);
  ws[eflags] &= uint8_t(~EF_DISPLAY);
  print_display_array(c, ws);
  return 0;
}

int format_APL_array(Ws& ws, wsoff value, wsoff& result) { return format_APL_array_at(ws, value, ws[heaptop], result); }

int format_APL_array_at(Ws& ws, wsoff value, wsoff start, wsoff& result) {
  constexpr uint16_t kCaptureBits = IS_CAPTURE | IS_COPY | IS_OVERFLOW;
  const uint16_t saved_istate = ws[istate];
  const uint8_t saved_dflags = ws[dflags];
  const int16_t saved_col = ws[outcol];
  const uint32_t saved_lines = ws[outlines];
  if (ws.u8(value) & 0x80) ws[sflags] |= SF_COMPACT;
  ws[sflags] |= SF_CTLBLANK;
  // The capture stops silently when it runs out of room (IS_COPY): the
  // builder then hands WS FULL back.
  ws[istate] = uint16_t((saved_istate & ~IS_OVERFLOW) | IS_CAPTURE | IS_COPY);
  nest_reset(ws);
  ws[capptr] = start;
  ws[eflags] |= EF_DISPLAY;
  sup_attn(0, ws);
  int rc = 0;
  try {
    ws[outcol] = 0;
    PieceBuilder builder(ws, true);
    builder.make(value);
    if (ws.u8(start + cpiece::type) != T_NEST) {
      result = start;
    } else {
      const wsoff q = ws[capptr];
      if (uint64_t(q) + piece::text + kSlotMargin > uint64_t(ws[stktop])) throw QuietFailure{E_WSFULL};
      ws[capptr] = q + piece::text;
      ws[outlines] = 1;
      ws[outcol] = 0;
      ContainerPrinter(start, ws).print();
      if (ws[istate] & IS_OVERFLOW) throw QuietFailure{E_WSFULL};
      matrix_header(q, ws[outlines], ws[capptr] - (q + piece::text), ws);
      result = q;
    }
  } catch (const QuietFailure& f) {
    rc = f.err;
    result = 0;
  }
  ws[istate] = uint16_t((ws[istate] & ~kCaptureBits) | (saved_istate & kCaptureBits));
  ws[dflags] = saved_dflags;
  ws[eflags] &= uint8_t(~EF_DISPLAY);
  ws[sflags] &= uint8_t(~(SF_CTLBLANK | SF_COMPACT));
  ws[outcol] = saved_col;
  ws[outlines] = saved_lines;
  sup_attn(int16_t(ws[atnset]), ws);
  return rc;
}

}  // namespace zolt
