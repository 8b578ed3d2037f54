// Number scanning: reads a run of numbers written side by side and appends
// them to a token line as one numeric constant of the narrowest type that
// holds them all (boolean, integer or floating). Decimal text becomes a
// number through the 80-bit arithmetic, truncating at every step.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// A row of `_tentab`: the power p and 10^p, for p = 200 100 50 25 10 5 2 1.
struct TenRow {
  int16_t p;
  flt80 v;
};
extern const TenRow _tentab[8];

// The scanner's state in `fmtbuf` while a constant is built: the count of
// numbers stored so far, the offset of the constant's first data byte and,
// once it is closed, its type byte.
namespace nsb {
inline constexpr wsoff count = wsf::fmtbuf;
inline constexpr wsoff data = wsf::fmtbuf + 4;
inline constexpr wsoff type = wsf::fmtbuf + 8;
}  // namespace nsb

// Flags of the number being read. NF_NEEDFP and NF_NOTBOOL carry over from
// one number to the next within a constant.
enum NumFlag : uint16_t {
  NF_NEG = 0x0001,      // negative
  NF_DIGITS = 0x0002,   // mantissa digits seen
  NF_NONZERO = 0x0004,  // a non-zero digit seen
  NF_POINT = 0x0008,    // decimal point seen
  NF_EXPNEG = 0x0010,   // exponent negative
  NF_EXPOVF = 0x0020,   // exponent overflow
  NF_STOP = 0x0040,     // ended at a character that must become a token of its own
  NF_NEEDFP = 0x0080,   // the constant needs floating point
  NF_NOTBOOL = 0x0100,  // the constant is not boolean
  NF_CARRY = NF_NEEDFP | NF_NOTBOOL,
};

// Returned in place of a character when the text is exhausted.
inline constexpr int kTextEnd = 256;

// Reads the run of numbers that begins with `first` (already taken from the
// text) and appends one numeric constant at the token cursor. status: 0 text
// exhausted; 1 the returned character (already taken) follows the numbers;
// 2 the returned character must become a one-byte token at once.
int do_numeric_scan(uint8_t first, int& status, uint32_t& bytecount, uint32_t& textcount,
                    wsoff& tokcur, const uint8_t*& textcur, wsoff lenfield, Ws& ws);

// The look-ahead over a run of digits, blanks and high minus that starts at
// text[0]: 5 all numbers are 0 or 1 written as plain digits, 7 plain
// integers, 9 a full scan is needed.
int pre_scan_numeric(const uint8_t* text, uint32_t length);

// Reads plain integers straight into 32-bit words at the token cursor and
// closes the constant as type 7. Returns the character after the numbers
// (already taken), kTextEnd at the end of the text, or -1 when it gives up
// (a value out of range, a ¯ or . it cannot take, no room, or numbers that
// are all 0 or 1, which make a boolean constant): the cursors are then to be
// reset and the full scan run.
int fast_scan_integer(uint8_t first, uint32_t& textcount, const uint8_t*& textcur, wsoff& tokcur,
                      uint32_t& bytecount, wsoff lenfield, Ws& ws);

// Reads one number beginning with `first` (already taken). flags enter with
// only NF_CARRY bits; on return NF_STOP says the returned character must
// become a token (with NF_DIGITS when a number was read before it). Returns
// the character that ended the number (taken) or kTextEnd.
int scan_one_number(uint8_t first, double& value, uint16_t& flags, uint32_t& textcount,
                    const uint8_t*& textcur, Ws& ws);

// The double of mantissa x 10^dexp (sign from NF_NEG), truncated; sets
// NF_NEEDFP and NF_NOTBOOL. Below the normal range the subnormal double
// under it, and +0 below the least one; above the range the largest double.
double numend(uint16_t& flags, uint64_t mant, int32_t dexp);

// Appends one number to the constant being built and counts it.
void numend_store(double v, uint16_t flags, uint32_t& bytecount, wsoff& tokcur,
                  const uint8_t* textcur, wsoff lenfield, Ws& ws);
// Closes the constant: type, data rewritten in it, count, type byte and the
// statement length. Returns the running byte count.
uint32_t numcls(uint32_t bytecount, uint16_t flags, wsoff& tokcur, wsoff lenfield, Ws& ws);

// acc := acc x 10 + digit and 4, or 0 (acc unchanged) when that would reach 2^63.
int nummlt(uint32_t digit, uint64_t& acc);
// Shifts m left until its top bit is set, at most `limit` places; returns the
// part of the limit left over.
int numnrm(int limit, uint64_t& m);
// The final decimal exponent: the exponent digits' value (negated under
// NF_EXPNEG) plus the adjustment; sets NF_NEEDFP, and NF_EXPOVF when the sum
// leaves the 16-bit range.
int32_t numefx(int32_t value, int32_t adj, uint16_t& flags);

}  // namespace zolt
