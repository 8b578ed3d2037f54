// Pens: widths, modes and the dash patterns of the styles.
#include "forms/pen.h"

#include "platform/patterns.h"

namespace zolt {

namespace {

// The dash patterns, loaded on first use and kept; a pattern that could not
// be loaded is tried again next time.
const Pattern* dash_pattern(TPenStyle style) {
  static const Pattern* sDash = nullptr;
  static const Pattern* sDot = nullptr;
  static const Pattern* sDashDot = nullptr;
  static const Pattern* sDashDotDot = nullptr;
  auto load = [](const Pattern*& cache, int16_t id) {
    if (!cache) cache = GetPattern(id);
    return cache;
  };
  switch (style) {
    case psDash: return load(sDash, kPatDash);
    case psDot: return load(sDot, kPatDot);
    case psDashDot: return load(sDashDot, kPatDashDot);
    case psDashDotDot: return load(sDashDotDot, kPatDashDotDot);
    default: return nullptr;
  }
}

}  // namespace

TPen::TPen() = default;

TPen::TPen(TPen* src)
    : Color(src->Color),
      mStyle(src->mStyle),
      mMode(src->mMode),
      mTransferMode(src->mTransferMode),
      mWidthH(src->mWidthH),
      mWidthV(src->mWidthV),
      mPattern(src->mPattern) {}

int TPen::SetProperty_Width(int width) {
  mWidthH = mWidthV = width;
  return width;
}

int16_t TPen::TransferModeOf(TPenMode mode) {
  switch (mode) {
    case pmNotCopy: return notPatOr;
    case pmXor: return patXor;
    case pmNotXor: return notPatXor;
    default: return patOr;
  }
}

int TPen::SetProperty_Mode(int mode) {
  mMode = mode;
  mTransferMode = TransferModeOf(mode);
  return mode;
}

int TPen::SetProperty_Style(int style) {
  mStyle = style;
  switch (style) {
    case psSolid:
    case psInsideFrame: mPattern = kBlackPattern; break;
    case psDash:
    case psDot:
    case psDashDot:
    case psDashDotDot:
      if (const Pattern* p = dash_pattern(style)) mPattern = *p;
      break;
    default: break;  // clear and unknown styles keep the pattern
  }
  return style;
}

}  // namespace zolt
