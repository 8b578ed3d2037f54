// End to end on a real X server: a workspace whose latent expression is
// ⎕CHART of a 3 by 20 matrix opens a quick-chart window whose content shows
// the same pixels as its off-screen rendering; Edit › Copy puts it on the
// clipboard as an image (image/png) that xclip reads back with those
// pixels; the Chart menu's Type › Bar,
// chosen with the mouse and keys, redraws it as the off-screen rendering of
// 'type=bar' ⎕CHART shows it, and Type › Line back; File › Print, printing
// to a file through the print dialog, writes a PDF whose page, read back
// with pdftoppm, shows each series' colour where the chart engine's
// transforms put its points for that page. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include <filesystem>
#include <fstream>
#include <memory>

#include "chart/chart.h"
#include "forms/page_setup.h"
#include "forms/printer.h"
#include "host/preferences.h"
#include "platform/image_import.h"
#include "platform/offscreen_host.h"
#include "platform/page_format.h"
#include "platform/window.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt;
using namespace zolt::xvfb;

// The series of the matrix: its first row the x values.
const std::vector<double> kX = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
const std::vector<double> kRow2 = {3, 9, 4, 12, 7, 15, 1, 18, 3, 9, 4, 12, 7, 15, 1, 18, 3, 9, 4, 12};
const std::vector<double> kRow3 = {11, 2, 16, 5, 19, 8, 13, 11, 2, 16, 5, 19, 8, 13, 11, 2, 16, 5, 19, 8};
constexpr const char* kMatrix = "M←3 20⍴(⍳20),(20⍴3 9 4 12 7 15 1 18),20⍴11 2 16 5 19 8 13";

// Content pixels of the window (below its menu bar) that differ from the
// picture, once the screen has caught up: -1 when no dump came.
int differing(const std::string& xid, int bar, const Image& want, const std::string& dump,
              const std::vector<std::string>& env) {
  int d = -1;
  for (Deadline by; d != 0 && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto got = window_picture(xid, dump, env);
    if (!got || got->width < want.width || got->height < want.height + bar) continue;
    d = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        d += got->px[std::size_t(y + bar) * got->width + x] != want.px[std::size_t(y) * want.width + x];
  }
  return d;
}

// The page positions of the series' points (in the paper's points) as the
// chart engine places them when the quick chart's chart, of client size w x
// h, prints on the page format with the default one-inch margins: the same
// chart printed here on the off-screen host, whose transforms then answer
// for the printed page.
std::vector<std::vector<std::pair<int, int>>> printed_points(int w, int h, const PMPageFormat& format,
                                                             const std::string& pdf, std::vector<int32_t>& colours) {
  OffscreenHost host;
  SetCurrentHost(&host);
  prefs.print_margin_left = prefs.print_margin_right = prefs.print_margin_top = prefs.print_margin_bottom = 2540;
  host.hasPrinters = true;
  host.ScriptPrintDialog(OffscreenHost::PrintAnswer{format, pdf});
  std::vector<std::vector<std::pair<int, int>>> points;
  {
    SWindowInfo info;
    info.bounds = MakeRect(40, 40, 40 + w, 40 + h);
    LWindow window(info, nullptr);
    // The chart as the quick chart sets it up.
    auto* chart = new MChart(nullptr);
    chart->PutInside(&window, false);
    chart->ResizeFrameTo(w, h, false);
    for (const std::vector<double>* ys : {&kRow2, &kRow3}) {
      auto s = std::make_unique<MChartSeries>();
      s->YValues.assign(*ys);
      s->XValues.assign(kX);
      s->Caption = ys == &kRow2 ? "M[2;]" : "M[3;]";
      MChartSeries* added = s.get();
      chart->AddSeries(s);
      added->FillMarker = true;
    }
    for (std::unique_ptr<TFont>* part : {&chart->TitleFont, &chart->LegendFont}) {
      *part = std::make_unique<TFont>();
      (*part)->Assign(chart->Font.get());
      (*part)->Name = AnsiString("ZOLT Mac");
    }
    chart->LegendSize = 0.05;
    chart->BackColour = 0xFFFFFF;
    chart->GridColour = 0xC0C0C0;
    chart->Style |= kStyleGridMajorX | kStyleGridMajorY;
    if (TPrintDialog(nullptr).Execute() && chart->Print() == 0) {
      const Rect paper = PMGetAdjustedPaperRect(format), page = PMGetAdjustedPageRect(format);
      for (const auto& s : chart->SeriesList) {
        colours.push_back(s->Colour);
        points.emplace_back();
        for (int i = 0; i < s->YCount(); ++i)
          points.back().emplace_back(chart->UserXtoPixels(s->XValues[i]) + page.left - paper.left,
                                     chart->UserYtoPixels(s->YValues[i]) + page.top - paper.top);
      }
    }
  }
  SetCurrentHost(nullptr);
  return points;
}

TEST(XvfbChart, AChartWindowDrawsChangesTypeAndPrints) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  ASSERT_TRUE(have_program("pdftoppm")) << "pdftoppm (poppler-utils) is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::vector<std::string> home = private_home(tmp.path());
  home.push_back("ASAN_OPTIONS=detect_leaks=0");
  // A4 with the printable page a quarter inch inside: the page setup the
  // print dialog starts from.
  const PMPageFormat format;
  std::filesystem::create_directories(tmp.path() + "/config/zolt");
  {
    const std::vector<uint8_t> flat = PMFlattenPageFormat(format);
    std::ofstream f(tmp.path() + "/config/zolt/" + kPageSettingsFile, std::ios::binary);
    f.write(reinterpret_cast<const char*>(flat.data()), std::streamsize(flat.size()));
  }

  // Two workspaces whose latent expressions chart the matrix, as a line
  // chart and as bars.
  {
    std::ofstream script(tmp.path() + "/make.apl");
    script << kMatrix << "\n"
           << "⎕LX←'⎕CHART M'\n"
           << ")SAVE " << tmp.path() << "/LINES\n"
           << "⎕LX←'''type=bar'' ⎕CHART M'\n"
           << ")SAVE " << tmp.path() << "/BARS\n";
  }
  ASSERT_EQ(run({ZOLT_APP, "-offscreen", tmp.path() + "/make.apl"}, home, kWait), 0);
  // Their chart windows as the off-screen host draws them.
  std::optional<Image> want[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "LINES" : "BARS";
    std::vector<std::string> env = home;
    env.push_back("ZOLT_TEST_SNAPSHOT_COMMAND=front");
    env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/off" + name);
    ASSERT_EQ(run({ZOLT_APP, "-offscreen", tmp.path() + "/" + name}, env, kWait), 0);
    want[i] = read_ppm(tmp.path() + "/off" + name + ".ppm");
    ASSERT_TRUE(want[i]) << name;
  }
  ASSERT_EQ(want[0]->width, want[1]->width);

  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  env.insert(env.end(), home.begin(), home.end());
  env.push_back("ZOLT_TEST_SNAPSHOT_COMMAND=front");
  env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
  // Run in the folder (the print dialog's file printer offers library 0's
  // file, not one here).
  Child zolt({"sh", "-c", "cd '" + tmp.path() + "' && exec '" + ZOLT_APP + "' '" + tmp.path() + "/LINES'"}, env,
             false);
  ASSERT_TRUE(zolt.started());
  int bar = 0;
  const std::string xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
  ASSERT_FALSE(xid.empty()) << "zolt did not show its chart window";
  ASSERT_GT(bar, 10) << "no menu bar above the chart";
  // The chart window in front and active, its own menus in its bar.
  ASSERT_EQ(run({"xdotool", "windowraise", xid}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "200", std::to_string(bar + 100), "click", "1"}, env, kWait), 0);
  EXPECT_EQ(differing(xid, bar, *want[0], tmp.path() + "/window.xwd", env), 0)
      << "the chart on the screen differs from the off-screen one";

  // Edit › Copy (the menu right of File, its first item): another program
  // finds an image on the clipboard (image/png) and reads the chart as the
  // window shows it.
  ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
  ASSERT_EQ(run({"xdotool", "key", "--delay", "150", "Right", "Down", "Return"}, env, kWait), 0);
  const std::string targets = tmp.path() + "/targets.txt", png = tmp.path() + "/clip.png";
  const bool offered = wait_until([&] {
    run({"sh", "-c", "xclip -o -selection clipboard -t TARGETS > '" + targets + "'"}, env, kWait);
    return read_text(targets).find("image/png") != std::string::npos;
  });
  ASSERT_TRUE(offered) << "no image on the clipboard; its targets:\n" << read_text(targets);
  ASSERT_EQ(run({"sh", "-c", "xclip -o -selection clipboard -t image/png > '" + png + "'"}, env, kWait), 0);
  {
    PixMap copied;
    ASSERT_TRUE(DecodeImageBytes(read_file(png), "png", copied)) << "the clipboard's image is no PNG";
    ASSERT_EQ(copied.width, want[0]->width);
    ASSERT_EQ(copied.height, want[0]->height);
    int d = 0;
    for (int y = 0; y < copied.height; ++y)
      for (int x = 0; x < copied.width; ++x)
        d += copied.at(x, y) != (want[0]->px[std::size_t(y) * want[0]->width + x] & 0xFFFFFF);
    EXPECT_EQ(d, 0) << "the copied image differs from the chart";
  }

  // Chart › Type › Bar, then Line: the File menu opened with a click, the
  // Chart menu two to its right, Type its third item; Bar is the Type
  // menu's fifth item, Line its first.
  auto choose_type = [&](int downs) {
    if (!open_menu(xid, 15, bar / 2, env)) return false;
    std::vector<std::string> keys = {"xdotool", "key", "--delay", "150", "Right", "Right", "Down", "Down", "Down",
                                     "Right"};
    for (int i = 0; i < downs; ++i) keys.push_back("Down");
    keys.push_back("Return");
    return run(keys, env, kWait) == 0;
  };
  ASSERT_TRUE(choose_type(4));
  EXPECT_EQ(differing(xid, bar, *want[1], tmp.path() + "/window.xwd", env), 0)
      << "the chart did not redraw as bars";
  ASSERT_TRUE(choose_type(0));
  EXPECT_EQ(differing(xid, bar, *want[0], tmp.path() + "/window.xwd", env), 0)
      << "the chart did not redraw as lines";

  // File › Print…: the print dialog's file printer, then Print.
  ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
  ASSERT_EQ(run({"xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Return"}, env, kWait), 0);
  std::string dialog;
  for (Deadline by; dialog.empty() && !by.passed();) {
    Child search({"xdotool", "search", "--name", "^Print$"}, env, true);
    if (auto line = search.wait_line("", kWait); line && !line->empty()) dialog = *line;
    if (dialog.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // The printer list has the focus: its first printer, the file printer,
  // chosen with Down; Return prints, into the file offered in library 0.
  const std::string pdf = tmp.path() + "/docs/ZOLT Print.pdf";
  for (Deadline by; !std::filesystem::exists(pdf) && !by.passed();) {
    run({"xdotool", "windowfocus", "--sync", dialog}, env, kWait);
    run({"xdotool", "key", "--delay", "150", "Down", "Return"}, env, kWait);
    for (int j = 0; j < 20 && !std::filesystem::exists(pdf); ++j)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "the print dialog wrote no file";
  // The file is whole once pdftoppm reads it.
  bool read = false;
  for (Deadline by; !read && !by.passed();) {
    read = run({"pdftoppm", "-r", "288", "-singlefile", pdf, tmp.path() + "/page"}, {}, kWait) == 0;
    if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(read);
  auto page = read_ppm(tmp.path() + "/page.ppm");
  ASSERT_TRUE(page);
  EXPECT_NEAR(page->width, 4 * 595, 4);
  // )OFF in the session window; the dump describes the chart as lines.
  std::string session;
  for (Deadline by; session.empty() && !by.passed();) {
    Child search({"xdotool", "search", "--name", "^ZOLT Session"}, env, true);
    if (auto line = search.wait_line("", kWait); line && !line->empty()) session = *line;
    if (session.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(session.empty()) << "no session window";
  ASSERT_EQ(run({"xdotool", "windowraise", session}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", session}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "type", "--delay", "60", ")OFF"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "Return"}, env, kWait), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("=== Chart LINES:M\nType line, legend top, grid\n"), std::string::npos) << text;

  // The page format the print dialog gave the job, saved with the
  // preferences at the end.
  PMPageFormat used = format;
  {
    const std::vector<uint8_t> flat = read_file(tmp.path() + "/config/zolt/" + kPageSettingsFile);
    ASSERT_TRUE(PMUnflattenPageFormat(flat, used)) << "no page setup was saved";
  }
  std::vector<int32_t> colours;
  const auto points = printed_points(want[0]->width, want[0]->height, used, tmp.path() + "/here.pdf", colours);
  ASSERT_EQ(points.size(), 2u);
  // A pixel of the series' colour within a point of each of its points (4
  // dots a point).
  auto shows = [&](int x, int y, int32_t word) {
    const uint32_t colour = uint32_t(word & 0xFF) << 16 | uint32_t(word & 0xFF00) | uint32_t(word >> 16 & 0xFF);
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int px = 4 * x + 2 + dx, py = 4 * y + 2 + dy;
        if (px < 0 || py < 0 || px >= page->width || py >= page->height) continue;
        const uint32_t p = page->px[std::size_t(py) * page->width + px];
        bool near = true;
        for (int shift : {0, 8, 16}) near = near && std::abs(int(p >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 48;
        if (near) return true;
      }
    return false;
  };
  for (size_t s = 0; s < points.size(); ++s)
    for (size_t i = 0; i < points[s].size(); ++i)
      EXPECT_TRUE(shows(points[s][i].first, points[s][i].second, colours[s]))
          << "series " << s + 1 << " point " << i + 1 << " at " << points[s][i].first << "," << points[s][i].second;

}

}  // namespace
