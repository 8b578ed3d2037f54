// PROVISIONAL number scanner, standing in until the real one is merged: it
// reads plain integers (digits, an optional leading ¯) written side by side
// and appends them as one integer constant. It makes no floating or boolean
// constants; a decimal point or a ¯ that starts no number ends the constant
// and becomes a token of its own.
#include <cstdint>

#include "interp/kernel/heap.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/numscan.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"

namespace zolt {

namespace {

constexpr uint8_t kHighMinus = 64;

bool blank(uint8_t c) { return c == 32 || c == 137; }

int32_t textpos(const uint8_t* textcur, const Ws& ws) {
  return ws.task && ws.task->lexsrc ? int32_t(textcur - ws.task->lexsrc) : -1;
}

struct Constant {
  wsoff data;
  uint32_t n = 0;
};

void close(Constant& k, uint32_t& bytecount, wsoff& tokcur, wsoff lenfield, Ws& ws) {
  if (k.n == 0) return;
  const uint32_t c = put_count(tokcur, k.n, ws);
  ws.w8(tokcur++, K_INT);
  bytecount = lenbmp(lenfield, 4 * k.n + c + 1, bytecount, tokcur, ws);
}

void store(Constant& k, int64_t v, uint32_t& bytecount, wsoff& tokcur, const uint8_t* textcur,
           wsoff lenfield, Ws& ws) {
  if (k.n + 1 == 65535 && !stmt_is32(lenfield, ws) && !(ws[wsf::eflags] & 0x10)) {
    close(k, bytecount, tokcur, lenfield, ws);
    ws.w16(tokcur, 0);
    limit(-1, tokcur, ws);
  }
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  ws.at<int32_t>(tokcur) = int32_t(v);
  tokcur += 4;
  ++k.n;
  if (!ckwsf2(tokcur, ws)) {
    close(k, bytecount, tokcur, lenfield, ws);
    wsfull(textpos(textcur, ws), tokcur, ws);
  }
}

}  // namespace

int do_numeric_scan(uint8_t first, int& status, uint32_t& bytecount, uint32_t& textcount,
                    wsoff& tokcur, const uint8_t*& textcur, wsoff lenfield, Ws& ws) {
  Constant k{tokcur};
  uint8_t c = first;
  for (;;) {
    // c has been taken from the text and may begin a number.
    bool negative = false;
    if (c == kHighMinus) {
      if (textcount == 0 || !cmpdig(*textcur)) {
        close(k, bytecount, tokcur, lenfield, ws);
        status = 2;
        return c;
      }
      negative = true;
      c = *textcur++;
      --textcount;
    }
    if (!cmpdig(c)) {  // a decimal point
      close(k, bytecount, tokcur, lenfield, ws);
      status = 2;
      return c;
    }
    int64_t v = 0;
    for (;;) {
      if (v <= INT64_C(0xFFFFFFFFF)) v = v * 10 + (c - 48);
      if (textcount == 0 || !cmpdig(*textcur)) break;
      c = *textcur++;
      --textcount;
    }
    store(k, negative ? -v : v, bytecount, tokcur, textcur, lenfield, ws);
    if (textcount == 0) {
      close(k, bytecount, tokcur, lenfield, ws);
      status = 0;
      return 0;
    }
    c = *textcur++;
    --textcount;
    if (c == kHighMinus || c == 46) {
      close(k, bytecount, tokcur, lenfield, ws);
      status = 2;
      return c;
    }
    if (!blank(c)) {
      close(k, bytecount, tokcur, lenfield, ws);
      status = 1;
      return c;
    }
    while (textcount > 0 && blank(*textcur)) {
      ++textcur;
      --textcount;
    }
    if (textcount == 0) {
      close(k, bytecount, tokcur, lenfield, ws);
      status = 0;
      return 0;
    }
    c = *textcur++;
    --textcount;
    if (!cmpnum(c)) {
      close(k, bytecount, tokcur, lenfield, ws);
      status = 1;
      return c;
    }
  }
}

}  // namespace zolt
