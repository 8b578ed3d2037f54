// Display of nested values: every item is rendered on its own as a small
// character matrix (a "piece") in the free space above the heap top, by
// capturing its display; the pieces are then laid out side by side in
// columns, numeric scalars right-aligned with their decimal points lined up,
// with gaps that grow with the items' ranks and blank lines between rows
// that hold items of rank 2 or more. The same pieces give any value as a
// character matrix (`format_APL_array`).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Item piece: the character-matrix rendition of one value.
namespace piece {
inline constexpr wsoff rank = 0;       // i16: rank of the rendered value (0 for a rendered
                                       // nested item and an aligned numeric scalar)
inline constexpr wsoff numeric = 2;    // u8: 1 numeric or nested, 0 character
inline constexpr wsoff numscalar = 3;  // u8: 1 for a numeric scalar
inline constexpr wsoff size = 4;       // u32: bytes, a multiple of 4
inline constexpr wsoff type = 8;       // the header of a character matrix: type 11, flags 0, rank x 4 = 8
inline constexpr wsoff rows = 12;
inline constexpr wsoff cols = 16;
inline constexpr wsoff text = 20;      // rows x cols characters, row after row
}  // namespace piece

// Container piece: a nested value. +2 is 1 when some item is not a scalar
// or is nested; +4 the size (while a column is built, its low 16 bits hold
// the column's alignment width); +8 type 15, the value's flags byte and
// rank x 4; the dimensions; one slot per item (the offset of the item's
// piece from the container) and the item pieces.
namespace cpiece {
inline constexpr wsoff flag = 2;
inline constexpr wsoff size = 4;
inline constexpr wsoff type = 8;
inline constexpr wsoff flags = 9;
inline constexpr wsoff rank4 = 10;
inline constexpr wsoff dims = 12;
}  // namespace cpiece

// sflags bits read by the nested display.
inline constexpr uint8_t SF_CTLBLANK = 0x04;  // control characters shown as blanks
inline constexpr uint8_t SF_COMPACT = 0x08;   // compact spacing

// Builds the piece of a value at `capptr` and leaves `capptr` after it;
// output capture must be on. A simple value gives an item piece; a nested
// value a container piece whose items are all item pieces.
void make_display_array(wsoff value, Ws& ws);

// Prints a container piece (rank 0 or 1 as one row, rank 2 or more row by
// row and plane by plane) through cdisp, starting at column 0.
void print_display_array(wsoff container, Ws& ws);

// Writes line `line` (from 1) of an item piece in a column `width` wide;
// sets `more` when the piece has more lines.
void print_sub_array(int32_t width, uint32_t line, bool& more, wsoff item, Ws& ws);

// Shows the nested value whose offset is in the word `slot` (display_array
// ends the line after it). Returns 0.
int display_nested(wsoff slot, Ws& ws);

// Renders any value as a character matrix above the heap top for the
// host's display windows; `result` receives the offset of its header (rows
// at +12, columns at +16, characters from +20). The matrix is not
// allocated: the caller copies it before anything is allocated. A value
// whose first header byte has its top bit set is laid out with compact
// spacing. Returns 0, or, without signalling anything, the error number
// that stopped it (4 WS FULL, 104 SYSTEM LIMIT, 24 NONCE ERROR).
int format_APL_array(Ws& ws, wsoff value, wsoff& result);
// The same with the pieces built from `start` (at or above the heap top)
// instead of the heap top, so that a temporary value laid in the free space
// below `start` is read where it lies.
int format_APL_array_at(Ws& ws, wsoff value, wsoff start, wsoff& result);

}  // namespace zolt
