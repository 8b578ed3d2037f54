// Colour icons: an indexed image with its colour table and a one-bit mask,
// read from the toolbox's colour-icon record ('cicn': a pixel-map header, a
// mask and an icon bitmap header and a data handle field (82 bytes), then
// the mask data, the icon bitmap data, the colour table and the pixel data,
// all big-endian) and drawn through the mask.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/port.h"

namespace zolt {

inline constexpr std::size_t kCIconHeaderSize = 82;
// The pixel-map flag of a row-bytes field.
inline constexpr uint16_t kPixMapFlag = 0x8000;
// Sides longer than this are not icons.
inline constexpr int kMaxCIconSide = 4096;

struct CIcon {
  Rect bounds;                    // of the image (top-left 0, 0 in practice)
  int16_t pixelSize = 8;          // bits per index: 1, 2, 4 or 8
  int16_t rowBytes = 0;           // of the index data
  std::vector<uint8_t> indexes;   // rowBytes per row
  int16_t maskRowBytes = 0;
  std::vector<uint8_t> mask;      // one bit per pixel, the leftmost first
  std::vector<uint8_t> bitmap;    // the black-and-white icon
  std::vector<RGBColor> colours;  // by index value; unlisted values are black

  int width() const { return RectWidth(bounds); }
  int height() const { return RectHeight(bounds); }
  bool masked(int x, int y) const;  // the mask bit of a pixel
  int index(int x, int y) const;
  RGBColor colour(int x, int y) const;
};
using CIconHandle = CIcon*;

// The icon of a record, or null when the bytes are not a well-formed one
// (short, sizes that do not fit, a depth other than 1, 2, 4 or 8).
CIconHandle NewCIconFromRecord(std::span<const uint8_t> record);
void DisposeCIcon(CIconHandle icon);
// Colour icon resource id ('cicn') from the resource store's
// coloricons/<id>.txt, a new icon the caller disposes; null when there is
// none of that id or its text is malformed. The text:
//   coloricon 300
//   size 16 16                 (width, height: 1 to 256)
//   colour r 65535 0 0         (a key character and its colour; at most 255)
//   row rrrr....rrrr           (height rows of width key characters; '.' is
//                               transparent)
CIconHandle GetCIcon(int16_t id);
// Draws the icon's masked pixels into the current port, scaled to r.
void PlotCIcon(const Rect& r, CIconHandle icon);

}  // namespace zolt
