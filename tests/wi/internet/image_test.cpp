// The Image object through its ⎕WI requests: the library missing (40, then
// found without a restart), the fields of a new object, blank images and
// pixel words, the set growing or replacing its current image, transforms
// with their argument counts, a PNG made by gdk-pixbuf loaded and one saved
// read back by it, names the library would interpret touching nothing, and
// hostile files and sizes refused without waiting or filling the disk (a
// sparse file of gigabytes, text that inflates to hundreds of megabytes),
// the task's interrupt ending a load and a transform, and saves in formats
// the library does not write refused with the old file kept. What fails to
// replace the current image leaves it; the set is bounded, its images on
// disk hold no descriptor each; a save never replaces what is not a file;
// a full temporary folder or a file-size limit is a FILE I/O ERROR that
// leaves the images; transforms are held to the bounds and their refusals
// are errors.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "host/helper_process.h"
#include "host/image_magick.h"
#include "platform/host_dialogs.h"
#include "support/bounded_child.h"
#include "support/file_limit.h"
#include "support/full_disk.h"
#include "support/hostile_images.h"
#include "support/process_time.h"
#include "support/small_tmpfs.h"
#include "support/special_files.h"
#include "support/tempdir.h"
#include "support/watched_child.h"
#include "task/apl_task.h"
#include "wi/controls/controls_kit.h"
#include "wi/internet/qwi_image.h"

namespace zolt::test {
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

int32_t word(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// What gdk-pixbuf reads from a file as pixel words, rows top first.
std::vector<int32_t> read_with_pixbuf(const std::string& path, int& rows, int& columns) {
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pb) return {};
  rows = gdk_pixbuf_get_height(pb);
  columns = gdk_pixbuf_get_width(pb);
  const int stride = gdk_pixbuf_get_rowstride(pb), n = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  std::vector<int32_t> words;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const guchar* p = px + r * stride + c * n;
      words.push_back(word(p[0], p[1], p[2]));
    }
  g_object_unref(pb);
  return words;
}

Image matrix(uint32_t rows, uint32_t columns, const std::vector<int32_t>& values) {
  return integer_matrix_image(rows, columns, values);
}

class ImageObject : public ControlFixture {
 protected:
  QwiImage* image(const std::string& name) {
    EXPECT_EQ(make(name, "Image"), 0);
    return static_cast<QwiImage*>(find(name));
  }
  // "bitmap": the shape and the words.
  std::vector<uint32_t> bitmap_shape(QwiObj* o) {
    EXPECT_EQ(get(o, "bitmap"), 0);
    return shape(buffer.data());
  }
  std::vector<int32_t> bitmap(QwiObj* o) {
    EXPECT_EQ(get(o, "bitmap"), 0);
    return got_ints();
  }
  int transform(QwiObj* o, const Image& v) { return set(o, "transform", v); }
  TempDir tmp;
};

// First in the file, while nothing has loaded the library yet.
TEST_F(ImageObject, WithoutTheLibraryNewAnswersFileNotInSystemUntilItIsThere) {
  if (magick::Loaded()) GTEST_SKIP() << "the library was loaded before this test";
  std::vector<std::string> shown;
  auto report = QwiImage::ReportMissingLibrary;
  QwiImage::ReportMissingLibrary = [&](const std::string& m) { shown.push_back(m); };
  magick::SetLibraryName("libMagickWand-missing.so.6");
  EXPECT_EQ(make("I", "Image"), 40);
  EXPECT_EQ(find("I"), nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0],
            "Could not load the ImageMagick library (libMagickWand-missing.so.6) - check ImageMagick is properly "
            "installed");
  // Installed meanwhile: the next "new" finds it.
  magick::SetLibraryName(magick::kLibraryName);
  EXPECT_EQ(make("I", "Image"), 0);
  EXPECT_EQ(shown.size(), 1u);
  QwiImage::ReportMissingLibrary = report;
}

TEST_F(ImageObject, StartsEmptyAndMakesBlankImagesOfTheBackground) {
  QwiImage* i = image("I");
  for (auto [property, value] : {std::pair{"imagecount", 0}, {"style", 0}, {"colorback", 16777215}, {"imageindex", 0}})
    EXPECT_EQ(read_int(i, property), value) << property;
  EXPECT_EQ(get(i, "imagesize"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{0, 0}));
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{0, 0}));

  double xs = 0, ys = 0;
  i->GetObjectScale(&xs, &ys, false);
  EXPECT_EQ(set(i, "imagesize", Image(float_image({100.5 / ys, 200.5 / xs}))), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{100, 200}));
  EXPECT_EQ(bitmap(i), std::vector<int32_t>(100 * 200, 16777215));
  EXPECT_EQ(read_int(i, "imagecount"), 1);
  EXPECT_EQ(get(i, "imagesize"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{100 / ys, 200 / xs}));

  // Sizes out of bounds, and other counts.
  for (const Image& v : {Image(V({0, 10})), Image(V({10, -1})), Image(V({100000, 10}))})
    EXPECT_EQ(set(i, "imagesize", v), 12);
  EXPECT_EQ(set(i, "imagesize", V({1, 2, 3})), 20);
  EXPECT_EQ(read_int(i, "imagecount"), 1);

  // A background of its own: blank images and rotations take it.
  image("J");
  EXPECT_EQ(set(find("J"), "colorback", I(word(0, 0, 255))), 0);
  EXPECT_EQ(read_int(find("J"), "colorback"), word(0, 0, 255));
  EXPECT_EQ(set(find("J"), "imagesize", Image(float_image({2.5 / ys, 2.5 / xs}))), 0);
  EXPECT_EQ(bitmap(find("J")), std::vector<int32_t>(4, word(0, 0, 255)));
}

TEST_F(ImageObject, PixelWordsGoInAndComeBackAndTheSetGrowsOnlyWhenAppending) {
  QwiImage* i = image("I");
  EXPECT_EQ(set(i, "bitmap", matrix(2, 3, std::vector<int32_t>(6, 255))), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(bitmap(i), std::vector<int32_t>(6, 255));
  const std::vector<int32_t> words = {word(1, 2, 3), word(250, 128, 0), word(0, 0, 0), word(255, 255, 255)};
  EXPECT_EQ(set(i, "bitmap", matrix(2, 2, words)), 0);
  EXPECT_EQ(bitmap(i), words);
  EXPECT_EQ(read_int(i, "imagecount"), 1);  // style 0 replaces

  // Values that are not integer matrices.
  EXPECT_EQ(set(i, "bitmap", Image(float_matrix_image(1, 1, {1.5}))), 12);
  EXPECT_EQ(set(i, "bitmap", text("ab")), 12);
  EXPECT_EQ(set(i, "bitmap", V({1, 2})), 12);
  EXPECT_EQ(set(i, "bitmap", matrix(0, 3, {})), 12);

  EXPECT_EQ(set(i, "style", I(1)), 0);
  EXPECT_EQ(set(i, "bitmap", matrix(1, 1, {7})), 0);
  EXPECT_EQ(read_int(i, "imagecount"), 2);
  EXPECT_EQ(read_int(i, "imageindex"), 2);
  for (int32_t n : {0, 3, -1}) EXPECT_EQ(set(i, "imageindex", I(n)), 32) << n;
  EXPECT_EQ(set(i, "imageindex", I(1)), 0);
  EXPECT_EQ(bitmap(i), words);
  // A result that does not fit: WS FULL.
  EXPECT_EQ(i->GetProperty(number("bitmap"), buffer.data(), 20 + 4 * 3), 4);
}

TEST_F(ImageObject, EveryWayOfMakingAnImageAnswersAndNoneEndsTheSession) {
  // The library refused such images (a side past its policy's, its caches
  // full) and then asserted on the image it had just destroyed: the process
  // ended (status 134). In a watched child: each request answers, 0 when
  // the size is within the bounds and the library has room (an image while
  // another fills its memory: on its disk), its error otherwise (named on
  // the line before), and the child lives to say so; then, the library's
  // room taken away, every way of making an image answers FILE I/O ERROR,
  // transforms too (they answered success and changed nothing), and leaves
  // the image as it was. (Its memory is made small here, so that the images
  // that fill it are small.)
  const std::string temporaries = tmp.file("temporaries");
  fs::create_directory(temporaries);
  const std::string png = tmp.file("some.png");
  write_png(png, 300, 300);
  const Watched w = run_watched(temporaries, {}, [&] {
    QwiImage* i = image("I");
    QwiImage* j = image("J");
    QwiImage* k = image("K");
    QwiImage* l = image("L");
    const uint32_t side = uint32_t(magick::ImageSideLimit());
    double xs = 0, ys = 0;
    k->GetObjectScale(&xs, &ys, false);
    auto size = [&](double rows, double columns) { return Image(float_image({rows / ys, columns / xs})); };
    auto zeros = [](uint32_t rows, uint32_t columns) {
      return matrix(rows, columns, std::vector<int32_t>(size_t(rows) * columns, 0));
    };
    struct Step {
      QwiObj* object;
      const char* property;
      Image value;
      int answer;
      const char* line;  // the start of the line before, for an error
    };
    const std::string beyond = "bitmap: 1 by " + std::to_string(side + 1) + " pixels is beyond the sizes";
    const std::string no_room = "the image library has no room for";
    const Step as_installed[] = {
        {i, "bitmap", zeros(1, side + 1), 12, beyond.c_str()},
        {i, "bitmap", zeros(1, side), 0, ""},
        {i, "bitmap", zeros(1024, 1024), 0, ""},
        {j, "bitmap", zeros(1024, 1024), 0, ""},
        {k, "imagesize", size(side + 1, 10), 12, "imagesize: "},
        {k, "imagesize", size(side, 10), 0, ""},
        {k, "transform", List({text("Scale"), I(10), I(int32_t(side) + 1)}), 12, "Scale: "},
        {k, "transform", List({text("Scale"), I(300), I(300)}), 0, ""},
    };
    const Step without_room[] = {
        {l, "bitmap", zeros(512, 512), 68, "bitmap: "},
        {l, "imagesize", size(512, 512), 68, "imagesize: "},
        {l, "load", text(png), 68, "load: "},
        {k, "imagesize", size(600, 600), 68, "imagesize: the image library has no room for 600 by 600 pixels"},
        {k, "transform", text("Flip"), 68, "Flip: the image library has no room for 300 by 300 pixels"},
        {k, "transform", List({text("Rotate"), I(45)}), 68, "Rotate: the image library has no room for"},
        {k, "transform", List({text("Blur"), I(1), I(1)}), 68, "Blur: the image library has no room for"},
    };
    int n = 0;
    auto run = [&](const Step& s) {
      ++n;
      sys.error_line.clear();
      const int rc = set(s.object, s.property, s.value);
      if (rc != s.answer) return false;
      return rc == 0 || sys.error_line.rfind(s.line, 0) == 0;
    };
    std::string message;
    const magick::Routines* m = magick::Load(message);
    m->MagickSetResourceLimit(magick::kMemoryResource, 8 << 20);
    for (const Step& s : as_installed)
      if (!run(s)) return n;
    // No room left in the library's memory or on its disk.
    for (auto r : {magick::kMemoryResource, magick::kDiskResource}) m->MagickSetResourceLimit(r, 1 << 20);
    for (const Step& s : without_room)
      if (!run(s)) return n;
    // The images are as they were.
    if (bitmap_shape(k) != std::vector<uint32_t>{300, 300} || read_int(l, "imagecount") != 0) return 92;
    if (sys.error_line.empty() && set(l, "bitmap", zeros(512, 512)) == 68 &&
        sys.error_line.find(no_room) == std::string::npos)
      return 90;
    // The library's caches on disk go with the images.
    for (QwiObj* o : {static_cast<QwiObj*>(i), static_cast<QwiObj*>(j), static_cast<QwiObj*>(k),
                      static_cast<QwiObj*>(l)})
      o->DeleteYourself();
    return magick::TemporaryFolder().empty() || fs::is_empty(magick::TemporaryFolder()) ? 0 : 91;
  });
  EXPECT_EQ(w.result, 0);
}

// A full temporary folder, or the limit on the size of files, ended the
// session: an image that the library's memory does not hold goes to a
// pixel cache on disk, in its folder under TMPDIR, which it mapped into
// memory, and a page that the full file system had no room for ended the
// process with SIGBUS (a 6000 by 6000 "imagesize" or "bitmap", a load
// beside a 5000 by 5000 image); past the limit on the size of files it
// ended with SIGXFSZ. In a watched child whose library's memory holds a
// megabyte (so that small images go to disk), first with the library's
// folder on a tmpfs of 256 KB (where none can be mounted: a disk on which
// every file opened from then on is full), then with files limited to 256
// KB: each request that needs room there answers FILE I/O ERROR, the line
// before naming the cause, and leaves the images as they were (a save
// keeps the old file); the child lives to say so.
TEST_F(ImageObject, AFullTemporaryFolderOrAFileSizeLimitIsAFileIOErrorAndTheImagesStay) {
  std::string message;
  const magick::Routines* m = magick::Load(message);
  ASSERT_NE(m, nullptr) << message;
  const std::string folder = magick::TemporaryFolder();
  ASSERT_FALSE(folder.empty());
  // A file whose images take 1.28 MB in the library's cache, and one of
  // over 256 KB itself (noise does not compress).
  const std::string png = tmp.file("some.png"), noise = tmp.file("noise.png");
  write_png(png, 400, 400);
  {
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 400);
    std::mt19937 rng(3);
    guchar* px = gdk_pixbuf_get_pixels(pb);
    for (int n = 0; n < gdk_pixbuf_get_rowstride(pb) * 400; ++n) px[n] = guchar(rng());
    ASSERT_TRUE(gdk_pixbuf_save(pb, noise.c_str(), "png", nullptr, nullptr));
    g_object_unref(pb);
  }
  ASSERT_GT(fs::file_size(noise), 256u << 10);
  const std::string temporaries = tmp.file("temporaries");
  fs::create_directory(temporaries);
  enum class Machine { kFullFolder, kFileLimit };
  for (const Machine machine : {Machine::kFullFolder, Machine::kFileLimit}) {
    const bool limit = machine == Machine::kFileLimit;
    // Saved over: in the full folder, or beside.
    const std::string old_file = limit ? tmp.file("old.bmp") : folder + "/old.bmp";
    bool mounted = false;
    const auto first = [&] {
      if (!limit) mounted = mount_small_tmpfs(folder, 256 << 10);
      std::ofstream(old_file) << "old";
      if (!limit && !mounted) {
        // The disk is full for descriptors above those open now: the gaps
        // below the highest are filled first, so that none opened later
        // takes a lower number.
        int highest = 0;
        for (const auto& e : fs::directory_iterator("/proc/self/fd"))
          highest = std::max(highest, std::atoi(e.path().filename().c_str()));
        for (int fd = 0; fd >= 0 && fd < highest;) fd = ::open("/dev/null", O_RDONLY);
        fill_disk_for_new_files();
      }
    };
    const Watched w = run_watched(temporaries, {folder}, [&] {
      std::unique_ptr<FileSizeLimit> files;
      if (limit) files = std::make_unique<FileSizeLimit>(256 << 10);
      // What the machine said, where it can be told: a file system of
      // 256 KB, the limit; a disk full for every new file says it of the
      // files the library writes, not of the ones it would.
      const std::string cause = limit ? "File too large" : mounted ? "No space left on device" : "";
      m->MagickSetResourceLimit(magick::kMemoryResource, 1 << 20);
      QwiImage* i = image("I");
      QwiImage* j = image("J");
      std::vector<int32_t> words(300 * 300);
      for (size_t n = 0; n < words.size(); ++n) words[n] = int32_t(n * 2654435761u % 16777216);
      // 720 KB: held in memory.
      if (set(i, "bitmap", matrix(300, 300, words)) != 0) return 1;
      double xs = 0, ys = 0;
      i->GetObjectScale(&xs, &ys, false);
      const auto size = [&](double rows, double columns) { return Image(float_image({rows / ys, columns / xs})); };
      const std::string no_room = "the image library has no room for ";
      const std::string on_disk = " (its disk for images, " + folder + ": " + cause + ")";
      const auto transformed = [&](const std::string& pixels) {
        return limit ? "the image cannot be handed to the decoding process: File too large"
                     : cause.empty() ? "" : no_room + pixels;
      };
      struct Step {
        QwiObj* object;
        const char* property;
        Image value;
        std::string line;     // the line before: its start
        std::string because;  // and its end, when the cause can be told
      };
      const Step steps[] = {
          {i, "imagesize", size(1000, 1000), "imagesize: " + no_room + "1000 by 1000 pixels", on_disk},
          {i, "bitmap", matrix(1000, 1000, std::vector<int32_t>(1000000, 255)), "bitmap: " + no_room, on_disk},
          {j, "imagesize", size(1000, 1000), "imagesize: " + no_room, on_disk},
          // (The limit, or a disk full for every new file, refuses the
          // memory file the image is handed to the decoding process in; a
          // full folder, the image that comes back.)
          {i, "transform", text("Flip"), "Flip: " + transformed("300 by 300 pixels"), limit ? "" : on_disk},
          {i, "transform", List({text("Rotate"), I(45)}), "Rotate: " + transformed(""), limit ? "" : on_disk},
          {i, "transform", text("Magnify"), "Magnify: " + transformed("600 by 600 pixels"), limit ? "" : on_disk},
          // (A disk full for every new file refuses the memory file the
          // file is handed over in, before the library has to find room.)
          {j, "load", text(png), "load: " + png + " " + (cause.empty() ? "" : no_room + "its images"), on_disk},
          {j, "load", text(noise), "load: " + noise + " ",
           limit ? "cannot be handed to the decoding process: File too large" : on_disk},
          {i, "save", text(old_file), "save: cannot write " + old_file + ": " + cause, ""},
      };
      int n = 10;
      for (const Step& s : steps) {
        ++n;
        sys.error_line.clear();
        if (set(s.object, s.property, s.value) != 68) return n;
        const std::string& line = sys.error_line;
        if (line.rfind(s.line, 0) != 0) return n + 20;
        if (!cause.empty() && !s.because.empty() &&
            (line.size() < s.because.size() || line.compare(line.size() - s.because.size(), s.because.size(),
                                                            s.because) != 0))
          return n + 40;
        // The images as they were.
        if (read_int(i, "imagecount") != 1 || read_int(j, "imagecount") != 0) return n + 60;
      }
      if (bitmap(i) != words) return 2;
      std::ifstream in(old_file);
      if (std::string(std::istreambuf_iterator<char>(in), {}) != "old") return 3;
      // The library's caches go with the images.
      while (sys.first_child) sys.first_child->DeleteYourself();
      return 0;
    }, uint64_t(64) << 20, first);
    EXPECT_EQ(w.result, 0) << (limit ? "file size limit" : "full temporary folder");
  }
}

TEST_F(ImageObject, WhatFailsToReplaceTheCurrentImageLeavesItThere) {
  // A load refused (a missing file, one the reader refuses, one beyond the
  // bounds, one the decoding process refuses), a "bitmap" or a paste the
  // library had no room for: each answered its error with the current image
  // already removed (imagecount 1, then 0). The images are replaced only
  // once what replaces them is there. (In a child: the library's room is
  // taken away at the end.)
  const std::string png = tmp.file("some.png"), large = tmp.file("large.png");
  write_png(png, 3, 4);
  write_png(large, 600, 600);
  std::ofstream(tmp.file("words.txt")) << "no image here\n";
  std::ofstream(tmp.file("huge.png"), std::ios::binary) << png_declaring(100000, 100000);
  // A sound header, and no image after it: only the decoding finds that.
  std::ofstream(tmp.file("headonly.png"), std::ios::binary) << png_declaring(40, 40);
  const std::pair<std::string, std::string> refused[] = {
      {"none.png", " cannot be read: No such file or directory"},
      {"words.txt", " is not of a format the Image object reads"},
      {"huge.png", " is beyond the bounds of an image file"},
      {"headonly.png", " could not be decoded"},
  };
  auto refusals = [&] {
    QwiImage* i = image("I");
    const std::vector<int32_t> red(24, 255);
    if (set(i, "bitmap", matrix(4, 6, red)) != 0) return 1;
    auto kept = [&] { return read_int(i, "imagecount") == 1 && bitmap(i) == red; };
    int n = 10;
    for (const auto& [name, why] : refused) {
      ++n;
      sys.error_line.clear();
      if (set(i, "load", text(tmp.file(name))) != 12) return n;
      if (sys.error_line.rfind("load: " + tmp.file(name) + why, 0) != 0 || !kept()) return n + 10;
    }
    // Another image on the clipboard, then no room in the library.
    if (set(i, "bitmap", matrix(600, 600, std::vector<int32_t>(360000, 65280))) != 0 || get(i, "copy") != 0) return 2;
    if (set(i, "bitmap", matrix(4, 6, red)) != 0) return 3;
    std::string message;
    const magick::Routines* m = magick::Load(message);
    for (auto r : {magick::kMemoryResource, magick::kDiskResource}) m->MagickSetResourceLimit(r, 1 << 20);
    if (set(i, "bitmap", matrix(600, 600, std::vector<int32_t>(360000, 65280))) != 68 || !kept()) return 4;
    if (get(i, "paste") != 68 || !kept()) return 5;
    if (set(i, "load", text(large)) != 68 || !kept()) return 6;
    return 0;
  };
  const int result = run_bounded([&] {
    const int rc = refusals();
    // The library's caches go with the images.
    while (sys.first_child) sys.first_child->DeleteYourself();
    return rc;
  });
  EXPECT_EQ(result, 0);
  // Once read, a file replaces the current image.
  QwiImage* i = image("I");
  ASSERT_EQ(set(i, "bitmap", matrix(4, 6, std::vector<int32_t>(24, 255))), 0);
  ASSERT_EQ(set(i, "load", text(png)), 0);
  EXPECT_EQ(read_int(i, "imagecount"), 1);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{3, 4}));
}

TEST_F(ImageObject, TheSetOfImagesIsBoundedAndHoldsNoDescriptorForEach) {
  // Loads of a file of many images, with style 0, each removed the current
  // image and added the file's (ten of a 1000-frame WEBP made 9,991
  // images): the set grew without bound, a pixel cache on disk each, an
  // open descriptor each (up to the library's own limit, three quarters of
  // what the process may open), and every later load failed for want of
  // room, taking one more image with it. The set holds at most 1000 images
  // and 64 Mi pixels: what would pass that is refused before anything is
  // removed (DOMAIN ERROR, the line before says so), and images on disk
  // hold no descriptor each. In a watched child whose library has hardly
  // any memory, so that its images go to its disk: what they take there
  // stays bounded. The file: a TIFF of 600 pages of 16 by 16 pixels, each
  // of one grey, written by the library.
  const std::string pages = tmp.file("pages.tif");
  {
    std::string message;
    const magick::Routines* m = magick::Load(message);
    ASSERT_NE(m, nullptr) << message;
    using WriteImages = magick::MagickBoolean (*)(magick::MagickWand*, const char*, magick::MagickBoolean);
    const auto write_images = reinterpret_cast<WriteImages>(magick::FindRoutine("MagickWriteImages"));
    ASSERT_NE(write_images, nullptr);
    magick::OwnedWand frames(*m);
    for (int n = 0; n < 600; ++n)
      ASSERT_TRUE(magick::NewBlankImage(*m, frames.wand, 16, 16, magick::PackPixel(uint8_t(n), uint8_t(n), uint8_t(n))));
    ASSERT_TRUE(write_images(frames.wand, pages.c_str(), 1));
  }
  const std::string temporaries = tmp.file("temporaries");
  fs::create_directory(temporaries);
  auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  auto loads = [&](std::ptrdiff_t open_before) {
    QwiImage* i = image("I");
    if (set(i, "load", text(pages)) != 0 || read_int(i, "imagecount") != 600) return 1;
    for (int n = 0; n < 4; ++n) {
      sys.error_line.clear();
      if (set(i, "load", text(pages)) != 12) return 2;
      if (sys.error_line.find("the image set would hold 1199 images") == std::string::npos) return 3;
      if (read_int(i, "imagecount") != 600 || read_int(i, "imageindex") != 600) return 4;
    }
    if (descriptors() - open_before > std::ptrdiff_t(magick::kOpenCacheFileLimit) + 4) return 5;
    // Added one at a time, to the bound.
    if (set(i, "style", I(1)) != 0) return 6;
    for (int n = 0; n < 400; ++n)
      if (set(i, "bitmap", matrix(1, 1, {n})) != 0) return 7;
    if (set(i, "bitmap", matrix(1, 1, {7})) != 12 || read_int(i, "imagecount") != 1000) return 8;
    if (bitmap(i) != std::vector<int32_t>{399}) return 9;
    // Pixels past the bound, asked before any is made.
    double xs = 0, ys = 0;
    i->GetObjectScale(&xs, &ys, false);
    if (set(i, "imagesize", Image(float_image({8192.5 / ys, 8192.5 / xs}))) != 12) return 10;
    if (transform(i, List({text("Scale"), I(8192), I(8192)})) != 12) return 11;
    if (bitmap_shape(i) != std::vector<uint32_t>{1, 1}) return 12;
    return descriptors() - open_before > std::ptrdiff_t(magick::kOpenCacheFileLimit) + 4 ? 13 : 0;
  };
  const Watched w = run_watched(temporaries, {temporaries, magick::TemporaryFolder()}, [&] {
    // What is asked is what is read and refused, not how fast.
    SetHelperTimeLimitForTests(10 * 60 * 1000);
    std::string message;
    const magick::Routines* m = magick::Load(message);
    m->MagickSetResourceLimit(magick::kMemoryResource, 64 << 10);
    const int rc = loads(descriptors());
    // The library's caches on disk go with the images.
    while (sys.first_child) sys.first_child->DeleteYourself();
    return rc;
  });
  EXPECT_EQ(w.result, 0);
  // The set's images take a cache file of a block or two each on the
  // library's disk (and a file read to be refused as many again, for a
  // while): about 5 MB; five loads took three times that.
  EXPECT_LT(w.peak_folders, 8u << 20);
}

// A FIFO or a device in a saved file's place, named or through a link: a
// new file was renamed over it and the save answered success. Refused now
// (DOMAIN ERROR, the line before naming why), the node as it was.
TEST_F(ImageObject, ASaveIsNeverRenamedOverWhatIsNotAFile) {
  std::vector<std::string> nodes = {tmp.file("pipe.png")};
  ASSERT_TRUE(make_fifo(nodes[0]));
  if (make_null_device(tmp.file("null.png"))) nodes.push_back(tmp.file("null.png"));
  for (const std::string& node : nodes) {
    const std::string link = node + "-link.png";
    fs::create_symlink(node, link);
    const auto before = fs::status(node).type();
    for (const std::string& name : {node, link}) {
      const int result = run_bounded([&] {
        QwiImage* i = image("I");
        if (set(i, "bitmap", matrix(2, 2, std::vector<int32_t>(4, 255))) != 0) return 1;
        sys.error_line.clear();
        if (set(i, "save", text(name)) != 12) return 2;
        return sys.error_line == "save: cannot write " + name + ": Not a regular file" ? 0 : 3;
      });
      EXPECT_EQ(result, 0) << name;
      EXPECT_EQ(fs::status(node).type(), before) << name;
      EXPECT_TRUE(fs::is_symlink(link)) << name;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()),
            std::ptrdiff_t(2 * nodes.size()));
}

TEST_F(ImageObject, TransformsTakeTheirNumbersAndAnyCase) {
  QwiImage* i = image("I");
  // Rows of red, green: flip turns them over.
  const int32_t red = word(255, 0, 0), green = word(0, 255, 0);
  EXPECT_EQ(set(i, "bitmap", matrix(2, 3, {red, red, red, green, green, green})), 0);
  EXPECT_EQ(transform(i, text("fLiP")), 0);
  EXPECT_EQ(bitmap(i), (std::vector<int32_t>{green, green, green, red, red, red}));
  EXPECT_EQ(transform(i, List({text("Rotate"), I(90)})), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{3, 2}));

  struct Case {
    Image value;
    int rc;
    std::vector<uint32_t> shape;  // after, when it worked
  };
  const Case cases[] = {
      {List({text("Roll"), I(10), I(10), I(5)}), 12, {}},
      {List({text("Scale"), I(10), I(10), I(5)}), 0, {10, 10}},
      {List({text("Scale"), I(40), I(30)}), 0, {30, 40}},
      {List({text("Crop"), I(10), I(20), I(0), I(0)}), 0, {20, 10}},
      {List({text("Blur"), I(1)}), 12, {}},
      {List({text("Blur"), I(1), I(1)}), 0, {20, 10}},
      {List({text("UnsharpMask"), I(0), I(1), I(1), Image(float_scalar_image(0.05))}), 0, {20, 10}},
      {List({text("UnsharpMask"), I(0), I(1), I(1)}), 12, {}},
      {List({text("Gamma"), text("x")}), 12, {}},
      {List({text("NoSuchFilter"), I(1)}), 12, {}},
      {text("Rotate"), 12, {}},
      {V({1, 2}), 12, {}},
      {List({text(std::string(200, 'a'))}), 20, {}},
      {List({text("Scale"), I(0), I(10)}), 12, {}},
      {List({text("Crop"), I(10), I(-20), I(0), I(0)}), 12, {}},
      {List({text("Roll"), I(3), I(-2)}), 0, {20, 10}},
      {List({text("BlackThreshold"), I(word(10, 10, 10))}), 0, {20, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transform(i, c.value), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(bitmap_shape(i), c.shape);
    }
  }
  EXPECT_EQ(get(i, "transform"), 12);
  // Where the image made has no pixels of the one it is made of: a wave
  // fills with the image's own background (what colourback set while it
  // was current; white for an image made since), a rotation with the
  // object's. Both cross to the process the library works in.
  const int32_t blue = word(0, 0, 255), white = word(255, 255, 255);
  const auto top_left = [&](bool colour_set, const Image& made) {
    EXPECT_EQ(set(i, "bitmap", matrix(10, 10, std::vector<int32_t>(100, red))), 0);
    if (colour_set) {
      EXPECT_EQ(set(i, "colourback", I(blue)), 0);
    }
    EXPECT_EQ(transform(i, made), 0);
    return bitmap(i)[0];
  };
  const Image wave = List({text("Wave"), I(3), I(10)});
  EXPECT_EQ(top_left(true, wave), blue);
  EXPECT_EQ(top_left(false, wave), white);
  EXPECT_EQ(top_left(false, List({text("Rotate"), I(45)})), blue);
}

// A transform the library refused (Rotate 45 or Shear of an 8000 by 8000
// image, Magnify of 8192 by 8192) answered success and changed nothing,
// and Magnify and Rotate took the set past its 64 Mi pixels (only Scale was
// held to that). The image a transform makes is held to the sizes an image
// may have and to the set's bounds before it runs (DOMAIN ERROR), and the
// library's own refusal is an error too (DOMAIN ERROR with its words; FILE
// I/O ERROR for want of room, elsewhere); the image stays as it was. The
// images are long and thin, so that their turned images are large while
// they are not.
TEST_F(ImageObject, TransformsAreHeldToTheBoundsAndARefusalIsAnError) {
  struct Case {
    uint32_t rows, columns;
    Image value;
    const char* line;  // the start of the line before DOMAIN ERROR
  };
  const Case cases[] = {
      {1, 9000, text("Magnify"), "Magnify: 2 by 18000 pixels is beyond the sizes an image may have here"},
      {1, 12000, List({text("Rotate"), I(45)}), "Rotate: "},
      {12000, 1, List({text("Shear"), I(45), I(0)}), "Shear: "},
      {10, 10, List({text("Wave"), I(9000), I(10)}), "Wave: 18010 by 10 pixels is beyond the sizes"},
      {1, 1, text("Minify"), "Minify: 0 by 0 pixels is beyond the sizes"},
      // Refused by the library itself: a shear of a half turn.
      {10, 10, List({text("Shear"), I(180), I(0)}), "Shear: the image library refused it (angle is discontinuous)"},
  };
  for (const Case& c : cases) {
    QwiImage* i = image("I");
    const std::vector<int32_t> words(size_t(c.rows) * c.columns, word(1, 2, 3));
    ASSERT_EQ(set(i, "bitmap", matrix(c.rows, c.columns, words)), 0);
    sys.error_line.clear();
    EXPECT_EQ(transform(i, c.value), 12) << c.line;
    EXPECT_EQ(sys.error_line.rfind(c.line, 0), 0u) << sys.error_line;
    EXPECT_EQ(bitmap(i), words) << c.line;
    i->DeleteYourself();
  }
  // Within the sizes an image may have, past the set's: a thin image turned
  // to about 15422 by 4280 pixels (66 M) beside one of 1.21 M.
  QwiImage* i = image("I");
  ASSERT_EQ(set(i, "style", I(1)), 0);
  ASSERT_EQ(set(i, "bitmap", matrix(1100, 1100, std::vector<int32_t>(1100 * 1100, 0))), 0);
  ASSERT_EQ(set(i, "bitmap", matrix(1, 16000, std::vector<int32_t>(16000, 7))), 0);
  sys.error_line.clear();
  EXPECT_EQ(transform(i, List({text("Rotate"), Image(float_scalar_image(15.5))})), 12);
  EXPECT_EQ(sys.error_line.rfind("Rotate: the image set would hold 2 images of ", 0), 0u) << sys.error_line;
  EXPECT_EQ(bitmap(i), std::vector<int32_t>(16000, 7));
  // Within both, it is made.
  EXPECT_EQ(transform(i, List({text("Rotate"), I(90)})), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{16000, 1}));
}

TEST_F(ImageObject, DrawingShowsInThePixelsOnceTheImageIsNeeded) {
  QwiImage* i = image("I");
  // Nothing to draw on: no effect, no image.
  EXPECT_EQ(i->SetProperty(318, Cmd("line", {M(2, 2, {0, 0, 5, 5})}).data()), 0);
  EXPECT_EQ(read_int(i, "imagecount"), 0);
  const int32_t grey = word(64, 128, 192);
  EXPECT_EQ(set(i, "bitmap", matrix(20, 30, std::vector<int32_t>(600, grey))), 0);
  EXPECT_EQ(i->SetProperty(318, Cmd("line", {M(2, 2, {0, 0, 19, 29})}).data()), 0);
  const std::vector<int32_t> px = bitmap(i);
  ASSERT_EQ(px.size(), 600u);
  // The line from the corner, the rest as it was.
  EXPECT_NE(px[0], grey);
  EXPECT_EQ(px[29], grey);
  EXPECT_EQ(px[19 * 30], grey);
  const auto drawn = std::count_if(px.begin(), px.end(), [&](int32_t p) { return p != grey; });
  EXPECT_GT(drawn, 5);
  EXPECT_LT(drawn, 100);
  EXPECT_EQ(read_int(i, "imagecount"), 1);
  // Replacing the image drops what was drawn on the one it replaced.
  EXPECT_EQ(i->SetProperty(318, Cmd("line", {M(2, 2, {0, 29, 19, 0})}).data()), 0);
  EXPECT_EQ(set(i, "bitmap", matrix(2, 2, std::vector<int32_t>(4, grey))), 0);
  EXPECT_EQ(bitmap(i), std::vector<int32_t>(4, grey));
}

TEST_F(ImageObject, LoadsAPngAndSavesOneThatPixbufReadsBack) {
  const std::string png = tmp.file("made.png");
  write_png(png, 3, 4);
  QwiImage* i = image("I");
  EXPECT_EQ(set(i, "load", text(png)), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{3, 4}));
  std::vector<int32_t> expected;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) expected.push_back(word(r * 40, c * 30, 200));
  EXPECT_EQ(bitmap(i), expected);
  EXPECT_EQ(get(i, "file"), 0);
  EXPECT_EQ(got_text(), chars(text(png).data()));
  EXPECT_EQ(get(i, "format"), 0);
  EXPECT_EQ(got_text(), chars(text("PNG").data()));

  EXPECT_EQ(transform(i, text("Flop")), 0);
  const std::string out = tmp.file("out.png");
  EXPECT_EQ(set(i, "save", text(out)), 0);
  int rows = 0, columns = 0;
  const std::vector<int32_t> back = read_with_pixbuf(out, rows, columns);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(back, bitmap(i));
  EXPECT_EQ(back[0], word(0, 90, 200));

  // Files that cannot be read, places that cannot be written.
  EXPECT_EQ(set(i, "load", text(tmp.file("none.png"))), 12);
  EXPECT_EQ(set(i, "save", text(tmp.file("no/such/folder/x.png"))), 12);
  EXPECT_EQ(get(i, "formats"), 0);
  EXPECT_GT(img::rd32(buffer.data() + 12), 20u);
}

TEST_F(ImageObject, AnEmptyNameAsksForTheFile) {
  const std::string png = tmp.file("made.png");
  write_png(png, 2, 3);
  QwiImage* i = image("I");
  // Cancelled: nothing changes.
  EXPECT_EQ(set(i, "load", text("")), 0);
  EXPECT_EQ(read_int(i, "imagecount"), 0);
  host.ScriptFileDialog(FileDialogReply{true, {png}});
  EXPECT_EQ(set(i, "load", text("")), 0);
  EXPECT_EQ(bitmap_shape(i), (std::vector<uint32_t>{2, 3}));
  // A name without a dot takes the format of the filter chosen: PNG, the
  // eighth.
  const std::string plain = tmp.file("nodot");
  host.ScriptFileDialog(FileDialogReply{true, {plain}}, 8);
  EXPECT_EQ(set(i, "format", text("BMP")), 0);
  EXPECT_EQ(set(i, "save", text("")), 0);
  int rows = 0, columns = 0;
  EXPECT_EQ(read_with_pixbuf(plain, rows, columns), bitmap(i));
  std::ifstream written(plain, std::ios::binary);
  char signature[4] = {};
  written.read(signature, 4);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  // Cancelled, or a name chosen that is too long: nothing written, and the
  // save fails as one whose file cannot be written (it answered 0).
  const auto before = fs::last_write_time(plain);
  sys.error_line.clear();
  EXPECT_EQ(set(i, "save", text("")), 12);
  EXPECT_EQ(sys.error_line, "save: no file chosen, nothing written");
  host.ScriptFileDialog(FileDialogReply{true, {tmp.file(std::string(1000, 'n'))}});
  sys.error_line.clear();
  EXPECT_EQ(set(i, "save", text("")), 12);
  EXPECT_EQ(sys.error_line, "save: the name chosen is too long, nothing written");
  EXPECT_EQ(fs::last_write_time(plain), before);
  EXPECT_FALSE(fs::exists(tmp.file("nodot.png")));
}

TEST_F(ImageObject, ANameOfBlanksIsNoNameAndWhatIsRefusedSaysWhy) {
  // A name of blanks wrote a MIFF file of that name in the working folder
  // and answered success; a save the library does not write here and a
  // load of a format not read answered DOMAIN ERROR without a word; a new
  // file took 0600 whatever the umask.
  QwiImage* i = image("I");
  ASSERT_EQ(set(i, "bitmap", matrix(2, 2, std::vector<int32_t>(4, 255))), 0);
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  for (const char* blanks : {" ", "   "}) {
    sys.error_line.clear();
    EXPECT_EQ(set(i, "save", text(blanks)), 12);
    EXPECT_EQ(sys.error_line, "save: no file chosen, nothing written");
    EXPECT_EQ(set(i, "load", text(blanks)), 0);  // the dialog, cancelled
  }
  // Each written, or refused with its reason.
  for (const char* format : {"eps", "pdf", "ps", "svg", "xyz"}) {
    const std::string name = std::string("picture.") + format;
    sys.error_line.clear();
    const int rc = set(i, "save", text(name));
    if (rc == 0) continue;
    EXPECT_EQ(rc, 12) << format;
    std::string upper = format;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(sys.error_line.rfind("save: " + upper + " is not written here: ", 0), 0u) << sys.error_line;
    EXPECT_FALSE(fs::exists(name)) << format;
  }
  // A new file takes 0666 less the umask; an old one keeps its mode.
  // (Then the loads, which fail and leave the current image.)
  const mode_t mask = ::umask(022);
  EXPECT_EQ(set(i, "save", text("new.png")), 0);
  EXPECT_EQ(fs::status("new.png").permissions() & fs::perms::all, fs::perms(0644));
  fs::permissions("new.png", fs::perms(0640));
  EXPECT_EQ(set(i, "save", text("new.png")), 0);
  EXPECT_EQ(fs::status("new.png").permissions() & fs::perms::all, fs::perms(0640));
  ::umask(mask);
  std::ofstream("words.svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";
  sys.error_line.clear();
  EXPECT_EQ(set(i, "load", text("words.svg")), 12);
  EXPECT_EQ(sys.error_line, "load: words.svg is not of a format the Image object reads");
  sys.error_line.clear();
  EXPECT_EQ(set(i, "load", text("none.png")), 12);
  EXPECT_EQ(sys.error_line, "load: none.png cannot be read: No such file or directory");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  fs::current_path(before);
  EXPECT_EQ(names, (std::vector<std::string>{"new.png", "words.svg"}));
}

TEST_F(ImageObject, NamesTheLibraryWouldInterpretTouchNothing) {
  const std::string victim = tmp.file("F.png");
  write_png(victim, 2, 2);
  QwiImage* i = image("I");
  const fs::path before = fs::current_path();
  fs::current_path(tmp.path());
  for (const char* name : {"|touch X", "ephemeral:F.png", "png:F.png"}) {
    EXPECT_EQ(set(i, "load", text(name)), 12) << name;
    EXPECT_EQ(set(i, "file", text(name)), 12) << name;
  }
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(tmp.file("X")));
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_EQ(read_int(i, "imagecount"), 0);
}

TEST_F(ImageObject, HostileFilesAndSizesAreRefusedWithoutWaitingOrFillingTheDisk) {
  QwiImage* i = image("I");
  // A 66-byte PNG that declares 100000 by 100000 pixels, and one of 16384
  // by 16384: refused from their headers, nothing left in TMPDIR.
  const std::string temporaries = tmp.file("temporaries");
  fs::create_directory(temporaries);
  const char* saved = std::getenv("TMPDIR");
  const std::string old_tmpdir = saved ? saved : "";
  ::setenv("TMPDIR", temporaries.c_str(), 1);
  for (auto [w, h] : {std::pair{100000u, 100000u}, {16384u, 16384u}}) {
    const std::string png = tmp.file("huge.png");
    std::ofstream(png, std::ios::binary | std::ios::trunc) << png_declaring(w, h);
    EXPECT_EQ(set(i, "load", text(png)), 12) << w;
    EXPECT_EQ(read_int(i, "imagecount"), 0);
  }
  if (saved) ::setenv("TMPDIR", old_tmpdir.c_str(), 1); else ::unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(temporaries));
  // Sizes past the library's area, made or scaled: refused.
  double xs = 0, ys = 0;
  i->GetObjectScale(&xs, &ys, false);
  EXPECT_EQ(set(i, "imagesize", Image(float_image({9000 / ys, 9000 / xs}))), 12);
  EXPECT_EQ(set(i, "imagesize", Image(float_image({10 / ys, 10 / xs}))), 0);
  EXPECT_EQ(set(i, "imagesize", Image(float_image({9000 / ys, 9000 / xs}))), 12);
  // A FIFO in place of a file: refused, the task not held (a child tries).
  const std::string fifo = tmp.file("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(run_bounded([&] { return set(i, "load", text(fifo)); }), 12);
  EXPECT_EQ(run_bounded([&] { return set(i, "load", text("/dev/zero")); }), 12);
  // A transform past the time bound is ended: DOMAIN ERROR, said so, the
  // image as it was.
  std::vector<int32_t> words(10000, 255);
  words[0] = 0;
  EXPECT_EQ(set(i, "bitmap", matrix(100, 100, words)), 0);
  SetHelperTimeLimitForTests(0);
  sys.error_line.clear();
  EXPECT_EQ(transform(i, List({text("Blur"), I(0), I(3)})), 12);
  EXPECT_EQ(sys.error_line, "Blur: time ran out after 60 seconds; the image is left as it was");
  EXPECT_EQ(bitmap(i), words);
  SetHelperTimeLimitForTests(-1);
  EXPECT_EQ(transform(i, List({text("Blur"), I(0), I(3)})), 0);
  EXPECT_NE(bitmap(i), words);
}

TEST_F(ImageObject, HostileFilesAreRefusedWithoutCopiesOrMemory) {
  // A sparse PNG of 3 GB behind a sound header of 4000 by 4000 (the library
  // copied it into TMPDIR, 3 GB in seconds), and PNGs whose text or colour
  // profile inflates to 256 MB (loaded after seconds, holding that much):
  // DOMAIN ERROR, each in a child whose files may not grow past 64 MB, with
  // nothing in its TMPDIR or the library's folder and little memory taken.
  QwiImage* i = image("I");
  const std::pair<std::string, std::string> files[] = {
      {"sparse.png", ""},
      {"text.png", png_with_compressed_chunk("zTXt", uint64_t(256) << 20)},
      {"profile.png", png_with_compressed_chunk("iCCP", uint64_t(256) << 20)},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = tmp.file(name);
    if (bytes.empty())
      ASSERT_TRUE(make_sparse_file(path, png_declaring(4000, 4000), uint64_t(3) << 30));
    else
      std::ofstream(path, std::ios::binary) << bytes;
    const std::string temporaries = tmp.file("temp-" + name);
    fs::create_directory(temporaries);
    const Watched w = run_watched(temporaries, {temporaries, magick::TemporaryFolder()}, [&] {
      return set(i, "load", text(path)) == 12 && read_int(i, "imagecount") == 0 ? 0 : 1;
    });
    EXPECT_EQ(w.result, 0) << name;
    EXPECT_LT(w.peak_folders, 1u << 20) << name;
    EXPECT_LT(w.peak_memory, 100u << 20) << name;
    EXPECT_TRUE(fs::is_empty(temporaries)) << name;
    fs::remove(path);
  }
}

// Under a limit on its memory (a watched child; not under the address
// sanitizer, which reserves terabytes of address space), a transform whose
// work takes far longer than its bound (a radial blur of a full turn: a
// minute and more on eight processors) is ended at the bound, whatever the
// library is doing: its process is ended, the line before says that time
// ran out, the image is as it was, and the session did not do the work
// itself (its processor time is that of handing the image over).
TEST_F(ImageObject, UnderAMemoryLimitATransformEndsAtItsBoundAndSaysTimeRanOut) {
  QwiImage* i = image("I");
  std::vector<int32_t> words(2000 * 2000);
  for (size_t n = 0; n < words.size(); ++n) words[n] = int32_t(n * 2654435761u % 16777216);
  ASSERT_EQ(set(i, "bitmap", matrix(2000, 2000, words)), 0);
  const Watched w = run_watched(tmp.path(), {}, [&] {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit space{rlim_t(status_bytes("VmSize") + (uint64_t(256) << 20)),
                       rlim_t(status_bytes("VmSize") + (uint64_t(256) << 20))};
    if (::setrlimit(RLIMIT_AS, &space) != 0) return 1;
#endif
    SetHelperTimeLimitForTests(2000);
    sys.error_line.clear();
    const double before = process_seconds(::getpid());
    const int rc = transform(i, List({text("RadialBlur"), I(360)}));
    const double spent = process_seconds(::getpid()) - before;
    SetHelperTimeLimitForTests(-1);
    if (rc != 12) return 2;
    if (sys.error_line != "RadialBlur: time ran out after 60 seconds; the image is left as it was") return 3;
    if (spent > 1.5) return 4;
    // No process of the transform is left.
    std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    if (std::string(std::istreambuf_iterator<char>(children), {}).find_first_not_of(' ') != std::string::npos)
      return 5;
    buffer.resize(words.size() * 4 + 64);  // room for the image's words
    return bitmap(i) == words ? 0 : 6;
  });
  EXPECT_EQ(w.result, 0);
}

TEST_F(ImageObject, TheTasksInterruptEndsALoadAndATransform) {
  // The request runs on the main thread while the task waits; the task's
  // interrupt (Ctrl-C) ends the library's work: INTERRUPT, nothing added.
  APLTaskLocal task{[](uint32_t) { return std::unique_ptr<WsBlock>(); }};
  QwiImage i(&task, typed("T"), nullptr);
  const std::string png = tmp.file("some.png");
  write_png(png, 200, 200);
  task.interrupt_pending = 1;
  EXPECT_EQ(i.SetProperty(number("load"), text(png).data()), kQwiInterrupt);
  EXPECT_EQ(read_int(&i, "imagecount"), 0);
  // With interrupts off it is not asked.
  task.attention_enabled = 0;
  EXPECT_EQ(i.SetProperty(number("load"), text(png).data()), 0);
  EXPECT_EQ(read_int(&i, "imagecount"), 1);
  task.attention_enabled = 1;
  EXPECT_EQ(i.SetProperty(number("transform"), List({text("Blur"), I(0), I(3)}).data()), kQwiInterrupt);
  task.interrupt_pending = 0;
  EXPECT_EQ(i.SetProperty(number("transform"), List({text("Blur"), I(0), I(3)}).data()), 0);
  EXPECT_EQ(i.SetProperty(number("load"), text(png).data()), 0);
}

TEST_F(ImageObject, FilesTheLibraryWorksOnLongOrLargeCostTheSessionNeitherTimeNorMemory) {
  // A PGM of five million comment lines, which the library gathers without
  // asking its monitor, going over all it has at each line (minutes, the
  // interrupt seen at the end), and a GIF of colour-profile blocks, which it
  // gathers into many times the file's size. Both decoded in the decoding
  // process: the task's interrupt ends the first at once (in a child bounded
  // to a minute), and so does the time bound; the session's memory for the
  // second stays near the file's size.
  APLTaskLocal task{[](uint32_t) { return std::unique_ptr<WsBlock>(); }};
  QwiImage i(&task, typed("T"), nullptr);
  const std::string pgm = tmp.file("comments.pgm");
  std::ofstream(pgm, std::ios::binary) << pgm_with_comments(5000000);
  task.interrupt_pending = 1;
  EXPECT_EQ(run_bounded([&] { return i.SetProperty(number("load"), text(pgm).data()); }), kQwiInterrupt);
  task.interrupt_pending = 0;
  SetHelperTimeLimitForTests(0);
  sys.error_line.clear();
  EXPECT_EQ(run_bounded([&] { return i.SetProperty(number("load"), text(pgm).data()); }), 12);
  SetHelperTimeLimitForTests(-1);
  EXPECT_EQ(read_int(&i, "imagecount"), 0);

  const std::string gif = tmp.file("profiles.gif");
  const std::string bytes = gif_with_profile_blocks(24000);
  std::ofstream(gif, std::ios::binary) << bytes;
  const Watched w = run_watched(tmp.path(), {}, [&] {
    const int rc = i.SetProperty(number("load"), text(gif).data());
    return rc == 0 || rc == 12 ? 0 : 1;
  }, uint64_t(256) << 20);
  EXPECT_EQ(w.result, 0);
  EXPECT_LT(w.peak_memory, 2 * bytes.size() + (64u << 20));
}

TEST_F(ImageObject, SavesInFormatsTheLibraryDoesNotWriteAreRefusedAndKeepTheFile) {
  // The library wrote MIFF over such a file and answered success, or a
  // video's first frame, leaving an empty image.EXT of its own beside.
  QwiImage* i = image("I");
  ASSERT_EQ(set(i, "bitmap", matrix(2, 2, std::vector<int32_t>(4, 255))), 0);
  const std::string folder = tmp.file("saves");
  fs::create_directory(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  for (const char* name : {"y.svg", "y.histogram", "y.null", "y.vid", "y.mp4", "y.xyz"}) {
    std::ofstream(name) << "old";
    EXPECT_EQ(set(i, "save", text(name)), 12) << name;
    std::ifstream in(name);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old") << name;
    EXPECT_EQ(set(i, "save", text(std::string("new") + name)), 12) << name;
  }
  fs::current_path(before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 6);
  EXPECT_EQ(set(i, "save", text(folder + "/y.png")), 0);
  EXPECT_EQ(get(i, "format"), 0);
  EXPECT_EQ(got_text(), chars(text("MIFF").data()));
}

}  // namespace
}  // namespace zolt::test
