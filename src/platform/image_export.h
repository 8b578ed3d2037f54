// Pixel maps written as image files other programs read: PNG through
// Cairo's writer, and BMP (24 bits a pixel, bottom-up rows) by our own small
// writer; and the system's pictures drawn into PNG, the image the desktop's
// clipboard offers beside them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/port.h"

namespace zolt {

enum class ImageFileKind { kPng, kBmp };

// The kind a file name asks for: BMP for a name ending in ".bmp" (in any
// case), PNG for any other.
ImageFileKind ImageFileKindOfName(std::string_view name);
// Whether a name ends in ".png" or ".bmp" (in any case): a name that asks
// for an image file rather than a picture.
bool NamesImageFile(std::string_view name);

// The pixels (0x00RRGGBB words) as a whole file of that kind in `out`;
// false, `out` empty, for an empty map or one whose file the format cannot
// describe (sides and sizes beyond its fields).
bool EncodePNG(const PixMap& pixels, std::vector<uint8_t>& out);
bool EncodeBMP(const PixMap& pixels, std::vector<uint8_t>& out);
bool EncodeImageFile(ImageFileKind kind, const PixMap& pixels, std::vector<uint8_t>& out);

// Whether picture bytes (picture_format.md) can be drawn as an image: a
// well-formed picture whose frame is neither empty nor beyond the bounds of
// an image file (image_limits.h).
bool PictureDrawsAsImage(std::span<const uint8_t> picture);
// The picture drawn on white at its frame's size, as PNG; false, `out`
// empty, where PictureDrawsAsImage says no or the pixels cannot be had.
bool PictureToPNG(std::span<const uint8_t> picture, std::vector<uint8_t>& out);

}  // namespace zolt
