// Fixing new names into the heap and resizing the symbol table.
#include "interp/workspace/wsnames.h"

#include <cstring>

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

int32_t set_symbol_capacity(int32_t n, Ws& ws) {
  if (n < 1 || n > 32022) return -1;
  if (ws[istate] & IS_EVAL) return -1;
  if (csymct(ws) != 0) return -1;
  const int32_t old = ws[nsyms];
  const uint32_t c = 27 * uint32_t((n - 1) / 27 + 1);
  if (c > uint32_t(old) && uint64_t(16) * c + 1322 >= ws[stktop]) return -1;
  // The heap is discarded: the last token line goes first.
  clrkil(ws);
  if (c > uint32_t(old)) std::memset(ws.p(usersyms), 0, 16 * c);
  ws[nsyms] = uint16_t(c);
  ws[symgrp] = int16_t(c / 27);
  ws[heaptop] = 1276 + 16 * c;
  ws.w32(1272 + 16 * c, 0);
  ws[garbage] = 0;
  ws[lowfree] = 0;
  set_uncollected_garbage_limit(ws);
  setup_wstmp_rhos(ws);
  return old;
}

}  // namespace zolt
