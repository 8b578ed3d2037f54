// The legend: which series it lists, the room it reserves above or beside
// the plot, and where its entries go.
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

// Legend geometry in the legend font of a drawing.
struct Legend {
  int lh, mw, rh;
  explicit Legend(ChartKit& k) {
    k.chart->SetLegendFont();
    lh = k.Canvas().TextHeight("MyMy");
    mw = k.Width("M");
    rh = lh * 3 / 2;
  }
};

TEST(DrawLegend, OnlyNamedEnabledVisibleSeries) {
  ChartKit k;
  k.Add({1, 2});
  k.Add({2, 3}).Caption = "Hidden";
  k.chart->SeriesList.back()->Visible = false;
  k.Add({3, 1}).Caption = "Off";
  k.chart->SeriesList.back()->Enabled = false;
  k.Draw(400, 300);
  EXPECT_EQ(k.chart->PlotTop, 16) << "no legend, no room";
  k.Add({2, 2}).Caption = "Shown";
  k.Draw(400, 300);
  Legend g(k);
  EXPECT_EQ(k.chart->PlotTop, 16 + g.rh / 2 + g.rh);
}

TEST(DrawLegend, RowsAboveThePlot) {
  // Five captions of which three fit a row: two rows, the second starting
  // where the first does.
  ChartKit k;
  k.Prepare(200, 300);
  Legend g(k);
  const int ew = 6 * g.mw + k.Width("Series");
  const int width = 3 * ew + 32 + ew / 2;  // room for three entries a row
  for (int i = 0; i < 5; ++i) k.Add({double(i), double(i + 1)}).Caption = "Series";
  const PixMap& pm = k.Draw(width, 300);
  MChart& c = *k.chart;
  EXPECT_EQ(c.PlotTop, 16 + g.rh / 2 + 2 * g.rh);
  const int x0 = c.UserXtoPixels((c.XScale.min + c.XScale.max) / 2) - 3 * ew / 2;
  const int y0 = c.UserYtoPixels(c.YScale.max) - (g.rh / 2 + 2 * g.rh);
  // Each entry's line sample in its series' colour, row by row.
  auto it = c.SeriesList.begin();
  for (int e = 0; e < 5; ++e, ++it) {
    const int x = x0 + (e % 3) * ew, y = y0 + (e / 3) * g.rh;
    EXPECT_EQ(pm.at(x + g.mw, y + 2 * g.rh / 3), Px((*it)->Colour)) << e;
    // The caption starts five characters in.
    const Box caption = InkBox(pm, x + 9 * g.mw / 2 + 1, y, x + ew, y + g.rh);
    ASSERT_FALSE(caption.empty()) << e;
    EXPECT_NEAR(caption.left, x + 5 * g.mw, 2) << e;
  }
}

TEST(DrawLegend, LeftColumnIsItsMeasuredWidth) {
  ChartKit k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceLeft;
  k.Add({1, 5, 3}).Caption = "Short";
  k.Add({2, 2, 4}).Caption = "Much longer";
  k.Draw(400, 300);
  const int plotLeft = c.PlotLeft;
  Legend g(k);
  const int ew = 6 * g.mw + k.Width("Much longer");
  // Without the legend the plot starts ew further left.
  c.LegendPlace = kPlaceNone;
  k.Draw(400, 300);
  EXPECT_EQ(plotLeft - c.PlotLeft, ew);
  EXPECT_EQ(c.PlotTop, 16);
  // The column at the left margin, centred on the plot's height.
  c.LegendPlace = kPlaceLeft;
  const PixMap& pm = k.Draw(400, 300);
  const int y0 = c.UserYtoPixels((c.YScale.min + c.YScale.max) / 2) - g.rh * 2 / 2;
  EXPECT_EQ(pm.at(16 + g.mw, y0 + 2 * g.rh / 3), Px(0xFF0000));
  EXPECT_EQ(pm.at(16 + g.mw, y0 + g.rh + 2 * g.rh / 3), Px(0x0000FF));
  // The longer caption ends within the column.
  const Box captions = InkBox(pm, 0, y0, plotLeft - 20, y0 + 2 * g.rh);
  EXPECT_LE(captions.right, 16 + ew);
  EXPECT_GE(captions.right, 16 + ew - g.mw - 2);
}

TEST(DrawLegend, RightColumnAndSwatches) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kBarChart;
  c.LegendPlace = kPlaceRight;
  k.Add({1, 5, 3}).Caption = "Bars";
  const PixMap& pm = k.Draw(400, 300);
  Legend g(k);
  const int ew = 6 * g.mw + k.Width("Bars");
  EXPECT_EQ(c.PlotRight, 16 + ew + (c.PlotLeft - 16));
  // A filled swatch from one to four characters in.
  const int x0 = 400 - (ew + 16);
  const int y0 = c.UserYtoPixels((c.YScale.min + c.YScale.max) / 2) - g.rh / 2;
  EXPECT_EQ(pm.at(x0 + 2 * g.mw, y0 + g.rh / 2), Px(0xFF0000));
  EXPECT_EQ(pm.at(x0 + g.mw - 1, y0 + g.rh / 2), kWhite);
}

TEST(DrawLegend, TooNarrowForOneEntry) {
  ChartKit k;
  k.Add({1, 2}).Caption = std::string(80, 'x');
  k.Draw(200, 300);
  EXPECT_EQ(k.chart->PlotTop, 16);
}

}  // namespace
}  // namespace zolt::test
