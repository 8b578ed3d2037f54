// Printing time stamps.
#include "interp/workspace/time_format.h"

#include "interp/kernel/intcode.h"
#include "interp/kernel/session_output.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/syscmd.h"

namespace zolt {

using namespace wsf;

namespace {

// Prints a time stamp piece by piece, with order and layout taken from the workspace's tfmt word.
// fmttd picks which half comes first, and print_time and print_date each decode their own part of
// the word.
void digits(uint32_t v, int min_width, Ws& ws) { print_digits(v, min_width, ws); }

}  // namespace

void print_time(uint32_t ms, Ws& ws) {
  const uint32_t fmt = (ws[tfmt] >> 8) & 0x7f;
  const uint32_t s = ms / 1000;
  uint32_t h = s / 3600;
  const bool twelve = fmt == 2 || fmt == 3;
  // Taken before the hour is reduced, since 15 becomes 3 and must still print pm.
  const bool pm = h >= 12;
  if (twelve && h > 12) h -= 12;
  const uint8_t sep = (fmt == 1 || fmt == 3) ? 62 : 46;  // : or .
  digits(h, 1, ws);
  cdisp(sep, ws);
  digits(s / 60 % 60, 2, ws);
  cdisp(sep, ws);
  digits(s % 60, 2, ws);
  if (twelve) {
    pspace(ws);
    cdisp(uint8_t(pm ? 'p' : 'a'), ws);
    cdisp(uint8_t('m'), ws);
  }
}

void print_date(uint32_t date, Ws& ws) {
  const uint32_t fmt = ws[tfmt] & 0xff;
  // The date is held in decimal pairs: 31524 gives month 3, day 15 and yy 24.
  const uint32_t yy = date % 100, month = date / 10000, day = date / 100 % 100;
  const uint32_t year = uint32_t(date_year(date, ws));
  constexpr uint8_t kSlash = 47, kMinus = 95;
  if (fmt == 4) {
    digits(year, 1, ws);
    cdisp(kMinus, ws);
    digits(month, 2, ws);
    cdisp(kMinus, ws);
    digits(day, 2, ws);
    return;
  }
  const bool day_first = fmt == 2 || fmt == 3;
  // Formats 2 and 3 lead with the day; the leading number has a minimum width of 1, the second of
  // 2.
  digits(day_first ? day : month, 1, ws);
  cdisp(kSlash, ws);
  digits(day_first ? month : day, 2, ws);
  cdisp(kSlash, ws);
  if (fmt == 0 || fmt == 2)
    digits(yy, 2, ws);
  else
    digits(year, 1, ws);
}

void fmttd(uint32_t ms, uint32_t date, Ws& ws) {
  // Bit 15 lies outside the masks of both printers, so it changes the order alone.
  if (ws[tfmt] & 0x8000) {
    print_date(date, ws);
    pspace(ws);
    print_time(ms, ws);
  } else {
    print_time(ms, ws);
    pspace(ws);
    print_date(date, ws);
  }
}

void fmttd(Ws& ws) { fmttd(ws[savetime], ws[savedate], ws); }

}  // namespace zolt
