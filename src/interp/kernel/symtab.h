// The symbol table: 16-byte entries inside the workspace, 27 groups of
// `symgrp` slots by first letter, found by linear probing. Every holder refers
// to a name by its symbol reference (entry offset from +1016, divided by 8).
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"

namespace zolt {

// Fields of a symtab_entry.
namespace se {
inline constexpr wsoff name = 0;    // packed short name, or the name object's offset
inline constexpr wsoff value = 4;
inline constexpr wsoff kind = 8;    // low 7 bits the kind; top bit a flag that survives kind changes
inline constexpr wsoff namelen = 9; // 0 marks a free slot
inline constexpr wsoff uses = 10;   // 16 bits
inline constexpr wsoff extra = 12;
inline constexpr uint32_t SIZE = 16;
}  // namespace se

// Symbol kinds.
enum SymKind : uint8_t {
  K_NILADIC = 0,
  K_MONADIC = 1,
  K_DYADIC = 2,
  K_VAR = 3,
  K_LABEL = 4,
  K_SYSVAR = 5,
  K_SYSNILADIC = 6,
  K_SHARED = 7,
  K_GROUP = 8,
  K_SYSFN = 9,
  K_FUNCTION = 10,
  K_MONOP1 = 11,
  K_MONOP2 = 12,
  K_DYOP1 = 13,
  K_DYOP2 = 14,
  K_NOVALUE = 15,
};

inline constexpr int kMaxNameLen = 30;
inline constexpr uint8_t kQuad = 76;  // ⎕ in the internal code

// ⎕NC of each kind.
extern const uint8_t _fttb[16];

// Absolute offset of the entry with the given entry offset.
inline wsoff symabs(wsoff entryoff) { return wsf::symtab + entryoff; }

// Looks up the name of length n in fmtbuf (+56). 0 when found (entryoff set),
// 1 when not (entryoff 0; freeslot the first free user slot's entry offset met,
// or 0 when there is none).
int symfnd(wsoff& freeslot, wsoff& entryoff, uint32_t n, Ws& ws);
// One probe step: records a free slot, advances with wrap-around; 0 when every
// slot has been visited, else 4.
int symnxt(uint32_t& slot, uint32_t& visited, wsoff& freeslot, Ws& ws);
// Makes the free entry hold the name of length n in fmtbuf.
wsoff syment(wsoff entryoff, uint32_t n, Ws& ws);
// Adds a use; at the limit the count stays 65535 and "system limit" is reported
// at the given text position.
void symuse(wsoff entryoff, int32_t textpos, wsoff tokcur, Ws& ws);
// Takes a use away; the last use of a non-system-variable entry clears it.
void clnus2(wsoff entryoff, Ws& ws);
// Frees the last token line.
void clrkil(Ws& ws);
uint32_t get_sname_as_integer(uint32_t len, const uint8_t* chars);
wsoff allocate_long_name_memory(uint32_t size, Ws& ws);
// Copies the name of a symbol into fmtbuf: count at +56, characters from +58;
// returns the offset after the last character.
wsoff fmtnam(uint16_t symref, Ws& ws);

inline bool cmpalp(uint8_t c) {
  uint8_t l = c & 0x7f;
  return l >= 97 && l <= 123;
}
inline bool cmpdig(uint8_t c) { return c >= 48 && c <= 57; }
inline bool cmpnum(uint8_t c) { return cmpdig(c) || c == 46 || c == 64; }

// Finds or enters the name (internal code) and returns its entry offset;
// for callers outside the tokeniser. Raises SYMBOL TABLE FULL.
wsoff symbol_for(std::basic_string_view<uint8_t> name, Ws& ws);

}  // namespace zolt
