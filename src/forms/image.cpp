// TImage: the alert icons, drawn with the port's shapes.
#include "forms/image.h"

#include "platform/drawing.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace zolt {

namespace {

constexpr int16_t kIconSize = 32;

SPaneInfo image_pane() {
  SPaneInfo p;
  p.width = kIconSize;
  p.height = kIconSize;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

// A mark drawn in the middle of the icon, in white.
void draw_mark(const Rect& r, std::string_view mark) {
  TextFont(systemFont);
  TextSize(20);
  TextFace(1);
  TextMode(srcOr);
  FontInfo fi;
  GetFontInfo(&fi);
  RGBForeColor(kWhiteColor);
  MoveTo(r.left + (RectWidth(r) - TextWidth(mark)) / 2, r.top + (RectHeight(r) + fi.ascent - fi.descent) / 2 + 1);
  DrawText(mark);
  TextFace(0);
}

}  // namespace

TImage::TImage(TComponent* owner) : LPane(image_pane()), TControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

TImage::TImage(LStream* stream) : LPane(stream), TControl(this, nullptr) {
  stream->ReadInt16();
  mMacObject = static_cast<LPane*>(this);
}

void TImage::SetIconID(int16_t id) {
  if (id == mIconID) return;
  mIconID = id;
  ResizeFrameTo(kIconSize, kIconSize, true);
  Refresh();
}

void TImage::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  r = MakeRect(r.left, r.top, r.left + kIconSize, r.top + kIconSize);
  switch (mIconID) {
    case 0:  // stop: a red disc with a bar
      RGBForeColor(RGBColor{0xC000, 0x1800, 0x1800});
      PaintOval(r);
      RGBForeColor(kWhiteColor);
      PaintRect(MakeRect(r.left + 7, r.top + 13, r.right - 7, r.bottom - 13));
      break;
    case 1:  // note: a blue disc with an i
      RGBForeColor(RGBColor{0x2000, 0x5000, 0xB000});
      PaintOval(r);
      draw_mark(r, "i");
      break;
    case 2: {  // caution: a yellow triangle with a !
      RGBForeColor(RGBColor{0xE800, 0xB000, 0x0000});
      PolyHandle p = OpenPoly();
      MoveTo(r.left + kIconSize / 2, r.top + 1);
      LineTo(r.right - 1, r.bottom - 2);
      LineTo(r.left, r.bottom - 2);
      LineTo(r.left + kIconSize / 2, r.top + 1);
      ClosePoly();
      PaintPoly(p);
      KillPoly(p);
      draw_mark(MakeRect(r.left, r.top + 6, r.right, r.bottom), "!");
      break;
    }
    case 3:  // question: a green disc with a ?
      RGBForeColor(RGBColor{0x1800, 0x9000, 0x3000});
      PaintOval(r);
      draw_mark(r, "?");
      break;
    default: break;
  }
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
