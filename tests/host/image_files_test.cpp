// The one road in of image files: formats known by their content, what
// their headers declare, files beyond the bounds (declared sizes, pixels,
// images, compressed text, chunks past the end) and of other formats
// refused from their bytes alone, and damaged bytes never read outside.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "host/image_files.h"
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt {
namespace {

using namespace std::string_literals;

std::span<const uint8_t> bytes_of(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A PNG holding one of its images in an icon, a cursor being the same with
// its type 2.
std::string cursor_holding(const std::string& image) {
  std::string out = test::icon_holding(image);
  out[2] = 2;
  return out;
}

struct Sound {
  const char* name;
  std::string bytes;
  ImageFileFormat format;
  uint64_t width, height, images, pixels;
};

std::vector<Sound> sound_files() {
  using F = ImageFileFormat;
  return {
      {"png", test::png_declaring(7, 5), F::kPng, 7, 5, 1, 35},
      {"jpeg", "\xFF\xD8\xFF\xE0\x00\x04JF\xFF\xFF\xC0\x00\x0B\x08\x00\x10\x00\x18\x01\x01\x11\x00\xFF\xD9"s, F::kJpeg,
       24, 16, 1, 384},
      // The screen and each frame.
      {"gif", test::gif_of_frames(30, 20, 3), F::kGif, 30, 20, 3, 4 * 600},
      {"bmp top first", test::bmp_declaring(5, -3), F::kBmp, 5, 3, 1, 15},
      {"tiff pages", test::tiff_declaring(6, 4, 3), F::kTiff, 6, 4, 3, 72},
      {"icons", test::icon_holding(test::png_declaring(48, 32), 2), F::kIco, 48, 32, 2, 2 * 48 * 32},
      {"cursor of a bmp", cursor_holding(test::bmp_declaring(16, 32).substr(14)), F::kCur, 16, 16, 1, 256},
      {"ppm", test::ppm_declaring(9, 8), F::kPnm, 9, 8, 1, 72},
      {"pbm text", "P1\n2 2\n0 1 1 0\n", F::kPnm, 2, 2, 1, 4},
      {"tga", test::tga_declaring(11, 12), F::kTga, 11, 12, 1, 132},
  };
}

// What a sound file's headers were read to declare.
void expect_declared(const Sound& s, const DeclaredImages& d) {
  EXPECT_EQ(d.format, s.format) << s.name;
  EXPECT_EQ(d.width, s.width) << s.name;
  EXPECT_EQ(d.height, s.height) << s.name;
  EXPECT_EQ(d.images, s.images) << s.name;
  EXPECT_EQ(d.pixels, s.pixels) << s.name;
}

TEST(ImageFiles, FormatsAreKnownByTheirContentAndTheirHeadersReadForWhatTheyDeclare) {
  for (const Sound& s : sound_files()) {
    DeclaredImages d;
    errno = 0;
    ASSERT_TRUE(CheckImageBytes(bytes_of(s.bytes), d)) << s.name << " errno " << errno;
    expect_declared(s, d);
    EXPECT_NE(*MagickFormatName(d.format), '\0') << s.name;
    EXPECT_NE(*PixbufFormatName(d.format), '\0') << s.name;
  }
  // A TIFF in the other byte order, its sides as shorts.
  std::string motorola("MM\0*\0\0\0\x08\0\x02"s);
  motorola += "\x01\x00\x00\x03\x00\x00\x00\x01\x00\x21\x00\x00"s;  // width 33 (a short)
  motorola += "\x01\x01\x00\x04\x00\x00\x00\x01\x00\x00\x00\x07"s;  // height 7 (a long)
  motorola += std::string(4, '\0');
  DeclaredImages d;
  ASSERT_TRUE(CheckImageBytes(bytes_of(motorola), d));
  EXPECT_EQ(d.format, ImageFileFormat::kTiff);
  EXPECT_EQ(d.width, 33u);
  EXPECT_EQ(d.height, 7u);
}

TEST(ImageFiles, OtherFormatsAreRefusedWhateverTheyHold) {
  const std::string others[] = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>",
      test::svg_entity_bomb(1000, 50),
      "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #102030\", \"a\"};\n",
      "#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n",
      "RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0"s + std::string(24, '\0'),
      "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n",
      "%PDF-1.4\n",
      "\x1b" "E\x1b*r0F"s,
      "id=ImageMagick\nclass=DirectClass columns=4 rows=4 depth=8\n\f\n:\x1a",
      "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" + std::string(12, '\0'),
      "II+\0\x08\0\0\0"s + std::string(16, '\0'),  // BigTIFF
      "any text at all\n",
      "",
  };
  for (const std::string& bytes : others) {
    DeclaredImages d;
    errno = 0;
    EXPECT_FALSE(CheckImageBytes(bytes_of(bytes), d)) << bytes.substr(0, 20);
    EXPECT_EQ(errno, EINVAL) << bytes.substr(0, 20);
    EXPECT_EQ(d.format, ImageFormatOfBytes(bytes_of(bytes)));
  }
}

TEST(ImageFiles, HeadersThatAreNotSoundAreRefused) {
  // A chain of directories that loops, or leaves the bytes.
  std::string loop = test::tiff_declaring(4, 4, 2);
  const size_t next = 8 + 2 + 9 * 12 + 4 + 2 + 9 * 12;  // the second directory's link
  loop[next] = 8;
  std::string outside = test::tiff_declaring(4, 4);
  outside[4] = char(0xF0);
  // GIF frames without pixels on a sound screen (gdk-pixbuf's reader failed
  // an assertion on them, said in the session): a height of 0, a width of
  // 0, and a second frame of height 0.
  std::string gif_h0 = test::gif_declaring(4, 4), gif_w0 = gif_h0, gif_second = test::gif_of_frames(4, 4, 2);
  gif_h0[26] = gif_h0[27] = 0;
  gif_w0[24] = gif_w0[25] = 0;
  gif_second[19 + 15 + 7] = gif_second[19 + 15 + 8] = 0;
  const std::string cases[] = {
      gif_h0,
      gif_w0,
      gif_second,
      loop,
      outside,
      "\xFF\xD8\xFF\xD9"s,                                 // no frame header
      "\xFF\xD8\xFF\xDA\x00\x02"s,                         // a scan before it
      "\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x00\x00\x18\x01"s,  // a height of 0
      test::bmp_declaring(0, 5),
      test::ppm_declaring(0, 5),
      "P5 12"s,                                            // no height
      "GIF89a\x04\x00\x04\x00\x00\x00\x00;"s,              // no frame
      test::tga_declaring(0, 4),
      "\0\0\1\0\1\0"s,                                     // its directory cut short
  };
  int i = 0;
  for (const std::string& bytes : cases) {
    DeclaredImages d;
    errno = 0;
    EXPECT_FALSE(CheckImageBytes(bytes_of(bytes), d)) << "case " << i;
    EXPECT_EQ(errno, EINVAL) << "case " << i;
    ++i;
  }
}

TEST(ImageFiles, WhatDecodingWouldTakeIsBoundedFromTheBytesAlone) {
  // Every format with a header declaring 8192 by 8192 pixels (256 MB
  // decoded, far past the 64 MB of a file's pixels), sides past 16384, more
  // images than 1000, compressed text that inflates to gigabytes, a chunk
  // that declares more than the file holds: refused (EFBIG), in
  // milliseconds, from a file of a few bytes.
  const std::string jpeg = "\xFF\xD8\xFF\xC0\x00\x0B\x08\x20\x00\x20\x00\x01\x01\x11\x00\xFF\xD9"s;
  std::string past_end = test::png_declaring(1, 1);
  past_end.insert(33, "\x61\x00\x00\x25zTXtComment\0\0x\x9c"s);
  const std::pair<const char*, std::string> beyond[] = {
      {"png rgba", test::png_declaring(8192, 8192, true)},
      {"png a row too many", test::png_declaring(4096, 4097)},
      {"png wide", test::png_declaring(16385, 1)},
      {"gif screen", test::gif_declaring(8192, 8192)},
      {"gif frames", test::gif_of_frames(8, 8, 1001)},
      {"gif frames' pixels", test::gif_of_frames(2000, 2000, 5)},
      {"jpeg", jpeg},
      {"bmp", test::bmp_declaring(8192, 8192)},
      {"tiff", test::tiff_declaring(8192, 8192)},
      {"tiff pages", test::tiff_declaring(64, 64, 1001)},
      {"tga", test::tga_declaring(8192, 8192)},
      {"ppm", test::ppm_declaring(8192, 8192)},
      {"ppm past any number", "P6 99999999999999999999999 1 255\n"s},
      {"icon's png", test::icon_holding(test::png_declaring(8192, 8192))},
      {"icons", test::icon_holding(test::png_declaring(1, 1), 1001)},
      {"compressed text", test::png_with_compressed_chunk("zTXt", uint64_t(256) << 20)},
      {"many text chunks", test::png_with_text_chunks(520, uint64_t(1) << 20)},
      {"chunk past the end", past_end},
  };
  for (const auto& [name, bytes] : beyond) {
    EXPECT_LT(bytes.size(), 5u << 20) << name;
    DeclaredImages d;
    errno = 0;
    EXPECT_FALSE(CheckImageBytes(bytes_of(bytes), d)) << name;
    EXPECT_EQ(errno, EFBIG) << name;
    EXPECT_NE(ImageFormatOfBytes(bytes_of(bytes)), ImageFileFormat::kNone) << name;
  }
  // At the bound itself: 4096 by 4096, a thousand frames.
  DeclaredImages d;
  EXPECT_TRUE(CheckImageBytes(bytes_of(test::png_declaring(4096, 4096, true)), d));
  EXPECT_EQ(d.pixels * kDecodedBytesPerPixel, kMaxDecodedImageBytes);
  EXPECT_TRUE(CheckImageBytes(bytes_of(test::gif_of_frames(8, 8, 1000)), d));
  EXPECT_TRUE(CheckImageBytes(bytes_of(test::png_declaring(16384, 1)), d));
}

// WEBP, read by the Image object's library alone: its chunks are read here
// for the canvas, the frames and their pixels, and what passes the bounds
// is refused from them before the library is asked (its reader decoded a
// file of 30 bytes declaring 8192 by 8192 pixels whole, taking seconds and
// half a gigabyte, to learn its size). The other decoders take none.
std::vector<Sound> sound_webp_files() {
  using F = ImageFileFormat;
  return {
      {"lossy", test::webp_declaring(7, 5), F::kWebp, 7, 5, 1, 35},
      {"lossless", test::webp_of(test::webp_lossless_chunk(16384, 3)), F::kWebp, 16384, 3, 1, 3 * 16384},
      {"extended still", test::webp_extended(30, 20), F::kWebp, 30, 20, 1, 600},
      // The canvas, and each frame.
      {"animation", test::webp_extended(40, 40, {{30, 20}, {7, 5}}), F::kWebp, 40, 40, 2, 1600 + 600 + 35},
  };
}

TEST(ImageFiles, WebpChunksAreReadForWhatTheyDeclareAndRefusedBeyondTheBounds) {
  for (const Sound& s : sound_webp_files()) {
    DeclaredImages d;
    errno = 0;
    ASSERT_TRUE(CheckLibraryImageBytes(bytes_of(s.bytes), d)) << s.name << " errno " << errno;
    expect_declared(s, d);
    EXPECT_FALSE(CheckImageBytes(bytes_of(s.bytes), d)) << s.name;
    EXPECT_EQ(errno, EINVAL) << s.name;
  }
  std::vector<std::pair<uint32_t, uint32_t>> many(1001, {1, 1}), large(5, {2000, 2000});
  const std::pair<const char*, std::string> beyond[] = {
      {"lossy 8192 by 8192", test::webp_declaring(8192, 8192)},
      {"lossless 16384 by 16384", test::webp_of(test::webp_lossless_chunk(16384, 16384))},
      {"canvas wide", test::webp_extended(16385, 1, {{1, 1}})},
      {"canvas 8192 by 8192", test::webp_extended(8192, 8192)},
      {"frames", test::webp_extended(1, 1, many)},
      {"frames' pixels", test::webp_extended(2000, 2000, large)},
  };
  EXPECT_EQ(beyond[0].second.size(), 30u);
  for (const auto& [name, bytes] : beyond) {
    DeclaredImages d;
    errno = 0;
    EXPECT_FALSE(CheckLibraryImageBytes(bytes_of(bytes), d)) << name;
    EXPECT_EQ(errno, EFBIG) << name;
  }
  // Laid out as no decoder takes it.
  std::string not_key = test::webp_declaring(7, 5), no_start = not_key, bad_lossless =
      test::webp_of(test::webp_lossless_chunk(7, 5));
  not_key[20] |= 1;
  no_start[23] = 0;
  bad_lossless[20] = 0x2E;
  std::string cut = test::webp_extended(40, 40, {{30, 20}});
  cut.resize(cut.size() - 4);
  const std::string unsound[] = {
      not_key,
      no_start,
      bad_lossless,
      cut,
      test::webp_declaring(0, 5),
      test::webp_of(test::webp_chunk("VP8X", std::string(10, '\0'))),                         // no bitstream
      test::webp_of(test::webp_chunk("VP8X", std::string(10, '\0')) + test::webp_lossless_chunk(2, 1)),  // not the canvas
      test::webp_extended(40, 40, {}).replace(20, 1, "\x02"),                                 // an animation without frames
      "RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0"s + std::string(24, '\0'),
  };
  int i = 0;
  for (const std::string& bytes : unsound) {
    DeclaredImages d;
    errno = 0;
    EXPECT_FALSE(CheckLibraryImageBytes(bytes_of(bytes), d)) << "case " << i;
    EXPECT_EQ(errno, EINVAL) << "case " << i;
    ++i;
  }
  // A frame whose bitstream is not the size the frame says.
  std::string other_frame = test::webp_extended(40, 40, {{30, 20}});
  const std::string lossless = test::webp_lossless_chunk(30, 20);
  other_frame.replace(other_frame.find(lossless), lossless.size(), test::webp_lossless_chunk(31, 20));
  DeclaredImages d;
  EXPECT_FALSE(CheckLibraryImageBytes(bytes_of(other_frame), d));
  EXPECT_EQ(errno, EINVAL);
}

TEST(ImageFiles, FilesAreReadWithinTheirSizeBoundAndChecked) {
  test::TempDir dir;
  // A sparse file of gigabytes behind a sound header costs nothing: refused
  // from its size, in a child whose peak of memory is watched.
  const std::string big = dir.file("big.png");
  ASSERT_TRUE(test::make_sparse_file(big, test::png_declaring(10, 10), uint64_t(3) << 30));
  const test::Watched w = test::run_watched(dir.path(), {}, [&] {
    std::vector<uint8_t> bytes;
    DeclaredImages d;
    errno = 0;
    return !ReadImageFileBytes(big, bytes, d) && errno == EFBIG && bytes.empty() ? 0 : 1;
  });
  EXPECT_EQ(w.result, 0);
  EXPECT_LT(w.peak_memory, 32u << 20);
  // A sound file is read and checked; a bomb is read and refused, its bytes
  // let go; what is missing or no regular file is the reader's error.
  const std::string good = dir.file("good.ppm"), bomb = dir.file("bomb.tga");
  std::ofstream(good, std::ios::binary) << test::ppm_declaring(3, 2);
  std::ofstream(bomb, std::ios::binary) << test::tga_declaring(8192, 8192);
  std::vector<uint8_t> bytes;
  DeclaredImages d;
  EXPECT_TRUE(ReadImageFileBytes(good, bytes, d));
  EXPECT_EQ(d.format, ImageFileFormat::kPnm);
  EXPECT_FALSE(bytes.empty());
  errno = 0;
  EXPECT_FALSE(ReadImageFileBytes(bomb, bytes, d));
  EXPECT_EQ(errno, EFBIG);
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadImageFileBytes(dir.file("missing.png"), bytes, d));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(ReadImageFileBytes(dir.path(), bytes, d));
  EXPECT_EQ(errno, EISDIR);
}

TEST(ImageFiles, DamagedBytesAreAnsweredWithoutReadingOutsideThem) {
  // Mutated and cut sound files of every format: each answered, a file
  // taken within the bounds (the sanitizers see any read outside).
  std::vector<std::string> seeds;
  for (const Sound& s : sound_files()) seeds.push_back(s.bytes);
  for (const Sound& s : sound_webp_files()) seeds.push_back(s.bytes);
  seeds.push_back(test::png_with_compressed_chunk("iCCP", 3000));
  std::mt19937 random(110);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = seeds[size_t(round) % seeds.size()];
    for (int k = 1 + int(random() % 6); k > 0; --k) bytes[random() % bytes.size()] = char(random());
    if (round % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    // Kept in a buffer of its own size, so that a read past it is seen.
    const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    DeclaredImages d;
    if (CheckImageBytes(exact, d)) {
      EXPECT_NE(d.format, ImageFileFormat::kNone);
      EXPECT_LE(d.largest_side, kMaxImageSide);
      EXPECT_TRUE(ImageFileContentWithinLimits(d.images, d.pixels));
    }
    if (CheckLibraryImageBytes(exact, d) && d.format == ImageFileFormat::kWebp) {
      EXPECT_LE(d.largest_side, kMaxImageSide);
      EXPECT_TRUE(ImageFileContentWithinLimits(d.images, d.pixels));
    }
  }
}

}  // namespace
}  // namespace zolt
