// The frames of GIF data counted before any decoder sees them. gdk-pixbuf's
// reader decodes every frame of an animation while loading, whichever is
// shown, and ImageMagick's keeps each as an image: a file of a few
// megabytes with two hundred thousand frames of 4000 by 4000 pixels keeps
// either busy for minutes, and each frame's own size is announced to nobody.
// The blocks are walked here as those readers walk them.
#pragma once

#include <cstdint>
#include <span>

namespace zolt {

struct GifFrames {
  uint64_t frames = 0;
  uint64_t pixels = 0;        // the frames' declared sizes, width × height, added
  uint64_t largest_side = 0;  // of any frame
  uint64_t empty_frames = 0;  // frames with a side of 0, which no decoder makes
};

// Whether the bytes are GIF data ("GIF8" first).
bool IsGif(std::span<const uint8_t> bytes);
// The image descriptors of GIF data and the pixels they declare, counted
// as far as the data goes: bytes that begin no block are passed over, as
// the reader passes them, and the trailer ends the data.
GifFrames CountGifFrames(std::span<const uint8_t> bytes);

}  // namespace zolt
