// Name queries for the environment's tools (explorer, editor, debugger):
// the task's methods call these with its workspace while the task waits.
// Names and texts cross in the font code.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Name classes of the queries: 0 functions and operators that are not
// locked, 1 variables whose value is a character matrix.
enum EnvNameClass : int { ENC_FUNCTIONS = 0, ENC_MATRICES = 1 };

// The number of names of a class; `longest` gets the longest name's length.
uint32_t count_names(Ws& ws, int cls, uint32_t& longest);

// The names of a class in `rows` rows of `width` bytes at `buffer` (font
// code, blank-filled, sorted); rows beyond the buffer's size are not
// written. Nothing is written when rows is 0. Returns 0.
int list_names(Ws& ws, int cls, uint8_t* buffer, uint32_t size, uint32_t rows, uint32_t width);

// The text of the named object (name NUL-terminated, font code; at most 31
// characters are taken): its lines separated by 13, in the font code, laid
// out above the heap top (valid until the next allocation), the time stamp
// (milliseconds of the day, date word; zeros for none) in the two words
// before it. Returns the
// kind (0 a function, 1 a character matrix); 0 with empty outputs for a name
// without value; -1 with empty outputs for an empty name or one that cannot
// be shown.
int c_ent_get_object(Ws& ws, const char* name, const uint8_t*& text, uint32_t& length);

// Fixes an object from edited text (NUL-terminated, font code): kind 0 a
// function, any other a character-matrix variable named `name`. Status 0,
// 112 while a definition is open, 20 an empty function text, 12 a variable
// name that is not well formed, 4 no room, else fix_object's status;
// `first_line` gets the length of the text's first line.
int put_object(Ws& ws, const char* name, int kind, uint32_t& first_line, const char* text);

// One user entry (its index in the table) seen by the environment: for an
// entry in use whose kind is of the class, its name (internal code, valid
// until the next query) and 4 when it is listable, else 0.
int fetch_next_symbol(uint32_t& length, int cls, uint32_t entry, const uint8_t*& name, Ws& ws);

// Help from the workspace is not offered: NONCE ERROR (24).
int read_help();

}  // namespace zolt
