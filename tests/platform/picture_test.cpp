// Pictures: recorded, saved, read back and replayed give the pixels of the
// drawing itself; replay scales to the destination; damaged bytes are
// refused or replayed safely.
#include <gtest/gtest.h>

#include <random>

#include "platform/pixkit.h"
#include "support/fuzz_seeds.h"

namespace zolt::test {
namespace {

// A drawing that exercises every kind of command.
void draw_sample() {
  PenSize(2, 1);
  FrameRect(MakeRect(2, 2, 30, 20));
  PenNormal();
  RGBForeColor(RGBColor{0xFFFF, 0, 0});
  PaintOval(MakeRect(10, 10, 40, 30));
  RGBForeColor(kBlackColor);
  // With patXor the result depends on what lies below: this shape overlaps the red oval across x
  // 20 to 40 and y 10 to 25, so a replay that changes the order of commands, or loses the mode,
  // gives other pixels.
  PenMode(patXor);
  PaintRoundRect(MakeRect(20, 5, 50, 25), 8, 6);
  PenNormal();
  FillArc(MakeRect(40, 20, 70, 50), 30, 120, kGrayPattern);
  PolyHandle p = OpenPoly();
  MoveTo(5, 40);
  LineTo(25, 55);
  LineTo(5, 58);
  LineTo(5, 40);
  ClosePoly();
  PaintPoly(p);
  // Replay comes long after this, so the picture must hold the polygon's points itself and not
  // lean on the handle.
  KillPoly(p);
  RgnHandle clip = NewRgn();
  SetRectRgn(clip, 0, 0, 60, 60);
  SetClip(clip);
  // The clip set from this region stays in force for the drawing below, which therefore relies on
  // the port not needing the handle any more.
  DisposeRgn(clip);
  MoveTo(0, 59);
  LineTo(59, 35);
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  TextFont(mono);
  TextSize(10);
  TextMode(srcCopy);
  // In srcCopy mode text also paints its background, so the green shows whether the background
  // colour is replayed too.
  RGBBackColor(RGBColor{0, 0xFFFF, 0});
  MoveTo(30, 58);
  DrawText("pic");
  RGBBackColor(kWhiteColor);
  DrawTextRotated("up", MakePoint(62, 60), 900, 10);
  GWorldPtr w = nullptr;
  NewGWorld(&w, 32, MakeRect(0, 0, 3, 3));
  // One odd pixel in a 3 by 3 source: the copy doubles it, so it should land as the 2 by 2 block
  // at (52, 4).
  w->pixmap.row(1)[1] = 0x123456;
  CopyBits(&w->pixmap, &CurrentPort()->pixmap, MakeRect(0, 0, 3, 3), MakeRect(50, 2, 56, 8), srcCopy, nullptr);
  DisposeGWorld(w);
  PixPatHandle pp = NewPixPat();
  pp->width = pp->height = 2;
  pp->pixels = {0xFF00FF, 0x00FFFF, 0x00FFFF, 0xFF00FF};
  FillCRect(MakeRect(60, 0, 70, 10), pp);
  DisposePixPat(pp);
}

// Needs a current port to record on. The caller owns the picture returned and must kill it.
PicHandle record_sample() {
  OpenCPicParams params;
  params.srcRect = MakeRect(0, 0, 72, 64);
  PicHandle pic = OpenCPicture(params);
  draw_sample();
  ClosePicture();
  return pic;
}

TEST(Picture, ReplayGivesTheSamePixels) {
  Canvas direct(72, 64);
  draw_sample();
  // Each Canvas becomes the current port when made, so drawing goes to the newest one; leaving the
  // test destroys them in reverse order and puts each earlier port back.
  Canvas recorder(72, 64);
  PicHandle pic = record_sample();
  // Nothing was drawn while recording.
  EXPECT_TRUE(SamePixels(Expected(72, 64, [](int, int) { return false; }), recorder.pixels()));
  Rect frame;
  EXPECT_EQ(*QDGetPictureBounds(pic, &frame), MakeRect(0, 0, 72, 64));
  // Saved as bytes, read back, replayed.
  std::vector<uint8_t> saved = pic->data;
  EXPECT_EQ(GetPictureSize(pic), saved.size());
  // The first two bytes hold the low 16 bits of the size, high byte first: 70000 bytes would be
  // stored as 4464.
  EXPECT_EQ((saved[0] << 8 | saved[1]), int(saved.size() & 0xFFFF));
  KillPicture(pic);
  PicHandle back = NewPictureFromBytes(saved);
  ASSERT_NE(back, nullptr);
  Canvas replay(72, 64);
  // Settings unlike the recorded ones: replay must not be swayed by them, and must put them back
  // afterwards.
  PenSize(5, 5);
  TextFont(0);
  DrawPicture(back, MakeRect(0, 0, 72, 64));
  EXPECT_TRUE(SamePixels(direct.pixels(), replay.pixels()));
  // The port's own state is as before.
  PenState ps;
  GetPenState(&ps);
  EXPECT_EQ(ps.pnSize, MakePoint(5, 5));
  EXPECT_EQ(CurrentPort()->txFont, 0);
  KillPicture(back);
}

TEST(Picture, ReplayScalesFrameToDestination) {
  Canvas rec(40, 40);
  OpenCPicParams params;
  params.srcRect = MakeRect(0, 0, 20, 20);
  PicHandle pic = OpenCPicture(params);
  PaintRect(MakeRect(5, 5, 10, 10));
  FrameRect(MakeRect(0, 0, 20, 20));
  ClosePicture();
  Canvas c(40, 40);
  DrawPicture(pic, MakeRect(0, 0, 40, 40));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    // Twice the recorded size: the square 5..10 becomes 10..20,
                                    // and the one-pixel pen becomes two pixels wide on every side.
                                    bool inner = x >= 10 && x < 20 && y >= 10 && y < 20;
                                    bool frame = x < 40 && y < 40 && (x < 2 || y < 2 || x >= 38 || y >= 38);
                                    return inner || frame;
                                  }),
                         c.pixels()));
  Canvas moved(40, 40);
  // The scale is 10/20 from an origin of 20, so the square's edge at 5 falls on 22.5 and is
  // expected to start at pixel 22; its edge at 10 falls on 25, the first white pixel.
  DrawPicture(pic, MakeRect(20, 20, 30, 30));
  // Half size: the inner square is 22..24, the frame keeps a one-pixel pen.
  EXPECT_EQ(moved.at(22, 22), kBlackPx);
  EXPECT_EQ(moved.at(24, 24), kBlackPx);
  EXPECT_EQ(moved.at(25, 25), kWhitePx);
  EXPECT_EQ(moved.at(21, 21), kWhitePx);
  EXPECT_EQ(moved.at(20, 20), kBlackPx);
  EXPECT_EQ(moved.at(29, 25), kBlackPx);
  EXPECT_EQ(moved.at(19, 19), kWhitePx);
  KillPicture(pic);
}

TEST(Picture, DamagedBytesAreRefusedOrReplayedSafely) {
  Canvas rec(72, 64);
  PicHandle pic = record_sample();
  std::vector<uint8_t> good = pic->data;
  KillPicture(pic);
  EXPECT_TRUE(ValidatePicture(good));
  // The picture target's seeds: the bytes (its first byte 0), and a picture
  // file, 512 bytes before them (1).
  write_fuzz_seed("fuzz_picture", "picture", good, 0);
  std::vector<uint8_t> in_file(512, 0);
  in_file.insert(in_file.end(), good.begin(), good.end());
  write_fuzz_seed("fuzz_picture", "picture-file", in_file, 1);
  // Even one byte short must be refused, so validation has to follow the data to its very end.
  for (std::size_t n : {std::size_t(0), std::size_t(5), good.size() / 2, good.size() - 1})
    EXPECT_FALSE(ValidatePicture(std::span(good.data(), n))) << n;
  std::vector<uint8_t> bad = good;
  bad[10] = 'X';  // the magic
  EXPECT_EQ(NewPictureFromBytes(bad), nullptr);
  std::mt19937 rng(99);
  Canvas c(72, 64);
  int accepted = 0;
  for (int i = 0; i < 400; ++i) {
    // Each round damages a fresh copy, so the damage never piles up.
    std::vector<uint8_t> v = good;
    std::uniform_int_distribution<std::size_t> at(0, v.size() - 1);
    for (int k = std::uniform_int_distribution<int>(1, 6)(rng); k > 0; --k)
      v[at(rng)] = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
    // Cutting comes after the overwrites because the positions were drawn for the full length.
    if (i % 3 == 0) v.resize(at(rng));
    PicHandle p = NewPictureFromBytes(v);
    if (!p) continue;
    ++accepted;
    // Odd rounds replay at recorded size; even ones squeeze the picture into 205 by 6 pixels,
    // reaching past the canvas on the left and right.
    DrawPicture(p, i % 2 ? MakeRect(0, 0, 72, 64) : MakeRect(-5, 3, 200, 9));
    KillPicture(p);
  }
  // Had every damaged picture been refused, the loop would never have tested replay.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace zolt::test
