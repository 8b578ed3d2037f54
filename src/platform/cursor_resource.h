// Cursor resources ('CURS'): the resource store's cursors/<id>.txt names the
// shape the host shows for the cursor and its hot spot:
//   cursor 128
//   shape split-h      (a host shape, see kCursorShapeNames)
//   hotspot 8 8
// Hosts draw cursors as named shapes, so the shape is what counts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/geometry.h"
#include "platform/host.h"

namespace zolt {

struct Cursor {
  int hostShape = kCursorArrow;
  Point hotSpot;
};
using CursHandle = const Cursor*;

struct CursorShapeName {
  std::string_view name;
  int shape;
};
// The host shapes by the names cursor resources give them.
inline constexpr std::array<CursorShapeName, 17> kCursorShapeNames = {{
    {"arrow", kCursorArrow},
    {"i-beam", kCursorIBeam},
    {"cross", kCursorCross},
    {"watch", kCursorWatch},
    {"hand", kCursorHand},
    {"no", kCursorNo},
    {"help", kCursorHelp},
    {"resize-ew", kCursorResizeEW},
    {"resize-ns", kCursorResizeNS},
    {"move", kCursorMove},
    {"resize-nesw", kCursorResizeNESW},
    {"resize-nwse", kCursorResizeNWSE},
    {"up-arrow", kCursorUpArrow},
    {"drag", kCursorDrag},
    {"no-drop", kCursorNoDrop},
    {"split-h", kCursorSplitH},
    {"split-v", kCursorSplitV},
}};

// Cursor resource id, or null when there is none of that id or its text is
// malformed (an unknown shape, a hot spot outside 0..15). The cursor lives
// as long as the process; a resource read once is not read again.
CursHandle GetCursor(int16_t id);
// Shows the cursor on the current host; the arrow for null.
void SetCursor(CursHandle cursor);

}  // namespace zolt
