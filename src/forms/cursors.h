// Cursor numbers: the one numbering shared by components, the screen object
// and the window interface's pointer property, and the cursor each shows.
// Numbers with a cursor resource of their own name it (the 'CURS' id of the
// original resource file); the host draws each as one of its named shapes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace zolt {

struct CursorRow {
  int number;
  int16_t resourceID;  // 0: a shape of the system's own
  int hostShape;
};

// Numbers 0 to 19; 0 leaves the shape to the pane under the mouse.
inline constexpr std::array<CursorRow, 20> kCursorTable = {{
    {0, 0, kCursorArrow},         // the pane's own
    {1, 0, kCursorArrow},         // arrow
    {2, 0, kCursorCross},         // cross
    {3, 0, kCursorIBeam},         // I-beam
    {4, 133, kCursorMove},        // size
    {5, 138, kCursorResizeNESW},  // size north-east to south-west
    {6, 135, kCursorResizeNS},    // size north to south
    {7, 131, kCursorResizeNWSE},  // size north-west to south-east
    {8, 134, kCursorResizeEW},    // size west to east
    {9, 136, kCursorUpArrow},     // up arrow
    {10, 0, kCursorWatch},        // watch
    {11, 139, kCursorNo},         // no
    {12, 0, kCursorWatch},        // watch
    {13, 137, kCursorHelp},       // help
    {14, 141, kCursorDrag},       // drag
    {15, 140, kCursorNoDrop},     // no drop
    {16, 128, kCursorSplitH},     // horizontal split
    {17, 129, kCursorSplitV},     // vertical split
    {18, 0, kCursorWatch},        // watch
    {19, 132, kCursorHand},       // hand point
}};

// The host shape of a cursor number; the arrow for numbers not in the table.
inline int HostCursorOf(int number) {
  if (number < 0 || number >= int(kCursorTable.size())) return kCursorArrow;
  return kCursorTable[std::size_t(number)].hostShape;
}

}  // namespace zolt
