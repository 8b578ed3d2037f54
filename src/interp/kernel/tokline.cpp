// Stepping backwards over the tokens of a token line.
#include "interp/kernel/tokline.h"

#include "interp/kernel/lexerr.h"

namespace zolt {

uint32_t ldislg(wsoff& cur, const Ws& ws) { return skpsll(cur, ws); }

uint32_t ldintl(wsoff& cur, const Ws& ws) {
  uint32_t v = be32(ws.p(cur));
  cur += 4;
  return v;
}

// Tokens are read from their end: an even last byte closes a two-byte token, while an odd one is
// left to skpsl2 to measure.
wsoff skipsl(wsoff after, const Ws& ws) {
  uint8_t b = ws.u8(after - 1);
  if ((b & 1) == 0) return after - 2;
  return skpsl2(b, after - 1, ws);
}

// Low byte first, with the 0xffff marker last so that a backward reader meets it first; 70000
// becomes 70 11 01 00 ff ff in hex.
uint32_t put_count(wsoff& cur, uint32_t n, Ws& ws) {
  if (n <= 65534) {
    ws.w8(cur, uint8_t(n));
    ws.w8(cur + 1, uint8_t(n >> 8));
    cur += 2;
    return 2;
  }
  for (int i = 0; i < 4; i++) ws.w8(cur + i, uint8_t(n >> (8 * i)));
  ws.w8(cur + 4, 0xff);
  ws.w8(cur + 5, 0xff);
  cur += 6;
  return 6;
}

uint8_t stmt_first_code(wsoff pos, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(pos, field, ws);
  const wsoff begin = pos + field + 1, end = pos + len;
  if (end <= begin) return 0;
  wsoff after = end;
  // Only a backward walk finds token boundaries, so it runs until `after` is the end of the first
  // token.
  for (;;) {
    const wsoff start = skipsl(after, ws);
    if (start <= begin) break;
    after = start;
  }
  const uint8_t b = ws.u8(after - 1);
  return (after - begin == 1 && (b & 1)) ? b : 0;
}

namespace {
// Token bytes of the control keywords: codes 48-52, 97-107 and 112-123.
bool keyword_token(uint8_t t) {
  // Odd bytes carry the code in their upper seven bits: 97 is code 48.
  if (!(t & 1)) return false;
  const uint8_t c = t >> 1;
  return (c >= 48 && c <= 52) || (c >= 97 && c <= 107) || (c >= 112 && c <= 123);
}
}  // namespace

uint8_t stmt_scstate(wsoff pos, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(pos, field, ws);
  const uint8_t b = len > field + 1 ? ws.u8(pos + field + 1) : 0;
  // (A statement of one byte is that one token.)
  if (!keyword_token(b) || len == field + 2) return b;
  return stmt_first_code(pos, ws);
}

uint32_t stmt_tokens(wsoff pos, const Ws& ws) {
  uint32_t field;
  const uint32_t len = stmt_length(pos, field, ws);
  if (len == 0) return 0;
  const wsoff begin = pos + field + 1;
  // Starts at 1 for the byte before `begin`, which the walk never reaches.
  uint32_t n = 1;
  for (wsoff cur = pos + len; cur > begin; cur = skipsl(cur, ws)) ++n;
  return n;
}

uint32_t lenbmp(wsoff lenfield, uint32_t n, uint32_t total, wsoff cursor, Ws& ws) {
  uint8_t* f = ws.p(lenfield);
  uint32_t len = be16(f);
  if (len == 65535) {
    put_be32(f + 2, be32(f + 2) + n);
  } else {
    uint64_t nl = uint64_t(len) + n;
    // 65535 marks the 32-bit form, so a short length stops at 65534; 65000 + 600 is refused.
    if (n > 65535 || nl >= 65535) {
      // The cursor is already past the n new bytes, so the zeros go where they began.
      ws.w16(cursor - n, 0);
      limit(-1, cursor - n, ws);
    }
    put_be16(f, uint16_t(nl));
  }
  return total + n;
}

}  // namespace zolt
