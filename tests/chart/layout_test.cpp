// Layout: the fonts of the chart's parts, the plot margins that titles, note,
// legend, tick labels and axis titles take, turned x labels, and where the
// titles and note are drawn.
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

TEST(ChartFonts, SizesOfA400By300Drawing) {
  ChartKit k;
  k.Prepare(400, 300);
  MChart& c = *k.chart;
  TCanvas& canvas = k.Canvas();
  // 368 x 268 inside the margins: 268 / 18 is 14; 268 / 32 and 268 / 28
  // fall below the least height of 10.
  c.SetTitleFont();
  EXPECT_EQ(canvas.Font->Height, 14);
  EXPECT_EQ(canvas.Font->Style, 1) << "the base font made bold";
  EXPECT_EQ(canvas.Brush->Style, bsClear);
  EXPECT_EQ(canvas.Font->Name, AnsiString(kMonoFontName));
  c.SetNoteFont();
  EXPECT_EQ(canvas.Font->Height, 10);
  EXPECT_EQ(canvas.Font->Style, 0);
  c.SetAxisFont();
  EXPECT_EQ(canvas.Font->Height, 10);
  c.SetLegendFont();
  EXPECT_EQ(canvas.Font->Height, 10);

  // A larger drawing: 968 x 768 inside the margins.
  k.Prepare(1000, 800);
  c.SetTitleFont();
  EXPECT_EQ(canvas.Font->Height, 768 / 18);
  c.SetNoteFont();
  EXPECT_EQ(canvas.Font->Height, 768 / 32);
  c.SetLegendFont();
  EXPECT_EQ(canvas.Font->Height, 768 / 28);
  // The title is at least 12 high.
  k.Prepare(150, 150);
  c.SetTitleFont();
  EXPECT_EQ(canvas.Font->Height, 12);
}

TEST(ChartFonts, FractionZeroPartFontsAndColours) {
  ChartKit k;
  k.Prepare(400, 300);
  MChart& c = *k.chart;
  TCanvas& canvas = k.Canvas();
  c.Font->Size = 17;
  c.TitleSize = 0;
  c.SetTitleFont();
  EXPECT_EQ(canvas.Font->Height, 17) << "the font's own height";

  // An explicit part font is used as it is: not made bold.
  c.TitleFont = std::make_unique<TFont>();
  c.TitleFont->Size = 9;
  c.SetTitleFont();
  EXPECT_EQ(canvas.Font->Style, 0);
  EXPECT_EQ(canvas.Font->Height, 9);

  // Part colours, -2 and monochrome take the foreground colour.
  c.ForeColour = 0x112233;
  c.NoteColour = 0x0000FF;
  c.SetNoteFont();
  EXPECT_EQ(canvas.Font->Color, 0x0000FFu);
  c.SetAxisFont();
  EXPECT_EQ(canvas.Font->Color, 0x112233u);
  c.Monochrome = 1;
  c.SetNoteFont();
  EXPECT_EQ(canvas.Font->Color, 0x112233u);

  // A fraction that would make text taller than the drawing is held to it.
  c.LegendSize = 1e6;
  c.SetLegendFont();
  EXPECT_EQ(canvas.Font->Height, 400);
}

// A line chart of 400 x 300 with two named series.
struct Laid : ChartKit {
  Laid() {
    Add({1, 4, 2, 8, 5, 7}).Caption = "First";
    Add({3, 3, 5, 1, 2, 6}).Caption = "Second";
  }
};

TEST(ChooseMargins, TitlesNoteLegendAndTickLabels) {
  Laid k;
  MChart& c = *k.chart;
  c.Title = "Title";
  c.Subtitle = "Sub";
  c.Note = "Note";
  k.Draw(400, 300);
  // Title and subtitle bands of 14 + 4 on top, the legend's row of 15 (half
  // a row above it), the note band of 10 + 2 at the bottom.
  EXPECT_EQ(c.MajorTickLength, 5);
  EXPECT_EQ(c.MinorTickLength, 2);
  EXPECT_EQ(c.PlotTop, 16 + 18 + 18 + 7 + 15);
  // The x labels fit upright: a band of 10 + 2 under the ticks.
  EXPECT_EQ(c.XLabelAngle, 0);
  EXPECT_EQ(c.XLabelHeight, 12);
  EXPECT_EQ(c.PlotBottom, 16 + 12 + 5 + 12);
  // y labels 0 to 8 by 2, one character wide: the left band is the tick
  // length, the label and 2; less than 400 / 15 apart from the right
  // band, which is widened to it.
  k.chart->SetAxisFont();
  const int band = 5 + k.Width("8") + 2;
  EXPECT_EQ(c.PlotLeft, 16 + band);
  EXPECT_EQ(c.PlotRight, 16 + band);
}

TEST(ChooseMargins, AxisTitlesAndUnbalancedBands) {
  Laid k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceNone;
  c.XAxisLabel = "across";
  c.YAxisLabel = "up";
  c.YMajorTicks = {0, 4, 8};
  c.YLabels = {"nothing", "four", "eight"};
  k.Draw(600, 300);
  k.chart->SetAxisFont();
  // The y labels' band and the axis title's line: more than 600 / 15 wider
  // than the right band, which stays.
  const int left = 5 + k.Width("nothing") + 2 + 10 + 2;
  ASSERT_GE(left, 40);
  EXPECT_EQ(c.PlotLeft, 16 + left);
  EXPECT_EQ(c.PlotRight, 16);
  EXPECT_EQ(c.PlotBottom, 16 + 5 + 12 + 12);
}

TEST(ChooseMargins, BandsLessThanAFifteenthApartAreMadeEqual) {
  // Labels of six characters on the left, five on the right: a character's
  // width apart, well under 600 / 15.
  Laid k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceNone;
  c.YMajorTicks = {0, 8};
  c.YLabels = {"abcdef", "x"};
  c.YAltMajorTicks = {0, 8};
  c.YAltLabels = {"abcde", "y"};
  k.Draw(600, 300);
  k.chart->SetAxisFont();
  const int left = 5 + k.Width("abcdef") + 2, right = 5 + k.Width("abcde") + 2;
  ASSERT_GT(left, right);
  EXPECT_EQ(c.PlotLeft, 16 + left);
  EXPECT_EQ(c.PlotRight, 16 + left);
}

TEST(ChooseMargins, LongCategoryLabelsTurn) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kBarChart;
  c.LegendPlace = kPlaceNone;
  std::vector<double> v;
  for (int i = 0; i < 20; ++i) {
    v.push_back(i % 7 + 1);
    c.XLabels.push_back("Category" + std::to_string(i));
  }
  k.Add(v);
  k.Draw(400, 300);
  c.SetAxisFont();
  const int w = k.Width("Category10");
  EXPECT_EQ(c.XLabelAngle, 45);
  EXPECT_EQ(c.XLabelHeight, int(10 + w / 1.414));
  EXPECT_EQ(c.PlotBottom, 16 + 5 + int(10 + w / 1.414));

  // Short labels stay upright.
  c.XLabels = {"a", "b"};
  k.Draw(400, 300);
  EXPECT_EQ(c.XLabelAngle, 0);
  EXPECT_EQ(c.XLabelHeight, 12);
}

TEST(DrawTitles, BottomLeftTitle) {
  Laid k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceNone;
  c.Title = "Low";
  c.TitlePlace = kPlaceBottomLeft;
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_EQ(c.PlotTop, 16);
  EXPECT_EQ(c.PlotBottom, 16 + 14 + 4 + 5 + 12);
  // The title's band above the bottom margin, from the plot's left edge.
  const Box title = InkBox(pm, 0, 300 - 16 - 18, 400, 300 - 16);
  ASSERT_FALSE(title.empty());
  EXPECT_GE(title.left, c.PlotLeft);
  EXPECT_LE(title.left, c.PlotLeft + 2);
  c.SetTitleFont();
  EXPECT_LE(title.right, c.PlotLeft + k.Width("Low") + 2);
  EXPECT_GE(title.top, 300 - 16 - 18);
}

TEST(DrawTitles, NoteUnderTheSubtitleOnTop) {
  Laid k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceNone;
  c.Title = "TTTT";
  c.Subtitle = "SSSS";
  c.Note = "NNNN";
  c.NotePlace = kPlaceTopLeft;
  const PixMap& pm = k.Draw(400, 300);
  // Title band 14 + 4, subtitle 11 + 4 (14 x 100 / 120), then the note.
  const int noteTop = 16 + 18 + 15;
  c.SetNoteFont();
  const Box note = InkBox(pm, c.PlotLeft, noteTop, c.PlotLeft + k.Width("NNNN"), noteTop + 10);
  ASSERT_FALSE(note.empty());
  EXPECT_LE(note.left, c.PlotLeft + 2);
  // Centred title and subtitle above it.
  const Box titles = InkBox(pm, 0, 16, 400, noteTop);
  ASSERT_FALSE(titles.empty());
  EXPECT_NEAR((titles.left + titles.right) / 2.0, 200, 2);
  // The subtitle is drawn smaller than the title.
  const Box title = InkBox(pm, 0, 16, 400, 16 + 18);
  const Box sub = InkBox(pm, 0, 16 + 18, 400, noteTop);
  EXPECT_LT(sub.right - sub.left, title.right - title.left);
  // Without a subtitle the note goes under the title.
  c.Subtitle.reset();
  const PixMap& again = k.Draw(400, 300);
  EXPECT_FALSE(InkBox(again, c.PlotLeft, 16 + 18, c.PlotLeft + 40, 16 + 28).empty());
}

}  // namespace
}  // namespace zolt::test
