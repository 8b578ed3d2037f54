// The MagickWand binding: the library loaded at run time (and refused with
// its message when missing, then found without a restart), files read and
// written through streams with gdk-pixbuf on the other side, names the
// library would interpret touching nothing, and the 64-bit size checks;
// hostile files (headers of huge images, FIFOs and devices) refused before
// anything is decoded or waited for, the time bound, and writes that make
// no bytes.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/image_magick.h"
#include "support/bounded_child.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"

namespace zolt::magick {
namespace {

namespace fs = std::filesystem;

// A PNG of rows × columns written by gdk-pixbuf, pixel (r, c) of colour
// (r * 40, c * 30, 200).
void write_png(const std::string& path, int rows, int columns) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, columns, rows);
  const int stride = gdk_pixbuf_get_rowstride(pb);
  guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      guchar* p = px + r * stride + c * 3;
      p[0] = guchar(r * 40);
      p[1] = guchar(c * 30);
      p[2] = 200;
    }
  ASSERT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pb);
}

// The words gdk-pixbuf reads from a file (opacity 0), rows top first.
std::vector<uint32_t> read_with_pixbuf(const std::string& path, int& rows, int& columns) {
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pb) return {};
  rows = gdk_pixbuf_get_height(pb);
  columns = gdk_pixbuf_get_width(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), n = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  std::vector<uint32_t> words;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const guchar* p = px + r * stride + c * n;
      words.push_back(PackPixel(p[0], p[1], p[2]));
    }
  g_object_unref(pb);
  return words;
}

class ImageMagick : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    m = Load(message);
    ASSERT_NE(m, nullptr) << "ImageMagick's library is not installed (package libmagickwand-6.q16-6): " << message;
    wand = m->NewMagickWand();
    ASSERT_NE(wand, nullptr);
  }
  void TearDown() override {
    if (wand) m->DestroyMagickWand(wand);
  }
  const Routines* m = nullptr;
  MagickWand* wand = nullptr;
  test::TempDir tmp;
};

// First in the file, while nothing has loaded the library yet.
TEST(ImageMagickLoading, AMissingLibraryIsReportedAndFoundOnceThere) {
  if (Loaded()) GTEST_SKIP() << "the library was loaded before this test";
  SetLibraryName("libMagickWand-none.so.6");
  std::string message;
  EXPECT_EQ(Load(message), nullptr);
  EXPECT_EQ(message,
            "Could not load the ImageMagick library (libMagickWand-none.so.6) - check ImageMagick is properly "
            "installed");
  EXPECT_FALSE(Loaded());
  // Every attempt tries again: once the library is there it loads.
  SetLibraryName(kLibraryName);
  EXPECT_NE(Load(message), nullptr);
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(Loaded());
  EXPECT_NE(FindRoutine("MagickFlipImage"), nullptr);
  EXPECT_EQ(FindRoutine("MagickNoSuchFilterImage"), nullptr);
}

TEST(ImageMagickLoading, FormatHintsAreLettersAndDigitsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/picture.png", "image.png"}, {"x.JPEG", "image.JPEG"},       {"noext", ""},
      {"/a.b/noext", ""},                {".hidden", ""},                {"x.", ""},
      {"x.png:gif", ""},                 {"x.p|g", ""},                  {"x.png[1]", ""},
      {"x.%d", ""},                      {"x.aaaaaaaaaaaaaaaa", "image.aaaaaaaaaaaaaaaa"},
      {"x.aaaaaaaaaaaaaaaaa", ""},
  };
  for (auto [path, hint] : cases) EXPECT_EQ(FormatHint(path), hint) << path;
}

TEST(ImageMagickLoading, SizesAreCheckedInSixtyFourBits) {
  uint64_t bytes = 0;
  EXPECT_TRUE(ByteCount(100, 200, 4, 1u << 20, bytes));
  EXPECT_EQ(bytes, 80000u);
  EXPECT_FALSE(ByteCount(1ull << 32, 1ull << 32, 4, UINT64_MAX, bytes));  // wraps
  EXPECT_FALSE(ByteCount(1ull << 31, 1ull << 31, 4, UINT64_MAX, bytes));
  EXPECT_FALSE(ByteCount(1000, 1000, 4, 3999999, bytes));
  EXPECT_TRUE(ValidImageSize(1, 1));
  EXPECT_TRUE(ValidImageSize(kMaxImageSide, kMaxImageSide));
  EXPECT_FALSE(ValidImageSize(0, 10));
  EXPECT_FALSE(ValidImageSize(10, 0));
  EXPECT_FALSE(ValidImageSize(kMaxImageSide + 1, 1));
  EXPECT_FALSE(ValidImageSize(1ull << 32, 1));
}

TEST_F(ImageMagick, APngMadeByPixbufReadsAsItsPixelWords) {
  const std::string png = tmp.file("made.png");
  write_png(png, 3, 4);
  ASSERT_TRUE(ReadImageFile(*m, wand, png));
  EXPECT_EQ(m->MagickGetImageHeight(wand), 3u);
  EXPECT_EQ(m->MagickGetImageWidth(wand), 4u);
  char* format = m->MagickGetImageFormat(wand);
  EXPECT_STREQ(format, "PNG");
  m->MagickRelinquishMemory(format);
  std::vector<uint32_t> words(12);
  ASSERT_TRUE(ExportPixelWords(*m, wand, words));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(words[size_t(r * 4 + c)], PackPixel(uint8_t(r * 40), uint8_t(c * 30), 200));
  // A buffer of the wrong size is refused.
  std::vector<uint32_t> small(11);
  EXPECT_FALSE(ExportPixelWords(*m, wand, small));
}

TEST_F(ImageMagick, WordsWrittenInTheFormatOfTheExtensionReadBackWithPixbuf) {
  const std::vector<uint32_t> words = {PackPixel(255, 0, 0), PackPixel(0, 255, 0), PackPixel(0, 0, 255),
                                       PackPixel(1, 2, 3),   PackPixel(250, 128, 7), PackPixel(255, 255, 255)};
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 2, 3, words));
  const std::string png = tmp.file("out.png");
  ASSERT_TRUE(WriteImageFile(*m, wand, png));
  int rows = 0, columns = 0;
  EXPECT_EQ(read_with_pixbuf(png, rows, columns), words);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 3);

  // The extension names the format; without one the image's own is kept.
  const std::pair<const char*, std::string> magic[] = {{"out.bmp", "BM"}, {"out.gif", "GIF8"},
                                                        {"out.jpg", "\xFF\xD8\xFF"}};
  for (auto& [name, start] : magic) {
    ASSERT_TRUE(WriteImageFile(*m, wand, tmp.file(name))) << name;
    std::ifstream in(tmp.file(name), std::ios::binary);
    std::string head(start.size(), '\0');
    in.read(head.data(), std::streamsize(head.size()));
    EXPECT_EQ(head, start) << name;
  }
  ASSERT_EQ(m->MagickSetImageFormat(wand, "PNG"), 1);
  ASSERT_TRUE(WriteImageFile(*m, wand, tmp.file("noextension")));
  EXPECT_EQ(read_with_pixbuf(tmp.file("noextension"), rows, columns), words);

  // Sizes and counts that do not agree are refused before the library.
  EXPECT_FALSE(ConstitutePixelWords(*m, wand, 2, 2, words));
  EXPECT_FALSE(ConstitutePixelWords(*m, wand, 0, 0, {}));
  EXPECT_EQ(m->MagickGetNumberImages(wand), 1u);
}

TEST_F(ImageMagick, AFailedWriteKeepsTheOldFile) {
  const std::string png = tmp.file("keep.png");
  write_png(png, 2, 2);
  const auto before = fs::file_size(png);
  // No image to write.
  EXPECT_FALSE(WriteImageFile(*m, wand, png));
  // A format the library cannot write.
  ASSERT_TRUE(ReadImageFile(*m, wand, png));
  EXPECT_FALSE(WriteImageFile(*m, wand, tmp.file("missing/x.png")));
  EXPECT_EQ(fs::file_size(png), before);
  // Nothing half-written is left beside it.
  for (auto& e : fs::directory_iterator(tmp.path())) EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
}

TEST_F(ImageMagick, NamesTheLibraryWouldInterpretTouchNothing) {
  const std::string victim = tmp.file("F.png");
  write_png(victim, 2, 2);
  const std::string marker = tmp.file("X");
  const std::string list = tmp.file("list");
  std::ofstream(list) << victim << "\n";
  const std::string hostile[] = {
      "|touch " + marker, "ephemeral:" + victim, "@" + list, "png:" + victim, "msl:" + list,
  };
  for (const std::string& name : hostile) {
    EXPECT_FALSE(ReadImageFile(*m, wand, name)) << name;
    EXPECT_FALSE(WriteImageFile(*m, wand, name)) << name;
  }
  EXPECT_FALSE(ReadImageFile(*m, wand, victim + "[0]"));
  // Run from the folder, with names relative to it.
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  EXPECT_FALSE(ReadImageFile(*m, wand, "|touch X"));
  EXPECT_FALSE(ReadImageFile(*m, wand, "ephemeral:F.png"));
  // A file that is really named so is read as the file it is, and the one
  // its name points at stays.
  fs::copy_file("F.png", "ephemeral:F.png");
  EXPECT_TRUE(ReadImageFile(*m, wand, "ephemeral:F.png"));
  EXPECT_TRUE(WriteImageFile(*m, wand, "|touch X"));  // a file of that name
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(tmp.file("ephemeral:F.png")));
  EXPECT_TRUE(fs::exists(tmp.file("|touch X")));
  // A folder is not a file to read.
  EXPECT_FALSE(ReadImageFile(*m, wand, tmp.path()));
  EXPECT_EQ(errno, EISDIR);
}

TEST_F(ImageMagick, DamagedFilesAreRefusedWithoutHarm) {
  const std::string png = tmp.file("good.png");
  write_png(png, 8, 8);
  std::ifstream in(png, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::mt19937 random(83);
  const std::string bad = tmp.file("bad.png");
  for (int round = 0; round < 60; ++round) {
    std::string bytes = good;
    const int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = char(random());
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
    MagickWand* w = m->NewMagickWand();
    if (ReadImageFile(*m, w, bad)) {
      const uint64_t rows = m->MagickGetImageHeight(w), columns = m->MagickGetImageWidth(w);
      uint64_t count = 0;
      if (ByteCount(rows, columns, 1, 1u << 24, count)) {
        std::vector<uint32_t> words(count);
        ExportPixelWords(*m, w, words);
      }
    }
    m->DestroyMagickWand(w);
  }
}

TEST_F(ImageMagick, HeadersOfHugeImagesAreRefusedBeforeAnythingIsDecoded) {
  // Files of a few bytes that announce images beyond the limits: each read
  // runs in a child whose files may not grow past 16 MB (a pixel cache on
  // disk would end it by SIGXFSZ) with its own temporary folder, which must
  // be empty afterwards.
  const std::pair<const char*, std::string> files[] = {
      {"wide.png", test::png_declaring(100000, 100000)}, {"square.png", test::png_declaring(16384, 16384)},
      {"tall.png", test::png_declaring(1, 16385)},       {"area.png", test::png_declaring(9000, 9000)},
      {"screen.gif", test::gif_declaring(65535, 65535)}, {"area.gif", test::gif_declaring(12000, 12000)},
  };
  for (const auto& [name, bytes] : files) {
    EXPECT_LT(bytes.size(), 100u) << name;
    const std::string path = tmp.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string temporaries = tmp.file(std::string("temp-") + name);
    fs::create_directory(temporaries);
    const int result = test::run_bounded([&] {
      ::setenv("TMPDIR", temporaries.c_str(), 1);
      ::signal(SIGXFSZ, SIG_DFL);
      rlimit small{};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 16 << 20;
      ::setrlimit(RLIMIT_FSIZE, &small);
      MagickWand* w = NewWand(*m);
      errno = 0;
      if (ReadImageFile(*m, w, path)) return 1;
      if (m->MagickGetNumberImages(w) != 0) return 2;
      return errno == EFBIG || errno == EINVAL ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << name;
    EXPECT_TRUE(fs::is_empty(temporaries)) << name;
    if (!TemporaryFolder().empty()) {
      EXPECT_TRUE(fs::is_empty(TemporaryFolder())) << name;
    }
  }
  // Within the limits the same kind of file reads.
  const std::string small = tmp.file("small.png");
  write_png(small, 5, 7);
  ASSERT_TRUE(ReadImageFile(*m, wand, small));
  EXPECT_EQ(m->MagickGetImageWidth(wand), 7u);
}

TEST_F(ImageMagick, FilesThatAreNotRegularAreRefusedWithoutWaiting) {
  // A FIFO without a writer would block the open, /dev/zero never ends.
  const std::string fifo = tmp.file("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = tmp.file("link.png");
  fs::create_symlink(fifo, link);
  for (const std::string& path : {fifo, link, std::string("/dev/zero"), tmp.path()}) {
    const int result = test::run_bounded([&] {
      MagickWand* w = NewWand(*m);
      errno = 0;
      if (ReadImageFile(*m, w, path)) return 1;
      return errno == EINVAL || errno == EISDIR ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << path;
  }
}

TEST_F(ImageMagick, WorkPastTheTimeBoundIsCancelled) {
  std::vector<uint32_t> words(300 * 300, PackPixel(10, 200, 30));
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 300, 300, words));
  using Blur = MagickBoolean (*)(MagickWand*, double, double);
  const auto blur = reinterpret_cast<Blur>(FindRoutine("MagickBlurImage"));
  ASSERT_NE(blur, nullptr);
  // A bound already passed: the transform and a decoding stop at once.
  SetTimeLimitForTests(0);
  EXPECT_FALSE(RunTimed(*m, wand, [&] { blur(wand, 0, 3); }));
  const std::string png = tmp.file("some.png");
  write_png(png, 200, 200);
  errno = 0;
  EXPECT_FALSE(ReadImageFile(*m, wand, png));
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_EQ(m->MagickGetNumberImages(wand), 1u);
  SetTimeLimitForTests(-1);
  EXPECT_TRUE(RunTimed(*m, wand, [&] { blur(wand, 0, 3); }));
  EXPECT_TRUE(ReadImageFile(*m, wand, png));
  EXPECT_EQ(m->MagickGetNumberImages(wand), 2u);
}

TEST_F(ImageMagick, AWriteThatMakesNoBytesFailsAndKeepsTheOldFile) {
  // A writer that answers success and puts nothing into the stream (as the
  // SVG writer does where it writes through a delegate): the save fails,
  // the old file stays and no new one is made.
  const std::vector<uint32_t> words(4, PackPixel(1, 2, 3));
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 2, 2, words));
  Routines silent = *m;
  silent.MagickWriteImageFile = [](MagickWand*, std::FILE*) -> MagickBoolean { return 1; };
  const std::string old = tmp.file("old.svg");
  std::ofstream(old) << "<svg/>";
  errno = 0;
  EXPECT_FALSE(WriteImageFile(silent, wand, old));
  EXPECT_EQ(errno, EINVAL);
  std::ifstream in(old);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "<svg/>");
  EXPECT_FALSE(WriteImageFile(silent, wand, tmp.file("new.svg")));
  EXPECT_FALSE(fs::exists(tmp.file("new.svg")));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  // The library's own writer makes a file.
  EXPECT_TRUE(WriteImageFile(*m, wand, tmp.file("new.png")));
}

}  // namespace
}  // namespace zolt::magick
