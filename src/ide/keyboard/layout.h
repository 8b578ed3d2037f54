// The keyboard the keyboard-map windows draw: the UK (ISO) layout table,
// row by row, and the rectangles of its keys for a key size measured from
// the image font. An entry's low 16 bits are the key's virtual key code,
// its high 16 bits its width: 0 a standard key, n > 0 n tenths of one,
// 0xFFFF the tall ISO Return key reaching into the next row. 0x80000001
// ends a row, 0x80000000 the table; entries are indexed from 0 with the row
// ends counted.
#pragma once

#include <array>
#include <cstdint>

#include "forms/rect.h"

namespace zolt {

inline constexpr int32_t kLayoutEnd = int32_t(0x80000000u);
inline constexpr int32_t kLayoutRowEnd = int32_t(0x80000001u);

constexpr int32_t key_entry(int code, int width = 0) { return int32_t((uint32_t(uint16_t(width)) << 16) | uint32_t(code)); }

inline constexpr std::array<int32_t, 67> keyboard_UK = {
    // row 1
    key_entry(10), key_entry(18), key_entry(19), key_entry(20), key_entry(21), key_entry(23), key_entry(22),
    key_entry(26), key_entry(28), key_entry(25), key_entry(29), key_entry(27), key_entry(24), key_entry(51, 23),
    kLayoutRowEnd,
    // row 2
    key_entry(48, 16), key_entry(12), key_entry(13), key_entry(14), key_entry(15), key_entry(17), key_entry(16),
    key_entry(32), key_entry(34), key_entry(31), key_entry(35), key_entry(33), key_entry(30), key_entry(36, -1),
    kLayoutRowEnd,
    // row 3
    key_entry(57, 19), key_entry(0), key_entry(1), key_entry(2), key_entry(3), key_entry(5), key_entry(4),
    key_entry(38), key_entry(40), key_entry(37), key_entry(41), key_entry(39), key_entry(42), kLayoutRowEnd,
    // row 4
    key_entry(56, 13), key_entry(50), key_entry(6), key_entry(7), key_entry(8), key_entry(9), key_entry(11),
    key_entry(45), key_entry(46), key_entry(43), key_entry(47), key_entry(44), key_entry(56, 31), kLayoutRowEnd,
    // row 5
    key_entry(59, 15), key_entry(58, 11), key_entry(55, 15), key_entry(49, 78), key_entry(55, 16), key_entry(58, 11),
    key_entry(59, 15), kLayoutRowEnd, kLayoutEnd};

// An entry that is a key (not a row or table end).
constexpr bool IsKeyEntry(int32_t e) { return e != kLayoutEnd && e != kLayoutRowEnd; }
constexpr int KeyCodeOf(int32_t e) { return int(uint32_t(e) & 0xFFFF); }
// The width field: 0 standard, n tenths, -1 the ISO Return key.
constexpr int KeyWidthOf(int32_t e) { return int(int16_t(uint32_t(e) >> 16)); }
constexpr bool IsStandardKey(int32_t e) { return IsKeyEntry(e) && KeyWidthOf(e) == 0; }
inline constexpr int kSpaceBarCode = 49;

// The geometry of the keys for a measured "M" of w by h pixels.
struct KeyGeometry {
  int keyWidth = 0, keyHeight = 0, halfKeyWidth = 0, halfKeyHeight = 0;
  // Where each position's character is drawn in a key: plain, Shift,
  // Option, Option with Shift.
  std::array<TPoint, 4> quadrantOffsets{};
  // Per layout entry, the key's rectangle (right and bottom inclusive, as
  // the keys are drawn); empty for row ends.
  std::array<TRect, 256> keyRects{};
  // The image's size: the largest x reached and the final y.
  int imageWidth = 0, imageHeight = 0;
};
KeyGeometry CalcKeyGeometry(int w, int h);

}  // namespace zolt
