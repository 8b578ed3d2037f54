/*
 * Draws one chart per block and writes each to its own image file. The blocks contain no
 * assertions, so the test passes as long as drawing and saving neither crash nor throw; the look
 * of a chart has to be judged from its file. Each block builds a fresh ChartKit, so no setting
 * carries over, and goes through the same order: type and options, series, Draw, then save.
 */
#include "chart/chartkit.h"
namespace zolt::test {
void save(ChartKit& k, const char* name) { k.Dump(std::string("/tmp/cs_") + name + ".ppm"); }
TEST(Smoke, Many) {
  {
    ChartKit k; k.chart->ChartType = kBarChart; k.chart->XLabels = {"Jan", "Feb", "Mar"};
    k.Add({3, 5, 2, 6}).Caption = "A"; k.Add({1, 2, 3, 4}).Caption = "B"; k.chart->Style = 3;
    k.Draw(400, 300); save(k, "bar");
  }
  {
    ChartKit k; k.chart->ChartType = kStackedBarChart;
    k.Add({3, 1}); k.Add({-2, 2}); k.Add({4, 1}); k.Draw(300, 300); save(k, "stacked");
  }
  {
    ChartKit k; k.chart->ChartType = kCandleChart;
    // The four lists pair up by index. The first candle opens at 5 with value 8, the second opens
    // at 8 with value 5, and the third has 6 for both.
    auto& s = k.Add({8, 5, 6}); s.OpenValues.assign({5, 8, 6}); s.HighValues.assign({9, 9, 7}); s.LowValues.assign({4, 4, 5});
    k.Draw(300, 300); save(k, "candle");
  }
  {
    ChartKit k; k.chart->ChartType = kScatterChart;
    // Each marker type from 1 to 14 gets its own one-point series on the diagonal; even types are
    // filled, odd ones not.
    for (int m = 0; m < 14; ++m) { auto& s = k.Add({double(m + 1)}, {double(m + 1)}); s.Marker = CH_MARKERTYPE(m + 1); s.FillMarker = m % 2; }
    k.chart->LegendPlace = kPlaceNone;
    k.Draw(400, 300); save(k, "markers");
  }
  {
    ChartKit k; k.chart->ChartType = kPieChart; k.chart->Style = 0x181;
    k.Add({1, 2, 3, 4, 5}).Caption = "One"; k.Add({3, 2, 1, 1, 1}).Caption = "Two"; k.Add({1, 1, 1, 1, 1}).Caption = "Three";
    k.chart->XLabels = {"P1", "P2", "P3", "P4", "P5"};
    k.Draw(400, 400); save(k, "pie");
  }
  {
    ChartKit k; k.chart->ChartType = kHorizBarChart; k.chart->XLabels = {"Alpha", "Beta", "Gamma"};
    k.Add({3, -5, 2}); k.chart->XAxisLabel = "cat"; k.chart->YAxisLabel = "val"; k.Draw(400, 300); save(k, "hbar");
  }
  {
    ChartKit k; k.chart->ChartType = kAreaChart; k.Add({3, 5, 2, 6, 4}); k.chart->LegendPlace = kPlaceLeft; k.Add({1,2,1,2,1}).Caption="Left legend";
    k.chart->YAltAxisLabel = "alt"; k.chart->Style = 0x40; k.Draw(400, 300); save(k, "area");
  }
  {
    ChartKit k; k.chart->ChartType = kBarChart; std::vector<double> v; std::vector<std::string> l;
    for (int i = 0; i < 20; ++i) { v.push_back(i % 7 + 1); l.push_back("Category" + std::to_string(i)); }
    k.chart->XLabels = l; k.Add(v); k.Draw(400, 300); save(k, "bar45");
  }
  {
    ChartKit k; k.chart->YLogScale = 1; k.Add({1, 10, 100, 1000, 5000}); k.chart->Style = 0x1B; k.Draw(400, 450); save(k, "log");
  }
}
}
