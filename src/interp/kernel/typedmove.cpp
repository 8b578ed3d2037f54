// Typed moves and conversions.
#include "interp/kernel/typedmove.h"

#include <bit>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

// clang-format off
const uint16_t _mvtab[6][6] = {
    {L_MVBB,    L_MVBI,    L_MVBF,    L_LSYSERR, L_LSYSERR, L_MVBN},
    {L_MVIB,    L_MVII,    L_MVIF,    L_LSYSERR, L_LSYSERR, L_MVIN},
    {L_MVFB,    L_MVFI,    L_MVFF,    L_LSYSERR, L_LSYSERR, L_MVFN},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_MVCC,    L_LSYSERR, L_MVCN},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_MVNN},
};
// The boolean row is the same as in _mvtab because BitSource handles a repeated bit itself,
// through its `single` flag.
const uint16_t _mvtabs[6][6] = {
    {L_MVBB,    L_MVBI,    L_MVBF,    L_LSYSERR, L_LSYSERR, L_MVBN},
    {L_MVIBS,   L_MVIIS,   L_MVIFS,   L_LSYSERR, L_LSYSERR, L_MVINS},
    {L_MVFBS,   L_MVFIS,   L_MVFFS,   L_LSYSERR, L_LSYSERR, L_MVFNS},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_MVCCS,   L_LSYSERR, L_MVCNS},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR},
    {L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_LSYSERR, L_MVNNS},
};
// clang-format on

void lsyserr(Ws& ws) {
  syserr(ws);
}

namespace {

// Goes through two offsets: the block names a slot, and the slot holds the object's offset.
// Cursors in the blocks are relative to that object, not to the workspace.
inline wsoff block_obj(const Ws& ws, wsoff block) { return ws.u32(ws.u32(block + ac::aslot)); }

// Index of a storage type in the move tables; -1 for none.
inline int type_index(uint8_t t) {
  // Storage types are odd numbers, so halving the distance from T_BOOL gives consecutive indexes;
  // an even or out-of-range type gives -1 and must not reach the tables.
  return (t >= T_BOOL && t <= T_NEST && (t & 1)) ? (t - T_BOOL) / 2 : -1;
}

inline double dbl_of_bits(uint64_t b) { return std::bit_cast<double>(b); }
inline uint64_t bits_of_dbl(double d) { return std::bit_cast<uint64_t>(d); }

// Reading bits of a boolean source block: the current word and its bit count
// live in the block; a word is loaded at the data cursor when none is left.
struct BitSource {
  // The unread bits stand at the top of w and n counts them, so a run may stop in mid-word and the
  // next call carries on from the block.
  uint32_t w;
  uint16_t n;
  bool single;
  uint32_t next(wsoff& cur, const Ws& ws) {
    if (n == 0) {
      w = ws.u32(cur);
      cur += 4;
      n = 32;
    }
    const uint32_t bit = w >> 31;
    // A repeated element is never used up: w and n stay as they are, so after at most one load the
    // same top bit is returned each time.
    if (!single) {
      w <<= 1;
      n--;
    }
    return bit;
  }
  static BitSource load(wsoff block, const Ws& ws) {
    return {ws.u32(block + ac::abitw), ws.u16(block + ac::abitn),
            (ws.u8(block + ac::aflags) & 0x80) != 0};
  }
  void save(wsoff block, const Ws& ws) const {
    ws.w32(block + ac::abitw, w);
    ws.w16(block + ac::abitn, n);
  }
};

// Filling the boolean word of the result block argz.
struct BitSink {
  // Bits enter at the low end and n counts the places still free, so a partly filled word is
  // right-aligned until mvxbf shifts it up. An n of 0 means that no word is pending, and the next
  // put starts one.
  uint32_t w;
  uint16_t n;
  uint32_t stored = 0;  // words stored: argz's cursor moves on by its stride for each
  void put(uint32_t bit, wsoff& dest, const Ws& ws) {
    if (n == 0) {
      w = 0;
      n = 32;
    }
    w = w << 1 | bit;
    if (--n == 0) {
      ws.w32(dest, w);
      dest += 4;
      stored++;
    }
  }
  static BitSink load(const Ws& ws) { return {ws.u32(argz + ac::abitw), ws.u16(argz + ac::abitn)}; }
  // The word and its count must be written back before mvxbf, which reads them from argz. The test
  // for a complete result relies on the caller having already lowered argz's count, as movez does.
  void save(wsoff dest, Ws& ws) const {
    ws.w32(argz + ac::abitw, w);
    ws.w16(argz + ac::abitn, n);
    ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + stored * ws.u32(argz + ac::astride));
    if (ws.u32(argz + ac::acount) == 0) mvxbf(dest, ws);
  }
};

// Room for an item of a nested result; WS FULL when fewer than 1000 bytes
// would remain.
void item_room(wsoff itemend, uint32_t size, Ws& ws) {
  // With this flag set, nested items are charged against the gap between nestlo and nesthi, and
  // nestlo keeps the running total; otherwise the item's end is measured against stktop. The
  // 64-bit signed difference turns an overshoot into a negative number instead of a huge unsigned
  // one.
  if (ws[eflags] & 0x01) {
    const uint32_t lo = ws[nestlo] + size;
    ws[nestlo] = lo;
    if (int64_t(ws[nesthi]) - int64_t(lo) < 1000) xwsfll(ws);
  } else if (int64_t(ws[stktop]) - int64_t(itemend) < 1000) {
    xwsfll(ws);
  }
}

// Places an embedded scalar item at argz's item offset and records its
// offset in the slot; returns the offset of its data.
wsoff new_item(uint32_t size, uint8_t type, wsoff slot, bool check, Ws& ws) {
  const wsoff robj = block_obj(ws, argz);
  // For a nested result the field that holds the bit word of a boolean result serves as the offset
  // of the next free item, counted from the result object.
  const uint32_t itemoff = ws.u32(argz + ac::abitw);
  const wsoff item = robj + itemoff;
  // The room is tested before anything is written, so WS FULL leaves neither a slot nor a header
  // half made by this call.
  if (check) item_room(item + size, size, ws);
  ws.w32(slot, itemoff);
  ws.w32(item, 0);
  ws.w32(item + obj::size, size);
  ws.w8(item + obj::type, type);
  ws.w8(item + obj::type + 1, 0);  // flags
  ws.w16(item + obj::rank4, 0);
  ws.w32(argz + ac::abitw, itemoff + size);
  // A scalar has rank 0 and so no dimensions; its data starts where they would stand.
  return item + obj::dims;
}

// Whole item sizes, header included: 16, 20 and 28 leave the same 12 bytes beside 4, 8 or 16 bytes
// of data. Booleans and characters take a full 32-bit word.
inline uint32_t item_size(uint8_t type) {
  switch (type) {
    case T_FLT: return 20;
    case T_16: return 28;
    default: return 16;
  }
}

// Movers. `src` and `dst` are the data offsets; `sstride` is the source's
// stride (0 for a repeated element).

void mv_from_bool(uint16_t label, uint32_t n, wsoff block, wsoff src, wsoff dst, Ws& ws) {
  BitSource in = BitSource::load(block, ws);
  wsoff cur = src;
  switch (label) {
    case L_MVBB: {
      BitSink out = BitSink::load(ws);
      for (uint32_t i = 0; i < n; i++) out.put(in.next(cur, ws), dst, ws);
      // This case returns by itself because the common tail below would advance the source cursor
      // a second time.
      in.save(block, ws);
      ws.w32(block + ac::acur, ws.u32(block + ac::acur) + (cur - src));
      out.save(dst, ws);
      return;
    }
    case L_MVBI:
      for (uint32_t i = 0; i < n; i++, dst += 4) ws.w32(dst, in.next(cur, ws));
      break;
    case L_MVBF:
      for (uint32_t i = 0; i < n; i++, dst += 8) ws.at<double>(dst) = in.next(cur, ws) ? 1.0 : 0.0;
      break;
    case L_MVBN:
      for (uint32_t i = 0; i < n; i++, dst += 4) {
        const wsoff d = new_item(16, T_BOOL, dst, true, ws);
        // A boolean item keeps its bit at the most significant end, the place where the packed
        // readers expect the first element.
        ws.w32(d, in.next(cur, ws) ? 0x80000000u : 0u);
      }
      break;
    default: _qnd_flow_error_trap();
  }
  in.save(block, ws);
  // The cursor moves by whole words loaded, not by bits used. Starting with no bits left, 40
  // elements load two words: the cursor moves by 8 and 24 bits stay in the block.
  ws.w32(block + ac::acur, ws.u32(block + ac::acur) + (cur - src));
}

// Any simple source to a nested result: one new item per element.
void mv_to_nested(uint8_t type, uint32_t n, wsoff src, uint32_t sstride, wsoff dst, Ws& ws) {
  const uint32_t size = item_size(type);
  for (uint32_t i = 0; i < n; i++, src += sstride, dst += 4) {
    const wsoff d = new_item(size, type, dst, true, ws);
    switch (type) {
      case T_INT: ws.w32(d, ws.u32(src)); break;
      case T_FLT: std::memmove(ws.p(d), ws.p(src), 8); break;
      // The character is widened to 32 bits, which also clears the other three bytes of the item's
      // data word.
      case T_CHR: ws.w32(d, ws.u8(src)); break;
      default: _qnd_flow_error_trap();
    }
  }
}

// Makes no test for 0 and 1: an integer 2 is stored as 1. A double is judged by its high 32 bits
// alone.
void mv_to_bool(uint8_t type, uint32_t n, wsoff src, uint32_t sstride, wsoff dst, Ws& ws) {
  BitSink out = BitSink::load(ws);
  for (uint32_t i = 0; i < n; i++, src += sstride) {
    const uint32_t bit =
        type == T_INT ? ws.u32(src) != 0 : (bits_of_dbl(ws.at<double>(src)) >> 32) != 0;
    out.put(bit, dst, ws);
  }
  out.save(dst, ws);
}

// With a nonzero stride the source is copied as one contiguous run, whatever the stride's value.
// For nested data T is the 32-bit slot, so the item offsets are copied and not the items.
template <class T>
void mv_same(uint32_t n, wsoff src, uint32_t sstride, wsoff dst, Ws& ws) {
  if (sstride == 0) {
    T v;
    std::memcpy(&v, ws.p(src), sizeof v);
    uint8_t* d = ws.p(dst);
    for (uint32_t i = 0; i < n; i++, d += sizeof v) std::memcpy(d, &v, sizeof v);
  } else {
    std::memmove(ws.p(dst), ws.p(src), size_t(n) * sizeof(T));
  }
}

void mv_int_flt(uint32_t n, wsoff src, uint32_t sstride, wsoff dst, Ws& ws) {
  for (uint32_t i = 0; i < n; i++, src += sstride, dst += 8) ws.at<double>(dst) = intdbl(ws.i32(src));
}

void mv_flt_int(uint32_t n, wsoff src, uint32_t sstride, wsoff dst, Ws& ws) {
  for (uint32_t i = 0; i < n; i++, src += sstride, dst += 4) {
    int32_t v;
    // A double that fails the integral test is a system error here, not a DOMAIN ERROR: the result
    // type was already fixed as integer.
    if (!dblint(ws.at<double>(src), v)) lsyserr(ws);
    ws.at<int32_t>(dst) = v;
  }
}

}  // namespace

// Both data offsets are taken before the cursors in the blocks move on, since the movers work from
// the old positions. The count is lowered before the mover runs, because BitSink::save uses it to
// decide whether to flush the last word.
int movez(uint32_t n, wsoff src, Ws& ws) {
  const uint8_t stype = ws.u8(src + ac::atype), rtype = ws.u8(argz + ac::atype);
  const uint32_t sstride = ws.u32(src + ac::astride);
  const wsoff sdata = block_obj(ws, src) + ws.u32(src + ac::acur);
  const wsoff rdata = block_obj(ws, argz) + ws.u32(argz + ac::acur);
  // Boolean cursors are left to the bit movers, which know how many words were really loaded or
  // stored.
  if (stype != T_BOOL) ws.w32(src + ac::acur, ws.u32(src + ac::acur) + n * sstride);
  if (rtype != T_BOOL) ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + n * ws.u32(argz + ac::astride));
  const uint32_t left = ws.u32(argz + ac::acount);
  if (left < n) lsyserr(ws);
  ws.w32(argz + ac::acount, left - n);
  const int si = type_index(stype), ri = type_index(rtype);
  // The index test comes first, so a type without a row never indexes a table.
  const uint16_t label = (si < 0 || ri < 0) ? uint16_t(L_LSYSERR) : (sstride ? _mvtab : _mvtabs)[si][ri];
  switch (label) {
    case L_MVBB:
    case L_MVBI:
    case L_MVBF:
    case L_MVBN: mv_from_bool(label, n, src, sdata, rdata, ws); break;
    case L_MVIB:
    case L_MVIBS: mv_to_bool(T_INT, n, sdata, sstride, rdata, ws); break;
    case L_MVII:
    case L_MVIIS: mv_same<int32_t>(n, sdata, sstride, rdata, ws); break;
    case L_MVIF:
    case L_MVIFS: mv_int_flt(n, sdata, sstride, rdata, ws); break;
    case L_MVIN:
    case L_MVINS: mv_to_nested(T_INT, n, sdata, sstride, rdata, ws); break;
    case L_MVFB:
    case L_MVFBS: mv_to_bool(T_FLT, n, sdata, sstride, rdata, ws); break;
    case L_MVFI:
    case L_MVFIS: mv_flt_int(n, sdata, sstride, rdata, ws); break;
    case L_MVFF:
    case L_MVFFS: mv_same<double>(n, sdata, sstride, rdata, ws); break;
    case L_MVFN:
    case L_MVFNS: mv_to_nested(T_FLT, n, sdata, sstride, rdata, ws); break;
    case L_MVCC:
    case L_MVCCS: mv_same<uint8_t>(n, sdata, sstride, rdata, ws); break;
    case L_MVCN:
    case L_MVCNS: mv_to_nested(T_CHR, n, sdata, sstride, rdata, ws); break;
    case L_MVNN:
    case L_MVNNS: mv_same<uint32_t>(n, sdata, sstride, rdata, ws); break;
    case L_LSYSERR: lsyserr(ws);
    default: _qnd_flow_error_trap();
  }
  return ws.u32(argz + ac::acount) == 0 ? 4 : 0;
}

// Leaves argz's count alone and never flushes, so the caller must use mvxbf after the last bit.
// The mask matters because put ORs the value into the word.
void mvxb(uint32_t bit, wsoff& dest, Ws& ws) {
  BitSink out = BitSink::load(ws);
  out.put(bit & 1, dest, ws);
  ws.w32(argz + ac::abitw, out.w);
  ws.w16(argz + ac::abitn, out.n);
  if (out.stored) ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + ws.u32(argz + ac::astride));
}

void mvxbf(wsoff dest, Ws& ws) {
  const uint16_t n = ws.u16(argz + ac::abitn);
  // Counts of 0 and 32 both mean that nothing is pending. After the bits 1, 0, 1 the count is 29,
  // and 5 << 29 stores 0xA0000000; older bits above them fall out of the word.
  if (n != 0 && n < 32) ws.w32(dest, ws.u32(argz + ac::abitw) << n);
}

// Saves the bit state but not the block's cursor: the caller keeps datacur and must carry it
// between calls, or the next load rereads the same word.
uint32_t xopfbt_optim(wsoff block, wsoff& datacur, Ws& ws) {
  BitSource in = BitSource::load(block, ws);
  const uint32_t bit = in.next(datacur, ws);
  in.save(block, ws);
  return bit;
}

namespace {

// Copies through memcpy, so the cursor needs no particular alignment.
template <class T>
T load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

double fetch_double(uint8_t type, int32_t& bitpos, int32_t stride, uint8_t*& cur, Ws& ws) {
  switch (type) {
    case T_BOOL: {
      const double v = (load<uint32_t>(cur) >> (bitpos & 31)) & 1 ? 1.0 : 0.0;
      // A stride of 0 keeps the position, so a repeated boolean is read from the same bit each
      // time.
      bitpos -= stride;
      if (bitpos < 0) {
        bitpos = 31;
        cur += 4;
      }
      return v;
    }
    case T_INT: {
      const double v = intdbl(load<int32_t>(cur));
      cur += stride;
      return v;
    }
    case T_FLT: {
      const double v = load<double>(cur);
      cur += stride;
      return v;
    }
    default: lsyserr(ws);
  }
}

}  // namespace

double fetchl(int32_t& bitpos, int32_t stride, uint8_t*& cursor, Ws& ws) {
  return fetch_double(ws.u8(argl + ac::atype), bitpos, stride, cursor, ws);
}
double fetchr(int32_t& bitpos, int32_t stride, uint8_t*& cursor, Ws& ws) {
  return fetch_double(ws.u8(argr + ac::atype), bitpos, stride, cursor, ws);
}

uint32_t fetchbc(int32_t stride, int32_t n, uint8_t type, uint8_t*& cursor, Ws& ws) {
  switch (type) {
    case T_BOOL: {
      uint32_t w = load<uint32_t>(cursor);
      // Returns before the cursor moves; the top bit is the one element, spread over the word.
      if (stride == 0) return (w >> 31) ? 0xffffffffu : 0u;
      cursor += stride;
      return w;
    }
    case T_INT:
    case T_FLT: {
      if (n < 1) return 0;
      const int k = n < 32 ? n : 32;
      uint32_t w = 0;
      for (int i = 0; i < k; i++, cursor += stride) {
        int32_t v;
        if (type == T_INT)
          v = load<int32_t>(cursor);
        else if (!dblint(load<double>(cursor), v))
          domner(ws);
        if (v != 0 && v != 1) domner(ws);
        w = w << 1 | uint32_t(v);
      }
      // Aligns a short run to the top: elements 1, 1 give w = 3, and 3 << 30 is 0xC0000000. As k
      // is at least 1, the shift stays below 32.
      return k == 32 ? w : w << (32 - k);
    }
    default: lsyserr(ws);
  }
}

uint32_t fetchbl(int32_t stride, int32_t n, uint8_t*& cursor, Ws& ws) {
  return fetchbc(stride, n, ws.u8(argl + ac::atype), cursor, ws);
}
uint32_t fetchbr(int32_t stride, int32_t n, uint8_t*& cursor, Ws& ws) {
  return fetchbc(stride, n, ws.u8(argr + ac::atype), cursor, ws);
}

wsoff move_header(uint32_t size, uint8_t type, Ws& ws) {
  // The slot is located before new_item runs, and the cursor moves only after it returns, so a WS
  // FULL leaves the cursor on the unused slot.
  const wsoff slot = block_obj(ws, argz) + ws.u32(argz + ac::acur);
  const wsoff data = new_item(size, type, slot, true, ws);
  ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + 4);
  return data;
}

void move_nested(wsoff slotoff, wsoff& dest, wsoff src, wsoff base, Ws& ws) {
  // The slots are read through this copy, while src must stay at the object's start because the
  // item offsets count from there.
  wsoff data = src;
  const uint64_t n = count_elements(data, ws);
  for (uint64_t i = 0; i < n; i++) {
    const wsoff item = src + ws.u32(data + 4 * i);
    const uint32_t size = ws.u32(item + obj::size);
    // With base 1000, dest 1040 and a first item of 20 bytes, the slots receive 40 and 60. Offsets
    // inside an item count from that item, so they stay valid when it is copied whole. No room is
    // tested here.
    ws.w32(base + slotoff + 4 * i, dest - base);
    std::memmove(ws.p(dest), ws.p(item), size);
    dest += size;
  }
}

void explode_copy(wsoff src, Ws& ws) {
  const uint8_t type = ws.u8(src + ac::atype);
  const uint32_t n = ws.u32(src + ac::acount);
  const uint32_t stride = ws.u32(src + ac::astride);
  const uint32_t size = item_size(type);
  const wsoff robj = block_obj(ws, argz);
  wsoff cur = block_obj(ws, src) + ws.u32(src + ac::acur);
  const wsoff start = cur;
  BitSource in = BitSource::load(src, ws);
  // Takes everything the source block has left. Each pass fills one slot and one item, but neither
  // block's count is lowered.
  for (uint32_t i = 0; i < n; i++) {
    const wsoff slot = robj + ws.u32(argz + ac::acur);
    ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + 4);
    const wsoff d = new_item(size, type, slot, false, ws);
    switch (type) {
      case T_BOOL: ws.w32(d, in.next(cur, ws) ? 0x80000000u : 0u); break;
      case T_CHR: ws.w32(d, ws.u8(cur)); break;
      case T_INT:
      case T_FLT:
      case T_16: std::memmove(ws.p(d), ws.p(cur), get_inc(type)); break;
      default: lsyserr(ws);
    }
    // Booleans are excluded because in.next already moves the cursor, by 4 for each word it loads.
    if (type != T_BOOL) cur += stride;
  }
  if (type == T_BOOL) in.save(src, ws);
  ws.w32(src + ac::acur, ws.u32(src + ac::acur) + (cur - start));
}

// Conversions.

flt80 intflt(int32_t n) {
  if (n == 0) return flt80{};
  // Negating as unsigned keeps -2147483648 defined and gives the magnitude 2147483648.
  const uint32_t mag = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
  const int s = std::countl_zero(mag);
  // The leading one goes to the top of the mantissa. For -6 the magnitude 6 has 29 leading zeros,
  // so the exponent is kBias80 + 2 and the high half is 0xC0000000.
  return flt80{uint16_t((kBias80 + 31 - s) | (n < 0 ? kSign80 : 0)), uint64_t(mag << s) << 32};
}

double intdbl(int32_t n) {
  if (n == 0) return 0.0;
  const flt80 f = intflt(n);
  // 15360 is the difference between the two exponent biases, 16383 and 1023. Shifting left by 1
  // drops the explicit leading one, and shifting right by 12 leaves the 52 fraction bits; an
  // integer has at most 32 significant bits, so nothing is lost.
  const uint64_t b = uint64_t(f.neg()) << 63 | uint64_t(f.exp() - 15360) << 52 | (f.m << 1) >> 12;
  return dbl_of_bits(b);
}

void fltdb(wsoff slot, double d, Ws& ws) { store80(ws, slot, fltdbl(d)); }

// Splits the mantissa into a high word, which must hold the integer, and a low word, which must
// lie close to 0 or to a carry. `out` is written only when 4 is returned.
int fltint(flt80 v, int32_t& out) {
  int32_t e = int32_t(v.exp()) - kBias80;
  // Magnitudes below 2^-46 count as 0; a true zero, with its exponent field of 0, also ends here.
  if (e <= -47) {
    out = 0;
    return 4;
  }
  uint32_t hi = v.hi();
  // The margin is about 0x80000 either way. A low word up to 0x80000 keeps the sum below 0x100000
  // and passes the mask test below; one from 0xFFF80001 up carries, and the high word is rounded
  // up.
  uint32_t sum = v.lo() + 0x7FFFFu;
  if (sum < 0x7FFFFu) {  // carry out of the low word
    // A value just under 1 has a high word of all ones and e = -1; the carry turns them into
    // 0x80000000 and e = 0, which reads as 1.
    if (++hi == 0) {
      hi = 0x80000000u;
      sum >>= 1;
      e++;
    }
  }
  if (sum & 0xFFF00000u) return 0;
  if (e > 31 || e < 0) return 0;
  // 2^31 fits only as a negative number, so a positive value with this exponent is out of range.
  if (e == 31 && !v.neg()) return 0;
  // Bits below the integer part must be zero. For 5 the high word is 0xA0000000 and e is 2:
  // shifted left by 3 it is 0, and shifted right by 29 it gives 5. At e = 31 there are no such
  // bits, and the shift by 32 would be undefined.
  if (e < 31 && (hi << (e + 1)) != 0) return 0;
  const uint32_t mag = hi >> (31 - e);
  if (v.neg()) {
    const int32_t r = int32_t(uint32_t(0) - mag);
    // Catches negative values below -2147483648, whose negation wraps to a positive number.
    if (r >= 0) return 0;
    out = r;
  } else {
    out = int32_t(mag);
  }
  return 4;
}

// Infinities and not-a-numbers arrive as the largest finite double and fail on the exponent.
int dblint(double d, int32_t& out) {
  // The double as flt80 without the zero shortcut: any value with a zero
  // high word lies below the margin and counts as 0 all the same.
  return fltint(fltdbl(d), out);
}

// Byte copies.

void ldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws) {
  if (n == 0) return;
  uint8_t* s = ws.p(src);
  uint8_t* d = ws.p(dst);
  // Outside an upward overlap memmove gives the same bytes as an ascending copy. Within one the
  // loop is needed: with dst one byte above src, the first byte fills the whole run.
  if (d <= s || d >= s + n) {
    std::memmove(d, s, n);
  } else {  // overlapping upwards: ascending bytes repeat the pattern
    for (uint32_t i = 0; i < n; i++) d[i] = s[i];
  }
  src += n;
  dst += n;
}

void safe_ldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws) {
  if (n == 0) return;
  // An overlap would yield the source's old bytes here, not the repetition ldir produces, so the
  // two cannot be exchanged.
  std::memmove(ws.p(dst), ws.p(src), n);
  src += n;
  dst += n;
}

void xldir(uint32_t n, wsoff& src, wsoff& dst, Ws& ws) { safe_ldir(n, src, dst, ws); }

void lddr(int32_t n, wsoff& srcend, wsoff& dstend, Ws& ws) {
  // The count is signed: zero or less copies nothing and leaves both cursors at the ends.
  if (n < 1) return;
  srcend -= uint32_t(n);
  dstend -= uint32_t(n);
  uint8_t* s = ws.p(srcend);
  uint8_t* d = ws.p(dstend);
  // The mirror image of ldir's test: only a destination below an overlapping source needs the
  // loop. With dstend one byte below srcend, the last byte fills the run.
  if (d >= s || d + n <= s) {
    std::memmove(d, s, size_t(n));
  } else {  // overlapping downwards: descending bytes repeat the pattern
    for (int32_t i = n - 1; i >= 0; i--) d[i] = s[i];
  }
}

}  // namespace zolt
