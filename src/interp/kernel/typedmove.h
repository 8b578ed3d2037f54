// Typed moves and conversions: moving runs of elements from an argument into
// the result with conversion between storage types (`movez` and its movers),
// the embedded scalar items of nested results, fetching elements as doubles or
// as packed boolean words, the conversions of single numbers between 32-bit
// integers, doubles and flt80 (with the integral test that decides what counts
// as an integer), and byte copies.
#pragma once

#include <bit>
#include <cstdint>

#include "interp/kernel/errors.h"
#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// Labels of the movers (module 8), the entries of the move tables.
enum MoverLabel : uint16_t {
  L_MVBB = 0x080E,
  L_MVBI,
  L_MVBF,
  L_MVBN,
  L_MVIB,
  L_MVIBS,
  L_MVII,
  L_MVIIS,
  L_MVIF,
  L_MVIFS,
  L_MVIN,
  L_MVINS,
  L_MVFB,
  L_MVFBS,
  L_MVFI,
  L_MVFIS,
  L_MVFF,
  L_MVFFS,
  L_MVFN,
  L_MVFNS,
  L_MVCC,
  L_MVCCS,
  L_MVCN,
  L_MVCNS,
  L_MVNN,
  L_MVNNS,
  L_LSYSERR,  // 0x0828: a pair that cannot occur
};

// Row: source type, column: result type, both in the order boolean,
// integer, floating, character, 16-byte, nested. `_mvtab` serves a source
// with a nonzero stride, `_mvtabs` one repeated element (stride 0).
extern const uint16_t _mvtab[6][6];
extern const uint16_t _mvtabs[6][6];

// Moves n elements from the source block into the result block `argz`;
// returns 4 when the result is complete, else 0.
int movez(uint32_t n, wsoff src, Ws& ws);

// Appends one bit to the result's boolean word; a filled word is stored at
// dest, which moves on by 4 (and argz's cursor by its stride).
void mvxb(uint32_t bit, wsoff& dest, Ws& ws);
// Stores a partly filled last word of a complete boolean result at dest,
// its bits starting at the most significant end.
void mvxbf(wsoff dest, Ws& ws);
// The next bit of a boolean source block; datacur follows the word loads.
uint32_t xopfbt_optim(wsoff block, wsoff& datacur, Ws& ws);

// The typed loops walk data by byte cursors, valid while nothing allocates.
// The next element of argl (fetchl) or argr (fetchr) as a double. For a
// boolean argument bitpos is the bit of the word at the cursor (31 = the top
// bit), lowered by the stride; other types advance the cursor by the stride.
double fetchl(int32_t& bitpos, int32_t stride, uint8_t*& cursor, Ws& ws);
double fetchr(int32_t& bitpos, int32_t stride, uint8_t*& cursor, Ws& ws);
// The next n elements (at most 32) of argl / argr as a packed boolean word;
// DOMAIN ERROR for elements other than 0 and 1.
uint32_t fetchbl(int32_t stride, int32_t n, uint8_t*& cursor, Ws& ws);
uint32_t fetchbr(int32_t stride, int32_t n, uint8_t*& cursor, Ws& ws);
uint32_t fetchbc(int32_t stride, int32_t n, uint8_t type, uint8_t*& cursor, Ws& ws);

// Starts a new embedded item of `size` bytes and storage type `type` in the
// nested result: its offset goes into the result slot at argz's cursor (which
// moves on by 4), its header is written at argz's item offset (which moves on
// by size). Returns the offset of the item's data.
wsoff move_header(uint32_t size, uint8_t type, Ws& ws);
// Copies every item of the nested object src to dest (which advances),
// recording each copy's offset from base in the slots at base + slotoff.
void move_nested(wsoff slotoff, wsoff& dest, wsoff src, wsoff base, Ws& ws);
// Turns the elements of a simple source block into embedded scalar items of
// the nested result (the caller has reserved the room).
void explode_copy(wsoff src, Ws& ws);

// Conversions of single numbers.
flt80 intflt(int32_t n);             // exact
double intdbl(int32_t n);            // exact
void fltdb(wsoff slot, double d, Ws& ws);  // fltdbl into a flt80 slot
// fltdbl and dblflt are defined inline below: the typed loops convert per
// element.
// The integral test: 4 with the integer stored when v counts as a 32-bit
// integer (within its margin), else 0.
int fltint(flt80 v, int32_t& out);
int dblint(double d, int32_t& out);

// Byte copies between workspace offsets. ldir copies ascending one byte at a
// time (safe when the destination lies below an overlapping source) and
// advances both cursors; safe_ldir and xldir copy a block that must not
// overlap; lddr copies descending, ending at the given offsets, for
// overlapping moves upwards, and moves the cursors down to the starts.
void ldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws);
void safe_ldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws);
void xldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws);
void lddr(int32_t n, wsoff& srcend, wsoff& dstend, Ws& ws);

// The system error of a move that cannot occur.
[[noreturn]] void lsyserr(Ws& ws);

// double to flt80: exact for normal numbers.
inline flt80 fltdbl(double d) {
  const uint64_t b = std::bit_cast<uint64_t>(d);
  if ((b >> 32 & 0x7fffffff) == 0) return flt80{};
  const uint16_t sign = (b >> 63) ? kSign80 : 0;
  uint32_t ex = uint32_t(b >> 52) & 0x7ff;
  uint64_t frac = b & ((uint64_t(1) << 52) - 1);
  if (ex == 0x7ff) {  // infinity or not-a-number: the largest finite double
    ex = 0x7fe;
    frac = (uint64_t(1) << 52) - 1;
  }
  if (ex == 0) {  // subnormal: normalised exactly
    const int lz = std::countl_zero(frac);
    return flt80{uint16_t((15372 - lz) | sign), frac << lz};
  }
  return flt80{uint16_t((ex + 15360) | sign), uint64_t(1) << 63 | frac << 11};
}

// flt80 to double, the 11 lowest mantissa bits dropped; too small gives 0,
// beyond the double range DOMAIN ERROR.
inline double dblflt(flt80 v, Ws& ws) {
  if (v.se == 0) return 0.0;
  const int32_t d = int32_t(v.exp()) - 15360;
  if (d <= 0) return 0.0;
  if (d > 2046) domner(ws);
  return std::bit_cast<double>(uint64_t(v.neg()) << 63 | uint64_t(d) << 52 | (v.m << 1) >> 12);
}

}  // namespace zolt
