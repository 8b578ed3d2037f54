// Operator frames and continuations: pushing frames, links, operand
// functions and argument elements, the continuation dispatch, and the
// finishing step that assembles an operator's result.
#include "interp/scalar/opframe.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/each.h"
#include "interp/scalar/product.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/qnd68k.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"
#include "interp/structural/selspec.h"
#include "interp/sysfn/wi_events.h"

namespace zolt {

using namespace wsf;

namespace {

// The saved places of one side's argument-control block in a frame.
struct SideSlots {
  // Each member is an offset from the frame base F, not a value, so one copy of the
  // element-fetching code serves both sides.
  wsoff slot, cur, stride, bitw, bitn, flags;
};
constexpr SideSlots kRight{opf::rslot, opf::rcur, opf::rstride, opf::rbitw, opf::rbitn, opf::rflags};
constexpr SideSlots kLeft{opf::lslot, opf::lcur, opf::lstride, opf::lbitw, opf::lbitn, opf::lflags};

// The six saved values of an argument-control block in the order they are
// pushed (the slot last, lowest).
void block_values(wsoff blk, uint32_t* v, const Ws& ws) {
  // The bit count takes the low 16 bits and the flags the byte above them, so the one control
  // value is read back as a 16-bit field at F+50 and a byte at F+52.
  v[0] = uint32_t(ws.u16(blk + ac::abitn)) | uint32_t(ws.u8(blk + ac::aflags)) << 16;
  v[1] = ws.u32(blk + ac::abitw);
  v[2] = ws.u32(blk + ac::astride);
  v[3] = ws.u32(blk + ac::astart);
  v[4] = ws.u32(blk + ac::acur);
  v[5] = ws.u32(blk + ac::aslot);
}

// A new value entry owning a scalar of the argument's simple type; returns
// the scalar's data offset.
wsoff new_scalar(uint8_t type, Ws& ws) {
  const uint8_t saved = ws[eflags];
  ws[eflags] = uint8_t(saved & ~0x01);  // on the heap, owned by a stack entry
  const wsoff data = oprslt(1, 0, type, 0, ws);
  ws[eflags] = saved;
  return data;
}

// A new value entry owning a copy of the item object at `item` (header and
// body; the owner word is the entry's).
void push_item_copy(wsoff slot, uint32_t item_off, Ws& ws) {
  // The size is read before anything is allocated and stays valid if the object moves. It includes
  // the 8 header bytes, hence size - 8 for both the allocation and the copy.
  const uint32_t size = obj_size(ws, ws.u32(slot) + item_off);
  const wsoff e = push_entry(0, 0, 0, ws);
  const wsoff o = getspc(size - 8, ws);
  const wsoff item = ws.u32(slot) + item_off;  // the allocation may have moved it
  std::memmove(ws.p(o + 8), ws.p(item + 8), size - 8);
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, o);
  set_owner(ws, o, e, OWN_STACK);
}

// Cursors are offsets from the start of the argument object, not workspace addresses, so they
// survive a move of the object between two operand calls. The object's own offset is read again
// through the slot each time.
void get_next(wsoff F, const SideSlots& s, Ws& ws) {
  const wsoff slot = ws.u32(F + s.slot);
  const uint8_t type = obj_type(ws, ws.u32(slot));
  const uint32_t cur = ws.u32(F + s.cur);
  const uint32_t stride = ws.u32(F + s.stride);
  if (type == T_NEST) {
    // The cursor points at a word of the nested array's item table, and that word holds the item's
    // offset from the start of the same array.
    push_item_copy(slot, ws.u32(ws.u32(slot) + cur), ws);
    ws.w32(F + s.cur, cur + stride);
    return;
  }
  const wsoff data = new_scalar(type, ws);
  const wsoff o = ws.u32(slot);  // after the allocation
  if (type == T_BOOL) {
    uint32_t word = ws.u32(F + s.bitw);
    uint16_t left = ws.u16(F + s.bitn);
    // Bits are taken from the top of a saved word. At 0 bits left the next word is loaded and the
    // cursor moves 4 bytes, whatever the stride; after one element 31 bits remain, and the element
    // after the 32nd loads again.
    if (left == 0) {
      word = ws.u32(o + cur);
      ws.w32(F + s.cur, cur + 4);
      left = 32;
    }
    ws.w32(data, word & 0x80000000u);
    // With AF_SINGLE the word is neither shifted nor counted down, so the same bit is delivered to
    // every application and the cursor stays put after the first load.
    if (!(ws.u8(F + s.flags) & AF_SINGLE)) {
      word <<= 1;
      --left;
    }
    ws.w32(F + s.bitw, word);
    ws.w16(F + s.bitn, left);
    return;
  }
  std::memmove(ws.p(data), ws.p(o + cur), get_inc(type));
  ws.w32(F + s.cur, cur + stride);
}

}  // namespace

// The last value pushed lies lowest, so v[16 - k] has its value at F + 6k + 2: the code v[16] at
// F+2, the completed counter v[14] at F+14, the right block's slot v[13] at F+20. A change of this
// order must be matched in the opf offsets.
wsoff stack_opctl(uint32_t code, uint32_t count, uint32_t slot, Ws& ws) {
  // The frame's entries in the order pushed: two slots, the left block's
  // saved values, the right block's, then 0, the count and the code.
  uint32_t v[17];
  v[0] = v[1] = slot;
  block_values(argl, v + 2, ws);
  block_values(argr, v + 8, ws);
  v[14] = 0;
  v[15] = count;
  v[16] = code;
  return push_entries(kControlClass, v, ws);
}

wsoff stack_table_ptr(uint32_t value, Ws& ws) { return push_entry(kControlClass, 0, value, ws); }

int stack_fn(wsoff F, wsoff& slot_a, Ws& ws) {
  const wsoff e = push_entry(0, 0, 0, ws);
  const wsoff fn = F + opf::fn;
  slot_a = 0;
  if ((ent_class(ws, fn) & 0x7f) != SC_DERIVED) {
    // A primitive or defined function: the operator's marks are its own, the
    // operand is the function alone.
    set_entry(ws, e, uint8_t(ent_class(ws, fn) & 0x7f), 0, ent_value(ws, fn));
    return 1;
  }
  // The operand of a derived function is found through slot A of its record. An EMBEDDED slot A
  // means the operand is itself a derived record stored inside this one, at the given offset, and
  // only that inner record is copied; otherwise the whole record is.
  wsoff rec = find_ws_entry(fn, ws);
  const bool embedded = ws.u8(rec + dfr::a + dfr::cls) == dfr::EMBEDDED;
  const uint32_t size = obj_size(ws, embedded ? rec + ws.u32(rec + dfr::a + dfr::value) : rec);
  const wsoff o = getspc(size - 8, ws);
  rec = find_ws_entry(fn, ws);  // the allocation may have moved it
  const wsoff src = embedded ? rec + ws.u32(rec + dfr::a + dfr::value) : rec;
  std::memmove(ws.p(o + 8), ws.p(src + 8), size - 8);
  // Slot A's flags belong to the operand, so they move to the new entry. In a whole-record copy
  // they are cleared in slot A, leaving them in one place only.
  const uint8_t flags = ws.u8(rec + dfr::a + dfr::flags);
  if (!embedded) ws.w8(o + dfr::a + dfr::flags, 0);
  slot_a = o + dfr::a;
  set_entry(ws, e, kDerivedOwned, flags, o);
  set_owner(ws, o, e, OWN_STACK);
  return embedded ? 0 : 1;
}

void get_next_right(wsoff F, Ws& ws) { get_next(F, kRight, ws); }
void get_next_left(wsoff F, Ws& ws) { get_next(F, kLeft, ws); }

// Works from the index alone and changes no saved cursor, so it can be mixed freely with
// get_next_right and get_next_left.
void stack_nth(wsoff slot, uint32_t i, Ws& ws) {
  const wsoff o0 = ws.u32(slot);
  const uint8_t type = obj_type(ws, o0);
  const uint32_t start = obj::dims + 4 * obj_rank(ws, o0);
  if (type == T_NEST) {
    push_item_copy(slot, ws.u32(o0 + start + 4 * i), ws);
    return;
  }
  const wsoff data = new_scalar(type, ws);
  const wsoff o = ws.u32(slot);
  if (type == T_BOOL) {
    // For i = 37 this reads word 1 and shifts it right by 31 - 5 = 26, bringing the sixth bit from
    // the top down to bit 0.
    const uint32_t word = ws.u32(o + start + 4 * (i / 32));
    ws.w32(data, (word >> (31 - i % 32)) & 1 ? 0x80000000u : 0u);
    return;
  }
  const uint32_t inc = get_inc(type);
  std::memmove(ws.p(data), ws.p(o + start + uint64_t(i) * inc), inc);
}

void stack_nth_right(wsoff F, uint32_t i, Ws& ws) { stack_nth(ws.u32(F + opf::rslot), i, ws); }

void make_entry_private(wsoff e, Ws& ws) {
  const uint8_t c = ent_class(ws, e);
  // An entry that owns its object is already private, and classes other than a value or a bound
  // left argument are left as they are. A converted entry becomes a plain SC_VALUE with its flags
  // kept.
  if (c & ent::OWNS) return;
  if ((c & 0x7f) != SC_VALUE && (c & 0x7f) != SC_BOUNDLEFT) return;
  const wsoff src = find_ws_entry(e, ws);
  const uint32_t size = obj_size(ws, src);
  const wsoff o = getspc(size - 8, ws);
  const wsoff from = find_ws_entry(e, ws);
  std::memmove(ws.p(o + 8), ws.p(from + 8), size - 8);
  set_entry(ws, e, ent::OWNS | SC_VALUE, ent_flags(ws, e), o);
  set_owner(ws, o, e, OWN_STACK);
}

wsoff stack_op_result(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff link = top + ent::SIZE;
  // F must be read before the next step, which overwrites the link with the result. Since the
  // result takes the link's place, successive results end up at F-6, F-12 and so on.
  const wsoff F = ent_value(ws, link);
  std::memcpy(ws.p(link), ws.p(top), ent::SIZE);
  ws[stktop] = link;
  if (ws.u8(link) & ent::OWNS) {
    // The object's owner word must name the entry's new place. A value of 0 means the call gave no
    // result, so there is no object to update.
    if (ent_value(ws, link) != 0) set_owner(ws, ent_value(ws, link), link, OWN_STACK);
  } else {
    // The finishing step treats an entry's value as an object offset and frees that object, so a
    // reference to a named value must become an owned copy first.
    make_entry_private(link, ws);
  }
  return F;
}

int x_do_next_opr(Ws& ws) {
  // This only looks at the link, one entry above the result; nothing is popped before the
  // continuation runs.
  const wsoff link = ws[stktop] + ent::SIZE;
  const wsoff F = ent_value(ws, link);
  switch (ws.u32(F + opf::code)) {
    case OC_EACH_MON: return each_mon_return(ws);
    case OC_EACH_DY: return each_dy_return(ws);
    case OC_OUTER: return outer_return(ws);
    case OC_REDUCE: return reduce_return(ws);
    case OC_SCAN: return scan_return(ws);
    case OC_INNER1: return inner1_return(ws);
    case OC_INNER2: return inner2_return(ws);
    case OC_INNER3: return inner3_return(ws);
    case OC_EACH_MON_EMPTY: return each_mon_empret(ws);
    case OC_EACH_DY_EMPTY: return each_dy_empret(ws);
    case OC_IDENTITY: return makei_return(ws);
    case OC_ENLIST: return make_enlist_return(ws);
    case OC_WE: return sfwe_return(ws);
    default: syserr(ws);
  }
}

// Walks from the last result to the first and stops at the first entry without an object. Simple
// scalars combine to the highest type number, so integers with one float give float; a non-scalar,
// a nested item or a mix of characters and numbers gives nested. With n = 0 the type stays 0,
// which the caller must replace.
ResultKind examine_result(wsoff F, uint32_t n, Ws& ws) {
  ResultKind k;
  for (uint32_t i = n; i >= 1; --i) {
    const wsoff e = F - ent::SIZE * i;
    const wsoff o = ent_value(ws, e);
    if (o == 0) {
      k.any = false;
      return k;
    }
    // Summed before the type tests, so the total covers all n results even once the type is known
    // to be nested.
    k.size += obj_size(ws, o);
    const uint8_t t = obj_type(ws, o);
    const bool scalar = obj_rank(ws, o) == 0;
    const bool simple = t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR;
    if (i == n) {
      k.type = scalar && simple ? t : uint8_t(T_NEST);
      continue;
    }
    if (k.type == T_NEST) continue;
    if (!scalar || !simple || (t == T_CHR) != (k.type == T_CHR))
      k.type = T_NEST;
    else if (t > k.type)
      k.type = t;
  }
  return k;
}

int operator_nothing(wsoff F, uint32_t n, Ws& ws) {
  for (uint32_t i = 1; i <= n; ++i) {
    const wsoff e = F - ent::SIZE * i;
    if (ent_class(ws, e) & ent::OWNS) mgarb(ent_value(ws, e), ws);
  }
  // The result goes into the frame's highest entry, next to the call's own entries. Raising the
  // stack top to it drops the frame and the element results together.
  const wsoff at = F + opf::slot2 - 2;  // F+96
  set_entry(ws, at, ent::OWNS | SC_VALUE, 1, 0);
  ws[stktop] = at;
  return PS_CALLDONE;
}

namespace {

// The simple scalars that the applications left (the entries below the
// frame, the first lowest) into the integer, float or character result, each
// converted as movez converts it, and freed in the same order.
void copy_scalars(uint8_t type, wsoff F, uint32_t n, Ws& ws) {
  // The result block is read once and written back after the loop, advanced as a whole: with
  // stride 8 and n = 3 the cursor grows by 24 and the remaining count falls by 3.
  const uint32_t stride = ws.u32(argz + ac::astride);
  const uint32_t cur = ws.u32(argz + ac::acur);
  const uint32_t left = ws.u32(argz + ac::acount);
  if (left < n) lsyserr(ws);
  wsoff dst = arg_object(argz, ws) + cur;
  for (uint32_t i = 1; i <= n; ++i, dst += stride) {
    const wsoff e = F - ent::SIZE * i;
    const wsoff o = ent_value(ws, e);
    const wsoff d = o + obj::dims;
    switch (obj_type(ws, o)) {
      case T_BOOL: {
        // A boolean scalar keeps its value in bit 31 of its data word.
        const uint32_t bit = ws.u32(d) >> 31;
        if (type == T_INT)
          ws.w32(dst, bit);
        else
          ws.at<double>(dst) = bit ? 1.0 : 0.0;
        break;
      }
      case T_INT:
        if (type == T_INT)
          ws.w32(dst, ws.u32(d));
        else
          ws.at<double>(dst) = double(ws.at<int32_t>(d));
        break;
      // A float scalar occurs only when the result is float too, because examine_result raises the
      // combined type to the highest one found.
      case T_FLT: std::memmove(ws.p(dst), ws.p(d), 8); break;
      default: ws.w8(dst, ws.u8(d)); break;  // a character
    }
    mgarb(o, ws);
    set_entry(ws, e, 0, 0, 0);
  }
  ws.w32(argz + ac::acur, cur + n * stride);
  ws.w32(argz + ac::acount, left - n);
  ws[lwork] = 0;
}

}  // namespace

void operator_copy(uint8_t type, wsoff F, uint32_t n, Ws& ws) {
  if (n == 0) {
    // The prototype left by the empty path, under the result just allocated.
    const wsoff e = F - ent::SIZE;
    // The result was just pushed on top. Without a prototype it sits at F-6 itself and there is
    // nothing to move; with one, the prototype is at F-6 and the result at F-12, below it.
    if (ws[stktop] >= e) return;
    const wsoff src = ent_value(ws, e);
    if (type == T_NEST) {
      const wsoff base = arg_object(argz, ws);
      const uint32_t size = obj_size(ws, src);
      // abitw serves here as the offset where the next item body goes. The prototype is appended
      // there, but no item-table word is written, as the result has no elements.
      const uint32_t at = ws.u32(argz + ac::abitw);
      std::memmove(ws.p(base + at), ws.p(src), size);
      ws.w8(base + at + obj::state, 0);  // an embedded item has no owner
      ws.w32(argz + ac::abitw, at + size);
    }
    mgarb(src, ws);
    set_entry(ws, e, 0, 0, 0);
    return;
  }
  if (type != T_NEST) {
    check_attention(ws);
    // Booleans are excluded because their results are packed as bits, while copy_scalars writes
    // whole elements at a fixed stride.
    if (fast_paths.call && type != T_BOOL) {
      copy_scalars(type, F, n, ws);
      return;
    }
    for (uint32_t i = 1; i <= n; ++i) {
      const wsoff e = F - ent::SIZE * i;
      ws[lwork] = ent_value(ws, e);
      // As in get_next, 0 bits left means no boolean word is loaded, so no bits of the previous
      // result are carried over.
      ws.w16(argl + ac::abitn, 0);
      xopafx_nest(AM_NOTEST, argl, lwork.off, ws);
      movez(1, argl, ws);
      mgarb(ent_value(ws, e), ws);
      set_entry(ws, e, 0, 0, 0);
    }
    ws[lwork] = 0;
    return;
  }
  for (uint32_t i = 1; i <= n; ++i) {
    const wsoff e = F - ent::SIZE * i;
    // Item bodies are laid end to end and their offsets from the result's start go into the item
    // table. Items of 24 and 32 bytes starting at offset p land at p and p + 24, leaving abitw at
    // p + 56. The room for them is the total size that examine_result returned.
    const wsoff base = arg_object(argz, ws);
    const wsoff src = ent_value(ws, e);
    const uint32_t size = obj_size(ws, src);
    const uint32_t at = ws.u32(argz + ac::abitw);
    std::memmove(ws.p(base + at), ws.p(src), size);
    ws.w8(base + at + obj::state, 0);  // an embedded item has no owner
    ws.w32(base + ws.u32(argz + ac::acur), at);
    ws.w32(argz + ac::acur, ws.u32(argz + ac::acur) + 4);
    ws.w32(argz + ac::abitw, at + size);
    mgarb(src, ws);
    set_entry(ws, e, 0, 0, 0);
  }
}

int operator_done(wsoff F, Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff at = F + opf::slot2 - 2;  // F+96
  std::memmove(ws.p(at), ws.p(top), ent::SIZE);
  // The entry has moved, so the owner word of its object must follow; an entry without an object
  // has none.
  if ((ws.u8(at) & ent::OWNS) && ent_value(ws, at) != 0) set_owner(ws, ent_value(ws, at), at, OWN_STACK);
  ws[stktop] = at;
  return PS_CALLDONE;
}

int operator_finish_shape(wsoff F, uint32_t n, const uint32_t* dims, uint32_t rank, Ws& ws) {
  // With no elements the stack top is F itself unless the empty path left a prototype at F-6. That
  // prototype is then examined as if it were one result, to give the empty result its type.
  const bool proto = n == 0 && ws[stktop] <= F - ent::SIZE;
  const ResultKind k = examine_result(F, n == 0 ? (proto ? 1 : 0) : n, ws);
  if (!k.any) return operator_nothing(F, proto ? 1 : n, ws);
  uint8_t type = k.type;
  if (type == 0) type = T_INT;  // an empty result without prototype
  // Extra room is needed only for nested results, whose items are stored whole after the item
  // table; simple scalars go straight into the elements.
  const uint64_t extra = type == T_NEST ? k.size : 0;
  const wsoff d = oprslt(n, 4 * rank, type, extra, ws);
  // The allocation takes only the length of the shape, so the dimensions are filled in here. Their
  // product must equal n.
  for (uint32_t i = 0; i < rank; ++i) ws.w32(d + 4 * i, dims[i]);
  operator_copy(type, F, n, ws);
  return operator_done(F, ws);
}

int operator_finish(wsoff F, uint32_t n, wsoff shape_slot, Ws& ws) {
  const wsoff o = ws.u32(shape_slot);
  const uint32_t rank = obj_rank(ws, o);
  uint32_t dims[64];
  if (rank > 64) syserr(ws);
  // The shape is copied out of the workspace first, because allocating the result may move the
  // object it comes from. The rank check above keeps the copy within the 64 places of the array.
  for (uint32_t i = 0; i < rank; ++i) dims[i] = obj_dim(ws, o, i);
  return operator_finish_shape(F, n, dims, rank, ws);
}

}  // namespace zolt
