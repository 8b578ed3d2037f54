// The toolbox-call interpreter of the miscellaneous channel (write 1): an
// APL program sends a character matrix of 6 columns, one step a row, that
// pushes arguments and calls drawing, text, text-edit, polygon, picture and
// cursor routines by their trap numbers on the current window's port, and
// stores their results in an APL variable.
//
// Row: byte 0 the kind of step, byte 1 unused, bytes 2-5 an operand (a
// 32-bit number, most significant byte first, or four characters naming a
// variable, leading blanks ignored). Kinds: 0 call the trap numbered by the
// operand; 1 or 4 push the address of the named variable's data; 2 push the
// operand's low 16 bits; 3 push the operand; 5 make the named variable the
// result variable, whose data takes one 32-bit word for each result.
//
// Addresses are never machine addresses: a pushed variable address is an id
// valid during the run, and the handles routines give out (polygons,
// pictures, text-edit records, text and resource handles) and the memory
// channel's blocks are ids of the host registry (host_blocks.h). A routine
// given a number that is no id of the kind it needs fails with 12, and
// reads and writes a record only within the variable's data or the block.
//
// Records in variables are the data's bytes in the system's byte order
// (each element's most significant byte first): Rect top, left, bottom,
// right; Point v, h; RGBColor red, green, blue, each a 16-bit field;
// Pattern 8 bytes; PenState pnLoc, pnSize (Points), pnMode (16 bits),
// pnPat; FontInfo ascent, descent, widMax, leading (16 bits each); strings
// a length byte and the characters. So an integer vector 655380 1966120
// holds the rectangle 10 20 30 40.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"
#include "task/client_vars.h"

namespace zolt {

// A trap number's routine: its name, the stack words it takes, whether it
// runs without the current window's port, and whether it answers a result.
struct ToolboxTrap {
  int32_t trap;
  std::string_view name;
  uint8_t words;
  bool port_free;
  bool result;
};
extern const std::array<ToolboxTrap, 96> kToolboxTraps;
// The row of a trap number, or null.
const ToolboxTrap* find_toolbox_trap(int32_t trap);

// The most words the argument stack holds.
inline constexpr int kToolboxStackWords = 100;

// Runs the program (a workspace value) of the task: 0, or the error of the
// step that failed (steps before it have taken effect): 12 a bad argument,
// 24 a bad program, a stack overflow or an unknown trap, 28 a missing
// variable, 88 no window.
int quickdraw_op(wsoff program, Ws& ws, ClientTaskVars& vars);

}  // namespace zolt
