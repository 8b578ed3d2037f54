// The environment editor's access to named objects: the text of a function
// or character matrix, and fixing an object from the edited text.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// The text of an object for editing: a function's lines (header first) or a
// character matrix's name and rows without trailing blanks, separated by
// carriage returns (13); a function's time stamp beside it.
struct EditorText {
  itext text;
  bool stamped = false;
  uint32_t ms = 0, date = 0;
};

// Fixes an object from text whose lines are separated by carriage returns:
// kind 0 a function, kind 1 a character matrix variable (the first line its
// name, the others its rows, padded with blanks to the longest). Status: 0
// done; 8 an empty text, or no line after the name; 12 another kind, a name
// that is not well formed, or a function that did not fix (`line` is then
// the 0-based index of the failing line); else the status of the variable's
// assignment (assign_var).
int fix_object(itext_view text, int kind, int32_t& line, Ws& ws);

// The text of the named object. Status: 0 done; 12 a name that is not well
// formed, of kind 4 to 10, a locked function, or a variable that is not a
// character matrix; 28 a name not in the table or without value; 4 no room
// for the text before the execution stack.
int get_object(itext_view name, EditorText& out, Ws& ws);

}  // namespace zolt
