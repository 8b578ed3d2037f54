// Turned text on the canvas. The smooth way draws the font's outlines turned
// about the anchor at any angle; the right-angle way draws the text into an
// off-screen image, turns that pixel by pixel and copies it over the canvas
// in the pen colour. TextOut offers text to the first, then the second, and
// draws it unturned when neither takes it.
#include <memory>

#include "forms/canvas.h"
#include "platform/quickdraw.h"

namespace zolt {

namespace {

struct GWorldDeleter {
  void operator()(GWorldPtr w) const { DisposeGWorld(w); }
};
using GWorldOwner = std::unique_ptr<GWorld, GWorldDeleter>;

GWorldOwner MakeWorld(int w, int h) {
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 8, MakeRect(0, 0, w, h)) != noErr) return nullptr;
  GWorldOwner owner(world);
  if (!LockPixels(GetGWorldPixMap(world))) return nullptr;
  return owner;
}

}  // namespace

bool TCanvas::RotatedTextOut(int x, int y, const AnsiString& s) {
  Operation op(*this);
  if (!op.ok()) return false;
  const ControlFontStyleRec& st = mFont.mStyle;
  // The baseline starts one font size below the anchor, along the turned
  // vertical; the colour is the font's, with no background.
  const int size = st.size > 0 ? st.size : kDefaultTextSize;
  RGBForeColor(st.foreColor);
  DrawTextRotated(DrawnText(s.c_str()), MakePoint(op.x(x), op.y(y)), mFont.Orientation, size);
  return true;
}

bool TCanvas::CrudeRotatedTextOut(int x, int y, const AnsiString& s) {
  const int32_t turn = mFont.Orientation;
  if (turn != 900 && turn != 1800 && turn != 2700) return false;
  Operation op(*this);
  if (!op.ok()) return false;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);

  // The text in black on white, with 4 to 7 pixels to spare each way.
  const TSize extent = TextExtent(s);
  const int W = (extent.width + 7) & ~3, H = (extent.height + 7) & ~3;
  GWorldOwner source = MakeWorld(W, H);
  if (!source) return false;
  SetGWorld(source.get(), nullptr);
  EraseRect(MakeRect(0, 0, W, H));
  const ControlFontStyleRec& st = mFont.mStyle;
  TextFont(st.font);
  TextSize(st.size);
  TextFace(st.style);
  TextMode(st.mode);
  FontInfo fi;
  GetFontInfo(&fi);
  zolt::MoveTo(0, fi.ascent);
  DrawText(DrawnText(s.c_str()));
  SetGWorld(port, device);

  const bool quarter = turn != 1800;
  const int TW = quarter ? H : W, TH = quarter ? W : H;
  GWorldOwner turned = MakeWorld(TW, TH);
  if (!turned) return false;
  const PixMap& from = source->pixmap;
  PixMap& to = turned->pixmap;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const uint32_t px = from.at(c, r);
      switch (turn) {
        case 900: to.row(W - 1 - c)[r] = px; break;   // reads upwards
        case 1800: to.row(H - 1 - r)[W - 1 - c] = px; break;
        default: to.row(c)[H - 1 - r] = px; break;  // reads downwards
      }
    }

  const int ax = op.x(x), ay = op.y(y);
  Rect dst;
  switch (turn) {
    case 900: dst = MakeRect(ax, ay - TH, ax + TW, ay); break;
    case 1800: dst = MakeRect(ax - TW, ay - TH, ax, ay); break;
    default: dst = MakeRect(ax - TW, ay, ax, ay + TH); break;
  }
  // Black becomes the pen colour; white leaves the canvas as it is.
  RGBForeColor(op.pen_colour);
  RGBBackColor(op.brush_colour);
  CopyBits(&to, GetPortPixMap(CurrentPort()), MakeRect(0, 0, TW, TH), dst, srcOr, nullptr);
  return true;
}

}  // namespace zolt
