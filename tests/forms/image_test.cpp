// The image control: the JPEG marker walk and frame headers (every marker
// from 0xC0 to 0xCF, fill bytes, truncated and short data), PICT headers in
// both byte orders, QuickDraw pictures taken only whole, loading from
// memory and files (kinds by type, ending and first bytes; failures that
// leave the image as it was), drawing plain,
// centred and stretched, icons under pictures, and a bounded fuzz loop over
// the readers.
#include "forms/image.h"

#include <fstream>
#include <iterator>
#include <random>

#include "forms/formkit.h"
#include "host/host_utils.h"
#include "platform/reanimator.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Brush colours (0x00BBGGRR).
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

Bytes ReadFixture(const char* name) {
  std::ifstream in(std::string(FORMS_FIXTURES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Start of image, an APP0 segment, a frame header segment with `marker`
// (height, width), then a little scan data and the end of image.
Bytes JpegWith(uint8_t marker, uint16_t height, uint16_t width) {
  Bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F'};
  b.insert(b.end(), {0xFF, 0xFF, marker, 0x00, 0x0B, 0x08, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
                     uint8_t(width), 0x01, 0x01, 0x11, 0x00});
  b.insert(b.end(), {0x12, 0x34, 0xFF, 0xD9});
  return b;
}

// A version 2 PICT, whole: size, frame, the version opcode, the header
// opcode and its 24 bytes, a no-op and the end (44 bytes).
Bytes PictV2(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  auto be = [](int16_t v) { return std::array<uint8_t, 2>{uint8_t(uint16_t(v) >> 8), uint8_t(v)}; };
  Bytes b = {0x00, 0x2C};
  for (int16_t v : {top, left, bottom, right}) {
    auto x = be(v);
    b.insert(b.end(), x.begin(), x.end());
  }
  b.insert(b.end(), {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x48,
                     0x00, 0x00});
  for (int16_t v : {top, left, bottom, right}) {
    auto x = be(v);
    b.insert(b.end(), x.begin(), x.end());
  }
  b.insert(b.end(), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF});
  return b;
}

Rect Bounds(Bytes b) {
  Rect r{};
  EXPECT_EQ(TImage::GetJPEGBounds(b, &r), 0);
  return r;
}

class Images : public FormFixture {
 protected:
  TImage* NewImage(TForm* f) {
    auto* image = new TImage(f);
    image->Parent = f;
    return image;
  }
  uint32_t Px(TForm* f, int h, int v) { return f->GetMacPort()->pixmap.at(h, v); }
  TempDir dir;
};

TEST_F(Images, FrameHeadersFromEveryMarkerC0ToCF) {
  for (int m = 0xC0; m <= 0xCF; ++m) {
    Rect r = Bounds(JpegWith(uint8_t(m), 40, 30));
    EXPECT_EQ(RectHeight(r), 40) << std::hex << m;
    EXPECT_EQ(RectWidth(r), 30) << std::hex << m;
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
  }
  // A progressive frame (0xC2) behind a segment marked 0xC4 that is not a
  // frame: 0xC2 is looked for before 0xC4 and found.
  Bytes b = JpegWith(0xC2, 7, 9);
  b.insert(b.begin() + 2, {0xFF, 0xC4, 0x00, 0x07, 0x00, 0x63, 0x00, 0x65, 0x00});
  Rect r = Bounds(b);
  EXPECT_EQ(RectHeight(r), 7);
  EXPECT_EQ(RectWidth(r), 9);
  // No frame header at all.
  Bytes none = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xD9, 0xFF, 0xC0, 0x00, 0x0B};
  EXPECT_EQ(TImage::GetJPEGBounds(none, &r), kImageBadData);
  // The real file.
  r = Bounds(ReadFixture("image.jpg"));
  EXPECT_EQ(RectWidth(r), 24);
  EXPECT_EQ(RectHeight(r), 16);
}

TEST_F(Images, TruncatedAndShortJpegDataIsRefusedInsideItsBytes) {
  // Truncated inside the frame header's segment: its marker code becomes
  // the end of image.
  Bytes b = JpegWith(0xC0, 40, 30);
  b.resize(14);
  ASSERT_EQ(b[10], 0xC0);
  Rect r;
  EXPECT_EQ(TImage::GetJPEGBounds(b, &r), kImageBadData);
  EXPECT_EQ(b[10], 0xD9);
  // Each byte vector is exactly as long as its data, so a read past it is
  // caught by the sanitizer build.
  const Bytes cases[] = {
      {},
      {0xFF},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF},
      {0xFF, 0xD8, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xD8, 0xFF, 0xC0},
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00},
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x00},        // a frame header of no bytes
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x05, 1, 2, 3, 0},  // of three bytes
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x00, 0x00},        // a length below 2
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xFF, 0xFF, 0x00, 0x01, 1, 1, 1, 0, 0},  // higher than 32767
  };
  for (const Bytes& c : cases) {
    Bytes copy = c;
    EXPECT_EQ(TImage::GetJPEGBounds(copy, &r), kImageBadData) << c.size();
    EXPECT_EQ(TImage::ConvertJPEGToPICT(copy), nullptr);
  }
  EXPECT_EQ(TImage::GetJPEGData(b, 0xE0), 6);  // after the code and the length
}

TEST_F(Images, PictHeadersInBothByteOrders) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  Bytes pict = PictV2(0, 0, 40, 30);
  EXPECT_FALSE(TImage::IsWordSwappedPICT(pict));
  ASSERT_EQ(image->LoadPictureFromData(pict.data(), int(pict.size())), 0);
  EXPECT_EQ(image->GetPictureHeight(), 40);
  EXPECT_EQ(image->GetPictureWidth(), 30);
  EXPECT_EQ(image->Width, 30);
  EXPECT_EQ(image->Height, 40);
  ASSERT_NE(image->GetPictureHandle(), nullptr);
  EXPECT_EQ(image->GetPictureHandle()->data, pict);
  EXPECT_EQ(image->GetMacObjectHandle(), image->GetPictureHandle());
  // Version 1 likewise.
  Bytes v1 = PictV2(0, 0, 5, 6);
  v1[10] = 0x11;
  v1[11] = 0x01;
  EXPECT_FALSE(TImage::IsWordSwappedPICT(v1));
  // Every 32-bit word byte-reversed, the length not a multiple of 4 (the
  // zeros of its last word left off): the copy is rounded up with zeros and
  // each word reversed back.
  Bytes stored = PictV2(0, 0, 12, 20);
  for (std::size_t i = 0; i < stored.size(); i += 4) std::reverse(stored.begin() + i, stored.begin() + i + 4);
  ASSERT_EQ(stored[stored.size() - 2], 0x00);
  stored.resize(stored.size() - 2);
  EXPECT_TRUE(TImage::IsWordSwappedPICT(stored));
  ASSERT_EQ(image->LoadPictureFromData(stored.data(), int(stored.size())), 0);
  EXPECT_EQ(image->GetPictureHeight(), 12);
  EXPECT_EQ(image->GetPictureWidth(), 20);
  EXPECT_EQ(image->GetPictureHandle()->data, PictV2(0, 0, 12, 20));
  // Refused, the image unchanged: no data, short data, a negative frame.
  PicHandle kept = image->GetPictureHandle();
  const uint8_t one = 0x11;
  EXPECT_EQ(image->LoadPictureFromData(&one, 1), kImageBadParameter);
  EXPECT_EQ(image->LoadPictureFromData(&one, 0), kImageBadParameter);
  EXPECT_EQ(image->LoadPictureFromData(nullptr, 5), kImageBadParameter);
  Bytes negative = PictV2(10, 0, 5, 6);
  EXPECT_EQ(image->LoadPictureFromData(negative.data(), int(negative.size())), kImageBadParameter);
  EXPECT_EQ(image->GetPictureHandle(), kept);
}

// A QuickDraw picture of version 1 (byte opcodes) or 2 (word opcodes,
// padded to even lengths) with a frame of 30 by 40 and opcodes of every
// kind of data length: fixed, sized by a word or a long, regions and
// polygons, texts, patterns, bit and pixel maps packed and not, direct
// pixels, comments, reserved opcodes; then the end.
Bytes WholePicture(int version) {
  Bytes b = {0x00, 0x00, 0, 0, 0, 0, 0, 30, 0, 40};
  const bool v2 = version == 2;
  auto op = [&](uint16_t code, std::initializer_list<uint8_t> data = {}) {
    if (v2 && b.size() % 2) b.push_back(0);
    if (v2) b.push_back(uint8_t(code >> 8));
    b.push_back(uint8_t(code));
    b.insert(b.end(), data);
  };
  auto add = [&](std::initializer_list<uint8_t> data) { b.insert(b.end(), data); };
  if (v2) {
    op(0x0011, {0x02, 0xFF});
    op(0x0C00, {0xFF, 0xFE, 0, 0, 0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 0, 0, 0, 0, 30, 0, 40, 0, 0, 0, 0});
  } else {
    op(0x11, {0x01});
  }
  op(0x01, {0x00, 0x0A, 0, 0, 0, 0, 0, 30, 0, 40});        // clip: a rectangular region
  op(0x03, {0x00, 0x16});                                 // font
  op(0x04, {0x01});                                       // face: an odd length
  op(0x1A, {0xFF, 0xFF, 0, 0, 0, 0});                     // colour
  op(0x28, {0, 10, 0, 5, 3, 'a', 'b', 'c'});              // long text
  op(0x29, {4, 2, 'd', 'e'});                             // text moved across
  op(0x2B, {1, 2, 1, 'f'});                               // text moved both ways
  op(0x31, {0, 1, 0, 1, 0, 9, 0, 9});                     // paint a rectangle
  op(0x39);                                               // and the same again
  op(0x61, {0, 0, 0, 10, 0, 10, 0, 20, 0, 0, 0, 90});     // paint an arc
  op(0x71, {0x00, 0x0E, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0, 4});  // paint a polygon
  op(0xA0, {0x00, 0x82});                                 // short comment
  op(0xA1, {0x00, 0x64, 0x00, 0x03, 'x', 'y', 'z'});      // long comment
  // A bit map of 2 rows of 2 bytes, unpacked.
  op(0x90, {0x00, 0x02, 0, 0, 0, 0, 0, 2, 0, 16});
  add({0, 0, 0, 0, 0, 2, 0, 16, 0, 0, 0, 0, 0, 2, 0, 16, 0, 0, 0xAA, 0x55, 0x55, 0xAA});
  if (v2) {
    // A pattern of pixels: an 8-bit pixel map of 2 rows of 8 bytes, packed
    // with a byte count a row, and a colour table of two entries.
    const std::initializer_list<uint8_t> pixmap = {0, 0, 0, 0, 0, 2, 0, 8,  // bounds
                                                   0, 0, 0, 0, 0, 0, 0, 0,  // version, packing, packed size
                                                   0, 0x48, 0, 0, 0, 0x48, 0, 0, 0, 0, 0, 8,  // resolution, type, size
                                                   0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::initializer_list<uint8_t> table = {0, 0, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    op(0x0012, {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x08});
    add(pixmap);
    add(table);
    add({2, 0xF9, 0x01, 2, 0xF9, 0x00});
    // The same pixel map copied, packed, through a mask region.
    op(0x0099, {0x80, 0x08});
    add(pixmap);
    add(table);
    add({0, 0, 0, 0, 0, 2, 0, 8, 0, 0, 0, 0, 0, 2, 0, 8, 0, 0});
    add({0x00, 0x0A, 0, 0, 0, 0, 0, 2, 0, 8});
    add({2, 0xF9, 0x01, 2, 0xF9, 0x00});
    // Direct pixels: 32 bits, one pixel a row (4 bytes: not packed).
    op(0x009A, {0x00, 0x00, 0x00, 0xFF, 0x80, 0x04, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0x48, 0, 0,
                0, 0x48, 0, 0, 0, 16, 0, 32, 0, 3, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    add({0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    op(0x0100, {0xAB, 0xCD});                                  // reserved: two bytes
    op(0x8000);                                                // reserved: none
    op(0x8201, {0x00, 0x00, 0x00, 0x03, 1, 2, 3});             // reserved: sized by a long
  }
  op(0xFF);
  b[0] = uint8_t(b.size() >> 8);
  b[1] = uint8_t(b.size());
  return b;
}

// Pictures that other systems made are taken whole, and only whole: a
// version opcode followed by garbage, or a picture cut anywhere after it,
// was taken as a picture (shown as its frame). Refused now, the picture
// shown kept; bytes after the end of a picture do not matter.
TEST_F(Images, QuickDrawPicturesAreTakenOnlyWhole) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  const Bytes kept = PictV2(0, 0, 7, 9);
  ASSERT_EQ(image->LoadPictureFromData(kept.data(), int(kept.size())), 0);
  for (int version : {1, 2}) {
    const Bytes whole = WholePicture(version);
    ASSERT_EQ(image->LoadPictureFromData(whole.data(), int(whole.size())), 0) << version;
    EXPECT_EQ(image->GetPictureWidth(), 40);
    Bytes trailing = whole;
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_EQ(image->LoadPictureFromData(trailing.data(), int(trailing.size())), 0) << version;
    // As a file: after a header of 512 bytes.
    Bytes file(512, 0);
    file.insert(file.end(), whole.begin(), whole.end());
    const std::string path = dir.file("whole" + std::to_string(version) + ".pict");
    WriteBytes(path, file);
    ASSERT_EQ(image->LoadPictureFromData(kept.data(), int(kept.size())), 0);
    EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(path))), 0) << version;
    EXPECT_EQ(image->GetPictureWidth(), 40);
    ASSERT_EQ(image->LoadPictureFromData(kept.data(), int(kept.size())), 0);
    // Cut anywhere after the version opcode: refused, as data and as a file.
    const std::size_t version_end = version == 2 ? 16 : 12;
    for (std::size_t n = version_end; n < whole.size(); ++n) {
      EXPECT_EQ(image->LoadPictureFromData(whole.data(), int(n)), kImageBadParameter) << version << " cut at " << n;
      if (n % 7 == 0 || n == version_end) {
        Bytes cut(512, 0);
        cut.insert(cut.end(), whole.begin(), whole.begin() + std::ptrdiff_t(n));
        WriteBytes(path, cut);
        EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(path))), kImageBadParameter)
            << version << " cut at " << n;
      }
    }
    // The version opcode followed by garbage: words, or bytes at random.
    std::mt19937 rng{uint32_t(version)};
    Bytes words(whole.begin(), whole.begin() + std::ptrdiff_t(version_end));
    for (const char* w = "Only words follow the version opcode, no picture."; *w; ++w) words.push_back(uint8_t(*w));
    Bytes noise(whole.begin(), whole.begin() + std::ptrdiff_t(version_end));
    for (int i = 0; i < 300; ++i) noise.push_back(uint8_t(rng() % 255));  // never the end opcode 0xFF
    for (const Bytes* bad : {&words, &noise}) {
      EXPECT_EQ(image->LoadPictureFromData(bad->data(), int(bad->size())), kImageBadParameter) << version;
      Bytes bad_file(512, 0);
      bad_file.insert(bad_file.end(), bad->begin(), bad->end());
      WriteBytes(path, bad_file);
      EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(path))), kImageBadParameter) << version;
    }
    EXPECT_EQ(image->GetPictureHandle()->data, kept) << version;
  }
}

TEST_F(Images, JpegAndPngDataDecodeAndBadDataLeavesTheImage) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  Bytes jpeg = ReadFixture("image.jpg");
  const Bytes original = jpeg;
  ASSERT_EQ(image->LoadPictureFromData(jpeg.data(), int(jpeg.size())), 0);
  EXPECT_EQ(jpeg, original) << "the caller's data is not touched";
  EXPECT_EQ(image->Width, 24);
  EXPECT_EQ(image->Height, 16);
  PicHandle kept = image->GetPictureHandle();
  ASSERT_NE(kept, nullptr);
  // Truncated in its scan data, or with a frame that lies about its size:
  // bad data, the picture stays.
  Bytes cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
  EXPECT_EQ(image->LoadPictureFromData(cut.data(), int(cut.size())), kImageBadData);
  Bytes lying = jpeg;
  ASSERT_EQ(lying[0x9F], 0xC0);
  lying[0xA2] = 3;  // a sample precision no decoder takes
  EXPECT_EQ(image->LoadPictureFromData(lying.data(), int(lying.size())), kImageBadData);
  EXPECT_EQ(image->GetPictureHandle(), kept);
  Bytes png = ReadFixture("image.png");
  ASSERT_EQ(image->LoadPictureFromData(png.data(), int(png.size())), 0);
  EXPECT_EQ(image->GetPictureWidth(), 7);
  EXPECT_EQ(image->GetPictureHeight(), 5);
  png.resize(30);
  EXPECT_EQ(image->LoadPictureFromData(png.data(), int(png.size())), kImageBadData);
  EXPECT_EQ(image->GetPictureWidth(), 7);
}

TEST_F(Images, FilesByTypeEndingAndFirstBytes) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  const Bytes jpeg = ReadFixture("image.jpg");
  Bytes pict_file(512, 0);
  Bytes pict = PictV2(0, 0, 8, 9);
  pict_file.insert(pict_file.end(), pict.begin(), pict.end());
  // A picture file's size but no picture after its header (a frame of
  // zeros and no version): refused, not shown as a made-up frame.
  const Bytes zeros(4000, 0);
  struct Case {
    const char* name;
    const Bytes* bytes;
    int result, width;
  } cases[] = {
      {"a.jpg", &jpeg, 0, 24},      {"a.JPEG", &jpeg, 0, 24},     {"a.pict", &pict_file, 0, 9},
      {"noending", &jpeg, 0, 24},   {"noending2", &pict_file, 0, 9},
      {".jpg", &pict_file, 0, 9},   // four characters: judged by its bytes
      {"b.Jpg", &jpeg, 0, 24},      // mixed case: judged by its bytes
      {"c.jpg", &pict_file, kImageBadData, 24},  // not decoded: unchanged
      {"zeros", &zeros, kImageBadParameter, 24},
      {"d.pict", &zeros, kImageBadParameter, 24},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    WriteBytes(path, *c.bytes);
    EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(path))), c.result) << c.name;
    EXPECT_EQ(image->GetPictureWidth(), c.width) << c.name;
  }
  // The file's type wins over its name, where the file system keeps it.
  const std::string typed = dir.file("typed.jpg");
  WriteBytes(typed, pict_file);
  if (SetFileFinderCode(typed, false, "PICT") == 0) {
    EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(typed))), 0);
    EXPECT_EQ(image->GetPictureWidth(), 9);
  }
  // Missing, shorter than a picture file's header: the image unchanged.
  const std::string shortfile = dir.file("short.pict");
  WriteBytes(shortfile, Bytes(100, 0));
  EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(dir.file("missing.jpg")))), kImageFileNotFound);
  EXPECT_EQ(image->LoadPictureFromFile(AnsiString(std::string_view(shortfile))), kImageOutOfMemory);
  EXPECT_EQ(image->GetPictureWidth(), 9);
}

Graphics::TBitmap* Filled(int w, int h, uint32_t colour) {
  auto* b = new Graphics::TBitmap(16);
  b->Width = w;
  b->Height = h;
  b->Canvas->Brush->Color = colour;
  b->Canvas->FillRect(TRect{0, 0, h, w});
  return b;
}

TEST_F(Images, PlainCentredAndStretchedDrawing) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  std::unique_ptr<Graphics::TBitmap> big(Filled(300, 200, kRed));
  big->Canvas->Brush->Color = kBlue;
  big->Canvas->FillRect(TRect{0, 0, 200, 150});  // the left half blue
  image->AssignBitmap(big.get());
  EXPECT_EQ(image->Width, 300);
  image->Width = 100;
  image->Height = 100;
  ShowAndRun(f);
  f->Draw(nullptr);
  // Plain: the top-left 100 by 100 pixels, clipped.
  EXPECT_EQ(Px(f, 50, 50), 0x0000FFu);
  EXPECT_EQ(Px(f, 100, 50), 0xFFFFFFu);
  // Stretched: the whole bitmap, scaled; its red half shows.
  image->Stretch = 1;
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 90, 50), 0xFF0000u);
  EXPECT_EQ(Px(f, 10, 50), 0x0000FFu);
  // Centred: 30 wide, 40 high in 101 by 100: {30, 35, 70, 65}.
  image->Stretch = 0;
  image->Center = 1;
  std::unique_ptr<Graphics::TBitmap> small(Filled(30, 40, kRed));
  image->AssignBitmap(small.get());
  image->Width = 101;
  image->Height = 100;
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 35, 30), 0xFF0000u);
  EXPECT_EQ(Px(f, 64, 69), 0xFF0000u);
  EXPECT_EQ(Px(f, 34, 30), 0xFFFFFFu);
  EXPECT_EQ(Px(f, 65, 69), 0xFFFFFFu);
  EXPECT_EQ(Px(f, 35, 29), 0xFFFFFFu);
  EXPECT_EQ(Px(f, 35, 70), 0xFFFFFFu);
  // A picture taller than the frame gets a negative top.
  std::unique_ptr<Graphics::TBitmap> tall(Filled(30, 120, kBlue));
  image->AssignBitmap(tall.get());
  image->Width = 101;
  image->Height = 100;
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 50, 0), 0x0000FFu);
  EXPECT_EQ(Px(f, 50, 99), 0x0000FFu);
  // Plain, a 50 by 50 bitmap: at the top-left over an erased frame.
  image->Center = 0;
  std::unique_ptr<Graphics::TBitmap> half(Filled(50, 50, kRed));
  image->AssignBitmap(half.get());
  image->Width = 100;
  image->Height = 100;
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 49, 49), 0xFF0000u);
  EXPECT_EQ(Px(f, 60, 60), 0xFFFFFFu);
  // A PICT without a renderer shows its frame.
  Bytes pict = PictV2(0, 0, 20, 20);
  ASSERT_EQ(image->LoadPictureFromData(pict.data(), int(pict.size())), 0);
  EXPECT_EQ(image->GetBitmapPtr(), nullptr);
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 0, 10), 0x000000u);
  EXPECT_EQ(Px(f, 10, 10), 0xFFFFFFu);
}

TEST_F(Images, APictureHidesAnIconUntilItIsCleared) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  image->SetIconID(1);
  ShowAndRun(f);
  f->Draw(nullptr);
  const uint32_t icon = Px(f, 6, 16);
  EXPECT_NE(icon, 0xFFFFFFu);
  Bytes pict = PictV2(0, 0, 32, 32);
  ASSERT_EQ(image->LoadPictureFromData(pict.data(), int(pict.size())), 0);
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 6, 16), 0xFFFFFFu);
  image->SetPicture(nullptr);
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 6, 16), icon);
  // The same id again keeps the icon; an assigned bitmap replaces the
  // picture and a new icon drops the bitmap.
  image->SetIconID(1);
  EXPECT_EQ(image->GetIconID(), 1);
  std::unique_ptr<Graphics::TBitmap> b(Filled(10, 10, kRed));
  image->AssignBitmap(b.get());
  EXPECT_NE(image->GetBitmapPtr(), nullptr);
  image->SetIconID(2);
  EXPECT_EQ(image->GetBitmapPtr(), nullptr);
  EXPECT_EQ(image->Width, 32);
}

TEST_F(Images, AColourIconIsLoadedOnceAndDimmedWhenDisabled) {
  ResourceStore::SetText(ResKind::kColourIcon, 810, "coloricon 810\nsize 2 2\ncolour r 65535 0 0\nrow rr\nrow rr\n");
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  image->Left = 10;
  image->Top = 10;
  image->SetIconID(810);
  void* icon = image->GetMacObjectHandle();
  ASSERT_NE(icon, nullptr);
  image->SetIconID(810);
  EXPECT_EQ(image->GetMacObjectHandle(), icon) << "not loaded again";
  EXPECT_EQ(image->GetPictureWidth(), 0);
  ShowAndRun(f);
  f->Draw(nullptr);
  // Scaled to 32 by 32 over the frame.
  EXPECT_EQ(Px(f, 10, 10), 0xFF0000u);
  EXPECT_EQ(Px(f, 41, 41), 0xFF0000u);
  EXPECT_EQ(Px(f, 42, 42), 0xFFFFFFu);
  // Disabled: every other pixel lightened.
  image->Disable();
  f->Draw(nullptr);
  EXPECT_NE(Px(f, 10, 10) == 0xFF0000u, Px(f, 11, 10) == 0xFF0000u);
  // A missing icon shows nothing.
  image->Enable();
  image->SetIconID(811);
  EXPECT_EQ(image->GetMacObjectHandle(), nullptr);
  f->Draw(nullptr);
  EXPECT_EQ(Px(f, 20, 20), 0xFFFFFFu);
}

// Random and mutated JPEG and PICT bytes through the readers: every answer
// is a result code, never a read outside the data.
TEST_F(Images, FuzzedJpegAndPictBytes) {
  TForm* f = NewForm();
  TImage* image = NewImage(f);
  std::mt19937 rng(51);
  const Bytes seeds[] = {ReadFixture("image.jpg"), JpegWith(0xC2, 3, 4), PictV2(0, 0, 4, 4), ReadFixture("image.png")};
  for (int round = 0; round < 3000; ++round) {
    Bytes b;
    if (round % 4 == 0) {
      b.resize(rng() % 40);
      for (auto& x : b) x = uint8_t(rng());
      if (b.size() >= 2 && rng() % 2) {
        b[0] = 0xFF;
        b[1] = 0xD8;
      }
    } else {
      b = seeds[rng() % std::size(seeds)];
      for (int n = int(rng() % 6); n >= 0; --n) {
        if (b.empty()) break;
        switch (rng() % 4) {
          case 0: b[rng() % b.size()] = uint8_t(rng()); break;
          case 1: b.resize(rng() % b.size()); break;
          case 2: b[rng() % b.size()] = 0xFF; break;
          default: b.insert(b.begin() + std::ptrdiff_t(rng() % b.size()), uint8_t(rng())); break;
        }
      }
    }
    Bytes copy = b;
    Rect r;
    const int code = TImage::GetJPEGBounds(copy, &r);
    EXPECT_TRUE(code == 0 || code == kImageBadData);
    if (code == 0) {
      EXPECT_TRUE(RectWidth(r) >= 0 && RectHeight(r) >= 0);
    }
    TImage::IsWordSwappedPICT(b);
    // The whole loader, decoding included, on a share of them.
    if (round % 10 == 0) {
      const int result = image->LoadPictureFromData(b.data(), int(b.size()));
      EXPECT_TRUE(result == 0 || result == kImageBadData || result == kImageBadParameter) << result;
      if (result == 0) f->Draw(nullptr);
    }
  }
}

}  // namespace
}  // namespace zolt::test
