// Pie charts: one pie per data position, each drawn series a slice of it,
// in a grid of cells chosen for the largest pies; slices clockwise from
// twelve o'clock, labels beside them on leader lines kept a line apart, and
// the x labels as pie titles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"
#include "chart/chart_pie_labels.h"
#include "chart/chart_ticks.h"

namespace zolt {

namespace {

constexpr double kPi = 3.141592654;

// The offsets dx and dy stay where the slice puts them, while top is moved by the spacing, so the
// leader line joins a fixed anchor to a shifted text. The series is borrowed from SeriesList.
struct PieLabel {
  const MChartSeries* series;
  double value;
  int dx, dy;  // the anchor on the circle, from the centre
  int top;     // the label's top, from the centre
};

std::string formatted(const char* format, double v) {
  char text[512];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// Each length test looks at the text before the part is added, so the result may pass 90
// characters. Caption "A", value 5 and total 20 with all three styles give "A 5 25.0%". The total
// must not be 0; DrawSeriesPie skips such positions.
std::string PieLabelText(const MChartSeries& series, double value, double total, int style) {
  std::string text;
  if ((style & kStylePieNames) && series.Caption) text = series.Caption->substr(0, kMaxLabelLength);
  if ((style & kStylePieValues) && text.size() < 90) text += (text.empty() ? "" : " ") + formatted("%g", value);
  if ((style & kStylePiePercents) && text.size() < 90)
    text += (text.empty() ? "" : " ") + formatted("%2.1f%%", value * 100 / total);
  return text;
}

// Before each pass the labels above cur are already lh apart, and push_up restores that after a
// lift. With lh 10 and hh 50, tops -30 and -25 become -35 and -25 by lifting, while 35 and 38
// become 29 and 39 at the lower limit.
void SpacePieLabelsDownwards(std::vector<int>& tops, int lh, int hh) {
  auto push_up = [&](std::size_t from) {
    for (std::size_t q = from; q-- > 0;)
      if (tops[q] > tops[q + 1] - lh) tops[q] = tops[q + 1] - lh;
  };
  for (std::size_t j = 1; j < tops.size(); ++j) {
    int& prev = tops[j - 1];
    int& cur = tops[j];
    if (cur >= prev + lh) continue;
    // The highest row label j - 1 may take while the j - 1 labels above it still fit below 1 - hh:
    // with lh 10, hh 50 and j 3 it is -29.
    const int limit = 1 - hh + lh * int(j - 1);
    if (prev < 1 && limit < prev) {
      prev = std::max(cur - lh, limit);
      push_up(j - 1);
      cur = prev + lh;
    } else {
      cur = prev + lh;
      if (cur > hh - lh - 1) {
        cur = hh - lh - 1;
        push_up(j);
      }
    }
  }
}

// Left labels come in slice order from bottom to top, so mirroring makes them run downwards. The
// lh is subtracted because a label's bottom becomes its top: with lh 10, top -25 turns into 15,
// and the same step turns it back.
void SpacePieLabelsUpwards(std::vector<int>& tops, int lh, int hh) {
  for (int& t : tops) t = -t - lh;
  SpacePieLabelsDownwards(tops, lh, hh);
  for (int& t : tops) t = -t - lh;
}

void MChart::DrawSeriesPie() {
  std::vector<const MChartSeries*> drawn;
  int positions = 0;
  for (const auto& s : SeriesList)
    if (s->IsDrawn()) {
      drawn.push_back(s.get());
      positions = std::max(positions, s->YCount());
    }
  // Past this point SeriesList has at least one entry, which the call of back() below relies on.
  if (positions == 0) return;
  const bool names = Style & kStylePieNames, values = Style & kStylePieValues, percents = Style & kStylePiePercents;
  const bool labels = names || values || percents;

  // Room the labels need beside a pie.
  int allowance = 0;
  if (labels) {
    SetLegendFont();
    for (const MChartSeries* s : drawn) {
      int sum = 2 * MajorTickLength;
      if (values) {
        int widest = 0;
        for (int i = 0; i < s->YCount(); ++i)
          if (!IsMissingValue(s->YValues[i]))
            widest = std::max(widest, ChartTextWidth(Canvas, formatted(" %g", s->YValues[i])));
        sum += widest;
      }
      if (names && s->Caption) sum += ChartTextWidth(Canvas, s->Caption->substr(0, kMaxLabelLength));
      if (percents) sum += Canvas->TextWidth("100%");
      // The widest need of all drawn series counts, since every pie gets the same radius.
      allowance = std::max(allowance, sum);
    }
  }
  int titleBand = 0;
  if (!XLabels.empty()) {
    SetAxisFont();
    titleBand = Canvas->TextHeight(kLineSample) + 2;
  }

  // The grid of cells giving the largest pies.
  const int plotWidth = DrawWidth - PlotLeft - PlotRight;
  const int plotHeight = DrawHeight - PlotTop - PlotBottom - 1;
  double radius = 0;
  int cols = 0, cellWidth = 0, cellHeight = 0;
  for (int r = 1; r <= positions; ++r) {
    // Columns for r rows, rounded up: 5 positions in 2 rows need 3.
    const int k = (positions + r - 1) / r;
    const double w = double(plotWidth) / k, h = double(plotHeight) / r;
    if (!(w > 5 && h > 5)) continue;
    double rad = 0.45 * std::min(w, h - titleBand);
    // Labels narrow the pie to the width they leave, but not below 35% of its size. In a 200 by
    // 200 cell without titles the radius starts at 90; an allowance of 40 makes it 60, one of 90
    // makes it 31.5.
    if (w / 2 < rad + allowance) rad = std::max(0.35 * rad, w / 2 - allowance);
    if (rad > radius) {
      radius = rad;
      cols = k;
      cellWidth = int(w);
      cellHeight = int(h);
    }
  }
  if (radius <= 0) return;

  int lh = 0;
  std::size_t capacity = 0;
  std::vector<PieLabel> left, right;
  if (labels) {
    // The title measurement may have left the axis font chosen; lh must come from the font the
    // labels are drawn in.
    SetLegendFont();
    lh = Canvas->TextHeight(kLineSample);
    // How many label lines one side of a pie can hold. If not even one fits, the method returns
    // before anything is drawn.
    const int c = lh > 0 ? (cellHeight - titleBand) / lh : 0;
    if (c < 1) return;
    capacity = std::size_t(c);
    try {
      // Reserved before the first pie is drawn; as the lists stop at capacity, adding labels later
      // does not allocate.
      left.reserve(capacity);
      right.reserve(capacity);
    } catch (const std::bad_alloc&) {
      return;
    }
  }

  const int halfHeight = (cellHeight - titleBand) / 2;
  const int box = int(radius);
  const MChartSeries* lastNode = SeriesList.back().get();
  // Angle 0 is twelve o'clock and angles grow clockwise, because y grows downwards: 90 degrees
  // gives (cx + radius, cy).
  auto at_angle = [&](int cx, int cy, double degrees) {
    const double rad = degrees * kPi / 180;
    return TPoint{Whole(cx + radius * std::sin(rad)), Whole(cy - radius * std::cos(rad))};
  };
  int w = cellWidth, col = 0, row = 0;
  for (int i = 0; i < positions; ++i) {
    const int cellLeft = PlotLeft + col * w, cellTop = PlotTop + row * cellHeight;
    const int cx = PlotLeft + w / 2 + col * w, cy = PlotTop + halfHeight + row * cellHeight;
    if (Style & kStyleBox) {
      SetAxisPen();
      Canvas->Brush->Style = bsClear;
      ChartRectangle(Canvas, cellLeft, cellTop, cellLeft + w, cellTop + cellHeight);
    }
    double total = 0;
    for (const MChartSeries* s : drawn)
      if (i < s->YCount() && s->YValues[i] >= 0) total += s->YValues[i];
    // Nothing to show: the next position takes this cell.
    if (total == 0) continue;

    // Slices, and where their labels go.
    left.clear();
    right.clear();
    double a = 0;
    for (const MChartSeries* s : drawn) {
      if (i >= s->YCount() || !(s->YValues[i] > 0)) continue;
      const double v = s->YValues[i];
      double b = a + v * 360 / total;
      // Rounding may carry the sum slightly off 360, so the end is capped, and the list's last
      // series closes the circle exactly.
      if (b > 360 || s == lastNode) b = 360;
      SetSeriesFill(*s);
      // A full turn would give Pie the same start and end point, so it is drawn as an ellipse.
      if (a == 0 && b == 360) {
        ChartEllipse(Canvas, cx - box, cy - box, cx + box, cy + box);
      } else if (b > a && InPixelLimit(cx - box, cy - box) && InPixelLimit(cx + box, cy + box)) {
        Canvas->Pen->Style = psClear;
        // The end angle goes first: slices advance clockwise, while the points passed to Pie run
        // counter-clockwise.
        const TPoint from = at_angle(cx, cy, b), to = at_angle(cx, cy, a);
        Canvas->Pie(cx - box, cy - box, cx + box, cy + box, from.x, from.y, to.x, to.y);
      }
      if (labels) {
        const double m = (a + b) / 2, rad = m * kPi / 180;
        PieLabel label{s, v, Whole(radius * std::sin(rad)), Whole(-radius * std::cos(rad)), 0};
        // Centres the text on the level of a point one tick length outside the circle, then holds
        // it within the limits the spacing functions use.
        int top = Whole(-((MajorTickLength + radius) * std::cos(rad)) - lh / 2);
        top = std::max(top, 1 - halfHeight);
        top = std::min(top, halfHeight - lh - 1);
        label.top = top;
        // A full circle has its middle at exactly 180 and so is labelled on the right. Labels
        // beyond capacity are dropped, though their slices are drawn.
        auto& list = m > 180 ? left : right;
        if (list.size() < capacity) list.push_back(label);
      }
      a = b;
    }

    // Labels, the left ones first.
    for (auto* list : {&left, &right}) {
      std::vector<int> tops;
      for (const PieLabel& l : *list) tops.push_back(l.top);
      if (list == &left) {
        SpacePieLabelsUpwards(tops, lh, halfHeight);
      } else {
        SpacePieLabelsDownwards(tops, lh, halfHeight);
      }
      for (std::size_t j = 0; j < tops.size(); ++j) (*list)[j].top = tops[j];
    }
    int lowest = 0;
    for (const auto* list : {&left, &right}) {
      const bool onLeft = list == &left;
      for (const PieLabel& label : *list) {
        const std::string text = PieLabelText(*label.series, label.value, total, Style);
        if (text.empty()) continue;
        // Set anew for each label, because the shrinking below changes the canvas font's size.
        SetLegendFont();
        Canvas->Pen->Color = Canvas->Font->Color;
        Canvas->Pen->Style = psSolid;
        const int yq = label.top + Canvas->TextHeight(kLineSample) / 2;
        double xq = label.dx;
        // The circle's edge at the text's height, so that a label moved by the spacing still
        // clears the pie: radius 50 and yq 30 give 40. Above or below the circle the anchor's dx
        // serves instead.
        if (std::abs(yq) < radius) xq = (onLeft ? -1 : 1) * std::sqrt(radius * radius - double(yq) * yq);
        xq = onLeft ? std::min(xq, double(label.dx)) - MajorTickLength : std::max(xq, double(label.dx)) + MajorTickLength;
        int width = ChartTextWidth(Canvas, text);
        auto crosses = [&] {
          return onLeft ? xq - MajorTickLength / 2 - width < -w / 2 : xq + MajorTickLength / 2 + width > w / 2;
        };
        // Shrinks the font a step at a time until the text fits its half of the cell, down to size
        // 7 at the least; a negative size moves towards zero likewise.
        while (crosses() && std::abs(int(Canvas->Font->Size)) >= 8) {
          const int size = Canvas->Font->Size;
          Canvas->Font->Size = size > 0 ? size - 1 : size + 1;
          width = ChartTextWidth(Canvas, text);
        }
        const int ex = Whole(cx + xq);
        ChartLine(Canvas, cx + label.dx, cy + label.dy, ex, cy + yq);
        ChartTextOut(Canvas, onLeft ? ex - MajorTickLength / 2 - width : ex + MajorTickLength / 2, cy + label.top, text);
        lowest = std::max(lowest, label.top + lh);
      }
    }

    if (std::size_t(i) < XLabels.size()) {
      SetAxisFont();
      const std::string title = XLabels[std::size_t(i)].substr(0, kMaxLabelLength);
      // The title stands just under the pie, no lower than its reserved band unless a label
      // reaches further: with band 20, radius 60 and halfHeight 90 it is at 80, but at 85 if
      // lowest is 85.
      const int t = std::max(Whole(std::min(titleBand + radius, double(halfHeight))), lowest);
      ChartTextOut(Canvas, cx - ChartTextWidth(Canvas, title) / 2, cy + t, title);
    }

    // The next cell; a last row short of pies spreads them over the width.
    if (++col == cols) {
      col = 0;
      ++row;
      const int remaining = positions - i - 1;
      if (i + cols > positions && remaining > 0) w = plotWidth / remaining;
    }
  }
  ResetBrush();
}

}  // namespace zolt
