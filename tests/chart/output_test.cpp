// The chart's output beyond its pane: pictures and bitmaps of the control's
// size (drawn also while NoUpdate holds the pane back), the clipboard,
// picture and bitmap files read back, and one printed page through the
// printer lock, its proportions, margins and failures, read back from the
// PDF with pdftoppm.
#include <cstdio>
#include <fstream>

#include "chart/chart_print_access.h"
#include "chart/chartkit.h"
#include "forms/metafile.h"
#include "forms/printer.h"
#include "host/preferences.h"
#include "platform/offscreen_host.h"
#include "platform/print_spec.h"
#include "platform/scrap.h"
#include "platform/window.h"
#include "support/tempdir.h"
#include "support/xvfbkit.h"

namespace zolt::test {
namespace {

// A rectangle drawn over the chart, as the window interface's drawing
// recorder does.
struct Patch : CChartDrawing {
  void DrawToCanvas(TCanvas* canvas) override {
    ++calls;
    canvas->Pen->Style = psClear;
    canvas->Brush->Style = bsSolid;
    canvas->Brush->Color = 0x00FF00;
    canvas->Rectangle(4, 4, 14, 14);
  }
  int calls = 0;
};

// A chart of 300 x 200 in a window of the off-screen host, with two series.
class ChartOutput : public ::testing::Test {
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
    for (const std::vector<double>& ys : {std::vector<double>{1, 5, 3, 4}, std::vector<double>{2, 1, 4, 2}}) {
      auto s = std::make_unique<MChartSeries>();
      s->YValues.assign(ys);
      s->FillMarker = true;
      ASSERT_TRUE(chart->AddSeries(s));
    }
    chart->Style = kStyleGridMajorX | kStyleGridMajorY;
    gPrintSpec.ClearFlatPageFormat();
    gPrintSpec.Destination() = PrintDestination{};
    saved = prefs;
  }
  void TearDown() override {
    prefs = saved;
    if (gPrinter) gPrinter->Abort();
    gPrintSpec.Destination() = PrintDestination{};
    delete window;
    SetCurrentHost(nullptr);
  }
  void DrawPane() {
    window->Refresh();
    window->UpdatePort();
  }
  uint32_t PaneAt(int x, int y) { return window->GetMacPort()->pixmap.at(10 + x, 10 + y); }
  // The pane's pixels, as many as the chart has.
  std::vector<uint32_t> PanePixels() {
    std::vector<uint32_t> px;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) px.push_back(PaneAt(x, y));
    return px;
  }
  static std::vector<uint32_t> Pixels(const PixMap& pm) {
    std::vector<uint32_t> px;
    for (int y = 0; y < pm.height; ++y)
      for (int x = 0; x < pm.width; ++x) px.push_back(pm.at(x, y));
    return px;
  }
  // A picture drawn into a white image of its frame's size.
  static std::vector<uint32_t> Replayed(PicHandle picture) {
    Graphics::TBitmap image(32);
    Rect frame;
    QDGetPictureBounds(picture, &frame);
    image.SetBoundsRect(MakeRect(0, 0, RectWidth(frame), RectHeight(frame)));
    auto& px = image.GetGWorldPtr()->pixmap.pixels;
    std::fill(px.begin(), px.end(), kWhite);
    {
      StGWorldSaver scope(image.GetGWorldPtr());
      ClipRect(image.GetGWorldPtr()->portRect);
      DrawPicture(picture, MakeRect(0, 0, RectWidth(frame), RectHeight(frame)));
    }
    return Pixels(image.GetGWorldPtr()->pixmap);
  }

  OffscreenHost host;
  LWindow* window = nullptr;
  MChart* chart = nullptr;
  Prefs saved;
};

TEST_F(ChartOutput, BitmapsAndPicturesShowWhatThePaneShows) {
  DrawPane();
  const std::vector<uint32_t> pane = PanePixels();
  std::unique_ptr<Graphics::TBitmap> bitmap = chart->GetChartAsBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetProperty_Width(), 300);
  EXPECT_EQ(bitmap->GetProperty_Height(), 200);
  EXPECT_EQ(Pixels(bitmap->GetGWorldPtr()->pixmap), pane);
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  Rect frame;
  QDGetPictureBounds(picture->GetPictureHandle(), &frame);
  EXPECT_EQ(frame, MakeRect(0, 0, 300, 200));
  EXPECT_EQ(Replayed(picture->GetPictureHandle()), pane);
}

TEST_F(ChartOutput, NoUpdateHoldsBackThePaneOnly) {
  chart->BackColour = 0x00C0FF;
  chart->NoUpdate = 1;
  DrawPane();
  EXPECT_EQ(PaneAt(5, 5), kWhite);
  std::unique_ptr<Graphics::TBitmap> bitmap = chart->GetChartAsBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetGWorldPtr()->pixmap.at(5, 5), Px(0x00C0FF));
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  EXPECT_EQ(Replayed(picture->GetPictureHandle())[5 * 300 + 5], Px(0x00C0FF));
}

TEST_F(ChartOutput, ATransparentChartWithoutBorderLeavesTheGroundAlone) {
  chart->BackColour = -3;
  chart->Border = 0;
  std::unique_ptr<Graphics::TBitmap> bitmap = chart->GetChartAsBitmap();
  ASSERT_TRUE(bitmap);
  // A new bitmap is white under the chart, corners included.
  const PixMap& pm = bitmap->GetGWorldPtr()->pixmap;
  for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 199}, {299, 199}, {60, 60}}) EXPECT_EQ(pm.at(x, y), kWhite);
}

TEST_F(ChartOutput, TheAttachedDrawingComesOverEveryOutput) {
  Patch patch;
  chart->Drawing = &patch;
  std::unique_ptr<Graphics::TBitmap> bitmap = chart->GetChartAsBitmap();
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetGWorldPtr()->pixmap.at(8, 8), Px(0x00FF00));
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  EXPECT_EQ(Replayed(picture->GetPictureHandle())[8 * 300 + 8], Px(0x00FF00));
  EXPECT_EQ(patch.calls, 2);
  chart->Drawing = nullptr;
}

TEST_F(ChartOutput, CopyPutsThePictureOnTheClipboard) {
  UScrap::ClearData();
  chart->Copy();
  std::vector<uint8_t> data;
  ASSERT_GT(UScrap::GetData(kScrapFlavorTypePicture, &data), 0);
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  EXPECT_EQ(data, picture->GetPictureHandle()->data);
}

TEST_F(ChartOutput, SavedFilesLoadBackWithTheChartsPixels) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  DrawPane();
  const std::vector<uint32_t> pane = PanePixels();
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  for (CHART_FILETYPE kind : {kChartFileDefault, kChartFilePicture, kChartFileBitmap}) {
    const std::string path = dir.file("chart" + std::to_string(int(kind)) + ".pict");
    ASSERT_EQ(chart->SaveToFile(path.c_str(), kind), 0) << kind;
    const std::vector<uint8_t> bytes = xvfb::read_file(path);
    ASSERT_GT(bytes.size(), 512u) << kind;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 512), std::vector<uint8_t>(512, 0)) << kind;
    const std::vector<uint8_t> data(bytes.begin() + 512, bytes.end());
    if (kind == kChartFileBitmap) {
      // A bitmap: a picture of the pixels alone, without the chart's lines
      // (0x60) or texts (0x61).
      EXPECT_NE(data, picture->GetPictureHandle()->data);
      EXPECT_NE(std::find(data.begin(), data.end(), 0x63), data.end());
    } else {
      EXPECT_EQ(data, picture->GetPictureHandle()->data) << kind;
    }
    Graphics::TBitmap loaded(32);
    loaded.LoadFromFile(AnsiString(path));
    EXPECT_EQ(Pixels(loaded.GetGWorldPtr()->pixmap), pane) << kind;
  }
  EXPECT_EQ(chart->SaveToFile(dir.file("no/such/folder/x.pict").c_str(), kChartFilePicture), 68);
  EXPECT_EQ(chart->SaveToFile(dir.file("no/such/folder/x.pict").c_str(), kChartFileBitmap), 68);
}

// --- Printing -------------------------------------------------------------------------------

class ChartPrinting : public ChartOutput {
 protected:
  void SetUp() override {
    ChartOutput::SetUp();
    ASSERT_FALSE(dir.path().empty());
    prefs.print_margin_left = prefs.print_margin_right = prefs.print_margin_top = prefs.print_margin_bottom = 2540;
    host.hasPrinters = true;
    host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, dir.file("chart.pdf")});
    ASSERT_TRUE(dialog.Execute());
  }
  void ExpectMarginsKept() {
    EXPECT_EQ(chart->MarginTop, 16);
    EXPECT_EQ(chart->MarginBottom, 16);
    EXPECT_EQ(chart->MarginLeft, 16);
    EXPECT_EQ(chart->MarginRight, 16);
  }
  TempDir dir;
  // Its answer is for the job that follows it while it lives.
  TPrintDialog dialog{nullptr};
};

TEST_F(ChartPrinting, APageInTheControlsProportionsInsideTheMargins) {
  if (!xvfb::have_program("pdftoppm")) {
    if (xvfb::in_ci()) FAIL() << "poppler-utils is not installed";
    GTEST_SKIP() << "poppler-utils is not installed";
  }
  Patch patch;
  chart->Drawing = &patch;
  ASSERT_EQ(chart->Print(), 0);
  chart->Drawing = nullptr;
  ExpectMarginsKept();
  EXPECT_EQ(patch.calls, 1);
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(host.printedJobs[0].pages, 1);
  // A4 upright: paper 595 x 842, printable from (18, 18) to (577, 824).
  // Margins of an inch are 72 points from the paper's edge: 54 from the
  // page's left and top, 72 from its right and bottom. The room is 433
  // wide and 680 high; a 3:2 chart takes the width, 433 x 288, and leaves
  // the rest of the height unused.
  EXPECT_EQ(chart->DrawWidth, 54 + 433 + 72);
  EXPECT_EQ(chart->DrawHeight, 54 + 288 + 72);
  // The page at 4 dots a point, so that the thin lines show their own
  // colour between their smoothed edges.
  ASSERT_EQ(xvfb::run({"pdftoppm", "-r", "288", dir.file("chart.pdf"), dir.file("page")}, {}, 30), 0);
  auto page = xvfb::read_ppm(dir.file("page-1.ppm"));
  ASSERT_TRUE(page);
  EXPECT_NEAR(page->width, 4 * 595, 4);
  // A pixel of the colour within a point of the page position (x, y).
  auto shows = [&](int x, int y, uint32_t colour) {
    auto near = [](uint32_t a, uint32_t b) {
      for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 48) return false;
      return true;
    };
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int px = 4 * (x + 18) + 2 + dx, py = 4 * (y + 18) + 2 + dy;
        if (px >= 0 && py >= 0 && px < page->width && py < page->height &&
            near(page->px[std::size_t(py * page->width + px)], colour))
          return true;
      }
    return false;
  };
  // Each series' colour where the transforms put its points (the
  // transforms answer for the printed drawing).
  for (const auto& s : chart->SeriesList)
    for (int i = 0; i < s->YCount(); ++i)
      EXPECT_TRUE(shows(chart->UserXtoPixels(i), chart->UserYtoPixels(s->YValues[i]), Px(s->Colour)))
          << "series colour " << std::hex << s->Colour << " at point " << i;
  // The drawing over the chart, in the page's coordinates; nothing below
  // the chart.
  EXPECT_TRUE(shows(8, 8, Px(0x00FF00)));
  EXPECT_TRUE(shows(200, 54 + 288 + 72 + 40, kWhite) && !shows(200, 54 + 288 + 72 + 40, kBlack));
  EXPECT_FALSE(shows(300, 600, kBlack));
}

TEST_F(ChartPrinting, ABusyPrinterAnswers84AndPrintsNothing) {
  ASSERT_TRUE(GetChartPrintAccess().LockPrinter());
  EXPECT_EQ(chart->Print(), 84);
  GetChartPrintAccess().UnlockPrinter();
  EXPECT_TRUE(host.printedJobs.empty());
  EXPECT_FALSE(Printer()->IsPrinting());
}

TEST_F(ChartPrinting, AFailedJobAnswers68WithMarginsKeptAndTheLockFree) {
  host.printerAvailable = false;
  EXPECT_EQ(chart->Print(), 68);
  ExpectMarginsKept();
  EXPECT_FALSE(Printer()->IsPrinting());
  ASSERT_TRUE(GetChartPrintAccess().LockPrinter()) << "the lock was not given back";
  GetChartPrintAccess().UnlockPrinter();
  host.printerAvailable = true;
  EXPECT_EQ(chart->Print(), 0);
}

TEST_F(ChartPrinting, APageWithoutRoomAnswers68) {
  // Margins wider than the paper, and a chart without height.
  prefs.print_margin_left = prefs.print_margin_right = 12000;
  EXPECT_EQ(chart->Print(), 68);
  ExpectMarginsKept();
  prefs.print_margin_left = prefs.print_margin_right = 2540;
  prefs.print_margin_top = prefs.print_margin_bottom = 40000;
  EXPECT_EQ(chart->Print(), 68);
  prefs.print_margin_top = prefs.print_margin_bottom = 2540;
  chart->ResizeFrameTo(300, 0, false);
  EXPECT_EQ(chart->Print(), 68);
  EXPECT_TRUE(host.printedJobs.empty());
  ASSERT_TRUE(GetChartPrintAccess().LockPrinter());
  GetChartPrintAccess().UnlockPrinter();
}

}  // namespace
}  // namespace zolt::test
