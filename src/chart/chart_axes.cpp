// Grid lines under the series, and the box, the axes with their ticks, tick
// labels and titles over them.
#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"
#include "chart/chart_ticks.h"

namespace zolt {

// Monochrome overrides a set axis colour but leaves the width alone.
void MChart::SetAxisPen() {
  Canvas->Pen->Color = uint32_t(AxisColour == -2 || Monochrome ? ForeColour : AxisColour);
  Canvas->Pen->Style = psSolid;
  Canvas->Pen->Width = AxisWidth == -1 ? LineWidth : AxisWidth;
}

void MChart::SetGridPen() {
  Canvas->Pen->Color = uint32_t(GridColour == -2 || Monochrome ? ForeColour : GridColour);
  Canvas->Pen->Style = psSolid;
  Canvas->Pen->Width = GridWidth == -1 ? LineWidth : GridWidth;
}

// The grid needs the scales and plot margins settled, since each line is placed through DrawX and
// DrawY.
void MChart::DrawGrid() {
  if (ChartType == kPieChart) return;
  if (!(Style & (kStyleGridMajorX | kStyleGridMinorX | kStyleGridMajorY | kStyleGridMinorY))) return;
  SetGridPen();
  const int bottom = DrawY(YScale.min), top = DrawY(YScale.max);
  const int left = DrawX(XScale.min), right = DrawX(XScale.max);
  auto vertical = [&](double v) {
    const int x = DrawX(v);
    ChartLine(Canvas, x, bottom, x, top);
  };
  auto level = [&](double v) {
    const int y = DrawY(v);
    ChartLine(Canvas, left, y, right, y);
  };
  // Minor lines at the explicit minor ticks, none beside explicit major
  // ticks alone, else at the computed ones; major lines at the explicit
  // major ticks, none beside explicit minor ticks alone, else at the
  // computed ones, between the bars of a category axis.
  auto lines = [](int style, int minorBit, int majorBit, const std::vector<double>& major,
                  const std::vector<double>& minor, const AxisCalibration& calib, const ChartScale& scale, bool log,
                  bool between, const auto& line) {
    if (style & minorBit) {
      if (!minor.empty()) {
        for (double v : minor) line(v);
      } else if (major.empty()) {
        for (double v : ComputedMinorTicks(calib, scale.max, log)) line(v);
      }
    }
    if (style & majorBit) {
      if (!major.empty()) {
        for (double v : major) line(v);
      } else if (minor.empty()) {
        // On a category axis the majors are the bar positions, so half a step moves the line into
        // the gap: with a step of 1, the major at 3 gives a line at 3.5. Explicit ticks are not
        // shifted.
        const double shift = between ? calib.MajorStep / 2 : 0;
        for (double v : ComputedMajorTicks(calib, scale.max, log)) line(v + shift);
      }
    }
  };
  lines(Style, kStyleGridMinorX, kStyleGridMajorX, XMajorTicks, XMinorTicks, XCalib, XScale, XLogScale,
        IsCategoryChart(ChartType), vertical);
  // The y grid follows the main y scale; the alternate axis gets no lines of its own.
  lines(Style, kStyleGridMinorY, kStyleGridMajorY, YMajorTicks, YMinorTicks, YCalib, YScale, YLogScale,
        IsHorizontalChart(ChartType), level);
}

// Sides on which DrawAxes puts an axis are left out: the left one when the y axis stands at the x
// minimum, the bottom one when the x axis lies at the y minimum.
void MChart::DrawBox() {
  if (ChartType == kPieChart || !(Style & kStyleBox)) return;
  SetAxisPen();
  const int l = DrawX(XScale.min), r = DrawX(XScale.max);
  const int b = DrawY(YScale.min), t = DrawY(YScale.max);
  if (!(ShowYAxis && XIntercept == XScale.min)) ChartLine(Canvas, l, b, l, t);
  if (YIntercept != YScale.min) ChartLine(Canvas, l, b, r, b);
  if (!ShowYAltAxis) ChartLine(Canvas, r, b, r, t);
  ChartLine(Canvas, l, t, r, t);
}

void MChart::DrawAxes() {
  if (ChartType == kPieChart) return;
  SetAxisPen();
  SetAxisFont();
  // The height is measured after SetAxisFont, as the label offsets below depend on the font now on
  // the canvas.
  const int th = Canvas->TextHeight(kLineSample);
  const bool horizontal = IsHorizontalChart(ChartType), category = IsCategoryChart(ChartType);
  const int x0 = DrawX(XScale.min), x1 = DrawX(XScale.max);
  const int yb = DrawY(YScale.min), yt = DrawY(YScale.max);
  const int yAxis = DrawY(YIntercept);

  // The axis lines.
  ChartLine(Canvas, x0, yAxis, x1, yAxis);
  if (ShowYAxis) {
    const int x = DrawX(XIntercept);
    ChartLine(Canvas, x, yb, x, yt);
  }
  if (ShowYAltAxis) {
    const int x = DrawX(XAltIntercept);
    ChartLine(Canvas, x, yb, x, yt);
  }

  // x ticks, hanging down from the axis, and their labels.
  const int ly = (category ? yb : yAxis) + MajorTickLength;
  auto x_tick = [&](double v, int length) {
    const int x = DrawX(v);
    ChartLine(Canvas, x, yAxis, x, yAxis + length);
  };
  auto x_label = [&](double v, const std::string& text) {
    const int x = DrawX(v);
    const int w = ChartTextWidth(Canvas, text);
    switch (XLabelAngle) {
      case 45:
        // 1.414 is the square root of 2. The text starts below and left of the tick and rises
        // towards it: with w 100 and th 14 it starts about 80.6 pixels left of x and 72.7 below
        // ly.
        draw_text_at_angle(Canvas, Whole(x - (th + w) / 1.414), Whole(ly + 2 + w / 1.414), text, 45);
        break;
      case 90: draw_text_at_angle(Canvas, x - th / 2, ly + w + 2, text, 90); break;
      default: ChartTextOut(Canvas, x - w / 2, ly, text); break;
    }
  };
  // Explicit x ticks count only where x is a plain numeric axis; category and horizontal charts
  // use the computed ones.
  if ((XMajorTicks.empty() && XMinorTicks.empty()) || category || horizontal) {
    for (double v : ComputedMinorTicks(XCalib, XScale.max, XLogScale)) x_tick(v, MinorTickLength);
    const auto majors = ComputedMajorTicks(XCalib, XScale.max, XLogScale);
    for (std::size_t i = 0; i < majors.size(); ++i) {
      if (!category) x_tick(majors[i], MajorTickLength);
      x_label(majors[i], category ? TickLabel(XLabels, i, majors[i]) : NumberLabel(majors[i]));
    }
  } else {
    for (double v : XMinorTicks) x_tick(v, MinorTickLength);
    for (std::size_t i = 0; i < XMajorTicks.size(); ++i) {
      x_tick(XMajorTicks[i], MajorTickLength);
      x_label(XMajorTicks[i], TickLabel(XLabels, i, XMajorTicks[i]));
    }
  }
  // A horizontal chart swaps the titles, because its values run along x and its categories along
  // y.
  if (const auto& title = horizontal ? YAxisLabel : XAxisLabel) {
    const int w = ChartTextWidth(Canvas, *title);
    ChartTextOut(Canvas, (x0 + x1 - w) / 2, ly + XLabelHeight, *title);
  }

  // y ticks, pointing left, with labels ending at lx.
  const int lx = (horizontal ? x0 : DrawX(XIntercept)) - MajorTickLength - 1;
  // Collects the widest label as the labels are drawn, so the axis title must come after them to
  // be placed clear to their left.
  int widest = 0;
  if (ShowYAxis) {
    const int xa = DrawX(XIntercept);
    auto y_tick = [&](double v, int length) {
      const int y = DrawY(v);
      ChartLine(Canvas, xa, y, xa - length, y);
    };
    auto y_label = [&](double v, const std::string& text) {
      const int w = ChartTextWidth(Canvas, text);
      ChartTextOut(Canvas, lx - w, DrawY(v) - th / 2, text);
      widest = std::max(widest, w);
    };
    if ((YMajorTicks.empty() && YMinorTicks.empty()) || horizontal) {
      for (double v : ComputedMinorTicks(YCalib, YScale.max, YLogScale)) y_tick(v, MinorTickLength);
      const auto majors = ComputedMajorTicks(YCalib, YScale.max, YLogScale);
      for (std::size_t i = 0; i < majors.size(); ++i) {
        if (!horizontal) y_tick(majors[i], MajorTickLength);
        // In a horizontal chart the categories run up the y axis, so the names come from XLabels
        // and the major ticks are left out.
        y_label(majors[i], horizontal ? TickLabel(XLabels, i, majors[i]) : NumberLabel(majors[i]));
      }
    } else {
      for (double v : YMinorTicks) y_tick(v, MinorTickLength);
      for (std::size_t i = 0; i < YMajorTicks.size(); ++i) {
        y_tick(YMajorTicks[i], MajorTickLength);
        y_label(YMajorTicks[i], TickLabel(YLabels, i, YMajorTicks[i]));
      }
    }
  }
  if (const auto& title = horizontal ? XAxisLabel : YAxisLabel) {
    const int w = ChartTextWidth(Canvas, *title);
    // The text runs upwards from its start, so half its width is added to centre it: with yb 300,
    // yt 100 and w 80 it starts at 240 and ends at 160, around the middle, 200.
    draw_text_at_angle(Canvas, lx - widest - th - 2, (yb + yt + w) / 2, *title, 90);
  }

  // The alternate axis on the right, ticks pointing right, labels from la.
  const int la = x1 + MajorTickLength + 2;
  int widestAlt = 0;
  if (ShowYAltAxis) {
    // From here DrawY maps through the alternate scale. The main y axis must be finished by now,
    // and the flag stays set until the alternate title has been placed.
    UseAltScale = 1;
    auto tick = [&](double v, int length) {
      const int y = DrawY(v);
      ChartLine(Canvas, x1, y, x1 + length, y);
    };
    auto label = [&](double v, const std::string& text) {
      ChartTextOut(Canvas, la, DrawY(v) - th / 2, text);
      widestAlt = std::max(widestAlt, ChartTextWidth(Canvas, text));
    };
    if (YAltMajorTicks.empty() && YAltMinorTicks.empty()) {
      for (double v : ComputedMinorTicks(YAltCalib, YAltScale.max, YAltLogScale)) tick(v, MinorTickLength);
      for (double v : ComputedMajorTicks(YAltCalib, YAltScale.max, YAltLogScale)) {
        tick(v, MajorTickLength);
        label(v, NumberLabel(v));
      }
    } else {
      for (double v : YAltMinorTicks) tick(v, MinorTickLength);
      for (std::size_t i = 0; i < YAltMajorTicks.size(); ++i) {
        tick(YAltMajorTicks[i], MajorTickLength);
        label(YAltMajorTicks[i], TickLabel(YAltLabels, i, YAltMajorTicks[i]));
      }
    }
  }
  // The title is drawn even when the alternate axis is hidden, and is then centred on the main
  // scale's ends, with widestAlt still 0.
  if (YAltAxisLabel) {
    const int w = ChartTextWidth(Canvas, *YAltAxisLabel);
    const int lo = ShowYAltAxis ? DrawY(YAltScale.min) : yb;
    const int hi = ShowYAltAxis ? DrawY(YAltScale.max) : yt;
    // At 270 degrees the text runs downwards, so half the width is subtracted: with lo 300, hi 100
    // and w 80 it starts at 160 and ends at 240.
    draw_text_at_angle(Canvas, la + widestAlt + th + 2, (lo + hi - w) / 2, *YAltAxisLabel, 270);
  }
  // Without this reset later y transforms, including those of callers outside the drawing, would
  // go on using the alternate scale.
  UseAltScale = 0;
}

}  // namespace zolt
