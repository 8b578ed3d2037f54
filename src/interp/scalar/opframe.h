// Operator frames: an operator never calls its operand function itself. It
// saves its state as a frame of control entries on the execution stack,
// pushes a frame link, the argument element(s) and the operand function as
// an ordinary call, and returns the parser state that performs the call.
// When the call's result is complete the parser finds the link under it and
// resumes the operator through `x_do_next_opr`, which runs the continuation
// named by the frame's code. Element results pile up between the link and
// the frame; the finishing step assembles them into the operator's result.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Places in a frame F (the stack top after `stack_opctl`), as byte offsets
// of the values of its control entries; a control entry's value lies 2 bytes
// into the entry.
namespace opf {
inline constexpr wsoff code = 2;     // continuation code
inline constexpr wsoff count = 8;    // element count of the operation
inline constexpr wsoff done = 14;    // completed elements
inline constexpr wsoff rslot = 20;   // right block: slot of the argument's offset
inline constexpr wsoff rcur = 26;    // cursor
inline constexpr wsoff rstart = 32;  // first-element offset
inline constexpr wsoff rstride = 38; // stride
inline constexpr wsoff rbitw = 44;   // boolean word
inline constexpr wsoff rbitn = 50;   // 16: bits left in the boolean word
inline constexpr wsoff rflags = 52;  // 8: the block's aflags
inline constexpr wsoff lslot = 56;   // the same six of the left block
inline constexpr wsoff lcur = 62;
inline constexpr wsoff lstart = 68;
inline constexpr wsoff lstride = 74;
inline constexpr wsoff lbitw = 80;
inline constexpr wsoff lbitn = 86;
inline constexpr wsoff lflags = 88;
inline constexpr wsoff slot = 92;    // the third argument of stack_opctl (twice)
inline constexpr wsoff slot2 = 98;
inline constexpr uint32_t SIZE = 102; // 17 entries
// The call that started the operator lies under the frame.
inline constexpr wsoff left = 102;   // left argument entry (a null entry when monadic)
inline constexpr wsoff fn = 108;     // function entry
inline constexpr wsoff right = 114;  // right argument entry
}  // namespace opf

// Continuation codes.
enum OpCode : uint32_t {
  OC_EACH_MON = 0,
  OC_EACH_DY = 4,
  OC_OUTER = 8,
  OC_REDUCE = 12,
  OC_SCAN = 16,
  OC_INNER1 = 20,
  OC_INNER2 = 24,
  OC_INNER3 = 28,
  OC_EACH_MON_EMPTY = 32,
  OC_EACH_DY_EMPTY = 36,
  OC_IDENTITY = 40,
  OC_SELSPEC = 44,  // selective specification: the parser's own, never dispatched here
  OC_ENLIST = 48,
  OC_WE = 52,
};

// Entry class of control entries.
inline constexpr uint8_t kControlClass = 32;

// Pushes an operator frame (17 control entries) holding the code, the count,
// a zero completed counter, the saved right and left argument-control blocks
// and `slot` twice; returns F.
wsoff stack_opctl(uint32_t code, uint32_t count, uint32_t slot, Ws& ws);
// Pushes one control entry with the given value (a frame link).
wsoff stack_table_ptr(uint32_t value, Ws& ws);
// Pushes a callable copy of the operand function of frame F's function
// entry. `slot_a` receives the offset of the copy's slot A (0 when a plain
// entry was copied). Returns 1 when the whole record (or a plain entry) was
// copied, 0 when an embedded operand was extracted.
int stack_fn(wsoff F, wsoff& slot_a, Ws& ws);
// Push the next element of the right or left argument of frame F as a new
// value entry and advance the frame's saved cursor.
void get_next_right(wsoff F, Ws& ws);
void get_next_left(wsoff F, Ws& ws);
// Pushes element i (0-origin, ravel order) of the right argument of frame F
// without moving its cursor.
void stack_nth_right(wsoff F, uint32_t i, Ws& ws);
// The same for the argument whose object the word at `slot` names.
void stack_nth(wsoff slot, uint32_t i, Ws& ws);

// Resumes the operator whose frame link lies under the top entry.
int x_do_next_opr(Ws& ws);
// Pops the call's result onto the link's slot (re-owning its object; a named
// value is made a private copy); returns the link's old value, F.
wsoff stack_op_result(Ws& ws);

// Finishing. The n element results lie at F-6, F-12, ... F-6n (the first
// produced at F-6).
struct ResultKind {
  bool any = true;        // false when some application gave no result
  uint8_t type = 0;       // combined storage type
  uint64_t size = 0;      // the results' objects' total sizes
};
ResultKind examine_result(wsoff F, uint32_t n, Ws& ws);
// Frees the n results, leaves the empty-result entry at F+96; state 2.
int operator_nothing(wsoff F, uint32_t n, Ws& ws);
// Moves the n results (or, for n = 0, the prototype left above the frame)
// into the result just allocated on the stack top.
void operator_copy(uint8_t type, wsoff F, uint32_t n, Ws& ws);
// Moves the result entry (the top) to F+96 and discards the frame; state 2.
int operator_done(wsoff F, Ws& ws);
// The whole finishing step for a result shaped like the object that the
// word at `shape_slot` names (or by the given shape when `dims` is given):
// examine, allocate, copy, done.
int operator_finish(wsoff F, uint32_t n, wsoff shape_slot, Ws& ws);
int operator_finish_shape(wsoff F, uint32_t n, const uint32_t* dims, uint32_t rank, Ws& ws);

// Makes the value entry `e` own a private copy of the named value it refers
// to (nothing for an entry that owns its object).
void make_entry_private(wsoff e, Ws& ws);

}  // namespace zolt
