// Heap allocation, freeing and compaction; the nesting area; the pending
// temporary.
#include "interp/kernel/heap.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

namespace {

// Waits for room: true once `fits` holds, compacting while there is garbage;
// WS FULL when there is none left.
template <class Fits>
void make_room(Fits fits, Ws& ws) {
  while (!fits()) {
    if (ws[garbage] == 0) xwsfll(ws);
    force_gcol(ws);
  }
}

// Lays an object of the given size word at the heap top, owned by the
// token register.
wsoff alloc_top(uint64_t size, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  wsoff o = ws[heaptop];
  // Where the gap passes any reserve the task's own need not be read.
  if (uint64_t(ws[stktop]) <= uint64_t(o) + size + 100 + kMaxWsReserve) {
    const uint64_t room = size + 100 + ws_reserve(ws_);
    make_room([&] { return uint64_t(ws_[stktop]) > uint64_t(ws_[heaptop]) + room; }, ws_);
    o = ws[heaptop];
  }
  return lay_object(o, size, ws);
}

wsoff alloc_nest(uint64_t size, Ws& ws) {
  if (!(uint64_t(ws[nestlo]) + size + 100 < uint64_t(ws[nesthi]))) xwsfll(ws);
  wsoff o = ws[nestlo];
  ws.w32(o + obj::size, uint32_t(size));
  ws[nestlo] = uint32_t(o + size);
  return o;
}

}  // namespace

wsoff getspc_room(uint64_t size, Ws& ws) { return alloc_top(size, ws); }
wsoff getspc_clean(uint64_t n, Ws& ws) { return getspc(n, ws); }
wsoff getspc_nest(uint64_t n, Ws& ws) { return alloc_nest(objsize_for(n), ws); }

namespace {

// The general way of oprslt_common, apart so that its usual case below is
// a short leaf.
[[gnu::noinline]] wsoff oprslt_general(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws_);

}  // namespace

wsoff oprslt_common(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  // The usual result: simple, of modest size, on the execution stack, with
  // room at the heap top without compaction. The same fields written as
  // below, in fewer steps.
  if (!(ws[eflags] & 0x01) && uint64_t(c) <= 0xFFFFFF && (t == T_CHR || t == T_INT || t == T_BOOL || t == T_FLT)) {
    const uint64_t uc = uint64_t(c);
    const uint32_t elsize = t == T_CHR ? 1 : t == T_FLT ? 8 : 4;
    const uint64_t data = t == T_BOOL ? (uc == 0 ? 0 : 4 * ((uc - 1) / 32 + 1)) : uc * elsize;
    const uint64_t size = (uint64_t(r4) + data + 15) & ~uint64_t(3);
    const wsoff entry = ws[stktop] - ent::SIZE;
    const wsoff o = ws[heaptop];
    if (room_above(entry, uint64_t(o) + size + 100, ws))
      return lay_result(uint32_t(c), r4, t, elsize, uint32_t(size), entry, o, ws);
  }
  return oprslt_general(c, r4, t, extra, ws_);
}

namespace {

wsoff oprslt_general(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  const wsoff z = argz;
  ws.w16(z + ac::abitn, 0);
  wsoff entry = 0;
  if (!(ws[eflags] & 0x01)) {
    entry = ws[stktop] - ent::SIZE;
    ws[stktop] = entry;
    set_entry(ws, entry, 0, 0, 0);
  }
  ws.w8(z + ac::atype, t);
  ws.w32(z + ac::acount, uint32_t(c));
  ws[rsltcnt] = uint32_t(c);

  if (c < 0) xwsfll(ws_);
  const uint64_t uc = uint64_t(c);
  uint64_t data;
  uint32_t elsize;
  switch (t) {
    case T_BOOL:
      data = uc == 0 ? 0 : 4 * ((uc - 1) / 32 + 1);
      elsize = 4;
      break;
    case T_INT:
    case T_PROG:
      if (uc > 0x1FFFFFFE) xwsfll(ws_);
      data = 4 * uc;
      elsize = 4;
      break;
    case T_NEST:
      if (uc > 0x1FFFFFFE) xwsfll(ws_);
      data = 4 * uc + extra;
      elsize = 4;
      break;
    case T_FLT:
      if (uc > 0xFFFFFFE) xwsfll(ws_);
      data = 8 * uc;
      elsize = 8;
      break;
    case T_CHR:
      data = uc;
      elsize = 1;
      break;
    case T_16:
      if (uc > 0x7FFFFFE) xwsfll(ws_);
      data = 16 * uc;
      elsize = 16;
      break;
    default:
      error_et(E_NONCE, 2, 4, ws_);
  }
  ws.w32(z + ac::astride, elsize);
  ws.w32(z + ac::acur, 12 + r4);
  const uint64_t size = (uint64_t(r4) + data + 15) & ~uint64_t(3);
  if (size > 0xFFFFFFF0u) xwsfll(ws_);

  wsoff o;
  if (ws[eflags] & 0x01) {
    o = alloc_nest(size, ws_);
    ws.w32(z + ac::aown, o);
    ws.w32(z + ac::aslot, z + ac::aown);
  } else {
    o = alloc_top(size, ws_);
    set_entry(ws, entry, ent::OWNS | SC_VALUE, 0, o);
    set_owner(ws, o, entry, OWN_STACK);
    ws.w32(z + ac::aslot, entry + ent::value);
  }
  ws.w8(o + obj::type, t);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, uint16_t(r4));
  if (t == T_NEST) ws.w32(z + ac::abitw, uint32_t(uc * 4 + 12 + r4));
  return o + obj::dims;
}

}  // namespace

wsoff oprslt(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws) {
  return oprslt_common(c, r4, t, extra, ws);
}
wsoff oprslt_clean(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws) {
  return oprslt_common(c, r4, t, extra, ws);
}

void freed_twice(Ws& ws) { syserr(ws); }

void freed_line(wsoff o, Ws& ws) {
  ++line_frees;
  clnlin(o, ws);
}

void compact_heap(Ws& ws) {
  int64_t g = ws[garbage];
  ws[garbage] = 0;
  wsoff src = ws[lowfree];
  ws[lowfree] = 0;
  wsoff dst = src;
  const wsoff top = ws[heaptop];
  while (src != top) {
    if (src > top) syserr(ws);
    uint32_t size = obj_size(ws, src);
    uint8_t st = ws.u8(src + obj::state);
    if (size < 8 || (size & 3)) syserr(ws);
    if (st & obj::FREE) {
      // A run of free objects (most of what a compaction walks) is passed
      // in a loop of its own, each checked as above; the first object not
      // free, or the end, goes back to the outer loop.
      const Ws w = ws;  // its base stays in a register
      int64_t freed = 0;
      for (;;) {
        src += size + 4;
        freed += int64_t(size) + 4;
        if (src >= top) break;
        size = obj_size(w, src);
        if (size < 8 || (size & 3)) syserr(ws);
        if (!(w.u8(src + obj::state) & obj::FREE)) break;
      }
      g -= freed;
      continue;
    }
    wsoff owner = ws.u32(src - 4);
    uint8_t kind = st & obj::KIND_MASK;
    if (kind != OWN_WORD && kind != OWN_STACK && kind != OWN_SYM && kind != OWN_OBJ) syserr(ws);
    wsoff slot = owner_slot(owner, kind);
    // A damaged owner word is an inconsistency like any other, not a read
    // outside the block.
    if (uint64_t(slot) + 4 > ws.size() || ws.u32(slot) != src) syserr(ws);
    if (dst != src) {
      ws.w32(dst - 4, owner);
      std::memmove(ws.p(dst), ws.p(src), size);
      ws.w32(dst + size, 0);
    }
    ws.w32(slot, dst);
    if ((ws.u8(dst + obj::flags) & obj::F_SYMLINE) && ws.u32(dst + 8) != 0)
      ws.w32(ws.u32(dst + 8) - 4, dst);
    src += size + 4;
    dst += size + 4;
  }
  if (g != 0) syserr(ws);
  ws[heaptop] = dst;
  ++heap_moves;
}

void force_gcol(Ws& ws) {
  int32_t lim = ws[garblim];
  ws[garblim] = 0;
  gcol(ws);
  ws[garblim] = lim;
}

// compact_early once the garbage has passed kEarlyGarbage.
void compact_early_past(Ws& ws) {
  const uint32_t g = ws[garbage];
  // The live bytes that compaction moves: everything above the lowest hole
  // that is not garbage. Worth it while that is small beside what it frees.
  const uint64_t span = uint64_t(ws[heaptop]) - ws[lowfree];
  if (span - g > g / 2) return;
  force_gcol(ws);
}

void set_uncollected_garbage_limit(Ws& ws) {
  ws[garblim] = int32_t(uint32_t(ws[stktop] - ws[heaptop]) / 100);
}

wsoff kill_dead_man(Ws& ws) {
  wsoff o = ws[deadman];
  ws[deadman] = 0;
  mgarb(o, ws);
  return o;
}

void clnlin(wsoff o, Ws& ws) {
  uint16_t label = ws.u16(o + tl::label);
  if (label != 0) clnus2(symentry(label) - symtab, ws);
  wsoff pos = o + tl::body;
  const wsoff end = o + obj_size(ws, o);
  while (pos + 2 <= end) {
    uint32_t field;
    uint32_t len = stmt_length(pos, field, ws);
    if (len == 0) break;
    wsoff first = pos + field + 1;  // just past the start code
    wsoff cur = pos + len;
    if (cur > end || first > cur) syserr(ws);
    while (cur > first) {
      uint8_t b = ws.u8(cur - 1);
      if ((b & 1) == 0) {
        uint16_t ref = be16(ws.p(cur - 2));
        clnus2(symentry(ref) - symtab, ws);
        cur -= 2;
      } else {
        cur = skpsl2(b, cur - 1, ws);
      }
    }
    pos += len;
  }
}

void clnuse(uint16_t ref, wsoff symbase, Ws& ws) { clnus2(symbase + 8u * ref - symtab, ws); }

wsoff get_ws_buffer(uint32_t& len, Ws& ws) {
  clrkil(ws);
  gcol(ws);
  int64_t l = int64_t(ws[stktop]) - (int64_t(ws[heaptop]) + 16);
  len = l > 0 ? uint32_t(l) : 0;
  return ws[heaptop] + 16;
}

wsoff create_temp(uint64_t n, Ws& ws) {
  wsoff e = push_entry(0, 0, 0, ws);
  wsoff o = getspc(n, ws);
  e = ws[stktop];
  set_entry(ws, e, ent::OWNS | SC_VALUE, 2, o);
  set_owner(ws, o, e, OWN_STACK);
  return e + ent::value;
}

int ckwsf2(wsoff p, Ws& ws) { return uint64_t(p) + 50 < ws[lnametop] ? 1 : 0; }
int ckwsfl(wsoff p, Ws& ws) {
  ws.w16(p, 0);
  return ckwsf2(p, ws);
}

void push_nest(uint32_t n, const uint8_t* src, Ws& ws) {
  if (!(int64_t(ws[nesthi]) - int64_t(n) > int64_t(ws[nestlo]))) xwsfll(ws);
  ws[nesthi] -= n;
  std::memcpy(ws.p(ws[nesthi]), src, n);
}

void pop_nest(uint32_t n, uint8_t* dst, Ws& ws) {
  std::memmove(dst, ws.p(ws[nesthi]), n);
  ws[nesthi] += n;
}

void push_left(Ws& ws) {
  push_nest(ac::SAVED, ws.p(argl), ws);
  push_nest(4, ws.p(lwork.off), ws);
}
void push_right(Ws& ws) {
  push_nest(ac::SAVED, ws.p(argr), ws);
  push_nest(4, ws.p(rwork.off), ws);
}
void push_result(Ws& ws) { push_nest(ac::SAVED, ws.p(argz), ws); }
void pop_left(Ws& ws) {
  pop_nest(4, ws.p(lwork.off), ws);
  pop_nest(ac::SAVED, ws.p(argl), ws);
}
void pop_right(Ws& ws) {
  pop_nest(4, ws.p(rwork.off), ws);
  pop_nest(ac::SAVED, ws.p(argr), ws);
}
void pop_result(Ws& ws) { pop_nest(ac::SAVED, ws.p(argz), ws); }

void make_stack_room(wsoff newtop, Ws& ws) {
  const int64_t room = 50 + int64_t(ws_reserve(ws));
  make_room([&] { return int64_t(newtop) > int64_t(ws[heaptop]) + room; }, ws);
}

wsoff push_entries(uint8_t cls, std::span<const uint32_t> values, Ws& ws_) {
  const Ws ws = ws_;  // its base stays in a register across the writes
  wsoff e = ws[stktop];
  const int64_t lowest = int64_t(e) - int64_t(ent::SIZE * values.size());
  if (lowest <= int64_t(ws[heaptop]) + 50 + int64_t(ws_reserve(ws))) {
    for (const uint32_t v : values) e = push_entry(cls, 0, v, ws_);
    return e;
  }
  for (const uint32_t v : values) {
    e -= ent::SIZE;
    set_entry(ws, e, cls, 0, v);
  }
  ws[stktop] = e;
  return e;
}

namespace {

// A stack entry at e, the new stack top (its room found).
wsoff place_entry(wsoff e, uint8_t cls, uint8_t flags, uint32_t value, const Ws ws) {
  ws[stktop] = e;
  set_entry(ws, e, cls, flags, value);
  if (cls & ent::OWNS) set_owner(ws, value, e, OWN_STACK);
  return e;
}

}  // namespace

wsoff push_entry_room(uint8_t cls, uint8_t flags, uint32_t value, Ws& ws) {
  const wsoff e = ws[stktop] - ent::SIZE;
  make_stack_room(e, ws);
  return place_entry(e, cls, flags, value, ws);
}

}  // namespace zolt
