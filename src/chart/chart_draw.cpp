// The drawing pipeline (scales, layout, grid, series, box, axes, legend,
// titles), the series' pens and fills, and the drawing of each series type
// but markers and pies.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"

namespace zolt {

// Runs a drawing from start to end. The scales come first because the margins measure tick labels
// worked out from them, and both must be settled before a value can be turned into a pixel. The
// series are then drawn in list order, one at a time, or by a routine that walks the whole list
// itself for stacked bars and pies. The routines here set their own pen or fill before they draw
// and leave out missing values. The steps share the canvas, the size and the plot margins through
// members.
void MChart::DrawChart(TCanvas* canvas, int height, int width, int top, int bottom, int left, int right) {
  Canvas = canvas;
  DrawHeight = height;
  DrawWidth = width;
  // The plot margins are set afresh for each drawing because ChooseMargins and the measuring
  // DrawLegend add to them; values kept from the last drawing would grow with each call.
  PlotTop = top;
  PlotBottom = bottom;
  PlotLeft = left;
  PlotRight = right;
  if (SeriesList.empty()) return;
  UseAltScale = 0;
  ChooseScale();
  ChooseMargins();
  // A plot area of no size, or a scale whose ends are equal, has no inside
  // to draw in: only the legend and titles are drawn.
  const bool plot = ChartType == kPieChart || (DrawWidth - PlotLeft - PlotRight > 0 &&
                                               DrawHeight - PlotTop - PlotBottom > 0 && ScaleHasInside(XScale) &&
                                               ScaleHasInside(YScale));
  if (plot) {
    DrawGrid();
    // Bars of one category stand side by side, so the number of bar series must be known before
    // the first is drawn.
    int bars = 0;
    for (const auto& s : SeriesList)
      if (s->IsDrawn() && (ChartType == kBarChart || ChartType == kHorizBarChart ||
                           (ChartType == kMixedChart && s->SeriesType == kBarChart)))
        ++bars;
    switch (ChartType) {
      case kStackedBarChart: DrawSeriesStackedBar(); break;
      case kHorizStackedBarChart: DrawSeriesHorizStackedBar(); break;
      case kPieChart: DrawSeriesPie(); break;
      default: {
        int barIndex = 0;
        for (const auto& s : SeriesList) {
          if (!s->IsDrawn()) continue;
          // Set for this series alone and cleared after it, so that what is drawn next starts from
          // 0 again.
          UseAltScale = s->UseAltScale;
          DrawSeriesByType(*s, ChartType == kMixedChart ? s->SeriesType : ChartType, barIndex, bars);
          UseAltScale = 0;
        }
        break;
      }
    }
    // Drawn after the series, so that the frame and axes lie over bars and areas that touch them.
    DrawBox();
    DrawAxes();
  }
  // The drawing pass; ChooseMargins has already made the measuring pass that kept the room.
  DrawLegend(false);
  DrawTitles();
  Canvas->Pen->Color = uint32_t(ForeColour);
  Canvas->Pen->Style = psSolid;
}

// barIndex is a reference and moves on only when a bar series is drawn, so lines between bars in a
// mixed chart leave no empty slot. A type without a case here draws nothing.
void MChart::DrawSeriesByType(const MChartSeries& s, int type, int& barIndex, int barCount) {
  switch (type) {
    case kLineChart:
      DrawSeriesLine(s);
      if (s.MarkerSet) DrawSeriesMarker(s, s.Marker);
      break;
    case kScatterChart: DrawSeriesMarker(s, s.Marker); break;
    case kBarChart: DrawSeriesBar(s, barIndex++, barCount); break;
    case kStairChart:
      DrawSeriesStair(s);
      if (s.MarkerSet) DrawSeriesMarker(s, s.Marker);
      break;
    case kAreaChart: DrawSeriesArea(s); break;
    case kHiLoChart: DrawSeriesHiLo(s); break;
    case kCandleChart: DrawSeriesCandle(s); break;
    case kHorizBarChart: DrawSeriesHorizBar(s, barIndex++, barCount); break;
    default: break;
  }
}

// --- Pens and fills ----------------------------------------------------------------

void MChart::SetSeriesPen(const MChartSeries& s) {
  // A width of -1 means the series has none of its own and takes the chart's.
  Canvas->Pen->Width = s.LineWidth == -1 ? LineWidth : s.LineWidth;
  if (Monochrome) {
    Canvas->Pen->Color = uint32_t(ForeColour);
    // With one colour for all series the line type has to tell them apart, so it applies even if
    // it was not set explicitly; in colour it applies only when set.
    Canvas->Pen->Style = s.LineType;
  } else {
    Canvas->Pen->Color = uint32_t(ResolvedColour(s.Colour));
    Canvas->Pen->Style = s.LineTypeSet ? s.LineType : psSolid;
  }
}

// The pen takes the fill's colour too, so outlines match the body. As with line types, monochrome
// uses the pattern even when it was not set explicitly.
void MChart::SetSeriesFill(const MChartSeries& s) {
  const uint32_t colour = uint32_t(Monochrome ? ForeColour : ResolvedColour(s.Colour));
  Canvas->Pen->Color = colour;
  Canvas->Brush->Color = colour;
  Canvas->Pen->Style = psSolid;
  Canvas->Brush->Style = Monochrome || s.FillPatternSet ? s.FillPattern : bsSolid;
}

void MChart::ResetBrush() {
  Canvas->Brush->Color = uint32_t(BackColour);
  Canvas->Brush->Style = bsSolid;
}

// --- Lines --------------------------------------------------------------------------

// A missing point (PointPresent) breaks a line: the points on either side
// are not joined.
void MChart::DrawSeriesLine(const MChartSeries& s) {
  SetSeriesPen(s);
  ChartPolyline line(Canvas);
  bool joined = false;
  for (int i = 0; i < s.YCount(); ++i) {
    if (!PointPresent(s, i)) {
      joined = false;
      continue;
    }
    const int x = DrawX(PointX(s, i)), y = DrawY(s.YValues[i]);
    if (joined) {
      line.LineTo(x, y);
    } else {
      line.MoveTo(x, y);
    }
    joined = true;
  }
}

// Each step runs level at the previous value to the new x, then straight up or down to the new
// value: (1, 5) and (2, 8) give a line from (1, 5) through (2, 5) to (2, 8).
void MChart::DrawSeriesStair(const MChartSeries& s) {
  SetSeriesPen(s);
  ChartPolyline line(Canvas);
  bool joined = false;
  double before = 0;
  for (int i = 0; i < s.YCount(); ++i) {
    if (!PointPresent(s, i)) {
      joined = false;
      continue;
    }
    const int x = DrawX(PointX(s, i));
    if (joined) {
      line.LineTo(x, DrawY(before));
      line.LineTo(x, DrawY(s.YValues[i]));
    } else {
      line.MoveTo(x, DrawY(s.YValues[i]));
    }
    before = s.YValues[i];
    joined = true;
  }
}

// The area down to the x axis, from the axis's left end to the last point;
// a missing point cuts it into pieces, each from the axis under its first
// point to the axis under its last.
void MChart::DrawSeriesArea(const MChartSeries& s) {
  const int n = s.YCount();
  std::vector<TPoint> points;
  try {
    // One piece holds at most all n points and two corners on the axis, so the push_backs below
    // never have to allocate. If the memory is not there, the series is left out.
    points.reserve(std::size_t(n) + 2);
  } catch (const std::bad_alloc&) {
    return;
  }
  const int base = DrawY(YIntercept);
  SetSeriesFill(s);
  bool first = true;
  for (int i = 0; i < n;) {
    if (!PointPresent(s, i)) {
      ++i;
      first = false;
      continue;
    }
    points.clear();
    // With points 0 to 4 and point 2 missing, the first polygon is left end, 0, 1, axis under 1,
    // and the second is axis under 3, 3, 4, axis under 4.
    points.push_back(TPoint{DrawX(first ? XScale.min : PointX(s, i)), base});
    int last = i;
    for (; i < n && PointPresent(s, i); ++i) {
      points.push_back(TPoint{DrawX(PointX(s, i)), DrawY(s.YValues[i])});
      last = i;
    }
    points.push_back(TPoint{DrawX(PointX(s, last)), base});
    ChartPolygon(Canvas, points);
    first = false;
  }
}

// --- Bars -----------------------------------------------------------------------------

void MChart::DrawSeriesBar(const MChartSeries& s, int index, int count) {
  SetSeriesFill(s);
  const double B = BarWidth;
  // The width of one category in x units. With x values it is the scale's span over their number,
  // counted as at least 10: a span of 20 with 5 values gives 2.
  const double u = s.XCount() > 0 ? (XScale.max - XScale.min) / std::max(s.XCount(), 10) : 1;
  // The bars of a category share B percent of it, centred on 1. With B 80 and two series, the
  // first runs from 0.6 to 1.0 and the second from 1.0 to 1.4.
  const double from = 1 - B / 200 + index * B / (100.0 * count);
  const double to = 1 - B / 200 + (index + 1) * B / (100.0 * count);
  const double y0 = YIntercept;
  for (int i = 0; i < s.YCount(); ++i) {
    if (!PointPresent(s, i)) continue;
    // One unit is taken off because the offsets are centred on 1, which puts the group on the x
    // value. Without x values, point 0 is centred on position 1.
    const double c = i < s.XCount() ? s.XValues[i] - u : double(i);
    const double y = s.YValues[i];
    ChartRectangle(Canvas, DrawX(c + u * from), DrawY(std::max(y, y0)), DrawX(c + u * to),
                   DrawY(std::min(y, y0)));
  }
  ResetBrush();
}

void MChart::DrawSeriesHorizBar(const MChartSeries& s, int index, int count) {
  SetSeriesFill(s);
  const double B = BarWidth;
  const int x0 = DrawX(XIntercept);
  for (int i = 0; i < s.YCount(); ++i) {
    // Only the y value is checked, as the bar's place comes from its index and x values are not
    // read.
    if (IsMissingValue(s.YValues[i])) continue;
    const double b = 1 - B / 200 + i;
    const int x = DrawX(s.YValues[i]);
    const int ya = DrawY(b + index * B / (100.0 * count));
    const int yb = DrawY(b + (index + 1) * B / (100.0 * count));
    ChartRectangle(Canvas, std::min(x0, x), std::min(ya, yb), std::max(x0, x), std::max(ya, yb));
  }
  ResetBrush();
}

// Values from the intercept upwards and values below it grow two separate stacks. With an
// intercept of 0, the values 3, -2 and 4 fill 0 to 3, 0 to -2 and 3 to 7.
void MChart::DrawSeriesStackedBar() {
  const double B = BarWidth;
  int categories = 0;
  for (const auto& s : SeriesList)
    if (s->Enabled && s->Visible) categories = std::max(categories, s->YCount());
  for (int i = 0; i < categories; ++i) {
    double top = YIntercept, bottom = YIntercept;
    const int left = DrawX(1 - B / 200 + i), right = DrawX(1 - B / 200 + i + B / 100);
    for (const auto& sp : SeriesList) {
      const MChartSeries& s = *sp;
      if (!s.Enabled || !s.Visible || i >= s.YCount()) continue;
      const double v = s.YValues[i];
      if (v == YIntercept || IsMissingValue(v)) continue;
      // Set for each piece, since the inner loop moves to another series every time.
      SetSeriesFill(s);
      if (v >= YIntercept) {
        ChartRectangle(Canvas, left, DrawY(top + v), right, DrawY(top));
        top += v;
      } else {
        ChartRectangle(Canvas, left, DrawY(bottom), right, DrawY(bottom + v));
        bottom += v;
      }
    }
  }
  ResetBrush();
}

// The stacked bars turned on their side: categories go up the y axis, and the two stacks grow
// right and left from XIntercept.
void MChart::DrawSeriesHorizStackedBar() {
  const double B = BarWidth;
  int categories = 0;
  for (const auto& s : SeriesList)
    if (s->Enabled && s->Visible) categories = std::max(categories, s->YCount());
  for (int i = 0; i < categories; ++i) {
    double right = XIntercept, left = XIntercept;
    const int bottom = DrawY(1 - B / 200 + i), top = DrawY(1 - B / 200 + i + B / 100);
    for (const auto& sp : SeriesList) {
      const MChartSeries& s = *sp;
      if (!s.Enabled || !s.Visible || i >= s.YCount()) continue;
      const double v = s.YValues[i];
      if (v == XIntercept || IsMissingValue(v)) continue;
      SetSeriesFill(s);
      if (v >= XIntercept) {
        ChartRectangle(Canvas, DrawX(right), top, DrawX(right + v), bottom);
        right += v;
      } else {
        ChartRectangle(Canvas, DrawX(left + v), top, DrawX(left), bottom);
        left += v;
      }
    }
  }
  ResetBrush();
}

// --- Hilo and candle ---------------------------------------------------------------------

void MChart::DrawSeriesHiLo(const MChartSeries& s) { DrawPriceSeries(s, false); }
void MChart::DrawSeriesCandle(const MChartSeries& s) { DrawPriceSeries(s, true); }

void MChart::DrawPriceSeries(const MChartSeries& s, bool candle) {
  SetSeriesPen(s);
  // The longest list decides, so a point with only a high and a low still gets its line. Where the
  // series has x values, the loop stops at the last of them.
  const int n = std::max({s.YCount(), s.HighCount(), s.LowCount(), s.OpenCount()});
  const bool hasX = s.XCount() > 0;
  const int t = MinorTickLength;
  for (int i = 0; i < n; ++i) {
    if (hasX && i >= s.XCount()) break;
    // Each part of a point is drawn only with its values.
    if (hasX && IsMissingValue(s.XValues[i])) continue;
    auto has = [i](const ChartValues& v) { return i < v.count() && !IsMissingValue(v[i]); };
    const int x = DrawX(PointX(s, i));
    if (has(s.HighValues) && has(s.LowValues)) ChartLine(Canvas, x, DrawY(s.HighValues[i]), x, DrawY(s.LowValues[i]));
    if (!candle) {
      // The open value is a tick to the left and the close, kept in YValues, one to the right.
      if (has(s.OpenValues)) {
        const int y = DrawY(s.OpenValues[i]);
        ChartLine(Canvas, x, y, x - t, y);
      }
      if (has(s.YValues)) {
        const int y = DrawY(s.YValues[i]);
        ChartLine(Canvas, x, y, x + t, y);
      }
      continue;
    }
    if (!has(s.OpenValues) || !has(s.YValues)) continue;
    const double o = s.OpenValues[i], c = s.YValues[i];
    Canvas->Brush->Style = bsSolid;
    // With open equal to close the body would have no height, so a level line stands for it.
    if (o == c) {
      ChartLine(Canvas, x - t, DrawY(o), x + t, DrawY(c));
    } else if (o < c) {
      // Rising: a hollow body.
      Canvas->Brush->Color = uint32_t(BackColour);
      ChartRectangle(Canvas, x - t, DrawY(c), x + t, DrawY(o));
    } else {
      // Falling: a body filled in the line's colour.
      Canvas->Brush->Color = Canvas->Pen->Color;
      ChartRectangle(Canvas, x - t, DrawY(o), x + t, DrawY(c));
    }
  }
}

}  // namespace zolt
