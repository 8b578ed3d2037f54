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
#include "host/magick_decoding.h"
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

TEST_F(ImageReaders, EveryFormatTheImageObjectReadsAndItsLibraryWritesComesBackWithItsPixels) {
  // An image of a few colours (black and white for XBM) saved by the
  // library in each format the Image object reads, and read back by it (in
  // the decoding process) with the same pixels, near them for the lossy
  // ones. The formats only the library reads are refused by Draw's reader,
  // whose list stays as it is.
  struct Format {
    const char* extension;
    ImageFileFormat format;
    int loss;  // how far a channel may come back
    bool library_only;
  };
  const Format formats[] = {
      {"png", ImageFileFormat::kPng, 0, false},   {"gif", ImageFileFormat::kGif, 0, false},
      {"bmp", ImageFileFormat::kBmp, 0, false},   {"tif", ImageFileFormat::kTiff, 0, false},
      {"ico", ImageFileFormat::kIco, 0, false},   {"ppm", ImageFileFormat::kPnm, 0, false},
      {"tga", ImageFileFormat::kTga, 0, false},   {"jpg", ImageFileFormat::kJpeg, 24, false},
      {"pam", ImageFileFormat::kPam, 0, true},    {"pfm", ImageFileFormat::kPfm, 0, true},
      {"xbm", ImageFileFormat::kXbm, 0, true},    {"xpm", ImageFileFormat::kXpm, 0, true},
      {"webp", ImageFileFormat::kWebp, 0, true}, {"pcx", ImageFileFormat::kPcx, 0, true},
      {"sgi", ImageFileFormat::kSgi, 0, true},    {"sun", ImageFileFormat::kSun, 0, true},
      {"miff", ImageFileFormat::kMiff, 0, true},  {"pict", ImageFileFormat::kPict, 0, true},
  };
  const uint32_t black = magick::PackPixel(0, 0, 0), white = magick::PackPixel(255, 255, 255);
  std::vector<uint32_t> colours, bilevel;
  for (uint32_t i = 0; i < 24; ++i) {
    colours.push_back(magick::PackPixel(uint8_t(40 * (i % 6)), uint8_t(60 * (i / 6)), uint8_t(200 - 8 * i)));
    bilevel.push_back((i * 7) % 3 ? white : black);
  }
  for (const Format& f : formats) {
    const std::vector<uint32_t>& words = f.format == ImageFileFormat::kXbm ? bilevel : colours;
    magick::MagickWand* made = magick::NewWand(*m);
    ASSERT_TRUE(magick::ConstitutePixelWords(*m, made, 4, 6, words));
    // WEBP at quality 100 is lossless.
    m->MagickSetImageCompressionQuality(made, 100);
    const std::string path = tmp.file(std::string("six.") + f.extension);
    const bool written = magick::WriteImageFile(*m, made, path);
    m->DestroyMagickWand(made);
    ASSERT_TRUE(written) << f.extension;
    const std::vector<uint8_t> bytes = file_bytes(path);
    EXPECT_EQ(ImageFormatOfBytes(bytes), f.format) << f.extension;
    magick::MagickWand* back = magick::NewWand(*m);
    std::string why;
    ASSERT_TRUE(magick::ReadImageFile(*m, back, path, {}, &why)) << f.extension << ": " << why;
    EXPECT_EQ(magick::ImageFormat(*m, back), MagickFormatName(f.format)) << f.extension;
    ASSERT_EQ(m->MagickGetImageWidth(back), 6u) << f.extension;
    ASSERT_EQ(m->MagickGetImageHeight(back), 4u) << f.extension;
    std::vector<uint32_t> got(24);
    ASSERT_TRUE(magick::ExportPixelWords(*m, back, got)) << f.extension;
    m->DestroyMagickWand(back);
    for (std::size_t i = 0; i < got.size(); ++i)
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(int(got[i] >> shift & 0xFF), int(words[i] >> shift & 0xFF), f.loss) << f.extension << " " << i;
    PixMap px;
    EXPECT_EQ(DecodeImageBytes(bytes, nullptr, px), !f.library_only) << f.extension;
  }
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
      {"bomb.webp", test::webp_declaring(8192, 8192)},
      {"frames.gif", test::gif_of_frames(8, 8, 1001)},
      {"texts.png", test::png_with_text_chunks(520, uint64_t(1) << 20)},
      {"past-end.png", past_end},
      {"entities.svg", test::svg_entity_bomb(1000, 100)},
      {"small.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"},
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
