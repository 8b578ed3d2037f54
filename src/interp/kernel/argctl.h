// The argument-control block (44 bytes): how scalar loops, operators and
// structural primitives walk an argument or build a result element by
// element. Three live in the workspace: argl, argr and argz.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

namespace ac {
inline constexpr wsoff atype = 0;    // 8: storage type (0 in argl of a monadic call)
inline constexpr wsoff aflags = 1;   // 8: 0x80 single, 0x08 one-element array, 0x10 rank 1, 0x20 empty, 0x04 pinned, 0x02 positioned
inline constexpr wsoff aval = 2;     // 80: current element
inline constexpr wsoff aslot = 12;   // 32: offset of the word holding the object's offset
inline constexpr wsoff aown = 16;    // 32: result object allocated without a stack entry
inline constexpr wsoff acur = 20;    // 32: byte offset of the next element from the object
inline constexpr wsoff astart = 24;  // 32: byte offset of the first element
inline constexpr wsoff acount = 28;  // 32: elements (still to store, in argz)
inline constexpr wsoff astride = 32; // 32: bytes between elements, 0 for a repeated single
inline constexpr wsoff abitw = 36;   // 32: current boolean word / end of nested slots
inline constexpr wsoff abitn = 40;   // 16: bits left in abitw
inline constexpr uint32_t SIZE = 44;
inline constexpr uint32_t SAVED = 42;  // bytes saved and restored
}  // namespace ac

// The object a block describes.
inline wsoff arg_object(wsoff blk, const Ws& ws) { return ws.u32(ws.u32(blk + ac::aslot)); }

}  // namespace zolt
