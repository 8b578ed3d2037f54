// Image files from outside, and image data handed over whole: the one road
// in for every reader of them (the Image object through ImageMagick, the
// Picture object and the drawing commands through gdk-pixbuf). One list of
// formats, known by their content alone, and the same checks on the bytes
// before any decoder sees them: the size of the file, PNG chunks within the
// bytes and what their compressed text inflates to (png_chunks.h), and what
// the headers declare (sides, pixels, images: image_limits.h), read here
// from the headers themselves. A decoder is then told which format to take
// and holds the same bounds on what it announces, so that a file refused by
// one reader is refused by all.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host/image_limits.h"

namespace zolt {

// The formats read: common raster formats whose headers tell their sizes,
// which both decoders read with readers of their own (kPng to kTga); then
// those the Image object's library alone reads (kPam to kPict): WEBP's
// sizes read here from its chunks as the others' (the library's reader
// decodes the pixels even to tell the size), the rest's checked by its
// decoding process before it decodes them (image_magick.h).
enum class ImageFileFormat : uint8_t {
  kNone, kPng, kJpeg, kGif, kBmp, kTiff, kIco, kCur, kPnm, kTga,
  kPam, kPfm, kXbm, kXpm, kWebp, kPcx, kSgi, kSun, kMiff, kPict,
};

// What the headers of image bytes declare.
struct DeclaredImages {
  ImageFileFormat format = ImageFileFormat::kNone;
  uint64_t width = 0, height = 0;  // the first image (a GIF's screen)
  uint64_t images = 0;             // images, frames, pages or icons
  uint64_t pixels = 0;             // all of them together, a GIF's screen too
  uint64_t largest_side = 0;       // of any of them
};

// The format of bytes by their content (an extension says nothing); kNone
// for any other.
ImageFileFormat ImageFormatOfBytes(std::span<const uint8_t> bytes);
// The format's name as ImageMagick names its reader ("PNG"), and as
// gdk-pixbuf names its loader ("png"); empty for kNone (and, for gdk-pixbuf,
// the formats only the library reads).
const char* MagickFormatName(ImageFileFormat format);
const char* PixbufFormatName(ImageFileFormat format);

// What the bytes declare, read from their headers alone; false when they are
// of no format whose headers are read (kPng to kTga, and kWebp) or their
// headers are not sound (a side of 0, a directory outside the bytes, no
// image).
bool DeclaredImagesOf(std::span<const uint8_t> bytes, DeclaredImages& out);

// Whether bytes may go to a decoder: of a format both read, with sound
// headers (EINVAL otherwise), within the bounds of image_limits.h and
// png_chunks.h (EFBIG otherwise; errno set either way when false). `out`
// holds what they declare.
bool CheckImageBytes(std::span<const uint8_t> bytes, DeclaredImages& out);
// The same for the Image object's library, which reads the formats only it
// reads too: WEBP checked from its headers as the others are; for the rest
// `out` tells the format alone (no images counted, the bound of a file's
// pixels as theirs), their sizes checked by the library's decoding process.
// Bytes of no format read at all are refused with ENOTSUP.
bool CheckLibraryImageBytes(std::span<const uint8_t> bytes, DeclaredImages& out);

// Reads a whole image file, a regular file of at most kMaxImageFileSize
// bytes (a larger one is refused from its size before any of it is read),
// and checks its bytes. False with errno set: the reader's (ENOENT, EISDIR,
// EINVAL for what is not a regular file, EFBIG for a larger file), or the
// checks' (an empty file is EINVAL). `stop`, when given, is asked between
// the pieces read and before the checks: true ends the work (ECANCELED).
// `library`: checked as the Image object's library takes them
// (CheckLibraryImageBytes).
bool ReadImageFileBytes(const std::string& path, std::vector<uint8_t>& bytes, DeclaredImages& out,
                        bool library = false, const std::function<bool()>& stop = {});

}  // namespace zolt
