// The legend: the named series with a sample of how each is drawn, in rows
// above the plot or in a column beside it. Measured once to reserve its
// room, drawn once near the end of a drawing.
#include <algorithm>
#include <vector>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"

namespace zolt {

// Lays out the legend once for two uses: the measuring call adds its room to a plot margin and
// stops, and the drawing call puts the entries into that room. Both calls must see the same
// series, captions and font, or the room will not fit. Only enabled, visible series with a caption
// are listed.
void MChart::DrawLegend(bool measureOnly) {
  if (LegendPlace == kPlaceNone) return;
  SetLegendFont();
  const int lh = Canvas->TextHeight(kLineSample), mw = Canvas->TextWidth(kCharSample);
  std::vector<const MChartSeries*> listed;
  int tw = 0;
  for (const auto& s : SeriesList) {
    if (!s->Enabled || !s->Visible || !s->Caption) continue;
    listed.push_back(s.get());
    tw = std::max(tw, ChartTextWidth(Canvas, *s->Caption));
  }
  if (listed.empty()) return;
  const int count = int(listed.size());
  // With lh 16, mw 10 and a widest caption of 60, a row is 24 high and an entry 120 wide.
  const int rh = lh * 3 / 2, ew = 6 * mw + tw;
  if (ew <= 0) return;
  const bool beside = LegendPlace == kPlaceLeft || LegendPlace == kPlaceRight;
  int perRow = 1, rows = count;
  if (!beside) {
    perRow = (DrawWidth - MarginLeft - MarginRight) / ew;
    if (perRow < 1) return;
    // Rounded up: 5 entries at 3 to a row take 2 rows. perRow is then cut to the count, so that a
    // short single row is centred by its real width.
    rows = (count + perRow - 1) / perRow;
    perRow = std::min(perRow, count);
  }
  if (measureOnly) {
    if (LegendPlace == kPlaceLeft) {
      PlotLeft += ew;
    } else if (LegendPlace == kPlaceRight) {
      PlotRight += ew;
    } else {
      // The extra half row is the gap above the plot, taken off again when y0 is set.
      PlotTop += rh / 2 + rows * rh;
    }
    return;
  }

  // Centred on the plot (where the plot has no inside, on its area).
  const int w = DrawWidth - PlotLeft - PlotRight, h = DrawHeight - PlotTop - PlotBottom;
  // The legend is drawn even when the plot is not, so a scale is used for placing only if it has
  // an inside.
  const bool across = w > 0 && ScaleHasInside(XScale), down = h > 0 && ScaleHasInside(YScale);
  int x0, y0;
  if (beside) {
    x0 = LegendPlace == kPlaceLeft ? MarginLeft : DrawWidth - (ew + MarginRight);
    y0 = (down ? DrawY((YScale.min + YScale.max) / 2) : PlotTop + h / 2) - rh * count / 2;
  } else {
    x0 = (across ? DrawX((XScale.min + XScale.max) / 2) : PlotLeft + w / 2) - perRow * ew / 2;
    y0 = (down ? DrawY(YScale.max) : PlotTop) - (rh / 2 + rows * rh);
  }
  const int rowStart = x0;
  int inRow = 0;
  for (const MChartSeries* s : listed) {
    const int type = ChartType == kMixedChart ? s->SeriesType : ChartType;
    const int mx = x0 + 5 * mw / 2, my = y0 + 2 * rh / 3;
    switch (type) {
      case kBarChart:
      case kAreaChart:
      case kStackedBarChart:
      case kHorizBarChart:
      case kHorizStackedBarChart:
      case kPieChart:
        SetSeriesFill(*s);
        ChartRectangle(Canvas, x0 + mw, y0 + rh / 5, x0 + 4 * mw, y0 + rh / 5 + 4 * rh / 5);
        break;
      case kScatterChart:
        SetSeriesPen(*s);
        DrawMarker(mx, my, s->Marker, MarkerOutline(*s), MarkerFill(*s), s->FillMarker);
        break;
      default:
        SetSeriesPen(*s);
        ChartLine(Canvas, x0 + mw / 2, my, x0 + 9 * mw / 2, my);
        if (s->MarkerSet) DrawMarker(mx, my, s->Marker, MarkerOutline(*s), MarkerFill(*s), s->FillMarker);
        break;
    }
    // The sample changed the brush; this clears it again, so the caption gets no filled
    // background.
    SetLegendFont();
    ChartTextOut(Canvas, x0 + 5 * mw, y0 + rh / 3, *s->Caption);
    if (beside) {
      y0 += rh;
    } else if (++inRow == perRow) {
      inRow = 0;
      y0 += rh;
      x0 = rowStart;
    } else {
      x0 += ew;
    }
  }
}

}  // namespace zolt
