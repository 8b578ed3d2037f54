// The chart tests' stored pictures: PNG files read through the platform's
// image decoder and written with gdk-pixbuf.
#include "chart/chartkit.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <sstream>

namespace zolt::test {

namespace {

bool write_png(const PixMap& pm, const std::string& path) {
  // Three bytes a pixel with no row padding, so the row stride handed to gdk-pixbuf below is
  // exactly width * 3.
  std::vector<guchar> rgb(std::size_t(pm.width) * pm.height * 3);
  for (int y = 0; y < pm.height; ++y)
    for (int x = 0; x < pm.width; ++x) {
      const uint32_t p = pm.at(x, y);
      guchar* o = &rgb[(std::size_t(y) * pm.width + x) * 3];
      // Red sits in bits 16 to 23, so 0x008000 is stored as 00 80 00; the top byte is dropped.
      o[0] = guchar(p >> 16);
      o[1] = guchar(p >> 8);
      o[2] = guchar(p);
    }
  // The pixbuf borrows the buffer without copying it, and the null destroy function leaves
  // ownership with the vector, so rgb must outlive pb.
  GdkPixbuf* pb = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, pm.width, pm.height,
                                           pm.width * 3, nullptr, nullptr);
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pb);
  return ok;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const PixMap& pm, const std::string& name) {
  const std::string path = std::string(CHART_GOLDEN) + "/" + name + ".png";
  // Only the exact value "write" takes this branch, which passes without comparing anything; unset
  // or other values go on to the comparison.
  if (const char* mode = std::getenv("ZOLT_CHART_GOLDEN"); mode && std::string(mode) == "write") {
    if (!write_png(pm, path)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::vector<uint8_t> bytes;
  PixMap want;
  if (!ReadImageFile(path, bytes) || !DecodeImageBytes(bytes, "png", want))
    return ::testing::AssertionFailure() << "no picture " << path << " (ZOLT_CHART_GOLDEN=write makes it)";
  // Sizes must agree before the loop, which reads both pictures at the drawing's coordinates.
  if (want.width != pm.width || want.height != pm.height)
    return ::testing::AssertionFailure() << name << ": size " << pm.width << "x" << pm.height << ", stored "
                                         << want.width << "x" << want.height;
  std::ostringstream msg;
  // Counts every differing pixel, though only the first five are spelled out in the message; the
  // top byte is masked off because the PNG is written without it.
  int bad = 0;
  for (int y = 0; y < pm.height; ++y)
    for (int x = 0; x < pm.width; ++x)
      if ((want.at(x, y) & 0xFFFFFF) != (pm.at(x, y) & 0xFFFFFF) && ++bad <= 5)
        msg << " (" << x << "," << y << "): " << std::hex << pm.at(x, y) << " stored " << want.at(x, y) << std::dec;
  if (bad) return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ:" << msg.str();
  return ::testing::AssertionSuccess();
}

}  // namespace zolt::test
