// The highlight colour and the one-shot hilite mode.
#include "platform/hilite.h"

namespace zolt {

namespace {

RGBColor gHiliteColour{0xB5B5, 0xD5D5, 0xFFFF};
bool gHiliteMode = false;

}  // namespace

void LMGetHiliteRGB(RGBColor* colour) { *colour = gHiliteColour; }
void LMSetHiliteRGB(const RGBColor& colour) { gHiliteColour = colour; }

void SetHiliteMode() { gHiliteMode = true; }

bool TakeHiliteMode() {
  bool armed = gHiliteMode;
  gHiliteMode = false;
  return armed;
}

}  // namespace zolt
