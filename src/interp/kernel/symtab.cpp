// Symbol lookup, entry and release.
#include "interp/kernel/symtab.h"

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/wsnames.h"

namespace zolt {

using namespace wsf;

// Indexed by SymKind, so the order follows the enum, and the top bit of a kind byte must be masked
// off first.
const uint8_t _fttb[16] = {3, 3, 3, 2, 1, 2, 2, 2, 5, 3, 3, 4, 4, 4, 4, 0};

namespace {

// The entries in the first 256 bytes are outside the probed slots: slot 3 is at 304. No slot has
// offset 0, so 0 can mean none.
wsoff slot_entry(uint32_t slot) { return 256 + 16 * slot; }

uint32_t start_slot(uint8_t c0, Ws& ws) {
  // Codes 97 to 122, with or without the top bit, give groups 0 to 25 and the rest share group 26;
  // with `symgrp` 10, code 99 starts at slot 20.
  int g = c0 == kQuad ? 26 : (c0 & 0x7f) - 97;
  if (g < 0 || g > 26) g = 26;
  return uint32_t(g) * uint32_t(ws[symgrp]);
}

// The packed word of a short name, zero-padded past its length.
uint32_t packed_name(uint32_t n, const uint8_t* c) {
  // Bytes past the name in fmtbuf may be left from another one; unless they are zeroed here the
  // same name could pack to two different words.
  uint8_t b[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n && i < 3; i++) b[i] = c[i];
  return get_sname_as_integer(n, b);
}

}  // namespace

uint32_t get_sname_as_integer(uint32_t len, const uint8_t* c) {
  // The length sits in the top byte: the two characters 97 98 pack to 0x02616200.
  return len << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

int symnxt(uint32_t& slot, uint32_t& visited, wsoff& freeslot, Ws& ws) {
  wsoff e = symabs(slot_entry(slot));
  if (ws.u8(e + se::namelen) == 0 && freeslot == 0) freeslot = slot_entry(slot);
  if (++visited >= ws[nsyms]) return 0;
  if (++slot >= ws[nsyms]) slot = 0;
  return 4;
}

int symfnd(wsoff& freeslot, wsoff& entryoff, uint32_t n, Ws& ws) {
  if (n > kMaxNameLen) n = kMaxNameLen;
  const uint8_t* name = ws.p(fmtbuf);
  freeslot = 0;
  entryoff = 0;
  if (n == 0 || ws[nsyms] == 0) return 1;
  const uint32_t packed = n <= 3 ? packed_name(n, name) : 0;
  uint32_t slot = start_slot(name[0], ws), visited = 0;
  // A free slot does not end the search, since clnus2 leaves holes where names were; a miss
  // therefore visits every slot before it returns.
  do {
    wsoff e = symabs(slot_entry(slot));
    uint8_t len = ws.u8(e + se::namelen);
    if (len != 0) {
      if (n <= 3) {
        if (len == n && ws.u32(e + se::name) == packed) {
          entryoff = slot_entry(slot);
          return 0;
        }
      } else if (len == n) {
        wsoff o = ws.u32(e + se::name);
        if (o != 0 && std::memcmp(ws.p(o + 8), name, n) == 0) {
          entryoff = slot_entry(slot);
          return 0;
        }
      }
    }
  } while (symnxt(slot, visited, freeslot, ws));
  return 1;
}

wsoff allocate_long_name_memory(uint32_t size, Ws& ws) {
  // Keep the names clear of the heap (the caller's own check may be coarser).
  if (int64_t(ws[lnametop]) - int64_t(size) - 4 < int64_t(ws[heaptop]) + 16) xwsfll(ws);
  // Names grow downward, each with a word in front for its owner: from 8000 a size of 16 puts the
  // object at 7984 and leaves `lnametop` at 7980.
  wsoff o = ws[lnametop] - size;
  ws[lnametop] = o - 4;
  return o;
}

wsoff syment(wsoff entryoff, uint32_t n, Ws& ws) {
  if (n > kMaxNameLen) n = kMaxNameLen;
  const wsoff e = symabs(entryoff);
  const uint8_t* name = ws.p(fmtbuf);
  ws.w8(e + se::kind, (ws.u8(e + se::kind) & 0x80) | K_NOVALUE);
  ws.w32(e + se::value, 0);
  ws.w16(e + se::uses, 0);
  ws.w32(e + se::extra, 0);
  if (n <= 3) {
    ws.w32(e + se::name, packed_name(n, name));
  } else {
    // The 8-byte header and the characters, rounded up to whole words: 5 characters take 16 bytes,
    // 4 take 12.
    uint32_t size = (n + 11) & ~3u;
    // The name may lie in fmtbuf, which the allocation does not touch.
    uint8_t buf[kMaxNameLen];
    std::memcpy(buf, name, n);
    wsoff o = allocate_long_name_memory(size, ws);
    ws.w32(o - 4, e + se::name);
    ws.w16(o + obj::state, 0);
    ws.w16(o + obj::cstruct, 0);
    ws.w32(o + obj::size, size);
    std::memset(ws.p(o + 8), 0, size - 8);
    std::memcpy(ws.p(o + 8), buf, n);
    ws.w32(e + se::name, o);
  }
  ws.w8(e + se::namelen, uint8_t(n));
  // For a ⎕ name the caller must have set `sfnval` and `sfnkind` beforehand; they replace the
  // K_NOVALUE written above.
  if (name[0] == kQuad) {
    ws.w32(e + se::value, ws[sfnval]);
    ws.w8(e + se::kind, ws[sfnkind]);
  }
  return entryoff;
}

void symuse(wsoff entryoff, int32_t textpos, wsoff tokcur, Ws& ws) {
  const wsoff e = symabs(entryoff);
  uint16_t u = ws.u16(e + se::uses);
  if (u == 65535) limit(textpos, tokcur, ws);
  ws.w16(e + se::uses, uint16_t(u + 1));
}

void clnus2(wsoff entryoff, Ws& ws) {
  const wsoff e = symabs(entryoff);
  if ((ws.u8(e + se::kind) & 0x7f) == K_SYSVAR) return;
  uint16_t u = ws.u16(e + se::uses);
  if (u > 1) {
    ws.w16(e + se::uses, uint16_t(u - 1));
    return;
  }
  // Short names are packed in the entry and own no object; a long one is released before the
  // memset wipes its offset.
  if (ws.u8(e + se::namelen) > 3 && ws.u32(e + se::name) != 0) mgarb(ws.u32(e + se::name), ws);
  std::memset(ws.p(e), 0, se::SIZE);
}

void clrkil(Ws& ws) {
  wsoff o = ws[lastline];
  ws[lastline] = 0;
  mgarb(o, ws);
}

wsoff fmtnam(uint16_t symref, Ws& ws) {
  const wsoff e = symentry(symref);
  uint32_t n = ws.u8(e + se::namelen);
  ws.w16(fmtbuf, uint16_t(n));
  uint8_t* dst = ws.p(fmtbuf + 2);
  if (n <= 3) {
    uint32_t w = ws.u32(e + se::name);
    uint8_t c[3] = {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
    std::memcpy(dst, c, n);
  } else {
    std::memmove(dst, ws.p(ws.u32(e + se::name) + 8), n);
  }
  return fmtbuf + 2 + n;
}

wsoff symbol_for(std::basic_string_view<uint8_t> name, Ws& ws) {
  uint32_t n = uint32_t(name.size() > kMaxNameLen ? kMaxNameLen : name.size());
  std::memcpy(ws.p(fmtbuf), name.data(), n);
  wsoff freeslot, entryoff;
  if (symfnd(freeslot, entryoff, n, ws) == 0) return entryoff;
  if (freeslot == 0) symtab_full(ws);
  // syment cuts a long name's space downward from `lnametop`, so it has to be set first, here to
  // the word boundary at or under the stack top.
  ws[lnametop] = ws[stktop] & ~3u;
  syment(freeslot, n, ws);
  fxnms(ws);
  return freeslot;
}

}  // namespace zolt
