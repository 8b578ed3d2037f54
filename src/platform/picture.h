// Pictures: drawing recorded on a port as a stream of commands of our own
// format (picture_format.md) that replays into any port, scaled from the
// picture's frame to a destination rectangle.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/drawing.h"
#include "platform/port.h"

namespace zolt {

struct Picture {
  std::vector<uint8_t> data;  // the whole picture, header included
};
using PicHandle = Picture*;

struct OpenCPicParams {
  Rect srcRect;
  int32_t hRes = 72 << 16;
  int32_t vRes = 72 << 16;
  int16_t version = -2;
};

// Starts recording on the current port; drawing on it is recorded and not
// shown until ClosePicture.
PicHandle OpenCPicture(const OpenCPicParams& params);
void ClosePicture();
void KillPicture(PicHandle pic);
// Replays into the current port, mapping the frame onto dst. The port's
// state is as before afterwards. QuickDraw picture data (PICT bytes kept as
// they came) has no renderer here: it draws its destination's frame.
void DrawPicture(PicHandle pic, const Rect& dst);
// The frame in the picture's header (ours or a PICT's); empty for data
// shorter than the 10-byte size and frame.
Rect* QDGetPictureBounds(PicHandle pic, Rect* out);
// Size in bytes of the picture's data.
std::size_t GetPictureSize(PicHandle pic);
// A picture from bytes read from a file or the clipboard; null when they do
// not hold a well-formed picture.
PicHandle NewPictureFromBytes(std::span<const uint8_t> bytes);
// True when the bytes are a well-formed picture.
bool ValidatePicture(std::span<const uint8_t> bytes);

// Records into a picture being built on a port.
class PictureRecorder {
 public:
  PictureRecorder(Picture* pic, const Rect& frame);
  Picture* picture() { return pic_; }
  void shape(const GrafPort& port, const Shape& s, Verb verb, const Pattern* pat, const PixPat* tile);
  void line(const GrafPort& port, Point from, Point to);
  void text(const GrafPort& port, Point baseline, std::string_view utf8);
  void rotated_text(const GrafPort& port, Point anchor, int16_t tenths, int16_t drop, std::string_view utf8);
  void pixels(const GrafPort& port, const PixMap& src, const Rect& srcRect, const Rect& dstRect, int16_t mode);
  void finish();

 private:
  void sync(const GrafPort& port, bool text);
  Picture* pic_;
  bool have_state_ = false;
  bool have_text_ = false;
  RGBColor fg_, bk_;
  PenState pen_;
  Pattern bkpat_;
  int16_t font_ = 0, face_ = 0, mode_ = 0, size_ = 0;
  Region clip_;
};

}  // namespace zolt
