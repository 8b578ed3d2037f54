// The byte format of token lines, and stepping backwards over their tokens.
//
// Header (native words, like every object header): +0 state, +1 flags,
// +2 control-structure level, +4 size, +8 next line, +12 zero, +16 the label's
// symbol reference (16 bits). From +18 the statements: a length field (16 bits
// big-endian, or FF FF and a 32-bit big-endian length), the start code 1, the
// tokens; two zero bytes end the line. Inside statements the byte orders are
// the format's own: symbol tokens are 16-bit big-endian, constant counts are
// low byte first.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

namespace tl {
inline constexpr wsoff level = 2;
inline constexpr wsoff next = 8;
inline constexpr wsoff label = 16;
inline constexpr wsoff body = 18;
}  // namespace tl

// Constant type bytes.
enum ConstType : uint8_t {
  K_COMMENT = 3,
  K_BOOL = 5,
  K_INT = 7,
  K_FLT = 9,
  K_STR = 11,
  K_DQSTR = 17,
};

inline uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Cursors below are workspace offsets.
// The count stored just before the cursor (16 bits low byte first, or FF FF
// preceded by a 32-bit count low byte first); moves the cursor to its start.
inline uint32_t skpsll(wsoff& cur, const Ws& ws) {
  cur -= 2;
  uint32_t n = uint32_t(ws.u8(cur)) | uint32_t(ws.u8(cur + 1)) << 8;
  if (n == 65535) {
    cur -= 4;
    n = uint32_t(ws.u8(cur)) | uint32_t(ws.u8(cur + 1)) << 8 |
        uint32_t(ws.u8(cur + 2)) << 16 | uint32_t(ws.u8(cur + 3)) << 24;
  }
  return n;
}
uint32_t ldislg(wsoff& cur, const Ws& ws);
// The 32-bit big-endian value at the cursor; advances it by 4.
uint32_t ldintl(wsoff& cur, const Ws& ws);
// Position before the token that ends at `after`.
wsoff skipsl(wsoff after, const Ws& ws);
// Position before the token whose last byte b lies at `at`.
inline wsoff skpsl2(uint8_t b, wsoff at, const Ws& ws) {
  wsoff cur = at;
  uint64_t n;
  switch (b) {
    case K_COMMENT:
    case K_STR:
    case K_DQSTR:
      n = skpsll(cur, ws);
      return wsoff(cur - n);
    case K_BOOL:
      n = skpsll(cur, ws);
      return wsoff(cur - 4 * ((n + 31) / 32));
    case K_INT:
      n = skpsll(cur, ws);
      return wsoff(cur - 4 * n);
    case K_FLT:
      n = skpsll(cur, ws);
      return wsoff(cur - 8 * n);
    default:
      return at;
  }
}

// Length of the statement whose length field starts at `pos`, and the size of
// that field (2 or 6).
// (Inline: the statements run in place read it at every statement.)
inline uint32_t stmt_length(wsoff pos, uint32_t& fieldsize, const Ws& ws) {
  uint32_t len = be16(ws.p(pos));
  fieldsize = 2;
  if (len == 65535) {
    len = be32(ws.p(pos + 2));
    fieldsize = 6;
  }
  return len;
}

// Writes the count of a constant at the cursor and advances it: 16 bits low
// byte first for a count up to 65534, else 32 bits low byte first followed by
// FF FF. Returns the bytes written (2 or 6).
uint32_t put_count(wsoff& cur, uint32_t n, Ws& ws);

// True when the statement whose length field is at `lenfield` has the 32-bit
// form (the escape FF FF).
inline bool stmt_is32(wsoff lenfield, const Ws& ws) { return be16(ws.p(lenfield)) == 65535; }

// The first token of the statement whose length field is at `pos`, when it
// is a one-byte token; else 0.
uint8_t stmt_first_code(wsoff pos, const Ws& ws);
// The control-structure code a statement starts with, as the parser takes it
// from the statement header: the byte after the start code. A constant's data
// can begin with a byte that looks like a keyword's code; such a byte is
// checked against the statement's tokens and gives 0 when it is not a token.
uint8_t stmt_scstate(wsoff pos, const Ws& ws);

// The tokens of the statement whose length field is at `pos`, its start code
// included (the token numbering of the parser and the line display).
uint32_t stmt_tokens(wsoff pos, const Ws& ws);

// Adds n bytes to the statement whose length field is at `lenfield`; returns
// total + n. A 16-bit field that would pass 65535 closes the line before the
// token just added (two zero bytes at cursor - n) and reports "system limit".
uint32_t lenbmp(wsoff lenfield, uint32_t n, uint32_t total, wsoff cursor, Ws& ws);

}  // namespace zolt
