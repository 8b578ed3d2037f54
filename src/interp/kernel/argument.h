// Argument control: setting an argument-control block (argl, argr, argz) up
// over an argument, fetching its elements one by one into the block's 80-bit
// value, storing 80-bit values into a result, the conformability and type
// rules of the scalar functions, and the redo of a primitive in floating
// point when an integer result does not fit.
#pragma once

#include <cstdint>

#include "interp/kernel/argctl.h"
#include "interp/kernel/ws.h"

namespace zolt {

// aflags bits.
enum ArgFlag : uint8_t {
  AF_POSITIONED = 0x02,  // the cursor is placed by the caller: not rewound by a redo
  AF_PINNED = 0x04,      // a simple argument repeated for every item of a nested one
  AF_ONE_ARRAY = 0x08,   // with AF_SINGLE: a one-element array of rank 1 or more
  AF_VECTOR = 0x10,      // rank 1
  AF_EMPTY = 0x20,
  AF_SINGLE = 0x80,      // one element, of any rank
};

// Character-test modes of the set-up: left arguments are refused by either
// flag bit 0x100 or 0x200, right arguments by 0x100 only.
inline constexpr uint32_t AM_NOTEST = 0, AM_RIGHT = 0x100, AM_LEFT = 0x300;

// Sets block `blk` up over the value of the execution-stack entry at
// `entry`: SYNTAX ERROR (⎕ET 2 1) for a class other than 1, 14 or 22, VALUE
// ERROR for an entry owning nothing (⎕ET 3 2) or a name without value (3 1).
void xopafx(uint32_t mode, wsoff blk, wsoff entry, Ws& ws);
// The same over the object whose offset the word at `slot` holds.
void xopafx_nest(uint32_t mode, wsoff blk, wsoff slot, Ws& ws);

uint32_t arg_rank(wsoff blk, const Ws& ws);

// Fetches the next element into the block's value (Z cleared first) and
// advances the cursor.
void xopftc(wsoff blk, Ws& ws);
// Skips one element without fetching it.
void bump_argument(wsoff blk, Ws& ws);
// The next boolean element (0 or 1), loading the word at `dataword` when the
// block's bit word is used up.
uint32_t xopfbt(wsoff blk, wsoff dataword, Ws& ws);
// Element n (0-origin) into the value, without moving the cursor or clearing Z.
void fetch_nth(uint32_t n, wsoff blk, Ws& ws);
// Makes element n the next one to fetch (a boolean block so placed serves
// one fetch).
void point_nth(uint32_t n, wsoff blk, Ws& ws);
// The next element of a boolean block as an integer; other types: 0, nothing fetched.
int32_t ftcintc(wsoff blk, Ws& ws);

// Results of stuff_value.
enum StuffCode : int { SV_MORE = 0, SV_LAST = 4, SV_NOT_INT = 8 };
// Stores Z as the next element of the result argz.
int stuff_value(Ws& ws);
// stuff_value; on SV_NOT_INT performs the redo step, stores the new opflags
// in `flags` and returns 8.
int xoprsl(uint32_t& flags, Ws& ws);
// The redo step: ors 0x10 into opflags, frees the result owned by the
// top stack entry and pops that entry, rewinds argl and argr. Returns the
// new opflags.
uint32_t xoproe(Ws& ws);
// Rewinds a block to its first element (unless it is positioned by the caller).
void rewind_arg(wsoff blk, Ws& ws);

// The result storage type of a scalar function by the type rule (its nested
// case excepted); when `flags` has neither 0x10 nor 0x4 the low byte of
// `word` takes (t - 7) mod 256, t the or of the argument types.
uint8_t xoprfs(uint32_t& word, uint32_t flags, Ws& ws);
// The type rule in full: 15 for a nested donor, else that of xoprfs.
uint8_t result_type(uint32_t flags, wsoff donor, Ws& ws);
// Allocates a result shaped like the donor block with the type rule (the
// type is returned in `type`), copies the donor's dimensions; `zdata` is
// the offset of the result's first element, `donorobj` the donor's object.
// Returns 4 × rank.
uint32_t xoprfx(uint32_t& type, uint32_t& extra, uint32_t flags, wsoff donor, wsoff& zdata,
                wsoff& donorobj, Ws& ws);
// Checks that argl and argr conform (RANK ERROR, LENGTH ERROR) and returns
// the block whose shape the result takes.
wsoff xdy_shape(Ws& ws);

}  // namespace zolt
