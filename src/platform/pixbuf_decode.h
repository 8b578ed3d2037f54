// gdk-pixbuf's decoding of image bytes whose format is known (checked by the
// one road in, host/image_files.h) into 32-bit pixels over white, 0x00RRGGBB
// a pixel. The loader of that format alone is used, and the size it
// announces is held to the bounds of an image file (image_limits.h) and to
// what the headers declared before it allocates anything. The decoding
// process (zolt-image-decoder) runs this; the fuzz target calls it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace zolt {

// The decoding process's answer (zolt-image-decoder's standard output)
// starts with this word, "ZIMG", then the width and the height (32 bits
// each, in this machine's order); the pixels follow, row by row.
inline constexpr uint32_t kDecodedImageMark = 0x474D495A;

// Told the size of the image before its rows; false refuses it.
using PixbufSize = std::function<bool(uint32_t width, uint32_t height)>;
// Given each row, top first; false ends the decoding.
using PixbufRow = std::function<bool(std::span<const uint32_t> row)>;

// Decodes `bytes` with gdk-pixbuf's loader `loader` ("png", "jpeg", "gif",
// "bmp", "tiff", "ico", "pnm", "tga"), refusing an announced size beyond the
// bounds or of more than `max_pixels` pixels. False when the bytes do not
// decode whole, or were refused.
bool DecodeWithPixbuf(std::span<const uint8_t> bytes, const char* loader, uint64_t max_pixels,
                      const PixbufSize& size, const PixbufRow& row);

}  // namespace zolt
