// The installed font families as an APL value (for the window interface's
// font queries): a nested vector of character vectors, the families in
// name order, names beginning with "." left out.
#pragma once

#include <cstdint>

namespace zolt {

// Writes the value into the result space of `capacity` bytes: 0, or 4 when
// it does not fit.
int get_font_list(uint8_t* result, int32_t capacity);

}  // namespace zolt
