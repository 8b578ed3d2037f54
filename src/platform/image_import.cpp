// Graphics importers: picture files through the picture reader, other images
// through gdk-pixbuf, decoded into 32-bit pixels once their declared sizes
// are known to be within the limits.
#include "platform/image_import.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "host/regular_file.h"
#include "platform/copybits.h"
#include "platform/gif_frames.h"

namespace zolt {

struct GraphicsImporter {
  std::unique_ptr<Picture> picture;  // a picture file
  PixMap pixels;                     // any other image
  Rect bounds;
  CGrafPtr port = nullptr;
};

namespace {

bool LooksLikePictureFile(std::span<const uint8_t> head) {
  constexpr std::size_t kMagicAt = kPictureFileHeaderSize + 10;
  return head.size() >= kMagicAt + 4 && head[kMagicAt] == 'Z' && head[kMagicAt + 1] == 'P' &&
         head[kMagicAt + 2] == 'I' && head[kMagicAt + 3] == 'C';
}

bool image_size_ok(int64_t w, int64_t h) {
  return w > 0 && h > 0 && uint64_t(w) <= kMaxImageSide && uint64_t(h) <= kMaxImageSide &&
         uint64_t(w) * uint64_t(h) <= kMaxImagePixels;
}

// The pixels of a decoded image over white; false when it is not 8-bit RGB
// or too large.
bool PixbufToPixMap(GdkPixbuf* pb, PixMap& out) {
  const int w = gdk_pixbuf_get_width(pb);
  const int h = gdk_pixbuf_get_height(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  if (gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      channels < (alpha ? 4 : 3) || !image_size_ok(w, h))
    return false;
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* data = gdk_pixbuf_read_pixels(pb);
  try {
    out.resize(w, h);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.bounds = MakeRect(0, 0, w, h);
  for (int y = 0; y < h; ++y) {
    const guchar* p = data + std::size_t(y) * stride;
    uint32_t* row = out.row(y);
    for (int x = 0; x < w; ++x, p += channels) {
      uint32_t r = p[0], g = p[1], b = p[2];
      if (alpha) {
        const uint32_t a = p[3];
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
      }
      row[x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

// The formats read: those whose readers announce an image's size before they
// make it and stop at once when asked for an image of no size. The others
// (XPM, XBM, animated cursors, Mac icons...) decode whole first, XPM and
// XBM through a copy of the data in TMPDIR.
bool announcing(GdkPixbufFormat* format) {
  if (!format) return false;
  gchar* name = gdk_pixbuf_format_get_name(format);
  const std::string_view n = name ? name : "";
  static constexpr std::string_view kRead[] = {"png", "jpeg", "gif", "bmp", "tiff", "ico", "pnm", "tga", "svg"};
  const bool read = std::find(std::begin(kRead), std::end(kRead), n) != std::end(kRead);
  g_free(name);
  return read;
}

// A loader's announced size: one too large, or a reader of a format not
// read, is asked for an image of no size, on which the readers stop at once
// with nothing allocated, and the bytes are refused.
void on_size_prepared(GdkPixbufLoader* loader, int w, int h, gpointer refused) {
  if (!image_size_ok(w, h) || !announcing(gdk_pixbuf_loader_get_format(loader))) {
    *static_cast<bool*>(refused) = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

// Whether data is gzip's: an SVG compressed so (.svgz) tells nobody what it
// inflates to, and is not read.
bool compressed(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// Whether the frames of GIF data stay within the limits (they are decoded
// while loading, announced to nobody).
bool frames_within_limits(std::span<const uint8_t> bytes) {
  if (!IsGif(bytes)) return true;
  const GifFrames counted = CountGifFrames(bytes);
  return counted.frames <= kMaxImagesPerFile && counted.pixels <= kMaxImagePixels;
}

}  // namespace

bool DecodeImageBytes(std::span<const uint8_t> bytes, const char* type, PixMap& out) {
  if (bytes.empty() || bytes.size() > kMaxImageFileSize || compressed(bytes) || !frames_within_limits(bytes))
    return false;
  GError* error = nullptr;
  GdkPixbufLoader* loader = type ? gdk_pixbuf_loader_new_with_type(type, &error) : gdk_pixbuf_loader_new();
  if (!loader) {
    if (error) g_error_free(error);
    return false;
  }
  std::unique_ptr<GdkPixbufLoader, void (*)(gpointer)> owner(loader, g_object_unref);
  bool refused = false;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &refused);
  // The reader is chosen from the first bytes: they go in alone, a piece at
  // a time, until it is known, so that the rest never reaches one of a
  // format not read.
  constexpr std::size_t kPiece = 512;
  std::size_t fed = 0;
  bool ok = true;
  while (ok && !refused && fed < bytes.size() && !gdk_pixbuf_loader_get_format(loader)) {
    const std::size_t n = std::min(kPiece, bytes.size() - fed);
    ok = gdk_pixbuf_loader_write(loader, bytes.data() + fed, n, &error);
    fed += n;
  }
  if (ok && !refused && fed < bytes.size()) {
    if (announcing(gdk_pixbuf_loader_get_format(loader)))
      ok = gdk_pixbuf_loader_write(loader, bytes.data() + fed, bytes.size() - fed, &error);
    else
      refused = true;
  }
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  // Closed whatever happened, so that the loader lets go of its data.
  if (!gdk_pixbuf_loader_close(loader, &error)) ok = false;
  if (error) g_error_free(error);
  if (!ok || refused || !announcing(gdk_pixbuf_loader_get_format(loader))) return false;
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  return pb && PixbufToPixMap(pb, out);
}

bool ReadImageFile(const std::string& path, std::vector<uint8_t>& out) {
  return read_regular_file(path, kMaxImageFileSize, out);
}

PicHandle PictureFromFileBytes(std::span<const uint8_t> bytes) {
  if (!LooksLikePictureFile(bytes)) return nullptr;
  return NewPictureFromBytes(bytes.subspan(kPictureFileHeaderSize));
}

OSErr GetGraphicsImporterForFile(const std::string& path, GraphicsImportComponent* out) {
  *out = nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(path, bytes)) return fnfErr;
  auto ci = std::make_unique<GraphicsImporter>();
  if (LooksLikePictureFile(bytes)) {
    ci->picture.reset(PictureFromFileBytes(bytes));
    if (!ci->picture) return cantFindHandler;
    Rect frame;
    QDGetPictureBounds(ci->picture.get(), &frame);
    if (RectWidth(frame) < 0 || RectHeight(frame) < 0 ||
        (!EmptyRect(frame) && !image_size_ok(RectWidth(frame), RectHeight(frame))))
      return cantFindHandler;
    ci->bounds = MakeRect(0, 0, RectWidth(frame), RectHeight(frame));
  } else {
    // Decoded from the bytes read: the file is opened once, as a regular
    // file, whatever the decoder.
    if (!DecodeImageBytes(bytes, nullptr, ci->pixels)) return cantFindHandler;
    bytes = std::vector<uint8_t>();
    ci->bounds = ci->pixels.bounds;
  }
  *out = ci.release();
  return noErr;
}

OSErr GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds) {
  if (!ci) return paramErr;
  *bounds = ci->bounds;
  return noErr;
}

OSErr GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle) {
  if (!ci) return paramErr;
  ci->port = port;
  return noErr;
}

OSErr GraphicsImportDraw(GraphicsImportComponent ci) {
  if (!ci || !ci->port) return paramErr;
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(ci->port, nullptr);
  if (ci->picture) {
    DrawPicture(ci->picture.get(), ci->bounds);
  } else {
    const RGBColor fg = ci->port->rgbFgColor, bk = ci->port->rgbBkColor;
    RGBForeColor(kBlackColor);
    RGBBackColor(kWhiteColor);
    CopyBits(&ci->pixels, GetPortPixMap(ci->port), ci->bounds, ci->bounds, srcCopy, nullptr);
    RGBForeColor(fg);
    RGBBackColor(bk);
  }
  SetGWorld(saved, device);
  return noErr;
}

void CloseComponent(GraphicsImportComponent ci) { delete ci; }

}  // namespace zolt
