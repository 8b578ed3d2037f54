// Heap objects (`wsobj`), execution-stack entries (`stack`) and the syntax
// classes they carry.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Storage types of arrays (the byte at object + 8).
enum StorageType : uint8_t {
  T_BOOL = 5,
  T_INT = 7,
  T_FLT = 9,
  T_CHR = 11,
  T_16 = 13,
  T_NEST = 15,
  T_PROG = 19,
};

// Layout of an object at offset o; its owner word is at o - 4.
namespace obj {
inline constexpr wsoff state = 0;   // 0x80 free, 0x40 numeric literal, low 4 bits owner kind
inline constexpr wsoff flags = 1;
inline constexpr wsoff cstruct = 2;  // 16 bits, control structures of token lines
inline constexpr wsoff size = 4;     // total size from o, multiple of 4
inline constexpr wsoff type = 8;
inline constexpr wsoff rank4 = 10;   // 16 bits, rank times 4
inline constexpr wsoff dims = 12;

inline constexpr uint8_t FREE = 0x80;
inline constexpr uint8_t NUMLIT = 0x40;
inline constexpr uint8_t KIND_MASK = 0x0f;

// flags byte
inline constexpr uint8_t F_SYMLINE = 0x40;  // token line holding symbol references; owns word +8
inline constexpr uint8_t F_SELFCONT = 0x02;
inline constexpr uint8_t F_TRACE = 0x10;
inline constexpr uint8_t F_STOP = 0x08;
inline constexpr uint8_t F_LOCKED = 0x80;
}  // namespace obj

// Owner kinds: where the single reference slot lies relative to the owner word.
enum OwnerKind : uint8_t {
  OWN_WORD = 0,   // the owner word is the slot
  OWN_STACK = 2,  // a 6-byte stack-shaped entry, slot at +2
  OWN_SYM = 4,    // a symbol-table entry, slot at +4
  OWN_OBJ = 8,    // another heap object, slot at +8
};

inline wsoff obj_owner(const Ws& ws, wsoff o) { return ws.u32(o - 4); }
inline uint8_t obj_state(const Ws& ws, wsoff o) { return ws.u8(o + obj::state); }
inline uint8_t obj_flags(const Ws& ws, wsoff o) { return ws.u8(o + obj::flags); }
inline uint32_t obj_size(const Ws& ws, wsoff o) { return ws.u32(o + obj::size); }
inline uint8_t obj_type(const Ws& ws, wsoff o) { return ws.u8(o + obj::type); }
inline uint32_t obj_rank(const Ws& ws, wsoff o) { return ws.u16(o + obj::rank4) / 4; }
inline uint32_t obj_dim(const Ws& ws, wsoff o, uint32_t i) { return ws.u32(o + obj::dims + 4 * i); }
inline wsoff obj_data(const Ws& ws, wsoff o) { return o + obj::dims + ws.u16(o + obj::rank4); }

// Hands object o to the reference slot described by owner word and kind.
inline void set_owner(const Ws& ws, wsoff o, wsoff owner, OwnerKind kind) {
  uint8_t* const q = ws.p(o);  // one address for both fields
  std::memcpy(q - 4, &owner, sizeof owner);
  q[obj::state] = uint8_t((q[obj::state] & ~obj::KIND_MASK) | kind);
}

// The reference slot of a live object, from its owner word and owner kind.
inline wsoff owner_slot(wsoff owner, uint8_t kind) { return owner + kind; }

// Element size in bytes of a storage type (the boolean word counts as 4).
inline uint32_t get_inc(uint8_t type) {
  switch (type) {
    case T_CHR: return 1;
    case T_FLT: return 8;
    case T_16: return 16;
    default: return 4;
  }
}

// Syntax classes: the low 7 bits of a stack entry's class byte.
enum SynClass : uint8_t {
  SC_PRIM = 0,
  SC_VALUE = 1,
  SC_ASSIGN = 2,
  SC_BRANCH = 3,
  SC_RBRACKET = 4,
  SC_RPAREN = 5,
  SC_SEMI = 6,
  SC_REDOP = 7,
  SC_FNNAME = 8,
  SC_INDEXLIST = 9,
  SC_PRODUCT = 10,
  SC_DOT = 11,
  SC_CONST = 12,
  SC_NILADIC = 13,
  SC_SYSVAR = 14,
  SC_LINESTART = 15,
  SC_LPAREN = 16,
  SC_LBRACKET = 17,
  SC_EACH = 18,
  SC_MONOP = 19,
  SC_DYOP = 20,
  SC_DERIVED = 21,
  SC_BOUNDLEFT = 22,
  SC_CONTROL = 32,  // class byte 32: control entry of an operator frame
  SC_NONE = 128,    // no class: reading the token is a SYNTAX ERROR
};

// Execution-stack entry (6 bytes, the same form as the token register at
// +342). An object offset or other value is the 32-bit field at +2. Tokens
// keep the byte order of the token line: a one-byte token has the preceding
// byte at +2 and its (odd) code byte at +3; a symbol reference is stored
// big-endian at +2 and +3 (with +4 zero), so that its last byte is even, as
// in the line. Use ent_symref / set_entry_symref for references.
namespace ent {
inline constexpr wsoff cls = 0;
inline constexpr wsoff flags = 1;
inline constexpr wsoff value = 2;
inline constexpr uint8_t OWNS = 0x80;
inline constexpr uint32_t SIZE = 6;
}  // namespace ent

inline uint8_t ent_class(const Ws& ws, wsoff e) { return ws.u8(e + ent::cls); }
inline uint8_t ent_flags(const Ws& ws, wsoff e) { return ws.u8(e + ent::flags); }
inline uint32_t ent_value(const Ws& ws, wsoff e) { return ws.u32(e + ent::value); }
inline uint16_t ent_symref(const Ws& ws, wsoff e) {
  const uint8_t* p = ws.p(e + ent::value);
  return uint16_t(p[0] << 8 | p[1]);
}
inline void set_entry(const Ws& ws, wsoff e, uint8_t cls, uint8_t flags, uint32_t value) {
  uint8_t* const q = ws.p(e);  // one address for the three fields
  q[ent::cls] = cls;
  q[ent::flags] = flags;
  std::memcpy(q + ent::value, &value, sizeof value);
}
inline void set_entry_symref(const Ws& ws, wsoff e, uint8_t cls, uint8_t flags, uint16_t ref) {
  ws.w8(e + ent::cls, cls);
  ws.w8(e + ent::flags, flags);
  uint8_t* p = ws.p(e + ent::value);
  p[0] = uint8_t(ref >> 8);
  p[1] = uint8_t(ref);
  ws.w16(e + ent::value + 2, 0);
}

// Offset of the symbol entry of symbol reference t.
inline wsoff symentry(uint16_t t) { return wsf::symtab + 8u * t; }

// The line-start entry {class 5, flags 0, value 0}.
inline constexpr uint8_t _primer[6] = {SC_RPAREN, 0, 0, 0, 0, 0};

// Address of the object an entry refers to (its own or its symbol's value);
// VALUE ERROR when there is none.
wsoff find_ws_entry(wsoff entry, Ws& ws);
// 1 when the entry n entries below the top is the line-start entry.
int is_primer(uint32_t n, const Ws& ws);

}  // namespace zolt
