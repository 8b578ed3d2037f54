// The quick-chart window's menus: File (save, page setup, print, close),
// Edit (copy) and Chart (series direction, x values, type, the two scales),
// their commands, and their states from the window's layout and its
// engine. The items are made once, by the first chart window of the run,
// and shared by every chart window.
#include <array>

#include "chart/chart.h"
#include "forms/file_dialogs.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "forms/printer.h"
#include "host/value_view.h"
#include "ide/chart/chart_window.h"
#include "ide/printing/listing.h"
#include "ide/printing/output.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "platform/exception.h"

namespace zolt {

namespace {

// Builds the chart menus from one table and turns their commands into changes of the layout or the
// engine. FinishFormLayout gives the window pointers to the shared items, which FindCommandStatus
// and ChartChartMenuClick then read. Because the items are shared, their checks, captions and
// enabled states must be set for the window in use before they are relied on, which
// UpdateMenuItems does. ObeyCommand carries a command out: layout changes go through
// TransferDataToChart, while a scale is set in the engine and redrawn.
struct ItemRow {
  TMenuItem* TAPLChart::MenuItems::*member;
  CommandT command;  // 0: automatic
  const char* caption;
};

// The items in the order of their menus.
constexpr std::array<ItemRow, 31> kItems = {{
    {&TAPLChart::MenuItems::file, 0, "File"},
    {&TAPLChart::MenuItems::saveAs, cmd_ChartSaveAs, "Save As…"},
    {&TAPLChart::MenuItems::n1, 0, "-"},
    {&TAPLChart::MenuItems::pageSetup, cmd_ChartPageSetup, "Page Setup…"},
    {&TAPLChart::MenuItems::print, cmd_ChartPrint, "Print…"},
    {&TAPLChart::MenuItems::n2, 0, "-"},
    {&TAPLChart::MenuItems::close, cmd_ChartClose, "Close"},
    {&TAPLChart::MenuItems::edit, 0, "Edit"},
    {&TAPLChart::MenuItems::copy, cmd_ChartCopy, "Copy"},
    {&TAPLChart::MenuItems::chart, 0, "Chart"},
    {&TAPLChart::MenuItems::dataSeries, cmd_ChartDataSeriesMenu, "Data Series"},
    {&TAPLChart::MenuItems::rows, cmd_ChartRows, "Rows"},
    {&TAPLChart::MenuItems::columns, cmd_ChartColumns, "Columns"},
    {&TAPLChart::MenuItems::xValues, cmd_ChartXValuesMenu, "X Values"},
    {&TAPLChart::MenuItems::xFirst, cmd_ChartXFirst, "First Row"},
    {&TAPLChart::MenuItems::xLast, cmd_ChartXLast, "Last Row"},
    {&TAPLChart::MenuItems::xImplicit, cmd_ChartXImplicit, "Implicit (0,1,2..)"},
    {&TAPLChart::MenuItems::type, cmd_ChartTypeMenu, "Type"},
    {&TAPLChart::MenuItems::line, cmd_ChartLine, "Line"},
    {&TAPLChart::MenuItems::scatter, cmd_ChartScatter, "Scatter"},
    {&TAPLChart::MenuItems::area, cmd_ChartArea, "Area"},
    {&TAPLChart::MenuItems::stair, cmd_ChartStair, "Stair"},
    {&TAPLChart::MenuItems::bar, cmd_ChartBar, "Bar"},
    {&TAPLChart::MenuItems::horizBar, cmd_ChartHorizBar, "Horizontal Bar"},
    {&TAPLChart::MenuItems::pie, cmd_ChartPie, "Pie"},
    {&TAPLChart::MenuItems::xScale, cmd_ChartXScaleMenu, "X Scale"},
    {&TAPLChart::MenuItems::xLinear, cmd_ChartXLinear, "Linear"},
    {&TAPLChart::MenuItems::xLog, cmd_ChartXLog, "Logarithmic"},
    {&TAPLChart::MenuItems::yScale, cmd_ChartYScaleMenu, "Y Scale"},
    {&TAPLChart::MenuItems::yLinear, cmd_ChartYLinear, "Linear"},
    {&TAPLChart::MenuItems::yLog, cmd_ChartYLog, "Logarithmic"},
}};

constexpr int kGridBits = kStyleGridMajorX | kStyleGridMajorY;

// The items of the run, and whether they were made.
struct SharedChartMenu {
  bool made = false;
  TAPLChart::MenuItems items;
};
// The static local is made on the first call and is the same for all callers, which is what makes
// the items common to the chart windows.
SharedChartMenu& shared_menu() {
  static SharedChartMenu m;
  return m;
}

}  // namespace

void TAPLChart::FinishFormLayout() {
  SharedChartMenu& m = shared_menu();
  if (!m.made) {
    // The items bind to the commands of the chart windows' menu bar; the
    // bar of the window in front comes back afterwards.
    CZOLT* app = CZOLT::Get();
    if (app) app->SetZOLTMenuBar(kChartWindow, false, nullptr);
    for (const ItemRow& row : kItems) {
      // Kept for the rest of the run, owned by no window.
      auto* item = new TMenuItem(nullptr, long(row.command));
      item->Caption = row.caption;
      item->Tag = 0;
      // The member pointer lets one loop fill the whole set. A field added to MenuItems needs its
      // own row in kItems, or no item is made for it.
      m.items.*row.member = item;
    }
    m.made = true;
    if (app) {
      // The cast gives null when nothing is in front or the front form is no shell window; the
      // session's menu bar is then put back, with no shell.
      auto* front = dynamic_cast<TAPLShellWindow*>(app->GetFrontForm());
      app->SetZOLTMenuBar(front ? front->WindowType : kSessionWindow, false, front ? front->Shell : nullptr);
    }
  }
  // Copies the pointers, not the items, so a check or caption set through one window shows in the
  // others until it is set again.
  Menu = m.items;
}

// Returns true for a command dealt with here and leaves the rest to the base class. A chart
// command counts as dealt with even when there is no engine; the helpers then do nothing more.
bool TAPLChart::ObeyCommand(CommandT command, void* param) {
  // The chart's type and the scales change only the engine.
  auto set_type = [this](int type, bool grid) {
    if (!Chart) return;
    // A pie has one series per point and the other types one per line, so the series are rebuilt
    // only on a step into or out of pie. Going from bar to line keeps them and changes just the
    // type and the grid.
    if (PieLayout != (type == kPieChart ? 1 : 0)) {
      PieLayout = type == kPieChart;
      TransferDataToChart();
    }
    if (grid)
      Chart->Style |= kGridBits;
    else
      Chart->Style &= ~kGridBits;
    Chart->ChartType = type;
    Chart->Invalidate();
  };
  // The layout commands rebuild the series.
  auto relayout = [this] {
    if (!Chart) return;
    TransferDataToChart();
    Chart->Invalidate();
  };
  auto set_scale = [this](int MChart::*scale, int value) {
    if (!Chart) return;
    Chart->*scale = value;
    Chart->Invalidate();
  };
  switch (command) {
    case cmd_ChartSaveAs: ChartSaveClick(nullptr); return true;
    case cmd_ChartPageSetup: Tools().DoPageSetup(); return true;
    case cmd_ChartPrint: ChartPrintClick(nullptr); return true;
    case cmd_ChartClose: Close(); return true;
    case cmd_ChartCopy:
      if (Chart) Chart->Copy();
      return true;
    case cmd_ChartRows:
    case cmd_ChartColumns:
      // The field is set before relayout, which reads it while rebuilding the series.
      SeriesAlongRows = command == cmd_ChartRows;
      relayout();
      return true;
    case cmd_ChartXFirst: XValuesSource = kXFirst; relayout(); return true;
    case cmd_ChartXLast: XValuesSource = kXLast; relayout(); return true;
    case cmd_ChartXImplicit: XValuesSource = kXImplicit; relayout(); return true;
    case cmd_ChartLine: set_type(kLineChart, true); return true;
    case cmd_ChartScatter: set_type(kScatterChart, true); return true;
    case cmd_ChartArea: set_type(kAreaChart, true); return true;
    case cmd_ChartStair: set_type(kStairChart, true); return true;
    case cmd_ChartBar: set_type(kBarChart, false); return true;
    case cmd_ChartHorizBar: set_type(kHorizBarChart, false); return true;
    case cmd_ChartPie: set_type(kPieChart, false); return true;
    case cmd_ChartXLinear: set_scale(&MChart::XLogScale, 0); return true;
    case cmd_ChartXLog: set_scale(&MChart::XLogScale, 1); return true;
    case cmd_ChartYLinear: set_scale(&MChart::YLogScale, 0); return true;
    case cmd_ChartYLog: set_scale(&MChart::YLogScale, 1); return true;
    case cmd_ChartDataSeriesMenu:
    case cmd_ChartXValuesMenu:
    case cmd_ChartTypeMenu:
    case cmd_ChartXScaleMenu:
    // These only open submenus; returning true keeps them from reaching the base class.
    case cmd_ChartYScaleMenu: return true;
    default: return TAPLShellWindow::ObeyCommand(command, param);
  }
}

// Finds the command's row and asks its item, so the answer is as fresh as the last
// ChartChartMenuClick. Command 0 is skipped because headings and separators share it, and a match
// would stop at "File". A command with no row, or whose item was not made, goes to the base class.
void TAPLChart::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                  std::string* name) {
  for (const ItemRow& row : kItems)
    if (row.command != 0 && row.command == command) {
      if (TMenuItem* item = Menu.*row.member) {
        item->GetCommandStatus(enabled, usesMark, mark, name);
        return;
      }
    }
  TAPLShellWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

// The items are set for this window first, so that the base class does its part with them up to
// date.
void TAPLChart::UpdateMenuItems() {
  ChartChartMenuClick(nullptr);
  TAPLShellWindow::UpdateMenuItems();
}

// Sets the shared items anew from this window's layout and engine. The checks are all cleared
// first, since they may still show another chart window's state.
void TAPLChart::ChartChartMenuClick(TObject*) {
  MenuItems& m = Menu;
  // One field is enough to test, because FinishFormLayout fills the whole set at once.
  if (!m.rows) return;
  for (TMenuItem* item : {m.rows, m.columns, m.xFirst, m.xLast, m.xImplicit, m.line, m.scatter, m.area, m.stair,
                          m.bar, m.horizBar, m.pie, m.xLinear, m.xLog, m.yLinear, m.yLog})
    item->Checked = false;
  // Direction, x values and scales are shut off for a pie. The other types are not disabled, so
  // they remain the way out of the pie layout.
  if (PieLayout) {
    for (TMenuItem* item : {m.rows, m.columns, m.xFirst, m.xLast, m.xImplicit, m.xLinear, m.xLog, m.yLinear, m.yLog})
      item->Enabled = 0;
    m.pie->Enabled = 1;
    m.pie->Checked = true;
    return;
  }
  const bool nested = !Data.empty() && ValueView(Data.data()).nested();
  // A pie needs one value per slice: the pairs of a nested array, or a matrix or vector that is a
  // single line.
  m.pie->Enabled = nested || Rows == 1 || Columns == 1;
  (SeriesAlongRows ? m.rows : m.columns)->Checked = true;
  if (XValuesSource == kXFirst)
    m.xFirst->Checked = true;
  else if (XValuesSource == kXLast)
    m.xLast->Checked = true;
  else
    m.xImplicit->Checked = true;
  // Enabled again here because the pie branch above may have disabled it, perhaps for another
  // window.
  m.xImplicit->Enabled = 1;
  // The lines across the series are rows or columns depending on the direction, so the captions
  // follow it. Taking x from a line needs more than one of them, or no series would be left to
  // draw.
  if (SeriesAlongRows) {
    m.xFirst->Caption = "&First Row";
    m.xLast->Caption = "&Last Row";
    m.xFirst->Enabled = m.xLast->Enabled = Rows > 1;
  } else {
    m.xFirst->Caption = "&First Column";
    m.xLast->Caption = "&Last Column";
    m.xFirst->Enabled = m.xLast->Enabled = Columns > 1;
  }
  // A direction is offered when its series would have more than one point: a 5 by 1 matrix can be
  // charted by columns, but not by rows, which would give five series of one point.
  m.rows->Enabled = Columns > 1;
  m.columns->Enabled = Rows > 1;
  bool xLog = false, yLog = false;
  if (Chart && !Chart->SeriesList.empty()) {
    const MChartSeries& first = *Chart->SeriesList.front();
    double lo = 0, hi = 0;
    // A logarithm needs values above zero, so the scale is offered when the range of the first
    // series can be had and starts above 0. A first series running from 0 to 9 leaves it disabled.
    xLog = first.GetXRange(&lo, &hi) == 0 && lo > 0;
    yLog = first.GetYRange(&lo, &hi) == 0 && lo > 0;
  }
  m.xLog->Enabled = xLog;
  m.yLog->Enabled = yLog;
  m.xLinear->Enabled = m.yLinear->Enabled = 1;
  const int type = Chart ? Chart->ChartType : kLineChart;
  switch (type) {
    case kScatterChart: m.scatter->Checked = true; break;
    case kStairChart: m.stair->Checked = true; break;
    case kAreaChart: m.area->Checked = true; break;
    case kBarChart:
    case kHorizBarChart:
      // Bars take no logarithmic scale, so any that was on is cleared in the engine itself, not
      // just in the menu. Chart cannot be null here: without an engine, type is kLineChart.
      Chart->XLogScale = Chart->YLogScale = 0;
      m.xLog->Enabled = m.yLog->Enabled = 0;
      (type == kBarChart ? m.bar : m.horizBar)->Checked = true;
      break;
    default: m.line->Checked = true; break;
  }
  // Read after the switch, so that the checks show the scales as the bar case may just have left
  // them.
  const bool yLogOn = Chart && Chart->YLogScale, xLogOn = Chart && Chart->XLogScale;
  (yLogOn ? m.yLog : m.yLinear)->Checked = true;
  (xLogOn ? m.xLog : m.xLinear)->Checked = true;
}

void TAPLChart::ChartSaveClick(TObject*) {
  if (!Chart) return;
  TSaveDialog dialog(this);
  dialog.Filter = kChartSaveFilter;
  dialog.DefaultExt = "pict";
  dialog.FileName = "Untitled.pict";
  if (!dialog.Execute()) return;
  // A save that fails is not lost without a word: why, and the file.
  std::string why;
  if (Chart->SaveToFile(dialog.FileName.c_str(), kChartFileDefault, &why) != kChartOK)
    ShowMessageBox(("Cannot save - " + why).c_str(), "ZOLT Error", mbOK | mbIconStop);
}

void TAPLChart::ChartPrintClick(TObject*) {
  if (!Chart) return;
  // Lives outside the try block, so that the message comes after the dialog has been destroyed.
  bool failed = false;
  try {
    // Its file printer offers library 0's file, as every print dialog's.
    TPrintDialog dialog(this);
    if (dialog.Execute()) {
      const int rc = Chart->Print();
      failed = rc == kChartNoMemory;
      // Where it went, as the session says of every printout.
      if (rc == kChartOK) say_printout(Shell ? Shell->task : nullptr);
    }
  } catch (...) {
    // A print that cannot start says nothing here.
  }
  // A printout that did not go (a file that cannot be written) is not lost
  // without a word.
  if (failed) TellPrintFailed();
}

}  // namespace zolt
