// MChart: the chart engine. A custom control of the form layer that holds a
// chart's settings and its series, chooses the scales, lays the chart out
// and draws it on any canvas (its own pane, a bitmap, a picture, a page).
// The Chart and Series objects of the window interface, the environment's
// quick chart and the drawing interpreter's chart coordinates sit on it.
//
// Every drawing recomputes scales and layout from the settings and the data
// and leaves the results in the fields (scales, calibrations, plot margins,
// drawing size), where the coordinate transforms and the users' property
// readers find them; nothing else is kept between drawings.
//
// Colours are colour words 0x00BBGGRR; -2 means the default (the foreground
// colour), and -3 as the background colour means transparent. Texts are in
// the font code and shown through the font-code-to-Unicode table.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_series.h"
#include "forms/canvas.h"
#include "forms/win_control.h"

namespace zolt {

class TMetafile;
namespace Graphics {
class TBitmap;
}

enum ChartType : int {
  kLineChart = 0,
  kScatterChart = 1,
  kBarChart = 2,
  kStairChart = 3,
  kAreaChart = 4,
  kHiLoChart = 5,
  kCandleChart = 6,
  kStackedBarChart = 7,
  kHorizBarChart = 8,
  kHorizStackedBarChart = 9,
  kPieChart = 10,
  kMixedChart = 11,
};

// Placements of titles (0 to 5), notes (0 to 5) and the legend (0, 6, 7, 8).
enum ChartPlace : int {
  kPlaceTop = 0,
  kPlaceTopLeft = 1,
  kPlaceTopRight = 2,
  kPlaceBottom = 3,
  kPlaceBottomLeft = 4,
  kPlaceBottomRight = 5,
  kPlaceLeft = 6,
  kPlaceRight = 7,
  kPlaceNone = 8,
};

// Bits of Style.
inline constexpr int kStyleBox = 0x01;  // a pie chart: a frame round each pie's cell
inline constexpr int kStyleGridMajorX = 0x02;
inline constexpr int kStyleGridMinorX = 0x04;
inline constexpr int kStyleGridMajorY = 0x08;
inline constexpr int kStyleGridMinorY = 0x10;
inline constexpr int kStyleRightAxis = 0x40;  // the y axis again on the right
inline constexpr int kStylePieNames = 0x80;
inline constexpr int kStylePiePercents = 0x100;
inline constexpr int kStylePieValues = 0x200;

// Output file kinds: 2 a bitmap, any other a picture (SaveToFile).
enum CHART_FILETYPE : int { kChartFileDefault = 0, kChartFilePicture = 1, kChartFileBitmap = 2 };
// The save dialogs' filter: the picture files, and the image files a name
// can ask for.
inline constexpr const char* kChartSaveFilter = "PICT files|PICT|PNG images|*.png|BMP images|*.bmp";

// Tick spacing of one axis. On a logarithmic axis MajorStep is in decades
// and MinorStep the subdivision code (10 none, 5 one extra tick, 1 nine per
// decade). A step of 0: no ticks of that kind.
struct AxisCalibration {
  double MajorStep = 2;
  double MinorStep = 1;
  double FirstMajor = 0;
  double FirstMinor = 0;
};

struct ChartScale {
  double min = 0;
  double max = 10;
};

// A retained drawing replayed over the chart after each drawing (the window
// interface's drawing recorder implements it).
class CChartDrawing {
 public:
  virtual void DrawToCanvas(TCanvas* canvas) = 0;

 protected:
  ~CChartDrawing() = default;
};

class MChart : public TCustomControl {
 public:
  // 100 by 100 pixels, at least 100 each way; throws the integer 0 when the
  // base font cannot be made.
  explicit MChart(TComponent* owner);
  ~MChart() override;

  // Appends the series (taking it over) and gives it the colour, marker,
  // line type and fill pattern of its position. False when the list cannot
  // take it: the series then stays with the caller.
  bool AddSeries(std::unique_ptr<MChartSeries>& series);

  // The whole chart on a canvas of the given size; the last four are the
  // outer margins of this drawing.
  void DrawChart(TCanvas* canvas, int height, int width, int top, int bottom, int left, int right);
  // The frame (with Border) and the background (unless transparent) over
  // the rectangle.
  void DrawFrameAndBackground(TCanvas* canvas, int x1, int y1, int x2, int y2);
  // On the control itself, unless NoUpdate is set; then the attached
  // drawing.
  void Paint() override;

  // --- Output beyond the pane (NoUpdate does not hold it back) ----------------------
  // The chart as a new picture, or a bitmap, of the control's size; null
  // when it cannot be made.
  std::unique_ptr<TMetafile> GetChartAsMetafile();
  std::unique_ptr<Graphics::TBitmap> GetChartAsBitmap();
  // The chart on the clipboard as a picture; nothing when none can be made.
  void Copy();
  // The bitmap as an image file for kChartFileBitmap, and for
  // kChartFileDefault when the name ends in ".png" or ".bmp" (BMP for a name
  // ending in ".bmp", PNG otherwise); a picture file otherwise. 0, or 68
  // when nothing could be made or written (a file there is kept), and then
  // `why`, when given, says why as the other saves say it: "cannot write
  // PATH: REASON".
  int SaveToFile(const char* path, CHART_FILETYPE kind, std::string* why = nullptr);
  // One printed page, in the control's proportions inside the page margins
  // of the preferences: 0; 84 while the printer is in use; 68 when the job
  // fails, the page leaves no room or the printer does not take the job.
  int Print();

  // --- Coordinate transforms (of the most recent drawing) ---------------------
  // The y ones on the alternate axis while UseAltScale is set.
  int UserXtoPixels(double x);
  int UserYtoPixels(double y);
  int UserWidthtoPixels(double w);
  int UserHeighttoPixels(double h);
  double PixelsXtoUser(int px);
  double PixelsYtoUser(int py);
  double PixelsWidthtoUser(int p);
  double PixelsHeighttoUser(int p);
  // log10 of v, or -kChartBig for v <= 0.
  static double SafeLog10(double v);

  // --- The steps of a drawing ------------------------------------------------------
  void ChooseScale();
  // Round steps and ends for data from min to max on an axis of `length`
  // pixels.
  static void ChooseCalibration(double min, double max, bool log, int length, ChartScale& scale,
                                AxisCalibration& calib);
  void ChooseMargins();
  void SetTitleFont();
  void SetNoteFont();
  void SetAxisFont();
  void SetLegendFont();
  void DrawTitles();
  static void draw_text_at_angle(TCanvas* canvas, int x, int y, const std::string& text, int degrees);
  void DrawGrid();
  void DrawBox();
  void DrawAxes();
  void DrawLegend(bool measureOnly);
  void SetSeriesPen(const MChartSeries& s);
  void SetSeriesFill(const MChartSeries& s);
  void DrawSeriesLine(const MChartSeries& s);
  void DrawSeriesStair(const MChartSeries& s);
  void DrawSeriesArea(const MChartSeries& s);
  void DrawSeriesBar(const MChartSeries& s, int index, int count);
  void DrawSeriesHorizBar(const MChartSeries& s, int index, int count);
  void DrawSeriesStackedBar();
  void DrawSeriesHorizStackedBar();
  void DrawSeriesHiLo(const MChartSeries& s);
  void DrawSeriesCandle(const MChartSeries& s);
  void DrawSeriesMarker(const MChartSeries& s, CH_MARKERTYPE kind);
  void DrawMarker(int x, int y, CH_MARKERTYPE kind, int32_t outline, int32_t fill, unsigned char filled);
  void DrawSeriesPie();

  // --- Settings ------------------------------------------------------------------------
  int ChartType = kLineChart;
  int Style = 0;
  int BarWidth = 80;
  int XLogScale = 0;
  int YLogScale = 0;
  int YAltLogScale = 0;
  int Monochrome = 0;
  int NoUpdate = 0;
  int UseAltScale = 0;
  int Border = 0;
  std::optional<std::string> Title;
  std::optional<std::string> Subtitle;
  std::optional<std::string> Note;
  std::optional<std::string> XAxisLabel;
  std::optional<std::string> YAxisLabel;
  std::optional<std::string> YAltAxisLabel;
  // Drawing and legend order.
  std::list<std::unique_ptr<MChartSeries>> SeriesList;
  std::vector<std::string> XLabels;
  std::vector<double> XMajorTicks;
  std::vector<double> XMinorTicks;
  double XInterceptSet = -kChartBig;  // -kChartBig: placed automatically
  std::vector<std::string> YLabels;
  std::vector<double> YMajorTicks;
  std::vector<double> YMinorTicks;
  double YInterceptSet = -kChartBig;
  std::vector<std::string> YAltLabels;
  std::vector<double> YAltMajorTicks;
  std::vector<double> YAltMinorTicks;

  // --- Results of the latest scale choice -------------------------------------------
  ChartScale XScale;
  ChartScale YScale;
  ChartScale YAltScale;
  double XIntercept = 0;
  double YIntercept = 0;
  double XAltIntercept = 0;
  AxisCalibration XCalib;
  AxisCalibration YCalib;
  AxisCalibration YAltCalib;

  // --- Looks ---------------------------------------------------------------------------
  int MarginTop = 16;
  int MarginBottom = 16;
  int MarginLeft = 16;
  int MarginRight = 16;
  int LineWidth = 1;
  int AxisWidth = -1;  // -1: LineWidth
  int GridWidth = -1;
  int32_t ForeColour = 0x00000000;
  int32_t BackColour = 0x00FFFFFF;
  int32_t TitleColour = -2;
  int32_t NoteColour = -2;
  int32_t AxisColour = -2;
  int32_t LegendColour = -2;
  int32_t GridColour = -2;
  // The base font (hides the control's own font member); the part fonts
  // take it when null.
  std::unique_ptr<TFont> Font;
  std::unique_ptr<TFont> TitleFont;
  std::unique_ptr<TFont> NoteFont;
  std::unique_ptr<TFont> AxisFont;
  std::unique_ptr<TFont> LegendFont;
  // Text heights as fractions of the smaller side inside the outer margins;
  // 0 keeps the font's own height.
  double TitleSize = 1.0 / 18;
  double NoteSize = 1.0 / 32;
  double AxisSize = 1.0 / 32;
  double LegendSize = 1.0 / 28;
  int TitlePlace = kPlaceTop;
  int NotePlace = kPlaceBottomRight;
  int LegendPlace = kPlaceTop;

  // --- Layout of the latest drawing --------------------------------------------------
  int PlotLeft = 25;
  int PlotRight = 25;
  int PlotTop = 25;
  int PlotBottom = 25;
  CChartDrawing* Drawing = nullptr;
  // The surface of the drawing in progress or of the last one (hides the
  // control's own canvas member, which it starts as).
  TCanvas* Canvas;
  int DrawHeight = 100;
  int DrawWidth = 100;
  int ShowYAxis = 0;
  int ShowYAltAxis = 0;
  int MajorTickLength = 6;
  int MinorTickLength = 3;
  int XLabelAngle = 0;
  int XLabelHeight = 0;

 private:
  // The transforms as the drawing uses them: held within +-2^28, far beyond
  // any canvas, so that the drawing's own sums of pixel positions cannot
  // overflow.
  int DrawX(double x);
  int DrawY(double y);
  // Frame and background over the client area, then the chart at the given
  // size and the attached drawing (the pane, pictures and bitmaps).
  void DrawOutput(TCanvas* canvas, int height, int width);
  // The part font setters' common steps.
  void UseTextFont(const TFont* part, int32_t colour, double size, int minimum, bool bold);
  // Pen of the axes and box, and of the grid.
  void SetAxisPen();
  void SetGridPen();
  int32_t ResolvedColour(int32_t colour) const;
  // Texts of the y (or alternate y) tick labels as the layout measures
  // them, and of the computed x tick labels.
  std::vector<std::string> YTickTexts(bool alt);
  std::vector<std::string> XTickTexts();
  int SeriesDrawType(const MChartSeries& s) const;
  // One series drawn by its type; bar series take the next bar index.
  void DrawSeriesByType(const MChartSeries& s, int type, int& barIndex, int barCount);
  // Hilo and candle series: the high-low line and open and close ticks or
  // a body.
  void DrawPriceSeries(const MChartSeries& s, bool candle);
  // The brush after bars: the background colour, solid.
  void ResetBrush();
  // A series' marker colours, -2 taking the series colour.
  int32_t MarkerOutline(const MChartSeries& s) const;
  int32_t MarkerFill(const MChartSeries& s) const;
};

}  // namespace zolt
