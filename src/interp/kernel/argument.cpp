// Argument control: set-up of the argument-control blocks, element fetch and
// store through the 80-bit values, conformability, the result type rule and
// the redo in floating point.
#include "interp/kernel/argument.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// The element at object + cursor of a block of type `type` into the 80-bit
// slot `val` (booleans are handled by the callers).
void load_element(uint8_t type, wsoff at, wsoff val, Ws& ws) {
  switch (type) {
    case T_INT: store80(ws, val, intflt(ws.i32(at))); break;
    case T_FLT: store80(ws, val, fltdbl(ws.at<double>(at))); break;
    default:  // a character; any other type by its first byte
      // Clearing the whole slot first leaves nothing of the previous element behind the single
      // byte.
      store80(ws, val, flt80{});
      ws.w8(val, ws.u8(at));
      break;
  }
}

void store_bit(uint32_t bit, wsoff val, Ws& ws) { store80(ws, val, bit ? _one : flt80{}); }

// The next bit of a boolean block, the word at object + acur loaded when the
// bit word is used up; a single element is not shifted out.
uint32_t next_bit(wsoff blk, wsoff o, Ws& ws) {
  return xopfbt(blk, o + ws.u32(blk + ac::acur), ws);
}

}  // namespace

uint32_t arg_rank(wsoff blk, const Ws& ws) { return obj_rank(ws, arg_object(blk, ws)); }

void xopafx(uint32_t mode, wsoff blk, wsoff entry, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  // Zero bits left makes the first boolean fetch load a word. xopafx_nest does not touch abitn, so
  // a caller that enters there directly must see to it for boolean data.
  ws.w16(blk + ac::abitn, 0);
  const uint8_t cls = ent_class(ws, entry);
  const uint8_t c = cls & 0x7f;
  if (c != SC_VALUE && c != SC_SYSVAR && c != SC_BOUNDLEFT) error_et(E_SYNTAX, 2, 1, ws_);
  wsoff slot;
  if (cls & ent::OWNS) {
    slot = entry + ent::value;
    if (ws.u32(slot) == 0) error_et(E_VALUE, 3, 2, ws_);
  } else {
    const wsoff se = symentry(ent_symref(ws, entry));
    if ((ws.u8(se + se::kind) & 0x7f) == K_NOVALUE) error_et(E_VALUE, 3, 1, ws_);
    slot = se + se::value;
  }
  xopafx_nest(mode, blk, slot, ws_);
}

void xopafx_nest(uint32_t mode, wsoff blk, wsoff slot, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  // Through plain pointers: the block and the object each found once.
  auto get32 = [](const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  uint8_t* const b = ws.p(blk);
  put32(b + ac::aslot, slot);
  const uint8_t* const ob = ws.p(ws.u32(slot));
  const uint8_t type = ob[obj::type];
  b[ac::atype] = type;
  uint16_t rank4;
  std::memcpy(&rank4, ob + obj::rank4, 2);
  // The header stores four times the rank, so 8 stands for a matrix, whose elements start 8 bytes
  // past obj::dims.
  const uint32_t rank = rank4 / 4;
  const uint32_t start = obj::dims + 4 * rank;
  uint64_t count = 1;
  uint8_t flags;
  uint32_t stride = 0;
  if (rank == 0) {
    flags = AF_SINGLE;
  } else {
    count = get32(ob + obj::dims);
    for (uint32_t i = 1; i < rank; ++i) count *= get32(ob + obj::dims + 4 * i);
    flags = rank == 1 ? AF_VECTOR : 0;
    if (count == 0) {
      flags |= AF_EMPTY;
    } else if (count == 1) {
      // The stride stays 0 here, so each fetch returns the same element and a one-element array
      // can be paired with an argument of any length.
      flags |= AF_SINGLE | AF_ONE_ARRAY;
    } else {
      stride = get_inc(type);
    }
  }
  put32(b + ac::acount, uint32_t(count));
  put32(b + ac::acur, start);
  put32(b + ac::astart, start);
  b[ac::aflags] = flags;
  put32(b + ac::astride, stride);
  // An empty character argument passes. Refusal needs a bit common to opflags and mode, so
  // AM_NOTEST never refuses.
  if (type == T_CHR && count != 0 && (ws[opflags] & mode & 0xffff)) domner(ws_);
  if (type == T_NEST) put32(b + ac::abitw, uint32_t(start + 4 * count));
}

void xopftc(wsoff blk, Ws& ws) {
  store80(ws, regZ, flt80{});
  const wsoff o = arg_object(blk, ws);
  const uint8_t type = ws.u8(blk + ac::atype);
  const wsoff val = blk + ac::aval;
  // Booleans take their own path because their cursor moves by whole 32-bit words, not by the
  // stride.
  if (type == T_BOOL) {
    store_bit(next_bit(blk, o, ws), val, ws);
    return;
  }
  const uint32_t cur = ws.u32(blk + ac::acur);
  ws.w32(blk + ac::acur, cur + ws.u32(blk + ac::astride));
  load_element(type, o + cur, val, ws);
}

void bump_argument(wsoff blk, Ws& ws) {
  if (ws.u8(blk + ac::atype) == T_BOOL) {
    // The bit is dropped; taking it is what advances the block.
    next_bit(blk, arg_object(blk, ws), ws);
    return;
  }
  ws.at<uint32_t>(blk + ac::acur) += ws.u32(blk + ac::astride);
}

uint32_t xopfbt(wsoff blk, wsoff dataword, Ws& ws) {
  uint32_t word = ws.u32(blk + ac::abitw);
  uint16_t left = ws.u16(blk + ac::abitn);
  // The loaded word is kept in the block between calls, and acur already points past it while its
  // bits are being used.
  if (left == 0) {
    word = ws.u32(dataword);
    left = 32;
    ws.at<uint32_t>(blk + ac::acur) += 4;
  }
  // Bits are served from the top down: 0xA0000000 gives 1, 0, 1 and then zeros.
  const uint32_t bit = word >> 31;
  // A single keeps its word and bit count unchanged, so every later call returns the same bit
  // without loading again.
  if (!(ws.u8(blk + ac::aflags) & AF_SINGLE)) {
    word <<= 1;
    --left;
  }
  ws.w32(blk + ac::abitw, word);
  ws.w16(blk + ac::abitn, left);
  return bit;
}

void fetch_nth(uint32_t n, wsoff blk, Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  const uint8_t type = ws.u8(blk + ac::atype);
  const wsoff start = o + ws.u32(blk + ac::astart);
  const wsoff val = blk + ac::aval;
  switch (type) {
    // Element 37 is in word 1 (37 / 32), shifted right by 31 - 5 = 26 to bring it to the low end.
    case T_BOOL: store_bit((ws.u32(start + 4 * (n / 32)) >> (31 - n % 32)) & 1, val, ws); break;
    // A nested item is delivered as the raw 32-bit word of its slot, not as an 80-bit number.
    case T_NEST: ws.w32(val, ws.u32(start + 4 * n)); break;
    default: load_element(type, start + n * get_inc(type), val, ws); break;
  }
}

void point_nth(uint32_t n, wsoff blk, Ws& ws) {
  const uint8_t type = ws.u8(blk + ac::atype);
  const uint32_t start = ws.u32(blk + ac::astart);
  if (type == T_BOOL) {
    const wsoff o = arg_object(blk, ws);
    const uint32_t word = ws.u32(o + start + 4 * (n / 32));
    // The chosen bit is isolated and put at bit 31, where xopfbt reads, and a count of 1 makes it
    // available without a load. Since acur stays on the same word, a further fetch from a block
    // that is not a single would start again at that word's first bit, not at element n + 1.
    ws.w32(blk + ac::abitw, (word >> (31 - n % 32)) << 31);
    ws.w16(blk + ac::abitn, 1);
    ws.w32(blk + ac::acur, start + 4 * (n / 32));
    return;
  }
  ws.w32(blk + ac::acur, start + n * get_inc(type));
}

int32_t ftcintc(wsoff blk, Ws& ws) {
  // The 0 for other types looks the same as a zero bit, so a caller that must tell them apart has
  // to test the type itself.
  if (ws.u8(blk + ac::atype) != T_BOOL) return 0;
  return ftcint(blk, ws);
}

int stuff_value(Ws& ws) {
  const wsoff z = argz;
  const wsoff o = arg_object(z, ws);
  const uint8_t type = ws.u8(z + ac::atype);
  if (type == T_BOOL) {
    uint16_t left = ws.u16(z + ac::abitn);
    uint32_t word = ws.u32(z + ac::abitw);
    if (left == 0) {
      left = 32;
      word = 0;
    }
    // Bits enter at the low end, so after 32 stores the first one has reached the top, the order
    // xopfbt reads.
    word = word << 1 | (ws.u32(regZ + 2) != 0 ? 1u : 0u);
    --left;
    const uint32_t cur = ws.u32(z + ac::acur);
    if (left == 0) {
      ws.w32(o + cur, word);
      ws.w32(z + ac::acur, cur + ws.u32(z + ac::astride));
    }
    ws.w32(z + ac::abitw, word);
    ws.w16(z + ac::abitn, left);
    const uint32_t count = ws.u32(z + ac::acount) - 1;
    ws.w32(z + ac::acount, count);
    if (count != 0) return SV_MORE;
    // Storing 1 0 1 1 0 leaves word 10110 with left = 27; the shift gives 0xB0000000. A count that
    // is a multiple of 32 was already written above, and its left is 0 here.
    if (left != 0) ws.w32(o + cur, word << left);  // the last word, left-aligned
    return SV_LAST;
  }
  const uint32_t cur = ws.u32(z + ac::acur);
  const flt80 v = load80(ws, regZ);
  switch (type) {
    case T_INT: {
      int32_t n;
      // Returning before the store leaves the cursor and the count as they were.
      if (!fltint(v, n)) return SV_NOT_INT;
      ws.at<int32_t>(o + cur) = n;
      break;
    }
    case T_FLT: ws.at<double>(o + cur) = dblflt(v, ws) + 0.0; break;  // never a negative zero
    default: ws.w8(o + cur, ws.u8(regZ)); break;
  }
  ws.w32(z + ac::acur, cur + ws.u32(z + ac::astride));
  const uint32_t count = ws.u32(z + ac::acount) - 1;
  ws.w32(z + ac::acount, count);
  return count == 0 ? SV_LAST : SV_MORE;
}

int xoprsl(uint32_t& flags, Ws& ws) {
  const int rc = stuff_value(ws);
  if (rc != SV_NOT_INT) return rc;
  flags = xoproe(ws);
  return SV_NOT_INT;
}

void rewind_arg(wsoff blk, Ws& ws) {
  if (ws.u8(blk + ac::aflags) & AF_POSITIONED) return;
  ws.w32(blk + ac::acur, ws.u32(blk + ac::astart));
  // Drops a partly used bit word; otherwise a boolean argument would go on from the middle of the
  // old word after the rewind.
  ws.w16(blk + ac::abitn, 0);
}

uint32_t xoproe(Ws& ws) {
  // With this bit set xoprfs picks T_FLT, whose store in stuff_value cannot return SV_NOT_INT, so
  // a redo that uses the returned flags does not come back here for the same reason.
  ws[opflags] |= 0x10u;
  const wsoff top = ws[stktop];
  // The result is freed while its entry is still on the stack, since its offset is read from that
  // entry.
  mgarb(ent_value(ws, top), ws);
  ws[stktop] = top + ent::SIZE;
  rewind_arg(argl, ws);
  rewind_arg(argr, ws);
  return ws[opflags];
}

uint8_t xoprfs(uint32_t& word, uint32_t flags, Ws& ws) {
  // The order matters: the redo bit 0x10 overrides 0x04, so a redo is in floating point even where
  // a boolean result was asked for.
  if (flags & 0x10) return T_FLT;
  if (flags & 0x04) return T_BOOL;
  const uint8_t lt = ws.u8(argl + ac::atype);
  const uint8_t t = uint8_t(lt | ws.u8(argr + ac::atype));
  word = (word & ~0xffu) | uint8_t(t - 7);
  // An or is never smaller than either operand, so this holds only when both argument types are at
  // most T_INT.
  if (t <= T_INT) return T_INT;
  // With flag 0x80, a left type of 0, as in a monadic call, gives an integer result even when the
  // right type is above T_INT.
  if ((flags & 0x80) && lt == 0) return T_INT;
  return T_FLT;
}

uint8_t result_type(uint32_t flags, wsoff donor, Ws& ws) {
  // Tested before any flag, so a nested donor gives a nested result even during a redo.
  if (ws.u8(donor + ac::atype) == T_NEST) return T_NEST;
  uint32_t word = 0;
  return xoprfs(word, flags, ws);
}

uint32_t xoprfx(uint32_t& type, uint32_t& extra, uint32_t flags, wsoff donor, wsoff& zdata,
                wsoff& donorobj, Ws& ws) {
  type = result_type(flags, donor, ws);
  extra = 0;
  // A pinned donor counts as one scalar item whatever its own shape: rank 0, count 1 and no
  // dimensions copied.
  const bool pinned = ws.u8(donor + ac::aflags) & AF_PINNED;
  const uint32_t rank = pinned ? 0 : arg_rank(donor, ws);
  const uint32_t count = pinned ? 1 : ws.u32(donor + ac::acount);
  // stuff_value starts a fresh word when no bits are left, so this keeps bits of an earlier result
  // out of the new one.
  ws.w16(argz + ac::abitn, 0);
  const wsoff dims = oprslt(count, 4 * rank, uint8_t(type), 0, ws);
  donorobj = arg_object(donor, ws);  // after the allocation, which may compact
  for (uint32_t i = 0; i < rank; ++i) ws.w32(dims + 4 * i, obj_dim(ws, donorobj, i));
  zdata = dims + 4 * rank;
  return 4 * rank;
}

wsoff xdy_shape(Ws& ws) {
  const uint8_t lf = ws.u8(argl + ac::aflags), rf = ws.u8(argr + ac::aflags);
  if (!(lf & AF_SINGLE) && !(rf & AF_SINGLE)) {
    const wsoff lo = arg_object(argl, ws), ro = arg_object(argr, ws);
    const uint32_t rank = obj_rank(ws, lo);
    // The rank comparison comes first, both to report RANK ERROR ahead of LENGTH ERROR and to keep
    // the loop within the dimensions of both objects.
    if (rank != obj_rank(ws, ro)) ranker(ws);
    for (uint32_t i = 0; i < rank; ++i)
      if (obj_dim(ws, lo, i) != obj_dim(ws, ro, i)) lener(ws);
    return argr;
  }
  // At least one side is a single here. A single on the right normally gives way to the left's
  // shape, but between two unpinned singles the higher rank wins: a scalar with a one-element
  // vector takes the vector's shape, and equal ranks take the left's.
  if ((rf & AF_SINGLE) && !(lf & AF_PINNED)) {
    if ((lf & AF_SINGLE) && !(rf & AF_PINNED) && arg_rank(argr, ws) > arg_rank(argl, ws))
      return argr;
    return argl;
  }
  // Reached when only the left is a single, or when the left is pinned and so cannot give the
  // shape.
  return argr;
}

}  // namespace zolt
