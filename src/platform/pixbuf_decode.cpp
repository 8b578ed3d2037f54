// Image bytes through a gdk-pixbuf loader of a named format: the size it
// announces checked before it makes the image (asked for none, it stops at
// once), the bytes fed in pieces, the image's pixels composed over white.
#include "platform/pixbuf_decode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/image_limits.h"

namespace zolt {

namespace {

struct Announced {
  uint64_t max_pixels = 0;
  const PixbufSize* size = nullptr;
  bool refused = false;
};

// The size a loader announces: one beyond the bounds, or refused by the
// caller, is made an image of no size, on which the loaders stop at once
// with nothing allocated.
void on_size_prepared(GdkPixbufLoader* loader, int w, int h, gpointer data) {
  auto* a = static_cast<Announced*>(data);
  const bool ok = w > 0 && h > 0 && ImageFileSizeWithinLimits(uint64_t(w), uint64_t(h)) &&
                  uint64_t(w) * uint64_t(h) <= a->max_pixels && (*a->size)(uint32_t(w), uint32_t(h));
  if (!ok) {
    a->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

// The pixels of a decoded image over white, row by row; false when it is
// not 8-bit RGB or the caller stops.
bool give_rows(GdkPixbuf* pb, const PixbufRow& row) {
  const int w = gdk_pixbuf_get_width(pb);
  const int h = gdk_pixbuf_get_height(pb);
  const int channels = gdk_pixbuf_get_n_channels(pb);
  const bool alpha = gdk_pixbuf_get_has_alpha(pb);
  if (gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pb) != 8 ||
      channels < (alpha ? 4 : 3) || w <= 0 || h <= 0)
    return false;
  const int stride = gdk_pixbuf_get_rowstride(pb);
  const guchar* data = gdk_pixbuf_read_pixels(pb);
  std::vector<uint32_t> line(std::size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    const guchar* p = data + std::size_t(y) * stride;
    for (int x = 0; x < w; ++x, p += channels) {
      uint32_t r = p[0], g = p[1], b = p[2];
      if (alpha) {
        const uint32_t a = p[3];
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
      }
      line[std::size_t(x)] = r << 16 | g << 8 | b;
    }
    if (!row(line)) return false;
  }
  return true;
}

}  // namespace

bool DecodeWithPixbuf(std::span<const uint8_t> bytes, const char* loader_name, uint64_t max_pixels,
                      const PixbufSize& size, const PixbufRow& row) {
  if (bytes.empty() || !loader_name) return false;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loader_name, &error);
  if (!loader) {
    if (error) g_error_free(error);
    return false;
  }
  std::unique_ptr<GdkPixbufLoader, void (*)(gpointer)> owner(loader, g_object_unref);
  Announced announced{max_pixels, &size, false};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &announced);
  // In pieces, so that a refused size stops the feeding.
  constexpr std::size_t kPiece = 65536;
  bool ok = true;
  for (std::size_t fed = 0; ok && !announced.refused && fed < bytes.size();) {
    const std::size_t n = std::min(kPiece, bytes.size() - fed);
    ok = gdk_pixbuf_loader_write(loader, bytes.data() + fed, n, &error);
    fed += n;
  }
  if (error) {
    g_error_free(error);
    error = nullptr;
  }
  // Closed whatever happened, so that the loader lets go of its data.
  if (!gdk_pixbuf_loader_close(loader, &error)) ok = false;
  if (error) g_error_free(error);
  if (!ok || announced.refused) return false;
  GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader);
  return pb && give_rows(pb, row);
}

}  // namespace zolt
