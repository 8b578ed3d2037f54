// Monadic ⍕: the session's display of the argument, captured into the
// workspace at the heap top and taken there as a character array.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/nested_display.h"
#include "interp/kernel/numfmt.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/sysfn/format.h"

namespace zolt {

using namespace wsf;

namespace {

// While alive, display output goes to the workspace from `start` on, one
// line per row, with no folding. With `quiet` an overflow stops the capture
// silently (istate 0x0100) so that the caller can make room and try again;
// `display` sets the display-array flag of the nested display. The session's
// output column and line count are kept.
class Capture {
 public:
  Capture(wsoff start, bool quiet, bool display, Ws& ws)
      : ws_(ws), istate_(ws[istate]), dflags_(ws[dflags]), eflags_(ws[eflags]), outcol_(ws[outcol]),
        outlines_(ws[outlines]) {
    ws[istate] = uint16_t(((istate_ | IS_CAPTURE) & ~(IS_OVERFLOW | IS_COPY)) | (quiet ? IS_COPY : 0));
    if (display) ws[eflags] |= kDisplayArray;
    ws[capptr] = start;
    ws[outlines] = 1;
    ws[outcol] = 0;
  }
  ~Capture() {
    constexpr uint16_t kBits = IS_CAPTURE | IS_COPY | IS_OVERFLOW;
    ws_[istate] = uint16_t((ws_[istate] & ~kBits) | (istate_ & kBits));
    ws_[dflags] = uint8_t((ws_[dflags] & ~DF_OVERFLOW) | (dflags_ & DF_OVERFLOW));
    ws_[eflags] = uint8_t((ws_[eflags] & ~kDisplayArray) | (eflags_ & kDisplayArray));
    ws_[outcol] = outcol_;
    ws_[outlines] = outlines_;
  }
  bool overflowed() const { return ws_[istate] & IS_OVERFLOW; }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  static constexpr uint8_t kDisplayArray = 0x01;  // eflags: separator lines as blanks

 private:
  Ws& ws_;
  uint16_t istate_;
  uint8_t dflags_, eflags_;
  int16_t outcol_;
  uint32_t outlines_;
};

// A simple numeric argument: its display, one line per row.
void fmt_simple(Ws& ws) {
  const uint32_t rank = obj_rank(ws, arg_object(argr, ws));
  const uint32_t r4 = 4 * std::max<uint32_t>(rank, 1);
  uint32_t len = 0, lines = 1;
  for (;;) {
    // The result will lie at the heap top; its data is captured in place.
    const wsoff start = ws[heaptop] + obj::dims + r4;
    bool full;
    {
      Capture cap(start, true, false, ws);
      exprn(arg_object(argr, ws), ws);
      full = cap.overflowed();
      len = ws[capptr] - start;
      lines = ws[outlines];
    }
    const uint64_t size = (uint64_t(r4) + len + 15) & ~uint64_t(3);
    if (!full && uint64_t(ws[stktop]) > uint64_t(ws[heaptop]) + size + 100 + ent::SIZE) break;
    // Compaction would move the heap top under the captured text: make
    // room first and display again.
    if (ws[garbage] == 0) xwsfll(ws);
    force_gcol(ws);
  }
  const wsoff dims = oprslt(len, r4, T_CHR, 0, ws);
  const wsoff r = arg_object(argr, ws);
  if (rank == 0) {
    ws.w32(dims, len);
    return;
  }
  uint64_t count = 1;
  for (uint32_t i = 0; i < rank; i++) {
    const uint32_t d = obj_dim(ws, r, i);
    ws.w32(dims + 4 * i, d);
    count *= d;
  }
  if (count != 0) ws.w32(dims + 4 * (rank - 1), len / std::max<uint32_t>(lines, 1));
}

// The magnitude of n.
uint32_t magnitude(int32_t n) { return n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n); }

// The length of n's decimal text, the high minus of a negative one included.
uint32_t integer_length(int32_t n) {
  static constexpr uint32_t kPow10[] = {1,      10,      100,      1000,      10000,
                                        100000, 1000000, 10000000, 100000000, 1000000000};
  // The digits of the magnitude from its bit width (log10 2 as 1233/4096),
  // one too few where it reaches the next power of ten.
  const uint32_t mag = magnitude(n) | 1;  // (0 has one digit, as 1 has)
  const uint32_t t = (uint32_t(std::bit_width(mag)) * 1233) >> 12;
  return t + (mag >= kPow10[t] ? 1 : 0) + (n < 0 ? 1 : 0);
}

// The decimal text of n, of length len, at p (as fmtint makes it), two
// digits at a time.
void put_integer(int32_t n, uint32_t len, uint8_t* p) {
  static constexpr auto kPairs = [] {
    std::array<uint8_t, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[2 * i] = uint8_t('0' + i / 10);
      t[2 * i + 1] = uint8_t('0' + i % 10);
    }
    return t;
  }();
  uint32_t mag = magnitude(n);
  if (n < 0) p[0] = kFmtMinus;
  uint8_t* d = p + len;
  while (mag >= 100) {
    const uint32_t r = mag % 100;
    mag /= 100;
    d -= 2;
    d[0] = kPairs[2 * r];
    d[1] = kPairs[2 * r + 1];
  }
  if (mag >= 10) {
    d -= 2;
    d[0] = kPairs[2 * mag];
    d[1] = kPairs[2 * mag + 1];
  } else {
    *--d = uint8_t('0' + mag);
  }
}

// The format buffer as the display leaves it after the number whose text
// is at p: the text, its length and a blank after it.
void leave_in_fmtbuf(const uint8_t* p, uint32_t len, Ws& ws) {
  ws.w16(fb::count, uint16_t(len));
  std::memcpy(ws.p(fb::text), p, len);
  ws.w8(fb::text + len, kFmtBlank);
}

// A simple numeric scalar or vector of up to kShortVector numbers: its
// display is each number's text with one blank between, made here straight
// into the result without capturing the display. The format buffer is left
// holding the last number's text, as the display leaves it. False, nothing
// done, for anything else.
constexpr uint32_t kShortVector = 64;
bool fmt_short_vector(Ws& ws) {
  const wsoff o = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, o);
  if (rank > 1) return false;
  const uint32_t count = rank == 0 ? 1 : obj_dim(ws, o, 0);
  const uint8_t type = obj_type(ws, o);
  if (count == 0 || count > kShortVector || (type != T_INT && type != T_BOOL && type != T_FLT)) return false;
  const wsoff data = obj_data(ws, o);
  if (count == 1 && type == T_INT) {
    // One integer: its text straight into the result.
    const int32_t n = ws.i32(data);
    const uint32_t len = integer_length(n);
    const wsoff dims = oprslt(len, 4, T_CHR, 0, ws);
    ws.w32(dims, len);
    uint8_t* const p = ws.p(dims + 4);
    put_integer(n, len, p);
    leave_in_fmtbuf(p, len, ws);
    return true;
  }
  // A number's text is at most 24 characters (a double's exponential form).
  uint8_t text[kShortVector * 32];
  uint32_t len = 0, last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) text[len++] = kFmtBlank;
    last = len;
    switch (type) {
      case T_INT: {
        const int32_t n = ws.i32(data + 4 * i);
        const uint32_t k = integer_length(n);
        put_integer(n, k, text + len);
        len += k;
        break;
      }
      case T_BOOL: text[len++] = uint8_t('0' + ((ws.u32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1)); break;
      default: {
        fmtflt(ws.at<double>(data + 8 * i), 0, ws);
        const uint32_t n = ws.u16(fb::count);
        std::memcpy(text + len, ws.p(fb::text), n);
        len += n;
      }
    }
  }
  if (type != T_FLT) leave_in_fmtbuf(text + last, len - last, ws);
  const wsoff dims = oprslt(len, 4, T_CHR, 0, ws);
  ws.w32(dims, len);
  std::memcpy(ws.p(dims + 4), text, len);
  return true;
}

// 1 as soon as the value or one of its items at any depth has rank 2 or
// more; each level of descent takes one unit of the depth allowance.
int check_vector(wsoff v, Ws& ws) {
  if (obj_rank(ws, v) >= 2) return 1;
  if (obj_type(ws, v) != T_NEST) return 0;
  const uint64_t n = obj_count(ws, v);
  for (uint64_t i = 0; i < n; i++) {
    NestLevel level(ws);
    if (check_vector(nested_item(ws, v, i), ws)) return 1;
  }
  return 0;
}

// A nested argument: its display, a vector when every item at every depth
// has rank 0 or 1, else a matrix of its lines.
void fmt_nested(Ws& ws) {
  nest_reset(ws);
  const bool matrix = check_vector(arg_object(argr, ws), ws);
  const uint32_t r4 = matrix ? 8 : 4;
  // The display array is built where the result's data will lie and its
  // lines are captured after it, so that the text moves down only.
  const wsoff start = ws[heaptop] + obj::dims + r4;
  wsoff text;
  uint32_t len, lines;
  {
    Capture cap(start, false, true, ws);
    nest_reset(ws);
    make_display_array(arg_object(argr, ws), ws);
    text = ws[capptr];
    ws[outlines] = 1;
    print_display_array(start, ws);
    len = ws[capptr] - text;
    lines = ws[outlines];
  }
  const wsoff dims = oprslt(len, r4, T_CHR, 0, ws);
  std::memmove(ws.p(dims + r4), ws.p(text), len);
  if (matrix) {
    ws.w32(dims, lines);
    ws.w32(dims + 4, len / std::max<uint32_t>(lines, 1));
  } else {
    ws.w32(dims, len);
  }
}

}  // namespace

void fmt_monadic(wsoff /*right*/, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  // 2.
  const uint8_t type = ws.u8(argr + ac::atype);
  if (type == T_CHR) {
    zisb(ws);
    return;
  }
  // 3.
  gcol(ws);
  // 4. and 5.
  if (type == T_NEST) return fmt_nested(ws);
  // (The display polls for an interrupt: with one pending it runs.)
  if (fast_paths.format && !(ws[istate] & IS_ATTN) && fmt_short_vector(ws)) return;
  fmt_simple(ws);
}

}  // namespace zolt
