// The chart's output beyond its pane: pictures and bitmaps of the control's
// size (drawn also while NoUpdate holds the pane back), the clipboard and
// the image drawn from it, picture files and image files (PNG, BMP) read
// back by gdk-pixbuf and our own importer, and one printed page through the
// printer lock, its proportions, margins and failures, read back from the
// PDF with pdftoppm.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <optional>

#include "chart/chart_print_access.h"
#include "chart/chartkit.h"
#include "forms/metafile.h"
#include "forms/printer.h"
#include "host/preferences.h"
#include "platform/offscreen_host.h"
#include "platform/print_spec.h"
#include "platform/image_export.h"
#include "platform/scrap.h"
#include "platform/window.h"
#include "support/bounded_child.h"
#include "support/full_disk.h"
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

// An image file as gdk-pixbuf reads it: its format's name and its pixels as
// 0x00RRGGBB words.
struct PixbufImage {
  std::string format;
  int width = 0, height = 0;
  std::vector<uint32_t> px;
};
std::optional<PixbufImage> DecodeWithPixbuf(const std::vector<uint8_t>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  std::optional<PixbufImage> out;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader)) {
      PixbufImage d;
      if (GdkPixbufFormat* f = gdk_pixbuf_loader_get_format(loader)) {
        gchar* name = gdk_pixbuf_format_get_name(f);
        d.format = name;
        g_free(name);
      }
      d.width = gdk_pixbuf_get_width(pb);
      d.height = gdk_pixbuf_get_height(pb);
      const int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
      const guchar* p = gdk_pixbuf_read_pixels(pb);
      for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
          const guchar* q = p + std::size_t(y) * std::size_t(stride) + std::size_t(x) * std::size_t(channels);
          d.px.push_back(uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2]);
        }
      out = std::move(d);
    }
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return out;
}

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

TEST_F(ChartOutput, CopyPutsThePictureOnTheClipboardAndItDrawsAsAnImage) {
  UScrap::ClearData();
  DrawPane();
  const std::vector<uint32_t> pane = PanePixels();
  chart->Copy();
  std::vector<uint8_t> data;
  ASSERT_GT(UScrap::GetData(kScrapFlavorTypePicture, &data), 0);
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  EXPECT_EQ(data, picture->GetPictureHandle()->data);
  // The image the desktop's clipboard offers beside it (image/png), as
  // another program's reader takes it.
  ASSERT_TRUE(PictureDrawsAsImage(data));
  std::vector<uint8_t> png;
  ASSERT_TRUE(PictureToPNG(data, png));
  const std::optional<PixbufImage> image = DecodeWithPixbuf(png);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format, "png");
  EXPECT_EQ(image->width, 300);
  EXPECT_EQ(image->height, 200);
  EXPECT_EQ(image->px, pane);
}

// The file SaveToFile writes for each kind and name, read back by another
// program's reader (gdk-pixbuf) and by our own importer (what the Picture
// object and a bitmap load): a picture file holds the chart's picture, an
// image file the chart's pixels.
TEST_F(ChartOutput, SavedFilesAreWhatTheKindAndNameAskFor) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  DrawPane();
  const std::vector<uint32_t> pane = PanePixels();
  std::unique_ptr<TMetafile> picture = chart->GetChartAsMetafile();
  ASSERT_TRUE(picture && picture->GetPictureHandle());
  enum Form { kPict, kPng, kBmp };
  const struct {
    CHART_FILETYPE kind;
    const char* name;
    Form form;
  } cases[] = {
      {kChartFileBitmap, "b.png", kPng},   {kChartFileBitmap, "b.BMP", kBmp},    {kChartFileBitmap, "b.pict", kPng},
      {kChartFileDefault, "d.png", kPng},  {kChartFileDefault, "d.bmp", kBmp},   {kChartFileDefault, "d.pict", kPict},
      {kChartFileDefault, "d", kPict},     {kChartFilePicture, "p.png", kPict},  {kChartFilePicture, "p.pict", kPict},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    ASSERT_EQ(chart->SaveToFile(path.c_str(), c.kind), 0) << c.name;
    const std::vector<uint8_t> bytes = xvfb::read_file(path);
    ASSERT_GT(bytes.size(), 54u) << c.name;
    if (c.form == kPict) {
      ASSERT_GT(bytes.size(), 512u) << c.name;
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 512), std::vector<uint8_t>(512, 0)) << c.name;
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 512, bytes.end()), picture->GetPictureHandle()->data) << c.name;
    } else {
      const std::optional<PixbufImage> image = DecodeWithPixbuf(bytes);
      ASSERT_TRUE(image) << c.name;
      EXPECT_EQ(image->format, c.form == kPng ? "png" : "bmp") << c.name;
      EXPECT_EQ(image->width, 300) << c.name;
      EXPECT_EQ(image->height, 200) << c.name;
      EXPECT_EQ(image->px, pane) << c.name;
    }
    Graphics::TBitmap loaded(32);
    loaded.LoadFromFile(AnsiString(path));
    EXPECT_TRUE(loaded.Loaded()) << c.name;
    EXPECT_EQ(Pixels(loaded.GetGWorldPtr()->pixmap), pane) << c.name;
  }
  // A BMP file's headers: 24 bits a pixel, rows of 900 bytes bottom-up.
  const std::vector<uint8_t> bmp = xvfb::read_file(dir.file("d.bmp"));
  auto le32 = [&](std::size_t at) { return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24); };
  EXPECT_EQ(le32(2), bmp.size());
  EXPECT_EQ(le32(10), 54u);
  EXPECT_EQ(le32(18), 300u);
  EXPECT_EQ(le32(22), 200u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ(bmp.size(), 54u + 900u * 200u);
  EXPECT_EQ(chart->SaveToFile(dir.file("no/such/folder/x.pict").c_str(), kChartFilePicture), 68);
  EXPECT_EQ(chart->SaveToFile(dir.file("no/such/folder/x.png").c_str(), kChartFileBitmap), 68);
}

// A save that cannot write (a full disk) answers 68, says why naming the
// file (it said nothing), and leaves the file that was there as it was,
// for every form.
TEST_F(ChartOutput, AFailedSaveKeepsTheFileThatWasThere) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const struct {
    CHART_FILETYPE kind;
    const char* name;
  } cases[] = {{kChartFileBitmap, "b.png"}, {kChartFileBitmap, "b.bmp"}, {kChartFilePicture, "p.pict"}};
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    std::ofstream(path) << "the user's own";
    const int result = test::run_bounded([&] {
      if (!test::fill_disk_for_new_files()) return 10;
      std::string why;
      const int rc = chart->SaveToFile(path.c_str(), c.kind, &why);
      return why == "cannot write " + path + ": No space left on device" ? rc : 11;
    });
    EXPECT_EQ(result, 68) << c.name;
    EXPECT_EQ(xvfb::read_text(path), "the user's own") << c.name;
  }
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
