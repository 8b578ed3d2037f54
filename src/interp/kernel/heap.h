// The workspace heap: allocation at the heap top, freeing by marking,
// compaction by sliding live objects down (each object's owner word names
// the one slot that refers to it), the nesting area and the pending
// temporary.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "interp/kernel/argctl.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// Size word of an object with n bytes of contents: header 8, rounded to 4.
inline uint64_t objsize_for(uint64_t n) { return (n + 11) & ~uint64_t(3); }

wsoff getspc_clean(uint64_t n, Ws& ws);
wsoff getspc_nest(uint64_t n, Ws& ws);

// Allocates a primitive's result (count c, rank x 4, type t, extra bytes for
// nested results) and returns the offset of its dimension words.
wsoff oprslt(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws);
wsoff oprslt_clean(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws);
wsoff oprslt_common(int64_t c, uint32_t r4, uint8_t t, uint64_t extra, Ws& ws);

// Frees the object o (none when 0): the heap top lowered where it lies at
// the top, else counted as garbage. Defined below.
inline void mgarb(wsoff o, Ws& ws);
// The compaction of gcol, when it is due.
void compact_heap(Ws& ws);
// Compacts the heap when its garbage passes the limit `garblim` (the test
// inline, as most calls find nothing to do). The limit is signed; the
// garbage is a byte count, which in a block of 2 GB or more may pass 2^31
// and must not then read as negative.
inline void gcol(Ws& ws) {
  if (ws[wsf::garbage] != 0 && int64_t(ws[wsf::garbage]) > int64_t(ws[wsf::garblim])) compact_heap(ws);
}
// Counts the compactions of this thread's workspaces: what is kept outside
// a workspace by an object's offset holds only while it is unchanged.
inline thread_local uint32_t heap_moves = 0;
void force_gcol(Ws& ws);
// Counts the token lines with symbol uses (a function's lines among them)
// freed by this thread: what is kept outside a workspace about a function's
// lines holds only while it and `heap_moves` are unchanged.
inline thread_local uint32_t line_frees = 0;

// mgarb's rare cases, out of line: an object freed twice (SYSTEM ERROR) and
// a function line freed (its names' uses released).
[[noreturn]] void freed_twice(Ws& ws);
void freed_line(wsoff o, Ws& ws);

// (Inline: every value's end passes here.)
inline void mgarb(wsoff o, Ws& ws_) {
  if (o == 0) return;
  const Ws ws = ws_;  // its base stays in a register across the writes
  const uint8_t st = ws.u8(o + obj::state);
  if (st & obj::FREE) freed_twice(ws_);
  ws.w8(o + obj::state, uint8_t(st | obj::FREE));
  const uint32_t size = obj_size(ws, o);
  if (uint64_t(o) + size + 4 == ws[wsf::heaptop]) {
    ws[wsf::heaptop] -= size + 4;
  } else {
    ws[wsf::garbage] += size + 4;
    if (ws[wsf::lowfree] == 0 || o <= ws[wsf::lowfree]) ws[wsf::lowfree] = o;
  }
  if (ws.u8(o + obj::flags) & obj::F_SYMLINE) freed_line(o, ws_);
}

// Compacts the heap ahead of need when the garbage made since the last
// compaction passes kEarlyGarbage bytes and little live data lies above it:
// a loop's allocations then stay in recently used memory instead of sweeping
// the whole workspace before the first compaction. Call only where no
// offset into the heap is held outside the workspace (between lines).
inline constexpr uint32_t kEarlyGarbage = 256 * 1024;
void compact_early_past(Ws& ws);
inline void compact_early(Ws& ws) {
  if (ws[wsf::garbage] >= kEarlyGarbage) compact_early_past(ws);
}
void set_uncollected_garbage_limit(Ws& ws);
wsoff kill_dead_man(Ws& ws);
void clnlin(wsoff o, Ws& ws);
void clnuse(uint16_t ref, wsoff symbase, Ws& ws);
// Lends the free gap as scratch: returns its offset (16 above the heap top)
// and its length.
wsoff get_ws_buffer(uint32_t& len, Ws& ws);
wsoff create_temp(uint64_t n, Ws& ws);
int ckwsfl(wsoff p, Ws& ws);
int ckwsf2(wsoff p, Ws& ws);

void push_nest(uint32_t n, const uint8_t* src, Ws& ws);
void pop_nest(uint32_t n, uint8_t* dst, Ws& ws);
// The save record of the nesting area: argl with lwork, argr with rwork,
// argz; popped in the reverse order of the pushes.
void push_left(Ws& ws);
void push_right(Ws& ws);
void push_result(Ws& ws);
void pop_left(Ws& ws);
void pop_right(Ws& ws);
void pop_result(Ws& ws);

// Pushes entries of class `cls` (without the owning bit) and no flags, one
// per value, the last lowest, as push_entry one by one would: the room is
// checked once for all where it is there, else entry by entry (compacting
// where push_entry would). Returns the lowest entry's offset.
wsoff push_entries(uint8_t cls, std::span<const uint32_t> values, Ws& ws);
// The room a task keeps back from its heap and stack (0 without a task, and
// while a line that must work in a full workspace runs), so that after a
// WS FULL the report, → , closing a definition and the system commands
// still find room: a 32nd of the workspace, at most kMaxWsReserve.
inline constexpr uint32_t kMaxWsReserve = 16384;
inline uint32_t ws_reserve(const Ws& ws) {
  return ws.task && !ws.task->essential ? ws.task->reserve : 0;
}
// Whether the stack top `top` lies above `end` by more than the task's
// reserve (read only where the gap is within the largest reserve).
inline bool room_above(uint64_t top, uint64_t end, const Ws& ws) {
  return top > end + kMaxWsReserve || top > end + ws_reserve(ws);
}
// push_entry where the stack may be short of room: the room made first.
wsoff push_entry_room(uint8_t cls, uint8_t flags, uint32_t value, Ws& ws);
// Pushes a 6-byte entry onto the execution stack, checked against the heap
// (compacting or WS FULL); returns the new entry's offset. (Inline where the
// room is there, as it nearly always is.)
inline wsoff push_entry(uint8_t cls, uint8_t flags, uint32_t value, Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  const wsoff e = w[wsf::stktop] - ent::SIZE;
  if (!room_above(e, uint64_t(w[wsf::heaptop]) + 50, w)) return push_entry_room(cls, flags, value, ws);
  w[wsf::stktop] = e;
  set_entry(w, e, cls, flags, value);
  if (cls & ent::OWNS) set_owner(w, value, e, OWN_STACK);
  return e;
}
// The room check of a stack top when the stack comes too close to the heap:
// compacts while there is garbage, else WS FULL.
void make_stack_room(wsoff newtop, Ws& ws);
// Makes room check of a stack top: compacts while there is garbage, else WS FULL.
// Inline, since every push runs it and it nearly always passes at once.
inline void check_stack_room(wsoff newtop, Ws& ws) {
  if (room_above(newtop, uint64_t(ws[wsf::heaptop]) + 50, ws)) return;
  make_stack_room(newtop, ws);
}

// An object of the size word `size` laid at the heap top `o`, where there
// is room for it, owned by the token register.
inline wsoff lay_object(wsoff o, uint64_t size, const Ws ws) {
  ws.w32(o - 4, wsf::tokcls.off);
  ws.w8(o + obj::state, OWN_STACK);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w32(o + obj::size, uint32_t(size));
  ws[wsf::heaptop] = uint32_t(o + size + 4);
  return o;
}
// A character vector of `len` characters already written at o + 16 (text
// captured into the free space at the heap top `o`) made an object there;
// the caller stores it in the word that owns it.
inline void keep_written_text(wsoff o, uint32_t len, Ws& ws) {
  const uint32_t size = (16 + len + 3) & ~3u;
  ws.w8(o + obj::state, OWN_WORD);
  ws.w8(o + obj::flags, 0);
  ws.w16(o + obj::cstruct, 0);
  ws.w32(o + obj::size, size);
  ws.w8(o + obj::type, T_CHR);
  ws.w8(o + obj::type + 1, 0);
  ws.w16(o + obj::rank4, 4);
  ws.w32(o + obj::dims, len);
  ws[wsf::heaptop] = o + size + 4;
}
// A simple result of count c, rank r4/4, storage type t (elements of
// elsize bytes) and size word `size`, laid as oprslt lays its usual case
// where the room was found: the result's argctl, its entry pushed at
// `entry`, the object at the heap top `o` owned by that entry. Returns the
// offset of its dimension words.
inline wsoff lay_result(uint32_t c, uint32_t r4, uint8_t t, uint32_t elsize, uint32_t size, wsoff entry, wsoff o,
                        const Ws ws) {
  // Through plain pointers: the block, the entry and the object each found
  // once.
  auto put16 = [](uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); };
  auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  uint8_t* const zb = ws.p(wsf::argz);
  put16(zb + ac::abitn, 0);
  zb[ac::atype] = t;
  put32(zb + ac::acount, c);
  put32(zb + ac::astride, elsize);
  put32(zb + ac::acur, 12 + r4);
  put32(zb + ac::aslot, entry + ent::value);
  ws[wsf::rsltcnt] = c;
  ws[wsf::stktop] = entry;
  uint8_t* const e = ws.p(entry);
  e[ent::cls] = ent::OWNS | SC_VALUE;
  e[ent::flags] = 0;
  put32(e + ent::value, o);
  uint8_t* const ob = ws.p(o);
  put32(ob - 4, entry);
  put32(ob + obj::state, OWN_STACK);  // state, flags and cstruct
  put32(ob + obj::size, size);
  put32(ob + obj::type, uint32_t(t) | r4 << 16);  // type, its second byte and rank4
  ws[wsf::heaptop] = o + size + 4;
  return o + obj::dims;
}
// getspc where the heap top may be short of room: the room made first
// (compacting, else WS FULL).
wsoff getspc_room(uint64_t size, Ws& ws);
// An object of n bytes of contents at the heap top (inline, as there is
// nearly always room at once; where the gap passes any reserve the task's
// own need not be read).
inline wsoff getspc(uint64_t n, Ws& ws) {
  const uint64_t size = objsize_for(n);
  const wsoff o = ws[wsf::heaptop];
  if (uint64_t(ws[wsf::stktop]) <= uint64_t(o) + size + 100 + kMaxWsReserve) return getspc_room(size, ws);
  return lay_object(o, size, ws);
}

}  // namespace zolt
