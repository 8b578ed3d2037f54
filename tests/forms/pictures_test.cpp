// Pictures and metafiles: drawing recorded on a metafile canvas replays as
// the same drawing on a bitmap; picture files (512 zero bytes, then the
// picture) saved in place of old files and loaded back; PNG and JPEG files;
// damaged files; files that declare huge images, floods of frames and
// formats read only by decoding first, refused before they are decoded;
// bitmaps and metafiles through the clipboard.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>

#include "forms/canvaskit.h"
#include "forms/image.h"
#include "forms/metafile.h"
#include "forms/picture.h"
#include "forms/printers.h"
#include "host/gif_frames.h"
#include "platform/image_import.h"
#include "platform/scrap.h"
#include "support/bounded_child.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt {
namespace {

using namespace test;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The placeholder of a square graphic: white, a black frame, both diagonals.
bool IsPlaceholder(TGraphic& g) {
  const int n = g.GetProperty_Width();
  if (g.GetProperty_Height() != n) return false;
  return SamePixels(
      Expected(n, n, [&](int x, int y) { return x == 0 || y == 0 || x == n - 1 || y == n - 1 || x == y || x == n - 1 - y; }),
      Pixels(g));
}

// The same drawing on any canvas: shapes, lines, a pie and text. (Turned
// text takes another way on a metafile canvas: TurnedTextInAPicture.)
void DrawScene(TCanvas& c) {
  c.Font->Name = AnsiString(kAPLFontName);
  c.Font->Size = 12;
  c.Brush->Color = kRedWord;
  c.Rectangle(5, 5, 30, 20);
  c.Pen->Color = kBlueWord;
  c.Pen->Width = 2;
  c.MoveTo(0, 39);
  c.LineTo(59, 25);
  c.Pen->Width = 1;
  c.Brush->Style = bsDiagCross;
  c.Ellipse(32, 2, 58, 22);
  c.Brush->Style = bsSolid;
  c.Pie(2, 22, 22, 38, 22, 30, 12, 22);
  c.Brush->Style = bsClear;
  c.TextOut(24, 24, "Hi");
}

struct PicturesTest : ::testing::Test {
  TempDir dir;
  PicturesTest() { UScrap::ClearData(); }
  ~PicturesTest() override { UScrap::ClearData(); }
};

TEST_F(PicturesTest, SavedLoadedAndDrawnGivesTheSamePixels) {
  Graphics::TBitmap direct(32);
  Blank(direct, 60, 40);
  DrawScene(*direct.Canvas);

  TMetafile mf;
  mf.Width = 60;
  mf.Height = 40;
  {
    TMetafileCanvas recorder(&mf, 0);
    DrawScene(recorder);
    // Until the canvas goes, the metafile has no picture.
    EXPECT_EQ(mf.GetPictureHandle(), nullptr);
  }
  PicHandle pic = mf.GetPictureHandle();
  ASSERT_NE(pic, nullptr);
  Rect frame;
  QDGetPictureBounds(pic, &frame);
  EXPECT_EQ(frame, MakeRect(0, 0, 60, 40));

  const std::string path = dir.file("scene.pict");
  mf.SaveToFile(AnsiString(std::string_view(path)));
  const std::vector<uint8_t> bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), kPictureFileHeaderSize + GetPictureSize(pic));
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 512, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(pic->data.begin(), pic->data.end(), bytes.begin() + 512));

  TPicture loaded;
  EXPECT_EQ(loaded.GetGraphic()->GetDepth(), 16);
  loaded.LoadFromFile(AnsiString(std::string_view(path)));
  EXPECT_EQ(loaded.Width, 60);
  EXPECT_EQ(loaded.Height, 40);
  EXPECT_TRUE(SamePixels(Pixels(direct), Pixels(*loaded.GetGraphic())));

  // Drawn onto a canvas, the loaded picture is the drawing again.
  Graphics::TBitmap onto(32);
  Blank(onto, 70, 50);
  onto.Canvas->Draw(5, 5, loaded.GetGraphic());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(Pixels(onto).at(5 + x, 5 + y), Pixels(direct).at(x, y)) << x << "," << y;
}

TEST_F(PicturesTest, TurnedTextInAPicture) {
  // At 90 degrees the right-angle way, exactly as on a bitmap; at 45
  // degrees unturned.
  for (int tenths : {900, 450}) {
    Graphics::TBitmap direct(32);
    Blank(direct, 60, 60);
    direct.Canvas->Font->Orientation = tenths == 900 ? 900 : 0;
    if (tenths == 900)
      ASSERT_TRUE(direct.Canvas->CrudeRotatedTextOut(20, 50, "Side"));
    else
      direct.Canvas->TextOut(20, 50, "Side");
    TMetafile mf;
    mf.Width = 60;
    mf.Height = 60;
    {
      TMetafileCanvas recorder(&mf, 0);
      recorder.Font->Orientation = tenths;
      recorder.TextOut(20, 50, "Side");
    }
    Graphics::TBitmap replay(32);
    Blank(replay, 60, 60);
    {
      StGWorldSaver current(replay.GetGWorldPtr());
      DrawPicture(mf.GetPictureHandle(), MakeRect(0, 0, 60, 60));
    }
    EXPECT_TRUE(SamePixels(Pixels(direct), Pixels(replay))) << tenths;
  }
}

TEST_F(PicturesTest, PictureFilesReplaceOldFilesAndFailWhole) {
  TMetafile mf;
  const std::string path = dir.file("empty.pict");
  mf.SaveToFile(AnsiString(std::string_view(path)));  // no picture: no file
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), -1);
  { TMetafileCanvas recorder(&mf, 0); recorder.Rectangle(0, 0, 10, 10); }
  WriteBytes(path, std::vector<uint8_t>(3000, 7));
  mf.SaveToFile(AnsiString(std::string_view(path)));
  EXPECT_EQ(FileBytes(path).size(), kPictureFileHeaderSize + GetPictureSize(mf.GetPictureHandle()));
  // A folder that does not exist, and a name taken by a folder: -1, and
  // what was there stays.
  const std::string nowhere = dir.file("no/such/folder.pict");
  try {
    mf.SaveToFile(AnsiString(std::string_view(nowhere)));
    ADD_FAILURE() << "saved";
  } catch (const LException& e) {
    EXPECT_EQ(e.GetErrorCode(), -1);
  }
  const std::string folder = dir.file("taken");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  WriteBytes(folder + "/inside", {1, 2, 3});
  EXPECT_THROW(mf.SaveToFile(AnsiString(std::string_view(folder))), LException);
  EXPECT_EQ(FileBytes(folder + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(::stat((folder + "~").c_str(), &st), -1);  // no temporary left
}

TEST_F(PicturesTest, PNGAndJPEGFiles) {
  TPicture png;
  png.LoadFromFile(FORMS_FIXTURES "/image.png");
  EXPECT_EQ(png.Width, 7);
  EXPECT_EQ(png.Height, 5);
  const PixMap& p = Pixels(*png.GetGraphic());
  EXPECT_EQ(p.at(0, 0), 0x0000C8u);
  EXPECT_EQ(p.at(3, 2), uint32_t(120 << 16 | 120 << 8 | 200));
  EXPECT_EQ(p.at(6, 4), kWhitePx);   // transparent: white
  EXPECT_EQ(p.at(5, 4), 0x7F7F7Fu);  // half-transparent black over white
  TPicture jpeg;
  jpeg.LoadFromFile(FORMS_FIXTURES "/image.jpg");
  EXPECT_EQ(jpeg.Width, 24);
  EXPECT_EQ(jpeg.Height, 16);
  const PixMap& j = Pixels(*jpeg.GetGraphic());
  auto near = [](uint32_t px, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  EXPECT_TRUE(near(j.at(4, 8), kRedPx)) << std::hex << j.at(4, 8);
  EXPECT_TRUE(near(j.at(21, 8), kBluePx)) << std::hex << j.at(21, 8);
}

TEST_F(PicturesTest, UnreadableFilesLeaveThePlaceholder) {
  TPicture pic;
  pic.Width = 20;
  pic.Height = 20;
  pic.LoadFromFile(AnsiString(std::string_view(dir.file("missing.png"))));
  EXPECT_TRUE(IsPlaceholder(*pic.GetGraphic()));
  const std::string junk = dir.file("junk.png");
  WriteBytes(junk, std::vector<uint8_t>(700, 0x41));
  pic.LoadFromFile(AnsiString(std::string_view(junk)));
  EXPECT_TRUE(IsPlaceholder(*pic.GetGraphic()));
  // A picture file cut short, or its header alone.
  TMetafile mf;
  { TMetafileCanvas recorder(&mf, 0); recorder.Ellipse(0, 0, 50, 50); }
  const std::string path = dir.file("cut.pict");
  mf.SaveToFile(AnsiString(std::string_view(path)));
  std::vector<uint8_t> whole = FileBytes(path);
  for (std::size_t n : {std::size_t(512), std::size_t(530), whole.size() - 1}) {
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + n));
    pic.LoadFromFile(AnsiString(std::string_view(path)));
    EXPECT_EQ(pic.Width, 20) << n;
    EXPECT_TRUE(IsPlaceholder(*pic.GetGraphic())) << n;
  }
  // A frame too large for an image.
  std::vector<uint8_t> huge = whole;
  huge[512 + 6] = 0x7F;  // bottom
  huge[512 + 8] = 0x7F;  // right
  WriteBytes(path, huge);
  pic.LoadFromFile(AnsiString(std::string_view(path)));
  EXPECT_TRUE(IsPlaceholder(*pic.GetGraphic()));
}

TEST_F(PicturesTest, FilesThatAreNotRegularLeaveThePlaceholderWithoutWaiting) {
  // A FIFO without a writer never opens; /dev/zero is no picture either. A
  // child tries each, so that a wait fails the test instead of holding it.
  const std::string fifo = dir.file("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
    EXPECT_EQ(test::run_bounded([&] {
                TPicture pic;
                pic.Width = 20;
                pic.Height = 20;
                pic.LoadFromFile(AnsiString(std::string_view(path)));
                TImage image(static_cast<TComponent*>(nullptr));
                const bool refused = image.LoadPictureFromFile(AnsiString(std::string_view(path))) != 0;
                return IsPlaceholder(*pic.GetGraphic()) && refused ? 0 : 1;
              }),
              0)
        << path;
  }
}

TEST_F(PicturesTest, DamagedImageFilesNeverReadPastTheEnd) {
  // Mutated GIF, PNG and JPEG bytes through the frame count and the
  // decoder: every answer is a result, never a read outside the data.
  const std::string seeds[] = {gif_of_frames(12, 9, 4), png_declaring(12, 9),
                               [] {
                                 const std::vector<uint8_t> j = FileBytes(FORMS_FIXTURES "/image.jpg");
                                 return std::string(j.begin(), j.end());
                               }()};
  std::mt19937 rng(9141);
  for (int i = 0; i < 300; ++i) {
    std::string s = seeds[size_t(i) % std::size(seeds)];
    for (int k = std::uniform_int_distribution<int>(1, 6)(rng); k > 0; --k)
      s[std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng)] = char(rng());
    if (i % 4 == 0) s.resize(std::uniform_int_distribution<std::size_t>(1, s.size())(rng));
    const std::vector<uint8_t> bytes(s.begin(), s.end());
    CountGifFrames(bytes);
    PixMap px;
    if (DecodeImageBytes(bytes, nullptr, px)) {
      EXPECT_GT(px.width, 0);
    }
  }
}

TEST_F(PicturesTest, DamagedPictureFilesNeverReadPastTheEnd) {
  TMetafile mf;
  mf.Width = 40;
  mf.Height = 30;
  {
    TMetafileCanvas recorder(&mf, 0);
    DrawScene(recorder);
  }
  const std::string path = dir.file("fuzz.pict");
  mf.SaveToFile(AnsiString(std::string_view(path)));
  const std::vector<uint8_t> good = FileBytes(path);
  std::mt19937 rng(9122);
  TPicture pic;
  int loaded = 0;
  for (int i = 0; i < 80; ++i) {
    std::vector<uint8_t> v = good;
    std::uniform_int_distribution<std::size_t> at(512, v.size() - 1);
    for (int k = std::uniform_int_distribution<int>(1, 5)(rng); k > 0; --k)
      v[at(rng)] = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
    if (i % 4 == 0) v.resize(at(rng));
    WriteBytes(path, v);
    pic.LoadFromFile(AnsiString(std::string_view(path)));
    if (!IsPlaceholder(*pic.GetGraphic())) ++loaded;
  }
  EXPECT_GT(loaded, 0);
}

// The JPEG fixture with its frame header's size replaced.
std::string JpegDeclaring(uint16_t width, uint16_t height) {
  const std::vector<uint8_t> jpeg = FileBytes(FORMS_FIXTURES "/image.jpg");
  return jpeg_declaring(std::string(jpeg.begin(), jpeg.end()), width, height);
}

TEST_F(PicturesTest, DeclaredHugeImagesAndFloodsOfFramesAreRefusedBeforeTheyAreDecoded) {
  // Each file is read by the picture reader of the drawing commands and
  // brushes (a graphic's LoadFromFile) in a child: refused, the placeholder
  // left, with a peak of memory far below what decoding took (gigabytes:
  // the reader decoded the whole image before refusing it, and every frame
  // of an animation), within the child's minute.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"rgba.png", png_declaring(30000, 30000, true)},
      {"wide.png", png_declaring(16385, 2)},
      {"screen.gif", gif_declaring(30000, 30000)},
      {"tall.gif", gif_declaring(2, 16385)},
      {"frames.gif", gif_of_frames(4000, 4000, 100000)},
      {"many.gif", gif_of_frames(8, 8, 1001)},
      {"strip.tif", tiff_declaring(9000, 9000)},
      {"huge.bmp", bmp_declaring(30000, 30000)},
      {"huge.jpg", JpegDeclaring(30000, 30000)},
      {"huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">"
                   "<rect width=\"10\" height=\"10\"/></svg>"},
      {"huge.ppm", "P6\n30000 30000\n255\n" + std::string(30, '\0')},
      // Formats whose readers decode before they tell a size: not read.
      {"small.xpm", "/* XPM */\nstatic char *x[] = {\n\"2 2 1 1\",\n\"a c #FF0000\",\n\"aa\",\n\"aa\"};\n"},
      {"small.svgz", deflated("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>", 0)},
  };
  for (const auto& f : files) {
    EXPECT_LT(f.bytes.size(), 3u << 20) << f.name;
    const std::string path = dir.file(f.name);
    WriteBytes(path, std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()));
    const std::string temporaries = dir.file(std::string("temp-") + f.name);
    ASSERT_EQ(::mkdir(temporaries.c_str(), 0700), 0);
    const Watched w = run_watched(temporaries, {temporaries}, [&] {
      TPicture pic;
      pic.LoadFromFile(AnsiString(std::string_view(path)));
      return IsPlaceholder(*pic.GetGraphic()) && !pic.GetGraphic()->Loaded() ? 0 : 1;
    });
    EXPECT_EQ(w.result, 0) << f.name;
    EXPECT_LT(w.peak_memory, 200u << 20) << f.name;
    EXPECT_LT(w.peak_folders, 64u << 10) << f.name;
  }
  // Within the limits the same kinds read: an animation of a few frames
  // (its first shown), and the fixtures.
  const std::string frames = dir.file("few.gif");
  const std::string few = gif_of_frames(30, 20, 3);
  WriteBytes(frames, std::vector<uint8_t>(few.begin(), few.end()));
  TPicture pic;
  pic.LoadFromFile(AnsiString(std::string_view(frames)));
  EXPECT_TRUE(pic.GetGraphic()->Loaded());
  EXPECT_EQ(pic.Width, 30);
  EXPECT_EQ(pic.Height, 20);
  pic.LoadFromFile(FORMS_FIXTURES "/image.jpg");
  EXPECT_TRUE(pic.GetGraphic()->Loaded());
}

TEST_F(PicturesTest, TheFramesOfGifDataAreCountedAsItsReaderWalksThem) {
  auto counted = [](const std::string& bytes) {
    return CountGifFrames(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  };
  const std::string three = gif_of_frames(300, 20, 3);  // 300 holds a ',' byte
  EXPECT_EQ(counted(three).frames, 3u);
  EXPECT_EQ(counted(three).pixels, 3u * 300 * 20);
  // Bytes that begin no block are passed over; the trailer ends the data;
  // a descriptor cut short is not one.
  std::string junk = three;
  junk.insert(19, "JUNK\x01\x02");
  EXPECT_EQ(counted(junk).frames, 3u);
  std::string ended = three;
  ended.insert(ended.size() - 1, ";" + three.substr(19, three.size() - 20));
  EXPECT_EQ(counted(ended).frames, 3u);
  EXPECT_EQ(counted(three.substr(0, three.size() - 8)).frames, 2u);
  EXPECT_EQ(counted("GIF89a").frames, 0u);
  EXPECT_FALSE(IsGif(std::span<const uint8_t>(FileBytes(FORMS_FIXTURES "/image.png"))));
}

TEST_F(PicturesTest, BitmapsThroughTheClipboard) {
  Graphics::TBitmap source(32);
  Blank(source, 30, 20);
  DrawScene(*source.Canvas);
  source.CopyToClipboard();
  EXPECT_TRUE(UScrap::HasData(kScrapFlavorTypePicture));
  Graphics::TBitmap target(32);
  EXPECT_EQ(target.PasteFromClipboard(), 0);
  EXPECT_EQ(target.Width, 30);
  EXPECT_EQ(target.Height, 20);
  EXPECT_TRUE(SamePixels(Pixels(source), Pixels(target)));
  // Text alone on the clipboard: -43, the image as it was.
  const std::string text = "words";
  UScrap::SetData(kScrapFlavorTypeText, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  Graphics::TBitmap other(32);
  EXPECT_EQ(other.PasteFromClipboard(), -43);
  EXPECT_TRUE(IsPlaceholder(other));
  // Damaged picture data: -108, the image as it was.
  UScrap::SetData(kScrapFlavorTypePicture, std::vector<uint8_t>{0, 20, 1, 2, 3});
  EXPECT_EQ(other.PasteFromClipboard(), -108);
  EXPECT_TRUE(IsPlaceholder(other));
}

TEST_F(PicturesTest, MetafilesThroughTheClipboard) {
  TMetafile mf;
  {
    TMetafileCanvas recorder(&mf, 0);
    recorder.Rectangle(0, 0, 10, 10);
    mf.CopyToClipboard();  // nothing recorded yet: nothing copied
    EXPECT_FALSE(UScrap::HasData(kScrapFlavorTypePicture));
  }
  mf.CopyToClipboard();
  std::vector<uint8_t> data;
  EXPECT_EQ(UScrap::GetData(kScrapFlavorTypePicture, &data), int32_t(GetPictureSize(mf.GetPictureHandle())));
  EXPECT_EQ(data, mf.GetPictureHandle()->data);
  EXPECT_NE(mf.GetPictureHandle(), nullptr);  // kept
  Graphics::TBitmap pasted(32);
  EXPECT_EQ(pasted.PasteFromClipboard(), 0);
  EXPECT_EQ(pasted.Width, 128);
  EXPECT_EQ(Pixels(pasted).at(0, 0), kBlackPx);
  EXPECT_EQ(Pixels(pasted).at(5, 5), kWhitePx);
  EXPECT_EQ(Pixels(pasted).at(10, 10), kWhitePx);
}

}  // namespace
}  // namespace zolt
