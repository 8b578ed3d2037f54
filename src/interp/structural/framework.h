// What the structural primitives share: element counts of shapes, the
// choice of the axis a primitive works along, the fetch of integer
// arguments, bits of boolean data, the depth allowance of deep walks and the
// nesting area in which nested results are built.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// Call flags read by the structural primitives.
inline constexpr uint32_t CF_FIRST_AXIS = 0x8000;  // ⌿ ⍀ ⊖ ⍪: the default axis is the first
inline constexpr uint32_t CF_AXIS_LIST = 0x40000;  // `fn` is an operand image inside a derived-function record

inline constexpr uint32_t kMaxRank = 63;
inline constexpr int16_t kNestAllowance = 100;
// Largest element count of an array.
inline constexpr uint64_t kMaxCount = 0x7FFFFFFF;

// Places in a function's stack entry and in a derived-function record.
namespace fnent {
inline constexpr wsoff token = 3;     // the token byte 2k+1
inline constexpr wsoff axis = 4;      // axis byte, counted from 1; 0 none
inline constexpr wsoff fraction = 5;  // fraction flag of the axis
}  // namespace fnent
namespace derfn {
inline constexpr wsoff image = 18;      // the operand image: a copy of a stack entry
inline constexpr wsoff axisarray = 34;  // offset of the axis array from the record, 0 none
inline constexpr uint32_t fixed = 42;   // size of the fixed part
}  // namespace derfn

// The derived-function record whose operand image `fn` is, when the call
// flags say so; 0 otherwise.
inline wsoff axis_record(uint32_t flags, wsoff fn) {
  return (flags & CF_AXIS_LIST) ? fn - derfn::image : 0;
}
// The axis array of such a record (0 when none).
inline wsoff axis_array(uint32_t flags, wsoff fn, const Ws& ws) {
  const wsoff rec = axis_record(flags, fn);
  if (rec == 0) return 0;
  const uint32_t off = ws.u32(rec + derfn::axisarray);
  return off == 0 ? 0 : rec + off;
}

// Object helpers.
inline uint32_t obj_r4(const Ws& ws, wsoff o) { return ws.u16(o + obj::rank4); }
// The element count of the object at o (1 for a scalar); moves o to its data.
uint64_t count_elements(wsoff& o, const Ws& ws);
inline uint64_t obj_count(const Ws& ws, wsoff o) { return count_elements(o, ws); }
// Item i of the nested object o.
inline wsoff nested_item(const Ws& ws, wsoff o, uint64_t i) {
  return o + ws.u32(obj_data(ws, o) + 4 * uint32_t(i));
}
// The offset (from o) of the item area of a nested object: just past its slots.
inline uint32_t item_area(const Ws& ws, wsoff o) {
  return uint32_t(obj::dims + obj_r4(ws, o) + 4 * obj_count(ws, o));
}
// Whether an empty nested array carries its stored prototype (at least a
// header's worth of bytes after its dimensions); the prototype itself.
inline bool has_prototype(const Ws& ws, wsoff o) {
  return obj_size(ws, o) >= uint32_t(obj::dims + obj_r4(ws, o) + 12);
}
inline wsoff stored_prototype(const Ws& ws, wsoff o) { return obj_data(ws, o); }
inline bool is_simple_scalar(const Ws& ws, wsoff o) {
  return obj_rank(ws, o) == 0 && obj_type(ws, o) != T_NEST;
}

// The element count of a shape of n dimensions (the product, 1 for none):
// WS FULL when it passes the largest count, unless a dimension is 0.
uint32_t shape_count(const uint32_t* dims, uint32_t n, Ws& ws);

// True, with the base-2 logarithm of the element size, for the types whose
// elements are addressed by bytes (7, 9, 11, 13, 15); false and -1 otherwise.
bool get_elsize(uint8_t type, int32_t& shift);

// The product of the dimensions after axis k (axis4 = 4k) of object o: the
// step between neighbours along axis k. 1 for a scalar or the last axis.
uint32_t idtcx(uint32_t axis4, wsoff o, const Ws& ws);

// AXIS ERROR when an axis of any form was given.
void noind(uint32_t flags, wsoff fn, Ws& ws);
// The 0-based axis of the right argument (argr) to work along, with its
// length: the axis given (an axis array must hold exactly one), else the
// last, or the first under CF_FIRST_AXIS. A scalar answers 0 and 1. AXIS
// ERROR for a fractional axis or an axis not below the rank.
uint32_t okndx(uint32_t& length, uint32_t flags, wsoff fn, Ws& ws);
// The same choice from a 1-based axis (0: none) for callers without an axis
// descriptor; the first-axis form is read from `opflags`.
uint32_t okndx1(uint32_t axis1, uint32_t& length, Ws& ws);
// The axis written on a function, for primitives that read it themselves.
// True when there is none. Otherwise false, `word` set to the axis byte
// less 1 (for a fractional axis: the number of axes before the new one,
// less 1), count 1, and `fraction` 0 for a whole axis, 1 for a fractional
// one, -1 for an axis array of other than one axis (`word` unchanged, count
// its length, `list` its first axis).
bool lam_axis(uint32_t& count, int32_t& fraction, uint32_t& word, wsoff& list, wsoff fn, Ws& ws);

// The next element of the argument described by the control block at `blk`
// as a 32-bit integer, advancing the block's cursor: an integer as it is, a
// boolean as 0 or 1, a double that the integral test accepts; anything else
// is DOMAIN ERROR.
int32_t ftcint(wsoff blk, Ws& ws);

// Element i of the simple array o as a 32-bit integer, with the rules of
// ftcint (DOMAIN ERROR for anything but an integral number).
int32_t int_element(wsoff o, uint32_t i, Ws& ws);

// Element `index` of an integer vector (type 7), or bit `index` of boolean
// data (any other type), at `data`.
uint32_t fetch_integer(uint8_t type, uint32_t index, wsoff data, const Ws& ws);
// Sets bit `index` (most significant first) of boolean data.
inline void set_bit(uint32_t index, wsoff data, const Ws& ws) {
  const wsoff w = data + 4 * (index / 32);
  ws.w32(w, ws.u32(w) | (0x80000000u >> (index % 32)));
}
inline uint32_t get_bit(uint32_t index, wsoff data, const Ws& ws) {
  return (ws.u32(data + 4 * (index / 32)) >> (31 - index % 32)) & 1;
}
// Copies n bits of boolean data from bit sbit of src to bit dbit of dst
// (the ranges must not overlap), a word at a time; other bits of dst stay.
void copy_bits(wsoff src, uint64_t sbit, wsoff dst, uint64_t dbit, uint64_t n, Ws& ws);

// The depth allowance of deep walks: `nest_reset` before a walk; every level
// entered takes one unit (SYSTEM LIMIT, ⎕ET 1 10, when none is left) and
// gives it back when left.
inline void nest_reset(Ws& ws) { ws[wsf::nestlim] = kNestAllowance; }
void nest_enter(Ws& ws);
inline void nest_leave(Ws& ws) { ws[wsf::nestlim] += 1; }
struct NestLevel {
  Ws& ws;
  explicit NestLevel(Ws& w) : ws(w) { nest_enter(ws); }
  ~NestLevel() { nest_leave(ws); }
  NestLevel(const NestLevel&) = delete;
  NestLevel& operator=(const NestLevel&) = delete;
};

// The nesting area over the nested result `res`, which was just allocated at
// the heap top: while it is open, oprslt places new objects at its end,
// without owner words or stack entries. Closing it makes `res` cover
// everything placed and moves the heap top past it. An error while it is
// open leaves it closed (the flag cleared, the heap top as it was, and the
// size of `res` as it was allocated, whatever the building wrote there).
class NestArea {
 public:
  NestArea(wsoff res, Ws& ws);
  ~NestArea();
  void close();
  NestArea(const NestArea&) = delete;
  NestArea& operator=(const NestArea&) = delete;

 private:
  friend void abandon_nest_areas(Ws& ws);
  Ws& ws_;
  wsoff res_;
  uint32_t size_;     // the size of res when the area opened
  bool open_;
  NestArea* outer_;  // the area open when this one opened
};

// The error path's release of every nesting area still open on ws: each
// result gets back the size it was allocated with (the heap ends where it
// did), and the area flag is cleared. Called before anything can compact.
void abandon_nest_areas(Ws& ws);

}  // namespace zolt
