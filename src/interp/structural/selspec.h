// Selective specification `(f name)←V`: the target name (the rightmost name
// of the parenthesised expression) is replaced by a model, an integer array
// of markers 0x80000000 + k each naming a position k of the target; the
// expression runs on the model like any other, and the markers that reach
// its value name the positions where the elements of V are stored.
//
// While the expression runs, the selective-specification state is in
// progress (`eflags2` ES_SELSPEC): a primitive that does not take part, a
// defined or system function, an assignment or an execute refuses a model
// with DOMAIN ERROR. A frame of operator-control entries (state 44) under a
// closing-parenthesis entry waits below the model; the parser finds it when
// the expression's value reaches the opening parenthesis.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The first marker; a marker is this plus a position.
inline constexpr uint32_t kMarker = 0x80000000u;
// The flags-byte bit that marks a model's stack entry.
inline constexpr uint8_t kModelMark = 0x02;

// Called by the assignment action with the target name's entry on top of
// the stack and the token left of the name (a function, or the `]` of its
// axis) in the token register: builds the frame and the model, leaves the
// model on the stack and returns state 10 (the parser pushes the token).
int sel_asgn(Ws& ws);
// The expression's value has reached the opening parenthesis: stores V at
// the positions it names and ends the statement with V as its value, not
// displayed. Returns the parser's state (9), or 2 after starting the enlist
// of a nested target.
int sel_asgn_return(Ws& ws);
// The continuation after that enlist (frame state 48); returns 9.
int make_enlist_return(Ws& ws);

// The flat model of the array over which `argl` is set, owned by a new
// stack entry: an integer array of its shape, element i the marker of i.
// Returns the marker after the last.
uint32_t make_model(Ws& ws);
// The nested model of the nested array over which `argl` is set, owned by a
// new stack entry: the same structure at every depth, each simple array
// replaced by an integer array of consecutive markers numbered over all
// simple scalars in depth-first order; each sub-array carries its pre-order
// sequence number (model_sequence). SYSTEM LIMIT beyond 100 levels. Returns
// the marker after the last.
uint32_t make_model_nest(Ws& ws);
// The pre-order sequence number of an array of a nested model (0 for the
// model itself).
uint32_t model_sequence(wsoff array, const Ws& ws);

// Pick and first tell selective specification what they took out of a
// model (when their right argument is one): the model's sub-array `sub`, or
// 0 for a simple element or a prototype. The completion then puts the value
// whole in that sub-array's place, or (enclosed) in the element's.
void note_picked(wsoff sub, Ws& ws);

// How pick_copy_array chooses the sub-array it replaces: by its pre-order
// sequence number (the array itself is 0), or by its address.
enum class PickChoice { Sequence, Address };
// Copies the array over which `argl` is set, item by item in the nesting
// area, with the chosen sub-array replaced by the array of `argr` whole; the
// copy is owned by a new stack entry. Where a scalar takes an item's place,
// the item's parent is stored as a simple array when all its items are
// simple scalars of one kind. SYSTEM LIMIT beyond 100 levels.
void pick_copy_array(PickChoice mode, int64_t target, Ws& ws);

// The pick shortcut, `(I⊃name)←V` with I made of names and constants: pick
// has found the element or item `before` elements into the array k (at byte
// offset `byteoff`, bit `bit` for booleans), which lies `koff` bytes into
// the target's value (k 0: the path was empty, the whole value is meant).
// The stack holds I, ⊃, the target's name, the arrow and V. V is stored
// there, in place where the types allow, and the statement ends with V as
// its value, not displayed. Returns the parser's state (9).
int pick_selasgn_optim(wsoff k, uint32_t byteoff, uint32_t bit, uint32_t koff, uint32_t before, Ws& ws);

// Steps leftward over the constant of type `type` whose type byte lies just
// before `position` in a token line; returns the position before its data.
wsoff skip_constant(uint8_t type, wsoff position, Ws& ws);

}  // namespace zolt
