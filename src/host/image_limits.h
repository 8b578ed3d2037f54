// The bounds every reader of image files keeps, whatever decodes them
// (ImageMagick for the Image object, gdk-pixbuf for pictures drawn and
// shown): the size of the file, the sides of what it declares, the bytes
// its pixels will take once decoded, the number of its images, and the time
// a decoding may take. A file beyond them is refused before it is decoded.
// Header only, so that every layer, and the decoding process
// (zolt-image-decoder), keeps the same ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolt {

// The largest image file read, in bytes; a larger one is refused from its
// size alone, before any of it is read.
inline constexpr std::size_t kMaxImageFileSize = std::size_t(1) << 28;
// The largest side of an image, from a file or made from APL.
inline constexpr uint64_t kMaxImageSide = 16384;
// The most pixels of an image made from APL (or by a transform).
inline constexpr uint64_t kMaxImagePixels = uint64_t(64) << 20;
// What the decoded pixels of one file may take, all its images together, at
// four bytes a pixel: 64 MB, so 16 Mi pixels (4096 by 4096, a photograph of
// 16 megapixels).
inline constexpr uint64_t kDecodedBytesPerPixel = 4;
inline constexpr uint64_t kMaxDecodedImageBytes = uint64_t(64) << 20;
inline constexpr uint64_t kMaxImageFilePixels = kMaxDecodedImageBytes / kDecodedBytesPerPixel;
// The most images (frames, pages) of one file.
inline constexpr uint64_t kMaxImagesPerFile = 1000;
// The longest the reading of one image file may take.
inline constexpr int kImageReadSeconds = 10;

// Whether an image of width by height, as a file declares it or a decoder
// announces it, is one to decode: each side 1 to kMaxImageSide, its pixels
// within what a file's pixels may take.
inline bool ImageFileSizeWithinLimits(uint64_t width, uint64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImageFilePixels;
}

// Whether `images` images of `pixels` pixels in all are within the bounds of
// one file.
inline bool ImageFileContentWithinLimits(uint64_t images, uint64_t pixels) {
  return images >= 1 && images <= kMaxImagesPerFile && pixels <= kMaxImageFilePixels;
}

}  // namespace zolt
