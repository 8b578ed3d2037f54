// Line numbers of the ∇ editor.
#include "interp/sysfn/defn_lineno.h"

#include "interp/kernel/lexerr.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"
#include "interp/sysfn/defn.h"

namespace zolt {

using namespace wsf;

namespace {

// Packed decimal keeps line order equal to the order of the plain integers, so findl can compare
// numbers directly and stop at the first larger one. The editor's position is two workspace words,
// the current number and its increment; lbrki2 sets both and dflbmp steps the first by the second.
// Text is turned into such a number by lbrfnm and back into a prompt by dfnfmc.
constexpr uint8_t kLeft = 59;   // [
constexpr uint8_t kRight = 39;  // ]
constexpr uint8_t kPoint = 46;
constexpr uint8_t kBlank = 32;

bool is_digit(uint8_t c) { return c >= 48 && c <= 57; }
bool is_blank(uint8_t c) { return c == 32 || c == 137; }

int32_t text_pos(const uint8_t* cur, const Ws& ws) {
  return ws.task && ws.task->lexsrc ? int32_t(cur - ws.task->lexsrc) : -1;
}

}  // namespace

// A digit sum above 9 drops 10 and carries 1 upwards: 0x00019000 + 0x00001000 gives 0x00020000, or
// 1.9 + 0.1 = 2.
uint32_t bcd_add(uint32_t a, uint32_t b) {
  uint32_t r = 0, carry = 0;
  for (int i = 0; i < 8; i++) {
    uint32_t d = ((a >> (4 * i)) & 15) + ((b >> (4 * i)) & 15) + carry;
    carry = d > 9 ? 1 : 0;
    if (carry) d -= 10;
    r |= d << (4 * i);
  }
  // Past the top the sum sticks at kLineMax, so numbering repeats that number; store_line relies
  // on the repeat to refuse a text that is too long.
  return carry ? kLineMax : r;
}

uint32_t bcd_increment(uint32_t n) {
  // Scans from the lowest fraction digit: 3.25 is 0x00032500, its first non-zero digit is at i =
  // 2, and the result is 0x100, or 0.01.
  for (int i = 0; i < 4; i++)
    if ((n >> (4 * i)) & 15) return 1u << (4 * i);
  return kLineOne;
}

uint32_t bcd_from_int(uint32_t n) {
  uint32_t r = 0;
  for (int i = 0; i < 4; i++, n /= 10) r |= (n % 10) << (4 * i);
  return r << 16;
}

void dflbmp(Ws& ws) { ws[dfnlno] = bcd_add(ws[dfnlno], ws[dfninc]); }

void lbrki2(uint32_t n, Ws& ws) {
  ws[dfnlno] = n;
  ws[dfninc] = bcd_increment(n);
}

uint8_t dfnfmc(uint32_t n, Ws& ws) {
  uint8_t text[12];
  int k = 0;
  text[k++] = kLeft;
  bool started = false;
  for (int i = 7; i >= 4; i--) {
    const uint8_t d = (n >> (4 * i)) & 15;
    // Leading zeros are skipped, but the units digit is forced, so 0.5 prints as [0.5].
    if (d != 0 || started || i == 4) {
      text[k++] = uint8_t(48 + d);
      started = true;
    }
  }
  if (n & 0xffff) {
    text[k++] = kPoint;
    int last = 0;
    while (((n >> (4 * last)) & 15) == 0) ++last;
    for (int i = 3; i >= last; i--) text[k++] = uint8_t(48 + ((n >> (4 * i)) & 15));
  }
  text[k++] = kRight;
  while (k < 5) text[k++] = kBlank;
  ldprt(text, uint32_t(k), ws);
  return kBlank;
}

uint8_t dfnfmt(Ws& ws) { return dfnfmc(ws[dfnlno], ws); }

uint8_t lbrfnm(const uint8_t*& cur, uint32_t& left, uint32_t& number, Ws& ws) {
  auto fail = [&] { dfn1er(text_pos(cur, ws), 0, ws); };
  if (left == 0 || !(is_digit(*cur) || *cur == kPoint)) fail();
  uint32_t whole = 0, frac = 0;
  int wdigits = 0, fdigits = 0;
  bool point = false;
  while (left > 0 && (is_digit(*cur) || *cur == kPoint)) {
    const uint8_t c = *cur;
    if (c == kPoint) {
      if (point) fail();
      point = true;
    } else if (!point) {
      if (++wdigits > 4) fail();
      whole = whole << 4 | uint32_t(c - 48);
    } else if (++fdigits <= 4) {
      // The first fraction digit lands in the top place of the low half; digits after the fourth
      // are consumed but dropped.
      frac |= uint32_t(c - 48) << (4 * (4 - fdigits));
    }
    ++cur;
    --left;
  }
  if (left == 0) fail();
  while (left > 0 && is_blank(*cur)) {
    ++cur;
    --left;
  }
  if (left == 0) fail();
  number = whole << 16 | frac;
  return *cur;
}

int findl(wsoff fn, uint32_t n, wsoff& line, wsoff& prev, const Ws& ws) {
  prev = fn;
  for (wsoff l = ws.u32(fn + tl::next); l != 0; prev = l, l = ws.u32(l + tl::next)) {
    const uint32_t k = ws.u32(l + kLineNumber);
    if (k == n) {
      line = l;
      return 1;
    }
    if (k > n) {
      line = l;
      return 0;
    }
  }
  line = 0;
  return 0;
}

uint32_t renumber(wsoff fn, Ws& ws) {
  uint32_t n = kLineOne;
  // The numbers are rewritten in place along the chain, so earlier fractional numbers are lost
  // while the order stays.
  for (wsoff l = ws.u32(fn + tl::next); l != 0; l = ws.u32(l + tl::next)) {
    ws.w32(l + kLineNumber, n);
    n = bcd_add(n, kLineOne);
  }
  return n;
}

}  // namespace zolt
