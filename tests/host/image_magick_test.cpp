// The MagickWand binding: the library loaded at run time (and refused with
// its message when missing, then found without a restart), files read and
// written with gdk-pixbuf on the other side, names the library would
// interpret touching nothing, and the 64-bit size checks; hostile files
// (headers of huge images, sparse files of gigabytes, compressed chunks that
// inflate to gigabytes, FIFOs and devices) refused before anything is
// decoded, copied or waited for, the time bound and the interrupt, and saves
// in formats the library does not write (or writes no bytes for) refused
// with the old file kept and no file of the library's own made anywhere.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/image_files.h"
#include "host/helper_process.h"
#include "host/image_magick.h"
#include "host/magick_decoding.h"
#include "host/png_chunks.h"
#include "host/regular_file.h"
#include "support/bounded_child.h"
#include "support/full_disk.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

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
  // What these tests ask is what is read and refused, not how fast: the
  // library's work and the decoding process are given as long as a loaded
  // machine under the sanitizers takes. The tests of the bounds set their
  // own and give this one back (kLongBoundMs).
  static constexpr int kLongBoundMs = 10 * 60 * 1000;
  static void long_bounds() { SetHelperTimeLimitForTests(kLongBoundMs); }
  void SetUp() override {
    long_bounds();
    std::string message;
    m = Load(message);
    ASSERT_NE(m, nullptr) << "ImageMagick's library is not installed (package libmagickwand-6.q16-6): " << message;
    wand = m->NewMagickWand();
    ASSERT_NE(wand, nullptr);
  }
  void TearDown() override {
    if (wand) m->DestroyMagickWand(wand);
    SetHelperTimeLimitForTests(-1);
  }
  // Reads `bytes` as the file `name` in a watched child with a temporary
  // folder of its own: refused for what it declares (EFBIG, no image kept),
  // its peak of memory far below the gigabytes of the faults, and nothing
  // left in the temporary folders.
  void expect_refused_for_size(const std::string& name, const std::string& bytes) {
    const std::string path = tmp.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string temporaries = tmp.file("temp-" + name);
    fs::create_directory(temporaries);
    const test::Watched w = test::run_watched(temporaries, {temporaries, TemporaryFolder()}, [&] {
      MagickWand* read = NewWand(*m);
      errno = 0;
      if (ReadImageFile(*m, read, path)) return 1;
      return errno == EFBIG && m->MagickGetNumberImages(read) == 0 ? 0 : 2;
    });
    EXPECT_EQ(w.result, 0) << name;
    EXPECT_LT(w.peak_memory, 100u << 20) << name;
    EXPECT_TRUE(fs::is_empty(temporaries)) << name;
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

TEST_F(ImageMagick, SizesAreCheckedInSixtyFourBits) {
  uint64_t bytes = 0;
  EXPECT_TRUE(ByteCount(100, 200, 4, 1u << 20, bytes));
  EXPECT_EQ(bytes, 80000u);
  EXPECT_FALSE(ByteCount(1ull << 32, 1ull << 32, 4, UINT64_MAX, bytes));  // wraps
  EXPECT_FALSE(ByteCount(1ull << 31, 1ull << 31, 4, UINT64_MAX, bytes));
  EXPECT_FALSE(ByteCount(1000, 1000, 4, 3999999, bytes));
  EXPECT_TRUE(ValidImageSize(1, 1));
  // The side the library takes (its policy may hold it below
  // kMaxImageSide), and the pixels of an image made from APL.
  const uint64_t side = ImageSideLimit();
  EXPECT_LE(side, kMaxImageSide);
  EXPECT_TRUE(ValidImageSize(side, kMaxImagePixels / side));
  EXPECT_FALSE(ValidImageSize(side, kMaxImagePixels / side + 1));
  EXPECT_FALSE(ValidImageSize(0, 10));
  EXPECT_FALSE(ValidImageSize(10, 0));
  EXPECT_FALSE(ValidImageSize(side + 1, 1));
  EXPECT_FALSE(ValidImageSize(1, side + 1));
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

// A save whose writes fail for want of room said only that the format was
// not written ("BMP is not written here: unable to write file", the
// library's words): it names the cause now, the write's own error, on a
// full disk (every write to a file opened in the child refused with
// ENOSPC) and past a file size limit alike, in a child; the old file stays
// as it was, and nothing else is left beside it.
TEST_F(ImageMagick, ASaveOntoAFullDiskNamesTheCauseAndKeepsTheOldFile) {
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 400, 400, std::vector<uint32_t>(400 * 400, PackPixel(1, 2, 3))));
  const std::string path = tmp.file("old.bmp");
  std::ofstream(path) << "old";
  const struct {
    const char* name;
    int error;
  } cases[] = {{"full disk", ENOSPC}, {"file size limit", EFBIG}};
  for (const auto& c : cases) {
    const int result = test::run_bounded([&] {
      if (c.error == ENOSPC && !test::fill_disk_for_new_files()) return 10;
      if (c.error == EFBIG) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 64 << 10;
        ::setrlimit(RLIMIT_FSIZE, &small);
      }
      std::string why;
      errno = 0;
      if (WriteImageFile(*m, wand, path, &why)) return 1;
      if (errno != c.error) return 2;
      return why == "cannot write " + path + ": " + std::strerror(c.error) ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << c.name;
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1) << c.name;
  }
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

// Files of the formats read (each told to the library's own reader) and of
// others that the library would hand to another program, interpret as
// commands, or never finish, or that only one of the decoders reads: all
// refused, whatever their names say.
struct FormatCase {
  const char* name;
  std::string bytes;
  const char* format;  // the reader the library is told to take, "" for none
};
std::vector<FormatCase> format_cases(const std::string& png) {
  std::ifstream in(png, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  using namespace std::string_literals;
  return {
      {"good.png", good, "PNG"},
      // The content decides, whatever the name says.
      {"named.gif", good, "PNG"},
      {"dot.ppm", "P6\n1 1\n255\n\x10\x20\x30"s, "PNM"},
      {"dot.gif", "GIF89a\x01\x00\x01\x00\x80\x00\x00\x10\x20\x30\xff\xff\xff,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"s,
       "GIF"},
      // Read by the library alone (its decoding process checks their sizes).
      {"dot.xpm", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #102030\", \"a\"};\n"s, "XPM"},
      // Read by gdk-pixbuf alone.
      {"dot.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>"s, ""},
      // PCL, which the library hands to a program that is not there, and
      // then waits on itself for ever.
      {"printer.bmp", "\x1b" "E\x1b\x00\x02\xff~\x00" "0\x9f\x02\x00 `\x00\x00"s + std::string(112, '\0'), ""},
      {"page.png", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n"s, ""},
      {"doc.jpg", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"s, ""},
      // Vector and script formats that name other files to read or write.
      {"draw.mvg", "push graphic-context\nviewbox 0 0 1 1\nimage over 0,0 1,1 '/etc/hostname'\npop graphic-context\n"s, ""},
      {"script.msl", "<?xml version=\"1.0\"?><image><read filename=\"/etc/hostname\"/></image>\n"s, ""},
      {"words.txt", "any text at all\n"s, ""},
      {"nothing", "not an image\n"s, ""},
  };
}

TEST_F(ImageMagick, DamagedFilesAreRefusedWithoutHarm) {
  const std::string png = tmp.file("good.png");
  write_png(png, 8, 8);
  std::ifstream in(png, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compressed chunks too, which are measured before the library sees them,
  // and files of the other formats, whose content decides which reader
  // (if any) takes them.
  std::vector<std::string> seeds = {good, test::png_with_compressed_chunk("zTXt", 5000),
                                    test::png_with_compressed_chunk("iCCP", 5000),
                                    test::png_with_compressed_chunk("iTXt", 5000)};
  for (const FormatCase& c : format_cases(png)) seeds.push_back(c.bytes);
  std::mt19937 random(83);
  const std::string bad = tmp.file("bad.png");
  for (int round = 0; round < 160; ++round) {
    std::string bytes = seeds[size_t(round) % seeds.size()];
    const int changes = 1 + int(random() % 8);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = char(random());
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CompressedChunksWithinBound(std::span<const uint8_t>(data, bytes.size()), 4096);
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

TEST_F(ImageMagick, OnlyTheFormatsOfTheListsAreRead) {
  const std::string png = tmp.file("source.png");
  write_png(png, 2, 3);
  for (const FormatCase& c : format_cases(png)) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_STREQ(MagickFormatName(ImageFormatOfBytes(std::span<const uint8_t>(data, c.bytes.size()))), c.format)
        << c.name;
    const bool read = *c.format != '\0';
    const std::string path = tmp.file(c.name);
    std::ofstream(path, std::ios::binary) << c.bytes;
    // In a child with a minute's bound: a read that never ends fails.
    const int result = test::run_bounded([&] {
      MagickWand* w = NewWand(*m);
      errno = 0;
      if (ReadImageFile(*m, w, path) != read) return 1;
      if (read) return m->MagickGetNumberImages(w) == 1 && ImageFormat(*m, w) == c.format ? 0 : 2;
      return errno == EINVAL && m->MagickGetNumberImages(w) == 0 ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << c.name;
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

TEST_F(ImageMagick, FilesWithinTheStatedBoundsAreReadWithTheLibraryAsInstalled) {
  // Its policy as Debian ships it (256 MiB of memory, 16000 pixels a side)
  // refused a grey 4096 by 4096 PNG or JPEG, a side of 16001 to 16384 and
  // a TIFF of exactly 1000 pages. Now: two grey 4096 by 4096 images held at
  // once, a side of the library's, a TIFF of 1000 pages; past them,
  // refused from the headers.
  const uint64_t side = ImageSideLimit();
  const uint32_t grey = PackPixel(128, 128, 128);
  for (const char* name : {"grey.png", "grey.jpg"}) {
    MagickWand* made = NewWand(*m);
    ASSERT_TRUE(NewBlankImage(*m, made, 4096, 4096, grey));
    ASSERT_TRUE(WriteImageFile(*m, made, tmp.file(name))) << name;
    m->DestroyMagickWand(made);
    std::string why;
    EXPECT_TRUE(ReadImageFile(*m, wand, tmp.file(name), {}, &why)) << name << ": " << why;
  }
  ASSERT_EQ(m->MagickGetNumberImages(wand), 2u);
  EXPECT_EQ(m->MagickGetImageWidth(wand), 4096u);
  std::vector<uint32_t> words(4096 * 4096);
  ASSERT_TRUE(ExportPixelWords(*m, wand, words));
  EXPECT_NEAR(int(words[12345] & 0xFF), 128, 2);
  while (m->MagickGetNumberImages(wand) > 0) m->MagickRemoveImage(wand);

  MagickWand* wide = NewWand(*m);
  ASSERT_TRUE(NewBlankImage(*m, wide, 1, side, grey));
  ASSERT_TRUE(WriteImageFile(*m, wide, tmp.file("wide.png")));
  m->DestroyMagickWand(wide);
  EXPECT_TRUE(ReadImageFile(*m, wand, tmp.file("wide.png")));
  EXPECT_EQ(m->MagickGetImageWidth(wand), side);
  std::ofstream(tmp.file("wider.png"), std::ios::binary) << test::png_declaring(uint32_t(side) + 1, 1);
  errno = 0;
  std::string why;
  EXPECT_FALSE(ReadImageFile(*m, wand, tmp.file("wider.png"), {}, &why));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_NE(why.find(std::to_string(side) + " pixels a side"), std::string::npos) << why;

  // Pages of one pixel, written by the library in one file.
  using WriteImages = MagickBoolean (*)(MagickWand*, const char*, MagickBoolean);
  const auto write_images = reinterpret_cast<WriteImages>(FindRoutine("MagickWriteImages"));
  ASSERT_NE(write_images, nullptr);
  for (uint64_t pages : {kMaxImagesPerFile, kMaxImagesPerFile + 1}) {
    MagickWand* book = NewWand(*m);
    for (uint64_t p = 0; p < pages; ++p) ASSERT_TRUE(NewBlankImage(*m, book, 1, 1, grey));
    const std::string path = tmp.file("pages-" + std::to_string(pages) + ".tif");
    ASSERT_TRUE(write_images(book, path.c_str(), 1));
    m->DestroyMagickWand(book);
    MagickWand* read = NewWand(*m);
    errno = 0;
    EXPECT_EQ(ReadImageFile(*m, read, path), pages == kMaxImagesPerFile) << pages;
    EXPECT_EQ(m->MagickGetNumberImages(read), pages == kMaxImagesPerFile ? pages : 0) << pages;
    if (pages > kMaxImagesPerFile) {
      EXPECT_EQ(errno, EFBIG);
    }
    m->DestroyMagickWand(read);
  }
}

TEST_F(ImageMagick, TheDecodingProcesssAnswerIsTakenOnlyWithinItsBounds) {
  // The answer the decoding process gives for a PNG, taken whole; answers
  // that declare too many images or sides, pixels past what the file
  // declared, or more bytes than their images, refused; and damaged ones
  // (a bounded random loop) never taken past the bounds.
  const std::string png = tmp.file("answer.png");
  write_png(png, 3, 5);
  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> answer;
  ASSERT_TRUE(DecodeForAnswer(*m, file, "PNG", [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    answer.insert(answer.end(), b, b + n);
    return true;
  }));
  std::string format;
  auto take = [&](const std::vector<uint8_t>& bytes, uint64_t declared, std::string* why = nullptr) {
    MagickWand* w = NewWand(*m);
    DecodedAnswer a(*m, w, declared);
    // In pieces of odd sizes, as a pipe gives them.
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += 7)
      ok = a.Take(std::span<const uint8_t>(bytes).subspan(at, std::min<std::size_t>(7, bytes.size() - at)));
    const bool whole = ok && a.Whole();
    std::vector<uint32_t> words;
    if (whole) {
      EXPECT_EQ(m->MagickGetNumberImages(w), 1u);
      words.resize(m->MagickGetImageWidth(w) * m->MagickGetImageHeight(w));
      EXPECT_TRUE(ExportPixelWords(*m, w, words));
      format = ImageFormat(*m, w);
    }
    if (why) *why = a.why();
    m->DestroyMagickWand(w);
    return whole ? words : std::vector<uint32_t>();
  };
  const std::vector<uint32_t> words = take(answer, 15);
  ASSERT_EQ(words.size(), 15u);
  EXPECT_EQ(words[6], PackPixel(40, 30, 200));
  EXPECT_EQ(format, "PNG");
  // Past what the file declared, or with a byte too many: refused.
  EXPECT_TRUE(take(answer, 14).empty());
  std::vector<uint8_t> longer = answer;
  longer.push_back(0);
  EXPECT_TRUE(take(longer, 15).empty());
  // Heads and records that pass the bounds.
  auto with_word = [&](std::size_t at, uint32_t v) {
    std::vector<uint8_t> b = answer;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  const uint32_t side = uint32_t(ImageSideLimit());
  for (const auto& [at, v] : {std::pair<std::size_t, uint32_t>{0, 0}, {4, 0}, {4, uint32_t(kMaxImagesPerFile) + 1},
                              {8, side + 1}, {12, side + 1}, {8, 0}, {16, 2}}) {
    std::string why;
    EXPECT_TRUE(take(with_word(at, v), kMaxImageFilePixels, &why).empty()) << at << " " << v;
    EXPECT_FALSE(why.empty()) << at << " " << v;
  }
  std::mt19937 random(114);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> b = answer;
    const int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) b[random() % b.size()] = uint8_t(random());
    if (round % 4 == 0) b.resize(random() % b.size());
    const std::vector<uint32_t> got = take(b, 15);
    EXPECT_LE(got.size(), 15u);
  }
}

// A decoding process whose library had no room to read the file (its
// memory and disk for images full) failed as a file it could not decode
// (DOMAIN ERROR): it answers that it had no room, which the session takes
// as ENOMEM (FILE I/O ERROR), the line saying why. In a child: the
// library's room taken away.
TEST_F(ImageMagick, ADecodingProcessWithoutRoomSaysSo) {
  const std::string png = tmp.file("room.png");
  write_png(png, 300, 300);
  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int result = test::run_bounded([&] {
    for (auto r : {kMemoryResource, kDiskResource}) m->MagickSetResourceLimit(r, 64 << 10);
    std::vector<uint8_t> answer;
    if (DecodeForAnswer(*m, file, "PNG", [&](const void* p, std::size_t n) {
          const auto* b = static_cast<const uint8_t*>(p);
          answer.insert(answer.end(), b, b + n);
          return true;
        }))
      return 1;
    const uint32_t no_room[2] = {kMagickNoRoomMark, 0};
    if (answer.size() != sizeof no_room || std::memcmp(answer.data(), no_room, sizeof no_room) != 0) return 2;
    MagickWand* w = NewWand(*m);
    DecodedAnswer taken(*m, w, 90000);
    const bool took = taken.Take(answer);
    const bool said = taken.why().rfind("the image library has no room", 0) == 0;
    const int rc = took ? 3 : taken.error() != ENOMEM ? 4 : !said ? 5 : 0;
    m->DestroyMagickWand(w);
    return rc;
  });
  EXPECT_EQ(result, 0);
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

// The children of this process (of all its threads).
std::set<std::string> child_processes() {
  std::set<std::string> pids;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (std::string pid; in >> pid;) pids.insert(pid);
  }
  return pids;
}

// A transform run in the decoding process makes exactly the image the
// library makes of it here (its 16-bit samples and its size), and one
// decoding process serves them one after another, kept from the first.
// (Ending it, and starting another: HelperServiceTest.)
TEST_F(ImageMagick, TransformsAreTheLibrarysOwnAndOneDecodingProcessServesThem) {
  std::vector<uint32_t> words(90 * 70);
  for (size_t i = 0; i < words.size(); ++i) words[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 90, 70, words));
  const auto samples = [&](MagickWand* w) {
    const size_t width = m->MagickGetImageWidth(w), height = m->MagickGetImageHeight(w);
    std::vector<uint16_t> out(width * height * 4 + 2);
    out[0] = uint16_t(width);
    out[1] = uint16_t(height);
    EXPECT_TRUE(m->MagickExportImagePixels(w, 0, 0, width, height, "RGBA", kShortPixel, out.data() + 2));
    return out;
  };
  const std::set<std::string> before = child_processes();
  std::set<std::string> serving;
  const struct {
    const char* name;
    std::vector<double> numbers;
  } transforms[] = {{"Rotate", {90}}, {"Rotate", {33}}, {"Blur", {0, 2}}, {"Swirl", {60}}, {"Crop", {20, 30, 5, 7}}};
  for (const auto& t : transforms) {
    SCOPED_TRACE(t.name);
    TransformSpec spec{FindTransform(t.name, int(t.numbers.size())), t.numbers, 0x336699};
    ASSERT_NE(spec.row, nullptr);
    OwnedWand made(*m);
    ASSERT_EQ(RunTransform(*m, wand, spec, made.wand), TransformEnded::kDone);
    // Here, on an image made afresh: a copy of the wand's would share its
    // pixel cache, whose settings the library's transforms change (a
    // rotation leaves its virtual pixels on the background).
    OwnedWand here(*m);
    ASSERT_TRUE(ConstitutePixelWords(*m, here.wand, 90, 70, words));
    ASSERT_TRUE(ApplyTransform(*m, here.wand, spec));
    EXPECT_EQ(samples(made.wand), samples(here.wand));
    std::set<std::string> now = child_processes();
    for (const std::string& pid : before) now.erase(pid);
    EXPECT_EQ(now.size(), 1u);
    if (serving.empty()) serving = now;
    EXPECT_EQ(now, serving);
  }
}

TEST_F(ImageMagick, WorkPastTheTimeBoundIsCancelled) {
  std::vector<uint32_t> words(300 * 300, PackPixel(10, 200, 30));
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 300, 300, words));
  const TransformSpec blur{FindTransform("Blur", 2), {0, 3}};
  ASSERT_NE(blur.row, nullptr);
  // The image as it is, to compare.
  const auto pixels = [&](MagickWand* w) {
    std::vector<uint32_t> out(m->MagickGetImageWidth(w) * m->MagickGetImageHeight(w));
    EXPECT_TRUE(ExportPixelWords(*m, w, out));
    return out;
  };
  // A bound already passed: a transform and a decoding, both in the
  // decoding process, stop at once, and make nothing.
  SetHelperTimeLimitForTests(0);
  {
    OwnedWand made(*m);
    EXPECT_EQ(RunTransform(*m, wand, blur, made.wand), TransformEnded::kTimedOut);
    EXPECT_EQ(m->MagickGetNumberImages(made.wand), 0u);
  }
  const std::string png = tmp.file("some.png");
  write_png(png, 200, 200);
  errno = 0;
  EXPECT_FALSE(ReadImageFile(*m, wand, png));
  EXPECT_EQ(errno, ETIMEDOUT);
  long_bounds();
  EXPECT_EQ(m->MagickGetNumberImages(wand), 1u);
  EXPECT_EQ(pixels(wand), words);
  {
    OwnedWand made(*m);
    EXPECT_EQ(RunTransform(*m, wand, blur, made.wand), TransformEnded::kDone);
    ASSERT_EQ(m->MagickGetNumberImages(made.wand), 1u);
    EXPECT_EQ(m->MagickGetImageWidth(made.wand), 300u);
    // A blur of one colour is that colour; the image handed over stays.
    EXPECT_EQ(pixels(made.wand), words);
    EXPECT_EQ(pixels(wand), words);
  }
  EXPECT_TRUE(ReadImageFile(*m, wand, png));
  EXPECT_EQ(m->MagickGetNumberImages(wand), 2u);
  // The interrupt ends them the same way, and is asked no more once done.
  int asked = 0;
  const Interrupted interrupt = [&] { return ++asked > 0; };
  {
    OwnedWand made(*m);
    EXPECT_EQ(RunTransform(*m, wand, blur, made.wand, interrupt), TransformEnded::kInterrupted);
    EXPECT_EQ(m->MagickGetNumberImages(made.wand), 0u);
  }
  errno = 0;
  EXPECT_FALSE(ReadImageFile(*m, wand, png, interrupt));
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(m->MagickGetNumberImages(wand), 2u);
  const int before = asked;
  EXPECT_GT(before, 0);
  OwnedWand made(*m);
  EXPECT_EQ(RunTransform(*m, wand, blur, made.wand), TransformEnded::kDone);
  EXPECT_EQ(asked, before);
}

TEST_F(ImageMagick, AWriteThatMakesNoBytesFailsAndKeepsTheOldFile) {
  // A writer that answers success and puts nothing into the stream (as the
  // SVG writer does where it writes through a delegate): the save fails,
  // the old file stays and no new one is made.
  const std::vector<uint32_t> words(4, PackPixel(1, 2, 3));
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 2, 2, words));
  Routines silent = *m;
  silent.MagickWriteImageFile = [](MagickWand*, std::FILE*) -> MagickBoolean { return 1; };
  const std::string old = tmp.file("old.png");
  std::ofstream(old) << "<svg/>";
  errno = 0;
  EXPECT_FALSE(WriteImageFile(silent, wand, old));
  EXPECT_EQ(errno, EINVAL);
  std::ifstream in(old);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "<svg/>");
  EXPECT_FALSE(WriteImageFile(silent, wand, tmp.file("new.png")));
  EXPECT_FALSE(fs::exists(tmp.file("new.png")));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  // The library's own writer makes a file.
  EXPECT_TRUE(WriteImageFile(*m, wand, tmp.file("new.png")));
}

TEST_F(ImageMagick, FilesAreReadWholeOnlyWithinTheirBound) {
  // Its size decides before anything is read: over the bound, EFBIG.
  const std::string path = tmp.file("bytes");
  std::ofstream(path, std::ios::binary) << std::string(1000, 'x');
  std::vector<uint8_t> bytes = {1, 2, 3};
  EXPECT_TRUE(read_regular_file(path, 1000, bytes));
  EXPECT_EQ(bytes, std::vector<uint8_t>(1000, 'x'));
  errno = 0;
  EXPECT_FALSE(read_regular_file(path, 999, bytes));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_TRUE(bytes.empty());
  // A sparse file of a terabyte costs nothing.
  ASSERT_TRUE(test::make_sparse_file(path, "head", uint64_t(1) << 40));
  errno = 0;
  EXPECT_FALSE(read_regular_file(path, kMaxImageFileSize, bytes));
  EXPECT_EQ(errno, EFBIG);
  // What is not a regular file is refused as the opener refuses it.
  EXPECT_FALSE(read_regular_file(tmp.path(), 1000, bytes));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(read_regular_file(tmp.file("none"), 1000, bytes));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ImageMagick, FilesAboveTheSizeBoundAreRefusedWithoutBeingCopied) {
  // Sparse files of gigabytes behind sound headers: a PNG of 4000 by 4000,
  // a MIFF, a GIF, an SVG and a text of pixels. Each is read in a child
  // whose files may not grow past 512 MB (the library copied such a file
  // into its temporary folder, gigabytes within seconds; the decoding
  // process's input, a memory file, counts too), with a TMPDIR of its own:
  // refused from the size alone (EFBIG), with nothing written there or in
  // the library's folder and hardly any memory taken. One of 96 MB, within
  // the bound, is read into memory and handed over to the decoding process
  // as it is: the library, which finds no image after the header, copies
  // none of it to TMPDIR (the bytes and the process's input: twice the file
  // at the most).
  const struct {
    const char* name;
    std::string head;
    uint64_t size;
    int error;
    uint64_t memory;
  } files[] = {
      {"big.png", test::png_declaring(4000, 4000), uint64_t(3) << 30, EFBIG, 64 << 20},
      {"big.miff", "id=ImageMagick\nclass=DirectClass columns=4000 rows=4000 depth=8\n\f\n:\x1a", uint64_t(8) << 30,
       EFBIG, 64 << 20},
      {"big.gif", test::gif_declaring(4000, 4000), uint64_t(8) << 30, EFBIG, 64 << 20},
      {"big.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">", uint64_t(8) << 30, EFBIG,
       64 << 20},
      {"big.txt", "# ImageMagick pixel enumeration: 4000,4000,255,srgb\n", uint64_t(64) << 30, EFBIG, 64 << 20},
      {"just-over.png", test::png_declaring(40, 40), kMaxImageFileSize + 1, EFBIG, 64 << 20},
      {"within.png", test::png_declaring(4000, 4000), uint64_t(96) << 20, EINVAL, 512 << 20},
  };
  for (const auto& f : files) {
    const std::string path = tmp.file(f.name);
    ASSERT_TRUE(test::make_sparse_file(path, f.head, f.size)) << f.name;
    const std::string temporaries = tmp.file(std::string("temp-") + f.name);
    fs::create_directory(temporaries);
    const test::Watched w = test::run_watched(temporaries, {temporaries, TemporaryFolder()}, [&] {
      MagickWand* read = NewWand(*m);
      errno = 0;
      if (ReadImageFile(*m, read, path)) return 1;
      if (errno != f.error) return 2;
      return m->MagickGetNumberImages(read) == 0 ? 0 : 3;
    }, uint64_t(512) << 20);
    EXPECT_EQ(w.result, 0) << f.name;
    EXPECT_LT(w.peak_folders, 1u << 20) << f.name;
    EXPECT_LT(w.peak_memory, f.memory) << f.name;
    EXPECT_TRUE(fs::is_empty(temporaries)) << f.name;
    if (!TemporaryFolder().empty()) {
      EXPECT_TRUE(fs::is_empty(TemporaryFolder())) << f.name;
    }
    fs::remove(path);
  }
  // An empty file is no image.
  const std::string empty = tmp.file("empty.png");
  std::ofstream(empty).flush();
  errno = 0;
  EXPECT_FALSE(ReadImageFile(*m, wand, empty));
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(ImageMagick, WebpFilesAreRefusedFromTheirChunksAndReadWithinTheBounds) {
  // The library's WEBP reader decodes the pixels even to tell the size: a
  // file of 30 bytes declaring 8192 by 8192 cost the decoding process
  // seconds and half a gigabyte before it was refused (EINVAL, "could not
  // be decoded"). The chunks are read first: refused for what they declare.
  expect_refused_for_size("lossy.webp", test::webp_declaring(8192, 8192));
  expect_refused_for_size("lossless.webp", test::webp_of(test::webp_lossless_chunk(16384, 16384)));
  expect_refused_for_size("canvas.webp", test::webp_extended(8192, 8192));
  expect_refused_for_size("frames.webp", test::webp_extended(1, 1, std::vector<std::pair<uint32_t, uint32_t>>(1001, {1, 1})));
  // An animation made of frames the library wrote (lossy bitstreams of 30
  // by 20 and 7 by 5 on a canvas of 40 by 40) is read whole: the first
  // frame as the canvas, the second as itself.
  std::string frames;
  for (const auto& [rows, columns] : {std::pair{20, 30}, std::pair{5, 7}}) {
    MagickWand* made = NewWand(*m);
    ASSERT_TRUE(ConstitutePixelWords(*m, made, rows, columns, std::vector<uint32_t>(size_t(rows * columns), 255)));
    const std::string path = tmp.file("frame.webp");
    ASSERT_TRUE(WriteImageFile(*m, made, path));
    m->DestroyMagickWand(made);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.substr(12, 4), "VP8 ");
    std::string header(6, '\0');
    for (uint32_t v : {uint32_t(columns - 1), uint32_t(rows - 1), 100u}) header += {char(v), char(v >> 8), char(v >> 16)};
    frames += test::webp_chunk("ANMF", header + std::string(1, '\0') + bytes.substr(12));
  }
  const std::string animation = test::webp_of(test::webp_chunk("VP8X", std::string("\x02\0\0\0\x27\0\0\x27\0\0", 10)) +
                                              test::webp_chunk("ANIM", std::string(6, '\0')) + frames);
  const std::string path = tmp.file("animation.webp");
  std::ofstream(path, std::ios::binary) << animation;
  std::string why;
  ASSERT_TRUE(ReadImageFile(*m, wand, path, {}, &why)) << why;
  ASSERT_EQ(m->MagickGetNumberImages(wand), 2u);
  const std::pair<size_t, size_t> sizes[] = {{40, 40}, {7, 5}};
  for (size_t i = 0; i < 2; ++i) {
    m->MagickSetIteratorIndex(wand, ssize_t(i));
    EXPECT_EQ(m->MagickGetImageWidth(wand), sizes[i].first) << i;
    EXPECT_EQ(m->MagickGetImageHeight(wand), sizes[i].second) << i;
  }
}

TEST_F(ImageMagick, ReadingTheFileInTheSessionCountsWithinTheTimeBoundAndAsksTheInterrupt) {
  // A file of 200 MB within the size bound (a PAM header, the rest zeros):
  // its bytes were read whole and copied into the decoding process's input
  // before the time bound began or the interrupt was asked (a 256 MB PAM
  // took 12 s, a Ctrl-C there was seen more than a second late). Read in a
  // watched child, stopped by an interrupt asked at once or after a few
  // pieces, or by a bound already passed: ended in the reading, with a
  // fraction of the file in memory, nothing kept, nothing left behind.
  const std::string path = tmp.file("large.pam");
  ASSERT_TRUE(test::make_sparse_file(path, "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n", 200u << 20));
  struct Case {
    const char* name;
    int answer_yes_from;  // the question that answers yes first; 0: never asked here
    int time_limit_ms;
    int error;
  };
  const Case cases[] = {
      {"interrupted at once", 1, kLongBoundMs, EINTR},
      {"interrupted while reading", 4, kLongBoundMs, EINTR},
      {"out of time", 0, 0, ETIMEDOUT},
  };
  for (const Case& c : cases) {
    const std::string temporaries = tmp.file(std::string("temp-") + c.name);
    fs::create_directory(temporaries);
    const test::Watched w = test::run_watched(temporaries, {temporaries}, [&] {
      SetHelperTimeLimitForTests(c.time_limit_ms);
      int asked = 0;
      const Interrupted interrupted = [&] { return c.answer_yes_from > 0 && ++asked >= c.answer_yes_from; };
      MagickWand* read = NewWand(*m);
      errno = 0;
      std::string why;
      if (ReadImageFile(*m, read, path, c.answer_yes_from > 0 ? interrupted : Interrupted(), &why)) return 1;
      if (errno != c.error) return 2;
      return m->MagickGetNumberImages(read) == 0 ? 0 : 3;
    }, uint64_t(512) << 20);
    EXPECT_EQ(w.result, 0) << c.name;
    // Less than half the file (the sanitizers' shadow of the room reserved
    // for it counts here, an eighth of its size).
    EXPECT_LT(w.peak_memory, 100u << 20) << c.name;
    EXPECT_TRUE(fs::is_empty(temporaries)) << c.name;
  }
}

TEST_F(ImageMagick, CompressedChunksAreMeasuredWhereverTheyStand) {
  auto within = [](const std::string& bytes, std::size_t bound) {
    return CompressedChunksWithinBound(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bound);
  };
  const std::string ztxt = test::png_with_compressed_chunk("zTXt", 3000);
  const std::string iccp = test::png_with_compressed_chunk("iCCP", 3000);
  const std::string itxt = test::png_with_compressed_chunk("iTXt", 3000);
  // The same text not compressed (iTXt's flag 0) costs nothing.
  std::string plain = test::png_declaring(1, 1);
  std::string chunk;
  test::png_chunk(chunk, "iTXt", std::string("Comment\0\0\0\0\0", 12) + std::string(3000, 'a'));
  plain.insert(plain.find("IDAT") - 4, chunk);
  // Two chunks of the file count together.
  std::string two = ztxt;
  chunk.clear();
  test::png_chunk(chunk, "zTXt", std::string("Other\0\0", 7) + test::deflated("", 3000));
  two.insert(two.find("IDAT") - 4, chunk);
  // A chunk cut short counts as far as it inflates; one inside another
  // file (a PNG in an icon) is found all the same; the letters of a type
  // among other bytes cost what failing to inflate them costs.
  const std::string cut = ztxt.substr(0, ztxt.find("zTXt") + 4 + 9 + 200);
  const std::string inside = std::string(100, '\x11') + iccp + std::string(100, '\x22');
  const std::string letters = "zTXt" + std::string(40, '\x01') + "\x00\x00\x00\x10iCCPname\0\0garbage-not-zlib";
  // A flood of them costs their frames: refused long before the end.
  std::string flood;
  for (int n = 0; n < 100000; ++n) flood += "zTXtk\0\0x";
  const struct {
    const std::string* bytes;
    std::size_t bound;
    bool within;
  } cases[] = {
      {&ztxt, 4000, true},    {&ztxt, 2000, false},  {&iccp, 4000, true},    {&iccp, 2000, false},
      {&itxt, 4000, true},    {&itxt, 2000, false},  {&plain, 100, true},    {&two, 5000, false},
      {&two, 8000, true},     {&cut, 20000, true},   {&cut, 100, false},     {&inside, 2000, false},
      {&letters, 100, true},  {&flood, 1 << 16, false},
  };
  int i = 0;
  for (const auto& c : cases) EXPECT_EQ(within(*c.bytes, c.bound), c.within) << "case " << i++;
  // The bound of every read.
  EXPECT_TRUE(within(test::png_with_compressed_chunk("zTXt", 1 << 20), kMaxInflatedChunkBytes));
  EXPECT_FALSE(within(test::png_with_compressed_chunk("zTXt", kMaxInflatedChunkBytes), kMaxInflatedChunkBytes));
}

TEST_F(ImageMagick, ChunksThatInflateToHundredsOfMegabytesAreRefusedBeforeTheLibraryInflatesThem) {
  // A PNG of one pixel whose text or colour profile inflates to 256 MB from
  // a megabyte: the library inflated it whole (memory of that size or three
  // times it, seconds, and its interrupt never asked). Refused from the
  // bytes alone, in a child whose peak of memory stays far below.
  for (const char* type : {"zTXt", "iCCP", "iTXt"}) {
    const std::string bytes = test::png_with_compressed_chunk(type, uint64_t(256) << 20);
    EXPECT_LT(bytes.size(), 2u << 20) << type;
    expect_refused_for_size(std::string("bomb-") + type + ".png", bytes);
  }
  // Text of a few kilobytes reads as ever.
  const std::string small = tmp.file("small-text.png");
  std::ofstream(small, std::ios::binary) << test::png_with_compressed_chunk("zTXt", 5000);
  ASSERT_TRUE(ReadImageFile(*m, wand, small));
  EXPECT_EQ(m->MagickGetImageWidth(wand), 1u);
}

// A chunk whose declared length runs past the end of the file: the
// library allocated that length before reading it (1.6 GB for a file of 133
// bytes). Refused from the bytes, PNG images kept in other files too.
TEST_F(ImageMagick, ChunksDeclaringMoreThanTheFileHoldsAreRefused) {
  const std::string png = tmp.file("one.png");
  write_png(png, 1, 1);
  std::ifstream in(png, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // After the signature and IHDR (8 + 25 bytes), a text chunk declaring
  // 0x61000025 bytes with a few of them there.
  const std::string huge = good.substr(0, 33) + std::string("\x61\x00\x00\x25zTXtComment\0\0x\x9c", 19) + good.substr(33);
  auto within = [](const std::string& b) {
    return PngChunksWithinBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  };
  EXPECT_TRUE(within(good));
  EXPECT_TRUE(within("no image here"));
  EXPECT_TRUE(within("prefix " + good + " suffix"));
  EXPECT_FALSE(within(huge));
  EXPECT_FALSE(within("prefix " + huge));
  EXPECT_FALSE(within(good.substr(0, good.size() - 1)));  // IEND cut short
  EXPECT_FALSE(within(good.substr(0, 45)));                // the next chunk cut short
  expect_refused_for_size("huge-chunk.png", huge);
}

TEST_F(ImageMagick, ASaveWritesAnImageOfItsFormatOrKeepsTheOldFileAndMakesNoOthers) {
  // What the library writes depends on the coders installed (Debian's
  // extra coders write EXR, and have an SVG writer that puts nothing into
  // the stream): the promise is tested, not the set. Always written:
  EXPECT_TRUE(WritableFormat(*m, "PNG"));
  EXPECT_TRUE(WritableFormat(*m, "JPG"));
  EXPECT_TRUE(WritableFormat(*m, "TIF"));
  EXPECT_TRUE(WritableFormat(*m, "MIFF"));
  // Never: unknown, taken only by an explicit prefix, or a video (made
  // through another program).
  const char* const never[] = {"", "XYZ", "NULL", "HISTOGRAM", "VID", "CAPTION", "LABEL", "AVI", "MPEG", "MOV", "MP4"};
  for (const char* format : never) EXPECT_FALSE(WritableFormat(*m, format)) << format;
  // Saves to such names and others, run from the folder (names relative to
  // it) in a child, so that a writer that ends the process fails the test.
  // For each: the save is refused (EINVAL), the old file kept as it was,
  // mode included, and no new one made; or the file holds an image of that
  // format, as the library reads it back. Nothing else appears there or in
  // the library's folder (the library wrote MIFF over such files, or a
  // video's frames, and left an empty image.EXT of its own).
  const std::string folder = tmp.file("saves");
  fs::create_directory(folder);
  const char* const extensions[] = {"svg", "svgz", "mvg",  "msl", "null", "xyz",  "histogram", "caption",
                                    "label", "vid", "mpeg", "avi", "gifv", "dng",  "url",       "braille",
                                    "exr", "xcf", "mov",   "mp4", "mat",  "x"};
  const auto old_mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const char* ext : extensions) {
    const std::string old = folder + "/y." + ext;
    std::ofstream(old) << "old";
    fs::permissions(old, old_mode);
  }
  const std::vector<uint32_t> words(4, PackPixel(9, 8, 7));
  ASSERT_TRUE(ConstitutePixelWords(*m, wand, 2, 2, words));
  const int result = test::run_bounded([&] {
    fs::current_path(folder);
    for (const char* ext : extensions)
      for (const std::string name : {"y.", "new."}) {
        errno = 0;
        if (!WriteImageFile(*m, wand, name + ext) && errno != EINVAL) return 1;
      }
    return 0;
  });
  EXPECT_EQ(result, 0);
  auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::set<std::string> expected;
  for (const char* ext : extensions) {
    const std::string old = folder + "/y." + ext, made = folder + "/new." + ext;
    expected.insert(std::string("y.") + ext);
    if (contents(old) == "old") {
      EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, old_mode) << ext;
      EXPECT_FALSE(fs::exists(made)) << ext;
      continue;
    }
    // Written: both names hold an image the library reads as that format.
    std::string format = ext;
    for (char& c : format) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(std::find(std::begin(never), std::end(never), format) == std::end(never)) << ext;
    expected.insert(std::string("new.") + ext);
    for (const std::string& path : {old, made}) {
      const std::string bytes = contents(path);
      MagickWand* back = NewWand(*m);
      m->MagickSetFilename(back, (format + ":image").c_str());
      EXPECT_TRUE(m->MagickReadImageBlob(back, bytes.data(), bytes.size())) << path;
      EXPECT_EQ(ImageFormat(*m, back), format) << path;
      m->DestroyMagickWand(back);
    }
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, expected);
  if (!TemporaryFolder().empty()) {
    EXPECT_TRUE(fs::is_empty(TemporaryFolder()));
  }
  // The format set before decides for a name without an extension, and is
  // the image's own again after the save.
  ASSERT_EQ(m->MagickSetImageFormat(wand, "GIF"), 1);
  EXPECT_TRUE(WriteImageFile(*m, wand, folder + "/plain"));
  std::ifstream gif(folder + "/plain", std::ios::binary);
  char head[4] = {};
  gif.read(head, 4);
  EXPECT_EQ(std::string(head, 4), "GIF8");
  EXPECT_TRUE(WriteImageFile(*m, wand, folder + "/z.png"));
  char* format = m->MagickGetImageFormat(wand);
  EXPECT_STREQ(format, "GIF");
  m->MagickRelinquishMemory(format);
  ASSERT_EQ(m->MagickSetImageFormat(wand, "HISTOGRAM"), 1);
  EXPECT_FALSE(WriteImageFile(*m, wand, folder + "/hist"));
  EXPECT_FALSE(fs::exists(folder + "/hist"));
}

}  // namespace
}  // namespace zolt::magick
