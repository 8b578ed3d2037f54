// The three readers of image files from outside (the Image object through
// ImageMagick, the drawing commands and brushes through gdk-pixbuf in the
// decoding process, the Picture object's PNG and JPEG files) take them by one
// road: a small image of every format of the list is read by each decoder,
// and a file refused by one reader is refused by all.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/image.h"
#include "host/image_files.h"
#include "host/image_magick.h"
#include "platform/image_import.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt {
namespace {

using namespace std::string_literals;

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

class ImageReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    m = magick::Load(message);
    ASSERT_NE(m, nullptr) << message;
  }
  // Whether the Image object reads the file.
  bool magick_reads(const std::string& path) {
    magick::MagickWand* w = magick::NewWand(*m);
    const bool read = magick::ReadImageFile(*m, w, path);
    m->DestroyMagickWand(w);
    return read;
  }
  // Whether the drawing commands' reader decodes it (the whole file).
  bool pixbuf_reads(const std::string& path, PixMap* out = nullptr) {
    PixMap px;
    const std::vector<uint8_t> bytes = file_bytes(path);
    const bool read = DecodeImageBytes(bytes, nullptr, px);
    if (out) *out = std::move(px);
    return read;
  }
  const magick::Routines* m = nullptr;
  test::TempDir tmp;
};

TEST_F(ImageReaders, EveryFormatOfTheListIsReadByEveryDecoder) {
  // A 6 by 4 image of one colour written by the library in each format.
  const std::vector<uint32_t> words(24, magick::PackPixel(40, 120, 200));
  magick::MagickWand* wand = magick::NewWand(*m);
  ASSERT_TRUE(magick::ConstitutePixelWords(*m, wand, 4, 6, words));
  const std::pair<const char*, ImageFileFormat> formats[] = {
      {"png", ImageFileFormat::kPng}, {"jpg", ImageFileFormat::kJpeg}, {"gif", ImageFileFormat::kGif},
      {"bmp", ImageFileFormat::kBmp}, {"tif", ImageFileFormat::kTiff}, {"ico", ImageFileFormat::kIco},
      {"ppm", ImageFileFormat::kPnm}, {"tga", ImageFileFormat::kTga},
  };
  for (const auto& [ext, format] : formats) {
    const std::string path = tmp.file(std::string("six.") + ext);
    ASSERT_TRUE(magick::WriteImageFile(*m, wand, path)) << ext;
    const std::vector<uint8_t> bytes = file_bytes(path);
    DeclaredImages declared;
    ASSERT_TRUE(CheckImageBytes(bytes, declared)) << ext;
    EXPECT_EQ(declared.format, format) << ext;
    EXPECT_EQ(declared.width, 6u) << ext;
    EXPECT_EQ(declared.height, 4u) << ext;
    EXPECT_TRUE(magick_reads(path)) << ext;
    PixMap px;
    ASSERT_TRUE(pixbuf_reads(path, &px)) << ext;
    ASSERT_EQ(px.width, 6) << ext;
    ASSERT_EQ(px.height, 4) << ext;
    // Near the colour (JPEG's and GIF's own losses).
    const uint32_t p = px.at(2, 2);
    EXPECT_NEAR(int(p >> 16 & 0xFF), 40, 16) << ext;
    EXPECT_NEAR(int(p >> 8 & 0xFF), 120, 16) << ext;
    EXPECT_NEAR(int(p & 0xFF), 200, 16) << ext;
  }
  m->DestroyMagickWand(wand);
}

TEST_F(ImageReaders, AFileRefusedByOneReaderIsRefusedByAll) {
  std::string past_end = test::png_declaring(1, 1);
  past_end.insert(33, "\x61\x00\x00\x25zTXtComment\0\0x\x9c"s);
  const std::string jpeg = "\xFF\xD8\xFF\xC0\x00\x0B\x08\x20\x00\x20\x00\x01\x01\x11\x00\xFF\xD9"s;
  const std::pair<const char*, std::string> refused[] = {
      {"rgba.png", test::png_declaring(8192, 8192, true)},
      {"bomb.jpg", jpeg},
      {"bomb.gif", test::gif_declaring(8192, 8192)},
      {"bomb.bmp", test::bmp_declaring(8192, 8192)},
      {"bomb.tif", test::tiff_declaring(8192, 8192)},
      {"bomb.tga", test::tga_declaring(8192, 8192)},
      {"bomb.ppm", test::ppm_declaring(8192, 8192)},
      {"bomb.ico", test::icon_holding(test::png_declaring(8192, 8192))},
      {"frames.gif", test::gif_of_frames(8, 8, 1001)},
      {"texts.png", test::png_with_text_chunks(520, uint64_t(1) << 20)},
      {"past-end.png", past_end},
      {"entities.svg", test::svg_entity_bomb(1000, 100)},
      {"small.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"},
      {"small.xpm", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #102030\", \"a\"};\n"},
      {"page.png", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n"},
  };
  // Each file read by the three in a watched child (an abort fails the
  // test, not the suite): refused by each, memory far below the faults.
  for (const auto& [name, bytes] : refused) {
    const std::string path = tmp.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string n(name);
    const test::Watched w = test::run_watched(tmp.path(), {}, [&] {
      if (magick_reads(path)) return 1;
      if (pixbuf_reads(path)) return 2;
      // The Picture object decodes the files its name calls PNG or JPEG
      // (others it keeps as picture data, drawn by nobody).
      if (n.ends_with(".png") || n.ends_with(".jpg")) {
        TImage picture(static_cast<TComponent*>(nullptr));
        if (picture.LoadPictureFromFile(AnsiString(std::string_view(path))) == 0) return 3;
        if (picture.GetMacObjectHandle() != nullptr) return 4;
      }
      return 0;
    });
    EXPECT_EQ(w.result, 0) << name;
    EXPECT_LT(w.peak_memory, 100u << 20) << name;
  }
}

}  // namespace
}  // namespace zolt
