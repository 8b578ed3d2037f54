// Display of simple values: the default form of boolean, integer, floating
// and character arrays of any rank, with aligned columns, one blank between
// numbers, lines folded at ⎕PW and blank lines between planes.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Workspace scratch fields of the display.
namespace dsp {
inline constexpr wsoff colwid = 106;   // i16: integer-part width of the column, -1 exponential
inline constexpr wsoff colfrac = 108;  // i16: fraction-part width
inline constexpr wsoff fltmin = 108;   // two words (high, low) under ⎕CS 4
inline constexpr wsoff fltmax = 116;
inline constexpr wsoff dispcnt = 128;  // element count of the array displayed
inline constexpr wsoff colwtab = 140;  // the column-width table (held by the display itself: 0)
inline constexpr wsoff colwcnt = 144;  // columns the table covers
}  // namespace dsp

// Columns the width table covers: integers one byte each, floats two.
inline constexpr uint32_t kIntTableCols = 4096;
inline constexpr uint32_t kFltTableCols = 2048;

// Shows the value whose offset is in the word `slot` and ends the line
// (unless ⍞ output or several values on one line are being shown).
void display_array(wsoff slot, Ws& ws);
// Shows a simple value; 4 for an empty array of rank 2 or more, else 0.
int exprn(wsoff value, Ws& ws);
// Shows `count` elements of a scalar or vector from the data cursor.
void exvec2(uint32_t count, uint8_t type, wsoff cur, Ws& ws);

// Printed width of an integer.
int fmt_width(int32_t n);
// 0 when the number text in fmtbuf contains an exponent, else 4.
int cke(const Ws& ws);
// One blank inserted at the front of fmtbuf.
void exnshf(Ws& ws);
// Blanks appended to ⎕PP+8 (or n) characters, then the text printed.
void expadp(Ws& ws);
void expadp1(uint32_t n, Ws& ws);
// n blanks and a newline.
void print_blanks(uint32_t n, Ws& ws);
// The attention test of the printers: 4 to go on, 0 to stop.
int exvac(Ws& ws);
// The control-character rule under `sflags` 0x04.
uint8_t cond_suppress_control_chars(uint8_t c, const Ws& ws);

}  // namespace zolt
