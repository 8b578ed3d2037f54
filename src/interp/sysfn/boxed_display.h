// The boxed display of any value (⎕DISPLAY, )DISPLAY and the environment's
// display window): a character matrix in which every simple array is framed,
// its axes and emptiness marked on the frame and its type at the bottom
// left, and the items of a nested array stand as framed pictures inside the
// frame of the whole.
#pragma once

#include <cstdint>
#include <memory>

#include "interp/kernel/ws.h"

namespace zolt {

// A picture: a character matrix as a value image on the process heap (state
// word 0, total size, type 11, rank 2, height, width, the characters in the
// internal code row by row, the size rounded up to 4). Copied as one block.
struct PictureFree {
  void operator()(uint8_t* p) const;
};
using Picture = std::unique_ptr<uint8_t[], PictureFree>;

uint32_t picture_size(const uint8_t* picture);
uint32_t picture_rows(const uint8_t* picture);
uint32_t picture_cols(const uint8_t* picture);
inline const uint8_t* picture_text(const uint8_t* picture) { return picture + 20; }

// Frame and marker characters (internal code).
namespace boxchar {
inline constexpr uint8_t corner = 0x4A;       // ∘
inline constexpr uint8_t horizontal = 0x5F;   // -, also the character marker
inline constexpr uint8_t vertical = 0x4D;     // |
inline constexpr uint8_t along = 0x5D;        // → last axis not empty
inline constexpr uint8_t along_empty = 0x14;  // ⊖ last axis empty
inline constexpr uint8_t down = 0x55;         // ↓ leading axis not empty
inline constexpr uint8_t down_empty = 0x12;   // ⌽ leading axis empty
inline constexpr uint8_t numeric = 0x54;      // ~
inline constexpr uint8_t mixed = 0x2D;        // + nested type, every item a simple scalar
inline constexpr uint8_t nested = 0x45;       // ∊
inline constexpr uint8_t blank = 0x20;
}  // namespace boxchar

// The picture of the value at `array` in the workspace, or null with
// `error` set: 4 WS FULL (a block larger than the workspace's free space
// could hold), 12 an empty nested array whose stored prototype is not well
// formed, 68 the process heap exhausted, 104 nesting deeper than the
// display allows, or the formatter's own code. Works in the free space
// above the heap top; allocates nothing in the workspace. Whatever fails,
// nothing built on the way is left allocated.
Picture apl_display(wsoff array, int& error, Ws& ws);

// The builders apl_display chooses from.
// A simple scalar; `inner` for an item inside a nested picture.
Picture apl_display_scalar(wsoff scalar, bool inner, int& error, Ws& ws);
// Frames the character matrix `formatted` (a formatter's result: rows at
// +12, columns at +16, characters from +20) with the markers `array` calls
// for; `nested` gives the nested marker.
Picture apl_display_boxes(wsoff formatted, wsoff array, bool nested, int& error, Ws& ws);
// A simple array without elements.
Picture apl_display_empty(wsoff array, int& error, Ws& ws);
// A nested array whose items are not all simple scalars, or an empty one.
Picture apl_display_nest(wsoff array, int& error, Ws& ws);

// For tests: the blocks of pictures currently allocated, and a failure
// injected into the n-th allocation from now (0 the next; -1 none).
namespace display_testing {
int64_t live_blocks();
void fail_allocation(int64_t n);
}  // namespace display_testing

}  // namespace zolt
