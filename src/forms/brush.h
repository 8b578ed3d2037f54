// TBrush: how a canvas fills shapes: a colour (0x00BBGGRR) through the
// pattern of a style (solid, clear, hatches), or a bitmap tiled instead.
#pragma once

#include <cstdint>

#include "forms/objects.h"
#include "forms/property.h"
#include "platform/port.h"

namespace zolt {

namespace Graphics {
class TBitmap;
}

// 0 solid, 1 clear (no fill), 2 horizontal lines, 3 vertical lines, 4
// forward diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross.
using TBrushStyle = int32_t;
inline constexpr TBrushStyle bsSolid = 0, bsClear = 1, bsHorizontal = 2, bsVertical = 3, bsFDiagonal = 4,
                             bsBDiagonal = 5, bsCross = 6, bsDiagCross = 7;

class TBrush : public TPersistent {
 public:
  // White, solid, no bitmap.
  TBrush();
  // Colour and style of src; no bitmap.
  explicit TBrush(TBrush* src);
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  int GetProperty_Style() { return mStyle; }
  int SetProperty_Style(int style) { return mStyle = style; }

  // The 8 x 8 pattern of the style: all ones for solid, null for clear and
  // for styles outside 0 to 7. A hatch that cannot be loaded throws
  // LException(err_NilPointer).
  const Pattern* GetStylePattern();

  using PropertyBrushStyle = Property<TBrush, int, &TBrush::GetProperty_Style, &TBrush::SetProperty_Style>;

  uint32_t Color = 0xFFFFFF;
  // Fills tile this bitmap when set. Not owned: whoever sets it keeps it
  // alive while the brush has it.
  Graphics::TBitmap* Bitmap = nullptr;
  PropertyBrushStyle Style{this};

 private:
  TBrushStyle mStyle = bsSolid;
};

using PropertyBrushStyle = TBrush::PropertyBrushStyle;

}  // namespace zolt
