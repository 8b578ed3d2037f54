// Layout of a drawing: the text fonts of the chart's parts, the plot margins
// (titles, note, legend, tick labels, axis titles, turned x labels), and the
// titles and note drawn last.
#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"
#include "chart/chart_ticks.h"

namespace zolt {

namespace {

// Adds the room that each part needs to the plot margins, and later writes the titles and note
// into that room. Parts share the canvas's one font, so a part's font is set before its text is
// measured and again before it is drawn. ChooseMargins needs the scales, since tick labels come
// from them, and must run before any value is placed. DrawTitles works out its bands again from
// the font heights, counting from the outer margins instead of the plot's.
int widest(TCanvas* canvas, const std::vector<std::string>& texts) {
  int w = 0;
  for (const auto& t : texts) w = std::max(w, ChartTextWidth(canvas, t));
  return w;
}

// The x position of a text of width w by its placement: centred, at the
// plot's left edge, or ending at its right edge.
int placed_x(const MChart& c, int place, int w) {
  switch (place) {
    case kPlaceTopLeft:
    case kPlaceBottomLeft: return c.PlotLeft;
    case kPlaceTopRight:
    case kPlaceBottomRight: return c.DrawWidth - (w + c.PlotRight);
    // Centred between the outer margins, not on the plot: width 400, left margin 20, right margin
    // 0 and a text of 100 give 210 - 50 = 160.
    default: return (c.DrawWidth + c.MarginLeft - c.MarginRight) / 2 - w / 2;
  }
}

// Any other placement counts as the bottom.
bool on_top(int place) { return place == kPlaceTop || place == kPlaceTopLeft || place == kPlaceTopRight; }

}  // namespace

// --- Fonts ------------------------------------------------------------------------------

void MChart::UseTextFont(const TFont* part, int32_t colour, double size, int minimum, bool bold) {
  Canvas->Font = part ? *part : *Font;
  // Bold applies only to the chart's common font; a part with a font of its own keeps that font's
  // style.
  if (bold && !part) Canvas->Font->Style = 1;
  Canvas->Font->Color = uint32_t(colour == -2 || Monochrome ? ForeColour : colour);
  // A clear brush keeps the text from painting a box over what lies behind it.
  Canvas->Brush->Style = bsClear;
  if (size != 0) {
    const int side =
        std::min(DrawHeight - MarginTop - MarginBottom, DrawWidth - MarginLeft - MarginRight);
    // Never taller than the drawing (nor than a font size can be).
    const int most = std::clamp(std::max(DrawWidth, DrawHeight), minimum, 32767);
    // The size is a share of the shorter inner side: 0.05 of 310 gives 15, while 0.05 of 110 gives
    // 5 and is raised to a minimum of 10. The upper limit is never below the minimum, as clamp
    // requires.
    Canvas->Font->Height = std::clamp(Whole(size * side), minimum, most);
  }
}

void MChart::SetTitleFont() { UseTextFont(TitleFont.get(), TitleColour, TitleSize, 12, true); }
void MChart::SetNoteFont() { UseTextFont(NoteFont.get(), NoteColour, NoteSize, 10, false); }
void MChart::SetAxisFont() { UseTextFont(AxisFont.get(), AxisColour, AxisSize, 10, false); }
void MChart::SetLegendFont() { UseTextFont(LegendFont.get(), LegendColour, LegendSize, 10, false); }

void MChart::draw_text_at_angle(TCanvas* canvas, int x, int y, const std::string& text, int degrees) {
  // Orientation counts tenths of a degree, so 45 becomes 450. It is put back to 0 so that the next
  // text is level.
  canvas->Font->Orientation = degrees * 10;
  ChartTextOut(canvas, x, y, text);
  canvas->Font->Orientation = 0;
}

// --- Margins ---------------------------------------------------------------------------

std::vector<std::string> MChart::YTickTexts(bool alt) {
  const auto& major = alt ? YAltMajorTicks : YMajorTicks;
  const auto& minor = alt ? YAltMinorTicks : YMinorTicks;
  const auto& labels = alt ? YAltLabels : YLabels;
  const AxisCalibration& calib = alt ? YAltCalib : YCalib;
  std::vector<std::string> texts;
  if (!major.empty()) {
    for (std::size_t i = 0; i < major.size(); ++i) texts.push_back(TickLabel(labels, i, major[i]));
  } else if (minor.empty() && calib.MajorStep != 0) {
    const ChartScale& scale = alt ? YAltScale : YScale;
    const auto ticks = ComputedMajorTicks(calib, scale.max, alt ? YAltLogScale : YLogScale);
    // Horizontal bars have their categories on this axis, so the names come from the x labels.
    const bool named = !alt && IsHorizontalChart(ChartType);
    for (std::size_t i = 0; i < ticks.size(); ++i)
      texts.push_back(named ? TickLabel(XLabels, i, ticks[i]) : NumberLabel(ticks[i]));
  }
  return texts;
}

// Covers computed ticks only; ChooseMargins collects the texts of ticks that were set explicitly.
std::vector<std::string> MChart::XTickTexts() {
  std::vector<std::string> texts;
  const auto ticks = ComputedMajorTicks(XCalib, XScale.max, XLogScale);
  const bool named = IsCategoryChart(ChartType);
  for (std::size_t i = 0; i < ticks.size(); ++i)
    texts.push_back(named ? TickLabel(XLabels, i, ticks[i]) : NumberLabel(ticks[i]));
  return texts;
}

// The order matters: the legend and the side margins are added before the x labels are looked at,
// because the room between two x ticks depends on the plot width that is left.
void MChart::ChooseMargins() {
  if (Title) {
    SetTitleFont();
    (on_top(TitlePlace) ? PlotTop : PlotBottom) += Canvas->TextHeight(kLineSample) + 4;
  }
  if (Subtitle) {
    SetTitleFont();
    (on_top(TitlePlace) ? PlotTop : PlotBottom) += Canvas->TextHeight(kLineSample) + 4;
  }
  if (Note) {
    SetNoteFont();
    (on_top(NotePlace) ? PlotTop : PlotBottom) += Canvas->TextHeight(kLineSample) + 2;
  }
  SetAxisFont();
  const int th = Canvas->TextHeight(kLineSample);
  MajorTickLength = th / 2;
  MinorTickLength = th / 4;
  DrawLegend(true);
  if (ChartType == kPieChart) return;

  // Set again because measuring the legend may have changed the font.
  SetAxisFont();
  const bool horizontal = IsHorizontalChart(ChartType);
  int left = ShowYAxis ? MajorTickLength + widest(Canvas, YTickTexts(false)) + 2 : 0;
  // Horizontal charts swap the axis titles: the x title stands at the side and the y title at the
  // bottom.
  if (horizontal ? XAxisLabel.has_value() : YAxisLabel.has_value()) left += th + 2;
  int right = ShowYAltAxis ? MajorTickLength + widest(Canvas, YTickTexts(true)) + 2 : 0;
  if (YAltAxisLabel) right += th + 2;
  // Sides that nearly match are made equal, which keeps the plot centred. At width 600 the limit
  // is 40: 50 and 20 both become 50, but 50 and 0 stay.
  if (std::abs(left - right) < DrawWidth / 15) left = right = std::max(left, right);
  PlotLeft += left;
  PlotRight += right;
  PlotBottom += MajorTickLength;

  // The x tick labels: upright when the widest fits between two ticks, else
  // turned.
  double s = XCalib.MajorStep;
  int w = 0;
  if (!XMajorTicks.empty() && !horizontal) {
    s = XScale.max - XScale.min;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < XMajorTicks.size(); ++i) {
      // The closest pair of ticks decides: ticks at 0, 1 and 4 give 1.
      if (i > 0) s = std::min(s, XMajorTicks[i] - XMajorTicks[i - 1]);
      texts.push_back(TickLabel(XLabels, i, XMajorTicks[i]));
    }
    s = Held(s);
    XCalib.MajorStep = s;
    w = widest(Canvas, texts);
  } else if (XMajorTicks.empty() && XMinorTicks.empty() && s != 0) {
    w = widest(Canvas, XTickTexts());
  }
  XLabelAngle = 0;
  XLabelHeight = 0;
  if (s != 0) {
    const double range = XLogScale && XScale.min > 0 ? XScale.max / XScale.min : XScale.max - XScale.min;
    // The pixels between two ticks: a step of 10 in a range of 100 over 500 pixels gives 50. A
    // label of 49 stays upright, one of 50 is turned.
    const double room = s / range * (DrawWidth - PlotLeft - PlotRight);
    if (w < Whole(room)) {
      XLabelHeight = th + 2;
    } else {
      XLabelAngle = 45;
      // At 45 degrees a text is as tall as its width over the square root of 2: th 16 and w 70
      // give 65.
      XLabelHeight = Whole(th + w / 1.414);
    }
  }
  PlotBottom += XLabelHeight;
  if (horizontal ? YAxisLabel.has_value() : XAxisLabel.has_value()) PlotBottom += th + 2;
}

// --- Titles and note ----------------------------------------------------------------------

void MChart::DrawTitles() {
  int top = 0;     // the band the titles take at the top
  int bottom = 0;  // and at the bottom
  auto subtitle_font = [this] {
    SetTitleFont();
    const int h = Canvas->TextHeight(kLineSample);
    // Makes the subtitle smaller than the title unless the text is already tiny: 24 becomes 20, 12
    // becomes 11 and 9 stays 9.
    Canvas->Font->Height = h <= 9 ? h : h <= 12 ? h - 1 : h * 100 / 120;
  };
  if (on_top(TitlePlace)) {
    if (Title) {
      SetTitleFont();
      ChartTextOut(Canvas, placed_x(*this, TitlePlace, ChartTextWidth(Canvas, *Title)), MarginTop + 2, *Title);
      top = Canvas->TextHeight(kLineSample) + 4;
    }
    if (Subtitle) {
      subtitle_font();
      ChartTextOut(Canvas, placed_x(*this, TitlePlace, ChartTextWidth(Canvas, *Subtitle)), MarginTop + top,
                   *Subtitle);
      top += Canvas->TextHeight(kLineSample) + 4;
    }
  } else {
    // At the bottom the bands build upwards, so the subtitle goes first and the title ends up
    // above it.
    if (Subtitle) {
      subtitle_font();
      bottom = Canvas->TextHeight(kLineSample) + 4;
      ChartTextOut(Canvas, placed_x(*this, TitlePlace, ChartTextWidth(Canvas, *Subtitle)),
                   DrawHeight - (MarginBottom + bottom), *Subtitle);
    }
    if (Title) {
      SetTitleFont();
      const int band = Canvas->TextHeight(kLineSample) + 4;
      ChartTextOut(Canvas, placed_x(*this, TitlePlace, ChartTextWidth(Canvas, *Title)),
                   DrawHeight - (MarginBottom + bottom + band), *Title);
      bottom += band;
    }
  }
  if (Note) {
    SetNoteFont();
    const int band = Canvas->TextHeight(kLineSample) + 2;
    const int x = placed_x(*this, NotePlace, ChartTextWidth(Canvas, *Note));
    if (on_top(NotePlace)) {
      // The note clears the titles only when both are on the same edge.
      ChartTextOut(Canvas, x, MarginTop + (on_top(TitlePlace) ? top : 0), *Note);
    } else {
      ChartTextOut(Canvas, x, DrawHeight - ((on_top(TitlePlace) ? 0 : bottom) + band + MarginBottom), *Note);
    }
  }
}

}  // namespace zolt
