// Image files written from pixel maps (PNG by Cairo, BMP by hand) and
// pictures drawn into PNG.
#include "platform/image_export.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "host/image_limits.h"
#include "platform/picture.h"
#include "platform/quickdraw.h"

namespace zolt {

namespace {

// Encodes 32-bit pixel maps as whole PNG or BMP files in a byte vector, and draws pictures into an
// offscreen world whose pixels go to the PNG encoder. Both encoders clear the output first and
// leave it empty when they fail. The two picture entry points share one loading and size test, so
// they agree on which pictures have an acceptable frame. File names are matched by their ending,
// without regard to case.
bool ends_with_nocase(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The encoders read width times height words, so a shorter pixel vector is refused: a 3 by 2 map
// needs at least 6. The sides are widened before multiplying, and only after both are known to be
// positive.
bool usable(const PixMap& pm) {
  return pm.width > 0 && pm.height > 0 && pm.pixels.size() >= std::size_t(pm.width) * std::size_t(pm.height);
}

// Cairo hands over the PNG in successive pieces. An exception must not pass through Cairo's C
// code, so a failed allocation becomes a status that makes the write in EncodePNG fail.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Low byte first, as BMP fields are stored: 24 becomes 18 00 in hex. The vector must already reach
// past the field.
void put16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

ImageFileKind ImageFileKindOfName(std::string_view name) {
  return ends_with_nocase(name, ".bmp") ? ImageFileKind::kBmp : ImageFileKind::kPng;
}

bool NamesImageFile(std::string_view name) { return ends_with_nocase(name, ".png") || ends_with_nocase(name, ".bmp"); }

bool EncodePNG(const PixMap& pm, std::vector<uint8_t>& out) {
  out.clear();
  // Cairo's image surfaces take at most 32767 pixels a side.
  if (!usable(pm) || pm.width > 32767 || pm.height > 32767) return false;
  // The words are Cairo's RGB24 as they lie; Cairo does not write through
  // the data of a surface it only reads.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pm.pixels.data()));
  // The surface borrows the map's words, so the map must outlive it. The stride is four bytes a
  // pixel because rows lie without padding.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, pm.width, pm.height,
                                                                 pm.width * 4);
  const bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  const bool written = made && cairo_surface_write_to_png_stream(surface, append_bytes, &out) == CAIRO_STATUS_SUCCESS;
  // Cairo returns an error surface rather than null when creation fails, so this call is right in
  // both cases.
  cairo_surface_destroy(surface);
  // A write that fails midway may already have appended bytes.
  if (!written) out.clear();
  return written;
}

bool EncodeBMP(const PixMap& pm, std::vector<uint8_t>& out) {
  out.clear();
  if (!usable(pm)) return false;
  constexpr uint64_t kHeaders = 14 + 40;
  // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes, stored as 12.
  const uint64_t rowBytes = (uint64_t(pm.width) * 3 + 3) / 4 * 4;
  const uint64_t imageBytes = rowBytes * uint64_t(pm.height);
  // Every size the headers give is a 32-bit field.
  if (kHeaders + imageBytes > UINT32_MAX) return false;
  try {
    // The zero fill also supplies the row padding and the header fields not set below, compression
    // among them.
    out.assign(std::size_t(kHeaders + imageBytes), 0);
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  // The file header.
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, uint32_t(kHeaders + imageBytes));
  put32(out, 10, uint32_t(kHeaders));
  // The information header: a positive height (rows bottom-up), one plane,
  // 24 bits, no compression, 72 dots an inch.
  put32(out, 14, 40);
  put32(out, 18, uint32_t(pm.width));
  put32(out, 22, uint32_t(pm.height));
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, uint32_t(imageBytes));
  // Pixels per metre: 72 / 0.0254 is about 2835.
  put32(out, 38, 2835);
  put32(out, 42, 2835);
  for (int32_t y = 0; y < pm.height; ++y) {
    // Row 0 goes last: with a height of 3 it starts two rows after the headers.
    uint8_t* row = out.data() + kHeaders + uint64_t(pm.height - 1 - y) * rowBytes;
    const uint32_t* from = pm.row(y);
    for (int32_t x = 0; x < pm.width; ++x) {
      const uint32_t p = from[x];
      // Blue comes first in the file, so 0x00112233 is stored as 33 22 11.
      row[3 * x] = uint8_t(p);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p >> 16);
    }
  }
  return true;
}

bool EncodeImageFile(ImageFileKind kind, const PixMap& pixels, std::vector<uint8_t>& out) {
  return kind == ImageFileKind::kBmp ? EncodeBMP(pixels, out) : EncodePNG(pixels, out);
}

namespace {

using PictureOwner = std::unique_ptr<Picture, void (*)(PicHandle)>;

// The picture of the bytes and its frame, when it draws as an image.
PictureOwner drawable_picture(std::span<const uint8_t> bytes, Rect& frame) {
  PictureOwner picture(NewPictureFromBytes(bytes), KillPicture);
  if (!picture) return picture;
  QDGetPictureBounds(picture.get(), &frame);
  // Differences are taken in 64 bits and tested for sign before the unsigned casts, where a
  // negative side would turn into a huge one.
  const int64_t w = int64_t(frame.right) - frame.left, h = int64_t(frame.bottom) - frame.top;
  if (w <= 0 || h <= 0 || !ImageFileSizeWithinLimits(uint64_t(w), uint64_t(h))) picture.reset();
  return picture;
}

}  // namespace

bool PictureDrawsAsImage(std::span<const uint8_t> picture) {
  Rect frame;
  return drawable_picture(picture, frame) != nullptr;
}

bool PictureToPNG(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  out.clear();
  Rect frame;
  PictureOwner picture = drawable_picture(bytes, frame);
  if (!picture) return false;
  // The frame's size moved to the origin: left 10, top 20, right 110, bottom 70 becomes 0, 0, 100,
  // 50.
  const Rect r = MakeRect(0, 0, RectWidth(frame), RectHeight(frame));
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 32, r) != noErr || !world) return false;
  // Owned from here on, so the world is disposed of on return, after its pixels have been encoded.
  std::unique_ptr<GWorld, void (*)(GWorldPtr)> owner(world, DisposeGWorld);
  {
    StGWorldSaver scope(world);
    SetOrigin(0, 0);
    ClipRect(r);
    ForeColor(blackColor);
    BackColor(whiteColor);
    // A picture need not paint its whole frame; what it leaves untouched stays white.
    EraseRect(r);
    DrawPicture(picture.get(), r);
  }
  return EncodePNG(world->pixmap, out);
}

}  // namespace zolt
