// The chart as a control: painting its own pane in a window of the
// off-screen host (frame, background, chart, the attached drawing), not
// painting while NoUpdate is set, and the frame and background on any
// surface.
#include "chart/chartkit.h"
#include "platform/offscreen_host.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

// A window of the off-screen host holding a chart of 300 x 200 at (10, 10).
class ChartWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCurrentHost(&host);
    SWindowInfo info;
    info.bounds = MakeRect(40, 40, 40 + 320, 40 + 220);
    window = new LWindow(info, nullptr);
    window->Show();
    chart = new MChart(nullptr);
    chart->Font->Name = AnsiString(kMonoFontName);
    chart->PutInside(window, false);
    chart->PlaceInSuperImageAt(10, 10, false);
    chart->ResizeFrameTo(300, 200, false);
    chart->Show();
  }
  void TearDown() override {
    delete window;
    SetCurrentHost(nullptr);
  }
  void DrawAll() {
    window->Refresh();
    window->UpdatePort();
  }
  uint32_t At(int x, int y) { return window->GetMacPort()->pixmap.at(10 + x, 10 + y); }

  OffscreenHost host;
  LWindow* window = nullptr;
  MChart* chart = nullptr;
};

TEST_F(ChartWindow, PaintsFrameBackgroundAndChart) {
  auto s = std::make_unique<MChartSeries>();
  s->YValues.assign({1, 5, 3});
  MChartSeries* series = s.get();
  ASSERT_TRUE(chart->AddSeries(s));
  chart->BackColour = 0x00C0FF;  // orange
  chart->Border = 1;
  chart->ForeColour = 0x800000;
  DrawAll();
  // The whole client area in the background colour, framed in the
  // foreground colour.
  EXPECT_EQ(At(0, 100), Px(0x800000));
  EXPECT_EQ(At(299, 100), Px(0x800000));
  EXPECT_EQ(At(150, 199), Px(0x800000));
  EXPECT_EQ(At(5, 5), Px(0x00C0FF));
  EXPECT_EQ(At(300, 100), kWhite) << "nothing beyond the control";
  // The chart drawn at the control's size with its margins.
  EXPECT_EQ(chart->DrawWidth, 300);
  EXPECT_EQ(chart->DrawHeight, 200);
  EXPECT_EQ(chart->Canvas, static_cast<TCanvas*>(chart->TControl::Canvas));
  EXPECT_EQ(At(chart->UserXtoPixels(1), chart->UserYtoPixels(5)), Px(series->Colour));
  // Without a border: no frame.
  chart->Border = 0;
  DrawAll();
  EXPECT_EQ(At(0, 100), Px(0x00C0FF));
}

TEST_F(ChartWindow, NoUpdateDrawsNothing) {
  chart->BackColour = 0x00C0FF;
  chart->NoUpdate = 1;
  DrawAll();
  EXPECT_EQ(At(5, 5), kWhite);
  chart->NoUpdate = 0;
  DrawAll();
  EXPECT_EQ(At(5, 5), Px(0x00C0FF));
}

TEST_F(ChartWindow, TheAttachedDrawingComesLast) {
  struct Cross : CChartDrawing {
    void DrawToCanvas(TCanvas* canvas) override {
      ++calls;
      canvas->Pen->Color = 0x00FF00;
      canvas->Pen->Style = psSolid;
      canvas->MoveTo(0, 0);
      canvas->LineTo(300, 200);
    }
    int calls = 0;
  } cross;
  auto s = std::make_unique<MChartSeries>();
  s->YValues.assign({1, 5, 3});
  ASSERT_TRUE(chart->AddSeries(s));
  chart->Drawing = &cross;
  DrawAll();
  EXPECT_GE(cross.calls, 1);
  EXPECT_EQ(At(150, 100), Px(0x00FF00));
  chart->Drawing = nullptr;
}

TEST(DrawFrameAndBackground, OnAnySurface) {
  for (auto [border, back] : {std::pair{0, -3}, {1, -3}, {0, 0x0000FF}, {1, 0x0000FF}}) {
    ChartKit k;
    k.Prepare(50, 40);
    auto& px = k.bmp->GetGWorldPtr()->pixmap.pixels;
    std::fill(px.begin(), px.end(), 0x808080u);
    k.chart->Border = border;
    k.chart->BackColour = back;
    k.chart->DrawFrameAndBackground(&k.Canvas(), 0, 0, 50, 40);
    const uint32_t inside = back == -3 ? 0x808080u : Px(back);
    EXPECT_EQ(k.At(25, 20), inside) << border << " " << back;
    EXPECT_EQ(k.At(0, 20), border ? kBlack : inside) << border << " " << back;
    EXPECT_EQ(k.At(49, 39), border ? kBlack : inside) << border << " " << back;
  }
}

}  // namespace
}  // namespace zolt::test
