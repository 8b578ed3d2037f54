// The drawing port: a pixel map of 32-bit pixels with the state drawing reads
// (origin, clip and visible regions, pen, patterns, colours, text settings),
// off-screen worlds, and the one current port that the drawing calls use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "platform/region.h"

namespace zolt {

// 16 bits per channel, as the toolbox's colours.
struct RGBColor {
  uint16_t red = 0, green = 0, blue = 0;
  friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

inline constexpr RGBColor kBlackColor{0, 0, 0};
inline constexpr RGBColor kWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};

// A pixel: 0x00RRGGBB.
inline uint32_t PixelOf(const RGBColor& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}
inline RGBColor ColorOfPixel(uint32_t p) {
  auto w = [](uint32_t b) { return uint16_t(b * 0x101); };
  return RGBColor{w((p >> 16) & 0xFF), w((p >> 8) & 0xFF), w(p & 0xFF)};
}

// An 8 x 8 one-bit pattern: eight rows top to bottom, the leftmost pixel in
// the most significant bit.
struct Pattern {
  std::array<uint8_t, 8> pat{};
  friend bool operator==(const Pattern&, const Pattern&) = default;
};

inline constexpr Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr Pattern kWhitePattern{{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr Pattern kGrayPattern{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
inline constexpr Pattern kLtGrayPattern{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
inline constexpr Pattern kDkGrayPattern{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

Pattern* GetQDGlobalsBlack(Pattern* p);
Pattern* GetQDGlobalsWhite(Pattern* p);
Pattern* GetQDGlobalsGray(Pattern* p);
Pattern* GetQDGlobalsLightGray(Pattern* p);
Pattern* GetQDGlobalsDarkGray(Pattern* p);

// Transfer modes. Source modes apply to copied pixels and text, pattern
// modes to shapes and lines; "not" forms invert the source first.
enum TransferMode : int16_t {
  srcCopy = 0, srcOr = 1, srcXor = 2, srcBic = 3,
  notSrcCopy = 4, notSrcOr = 5, notSrcXor = 6, notSrcBic = 7,
  patCopy = 8, patOr = 9, patXor = 10, patBic = 11,
  notPatCopy = 12, notPatOr = 13, notPatXor = 14, notPatBic = 15,
  // Copies: source pixels of the background colour leave the destination.
  transparentMode = 36,
};

// Text face bits.
enum StyleBits : int16_t {
  normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 16, condense = 32, extend = 64,
};

// The colours of the classic eight-colour calls (ForeColor, BackColor).
enum ClassicColor : int32_t {
  blackColor = 33, whiteColor = 30, redColor = 205, greenColor = 341,
  blueColor = 409, cyanColor = 273, magentaColor = 137, yellowColor = 69,
};

class GrafPort;

// Pixels with the local coordinates of their top-left pixel (bounds).
struct PixMap {
  std::vector<uint32_t> pixels;
  int32_t width = 0, height = 0;
  Rect bounds;
  GrafPort* port = nullptr;  // the port whose pixels these are, if any
  uint32_t* row(int32_t y) { return pixels.data() + std::size_t(y) * width; }
  const uint32_t* row(int32_t y) const { return pixels.data() + std::size_t(y) * width; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[std::size_t(y) * width + x]; }
  void resize(int32_t w, int32_t h, uint32_t fill = 0xFFFFFF);
};
using PixMapHandle = PixMap*;

// A colour pattern: a tile of pixels repeated from the local origin.
struct PixPat {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
using PixPatHandle = PixPat*;

PixPatHandle NewPixPat();
void DisposePixPat(PixPatHandle pp);
// Copies the top-left tileWidth x tileHeight pixels of a pixel map.
void CopyPixMapToPixPat(const PixMap& src, int tileWidth, int tileHeight, PixPatHandle dst);

struct PenState {
  Point pnLoc;
  Point pnSize{1, 1};
  int16_t pnMode = patCopy;
  Pattern pnPat = kBlackPattern;
  friend bool operator==(const PenState&, const PenState&) = default;
};

struct Picture;
class PictureRecorder;
class PortTextSink;
class RegionRecorder;
struct Polygon;
class HostWindow;

class GrafPort {
 public:
  GrafPort(int width, int height);
  GrafPort(const GrafPort&) = delete;
  GrafPort& operator=(const GrafPort&) = delete;
  virtual ~GrafPort();

  // Resizes the pixel map, keeping the pixels that still fit; the visible
  // region becomes the new port rectangle.
  void resize(int width, int height, uint32_t fill = 0xFFFFFF);
  // Local coordinates to pixel-map coordinates.
  int32_t pixel_x(int32_t x) const { return x - portRect.left; }
  int32_t pixel_y(int32_t y) const { return y - portRect.top; }
  // Marks pixels (pixel-map coordinates) as changed since the last flush.
  void mark_dirty(const IRect& r);
  IRect take_dirty();

  PixMap pixmap;
  Rect portRect;
  Region clipRgn;
  Region visRgn;
  PenState pen;
  int16_t pnVis = 0;
  Pattern bkPat = kWhitePattern;
  Pattern fillPat = kBlackPattern;
  RGBColor rgbFgColor = kBlackColor;
  RGBColor rgbBkColor = kWhiteColor;
  int16_t txFont = 0, txFace = 0, txMode = srcOr, txSize = 0;
  // Set by SetHiliteModeOn: the next inversion highlights instead.
  bool hiliteMode = false;
  // Recording: a picture, a region or a polygon being defined on this port.
  PictureRecorder* picSave = nullptr;
  RegionRecorder* rgnSave = nullptr;
  Polygon* polySave = nullptr;
  // A print page keeps its upright text as text, for the job to draw in
  // the page's PDF from the font's outlines rather than as pixels.
  PortTextSink* textSave = nullptr;
  // The window whose content this port is, or null.
  HostWindow* window = nullptr;

 private:
  IRect dirty_;
};

using GrafPtr = GrafPort*;
using CGrafPtr = GrafPort*;
using GDHandle = void*;

// An off-screen world: a port of its own with pixels of 32 bits.
class GWorld : public GrafPort {
 public:
  explicit GWorld(const Rect& bounds);
};
using GWorldPtr = GWorld*;

using OSErr = int16_t;
inline constexpr OSErr noErr = 0;
inline constexpr OSErr paramErr = -50;
inline constexpr OSErr memFullErr = -108;

// Current port.
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
GrafPtr CurrentPort();
void GetGWorld(CGrafPtr* port, GDHandle* device);
void SetGWorld(CGrafPtr port, GDHandle device);

// Keeps the current port and device while it lives and puts them back when
// it goes; given a port, makes that one current meanwhile.
class StGWorldSaver {
 public:
  StGWorldSaver() { GetGWorld(&port_, &device_); }
  explicit StGWorldSaver(CGrafPtr port) : StGWorldSaver() { SetGWorld(port, nullptr); }
  StGWorldSaver(const StGWorldSaver&) = delete;
  StGWorldSaver& operator=(const StGWorldSaver&) = delete;
  ~StGWorldSaver() { SetGWorld(port_, device_); }

 private:
  CGrafPtr port_ = nullptr;
  GDHandle device_ = nullptr;
};

// Off-screen worlds. The depth is accepted for the callers' sake; pixels are
// always 32 bits. A world of more than kMaxGWorldPixels pixels, or one that
// cannot be allocated, is refused with memFullErr (the old one stays).
inline constexpr int64_t kMaxGWorldPixels = int64_t(1) << 26;
OSErr NewGWorld(GWorldPtr* out, int16_t depth, const Rect& bounds);
// Rebuilds the world at new bounds; the old pixels are kept where they fit.
OSErr UpdateGWorld(GWorldPtr* world, int16_t depth, const Rect& bounds);
void DisposeGWorld(GWorldPtr world);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
PixMapHandle GetPortPixMap(CGrafPtr port);
bool LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
uint32_t* GetPixBaseAddr(PixMapHandle pm);
int32_t GetPixRowBytes(PixMapHandle pm);
Rect* GetPortBounds(CGrafPtr port, Rect* out);

// Port state.
void SetOrigin(int h, int v);
void GetClip(RgnHandle rgn);
void SetClip(RgnHandle rgn);
void ClipRect(const Rect& r);
void GetPenState(PenState* ps);
void SetPenState(const PenState& ps);
void PenNormal();
void PenSize(int width, int height);
void PenMode(int mode);
void PenPat(const Pattern& pat);
void BackPat(const Pattern& pat);
void HidePen();
void ShowPen();
void GetPen(Point* pt);
void RGBForeColor(const RGBColor& c);
void RGBBackColor(const RGBColor& c);
void GetForeColor(RGBColor* c);
void GetBackColor(RGBColor* c);
void ForeColor(int32_t classic);
void BackColor(int32_t classic);
void TextFont(int16_t font);
void TextFace(int16_t face);
void TextMode(int16_t mode);
void TextSize(int16_t size);

// Local and global coordinates of the current port (global = the port's
// pixel map for off-screen ports, the screen for windows).
void LocalToGlobal(Point* p);
void GlobalToLocal(Point* p);

}  // namespace zolt
