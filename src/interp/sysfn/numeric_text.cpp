// Numbers read from and written to text by the system functions.
#include "interp/sysfn/numeric_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interp/kernel/numfmt.h"
#include "interp/kernel/numscan.h"
#include "interp/kernel/typedmove.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kHighMinus = 64;
constexpr uint8_t kExp = 101;  // E

// ASCII number text (as the C++ library writes it) in the internal code.
itext internal_number(const char* p, const char* end) {
  itext t;
  for (; p < end; p++) {
    switch (*p) {
      case '-': t.push_back(kHighMinus); break;
      case '+': break;
      case 'e':
      case 'E': t.push_back(kExp); break;
      default: t.push_back(uint8_t(*p)); break;
    }
  }
  return t;
}

bool reads_back(const itext& t, double v, Ws& ws) {
  double got;
  bool fp;
  return read_number(t, got, fp, ws) && (got == v || std::memcmp(&got, &v, sizeof v) == 0);
}

void append_integer(int64_t n, itext& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out += internal_number(buf, r.ptr);
}

}  // namespace

bool read_number(itext_view field, double& value, bool& needfp, Ws& ws) {
  if (field.empty()) return false;
  uint32_t count = uint32_t(field.size() - 1);
  const uint8_t* cur = field.data() + 1;
  uint16_t flags = 0;
  const int ended = scan_one_number(field[0], value, flags, count, cur, ws);
  needfp = flags & NF_NEEDFP;
  return ended == kTextEnd && (flags & NF_DIGITS) && !(flags & NF_STOP);
}

void exact_number_text(double v, itext& out, Ws& ws) {
  if (!std::isfinite(v)) v = std::signbit(v) ? -1.7976931348623157e308 : 1.7976931348623157e308;
  if (v == 0) v = 0;  // no negative zero
  if (v == std::trunc(v) && std::fabs(v) < 2147483648.0) {
    append_integer(int64_t(v), out);
    return;
  }
  // The interpreter's own form with 15 digits, when it reads back.
  const uint16_t saved = ws[istate];
  ws[istate] = uint16_t(saved | IS_NUMFMT);
  fmtflt(v, 0, ws);
  ws[istate] = saved;
  itext t(ws.p(fb::text), ws.p(fb::text) + ws.u16(fb::count));
  if (reads_back(t, v, ws)) {
    out += t;
    return;
  }
  // Else 16 or 17 significant digits, and failing those (the scanner
  // truncates) the neighbouring 17-digit decimals.
  char buf[40];
  for (int p = 16; p <= 17; p++) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, p);
    t = internal_number(buf, r.ptr);
    if (reads_back(t, v, ws)) {
      out += t;
      return;
    }
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 16);
  const itext plain = internal_number(buf, r.ptr);
  // d.dddddddddddddddde±x: the 17 digits as an integer, and the exponent.
  const char* e = std::strchr(buf, 'e');
  const bool negative = buf[0] == '-';
  int64_t digits = 0;
  for (const char* p = buf + (negative ? 1 : 0); p < e; p++)
    if (*p != '.') digits = digits * 10 + (*p - '0');
  const int exponent = std::atoi(e + 1) - 16;
  for (int step = 1; step <= 4; step++) {
    for (int sign : {1, -1}) {
      const int64_t d = digits + sign * step;
      // d.ddd…E±x, as the 17 digits read.
      char digits17[24];
      const auto r17 = std::to_chars(digits17, digits17 + sizeof digits17, d);
      const int len = int(r17.ptr - digits17);
      t.clear();
      if (negative) t.push_back(kHighMinus);
      t.push_back(uint8_t(digits17[0]));
      int last = len;
      while (last > 1 && digits17[last - 1] == '0') last--;
      if (last > 1) {
        t.push_back(uint8_t('.'));
        for (int k = 1; k < last; k++) t.push_back(uint8_t(digits17[k]));
      }
      const int e10 = exponent + len - 1;
      if (e10 != 0) {
        t.push_back(kExp);
        append_integer(e10, t);
      }
      if (reads_back(t, v, ws)) {
        out += t;
        return;
      }
    }
  }
  out += plain;
}

}  // namespace zolt
