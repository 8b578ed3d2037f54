// The colour word in which every form-layer and window-interface property
// carries a colour, 0x00BBGGRR (red in the low byte), and its conversion to
// and from the 16-bit-per-channel colour that drawing uses.
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace zolt {

// Each byte b becomes the channel b << 8, except 255, which becomes 0xFFFF;
// the top byte is ignored.
void ConvertToMacColour(uint32_t colour, RGBColor& rgb);
// The high byte of each channel; the top byte of the word is 0.
uint32_t ConvertToWindowsColour(const RGBColor* rgb);

}  // namespace zolt
