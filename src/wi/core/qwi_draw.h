// The drawing-command recorder: the `draw` method of windows and controls.
// Each request is parsed, drawn at once on the owner's canvas and, while
// the owner's autodraw switch is on, kept in a list that every paint
// replays from the default drawing state. Commands carry group numbers;
// groups can be disabled (kept, not replayed), enabled again or deleted.
// The recorder also keeps the user coordinate system (`scale`) through
// which every primitive turns user units into pixels.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart.h"

namespace zolt {

class QwiObj;
class TGraphic;
class TPicture;
namespace Graphics {
class TBitmap;
}

// What a recorded command loaded: one entry per picture specification (or
// the brush's pattern), so that a command of several pictures keeps each
// of its own and a replay draws them without loading again.
struct QwiDrawData {
  enum Kind : int { kNone = 0, kPicture = 1, kBitmap = 2, kPattern = 3 };
  struct Item {
    Kind kind = kNone;
    std::unique_ptr<TPicture> picture;
    std::unique_ptr<Graphics::TBitmap> bitmap;
    TGraphic* graphic() const;
  };
  std::vector<Item> items;
};

// On a Chart the recorder is the chart's attached drawing: the chart
// replays it over every output it makes.
class QwiDraw : public CChartDrawing {
 public:
  QwiDraw(QwiObj* owner, TCanvas* canvas);
  ~QwiDraw();
  QwiDraw(const QwiDraw&) = delete;
  QwiDraw& operator=(const QwiDraw&) = delete;

  // Parses and executes one request (a value image): 0 or an error number.
  // The owner's draw method records; a replay passes the command's data.
  int Draw(const uint8_t* command, bool record, bool replaying, QwiDrawData* data = nullptr);
  // Replays the list on the recorder's canvas, or on another one.
  void ReplayCommands();
  void DrawToCanvas(TCanvas* canvas) override;
  // Recomputes the scale of a user rectangle from the owner's size.
  void RethinkScale();

  // User units to pixels: the recorder's scale and offset, or, in chart
  // coordinates, the chart's axes.
  int UserXtoPixels(double v) const;
  int UserYtoPixels(double v) const;
  int UserWidthtoPixels(double v) const;
  int UserHeighttoPixels(double v) const;
  // Pixel extents back to user units.
  double PixelsWidthtoUser(int p) const;
  double PixelsHeighttoUser(int p) const;

  bool rescale() const { return rescale_; }
  size_t recorded() const { return commands_.size(); }
  TCanvas* canvas() const { return canvas_; }

 private:
  struct Recorded {
    std::vector<uint8_t> value;  // the command's image, first word cleared
    int32_t group = 0;
    QwiDrawData data;
  };

  void DrawDefault(bool reset_group);
  int DrawReset();
  int DrawState();
  int DrawCopy();
  int DrawGetBitmap();
  void DrawClear();
  void Refresh();
  int DrawScale(const uint8_t* command);
  int GroupNumbers(const uint8_t* command, std::vector<int32_t>& out);
  bool IsHiddenGroup(int32_t group) const;
  // The owner's drawing surface size; false without one.
  bool SurfaceSize(int& width, int& height) const;
  void Replay(TCanvas* target);
  // One named command (a nested vector whose item 0 is the name).
  int DrawCommand(const uint8_t* command, const void* row, QwiDrawData& data);

  // Primitives.
  int DrawPen(const uint8_t* c);
  int DrawBrush(const uint8_t* c, QwiDrawData& data);
  int DrawColour(const uint8_t* c);
  int DrawFont(const uint8_t* c);
  int DrawMode(const uint8_t* c);
  int DrawText(const uint8_t* c);
  int DrawTextSize(const uint8_t* c);
  int DrawLine(const uint8_t* c, bool poly);
  int DrawSeg(const uint8_t* c);
  int DrawRect(const uint8_t* c, bool ellipse);
  int DrawBitmap(const uint8_t* c, QwiDrawData& data);
  int DisplayBitmap(const uint8_t* spec, uint32_t first, uint32_t count, QwiDrawData::Item& item);
  int DrawCircle(const uint8_t* c, bool chord);
  void DisplaySegment(double y, double x, double r, double ratio, double start, double end, long type, int count,
                      bool chord);
  void DisplaySegmentAsPoly(double y, double x, double r, double ratio, double start, double end, long type,
                            double rotation, bool chord);
  void OutputText(int x, int y, const std::string& font_text);
  // The owner's chart engine while chart coordinates are on, else null.
  MChart* chart() const;

  TCanvas* canvas_;
  QwiObj* owner_;
  std::list<Recorded> commands_;
  int32_t group_ = 0;
  std::vector<int32_t> disabled_;
  double yoffset_ = 0, xoffset_ = 0, yscale_ = 1, xscale_ = 1;
  bool chart_ = false;
  double default_yscale_ = 1, default_xscale_ = 1;
  bool extent_ = false, rescale_ = false;
  double ext_height_ = 0, ext_width_ = 0, ext_top_ = 0, ext_left_ = 0;
  int32_t text_background_ = 0xFFFFFF;
  // Bit 0: text is drawn on an opaque background.
  int32_t background_mode_ = 0;
  // The brush's pattern bitmap (the brush does not own it).
  std::unique_ptr<Graphics::TBitmap> brush_pattern_;
};

}  // namespace zolt
