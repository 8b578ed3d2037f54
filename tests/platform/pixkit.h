// Helpers of the platform tests: an off-screen port to draw on, and
// expected pictures built from predicates or lists of rectangles.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "platform/pane.h"
#include "platform/quickdraw.h"

namespace zolt::test {

// What a pane is made from: its id, its place in the superview's image and
// its size.
inline SPaneInfo PaneAt(PaneIDT id, int h, int v, int w, int hgt, LView* super) {
  SPaneInfo p;
  p.paneID = id;
  p.left = h;
  p.top = v;
  p.width = int16_t(w);
  p.height = int16_t(hgt);
  p.superView = super;
  return p;
}

inline constexpr uint32_t kWhitePx = 0xFFFFFF;
inline constexpr uint32_t kBlackPx = 0x000000;

// A white off-screen world that is the current port while it lives.
class Canvas {
 public:
  explicit Canvas(int w = 40, int h = 40) {
    NewGWorld(&world_, 32, MakeRect(0, 0, w, h));
    GetPort(&saved_);
    SetGWorld(world_, nullptr);
  }
  ~Canvas() {
    SetPort(saved_);
    DisposeGWorld(world_);
  }
  GWorldPtr world() { return world_; }
  const PixMap& pixels() const { return world_->pixmap; }
  uint32_t at(int x, int y) const { return world_->pixmap.at(x, y); }
  int width() const { return world_->pixmap.width; }
  int height() const { return world_->pixmap.height; }

 private:
  GWorldPtr world_ = nullptr;
  GrafPtr saved_ = nullptr;
};

// An expected picture: white where the predicate is false, colour where true.
inline PixMap Expected(int w, int h, const std::function<bool(int, int)>& in, uint32_t colour = kBlackPx,
                       uint32_t ground = kWhitePx) {
  PixMap pm;
  pm.resize(w, h, ground);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (in(x, y)) pm.row(y)[x] = colour;
  return pm;
}

// Compares pixel maps and describes the first differences.
inline ::testing::AssertionResult SamePixels(const PixMap& want, const PixMap& got) {
  if (want.width != got.width || want.height != got.height)
    return ::testing::AssertionFailure() << "size " << got.width << "x" << got.height << ", want " << want.width
                                         << "x" << want.height;
  std::ostringstream msg;
  int bad = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if (want.at(x, y) != got.at(x, y) && ++bad <= 8)
        msg << " (" << x << "," << y << "): got " << std::hex << got.at(x, y) << " want " << want.at(x, y)
            << std::dec;
  if (!bad) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " pixels differ:" << msg.str();
}

// The pixels as rows of characters: '#' for black, '.' for white, '?' else.
inline std::string Ascii(const PixMap& pm) {
  std::string s;
  for (int y = 0; y < pm.height; ++y) {
    for (int x = 0; x < pm.width; ++x) {
      uint32_t p = pm.at(x, y);
      s += p == kBlackPx ? '#' : p == kWhitePx ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

}  // namespace zolt::test
