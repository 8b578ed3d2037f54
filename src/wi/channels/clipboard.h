// Sub-file 4 of pseudo-file 1000: text (subcode 1, 'TEXT') and pictures
// (subcode 2, 'PICT') between APL and the clipboard.
#pragma once

#include <cstdint>

namespace zolt {

// 0, or 4 no room, 24 another subcode.
int clipboard_read(int32_t subcode, uint8_t* result, int32_t space);
// 0, or 12 a value of the wrong type, 16 a matrix of more than one row, 24
// another subcode.
int clipboard_write(int32_t subcode, const uint8_t* value);

}  // namespace zolt
