// Colour words and drawing colours.
#include "forms/colour.h"

namespace zolt {

namespace {

uint16_t channel(uint32_t byte) { return byte == 0xFF ? 0xFFFF : uint16_t(byte << 8); }

}  // namespace

void ConvertToMacColour(uint32_t colour, RGBColor& rgb) {
  rgb.red = channel(colour & 0xFF);
  rgb.green = channel((colour >> 8) & 0xFF);
  rgb.blue = channel((colour >> 16) & 0xFF);
}

uint32_t ConvertToWindowsColour(const RGBColor* rgb) {
  // Green's high byte already sits in bits 8 to 15, so masking is enough; blue is masked alike,
  // then moved up 8. Red 0x1234, green 0x5678 and blue 0x9ABC give 0x009A5612.
  return uint32_t(rgb->red >> 8) | uint32_t(rgb->green & 0xFF00) | uint32_t(rgb->blue & 0xFF00) << 8;
}

}  // namespace zolt
