// The formats of image files known by their content, and their headers read
// for what they declare, as their decoders read them: PNG's header chunk,
// JPEG's frame header, GIF's screen and frames, BMP's information header,
// TIFF's chain of directories, an icon's directory and the images it holds,
// PNM's text header and TGA's fixed one, WEBP's chunks; the other formats
// only the Image object's library reads, by their signatures.
#include "host/image_files.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

#include "host/gif_frames.h"
#include "host/png_chunks.h"
#include "host/regular_file.h"
#include "host/webp_images.h"

namespace zolt {

namespace {

using Bytes = std::span<const uint8_t>;

uint32_t le16(Bytes b, std::size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
uint32_t be16(Bytes b, std::size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }
uint32_t be32(Bytes b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }

bool starts_with(Bytes b, std::string_view head) {
  return b.size() >= head.size() && std::equal(head.begin(), head.end(), b.begin(),
                                               [](char c, uint8_t u) { return uint8_t(c) == u; });
}

bool is_png(Bytes b) { return starts_with(b, std::string_view("\x89PNG\r\n\x1a\n", 8)); }

// A BMP's information header at `at` (its own size first): the width and
// height it declares, a top-down image's height negative.
bool dib_size(Bytes b, std::size_t at, int64_t& width, int64_t& height) {
  if (at + 12 > b.size()) return false;
  const uint32_t size = le32(b, at);
  if (size == 12) {  // the OS/2 core header: 16-bit sides
    width = le16(b, at + 4);
    height = le16(b, at + 6);
    return true;
  }
  if (size < 16) return false;
  width = int32_t(le32(b, at + 4));
  height = int32_t(le32(b, at + 8));
  return true;
}

// The PNG header chunk at `at`: its width and height.
bool png_size(Bytes b, std::size_t at, uint64_t& width, uint64_t& height) {
  if (at + 24 > b.size() || !is_png(b.subspan(at)) || be32(b, at + 8) != 13 || !starts_with(b.subspan(at + 12), "IHDR"))
    return false;
  width = be32(b, at + 16);
  height = be32(b, at + 20);
  return true;
}

// Adds an image of width by height to what is declared; false for an image
// without pixels, which no decoder makes.
bool add_image(DeclaredImages& d, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) return false;
  if (d.images == 0) {
    d.width = width;
    d.height = height;
  }
  ++d.images;
  d.pixels += width * height;
  d.largest_side = std::max({d.largest_side, width, height});
  return true;
}

bool declared_png(Bytes b, DeclaredImages& d) {
  uint64_t w = 0, h = 0;
  return png_size(b, 0, w, h) && add_image(d, w, h);
}

// The frame header (a start-of-frame marker) found as the decoder finds it:
// markers after 0xFF bytes, segments passed over by their lengths, bytes
// between them skipped.
bool declared_jpeg(Bytes b, DeclaredImages& d) {
  std::size_t at = 2;
  while (at < b.size()) {
    if (b[at] != 0xFF) {
      ++at;
      continue;
    }
    while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) return false;
    const uint8_t marker = b[at++];
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    // The end of the image, or its scan, before any frame header.
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || at + 2 > b.size()) return false;
    const std::size_t length = be16(b, at);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8 || at + 7 > b.size()) return false;
      return add_image(d, be16(b, at + 5), be16(b, at + 3));
    }
    at += length;
  }
  return false;
}

bool declared_gif(Bytes b, DeclaredImages& d) {
  if (b.size() < 13 || !(starts_with(b, "GIF87a") || starts_with(b, "GIF89a"))) return false;
  const GifFrames frames = CountGifFrames(b);
  // The screen, which the frames are drawn on, and each frame: none
  // without pixels (gdk-pixbuf's reader fails an assertion on one).
  const uint64_t w = le16(b, 6), h = le16(b, 8);
  if (frames.frames == 0 || frames.empty_frames != 0 || w == 0 || h == 0) return false;
  d.width = w;
  d.height = h;
  d.images = frames.frames;
  d.pixels = w * h + frames.pixels;
  d.largest_side = std::max({w, h, frames.largest_side});
  return true;
}

bool declared_bmp(Bytes b, DeclaredImages& d) {
  int64_t w = 0, h = 0;
  return dib_size(b, 14, w, h) && w > 0 && add_image(d, uint64_t(w), uint64_t(h < 0 ? -h : h));
}

// Every directory of the chain, each an image (a page).
bool declared_tiff(Bytes b, DeclaredImages& d) {
  if (b.size() < 8) return false;
  const bool little = b[0] == 'I';
  auto u16 = [&](std::size_t at) { return little ? le16(b, at) : be16(b, at); };
  auto u32 = [&](std::size_t at) { return little ? le32(b, at) : be32(b, at); };
  std::set<uint32_t> seen;
  for (uint32_t dir = u32(4); dir != 0;) {
    // A chain that loops or leaves the bytes is not sound; one longer than
    // the images a file may hold is refused by the bounds.
    if (!seen.insert(dir).second || std::size_t(dir) + 2 > b.size()) return false;
    const std::size_t entries = u16(dir);
    const std::size_t end = std::size_t(dir) + 2 + entries * 12;
    if (end + 4 > b.size()) return false;
    uint64_t width = 0, height = 0;
    for (std::size_t e = std::size_t(dir) + 2; e < end; e += 12) {
      const uint32_t tag = u16(e), type = u16(e + 2);
      if (tag != 256 && tag != 257) continue;
      // A short or a long, kept in the entry itself.
      if ((type != 3 && type != 4) || u32(e + 4) != 1) return false;
      (tag == 256 ? width : height) = type == 3 ? u16(e + 8) : u32(e + 8);
    }
    if (!add_image(d, width, height)) return false;
    if (d.images > kMaxImagesPerFile) return true;
    dir = u32(end);
  }
  return d.images > 0;
}

// Every icon of the directory: the size of the image it holds (a PNG, or
// an information header whose height counts the mask too), else the
// directory's own.
bool declared_icon(Bytes b, DeclaredImages& d) {
  if (b.size() < 6) return false;
  const std::size_t count = le16(b, 4);
  if (count == 0 || 6 + count * 16 > b.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + i * 16;
    uint64_t w = b[entry] ? b[entry] : 256, h = b[entry + 1] ? b[entry + 1] : 256;
    const std::size_t size = le32(b, entry + 8), at = le32(b, entry + 12);
    if (at < b.size() && size <= b.size() - at) {
      int64_t dw = 0, dh = 0;
      if (is_png(b.subspan(at))) {
        if (!png_size(b, at, w, h)) return false;
      } else if (dib_size(b, at, dw, dh)) {
        // Its height counts the mask below the image.
        if (dw <= 0 || dh == 0) return false;
        w = uint64_t(dw);
        h = std::max<uint64_t>(uint64_t(dh < 0 ? -dh : dh) / 2, 1);
      }
    }
    if (!add_image(d, w, h)) return false;
    if (d.images > kMaxImagesPerFile) return true;
  }
  return true;
}

// The text header: width and height as decimal numbers after the magic,
// among blanks and comments (from '#' to the line's end).
bool declared_pnm(Bytes b, DeclaredImages& d) {
  std::size_t at = 2;
  uint64_t sides[2] = {};
  for (uint64_t& side : sides) {
    for (;;) {
      if (at >= b.size()) return false;
      const uint8_t c = b[at];
      if (c == '#') {
        while (at < b.size() && b[at] != '\n' && b[at] != '\r') ++at;
      } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
        ++at;
      } else {
        break;
      }
    }
    if (b[at] < '0' || b[at] > '9') return false;
    // A number past any bound is taken as the bound and one: too large.
    for (; at < b.size() && b[at] >= '0' && b[at] <= '9'; ++at) side = std::min(side * 10 + (b[at] - '0'), kMaxImageSide + 1);
  }
  return add_image(d, sides[0], sides[1]);
}

// TGA has no signature: its header's fields are checked as its readers
// check them (a colour map for the mapped types, a depth they draw).
bool is_tga(Bytes b) {
  if (b.size() < 18) return false;
  const uint8_t map = b[1], type = b[2], entry = b[7], depth = b[16];
  const bool mapped = type == 1 || type == 9;
  const bool known = mapped || type == 2 || type == 3 || type == 10 || type == 11;
  const bool depth_ok = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  const bool entry_ok = map == 0 ? true : entry == 15 || entry == 16 || entry == 24 || entry == 32;
  return known && (map == 0 || map == 1) && (!mapped || map == 1) && depth_ok && entry_ok;
}

bool declared_tga(Bytes b, DeclaredImages& d) {
  return add_image(d, le16(b, 12), le16(b, 14));
}

// The canvas, and each frame of an animation (images counted one past the
// bound at most).
bool declared_webp(Bytes b, DeclaredImages& d) {
  WebpImages w;
  if (!ReadWebpImages(b, kMaxImagesPerFile, w)) return false;
  d.width = w.width;
  d.height = w.height;
  d.images = w.frames;
  d.pixels = w.pixels;
  d.largest_side = w.largest_side;
  return true;
}

// Whether bytes may go to a decoder (CheckImageBytes); `library`: the
// Image object's library, which reads WEBP too.
bool check_bytes(Bytes bytes, DeclaredImages& out, bool library) {
  out = DeclaredImages{};
  if (bytes.empty()) {
    errno = EINVAL;
    return false;
  }
  // Chunks that declare more than the bytes hold, or inflate past their
  // bound, whatever the format (an icon holds PNG images).
  if (!PngChunksWithinBytes(bytes) || !CompressedChunksWithinBound(bytes)) {
    errno = EFBIG;
    return false;
  }
  const ImageFileFormat format = ImageFormatOfBytes(bytes);
  const bool read = format < ImageFileFormat::kPam || (library && format == ImageFileFormat::kWebp);
  if (!read || !DeclaredImagesOf(bytes, out)) {
    out.format = format;
    errno = EINVAL;
    return false;
  }
  if (out.largest_side > kMaxImageSide || !ImageFileContentWithinLimits(out.images, out.pixels)) {
    errno = EFBIG;
    return false;
  }
  return true;
}

}  // namespace

ImageFileFormat ImageFormatOfBytes(std::span<const uint8_t> b) {
  using F = ImageFileFormat;
  if (is_png(b)) return F::kPng;
  if (starts_with(b, "\xFF\xD8\xFF")) return F::kJpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return F::kGif;
  if (starts_with(b, "BM")) return F::kBmp;
  if (starts_with(b, std::string_view("II*\0", 4)) || starts_with(b, std::string_view("MM\0*", 4))) return F::kTiff;
  // An icon's directory holds one icon at least (a true-colour TGA without
  // a colour map starts as a cursor would, with none).
  const bool icons = b.size() >= 6 && (b[4] | b[5]) != 0;
  if (icons && starts_with(b, std::string_view("\0\0\1\0", 4))) return F::kIco;
  if (icons && starts_with(b, std::string_view("\0\0\2\0", 4))) return F::kCur;
  if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' &&
      (b[2] == ' ' || b[2] == '#' || (b[2] >= '\t' && b[2] <= '\r')))
    return F::kPnm;
  if (b.size() >= 3 && b[0] == 'P' && (b[1] == '7' || b[1] == 'F' || b[1] == 'f') &&
      (b[2] == ' ' || (b[2] >= '\t' && b[2] <= '\r')))
    return b[1] == '7' ? F::kPam : F::kPfm;
  if (starts_with(b, "#define ")) return F::kXbm;
  if (starts_with(b, "/* XPM */")) return F::kXpm;
  if (b.size() >= 16 && starts_with(b, "RIFF") && starts_with(b.subspan(8), "WEBPVP8")) return F::kWebp;
  if (b.size() >= 128 && b[0] == 0x0A && (b[1] == 0 || (b[1] >= 2 && b[1] <= 5)) && b[2] == 1 &&
      (b[3] == 1 || b[3] == 2 || b[3] == 4 || b[3] == 8))
    return F::kPcx;
  if (starts_with(b, "\x01\xDA")) return F::kSgi;
  if (starts_with(b, "\x59\xA6\x6A\x95")) return F::kSun;
  if (starts_with(b, "id=ImageMagick")) return F::kMiff;
  // After the 512 bytes of a picture file's header, its size and frame: a
  // version 2 picture's opening opcodes.
  if (b.size() >= 528 && starts_with(b.subspan(522), std::string_view("\x00\x11\x02\xFF\x0C\x00", 6))) return F::kPict;
  if (is_tga(b)) return F::kTga;
  return F::kNone;
}

const char* MagickFormatName(ImageFileFormat format) {
  switch (format) {
    case ImageFileFormat::kPng: return "PNG";
    case ImageFileFormat::kJpeg: return "JPEG";
    case ImageFileFormat::kGif: return "GIF";
    case ImageFileFormat::kBmp: return "BMP";
    case ImageFileFormat::kTiff: return "TIFF";
    case ImageFileFormat::kIco: return "ICO";
    case ImageFileFormat::kCur: return "CUR";
    case ImageFileFormat::kPnm: return "PNM";
    case ImageFileFormat::kTga: return "TGA";
    case ImageFileFormat::kPam: return "PAM";
    case ImageFileFormat::kPfm: return "PFM";
    case ImageFileFormat::kXbm: return "XBM";
    case ImageFileFormat::kXpm: return "XPM";
    case ImageFileFormat::kWebp: return "WEBP";
    case ImageFileFormat::kPcx: return "PCX";
    case ImageFileFormat::kSgi: return "SGI";
    case ImageFileFormat::kSun: return "SUN";
    case ImageFileFormat::kMiff: return "MIFF";
    case ImageFileFormat::kPict: return "PICT";
    case ImageFileFormat::kNone: break;
  }
  return "";
}

const char* PixbufFormatName(ImageFileFormat format) {
  switch (format) {
    case ImageFileFormat::kPng: return "png";
    case ImageFileFormat::kJpeg: return "jpeg";
    case ImageFileFormat::kGif: return "gif";
    case ImageFileFormat::kBmp: return "bmp";
    case ImageFileFormat::kTiff: return "tiff";
    case ImageFileFormat::kIco: case ImageFileFormat::kCur: return "ico";
    case ImageFileFormat::kPnm: return "pnm";
    case ImageFileFormat::kTga: return "tga";
    default: break;
  }
  return "";
}

bool DeclaredImagesOf(std::span<const uint8_t> bytes, DeclaredImages& out) {
  out = DeclaredImages{};
  out.format = ImageFormatOfBytes(bytes);
  bool sound = false;
  switch (out.format) {
    case ImageFileFormat::kPng: sound = declared_png(bytes, out); break;
    case ImageFileFormat::kJpeg: sound = declared_jpeg(bytes, out); break;
    case ImageFileFormat::kGif: sound = declared_gif(bytes, out); break;
    case ImageFileFormat::kBmp: sound = declared_bmp(bytes, out); break;
    case ImageFileFormat::kTiff: sound = declared_tiff(bytes, out); break;
    case ImageFileFormat::kIco: case ImageFileFormat::kCur: sound = declared_icon(bytes, out); break;
    case ImageFileFormat::kPnm: sound = declared_pnm(bytes, out); break;
    case ImageFileFormat::kTga: sound = declared_tga(bytes, out); break;
    case ImageFileFormat::kWebp: sound = declared_webp(bytes, out); break;
    default: break;
  }
  return sound && out.images > 0;
}

bool CheckImageBytes(std::span<const uint8_t> bytes, DeclaredImages& out) {
  return check_bytes(bytes, out, false);
}

bool CheckLibraryImageBytes(std::span<const uint8_t> bytes, DeclaredImages& out) {
  const ImageFileFormat format = ImageFormatOfBytes(bytes);
  if (format < ImageFileFormat::kPam || format == ImageFileFormat::kWebp) {
    if (check_bytes(bytes, out, true)) return true;
    // Of no format read at all: said apart from a damaged file.
    if (errno == EINVAL && format == ImageFileFormat::kNone) errno = ENOTSUP;
    return false;
  }
  // The others' sizes are checked by the library's decoding process.
  out = DeclaredImages{};
  out.format = format;
  out.pixels = kMaxImageFilePixels;
  return true;
}

bool ReadImageFileBytes(const std::string& path, std::vector<uint8_t>& bytes, DeclaredImages& out, bool library,
                        const std::function<bool()>& stop) {
  out = DeclaredImages{};
  if (!read_regular_file(path, kMaxImageFileSize, bytes, stop)) return false;
  if (stop && stop()) errno = ECANCELED;
  else if (library ? CheckLibraryImageBytes(bytes, out) : CheckImageBytes(bytes, out)) return true;
  const int err = errno;
  bytes = std::vector<uint8_t>();
  errno = err;
  return false;
}

}  // namespace zolt
