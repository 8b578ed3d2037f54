// Pictures and movies. The Picture: pixels in and out, picture data round
// trips, files of our picture format, PNG and JPEG, hostile files and
// files that hold no picture (texts, zeros, other formats, QuickDraw
// pictures cut short or with garbage after their version) refused with the
// picture and its file name unchanged, the file chooser cancelled, style bits,
// image sizes, and the pixels of a child Image taken on drawing, "update"
// and "refresh". The Movie over the test media system: size and player
// placement, "playing" states, play at the end, looping with onStop each
// time, position, range, volume, a file that does not open.
#include <cctype>
#include <fstream>
#include <iterator>

#include "forms/graphic.h"
#include "forms/image.h"
#include "forms/media_player.h"
#include "forms/scroll_box.h"
#include "host/image_magick.h"
#include "platform/fake_media.h"
#include "platform/offscreen_host.h"
#include "platform/picture.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_movie.h"
#include "wi/controls/qwi_picture.h"
#include "wi/core/qwi_conversions.h"
#include "wi/internet/qwi_image.h"

namespace zolt::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const char* name) {
  std::ifstream in(std::string(FORMS_FIXTURES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A text as the kit shows it: letters in lower case, "-" as "_".
std::string lower(std::string s) {
  for (char& c : s) c = c == '-' ? '_' : char(std::tolower(uint8_t(c)));
  return s;
}

uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The PNG with its header claiming another size (its checksum made right).
Bytes PngClaiming(Bytes png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = uint8_t(width >> (24 - 8 * i));
    png[20 + i] = uint8_t(height >> (24 - 8 * i));
  }
  const uint32_t crc = Crc32(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

class PictureTest : public ControlFixture {
 protected:
  QwiPicture* picture() {
    open_form();
    EXPECT_EQ(make("F.P", "Picture", {text("where"), V({0, 0, 100, 150})}), 0);
    return static_cast<QwiPicture*>(find("F.P"));
  }
  std::vector<int32_t> pixels(QwiObj* o) {
    EXPECT_EQ(get(o, "bitmap"), 0);
    return got_ints();
  }
  std::vector<double> bitmapsize(QwiObj* o) {
    EXPECT_EQ(get(o, "bitmapsize"), 0);
    return got_floats();
  }
  TempDir dir;
};

TEST_F(PictureTest, ANewPictureAndItsPixels) {
  QwiPicture* o = picture();
  EXPECT_EQ(o->class_number, 18);
  ASSERT_EQ(get(o, "picture"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");
  EXPECT_EQ(read_int(o, "style"), 16 + 64);  // the scroll box has both bars, hidden while not needed
  EXPECT_EQ(read_int(o, "update"), 1);
  EXPECT_EQ(read_int(o, "border"), 0);
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{0, 0}));
  const std::vector<int32_t> px = {kRed, kGreen, kWhite, kBlack, 0x123456, kRed};
  ASSERT_EQ(set(o, "bitmap", M(2, 3, px)), 0);
  EXPECT_EQ(pixels(o), px);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{2, 3}));
  EXPECT_EQ(set(o, "bitmap", V({1, 2})), kQwiRank);
  EXPECT_EQ(pixels(o), px);
  ASSERT_EQ(set(o, "border", I(1)), 0);
  EXPECT_EQ(read_int(o, "border"), 1);
  EXPECT_EQ(set(o, "border", I(2)), kQwiDomain);
  const Validity v(o);
  EXPECT_FALSE(v.props.count(number("caption")));
  EXPECT_TRUE(v.props.count(number("refresh")) && v.props.count(number("imagesize")));
}

TEST_F(PictureTest, PictureDataRoundTripsAndDraws) {
  QwiPicture* o = picture();
  // A picture of our own format: a 4 by 3 bitmap's pixels.
  Graphics::TBitmap bitmap(16);
  const std::vector<uint32_t> words = {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00, 0x00FF00,
                                       0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  ASSERT_EQ(set_bitmap_pixel_words(&bitmap, 3, 4, words.data()), 0);
  std::unique_ptr<zolt::Picture> pic(bitmap.CreatePICT());
  ASSERT_TRUE(pic);
  const Bytes& bytes = pic->data;
  std::vector<int32_t> packed((bytes.size() + 3) / 4, 0);
  for (size_t i = 0; i < bytes.size(); ++i) packed[i / 4] |= int32_t(uint32_t(bytes[i]) << (24 - 8 * (i % 4)));
  ASSERT_EQ(set(o, "picture", integer_matrix_image(1, uint32_t(packed.size()), packed)), kQwiDomain);
  Image vec = integer_matrix_image(1, uint32_t(packed.size()), packed);
  // The same numbers as a vector.
  Image as_vector(vec.size() - 4, 0);
  std::copy(vec.begin(), vec.begin() + 12, as_vector.begin());
  img::wr32(as_vector.data() + 4, uint32_t(as_vector.size()));
  img::wr16(as_vector.data() + 10, 4);
  img::wr32(as_vector.data() + 12, uint32_t(packed.size()));
  std::copy(vec.begin() + 20, vec.end(), as_vector.begin() + 16);
  ASSERT_EQ(set(o, "file", text(dir.file("x"))), kQwiNoMemory);  // no such file
  ASSERT_EQ(set(o, "picture", as_vector), 0);
  ASSERT_EQ(get(o, "picture"), 0);
  EXPECT_EQ(got_ints(), packed);
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{3, 4}));
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen, 0xFF0000,
                                             0xFF0000, 0xFF0000, 0xFF0000}));
  // Too small an area for the data.
  EXPECT_EQ(o->GetProperty(number("picture"), buffer.data(), int32_t(bytes.size()) + 16), kQwiTooSmall);
  // Data that is no picture: refused, the picture kept.
  EXPECT_EQ(set(o, "picture", V({1})), kQwiNoMemory);
  EXPECT_EQ(set(o, "picture", text("abc")), kQwiDomain);
  ASSERT_EQ(get(o, "picture"), 0);
  EXPECT_EQ(got_ints(), packed);
  // The same picture as a file of our format: a 512-byte header first.
  Bytes file(512, 0);
  file.insert(file.end(), bytes.begin(), bytes.end());
  WriteBytes(dir.file("p.pict"), file);
  ASSERT_EQ(set(o, "bitmap", M(1, 1, {kBlack})), 0);
  ASSERT_EQ(set(o, "file", text(dir.file("p.pict"))), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), lower(dir.file("p.pict")));
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{3, 4}));
  // Replacing the picture empties the file name.
  ASSERT_EQ(set(o, "picture", as_vector), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");
}

TEST_F(PictureTest, ImageFilesAndHostileOnes) {
  QwiPicture* o = picture();
  const Bytes png = ReadFixture("image.png");
  WriteBytes(dir.file("a.png"), png);
  WriteBytes(dir.file("a.jpg"), ReadFixture("image.jpg"));
  ASSERT_EQ(set(o, "file", text(dir.file("a.png"))), 0);
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{5, 7}));
  ASSERT_EQ(set(o, "bitmap", text(dir.file("a.jpg"))), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), lower(dir.file("a.jpg")));  // as the kit shows letters
  const std::vector<double> jpeg_size = bitmapsize(o);
  EXPECT_GT(jpeg_size[0], 0);
  // Truncated, lying about its size, empty, missing: 68, the picture kept.
  WriteBytes(dir.file("cut.png"), Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
  WriteBytes(dir.file("huge.png"), PngClaiming(png, 60000, 60000));
  WriteBytes(dir.file("wide.png"), PngClaiming(png, 0x7FFFFFFF, 1));
  WriteBytes(dir.file("empty.png"), {});
  // Files taken as picture files (no ending that says otherwise, no PNG or
  // JPEG signature) whose data after the header are no picture: a text,
  // 4000 zero bytes, a WEBP animation. They were shown with a frame made up
  // from their bytes, and "file" answered success.
  std::string words;
  while (words.size() < 2000) words += "Not a picture at all, only words.\n";
  WriteBytes(dir.file("words.txt"), Bytes(words.begin(), words.end()));
  WriteBytes(dir.file("zeros"), Bytes(4000, 0));
  const std::string webp = webp_extended(40, 30, std::vector<std::pair<uint32_t, uint32_t>>(40, {40, 30}));
  ASSERT_GT(webp.size(), 600u);
  WriteBytes(dir.file("frames.webp"), Bytes(webp.begin(), webp.end()));
  // The line before names why (it said nothing).
  for (const char* bad : {"cut.png", "huge.png", "wide.png", "empty.png", "missing.png", "words.txt", "zeros",
                          "frames.webp"}) {
    sys.error_line.clear();
    EXPECT_EQ(set(o, "file", text(dir.file(bad))), kQwiNoMemory) << bad;
    EXPECT_EQ(bitmapsize(o), jpeg_size) << bad;
    const std::string why = std::string(bad) == "missing.png"
                                ? "cannot be read: No such file or directory"
                                : "is not a picture file, PNG or JPEG image that can be shown";
    EXPECT_EQ(sys.error_line.rfind("file: " + dir.file(bad) + " " + why, 0), 0u) << sys.error_line;
    // "file" named the file refused: it names the one still shown.
    ASSERT_EQ(get(o, "file"), 0);
    EXPECT_EQ(got_text(), lower(dir.file("a.jpg"))) << bad;
  }
  EXPECT_EQ(set(o, "file", V({1})), kQwiDomain);
  EXPECT_EQ(set(o, "file", text(std::string(255, 'a'))), kQwiLength);
  // An empty name opens the chooser; cancelled, the picture stays and the
  // name reads empty.
  auto& offscreen = static_cast<OffscreenHost&>(host);
  const size_t asked = offscreen.fileRequests.size();
  EXPECT_EQ(set(o, "file", text("")), 0);
  ASSERT_EQ(offscreen.fileRequests.size(), asked + 1);
  EXPECT_EQ(bitmapsize(o), jpeg_size);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");
  // Chosen: loaded.
  offscreen.ScriptFileDialog(FileDialogReply{true, {dir.file("a.png")}});
  EXPECT_EQ(set(o, "file", text("")), 0);
  EXPECT_EQ(bitmapsize(o), (std::vector<double>{5, 7}));
}

// Picture files other programs wrote (ImageMagick's PICT writer: pixels
// of 32 bits, of a palette, wide rows and narrow) are taken; each cut short
// anywhere after its version opcode, or with garbage after the opcode, was
// taken too, shown as the frame its header gave. Refused now (FILE I/O
// ERROR, the line before saying why), the picture and "file" as they were.
TEST_F(PictureTest, PictureFilesAreTakenOnlyWhole) {
  QwiPicture* o = picture();
  std::string message;
  const magick::Routines* m = magick::Load(message);
  if (!m) GTEST_SKIP() << message;
  WriteBytes(dir.file("a.png"), ReadFixture("image.png"));
  ASSERT_EQ(set(o, "file", text(dir.file("a.png"))), 0);
  const std::vector<double> shown = bitmapsize(o);
  struct Written {
    uint32_t rows, columns;
    bool palette;
  };
  for (const Written& w : {Written{3, 5, false}, Written{30, 40, false}, Written{20, 300, false},
                           Written{30, 40, true}, Written{7, 300, true}}) {
    const std::string name = dir.file("w" + std::to_string(w.columns) + "x" + std::to_string(w.rows) +
                                      (w.palette ? "p" : "") + ".pict");
    {
      magick::OwnedWand wand(*m);
      std::vector<uint32_t> words(size_t(w.rows) * w.columns);
      for (size_t n = 0; n < words.size(); ++n) words[n] = uint32_t(n * 2654435761u) & 0xFFFFFF;
      if (w.palette)
        for (uint32_t& word : words) word &= 0xC0C0C0;  // few colours: the writer takes a palette
      ASSERT_TRUE(magick::ConstitutePixelWords(*m, wand.wand, w.rows, w.columns, words));
      std::string why;
      ASSERT_TRUE(magick::WriteImageFile(*m, wand.wand, name, &why)) << why;
    }
    std::ifstream in(name, std::ios::binary);
    const Bytes whole(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(whole.size(), 512u + 14);
    EXPECT_EQ(set(o, "file", text(name)), 0) << name;
    EXPECT_EQ(bitmapsize(o), (std::vector<double>{double(w.rows), double(w.columns)})) << name;
    ASSERT_EQ(set(o, "file", text(dir.file("a.png"))), 0);
    // Cut after the version opcode (and its version word), at places all
    // along; garbage after the opcode.
    const std::string bad = dir.file("bad.pict");
    std::vector<size_t> cuts;
    for (size_t n = 512 + 14; n < whole.size(); n += 1 + (whole.size() - 526) / 40) cuts.push_back(n);
    cuts.push_back(whole.size() - 1);
    for (size_t n : cuts) {
      WriteBytes(bad, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)));
      sys.error_line.clear();
      EXPECT_EQ(set(o, "file", text(bad)), kQwiNoMemory) << name << " cut at " << n;
      EXPECT_EQ(sys.error_line.rfind("file: " + bad + " is not a picture file", 0), 0u) << sys.error_line;
    }
    Bytes garbage(whole.begin(), whole.begin() + 512 + 14);
    for (char c : std::string(200, 'x')) garbage.push_back(uint8_t(c));
    WriteBytes(bad, garbage);
    EXPECT_EQ(set(o, "file", text(bad)), kQwiNoMemory) << name;
    EXPECT_EQ(bitmapsize(o), shown) << name;
    ASSERT_EQ(get(o, "file"), 0);
    EXPECT_EQ(got_text(), lower(dir.file("a.png"))) << name;
  }
}

TEST_F(PictureTest, StyleBitsAndImageSize) {
  QwiPicture* o = picture();
  struct Case {
    int32_t set, read;
  };
  for (const Case& c : {Case{8 + 16 + 64, 8}, Case{4 + 16 + 128, 148}, Case{0, 0}, Case{16, 16}, Case{64 + 128, 192},
                        Case{4 + 16 + 64 + 128, 4 + 16 + 64 + 128}}) {
    ASSERT_EQ(set(o, "style", I(c.set)), 0) << c.set;
    EXPECT_EQ(read_int(o, "style"), c.read) << c.set;
  }
  for (int32_t bad : {2, 1, 12, 15}) EXPECT_EQ(set(o, "style", I(bad)), kQwiDomain) << bad;
  EXPECT_EQ(read_int(o, "style"), 4 + 16 + 64 + 128);
  ASSERT_EQ(set(o, "imagesize", V({40, 60})), 0);
  ASSERT_EQ(get(o, "imagesize"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{40, 60}));
  EXPECT_EQ(set(o, "imagesize", I(40)), kQwiLength);
  EXPECT_EQ(set(o, "imagesize", V({1, 2, 3})), kQwiLength);
  ASSERT_EQ(set(o, "style", I(8)), 0);
  ASSERT_EQ(set(o, "imagesize", V({10, 10})), 0);
  ASSERT_EQ(get(o, "imagesize"), 0);
  EXPECT_NE(got_floats(), (std::vector<double>{10, 10}));
  // Drawing commands land on the picture.
  ASSERT_EQ(set(o, "draw", Cmd("rect", {V({0, 0, 10, 10})})), 0);
}

TEST_F(PictureTest, AChildImageIsShownOnDrawingUpdateAndRefresh) {
  QwiPicture* o = picture();
  const int rc = make("F.P.I", "Image");
  if (rc == kQwiNoLibrary) GTEST_SKIP() << "no image library";
  ASSERT_EQ(rc, 0);
  QwiObj* image = find("F.P.I");
  EXPECT_EQ(static_cast<QwiObj*>(o->ChildImage()), image);
  ASSERT_EQ(set(image, "bitmap", M(2, 2, {kRed, kRed, kRed, kRed})), 0);
  o->box()->Refresh();
  Run();
  form_pixels(static_cast<QwiWindow*>(find("F")));
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kRed, kRed, kRed, kRed}));
  // Suspended: new pixels wait until "refresh" or "update" 1.
  ASSERT_EQ(set(o, "update", I(0)), 0);
  EXPECT_EQ(read_int(o, "update"), 0);
  ASSERT_EQ(set(image, "bitmap", M(1, 2, {kGreen, kGreen})), 0);
  o->box()->Refresh();
  form_pixels(static_cast<QwiWindow*>(find("F")));
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kRed, kRed, kRed, kRed}));
  ASSERT_EQ(get(o, "refresh"), 0);
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kGreen, kGreen}));
  ASSERT_EQ(set(image, "bitmap", M(1, 1, {kBlack})), 0);
  ASSERT_EQ(set(o, "update", text("x")), 0);  // not a boolean: kept suspended
  EXPECT_EQ(read_int(o, "update"), 0);
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kGreen, kGreen}));
  ASSERT_EQ(set(o, "update", I(1)), 0);
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kBlack}));
  // The Image gone: the picture stays.
  image->DeleteYourself();
  EXPECT_EQ(static_cast<QwiObj*>(o->ChildImage()), nullptr);
  ASSERT_EQ(get(o, "refresh"), 0);
  EXPECT_EQ(pixels(o), (std::vector<int32_t>{kBlack}));
}

class MovieTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    FakeMediaSystem::Entry movie;
    movie.box = MakeRect(0, 0, 64, 48);
    movie.duration = 1000;
    movie.step = 250;
    media.AddMovie("/movies/clip.mov", movie);
    SetMediaSystem(&media);
  }
  void TearDown() override {
    ControlFixture::TearDown();
    SetMediaSystem(nullptr);
  }
  void Pass() { LPeriodical::DevoteTimeToRepeaters(EventRecord{}); }
  QwiObj* movie(std::vector<Image> pairs = {}) {
    open_form();
    EXPECT_EQ(make("F.M", "Movie", std::move(pairs)), 0);
    return find("F.M");
  }
  FakeMediaSystem media;
};

TEST_F(MovieTest, ANewMovieAndItsPlayer) {
  QwiObj* o = movie();
  EXPECT_EQ(o->class_number, 10);
  EXPECT_EQ(int(o->control->Width), 320);
  EXPECT_EQ(int(o->control->Height), 240);
  auto* m = static_cast<QwiMovie*>(o);
  TMediaPlayer* p = m->player();
  EXPECT_EQ(int(p->Top) + int(p->Height), int(o->control->Top) + 240);
  EXPECT_EQ(int(p->Left), int(o->control->Left) + (320 - int(p->Width)) / 2);
  EXPECT_EQ(read_int(o, "playing"), -1);
  EXPECT_EQ(read_int(o, "play"), -1);
  EXPECT_EQ(read_int(o, "position"), 0);
  ASSERT_EQ(get(o, "range"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 0}));
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "");
  EXPECT_EQ(set(o, "file", text("/movies/none.mov")), kQwiNoMemory);
  EXPECT_EQ(read_int(o, "playing"), -1);
  ASSERT_EQ(set(o, "size", V({100, 200})), 0);
  EXPECT_EQ(int(p->Width), int(o->control->Width));
  EXPECT_EQ(int(p->Height), int(o->control->Height));
  EXPECT_EQ(int(p->Top), int(o->control->Top));
  const Validity v(o);
  EXPECT_FALSE(v.props.count(number("font")));
  EXPECT_TRUE(v.events.count(21));
  ASSERT_EQ(make("F.N", "Media"), 0);
  EXPECT_EQ(find("F.N")->class_number, 10);
}

TEST_F(MovieTest, StatesWithoutAControllerAndLooping) {
  QwiObj* o = movie({text("style"), I(2)});
  ASSERT_EQ(o->AddCallback(21, text("X").data()), 0);
  ASSERT_EQ(set(o, "file", text("/movies/clip.mov")), 0);
  EXPECT_EQ(int(o->control->Width), 64);
  EXPECT_EQ(int(o->control->Height), 48);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "/movies/clip.mov");
  ASSERT_EQ(get(o, "range"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 1000}));
  EXPECT_EQ(read_int(o, "playing"), 0);
  ASSERT_EQ(set(o, "position", I(500)), 0);
  EXPECT_EQ(read_int(o, "playing"), 1);
  ASSERT_EQ(set(o, "position", I(1000)), 0);
  EXPECT_EQ(read_int(o, "playing"), 2);
  EXPECT_EQ(read_int(o, "play"), 2);  // at the end: does not play
  ASSERT_EQ(get(o, "rewind"), 0);
  EXPECT_EQ(read_int(o, "playing"), 0);
  EXPECT_EQ(read_int(o, "play"), 1);
  EXPECT_EQ(read_int(o, "playing"), 1);
  // Style 2: at each end it starts again, and onStop is queued each time.
  for (int i = 0; i < 12; ++i) Pass();
  EXPECT_EQ(read_int(o, "playing"), 1);
  const size_t ends = queued().size();
  EXPECT_GE(ends, 2u);
  for (const auto& q : queued()) EXPECT_EQ(q, std::make_pair(21, o->event_handle));
  // Stopped: the end no longer restarts it.
  ASSERT_EQ(get(o, "stop"), 0);
  EXPECT_NE(read_int(o, "playing"), 1);
  ASSERT_EQ(set(o, "position", I(900)), 0);
  EXPECT_EQ(read_int(o, "position"), 900);
  // Volume: -1 to 1, one number.
  ASSERT_EQ(set(o, "volume", F(0.5)), 0);
  ASSERT_EQ(get(o, "volume"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{0.5}));
  for (const Image& bad : {F(1.5), F(-1.01), V({0, 1}), text("a")}) EXPECT_EQ(set(o, "volume", bad), kQwiDomain);
  EXPECT_NE(read_int(o, "movieref"), 0);
}

TEST_F(MovieTest, WithAControllerPlayingReadsMinusTwo) {
  QwiObj* o = movie();
  ASSERT_EQ(set(o, "file", text("/movies/clip.mov")), 0);
  EXPECT_EQ(read_int(o, "playing"), -2);
  EXPECT_EQ(read_int(o, "play"), -1);
  EXPECT_EQ(read_int(o, "playing"), -2);
  // The chooser cancelled leaves the movie.
  EXPECT_EQ(set(o, "file", text("")), 0);
  ASSERT_EQ(get(o, "file"), 0);
  EXPECT_EQ(got_text(), "/movies/clip.mov");
  auto& offscreen = static_cast<OffscreenHost&>(host);
  ASSERT_FALSE(offscreen.fileRequests.empty());
  ASSERT_EQ(set(o, "visible", I(0)), 0);
  EXPECT_FALSE(bool(static_cast<QwiMovie*>(o)->player()->Visible));
  ASSERT_EQ(set(o, "visible", I(1)), 0);
  EXPECT_TRUE(bool(static_cast<QwiMovie*>(o)->player()->Visible));
  ASSERT_EQ(set(o, "style", I(1)), 0);
  ASSERT_EQ(get(o, "show"), 0);
  EXPECT_FALSE(bool(static_cast<QwiMovie*>(o)->player()->Visible));
  o->DeleteYourself();
  EXPECT_EQ(find("F.M"), nullptr);
}

TEST_F(MovieTest, NoMediaSystemNoMovie) {
  open_form();
  SetMediaSystem(nullptr);
  EXPECT_EQ(make("F.M", "Movie"), kQwiDomain);
}

}  // namespace
}  // namespace zolt::test
