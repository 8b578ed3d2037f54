// TCanvas: the form layer's drawing surface. A canvas draws into a control's
// pane, a printer's page, an off-screen bitmap or a recorded picture, with
// its own pen, brush, font, pen position and colours kept between calls.
//
// The drawing port is shared by every window, so each operation is
// bracketed: it saves the port's state, makes the canvas's surface current,
// applies the canvas's state, draws, reads the resulting pen and text state
// back into the canvas and puts the port back exactly as it found it. A
// canvas that cannot draw (no surface, or a control that is not visible)
// draws nothing and reports nothing.
//
// Coordinates are relative to the top-left corner of the canvas rectangle
// (GetLocalCanvasRect) and end up as 16-bit port coordinates. A rectangle
// covers the pixels from left to right - 1 and top to bottom - 1; shape
// outlines lie inside their rectangles, and a wide pen hangs below and to
// the right of a line. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "forms/ansi_string.h"
#include "forms/brush.h"
#include "forms/font.h"
#include "forms/objects.h"
#include "forms/pen.h"
#include "forms/rect.h"
#include "platform/drawing.h"
#include "platform/pane.h"
#include "platform/port.h"

namespace zolt {

class TGraphic;

// What a canvas bound to a control asks of it: the pane to focus and the
// rectangle (the pane's local coordinates) to draw in. TControl derives from
// this, so a canvas reaches a control's own GetLocalCanvasRect.
class CCanvasControl {
 public:
  virtual LPane* GetPaneObject() = 0;
  virtual void GetLocalCanvasRect(Rect& r) = 0;

 protected:
  ~CCanvasControl() = default;
};

// What a canvas bound to a printer asks of it: the current page's port made
// current around each operation, and the page size.
class CCanvasPrinter {
 public:
  // Makes the open page's port current; false when no page is open.
  virtual bool SetPort() = 0;
  virtual void UnsetPort() = 0;
  virtual int GetProperty_PageHeight() = 0;
  virtual int GetProperty_PageWidth() = 0;

 protected:
  ~CCanvasPrinter() = default;
};

class TCanvas : public TPersistent, public CFontOwner {
 public:
  // Arc, chord, pie (DrawSegment).
  enum SegType : int { kArc = 0, kChord = 1, kPie = 2 };

  // Unbound; the font's use-flags, number, size and style 0, its mode srcOr.
  TCanvas();
  // A copy of src's pen, pen position, brush (without bitmap), font,
  // bindings and colours; no clip regions.
  explicit TCanvas(TCanvas* src);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas() override;

  // A control takes precedence over a printer when both are bound.
  void SetControl(CCanvasControl* control) { mControl = control; }
  void SetPrinter(CCanvasPrinter* printer) { mPrinter = printer; }
  CCanvasControl* GetControl() const { return mControl; }
  CCanvasPrinter* GetPrinter() const { return mPrinter; }
  // Back to the state of a new canvas (bindings, font fields, pen position,
  // colours, clip regions).
  void InitCanvas();

  // The rectangle drawn in, in the port's local coordinates; left as passed
  // when there is no surface.
  virtual void GetLocalCanvasRect(Rect& r);
  // The port font, size, face and mode of text-traits record id become the
  // font's (no notification; name and colour stay).
  virtual void SetTextTraits(int16_t id);
  // The canvas's foreground colour follows the font's.
  void FontColourChanged() override;

  virtual void Draw(int x, int y, TGraphic* graphic);
  virtual void ClipDraw(TRect r, TGraphic* graphic);
  virtual void StretchDraw(TRect r, TGraphic* graphic);
  // Measured in the canvas font without a surface: the width of the text and
  // the font's size (its point size, not the line height).
  virtual int TextHeight(const char* s);
  virtual int TextHeight(const AnsiString& s);
  virtual int TextWidth(const char* s);
  virtual int TextWidth(const AnsiString& s);
  virtual TSize TextExtent(const char* s);
  virtual TSize TextExtent(const AnsiString& s);
  // Elliptic arcs counter-clockwise from the direction of (x3, y3) to that of
  // (x4, y4) about the centre of the box (x1, y1)-(x2, y2).
  virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  virtual void Ellipse(int x1, int y1, int x2, int y2);
  virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // The fill alone, on r.
  virtual void FillRect(const TRect& r);
  // The outline alone, on r, with the pen.
  virtual void FrameRect(const TRect& r);
  // A line to (x, y) without its last pixel; the pen position becomes (x, y).
  virtual void LineTo(int x, int y);
  virtual void MoveTo(int x, int y);
  // The closed path points[0] .. points[last] (one point when last <= 0).
  virtual void Polygon(const TPoint* points, int last);
  virtual void Rectangle(int x1, int y1, int x2, int y2);
  virtual void RoundRect(int x1, int y1, int x2, int y2, int ovalWidth, int ovalHeight);
  // Text with its top-left corner at (x, y), turned when the font's
  // orientation is not 0.
  virtual void TextOut(int x, int y, const AnsiString& s);
  // Text with its top-left corner at (x, y), clipped to r less its last row
  // and column; never turned.
  virtual void TextRect(const TRect& r, int x, int y, const AnsiString& s);
  // Text at any angle (not on a metafile canvas); true when drawn.
  virtual bool RotatedTextOut(int x, int y, const AnsiString& s);
  // Text turned by 90, 180 or 270 degrees through a bitmap, in the pen
  // colour; true when drawn.
  virtual bool CrudeRotatedTextOut(int x, int y, const AnsiString& s);
  virtual void DrawSegment(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, SegType kind);
  // A wedge or arc by platform angles (degrees, 0 at twelve o'clock,
  // clockwise); filled wedges have no radii.
  virtual void EasyPie(int x1, int y1, int x2, int y2, int startAngle, int arcAngle, bool fill);

  // Starts an operation: saves the port, makes the surface current and puts
  // the canvas's state in it. Gives the pen and brush colours of the
  // operation; false when nothing may be drawn.
  virtual bool SetGraphicsState(RGBColor* penColour, RGBColor* brushColour);
  // Makes the surface current; false when there is none.
  virtual bool SetCanvasPort();
  // Ends an operation: reads the port's state back, puts the port back.
  virtual void RestoreGraphicsState();

  // The pen position in the port's local coordinates (canvas offset
  // included).
  TPoint GetPenPosition() const { return TPoint{mPenX, mPenY}; }
  RGBColor GetForeColour() const { return mForeColour; }
  RGBColor GetBackColour() const { return mBackColour; }

  std::unique_ptr<TPen> Pen;
  std::unique_ptr<TBrush> Brush;
  PropertyFont Font{this};

 protected:
  // One operation's bracket: started by the constructor (ok() tells whether
  // to draw, after which the port is clipped to the canvas rectangle) and
  // ended by the destructor, also when drawing throws.
  class Operation {
   public:
    explicit Operation(TCanvas& canvas);
    Operation(const Operation&) = delete;
    ~Operation();
    bool ok() const { return ok_; }
    // The canvas rectangle (port coordinates).
    const Rect& rect() const { return rect_; }
    // Positions beyond the port's 16-bit range are held at its ends (the
    // clip keeps them outside) rather than wrapped around.
    int16_t x(int v) const { return port_position(int64_t(v) + rect_.left); }
    int16_t y(int v) const { return port_position(int64_t(v) + rect_.top); }
    RGBColor pen_colour, brush_colour;

   private:
    static int16_t port_position(int64_t v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
    TCanvas& canvas_;
    bool ok_;
    Rect rect_;
  };

  // The fill rule and the outline rule on a shape in port coordinates.
  void FillShape(const Shape& shape, const Operation& op);
  void FrameShape(const Shape& shape, const Operation& op);
  bool OutlineDrawn() const;
  // Fill then outline.
  void FillAndFrame(const Shape& shape, const Operation& op);
  // Copies the graphic's pixels from src (its own coordinates) to dst.
  void CopyGraphic(TGraphic* graphic, const Rect& src, const Rect& dst);
  // The characters of a text the platform draws: up to its first NUL, the
  // count taken as 16-bit (a count that wraps to 0 or below draws nothing).
  static std::string_view DrawnText(const char* s);
  static Shape RectShape(ShapeKind kind, const Rect& r, int a = 0, int b = 0);

 private:
  struct SavedState {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    bool have_port_state = false;
    Region clip;
    int16_t font = 0, size = 0, face = 0, mode = 0;
    PenState pen;
    RGBColor fore, back;
  };

  void init_font();

  int32_t mPenX = 0;
  int32_t mPenY = 0;
  CCanvasControl* mControl = nullptr;
  CCanvasPrinter* mPrinter = nullptr;
  SavedState mSaved;
  RGBColor mForeColour = kBlackColor;
  RGBColor mBackColour = kWhiteColor;
  // The canvas's own clip, made on first use.
  std::optional<Region> mClipRgn;
};

// The Canvas member of a control: owns its canvas.
class PropertyCanvas {
 public:
  explicit PropertyCanvas(TCanvas* canvas) : canvas_(canvas) {}
  PropertyCanvas(const PropertyCanvas&) = delete;
  PropertyCanvas& operator=(const PropertyCanvas&) = delete;
  operator TCanvas*() const { return canvas_.get(); }
  TCanvas* operator->() const { return canvas_.get(); }

 private:
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace zolt
