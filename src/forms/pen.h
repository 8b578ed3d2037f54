// TPen: how a canvas draws lines and outlines: colour (0x00BBGGRR), width,
// style (solid, dashed, dotted ... or clear) and mode. The style picks the
// pen's 8 x 8 pattern, the mode the pattern transfer mode it is drawn with.
#pragma once

#include <cstdint>

#include "forms/objects.h"
#include "forms/property.h"
#include "platform/port.h"

namespace zolt {

class TCanvas;

// 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 clear (nothing is
// drawn), 6 solid.
using TPenStyle = int32_t;
inline constexpr TPenStyle psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5,
                           psInsideFrame = 6;

// 0 black (pen and brush colours become black), 1 white (both white), 2 no
// drawing, 5 inverse OR, 14 XOR, 15 inverse XOR; the others paint the colour
// where the pattern is set.
using TPenMode = int32_t;
inline constexpr TPenMode pmBlack = 0, pmWhite = 1, pmNop = 2, pmNotCopy = 5, pmCopy = 4, pmXor = 14,
                          pmNotXor = 15;

class TPen : public TPersistent {
 public:
  // Black, width 1, solid, mode 4.
  TPen();
  // Colour, style, mode, transfer mode, widths and pattern of src.
  explicit TPen(TPen* src);
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  // The horizontal width; assigning sets both widths (as given, zero or
  // negative included).
  int GetProperty_Width() { return mWidthH; }
  int SetProperty_Width(int width);
  // The vertical width; assigning sets it alone (after Width, for a pen
  // of unequal widths).
  int GetProperty_Height() { return mWidthV; }
  int SetProperty_Height(int height) { return mWidthV = height; }
  int GetProperty_Mode() { return mMode; }
  // Stores the mode and its transfer mode.
  int SetProperty_Mode(int mode);
  int GetProperty_Style() { return mStyle; }
  // Stores the style and, for styles 0 to 4 and 6, its pattern (a dash
  // pattern that cannot be loaded leaves the pattern as it was).
  int SetProperty_Style(int style);

  // The pattern transfer mode of a pen mode.
  static int16_t TransferModeOf(TPenMode mode);

  int16_t GetTransferMode() const { return mTransferMode; }
  const Pattern& GetPattern() const { return mPattern; }
  int32_t GetWidthH() const { return mWidthH; }
  int32_t GetWidthV() const { return mWidthV; }

  using PropertyPenWidth = Property<TPen, int, &TPen::GetProperty_Width, &TPen::SetProperty_Width>;
  using PropertyPenHeight = Property<TPen, int, &TPen::GetProperty_Height, &TPen::SetProperty_Height>;
  using PropertyPenMode = Property<TPen, int, &TPen::GetProperty_Mode, &TPen::SetProperty_Mode>;
  using PropertyPenStyle = Property<TPen, int, &TPen::GetProperty_Style, &TPen::SetProperty_Style>;

  uint32_t Color = 0;
  PropertyPenWidth Width{this};
  PropertyPenHeight Height{this};
  PropertyPenMode Mode{this};
  PropertyPenStyle Style{this};

 private:
  // The canvas reads the port's pen back into its pen after each operation.
  friend class TCanvas;

  TPenStyle mStyle = psSolid;
  TPenMode mMode = pmCopy;
  int16_t mTransferMode = patOr;
  int32_t mWidthH = 1;
  int32_t mWidthV = 1;
  Pattern mPattern = kBlackPattern;
};

using PropertyPenWidth = TPen::PropertyPenWidth;
using PropertyPenHeight = TPen::PropertyPenHeight;
using PropertyPenMode = TPen::PropertyPenMode;
using PropertyPenStyle = TPen::PropertyPenStyle;

}  // namespace zolt
