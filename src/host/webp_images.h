// The images of WEBP data read from its chunks before any decoder sees them:
// the size a lossy (VP8) or lossless (VP8L) bitstream declares, an extended
// file's (VP8X) canvas, and each frame of an animation. The library's WEBP
// reader decodes the pixels even when it is asked only for the size: a file
// of thirty bytes declaring 8192 by 8192 pixels cost its decoding process
// seconds and half a gigabyte before the sizes could be checked.
#pragma once

#include <cstdint>
#include <span>

namespace zolt {

struct WebpImages {
  uint64_t width = 0, height = 0;  // the canvas (a still image's own size)
  uint64_t frames = 0;             // 1 for a still image
  uint64_t pixels = 0;             // the canvas, and each frame of an animation
  uint64_t largest_side = 0;       // of the canvas and of any frame
};

// What WEBP data ("RIFF", its size, "WEBP" and the first chunk) declares;
// false when it is not laid out as its decoder takes it: no bitstream or
// frame, a lossy bitstream that does not start with a key frame, a size of
// 0, a still image whose bitstream is not the canvas's size, an animation
// frame whose bitstream is not the frame's, a chunk past the end of the
// data. Frames are counted up to one more than `max_frames`.
bool ReadWebpImages(std::span<const uint8_t> bytes, uint64_t max_frames, WebpImages& out);

}  // namespace zolt
