// Defined-function call, localisation and exit: the call builds a
// state-indicator frame, saves the global meanings of the header's names in
// 12-byte localisation records below it, binds arguments and operands and
// runs line 1; the exit takes the result and restores every record.
#pragma once

#include <cstdint>

#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/ws.h"

namespace zolt {

// A localisation record: 12 bytes, pushed downwards from the frame.
namespace lr {
inline constexpr wsoff kind = 0;   // 8: record kind (below)
inline constexpr wsoff zero = 1;   // 8: 0 (a level record's structure kind)
inline constexpr wsoff token = 2;  // 16: symbol reference
inline constexpr wsoff value = 4;  // 32: saved value word; an object is owned by the record (kind 4)
inline constexpr wsoff saved = 8;  // 8: saved kind byte
inline constexpr uint32_t SIZE = 12;
}  // namespace lr

enum RecordKind : uint8_t {
  RK_NAME = 0,     // a localised name
  RK_RL = 1,       // ⎕RL: the seed is saved in the record
  RK_CT = 2,       // ⎕CT: saved in the frame at F+34
  RK_HT = 3,       // ⎕HT: saved in the frame at F+12
  RK_LABEL = 127,  // a label
  RK_LEVEL = 254,  // a control-structure level record
  RK_EMPTY = 255,  // an empty slot (all 12 bytes 255)
};

// The localised flag: the top bit of a symbol's kind byte, set while the
// name's global meaning is saved in a record.
inline constexpr uint8_t KIND_LOCAL = 0x80;

// Header word of a function object (+12): bit 15 a result; the low byte the
// number of arguments plus 1. +14 holds the number of local names.
inline constexpr uint16_t HDR_RESULT = 0x8000;
namespace fnobj {
inline constexpr wsoff flags = 1;     // 0x20 external, 0x80 locked
inline constexpr wsoff maxlevel = 2;  // 16 signed: greatest control-structure level
inline constexpr wsoff first = 8;     // the first body line
inline constexpr wsoff hdrword = 12;
inline constexpr wsoff nlocals = 14;
inline constexpr uint8_t F_EXTERNAL = 0x20;
inline constexpr uint8_t F_LOCKED = 0x80;
inline constexpr uint8_t F_LEVELS = 0x04;  // levels computed; the header is listed unindented
}  // namespace fnobj

// A function header as `ftchdr` finds it.
struct FnHeader {
  wsoff object = 0;      // the function (header line) object, 0 when none
  uint32_t word = 0;     // the words at +12 and +14 as one value: header word high, locals low
  wsoff cursor = 0;      // the first header token (the statement's first token)
  uint8_t kind = 0;      // the function's or operator's symbol kind
  uint16_t sym = 0;      // its symbol reference
};

// Starts the defined function of the call frame (left argument at the stack
// top, the function below it, the right argument below that). The header
// slots `hdrres` ... `hdrrop` hold the header's tokens. Returns parser state
// 12; WS FULL, SYSTEM LIMIT as the frame needs.
int xfnc(Ws& ws);
// xfnc with the header that the caller has just read (the entry under the
// stack top), or none.
int start_defined(const FnHeader* known, Ws& ws);
// The call dispatch's start of a defined function (the function entry under
// the stack top): the header's result, argument and function names go to the
// header slots, a function of one argument called with two is VALENCE
// ERROR, and the function starts (xfnc).
int call_defined(bool dyadic_call, Ws& ws);
// Calls of a defined operator's derived function (call layout as for xfnc,
// monadic without the left entry); the parser's state.
int xdyfn_uop(Ws& ws);
int xmnfn_uop(Ws& ws);
// Ends the newest frame: a function's (its result replaces the call, its
// records are restored) or an execute or input frame's. Returns the low 7
// bits of the ended frame's kind (the function's symbol kind, or 3) and gives
// the frame's type.
uint8_t xfnclr(uint16_t& type, Ws& ws);
inline uint8_t xfnclr(Ws& ws) {
  uint16_t type;
  return xfnclr(type, ws);
}

// Gives an execution-stack entry that names a variable a private copy of its
// value, owned by the entry; VALUE ERROR for an owning entry without object.
void xfarg(wsoff entry, Ws& ws);
// The same without any check: any named value is copied.
void xfarg3(wsoff entry, Ws& ws);
// xfarg that also copies a derived function kept under a name (class 21).
void xfdfn(wsoff entry, Ws& ws);

// Finds the header of the function or operator of the entry under the stack
// top. Returns 1 for a system function or a name without value, else 0.
// SYNTAX ERROR (⎕ET 2 4) for a name of any other kind.
int ftchdr(FnHeader& h, Ws& ws);
// The same for the function entry at `entry`.
int ftchdr_at(wsoff entry, FnHeader& h, Ws& ws);
// Clears the header slots, takes back one token and fetches the header; the
// result token goes to `hdrres`. Returns 4 with the valence, or 0 when the
// entry is not a defined function.
int dfnsu(int32_t& valence, Ws& ws);

// Argument checks and access for handlers.
void check_arg_type(wsoff entry, Ws& ws);
wsoff arg_ws_entry(wsoff entry, Ws& ws);
void no_right_nest(Ws& ws);
void no_left_nest(Ws& ws);
wsoff sflpm(Ws& ws);
// A system function's number (its row) and the low byte of its flags.
uint8_t ftsfad(uint16_t token, uint32_t& number, const Ws& ws);
// Follows the line links n times from the object: 4 with the line, 0 when
// the chain ends first.
inline int xffnd2(wsoff& object, int32_t n, const Ws& ws) {
  wsoff o = object;
  for (int32_t i = 0; i < n; i++) {
    o = ws.u32(o + tl::next);
    if (o == 0) return 0;
  }
  object = o;
  return 4;
}
// Copies count bytes in 16-bit steps (at least two); advances both cursors.
void xfbm(uint32_t count, wsoff& dst, wsoff& src, Ws& ws);

// The first token of a token line's first statement (after its start code).
inline wsoff first_token(wsoff line, const Ws& ws) {
  uint32_t field;
  stmt_length(line + tl::body, field, ws);
  return line + tl::body + field + 1;
}
// The function of the running frame, found through `lclchain`; 0 when none.
inline wsoff running_function(const Ws& ws) {
  const wsoff place = ws[wsf::lclchain];
  return place == 0 ? 0 : ws.u32(place + se::value);
}

// Line n of the running defined function: 4 with its offset in `line`, 0
// when the function has no value or fewer lines.
inline int xffndl(wsoff& line, int32_t n, const Ws& ws) {
  wsoff l = running_function(ws);
  if (l == 0 || !xffnd2(l, n, ws)) return 0;
  line = l;
  return 4;
}

// Clears the header name slots of a call (hdrres … hdrrop) on entry.
inline void clear_header_slots(Ws& ws) {
  const Ws w = ws;  // its base stays in a register
  w[wsf::hdrres] = 0;
  w[wsf::hdrlarg] = 0;
  w[wsf::hdrfn] = 0;
  w[wsf::hdrrarg] = 0;
  w[wsf::hdrlop] = 0;
  w[wsf::hdrrop] = 0;
}

}  // namespace zolt
