// Ports, off-screen worlds, the current port and the port-state calls.
#include "platform/port.h"

#include <algorithm>
#include <new>

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/picture.h"

namespace zolt {

namespace {

// Set by SetPort and SetGWorld, and not owned here. The state calls below use it without a check,
// so a port must be current before they run. The destructor of the port it points to sets it back
// to null.
GrafPtr gCurrentPort = nullptr;

// The clip of a new port: nearly the full 16-bit coordinate range, so it limits nothing until
// SetClip or ClipRect narrows it.
const IRect kWideOpen{-32768, -32768, 32767, 32767};

// Values without a case of their own come out black.
RGBColor classic_rgb(int32_t c) {
  switch (c) {
    case whiteColor: return kWhiteColor;
    case redColor: return RGBColor{0xDD6B, 0x08C2, 0x06A2};
    case greenColor: return RGBColor{0x0000, 0x8000, 0x11B0};
    case blueColor: return RGBColor{0x0000, 0x0000, 0xD400};
    case cyanColor: return RGBColor{0x0241, 0xAB54, 0xEAFF};
    case magentaColor: return RGBColor{0xF2D7, 0x0856, 0x84EC};
    case yellowColor: return RGBColor{0xFC00, 0xF37D, 0x052F};
    default: return kBlackColor;
  }
}

}  // namespace

// Each of these fills the caller's pattern and returns the same pointer, so the call can stand
// inside an expression.
Pattern* GetQDGlobalsBlack(Pattern* p) { return &(*p = kBlackPattern); }
Pattern* GetQDGlobalsWhite(Pattern* p) { return &(*p = kWhitePattern); }
Pattern* GetQDGlobalsGray(Pattern* p) { return &(*p = kGrayPattern); }
Pattern* GetQDGlobalsLightGray(Pattern* p) { return &(*p = kLtGrayPattern); }
Pattern* GetQDGlobalsDarkGray(Pattern* p) { return &(*p = kDkGrayPattern); }

// Keeps the overlap at the top left and gives the rest `fill`: from 4x3 to 2x5, two pixels of each
// of three rows are copied and rows 3 and 4 are all fill. Negative sizes become 0. `bounds` is
// left to the caller, and addresses taken from GetPixBaseAddr before the call no longer hold.
void PixMap::resize(int32_t w, int32_t h, uint32_t fill) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::vector<uint32_t> n(std::size_t(w) * h, fill);
  for (int32_t y = 0; y < std::min(h, height); ++y)
    std::copy_n(row(y), std::min(w, width), n.data() + std::size_t(y) * w);
  // Members change only once the new buffer is complete, so a failed allocation leaves the map as
  // it was; UpdateGWorld relies on this.
  pixels = std::move(n);
  width = w;
  height = h;
}

PixPatHandle NewPixPat() { return new PixPat(); }
void DisposePixPat(PixPatHandle pp) { delete pp; }

// Takes the top left corner of the source, cut to its size: a 16x16 tile asked of a 10x20 map
// becomes 10x16.
void CopyPixMapToPixPat(const PixMap& src, int tileWidth, int tileHeight, PixPatHandle dst) {
  dst->width = std::clamp(tileWidth, 0, src.width);
  dst->height = std::clamp(tileHeight, 0, src.height);
  dst->pixels.resize(std::size_t(dst->width) * dst->height);
  for (int32_t y = 0; y < dst->height; ++y)
    std::copy_n(src.row(y), dst->width, dst->pixels.data() + std::size_t(y) * dst->width);
}

GrafPort::GrafPort(int width, int height) {
  portRect = MakeRect(0, 0, width, height);
  pixmap.resize(width, height);
  pixmap.bounds = portRect;
  pixmap.port = this;
  clipRgn = Region::FromRect(kWideOpen);
  visRgn = Region::FromRect(portRect);
}

// The port owns its saved region and picture, so both go with it.
GrafPort::~GrafPort() {
  delete rgnSave;
  delete picSave;
  if (gCurrentPort == this) gCurrentPort = nullptr;
}

// The origin stays where SetOrigin put it: with left at 10, a width of 100 gives a right edge of
// 110. The dirty rectangle counts from 0, 0 whatever the origin.
void GrafPort::resize(int width, int height, uint32_t fill) {
  pixmap.resize(width, height, fill);
  portRect = MakeRect(portRect.left, portRect.top, portRect.left + width, portRect.top + height);
  pixmap.bounds = portRect;
  visRgn = Region::FromRect(portRect);
  mark_dirty(IRect{0, 0, width, height});
}

// Keeps one bounding rectangle, not a list: 0,0,10,10 joined with 50,50,60,60 gives 0,0,60,60. An
// empty `dirty_` is replaced, so its own coordinates never widen the result.
void GrafPort::mark_dirty(const IRect& r) {
  if (r.empty()) return;
  if (dirty_.empty()) {
    dirty_ = r;
  } else {
    dirty_ = IRect{std::min(dirty_.left, r.left), std::min(dirty_.top, r.top), std::max(dirty_.right, r.right),
                   std::max(dirty_.bottom, r.bottom)};
  }
}

// Hands the area over and empties it, so the next call reports only what was marked since.
IRect GrafPort::take_dirty() {
  IRect d = dirty_;
  dirty_ = IRect{};
  return d;
}

// The base sizes the pixels from 0, 0; the body then moves the coordinates to `bounds`. With left
// 100 and right 300, the map is 200 wide and its first column is h = 100.
GWorld::GWorld(const Rect& bounds) : GrafPort(RectWidth(bounds), RectHeight(bounds)) {
  portRect = bounds;
  pixmap.bounds = bounds;
  visRgn = Region::FromRect(bounds);
}

void GetPort(GrafPtr* port) { *port = gCurrentPort; }
void SetPort(GrafPtr port) { gCurrentPort = port; }
GrafPtr CurrentPort() { return gCurrentPort; }
void GetGWorld(CGrafPtr* port, GDHandle* device) {
  *port = gCurrentPort;
  if (device) *device = nullptr;
}
void SetGWorld(CGrafPtr port, GDHandle) { gCurrentPort = port; }

OSErr NewGWorld(GWorldPtr* out, int16_t, const Rect& bounds) {
  *out = nullptr;
  if (RectWidth(bounds) < 0 || RectHeight(bounds) < 0) return paramErr;
  // Multiplied in 64 bits, so that a large width and height cannot overflow before the comparison.
  if (int64_t(RectWidth(bounds)) * RectHeight(bounds) > kMaxGWorldPixels) return memFullErr;
  try {
    *out = new GWorld(bounds);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

// Resizes in place, so the caller's pointer stays good. Old pixels are kept by their place in the
// map, not by coordinate, even when `bounds` has a new origin.
OSErr UpdateGWorld(GWorldPtr* world, int16_t, const Rect& bounds) {
  if (!*world) return paramErr;
  if (RectWidth(bounds) < 0 || RectHeight(bounds) < 0) return paramErr;
  if (int64_t(RectWidth(bounds)) * RectHeight(bounds) > kMaxGWorldPixels) return memFullErr;
  GWorld& w = **world;
  try {
    w.pixmap.resize(RectWidth(bounds), RectHeight(bounds));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  // Changed only after the resize has succeeded, so a memFullErr leaves the world's old size and
  // coordinates in agreement.
  w.portRect = bounds;
  w.pixmap.bounds = bounds;
  w.visRgn = Region::FromRect(bounds);
  return noErr;
}

void DisposeGWorld(GWorldPtr world) { delete world; }
PixMapHandle GetGWorldPixMap(GWorldPtr world) { return &world->pixmap; }
PixMapHandle GetPortPixMap(CGrafPtr port) { return &port->pixmap; }
// Pixels stay put until a resize, so locking only tests for null and unlocking has nothing to
// undo.
bool LockPixels(PixMapHandle pm) { return pm != nullptr; }
void UnlockPixels(PixMapHandle) {}
uint32_t* GetPixBaseAddr(PixMapHandle pm) { return pm->pixels.data(); }
// Rows are packed at 4 bytes a pixel, without padding: a width of 100 gives 400.
int32_t GetPixRowBytes(PixMapHandle pm) { return pm->width * 4; }
Rect* GetPortBounds(CGrafPtr port, Rect* out) { return &(*out = port->portRect); }

// Renames coordinates without moving pixels. The visible region shifts along, but `clipRgn` keeps
// its numbers and so covers other pixels afterwards.
void SetOrigin(int h, int v) {
  GrafPort& p = *gCurrentPort;
  int dh = h - p.portRect.left, dv = v - p.portRect.top;
  OffsetRect(&p.portRect, dh, dv);
  p.pixmap.bounds = p.portRect;
  p.visRgn.offset(dh, dv);
}

void GetClip(RgnHandle rgn) { *rgn = gCurrentPort->clipRgn; }
void SetClip(RgnHandle rgn) { gCurrentPort->clipRgn = *rgn; }
void ClipRect(const Rect& r) { gCurrentPort->clipRgn = Region::FromRect(r); }

// The pen's location travels with this state; `pnVis` lies outside it and is not saved or
// restored.
void GetPenState(PenState* ps) { *ps = gCurrentPort->pen; }
void SetPenState(const PenState& ps) { gCurrentPort->pen = ps; }
// The pen's location and `pnVis` stay as they are.
void PenNormal() {
  PenState& pen = gCurrentPort->pen;
  pen.pnSize = MakePoint(1, 1);
  pen.pnMode = patCopy;
  pen.pnPat = kBlackPattern;
}
void PenSize(int width, int height) { gCurrentPort->pen.pnSize = MakePoint(width, height); }
void PenMode(int mode) { gCurrentPort->pen.pnMode = int16_t(mode); }
void PenPat(const Pattern& pat) { gCurrentPort->pen.pnPat = pat; }
void BackPat(const Pattern& pat) { gCurrentPort->bkPat = pat; }
// A counter, not a flag, so hiding can nest; each HidePen needs its own ShowPen.
void HidePen() { --gCurrentPort->pnVis; }
void ShowPen() { ++gCurrentPort->pnVis; }
void GetPen(Point* pt) { *pt = gCurrentPort->pen.pnLoc; }
void RGBForeColor(const RGBColor& c) { gCurrentPort->rgbFgColor = c; }
void RGBBackColor(const RGBColor& c) { gCurrentPort->rgbBkColor = c; }
void GetForeColor(RGBColor* c) { *c = gCurrentPort->rgbFgColor; }
void GetBackColor(RGBColor* c) { *c = gCurrentPort->rgbBkColor; }
void ForeColor(int32_t classic) { gCurrentPort->rgbFgColor = classic_rgb(classic); }
void BackColor(int32_t classic) { gCurrentPort->rgbBkColor = classic_rgb(classic); }
void TextFont(int16_t font) { gCurrentPort->txFont = font; }
void TextFace(int16_t face) { gCurrentPort->txFace = face; }
void TextMode(int16_t mode) { gCurrentPort->txMode = mode; }
void TextSize(int16_t size) { gCurrentPort->txSize = size; }

// Goes through the offset from the port's top left: h = 15 with left at 10 and a window origin of
// 200 gives 205. Without a window the origin is 0, 0.
void LocalToGlobal(Point* p) {
  GrafPort& port = *gCurrentPort;
  Point o = port.window ? port.window->global_origin() : Point{};
  *p = MakePoint(p->h - port.portRect.left + o.h, p->v - port.portRect.top + o.v);
}

// The inverse of LocalToGlobal under the same port and origin: 205 - 200 + 10 gives 15 again.
void GlobalToLocal(Point* p) {
  GrafPort& port = *gCurrentPort;
  Point o = port.window ? port.window->global_origin() : Point{};
  *p = MakePoint(p->h - o.h + port.portRect.left, p->v - o.v + port.portRect.top);
}

}  // namespace zolt
