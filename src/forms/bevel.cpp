// Bevels, shapes and colour buttons: properties and drawing.
#include "forms/bevel.h"

#include "platform/drawing.h"
#include "platform/stream.h"
#include "platform/views.h"

namespace zolt {

namespace {

// Draws three small pane controls and passes their events on. TBevel turns a shape and a style
// into lines or rectangles in two colours, TShape leaves its picture to the paint handler, and
// MColourButton fills a swatch and answers the mouse and the keyboard. The Draw methods of the
// first two run LPane::Draw before EvtPaint, so a handler paints over what is already there. The
// bevel's setters only store a value and ask for a refresh; DrawSelf reads it at the next drawing.
constexpr RGBColor kBevelGrey{32768, 32768, 32768};

SPaneInfo bevel_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TBevel::TBevel(TComponent* owner) : LPane(bevel_pane()), TWinControl(this, owner) {}

TBevel::TBevel(LStream* stream) : LPane(stream), TWinControl(stream, this) {
  mShape = stream->ReadInt16();
  // The stream numbers the styles the other way round from mStyle: a stored 1 becomes 0 (lowered),
  // and a stored 0 or 2 becomes 1 (raised).
  mStyle = stream->ReadInt16() == 1 ? 0 : 1;
}

int TBevel::SetProperty_Shape(int shape) {
  if (int(mShape) != shape) {
    mShape = int16_t(shape);
    // A new shape may leave pixels of the old one uncovered, and DrawSelf erases nothing, so the
    // enclosing view is redrawn as well. A style change recolours the same pixels, so there the
    // bevel's own refresh is enough.
    if (LView* super = GetSuperView()) super->Refresh();
  }
  return mShape;
}

int TBevel::SetProperty_Style(int style) {
  if (int(mStyle) != style) {
    mStyle = int16_t(style);
    Refresh();
  }
  return mStyle;
}

void TBevel::Draw(RgnHandle region) {
  LPane::Draw(region);
  EvtPaint();
}

void TBevel::DrawSelf() {
  const RGBColor first = mStyle == 1 ? kWhiteColor : kBevelGrey;
  const RGBColor second = mStyle == 1 ? kBevelGrey : kWhiteColor;
  Rect f;
  CalcLocalFrameRect(f);
  // The last pixel row and column.
  const int t = f.top, l = f.left, b = f.bottom - 1, r = f.right - 1;
  PenNormal();
  switch (mShape) {
    case bsBox:
      RGBForeColor(first);
      MoveTo(l, b);
      LineTo(l, t);
      LineTo(r, t);
      // The pen is still at the top right corner, so this half goes on from there. Both corners
      // where the colours meet end in the second colour, because it is drawn later.
      RGBForeColor(second);
      LineTo(r, b);
      LineTo(l, b);
      break;
    case bsFrame:
      RGBForeColor(first);
      FrameRect(MakeRect(l, t, r - 1, b - 1));
      RGBForeColor(second);
      FrameRect(MakeRect(l + 1, t + 1, r, b));
      break;
    case bsTopLine:
      RGBForeColor(first);
      MoveTo(l, t);
      LineTo(r, t);
      RGBForeColor(second);
      MoveTo(l, t + 1);
      LineTo(r, t + 1);
      break;
    case bsBottomLine:
      RGBForeColor(first);
      MoveTo(l, b - 1);
      LineTo(r, b - 1);
      RGBForeColor(second);
      MoveTo(l, b);
      LineTo(r, b);
      break;
    case bsLeftLine:
      RGBForeColor(first);
      MoveTo(l, t);
      LineTo(l, b);
      RGBForeColor(second);
      MoveTo(l + 1, t);
      LineTo(l + 1, b);
      break;
    case bsRightLine:
      RGBForeColor(first);
      MoveTo(r - 1, t);
      LineTo(r - 1, b);
      RGBForeColor(second);
      MoveTo(r, t);
      LineTo(r, b);
      break;
    default: break;
  }
  RGBForeColor(kBlackColor);
}

TShape::TShape(TComponent* owner) : LPane(SPaneInfo{}), TWinControl(this, owner) {
  ResizeFrameTo(65, 65, false);
  SetFrameBinding(SBooleanRect{true, true, false, false});
}

TShape::TShape(LStream* stream) : LPane(stream), TWinControl(stream, this) {}

void TShape::Draw(RgnHandle region) {
  LPane::Draw(region);
  EvtPaint();
}

MColourButton::MColourButton(LStream* stream)
    : LPane(stream), TWinControl(stream, this), CKeyFocus(LCommander::GetDefaultCommander()) {}

void MColourButton::DrawSelf() {
  Rect f;
  CalcLocalFrameRect(f);
  const int t = f.top, l = f.left, b = f.bottom, r = f.right;
  RGBForeColor(mColour);
  PaintRect(f);
  ForeColor(whiteColor);
  MoveTo(l, b);
  LineTo(l, t);
  LineTo(r - 1, t);
  RGBForeColor(kBevelGrey);
  LineTo(r - 1, b - 1);
  LineTo(l, b - 1);
  if (IsTarget() && IsActive()) {
    // The ring, and white inside it: seen on a swatch of any colour.
    DrawFocusRing(0);
    InsetRect(&f, 2, 2);
    ForeColor(whiteColor);
    FrameRect(f);
  }
  RGBForeColor(kBlackColor);
}

void MColourButton::EventMouseUp(const EventRecord& e) {
  if (IsEnabled()) EvtClick(e);
}

// Goes through the mouse-up path so that the enabled check there covers the keyboard too.
void MColourButton::ClickByKey(const EventRecord& e) { EventMouseUp(e); }

}  // namespace zolt
