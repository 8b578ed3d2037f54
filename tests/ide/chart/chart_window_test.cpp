// The quick-chart window with a real task on the off-screen host: arrays
// laid out as series (direction and x values guessed, keywords, pies,
// label-value pairs, names with the index origin), variables refused, the
// menus' states and commands, saving, and the chart-variable dialog.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <optional>

#include "chart/chart.h"
#include "forms/button.h"
#include "forms/graphic.h"
#include "forms/list_box.h"
#include "forms/menu_item.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/scripted_session.h"
#include "ide/chart/chart_dialog.h"
#include "ide/chart/chart_window.h"
#include "ide/font_kit.h"
#include "ide/printing/printer_lock.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "platform/offscreen_host.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {
namespace {

using test::font;
using test::Step;

struct QuickChart : test::ScriptedSession {
  QuickChart() { prefs.watch_win_default_w = 0; }
  // A step that checks, then types nothing.
  static Step Check(std::function<void(TAPLSessionWin&)> f) {
    return [f](TAPLSessionWin& w) {
      f(w);
      return std::optional<std::string>();
    };
  }
  static std::vector<TAPLChart*> Charts(TAPLSessionWin& w) {
    std::vector<TAPLChart*> all;
    for (auto* x = w.Shell->GetFirstShellWindow(kChartWindow); x; x = w.Shell->GetNextShellWindow(kChartWindow))
      all.push_back(dynamic_cast<TAPLChart*>(x));
    return all;
  }
  static void CloseCharts(TAPLSessionWin& w) {
    for (TAPLChart* c : Charts(w)) c->Close();
  }
  // A new window charting variable `name` (keywords from variable
  // `keywords` when given): its code, and the window (null on an error).
  static TAPLChart* Chart(TAPLSessionWin& w, const std::string& name, const std::string& keywords, int& code) {
    APLTask& task = *w.Shell->task;
    auto look_up = [&](const std::string& n) {
      std::string internal;
      for (char c : font(n)) internal.push_back(char(fontin(uint8_t(c))));
      return task.GetSymbolWSEntry(task.FindSymbol(internal.c_str()));
    };
    const std::vector<uint8_t> value = look_up(name);
    std::vector<uint8_t> words;
    if (!keywords.empty()) words = look_up(keywords);
    auto* c = new TAPLChart(w.Shell->SessionWin);
    c->Shell = w.Shell;
    code = c->ChartArray(value.data(), keywords.empty() ? nullptr : words.data(), font(name).c_str());
    if (code == 0) return c;
    w.Shell->DeleteWindowFromShell(c);
    delete c;
    return nullptr;
  }
  static std::vector<std::string> Names(const MChart& c) {
    std::vector<std::string> names;
    for (const auto& s : c.SeriesList) names.push_back(s->Caption ? FontCodeUTF8(*s->Caption) : "-");
    return names;
  }

};

// --- Layouts ----------------------------------------------------------------------------------

TEST_F(QuickChart, ArraysAreLaidOutAsTheirShapeSuggests) {
  struct Case {
    const char* name;
    const char* keywords;  // a variable holding them, or ""
    int type;
    bool alongRows;
    int xSource;
    std::vector<std::string> series;
    std::vector<double> firstX;  // empty: implicit
    const char* title;           // "" none
    int legend;
    bool grid;
  };
  const std::vector<Case> cases = {
      // One series of three points, x implicit, the variable as title.
      {"V3", "", kLineChart, true, kXImplicit, {"-"}, {}, "V3", kPlaceTop, true},
      // 3 x 10 whose first row is 1 to 10: two series against it.
      {"M", "", kLineChart, true, kXFirst, {"M[2;]", "M[3;]"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", kPlaceTop, true},
      // 10 x 3, first column rising unevenly, last one evenly: x from the
      // last.
      {"L", "", kLineChart, false, kXLast, {"L[;1]", "L[;2]"}, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, "",
       kPlaceTop, true},
      // 2 x 2: two series along the columns, x implicit.
      {"S", "", kLineChart, false, kXImplicit, {"S[;1]", "S[;2]"}, {}, "", kPlaceTop, true},
      // A pie: one series per element, no legend, no grid.
      {"V", "PIE", kPieChart, true, kXImplicit, {"V[1]", "V[2]", "V[3]", "V[4]", "V[5]"}, {}, "V", kPlaceNone, false},
      // Blanks round the keyword, any case: a bar chart.
      {"M", "BAR", kBarChart, true, kXFirst, {"M[2;]", "M[3;]"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", kPlaceTop, false},
      // Names for two series; the third is ignored.
      {"M", "NAMES", kLineChart, true, kXFirst, {"Sales", "Cost"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", kPlaceTop, true},
      // Label-value pairs: one series of four bars.
      {"N", "", kBarChart, true, kXImplicit, {"-"}, {}, "N", kPlaceTop, false},
      // Rows forced, x implicit, a title with its trailing blanks.
      {"M", "ROWS", kLineChart, true, kXImplicit, {"M[1;]", "M[2;]", "M[3;]"}, {}, "Totals  ", kPlaceTop, true},
  };
  Run({Type("V3←1 2 3 ⋄ V←5 1 4 2 3 ⋄ S←2 2⍴1 2 3 4"), Type("M←3 10⍴(⍳10),(10⍴3 1 4 1 5),10⍴2 7 1 8"),
       Type("L←⍉3 10⍴(0.5×2*0,⍳9),(10⍴6 2 8),10×⍳10"), Type("N←4 2⍴'Jan' 10 'Feb' 20 'Mar' 15 'Apr' 30"),
       Type("PIE←'type=pie' ⋄ BAR←,⊂' TYPE = Bar ' ⋄ NAMES←'seriesname=Sales' 'seriesname=Cost' 'seriesname=Extra'"),
       Type("ROWS←'data=rows' 'x=implicit' 'title = Totals  '"), Check([&](TAPLSessionWin& w) {
         for (const Case& k : cases) {
           SCOPED_TRACE(std::string(k.name) + " " + k.keywords);
           int code = -1;
           TAPLChart* c = Chart(w, k.name, k.keywords, code);
           ASSERT_EQ(code, 0);
           const MChart& e = *c->Chart;
           EXPECT_EQ(e.ChartType, k.type);
           EXPECT_EQ(c->SeriesAlongRows != 0, k.alongRows);
           EXPECT_EQ(c->XValuesSource, k.xSource);
           EXPECT_EQ(Names(e), k.series);
           ASSERT_FALSE(e.SeriesList.empty());
           const MChartSeries& first = *e.SeriesList.front();
           std::vector<double> xs(first.XValues.data(), first.XValues.data() + first.XCount());
           EXPECT_EQ(xs, k.firstX);
           EXPECT_EQ(e.Title ? FontCodeUTF8(*e.Title) : "", k.title);
           EXPECT_EQ(e.LegendPlace, k.legend);
           EXPECT_EQ((e.Style & (kStyleGridMajorX | kStyleGridMajorY)) != 0, k.grid);
           EXPECT_EQ(e.BackColour, 0xFFFFFF);
           EXPECT_EQ(e.GridColour, 0xC0C0C0);
           EXPECT_EQ(e.Border, 0);
           EXPECT_TRUE(c->IsVisible());
         }
         // The pairs: four values, their labels under ticks 0 to 3.
         int code = -1;
         TAPLChart* n = Chart(w, "N", "", code);
         ASSERT_TRUE(n);
         const MChart& e = *n->Chart;
         EXPECT_EQ(std::vector<double>(e.SeriesList.front()->YValues.data(), e.SeriesList.front()->YValues.data() + 4),
                   (std::vector<double>{10, 20, 15, 30}));
         EXPECT_EQ(e.XLabels, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr"}));
         EXPECT_EQ(e.XMajorTicks, (std::vector<double>{0, 1, 2, 3}));
         // The pie's labels show names and values.
         TAPLChart* pie = Chart(w, "V", "PIE", code);
         ASSERT_TRUE(pie);
         EXPECT_EQ(pie->Chart->Style & (kStylePieNames | kStylePieValues), kStylePieNames | kStylePieValues);
         EXPECT_STREQ(pie->GetWindowTitle(), "Chart CLEAR WS:V");
         CloseCharts(w);
       }),
       // Series names follow the index origin.
       Type("⎕IO←0"), Check([&](TAPLSessionWin& w) {
         int code = -1;
         TAPLChart* c = Chart(w, "M", "", code);
         ASSERT_TRUE(c);
         EXPECT_EQ(Names(*c->Chart), (std::vector<std::string>{"M[1;]", "M[2;]"}));
         CloseCharts(w);
       })});
}

TEST_F(QuickChart, BadArraysKeywordsAndNamesAreRefused) {
  Run({Type("V←1 2 3 ⋄ A←1 2⍴5 6 ⋄ B←'ab' 1 ⋄ ⎕FX 'F' 'A←1'"),
       Type("X←'x=middle' ⋄ T←'title' ⋄ E←'' ⋄ U←'colour=red' ⋄ NUM←42 ⋄ NONE←0⍴⊂'ab'"), Check([&](TAPLSessionWin& w) {
         int code = -1;
         for (const char* name : {"A", "B"}) {
           EXPECT_EQ(Chart(w, name, "", code), nullptr);
           EXPECT_EQ(code, 12) << name;
         }
         for (const char* keywords : {"X", "T", "E", "U", "NUM"}) {
           EXPECT_EQ(Chart(w, "V", keywords, code), nullptr);
           EXPECT_EQ(code, 12) << keywords;
         }
         // An empty list of keywords is none.
         EXPECT_NE(Chart(w, "V", "NONE", code), nullptr);
         EXPECT_EQ(code, 0);
         CloseCharts(w);
         // Variables by name: unknown, a function, no name at all.
         EXPECT_EQ(OpenChartWindow(*w.Shell, "NOSUCH", 0, "x"), 28);
         EXPECT_EQ(OpenChartWindow(*w.Shell, "F", 0, "x"), 12);
         EXPECT_EQ(OpenChartWindow(*w.Shell, "", 0, "x"), 12);
         EXPECT_EQ(OpenChartWindow(*w.Shell, "A", 0, "x"), 12);
         EXPECT_TRUE(Charts(w).empty());
         // A name with words after it charts the name.
         EXPECT_EQ(OpenChartWindow(*w.Shell, "V and more", 0, "x"), 0);
         ASSERT_EQ(Charts(w).size(), 1u);
         EXPECT_STREQ(Charts(w)[0]->GetWindowTitle(), "Chart CLEAR WS:V");
         CloseCharts(w);
         // A packaged workspace charts nothing.
         is_packaged_ws = true;
         EXPECT_EQ(OpenChartWindow(*w.Shell, "V", 0, "x"), 24);
         is_packaged_ws = false;
         EXPECT_TRUE(Charts(w).empty());
       }),
       // ⎕CHART with a bad keyword leaves no window.
       Type("'x=middle' ⎕CHART V"), Check([&](TAPLSessionWin& w) { EXPECT_TRUE(Charts(w).empty()); })});
}

// A second quick chart does not open on top of the first: it stands a
// cascade step down and to the right, a third a step further.
TEST_F(QuickChart, NewChartsCascadeFromTheOnesOpen) {
  Run({Type("V←1 2 3 ⋄ ⎕CHART V ⋄ ⎕CHART V ⋄ ⎕CHART V"), Check([&](TAPLSessionWin& w) {
         const std::vector<TAPLChart*> charts = Charts(w);
         ASSERT_EQ(charts.size(), 3u);
         std::vector<std::pair<int, int>> corners;
         for (TAPLChart* c : charts) corners.emplace_back(int(c->Left), int(c->Top));
         std::sort(corners.begin(), corners.end());
         EXPECT_EQ(corners[1].first - corners[0].first, 16);
         EXPECT_EQ(corners[1].second - corners[0].second, 16);
         EXPECT_EQ(corners[2].first - corners[1].first, 16);
         EXPECT_EQ(corners[2].second - corners[1].second, 16);
         CloseCharts(w);
       })});
}

// --- Menus ------------------------------------------------------------------------------------

TEST_F(QuickChart, MenuStatesFollowTheLayout) {
  Run({Type("R←1 5⍴⍳5 ⋄ C←5 3⍴⍳15 ⋄ Z←0 1 2 3"), Check([&](TAPLSessionWin& w) {
         int code = -1;
         TAPLChart* r = Chart(w, "R", "", code);
         ASSERT_TRUE(r);
         r->UpdateMenuItems();
         const TAPLChart::MenuItems& m = r->Menu;
         // One row: Pie enabled, Columns and the first and last row not.
         EXPECT_TRUE(m.pie->Enabled);
         EXPECT_TRUE(m.rows->Enabled);
         EXPECT_FALSE(m.columns->Enabled);
         EXPECT_FALSE(m.xFirst->Enabled);
         EXPECT_FALSE(m.xLast->Enabled);
         EXPECT_STREQ(m.xFirst->Caption.c_str(), "First Row");
         EXPECT_TRUE(m.rows->Checked);
         EXPECT_TRUE(m.xImplicit->Checked);
         EXPECT_TRUE(m.line->Checked);
         EXPECT_TRUE(m.yLinear->Checked);
         EXPECT_TRUE(m.yLog->Enabled) << "values 1 to 5 may be logarithmic";
         bool enabled = false, usesMark = false;
         uint16_t mark = 0;
         r->FindCommandStatus(cmd_ChartColumns, enabled, usesMark, mark, nullptr);
         EXPECT_FALSE(enabled);
         r->FindCommandStatus(cmd_ChartPie, enabled, usesMark, mark, nullptr);
         EXPECT_TRUE(enabled);
         r->Close();

         TAPLChart* c = Chart(w, "C", "", code);
         ASSERT_TRUE(c);
         c->UpdateMenuItems();
         // Five rows of three: Pie disabled, series along the columns, x
         // from the first column.
         EXPECT_FALSE(c->Menu.pie->Enabled);
         EXPECT_TRUE(c->Menu.columns->Checked);
         EXPECT_TRUE(c->Menu.xFirst->Checked);
         EXPECT_STREQ(c->Menu.xFirst->Caption.c_str(), "First Column");
         EXPECT_TRUE(c->Menu.xFirst->Enabled);
         // Rows makes each row a series; Rows is checked at the next
         // refresh.
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartRows, nullptr));
         EXPECT_EQ(Names(*c->Chart), (std::vector<std::string>{"C[2;]", "C[3;]", "C[4;]", "C[5;]"}));
         c->UpdateMenuItems();
         EXPECT_TRUE(c->Menu.rows->Checked);
         EXPECT_FALSE(c->Menu.columns->Checked);
         EXPECT_STREQ(c->Menu.xFirst->Caption.c_str(), "First Row");
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartXImplicit, nullptr));
         EXPECT_EQ(c->Chart->SeriesList.size(), 5u);
         // A logarithmic scale, then Bar: both scales linear, both
         // Logarithmic items disabled.
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartYLog, nullptr));
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartXLog, nullptr));
         c->UpdateMenuItems();
         EXPECT_TRUE(c->Menu.yLog->Checked);
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartBar, nullptr));
         c->UpdateMenuItems();
         EXPECT_EQ(c->Chart->XLogScale, 0);
         EXPECT_EQ(c->Chart->YLogScale, 0);
         EXPECT_FALSE(c->Menu.xLog->Enabled);
         EXPECT_FALSE(c->Menu.yLog->Enabled);
         EXPECT_TRUE(c->Menu.bar->Checked);
         EXPECT_TRUE(c->Menu.yLinear->Checked);
         EXPECT_EQ(c->Chart->Style & (kStyleGridMajorX | kStyleGridMajorY), 0);
         c->Close();

         // Pie, then Line: the pie layout off again, the series rebuilt, the
         // grid back.
         TAPLChart* p = Chart(w, "R", "", code);
         ASSERT_TRUE(p);
         EXPECT_TRUE(p->ObeyCommand(cmd_ChartPie, nullptr));
         EXPECT_EQ(p->PieLayout, 1);
         EXPECT_EQ(p->Chart->SeriesList.size(), 5u);
         EXPECT_EQ(p->Chart->LegendPlace, kPlaceNone);
         p->UpdateMenuItems();
         EXPECT_TRUE(p->Menu.pie->Checked);
         EXPECT_FALSE(p->Menu.rows->Enabled);
         EXPECT_FALSE(p->Menu.xImplicit->Enabled);
         EXPECT_FALSE(p->Menu.yLinear->Enabled);
         EXPECT_TRUE(p->ObeyCommand(cmd_ChartLine, nullptr));
         EXPECT_EQ(p->PieLayout, 0);
         EXPECT_EQ(p->Chart->SeriesList.size(), 1u);
         EXPECT_NE(p->Chart->Style & kStyleGridMajorX, 0);
         p->UpdateMenuItems();
         EXPECT_TRUE(p->Menu.line->Checked);
         EXPECT_TRUE(p->Menu.xImplicit->Enabled) << "the pie's disabling does not outlive it";
         EXPECT_TRUE(p->Menu.yLinear->Enabled);
         p->Close();

         // A first series with a value of 0 keeps Y Logarithmic disabled.
         TAPLChart* z = Chart(w, "Z", "", code);
         ASSERT_TRUE(z);
         z->UpdateMenuItems();
         EXPECT_FALSE(z->Menu.yLog->Enabled);
         EXPECT_FALSE(z->Menu.xLog->Enabled) << "implicit x values";
         z->Close();
       })});
}

// File › Save As writes the chart where the dialog said, a picture or an
// image file by the name, and says why when it cannot.
TEST_F(QuickChart, SaveAsWritesAPictureOrImageFileOnlyWhenConfirmed) {
  Run({Type("V←1 5 2 4"), Check([&](TAPLSessionWin& w) {
         int code = -1;
         TAPLChart* c = Chart(w, "V", "", code);
         ASSERT_TRUE(c);
         const std::string file = dir.file("saved.pict");
         host.ScriptFileDialog(FileDialogReply{false, {}});
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartSaveAs, nullptr));
         EXPECT_FALSE(std::filesystem::exists(file));
         host.ScriptFileDialog(FileDialogReply{true, {file}});
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartSaveAs, nullptr));
         ASSERT_FALSE(host.fileRequests.empty());
         EXPECT_EQ(host.fileRequests.back().name, "Untitled.pict");
         EXPECT_GT(std::filesystem::file_size(file), 512u);
         // A name that asks for an image file gets one, of the chart's size.
         for (const char* name : {"saved.png", "saved.bmp"}) {
           host.ScriptFileDialog(FileDialogReply{true, {dir.file(name)}});
           EXPECT_TRUE(c->ObeyCommand(cmd_ChartSaveAs, nullptr));
           Graphics::TBitmap loaded(32);
           loaded.LoadFromFile(AnsiString(dir.file(name)));
           EXPECT_TRUE(loaded.Loaded()) << name;
           EXPECT_EQ(loaded.GetProperty_Width(), c->Chart->GetProperty_Width()) << name;
           EXPECT_EQ(loaded.GetProperty_Height(), c->Chart->GetProperty_Height()) << name;
         }
         std::ifstream png(dir.file("saved.png"), std::ios::binary);
         std::string magic(4, '\0');
         png.read(magic.data(), 4);
         EXPECT_EQ(magic, "\x89PNG");
         // A save that fails (a folder that is not there) said nothing; it
         // names the file and why in a box.
         const std::string nowhere = dir.file("no/such/folder/c.pict");
         app.asked.clear();
         host.ScriptFileDialog(FileDialogReply{true, {nowhere}});
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartSaveAs, nullptr));
         EXPECT_EQ(app.asked, std::vector<std::string>{"Cannot save - cannot write " + nowhere +
                                                       ": No such file or directory"});
         // Close closes the window.
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartClose, nullptr));
         EXPECT_TRUE(Charts(w).empty());
       })});
}

// File › Print: the dialog offers library 0's file as the session's does;
// the printout goes where the dialog said, and one that cannot be written
// there (a folder of that name) is named in a message box, not lost
// without a word.
TEST_F(QuickChart, PrintGoesWhereTheDialogSaidAndAFileThatCannotBeWrittenIsNamed) {
  test::ScopedEnv docs_env("XDG_DOCUMENTS_DIR", dir.path());
  set_printer_lock_path(dir.file("printer.lock"));
  host.hasPrinters = true;
  const std::string printout = dir.file("chart.pdf"), folder = dir.file("output.pdf");
  std::filesystem::create_directories(folder);
  Run({Type("V←1 5 2 4"), Check([&](TAPLSessionWin& w) {
         int code = -1;
         TAPLChart* c = Chart(w, "V", "", code);
         ASSERT_TRUE(c);
         host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, printout});
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartPrint, nullptr));
         EXPECT_TRUE(std::filesystem::is_regular_file(printout));
         EXPECT_TRUE(app.asked.empty());
         // The session says where it went, above the prompt it waits at.
         {
           const std::vector<std::string> lines = w.TextLines();
           ASSERT_GE(lines.size(), 2u);
           EXPECT_EQ(lines[lines.size() - 2], "printed to " + printout);
           EXPECT_EQ(lines.back(), "      ");
         }
         host.ScriptPrintDialog(OffscreenHost::PrintAnswer{std::nullopt, folder});
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartPrint, nullptr));
         ASSERT_EQ(app.asked.size(), 1u);
         EXPECT_EQ(app.asked[0], "Cannot print - the printout could not be written: " + folder + " (Is a directory)");
         // Cancelled: nothing printed, nothing said.
         EXPECT_TRUE(c->ObeyCommand(cmd_ChartPrint, nullptr));
         EXPECT_EQ(app.asked.size(), 1u);
         EXPECT_EQ(host.printedJobs.size(), 2u);
         EXPECT_EQ(host.printDialogSuggestions,
                   std::vector<std::string>(3, dir.file("ZOLT Print.pdf")));
         c->Close();
       })});
  set_printer_lock_path("");
}

// --- The text windows' road and the dialog --------------------------------------------------

TEST_F(QuickChart, TheChartCommandChartsTheSelectedVariable) {
  Run({Type("SALES←3 1 4 1 5"), Check([&](TAPLSessionWin& w) {
         const std::string_view session = w.Contents->MTextEdit::Text();
         const int at = int(session.find(font("SALES←")));
         ASSERT_GE(at, 0);
         w.Contents->SetSelectionRange(at, at + 5);
         w.EditChartItemClick(nullptr);
         ASSERT_EQ(Charts(w).size(), 1u);
         EXPECT_STREQ(Charts(w)[0]->GetWindowTitle(), "Chart CLEAR WS:SALES");
         CloseCharts(w);
       })});
}

TEST_F(QuickChart, TheDialogListsChartableVariablesAndCascadesTheirWindows) {
  Run({Check([&](TAPLSessionWin& w) {
         // Nothing to chart: an empty list, OK disabled.
         auto* empty = new TAPLChartDlg(&w);
         EXPECT_EQ(empty->ListBox1->Items->Count, 0);
         EXPECT_FALSE(empty->OKBtn->Enabled);
         delete empty;
       }),
       Type("A←1 2 3 ⋄ B←'text' ⋄ C←2 2⍴⍳4 ⋄ D←1 ⋄ E←2 3⍴'ab' 1 'cd' 2 'ef' 3"), Check([&](TAPLSessionWin& w) {
         prefs.watch_win_default_x = 100;
         prefs.watch_win_default_y = 90;
         prefs.watch_win_default_w = 200;
         prefs.watch_win_default_h = 120;
         auto* dlg = new TAPLChartDlg(&w);
         std::vector<std::string> names;
         for (int i = 0; i < dlg->ListBox1->Items->Count; ++i) names.push_back(dlg->ListBox1->Items->Strings[i].c_str());
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
         EXPECT_FALSE(dlg->OKBtn->Enabled);
         dlg->ListBox1->SetProperty_Selected(0, true);
         dlg->ListBox1Click(nullptr);
         EXPECT_TRUE(dlg->OKBtn->Enabled);
         dlg->ListBox1->SetProperty_Selected(0, false);
         dlg->ListBox1Click(nullptr);
         EXPECT_FALSE(dlg->OKBtn->Enabled);
         for (int i = 0; i < dlg->ListBox1->Items->Count; ++i) dlg->ListBox1->SetProperty_Selected(i, true);
         dlg->ListBox1DblClick(nullptr);
         EXPECT_EQ(dlg->ModalResult, 1);
         auto c = Charts(w);
         ASSERT_EQ(c.size(), 2u);
         EXPECT_EQ(c[0]->Left, 100);
         EXPECT_EQ(c[0]->Top, 90);
         EXPECT_EQ(c[1]->Left - c[0]->Left, 16);
         EXPECT_EQ(c[1]->Top - c[0]->Top, 16);
         EXPECT_EQ(prefs.watch_win_default_x, 100);
         EXPECT_EQ(prefs.watch_win_default_y, 90);
         if (TForm::sDeletedForm != dlg) delete dlg;
         CloseCharts(w);
         // A preferred place in the bottom-right corner: the first window at
         // the usable area's top-left.
         TRect area;
         GetScreenClientRect(&area);
         prefs.watch_win_default_x = area.right - 4;
         prefs.watch_win_default_y = area.bottom - 4;
         dlg = new TAPLChartDlg(&w);
         dlg->ListBox1->SetProperty_Selected(0, true);
         dlg->OKBtnClick(nullptr);
         c = Charts(w);
         ASSERT_EQ(c.size(), 1u);
         EXPECT_EQ(c[0]->Left, area.left);
         EXPECT_EQ(c[0]->Top, area.top);
         EXPECT_EQ(prefs.watch_win_default_x, area.right - 4);
         if (TForm::sDeletedForm != dlg) delete dlg;
         CloseCharts(w);
       })});
}

}  // namespace
}  // namespace zolt
