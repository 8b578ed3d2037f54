// Fixing new names into the heap and resizing the symbol table.
#include "interp/workspace/wsnames.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

using namespace wsf;

void fxnms(Ws& ws) {
  // Names are laid below the stack top rounded down to a word: the stack
  // moves in 6-byte entries, heap objects in words.
  const wsoff top = ws[stktop] & ~3u;
  const wsoff names = ws[lnametop];  // owner word of the lowest name object
  if (names >= top) return;          // no names were made
  const uint32_t old_g = ws[garbage], old_low = ws[lowfree];
  const int32_t old_lim = ws[garblim];
  const wsoff ht = ws[heaptop];
  const uint32_t gap = names - ht;
  if (gap != 0) {
    // The gap becomes one free object; compaction then starts there, so the
    // older garbage below it keeps its counters.
    ws.w8(ht + obj::state, obj::FREE);
    ws.w32(ht + obj::size, gap);
    ws[garbage] = gap + 4;
    ws[lowfree] = ht;
  }
  ws[heaptop] = top + 4;
  ws[lnametop] = top;
  if (gap != 0) {
    ws[garblim] = 0;
    gcol(ws);
    ws[garbage] = old_g;
    ws[lowfree] = old_low;
    ws[garblim] = old_lim;
  }
}

uint32_t csymct(Ws& ws) {
  uint32_t n = 0;
  for (uint32_t s = 0; s < ws[nsyms]; s++)
    if (ws.u8(usersyms + 16 * s + se::namelen) != 0) n++;
  return n;
}

namespace {

// Slides the heap, already compacted, so that its first owner word lies at
// `to`, and points each object's reference slot at its new place; an owner
// word that lies in the heap itself (a line owning the next) moves along.
void move_heap(wsoff to, Ws& ws) {
  const wsoff from = usersyms + 16u * ws[nsyms];
  const wsoff top = ws[heaptop];
  if (to == from) return;
  const int64_t delta = int64_t(to) - int64_t(from);
  std::memmove(ws.p(to), ws.p(from), top - 4 - from);
  const wsoff newtop = wsoff(top + delta);
  for (wsoff o = to + 4; o < newtop; o += obj_size(ws, o) + 4) {
    const uint8_t st = obj_state(ws, o);
    const uint32_t size = obj_size(ws, o);
    if (size < 8 || (size & 3) || (st & obj::FREE)) syserr(ws);
    wsoff owner = obj_owner(ws, o);
    if (owner >= from && owner < top) {
      owner = wsoff(owner + delta);
      ws.w32(o - 4, owner);
    }
    const wsoff slot = owner_slot(owner, st & obj::KIND_MASK);
    if (ws.u32(slot) != wsoff(o - delta)) syserr(ws);
    ws.w32(slot, o);
  }
  ws[heaptop] = newtop;
  ws.w32(newtop - 4, 0);
}

}  // namespace

int32_t set_symbol_capacity(int32_t n, Ws& ws) {
  if (n < 1 || n > 32022) return -1;
  if (ws[istate] & IS_EVAL) return -1;
  if (csymct(ws) != 0) return -1;
  const int32_t old = ws[nsyms];
  const uint32_t c = 27 * uint32_t((n - 1) / 27 + 1);
  // No user entry is in use, but the heap may hold objects that are not
  // names (a system variable's value, temporaries): they move with it.
  clrkil(ws);
  force_gcol(ws);
  const int64_t delta = 16 * (int64_t(c) - old);
  if (c > uint32_t(old) && int64_t(ws[heaptop]) + delta + 46 >= int64_t(ws[stktop])) return -1;
  move_heap(wsoff(usersyms + 16 * c), ws);
  if (c > uint32_t(old)) std::memset(ws.p(usersyms), 0, 16 * c);
  ws[nsyms] = uint16_t(c);
  ws[symgrp] = int16_t(c / 27);
  set_uncollected_garbage_limit(ws);
  setup_wstmp_rhos(ws);
  return old;
}

}  // namespace zolt
