// Derived functions: the record `derfn` that holds an operator's operands,
// its building by the operator actions, the set-up of defined operators, the
// calls of derived functions (which unwrap named and embedded derived
// functions and hand the call to its operator), and the completion of every
// primitive or derived call (parser state 2), which resumes a pending
// operator. The routines returning int return the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// Layout of a derived-function record (offsets from the object's start; the
// body, 34 bytes plus any embedded copies, starts zeroed).
namespace dfr {
inline constexpr wsoff kind = 8;     // 0; an array's storage type makes a call a SYNTAX ERROR
inline constexpr wsoff op = 12;      // operator slot: class, flags, 32-bit value
inline constexpr wsoff a = 18;       // operand slot A: the right or sole operand
inline constexpr wsoff b = 24;       // operand slot B: the left operand
inline constexpr wsoff axis = 30;    // 32: 1-origin axis written on a reduce or scan, 0 for none
inline constexpr wsoff axlist = 34;  // 32: offset of an appended axis list, 0 for none
inline constexpr wsoff embed = 42;   // the first embedded copy
inline constexpr uint32_t BODY = 34; // body bytes without embedded copies
// Within a slot.
inline constexpr wsoff cls = 0, flags = 1, value = 2;
// Slot classes.
inline constexpr uint8_t EMBEDDED = 33;  // `!`: the operand object is copied into the record
inline constexpr uint8_t INNER = 34;     // `"` in the operator slot: an inner product
}  // namespace dfr

// Classes of operator entries (with the owning bit).
inline constexpr uint8_t kDerivedOwned = 149;   // derived function owning its record
inline constexpr uint8_t kDerivedOpOwned = 147; // dyadic operator with its right operand bound

// The symbol number of a record's operator slot (a copy of the operator's
// entry, its reference in the token line's byte order): non-zero for a
// user-defined operator.
inline uint16_t derfn_operator_symbol(const Ws& ws, wsoff rec) { return ent_symref(ws, rec + dfr::op); }

// Turns the entry `entry` (an operand, the top of the stack) into a derived-
// function entry (class 149, flags 0) owning a new record whose slot A holds
// the operand; `extra` bytes are added to the body for the caller. An array
// or derived-function operand is copied whole into the record (slot A `!`).
// Returns the record.
wsoff build_derived(wsoff entry, uint32_t extra, Ws& ws);
// Replaces the function entry `fn` by a standalone copy of the derived
// function embedded in the record's slot at `slot` (dfr::a or dfr::b), with
// that slot's flags; returns the copied body size.
uint32_t copy_subfn(wsoff fn, wsoff rec, wsoff slot, Ws& ws);

// Parser actions: defined operators and the strand binding of a right
// operand.
int do_xumnop(Ws& ws);
int do_xudyop(Ws& ws);
int dyop_nasty(Ws& ws);

// Calls of a derived-function entry: monadic (function on top) and dyadic
// (left argument on top).
int do_xmn_derfn(Ws& ws);
int do_xdy_derfn(Ws& ws);

// Parser state 2: the call below the result is collapsed into it.
int do_xmnopd(Ws& ws);

}  // namespace zolt
