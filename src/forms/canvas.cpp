// The canvas: binding, the state bracket of every operation, the fill and
// outline rules, lines, shapes, polygons, text and copied graphics.
#include "forms/canvas.h"

#include <cstring>
#include <string_view>

#include "forms/colour.h"
#include "forms/graphic.h"
#include "platform/quickdraw.h"
#include "platform/text_traits.h"

namespace zolt {

namespace {

// Draws lines, shapes, text and graphics on the pane of a control or the page of a printer. A
// drawing method opens an Operation, which saves the current port, makes the canvas's port current
// and loads the canvas's pen, font, colours and clip into it; its destructor reads them back and
// restores the old port. Between operations the canvas therefore carries its own state, such as
// the pen position that the next LineTo starts from. The saved port sits in the single mSaved, so
// a second Operation must not be opened on the same canvas while one is open.
const IRect kWideOpen{-32768, -32768, 32767, 32767};

}  // namespace

// The length is cut to 16 signed bits: a text of 40000 bytes comes out negative and yields
// nothing, one of 70000 yields its first 4464 bytes. Measuring and drawing both go through here,
// so they agree on the text. The view points into the caller's string.
std::string_view TCanvas::DrawnText(const char* s) {
  if (!s) return {};
  const int16_t n = int16_t(std::strlen(s));
  return n > 0 ? std::string_view(s, std::size_t(n)) : std::string_view();
}

Shape TCanvas::RectShape(ShapeKind kind, const Rect& r, int a, int b) {
  Shape s;
  s.kind = kind;
  s.rect = r;
  s.a = int16_t(a);
  s.b = int16_t(b);
  return s;
}

// --- Binding and lifetime -----------------------------------------------------

TCanvas::TCanvas() : Pen(std::make_unique<TPen>()), Brush(std::make_unique<TBrush>()) { init_font(); }

// The copy gets a pen and a brush of its own but is bound to the same control or printer. The clip
// is not copied, so the copy starts with the wide-open one.
TCanvas::TCanvas(TCanvas* src)
    : Pen(std::make_unique<TPen>(src->Pen.get())),
      Brush(std::make_unique<TBrush>(src->Brush.get())),
      mPenX(src->mPenX),
      mPenY(src->mPenY),
      mControl(src->mControl),
      mPrinter(src->mPrinter),
      mForeColour(src->mForeColour),
      mBackColour(src->mBackColour) {
  init_font();
  mFont.Assign(&src->mFont);
}

TCanvas::~TCanvas() = default;

void TCanvas::init_font() {
  ControlFontStyleRec& st = mFont.mStyle;
  st.flags = 0;
  st.font = 0;
  st.size = 0;
  st.style = 0;
  st.mode = srcOr;
}

// Unbinds the canvas and resets its font, pen position, colours and clip. Pen and Brush keep their
// settings.
void TCanvas::InitCanvas() {
  mControl = nullptr;
  mPrinter = nullptr;
  init_font();
  mPenX = mPenY = 0;
  mForeColour = kBlackColor;
  mBackColour = kWhiteColor;
  mClipRgn.reset();
  mSaved.clip = Region();
}

// A control takes precedence over a printer, as in SetCanvasPort. With neither, r is left as it
// was.
void TCanvas::GetLocalCanvasRect(Rect& r) {
  if (mControl) {
    mControl->GetLocalCanvasRect(r);
  } else if (mPrinter) {
    r = MakeRect(0, 0, mPrinter->GetProperty_PageWidth(), mPrinter->GetProperty_PageHeight());
  }
}

bool TCanvas::SetCanvasPort() {
  if (mControl) {
    LPane* pane = mControl->GetPaneObject();
    return pane && pane->FocusDraw();
  }
  if (mPrinter) return mPrinter->SetPort();
  return false;
}

// Operations load mForeColour into the port, so a new font colour has to reach it as well.
void TCanvas::FontColourChanged() { mForeColour = mFont.mStyle.foreColor; }

// Takes font, size, style and mode from the record; the font's colour stays.
void TCanvas::SetTextTraits(int16_t id) {
  TextTraitsRecord rec;
  UTextTraits::LoadTextTraits(rec, id);
  ControlFontStyleRec& st = mFont.mStyle;
  st.font = rec.fontNumber;
  st.size = rec.size;
  st.style = rec.style;
  st.mode = rec.mode;
}

// --- The state bracket ----------------------------------------------------------

bool TCanvas::SetGraphicsState(RGBColor* penColour, RGBColor* brushColour) {
  if (mControl) {
    LPane* pane = mControl->GetPaneObject();
    // Nothing has been saved or switched yet, so a hidden pane needs no clean-up.
    if (!pane || !pane->IsVisible()) return false;
  }
  // Saves the port that is current now, which may be the very one the canvas is about to use.
  GetGWorld(&mSaved.port, &mSaved.device);
  mSaved.have_port_state = mSaved.port != nullptr;
  if (GrafPtr p = mSaved.port) {
    mSaved.clip = p->clipRgn;
    mSaved.font = p->txFont;
    mSaved.size = p->txSize;
    mSaved.face = p->txFace;
    mSaved.mode = p->txMode;
    mSaved.pen = p->pen;
    mSaved.fore = p->rgbFgColor;
    mSaved.back = p->rgbBkColor;
  }
  // A surface that could not be made current leaves the port as it was.
  if (!SetCanvasPort() || !CurrentPort()) {
    // SetCanvasPort may have switched ports before it failed. RestoreGraphicsState will not run
    // after a false result, so the old port is put back here.
    SetGWorld(mSaved.port, mSaved.device);
    return false;
  }
  if (!mClipRgn) mClipRgn = Region::FromRect(kWideOpen);
  SetClip(&*mClipRgn);
  const ControlFontStyleRec& st = mFont.mStyle;
  TextFont(st.font);
  TextSize(st.size);
  TextFace(st.style);
  TextMode(st.mode);
  PenState ps;
  // Puts the pen where the last operation left it, which lets separate LineTo calls join up.
  ps.pnLoc = MakePoint(mPenX, mPenY);
  ps.pnSize = MakePoint(Pen->mWidthH, Pen->mWidthV);
  ps.pnMode = Pen->mTransferMode;
  ps.pnPat = Pen->mPattern;
  SetPenState(ps);
  RGBForeColor(mForeColour);
  RGBBackColor(mBackColour);
  switch (Pen->mMode) {
    // The black and white modes override the colours of both pen and brush, so outline and fill
    // come out alike.
    case pmBlack: *penColour = *brushColour = kBlackColor; break;
    case pmWhite: *penColour = *brushColour = kWhiteColor; break;
    default:
      ConvertToMacColour(Pen->Color, *penColour);
      ConvertToMacColour(Brush->Color, *brushColour);
      break;
  }
  return true;
}

// Works in two halves whose order matters: the port's state is first read back into the canvas,
// while the canvas's port is still current, and then the old port is restored. Whatever an
// operation leaves in the port becomes the canvas's state, so temporary changes must be undone
// before this runs.
void TCanvas::RestoreGraphicsState() {
  if (GrafPtr p = CurrentPort()) {
    if (mClipRgn) *mClipRgn = p->clipRgn;
    ControlFontStyleRec& st = mFont.mStyle;
    st.font = p->txFont;
    st.size = p->txSize;
    st.style = p->txFace;
    st.mode = p->txMode;
    mForeColour = p->rgbFgColor;
    mBackColour = p->rgbBkColor;
    Pen->mWidthH = p->pen.pnSize.h;
    Pen->mWidthV = p->pen.pnSize.v;
    Pen->mTransferMode = p->pen.pnMode;
    Pen->mPattern = p->pen.pnPat;
    mPenX = p->pen.pnLoc.h;
    mPenY = p->pen.pnLoc.v;
  }
  // Matches SetCanvasPort, which sets the printer's port only when there is no control.
  if (mPrinter && !mControl) mPrinter->UnsetPort();
  SetGWorld(mSaved.port, mSaved.device);
  // The port was switched without the view system, so its record of the focused view no longer
  // holds; clearing it makes the next FocusDraw set the port up afresh.
  LView::OutOfFocus(nullptr);
  if (mSaved.have_port_state) {
    GrafPtr p = mSaved.port;
    p->clipRgn = mSaved.clip;
    p->txFont = mSaved.font;
    p->txSize = mSaved.size;
    p->txFace = mSaved.face;
    p->txMode = mSaved.mode;
    p->pen = mSaved.pen;
    p->rgbFgColor = mSaved.fore;
    p->rgbBkColor = mSaved.back;
  }
  mSaved.have_port_state = false;
}

TCanvas::Operation::Operation(TCanvas& canvas) : canvas_(canvas), ok_(false), rect_{} {
  ok_ = canvas_.SetGraphicsState(&pen_colour, &brush_colour);
  if (!ok_) return;
  canvas_.GetLocalCanvasRect(rect_);
  // Replaces the clip just loaded, so a narrower one left by an earlier TextRect does not limit
  // this operation.
  ClipRect(rect_);
}

TCanvas::Operation::~Operation() {
  // Also runs when an exception leaves the operation, such as the one for a hatch pattern that
  // cannot be loaded.
  if (ok_) canvas_.RestoreGraphicsState();
}

// --- Fill and outline ----------------------------------------------------------

bool TCanvas::OutlineDrawn() const { return Pen->mStyle != psClear && Pen->mMode != pmNop; }

void TCanvas::FillShape(const Shape& shape, const Operation& op) {
  // A bitmap comes before style, colour and pen mode. If it gives no pattern, nothing is filled.
  if (Brush->Bitmap) {
    if (PixPatHandle tile = Brush->Bitmap->GetPixPatHandle()) zolt::DrawShape(shape, Verb::kFillC, nullptr, tile);
    return;
  }
  if (Brush->GetProperty_Style() == bsClear || Pen->mMode == pmNop) return;
  const Pattern* pattern = Brush->GetStylePattern();
  if (!pattern) return;
  // The fill borrows the port's pen. Without putting pattern and mode back, the outline that
  // follows would be drawn in the fill's pattern, and RestoreGraphicsState would store that
  // pattern in Pen.
  PenState pen;
  GetPenState(&pen);
  RGBForeColor(op.brush_colour);
  PenPat(*pattern);
  PenMode(Pen->mTransferMode);
  zolt::DrawShape(shape, Verb::kPaint, nullptr, nullptr);
  PenPat(pen.pnPat);
  PenMode(pen.pnMode);
}

void TCanvas::FrameShape(const Shape& shape, const Operation& op) {
  if (!OutlineDrawn()) return;
  RGBForeColor(op.pen_colour);
  RGBBackColor(op.brush_colour);
  zolt::DrawShape(shape, Verb::kFrame, nullptr, nullptr);
}

void TCanvas::FillAndFrame(const Shape& shape, const Operation& op) {
  // The fill comes first so that the outline lies on top of it.
  FillShape(shape, op);
  FrameShape(shape, op);
}

// --- Lines and shapes ----------------------------------------------------------

void TCanvas::MoveTo(int x, int y) {
  Operation op(*this);
  if (!op.ok()) return;
  zolt::MoveTo(op.x(x), op.y(y));
}

void TCanvas::LineTo(int x, int y) {
  Operation op(*this);
  if (!op.ok()) return;
  Point from;
  GetPen(&from);
  const int16_t tx = op.x(x), ty = op.y(y);
  // The line stops one pixel short of the point.
  int ex = tx, ey = ty;
  // The platform's LineTo paints both end points. From (10, 10) to (20, 10) it is sent to 19, so
  // pixels 10 to 19 are painted and a following line starts at 20 without painting a pixel twice.
  // An axis without movement is left alone.
  if (tx > from.h) ex = tx - 1;
  if (tx < from.h) ex = tx + 1;
  if (ty > from.v) ey = ty - 1;
  if (ty < from.v) ey = ty + 1;
  if (OutlineDrawn()) {
    RGBForeColor(op.pen_colour);
    RGBBackColor(op.brush_colour);
    zolt::LineTo(ex, ey);
  }
  // The pen ends on the full point, even when no outline is drawn, so the next line starts there.
  zolt::MoveTo(tx, ty);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Operation op(*this);
  if (!op.ok()) return;
  FillAndFrame(RectShape(ShapeKind::kRect, MakeRect(op.x(x1), op.y(y1), op.x(x2), op.y(y2))), op);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Operation op(*this);
  if (!op.ok()) return;
  FillAndFrame(RectShape(ShapeKind::kOval, MakeRect(op.x(x1), op.y(y1), op.x(x2), op.y(y2))), op);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int ovalWidth, int ovalHeight) {
  Operation op(*this);
  if (!op.ok()) return;
  FillAndFrame(
      RectShape(ShapeKind::kRoundRect, MakeRect(op.x(x1), op.y(y1), op.x(x2), op.y(y2)), ovalWidth, ovalHeight),
      op);
}

void TCanvas::FillRect(const TRect& r) {
  Operation op(*this);
  if (!op.ok()) return;
  FillShape(RectShape(ShapeKind::kRect, MakeRect(op.x(r.left), op.y(r.top), op.x(r.right), op.y(r.bottom))), op);
}

void TCanvas::FrameRect(const TRect& r) {
  Operation op(*this);
  if (!op.ok()) return;
  FrameShape(RectShape(ShapeKind::kRect, MakeRect(op.x(r.left), op.y(r.top), op.x(r.right), op.y(r.bottom))), op);
}

// The argument last is the index of the last point, not the count: a triangle passes 2. The first
// point is read in any case, so there must be at least one.
void TCanvas::Polygon(const TPoint* points, int last) {
  Operation op(*this);
  if (!op.ok()) return;
  PolyHandle poly = OpenPoly();
  if (!poly) return;
  zolt::MoveTo(op.x(points[0].x), op.y(points[0].y));
  // While the polygon is open, lines are recorded rather than drawn. The line after the loop
  // closes the outline back to the first point.
  for (int i = 1; i <= last; ++i) zolt::LineTo(op.x(points[i].x), op.y(points[i].y));
  zolt::LineTo(op.x(points[0].x), op.y(points[0].y));
  ClosePoly();
  Shape shape;
  shape.kind = ShapeKind::kPoly;
  shape.rect = poly->polyBBox;
  shape.points = poly->polyPoints;
  try {
    FillAndFrame(shape, op);
  } catch (...) {
    // Filling can throw when a hatch pattern is missing; the polygon is freed on that way out too.
    KillPoly(poly);
    throw;
  }
  KillPoly(poly);
}

// --- Text -----------------------------------------------------------------------

TSize TCanvas::TextExtent(const char* s) {
  const ControlFontStyleRec& st = mFont.mStyle;
  TSize size;
  const std::string_view text = DrawnText(s);
  size.width = text.empty() ? 0 : MeasureText(TextStyle{st.font, st.size, st.style}, text);
  size.height = mFont.GetProperty_FontSize();
  return size;
}

TSize TCanvas::TextExtent(const AnsiString& s) { return TextExtent(s.c_str()); }
int TCanvas::TextWidth(const char* s) { return TextExtent(s).width; }
int TCanvas::TextWidth(const AnsiString& s) { return TextWidth(s.c_str()); }
int TCanvas::TextHeight(const char* s) { return TextExtent(s).height; }
int TCanvas::TextHeight(const AnsiString& s) { return TextHeight(s.c_str()); }

void TCanvas::TextOut(int x, int y, const AnsiString& s) {
  if (mFont.Orientation != 0) {
    // Both rotated ways are tried before an Operation is opened here. If neither succeeds, the
    // text is drawn level.
    if (RotatedTextOut(x, y, s)) return;
    if (CrudeRotatedTextOut(x, y, s)) return;
  }
  Operation op(*this);
  if (!op.ok()) return;
  RGBForeColor(mFont.mStyle.foreColor);
  RGBBackColor(op.brush_colour);
  // A clear brush leaves the background showing between the letters; any other style fills it with
  // the brush colour.
  TextMode(Brush->GetProperty_Style() == bsClear ? srcOr : srcCopy);
  FontInfo fi;
  GetFontInfo(&fi);
  // The given y is the top of the text, while the platform draws from the baseline: top 10 and
  // ascent 12 put the pen at 22.
  zolt::MoveTo(op.x(x), int16_t(op.y(y) + fi.ascent));
  DrawText(DrawnText(s.c_str()));
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& s) {
  Operation op(*this);
  if (!op.ok()) return;
  RGBForeColor(mFont.mStyle.foreColor);
  RGBBackColor(op.brush_colour);
  TextMode(Brush->GetProperty_Style() == bsClear ? srcOr : srcCopy);
  const Rect within = MakeRect(op.x(r.left), op.y(r.top), op.x(r.right) - 1, op.y(r.bottom) - 1);
  Rect clip;
  // The text is cut to the part of the rectangle that lies on the canvas. If they do not meet, the
  // clip is empty and nothing shows.
  SectRect(op.rect(), within, &clip);
  ClipRect(clip);
  FontInfo fi;
  GetFontInfo(&fi);
  zolt::MoveTo(op.x(x), int16_t(op.y(y) + fi.ascent));
  DrawText(DrawnText(s.c_str()));
}

// --- Graphics -------------------------------------------------------------------

void TCanvas::CopyGraphic(TGraphic* graphic, const Rect& src, const Rect& dst) {
  GWorldPtr world = graphic->GetGWorldPtr();
  if (!world) return;
  // Black on white: the pixels go across unchanged.
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  CopyBits(GetGWorldPixMap(world), GetPortPixMap(CurrentPort()), src, dst, srcCopy, nullptr);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  Operation op(*this);
  if (!op.ok()) return;
  const int w = graphic->GetProperty_Width(), h = graphic->GetProperty_Height();
  CopyGraphic(graphic, MakeRect(0, 0, w, h), MakeRect(op.x(x), op.y(y), op.x(x) + w, op.y(y) + h));
}

void TCanvas::ClipDraw(TRect r, TGraphic* graphic) {
  Operation op(*this);
  if (!op.ok()) return;
  Rect src;
  // The source is cut to the size of r, never scaled: a 200 by 50 graphic in a 100 by 80 rectangle
  // shows its left 100 by 50 pixels.
  SectRect(MakeRect(0, 0, graphic->GetProperty_Width(), graphic->GetProperty_Height()),
           MakeRect(0, 0, r.right - r.left, r.bottom - r.top), &src);
  const int16_t left = op.x(r.left), top = op.y(r.top);
  CopyGraphic(graphic, src, MakeRect(left, top, left + RectWidth(src), top + RectHeight(src)));
}

void TCanvas::StretchDraw(TRect r, TGraphic* graphic) {
  Operation op(*this);
  if (!op.ok()) return;
  // Source and target may differ in size, and CopyBits then scales the whole graphic to fill r.
  CopyGraphic(graphic, MakeRect(0, 0, graphic->GetProperty_Width(), graphic->GetProperty_Height()),
              MakeRect(op.x(r.left), op.y(r.top), op.x(r.right), op.y(r.bottom)));
}

}  // namespace zolt
