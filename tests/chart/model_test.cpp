// The chart's data model: the defaults of a new chart and a new series, the
// default tables, what AddSeries gives a series by its position, and a
// series the list cannot take.
#include <atomic>
#include <cstdlib>
#include <new>

#include "chart/chart_defaults.h"
#include "chart/chartkit.h"

// The next allocation of the program can be made to fail (this program's
// operator new stands in for the library's).
namespace {
// Starts false through constant initialization, so allocations made by static constructors before
// main already succeed. A test sets it just before the call whose allocation has to fail.
std::atomic<bool> gFailNextAllocation{false};
}  // namespace

// The library's default new[] and nothrow new call this form, so they draw on the same switch.
void* operator new(std::size_t n) {
  // The exchange reads and clears the switch in one step, so exactly one allocation fails. Those
  // that follow, such as the test framework's own, go through.
  if (gFailNextAllocation.exchange(false)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
  // asks for 1.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// What the operator above took from malloc goes back to free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// Compilers may call this sized form instead of the plain one, so it has to pair with malloc too;
// free needs no size.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace zolt::test {
namespace {

TEST(ChartModel, ANewChart) {
  MChart c(nullptr);
  EXPECT_EQ(c.ChartType, 0);
  EXPECT_EQ(c.Style, 0);
  EXPECT_EQ(c.BarWidth, 80);
  EXPECT_EQ(c.XLogScale + c.YLogScale + c.YAltLogScale + c.Monochrome + c.NoUpdate + c.UseAltScale + c.Border, 0);
  for (const auto* text : {&c.Title, &c.Subtitle, &c.Note, &c.XAxisLabel, &c.YAxisLabel, &c.YAltAxisLabel})
    EXPECT_FALSE(text->has_value());
  EXPECT_TRUE(c.SeriesList.empty());
  // EXPECT_EQ compares doubles exactly: the default has to be this rounded value, and the lowest
  // double itself, about -1.7976931348623157e308, would not pass.
  EXPECT_EQ(c.XInterceptSet, -1.797693134e308);
  EXPECT_EQ(c.YInterceptSet, -1.797693134e308);
  for (const ChartScale* s : {&c.XScale, &c.YScale, &c.YAltScale}) {
    EXPECT_EQ(s->min, 0);
    EXPECT_EQ(s->max, 10);
  }
  for (const AxisCalibration* a : {&c.XCalib, &c.YCalib, &c.YAltCalib}) {
    EXPECT_EQ(a->MajorStep, 2);
    EXPECT_EQ(a->MinorStep, 1);
    EXPECT_EQ(a->FirstMajor, 0);
    EXPECT_EQ(a->FirstMinor, 0);
  }
  EXPECT_EQ(c.MarginTop, 16);
  EXPECT_EQ(c.MarginBottom, 16);
  EXPECT_EQ(c.MarginLeft, 16);
  EXPECT_EQ(c.MarginRight, 16);
  EXPECT_EQ(c.LineWidth, 1);
  EXPECT_EQ(c.AxisWidth, -1);
  EXPECT_EQ(c.GridWidth, -1);
  EXPECT_EQ(c.ForeColour, 0x000000);
  EXPECT_EQ(c.BackColour, 0xFFFFFF);
  for (int32_t part : {c.TitleColour, c.NoteColour, c.AxisColour, c.LegendColour, c.GridColour}) EXPECT_EQ(part, -2);
  ASSERT_TRUE(c.Font);
  EXPECT_EQ(c.Font->Color, 0u);
  // Without a font of its own a part uses the chart's Font, which the title makes bold.
  EXPECT_FALSE(c.TitleFont || c.NoteFont || c.AxisFont || c.LegendFont);
  // The sizes are fractions of the drawing's height inside the margins: at 300 high, 300 - 32 =
  // 268, and 268 / 18 gives a title 14 high.
  EXPECT_EQ(c.TitleSize, 1.0 / 18);
  EXPECT_EQ(c.NoteSize, 1.0 / 32);
  EXPECT_EQ(c.AxisSize, 1.0 / 32);
  EXPECT_EQ(c.LegendSize, 1.0 / 28);
  EXPECT_EQ(c.TitlePlace, kPlaceTop);
  EXPECT_EQ(c.NotePlace, kPlaceBottomRight);
  EXPECT_EQ(c.LegendPlace, kPlaceTop);
  // These hold only until the first drawing, which works out the plot's margins anew; the tick
  // lengths below change with it too.
  EXPECT_EQ(c.PlotLeft, 25);
  EXPECT_EQ(c.PlotRight, 25);
  EXPECT_EQ(c.PlotTop, 25);
  EXPECT_EQ(c.PlotBottom, 25);
  EXPECT_EQ(c.Drawing, nullptr);
  // MChart's Canvas hides the control's member of the same name, hence the qualified access. A new
  // chart draws on the control's own canvas.
  EXPECT_EQ(c.Canvas, static_cast<TCanvas*>(c.TControl::Canvas));
  EXPECT_EQ(c.DrawHeight, 100);
  EXPECT_EQ(c.DrawWidth, 100);
  EXPECT_EQ(c.GetProperty_Height(), 100);
  EXPECT_EQ(c.GetProperty_Width(), 100);
  EXPECT_EQ(c.GetProperty_MinHeight(), 100);
  EXPECT_EQ(c.GetProperty_MinWidth(), 100);
  EXPECT_EQ(c.ShowYAxis + c.ShowYAltAxis, 0);
  EXPECT_EQ(c.MajorTickLength, 6);
  EXPECT_EQ(c.MinorTickLength, 3);
  EXPECT_EQ(c.XLabelAngle, 0);
  EXPECT_EQ(c.XLabelHeight, 0);
}

TEST(ChartModel, ANewSeries) {
  MChartSeries s;
  for (const ChartValues* v : {&s.XValues, &s.YValues, &s.OpenValues, &s.HighValues, &s.LowValues}) {
    EXPECT_FALSE(v->present());
    EXPECT_EQ(v->count(), 0);
  }
  EXPECT_EQ(s.SeriesType, 0);
  // The look stays unset until AddSeries picks one by position.
  EXPECT_EQ(s.Colour, -2);
  EXPECT_EQ(s.LineType, 0);
  EXPECT_EQ(s.LineWidth, -1);
  EXPECT_EQ(s.Marker, kMarkerNone);
  EXPECT_EQ(s.MarkerColours[0], -2);
  EXPECT_EQ(s.MarkerColours[1], -2);
  EXPECT_EQ(s.FillPattern, 0);
  EXPECT_FALSE(s.MarkerSet || s.LineTypeSet || s.FillPatternSet || s.FillMarker || s.UseAltScale);
  EXPECT_TRUE(s.Visible);
  EXPECT_TRUE(s.Enabled);
  EXPECT_FALSE(s.Caption);
  EXPECT_EQ(s.UseCount, 0);
}

TEST(ChartModel, DefaultTables) {
  // Order matters, because AddSeries indexes these tables by position. Colours are 0x00BBGGRR: the
  // first, 0x00FF0000, is drawn as the blue pixel 0x0000FF.
  EXPECT_EQ(default_colours, (std::array<int32_t, 13>{0x00FF0000, 0x000000FF, 0x00008000, 0x00000080, 0x00800080,
                                                       0x0000FFFF, 0x00FFFF00, 0x00800000, 0x00808000, 0x0000FF00,
                                                       0x00FF00FF, 0x00C0C0C0, 0x00008000}));
  EXPECT_EQ(default_markers, (std::array<CH_MARKERTYPE, 14>{CH_MARKERTYPE(4), CH_MARKERTYPE(7), CH_MARKERTYPE(8),
                                                            CH_MARKERTYPE(9), CH_MARKERTYPE(10), CH_MARKERTYPE(1),
                                                            CH_MARKERTYPE(2), CH_MARKERTYPE(3), CH_MARKERTYPE(5),
                                                            CH_MARKERTYPE(6), CH_MARKERTYPE(11), CH_MARKERTYPE(12),
                                                            CH_MARKERTYPE(13), CH_MARKERTYPE(14)}));
  EXPECT_EQ(default_linetypes, (std::array<int, 5>{0, 2, 1, 3, 4}));
  EXPECT_EQ(default_fill_patterns, (std::array<int, 8>{4, 5, 6, 7, 2, 3, 1, 0}));
}

TEST(ChartModel, AddSeriesGivesThePositionsLooks) {
  MChart c(nullptr);
  std::vector<MChartSeries*> added;
  // Thirty positions run past two full turns of the 14 markers and leave 17 series, 13 to 29,
  // beyond the colour table.
  for (int p = 0; p < 30; ++p) {
    auto s = std::make_unique<MChartSeries>();
    // Set beforehand, so that finding them false later shows that AddSeries cleared them.
    s->MarkerSet = s->LineTypeSet = s->FillPatternSet = true;
    // AddSeries empties the caller's pointer, so the address is kept for the checks below.
    MChartSeries* raw = s.get();
    ASSERT_TRUE(c.AddSeries(s));
    EXPECT_FALSE(s) << "the chart owns the series";
    added.push_back(raw);
  }
  ASSERT_EQ(c.SeriesList.size(), 30u);
  auto it = c.SeriesList.begin();
  for (int p = 0; p < 30; ++p, ++it) {
    const MChartSeries& s = *added[std::size_t(p)];
    EXPECT_EQ(it->get(), &s) << "list order is adding order";
    if (p < 13) {
      EXPECT_EQ(s.Colour, default_colours[std::size_t(p)]) << p;
    } else {
      // The mask keeps the bits above the low three bytes; a leftover -2 would give 0xFF000000 and
      // fail.
      EXPECT_EQ(s.Colour & ~0xFFFFFF, 0) << "a random colour of three bytes at " << p;
    }
    EXPECT_EQ(s.Marker, default_markers[std::size_t(p % 14)]) << p;
    EXPECT_EQ(s.LineType, default_linetypes[std::size_t(p % 5)]) << p;
    EXPECT_EQ(s.FillPattern, default_fill_patterns[std::size_t(p % 8)]) << p;
    EXPECT_FALSE(s.MarkerSet || s.LineTypeSet || s.FillPatternSet) << p;
    EXPECT_EQ(s.UseCount, 1);
  }
  // The thirteenth repeats the third; the fifteenth starts the markers
  // again, the sixth the line types, the ninth the fill patterns.
  EXPECT_EQ(added[12]->Colour, 0x00008000);
  EXPECT_EQ(added[14]->Marker, kMarkerCircle);
  EXPECT_EQ(added[5]->LineType, 0);
  EXPECT_EQ(added[8]->FillPattern, 4);
  // Random colours come from independent bytes: thirty of them are not all
  // one colour.
  bool differ = false;
  // One colour unlike the one at 13 is enough, so a chance repeat among the others does no harm.
  for (int p = 14; p < 30; ++p) differ |= added[std::size_t(p)]->Colour != added[13]->Colour;
  EXPECT_TRUE(differ);
}

TEST(ChartModel, ASeriesTheListCannotTakeIsReported) {
  MChart c(nullptr);
  ChartKit k;
  auto first = std::make_unique<MChartSeries>();
  ASSERT_TRUE(c.AddSeries(first));
  auto s = std::make_unique<MChartSeries>();
  MChartSeries* raw = s.get();
  // Set only after both series exist, so that the allocation that fails is one made inside
  // AddSeries.
  gFailNextAllocation = true;
  EXPECT_FALSE(c.AddSeries(s));
  // Had AddSeries allocated nothing, the switch would still be set and would break some later,
  // unrelated allocation.
  gFailNextAllocation = false;
  EXPECT_EQ(s.get(), raw) << "the series stays with the caller";
  EXPECT_EQ(c.SeriesList.size(), 1u);
  // A failed add leaves no trace: neither the use count nor the colour has changed, so the same
  // series can be offered again.
  EXPECT_EQ(s->UseCount, 0);
  EXPECT_EQ(s->Colour, -2);
  // The next one goes in at position 1.
  ASSERT_TRUE(c.AddSeries(s));
  // The position follows the series in the list, not the attempts, so the failed add used up no
  // colour.
  EXPECT_EQ(raw->Colour, default_colours[1]);
}

TEST(ChartModel, AChartWithoutSeriesDrawsNothing) {
  ChartKit k;
  k.chart->Title = "Nothing";
  const PixMap& pm = k.Draw(300, 200);
  // Even the title is left out when there is no series.
  EXPECT_FALSE(Inked(pm, 0, 0, 300, 200));
  // The drawing's size and margins are kept; the scales are the defaults.
  EXPECT_EQ(k.chart->DrawWidth, 300);
  EXPECT_EQ(k.chart->DrawHeight, 200);
  // The drawing has replaced the initial 25 with the chart's margin of 16, and no band for the
  // title is added.
  EXPECT_EQ(k.chart->PlotLeft, 16);
  EXPECT_EQ(k.chart->XScale.max, 10);
}

}  // namespace
}  // namespace zolt::test
