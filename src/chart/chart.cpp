// The chart engine's life: construction with its defaults, the series list,
// and painting on its own pane.
#include "chart/chart.h"

#include <new>
#include <random>

#include "chart/chart_defaults.h"

namespace zolt {

namespace {

// Three independent random bytes as a colour word.
int32_t random_colour() {
  // One generator serves every chart and is seeded once, on the first call, so successive colours
  // come from a single sequence.
  static std::mt19937 gen{std::random_device{}()};
  const uint32_t b = gen() & 0xFF, g = gen() & 0xFF, r = gen() & 0xFF;
  return int32_t(b << 16 | g << 8 | r);
}

}  // namespace

MChart::MChart(TComponent* owner) : TCustomControl(owner), Canvas(TControl::Canvas) {
  SetProperty_MinHeight(100);
  SetProperty_MinWidth(100);
  DrawHeight = GetProperty_Height();
  DrawWidth = GetProperty_Width();
  try {
    Font = std::make_unique<TFont>();
  } catch (const std::bad_alloc&) {
    // Callers must catch an int here: the allocation failure does not leave as std::bad_alloc.
    throw 0;
  }
  Font->Name = AnsiString("Arial");
  Font->Color = 0;
}

MChart::~MChart() = default;

// The position p is the list's length before the append, so the first series takes entry 0 of each
// default table.
bool MChart::AddSeries(std::unique_ptr<MChartSeries>& series) {
  const std::size_t p = SeriesList.size();
  try {
    // The empty slot goes in first because only this step allocates. If it fails, the series has
    // not been moved and the caller still owns it.
    SeriesList.push_back(nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  MChartSeries& s = *series;
  SeriesList.back() = std::move(series);
  // Past the end of the table colours are random, while the marker, line type and fill pattern
  // start again from their first entry.
  s.Colour = p < default_colours.size() ? default_colours[p] : random_colour();
  s.Marker = default_markers[p % default_markers.size()];
  s.LineType = default_linetypes[p % default_linetypes.size()];
  s.FillPattern = default_fill_patterns[p % default_fill_patterns.size()];
  s.MarkerSet = s.LineTypeSet = s.FillPatternSet = false;
  ++s.UseCount;
  return true;
}

// Any negative word gives the foreground colour, not just -2.
int32_t MChart::ResolvedColour(int32_t colour) const { return colour < 0 ? ForeColour : colour; }

void MChart::DrawFrameAndBackground(TCanvas* canvas, int x1, int y1, int x2, int y2) {
  if (Border) {
    canvas->Pen->Style = psSolid;
    canvas->Pen->Color = uint32_t(ForeColour);
  } else {
    canvas->Pen->Style = psClear;
  }
  if (BackColour == -3) {
    canvas->Brush->Style = bsClear;
  } else {
    canvas->Brush->Style = bsSolid;
    canvas->Brush->Color = uint32_t(BackColour);
  }
  canvas->Rectangle(x1, y1, x2, y2);
}

void MChart::Paint() {
  if (NoUpdate) return;
  DrawOutput(TControl::Canvas, GetProperty_ClientHeight(), GetProperty_ClientWidth());
}

}  // namespace zolt
