// The bounds every reader of image files keeps, whatever decodes them
// (ImageMagick for the Image object, gdk-pixbuf for pictures drawn and
// shown): the size of the file, and the sides, the pixels and the number of
// images of what it declares. A file beyond them is refused before it is
// decoded. Header only, so that every layer keeps the same ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolt {

// The largest image file read, in bytes; a larger one is refused from its
// size alone, before any of it is read.
inline constexpr std::size_t kMaxImageFileSize = std::size_t(1) << 28;
// The largest side of an image.
inline constexpr uint64_t kMaxImageSide = 16384;
// The most pixels of an image, and of all the images of one file together.
inline constexpr uint64_t kMaxImagePixels = uint64_t(64) << 20;
// The most images (frames, pages) of one file.
inline constexpr uint64_t kMaxImagesPerFile = 1000;

}  // namespace zolt
