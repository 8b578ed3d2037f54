// The theme's metrics, the grey ramp, dimming and the disclosure triangle.
#include "platform/appearance.h"

#include <array>

#include "platform/drawing.h"

namespace zolt {

namespace {

// The widths of the look's controls: a scroll bar 15 pixels thick that
// stays inside the area it serves.
constexpr int32_t kScrollBarWidth = 15;
constexpr int32_t kScrollBarOverlap = 0;
constexpr int32_t kDisclosureWidth = 12;

constexpr std::array<uint16_t, UGAColorRamp::kCount> kRamp = {
    0xFFFF, 0xEEEE, 0xDDDD, 0xCCCC, 0xBBBB, 0xAAAA, 0x9999,
    0x8888, 0x7777, 0x6666, 0x5555, 0x4444, 0x2222, 0x0000,
};

}  // namespace

OSErr GetThemeMetric(ThemeMetric metric, int32_t* value) {
  switch (metric) {
    case kThemeMetricScrollBarWidth: *value = kScrollBarWidth; return noErr;
    case kThemeMetricScrollBarOverlap: *value = kScrollBarOverlap; return noErr;
    case kThemeMetricDisclosureTriangleWidth: *value = kDisclosureWidth; return noErr;
  }
  return themeUnknownMetricErr;
}

bool GetThemeBrushColour(int16_t brush, RGBColor& colour) {
  switch (brush) {
    // The look's dialogs are a light grey whether their window is active
    // or not.
    case kThemeBrushDialogBackgroundActive:
    case kThemeBrushDialogBackgroundInactive: colour = UGAColorRamp::GetColor(1); return true;
  }
  return false;
}

RGBColor UGAColorRamp::GetColor(int16_t index) {
  if (index < 0 || index >= kCount) return kBlackColor;
  uint16_t g = kRamp[std::size_t(index)];
  return RGBColor{g, g, g};
}

void DimTextColor(RGBColor& colour) {
  RGBColor back;
  GetBackColor(&back);
  auto mix = [](uint16_t a, uint16_t b) { return uint16_t((uint32_t(a) + b) / 2); };
  colour = RGBColor{mix(colour.red, back.red), mix(colour.green, back.green), mix(colour.blue, back.blue)};
}

void LDropFlag::Draw(const Rect& box, bool down) {
  EraseRect(box);
  // A triangle of 9 pixels across and 5 deep, centred in the box.
  int cx = box.left + RectWidth(box) / 2, cy = box.top + RectHeight(box) / 2;
  PolyHandle p = OpenPoly();
  if (down) {
    MoveTo(cx - 4, cy - 2);
    LineTo(cx + 4, cy - 2);
    LineTo(cx, cy + 2);
    LineTo(cx - 4, cy - 2);
  } else {
    MoveTo(cx - 2, cy - 4);
    LineTo(cx + 2, cy);
    LineTo(cx - 2, cy + 4);
    LineTo(cx - 2, cy - 4);
  }
  ClosePoly();
  PaintPoly(p);
  FramePoly(p);
  KillPoly(p);
}

}  // namespace zolt
