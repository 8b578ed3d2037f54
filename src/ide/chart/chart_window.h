// TAPLChart: the quick-chart window, which shows one APL array as a chart
// without the program building Chart and Series objects. It keeps its own
// copy of the array and lays its chart engine's series out from it: which
// rows or columns are series, where the x values come from, whether each
// point is a pie of its own. ⎕CHART, the text windows' chart command and the
// chart-variable dialog open it; its menus re-lay the chart out from the
// same copy (chart_menus.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/shell/window.h"

namespace zolt {

class MChart;
class TMenuItem;

// The chart window's commands.
enum ChartWinCommand : CommandT {
  cmd_ChartSaveAs = 15700,
  cmd_ChartPageSetup = 15701,
  cmd_ChartPrint = 15702,
  cmd_ChartClose = 15703,
  cmd_ChartCopy = 15800,
  cmd_ChartRows = 15900,
  cmd_ChartColumns = 15901,
  cmd_ChartXFirst = 16000,
  cmd_ChartXLast = 16001,
  cmd_ChartXImplicit = 16002,
  cmd_ChartLine = 16100,
  cmd_ChartScatter = 16101,
  cmd_ChartArea = 16102,
  cmd_ChartStair = 16103,
  cmd_ChartBar = 16104,
  cmd_ChartHorizBar = 16105,
  cmd_ChartPie = 16106,
  cmd_ChartXLinear = 16200,
  cmd_ChartXLog = 16201,
  cmd_ChartYLinear = 16300,
  cmd_ChartYLog = 16301,
  cmd_ChartDataSeriesMenu = 16400,
  cmd_ChartXValuesMenu = 16401,
  cmd_ChartTypeMenu = 16402,
  cmd_ChartXScaleMenu = 16403,
  cmd_ChartYScaleMenu = 16404,
};

// Where a chart's x values come from.
enum ChartXSource : int { kXImplicit = 0, kXFirst = 1, kXLast = 2 };

class TAPLChart : public TAPLShellWindow {
 public:
  static constexpr int16_t kLayoutID = 1032;
  // The variable name and the title keep at most this many characters.
  static constexpr size_t kMaxVarName = 51;
  static constexpr size_t kMaxTitle = 255;

  // The menu items, made by the first chart window of the run and shared
  // by all (their order is the menus' order).
  struct MenuItems {
    TMenuItem* file = nullptr;
    TMenuItem* saveAs = nullptr;
    TMenuItem* n1 = nullptr;
    TMenuItem* pageSetup = nullptr;
    TMenuItem* print = nullptr;
    TMenuItem* n2 = nullptr;
    TMenuItem* close = nullptr;
    TMenuItem* edit = nullptr;
    TMenuItem* copy = nullptr;
    TMenuItem* chart = nullptr;
    TMenuItem* dataSeries = nullptr;
    TMenuItem* rows = nullptr;
    TMenuItem* columns = nullptr;
    TMenuItem* xValues = nullptr;
    TMenuItem* xFirst = nullptr;
    TMenuItem* xLast = nullptr;
    TMenuItem* xImplicit = nullptr;
    TMenuItem* type = nullptr;
    TMenuItem* line = nullptr;
    TMenuItem* scatter = nullptr;
    TMenuItem* area = nullptr;
    TMenuItem* stair = nullptr;
    TMenuItem* bar = nullptr;
    TMenuItem* horizBar = nullptr;
    TMenuItem* pie = nullptr;
    TMenuItem* xScale = nullptr;
    TMenuItem* xLinear = nullptr;
    TMenuItem* xLog = nullptr;
    TMenuItem* yScale = nullptr;
    TMenuItem* yLinear = nullptr;
    TMenuItem* yLog = nullptr;
  };

  // The window on its layout, with the watch window's default frame when
  // one is set; no chart until ChartArray. The caller sets Shell first.
  explicit TAPLChart(TComponent* owner);
  ~TAPLChart() override;

  // Charts an array (a value image; keywords a value image or null; name
  // the variable's name in the font code, or null) in this new window and
  // shows it: 0, 12 (cannot be charted, or a bad keyword), a keyword's
  // reading code, or 68 (no memory). On an error the caller discards the
  // window.
  int ChartArray(const uint8_t* data, const uint8_t* keywords, const char* name);
  // Charts a workspace variable (font code; looked up when symbol is 0): 0;
  // 24 in a packaged workspace; 12 for no name, no variable value or a value
  // that cannot be charted; 28 for a name that is not there; or ChartArray's
  // code.
  int ChartSymbol(const char* name, uint32_t symbol);

  // The steps of a layout.
  void GuessWhatToChart();
  int HandleChartKeywords(const uint8_t* keywords, bool after);
  // Rebuilds every series from the copy of the array.
  void TransferDataToChart();
  int SetupChartNest();

  // 201 retitles the window ("Chart WS:NAME"); the rest go to the base.
  void AcceptMsg(int msg, int arg, void* data) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateMenuItems() override;
  // The chart's description (the test dump): type, title, legend and grid,
  // axis labels and ticks, then each series with its values.
  std::vector<std::string> TextLines() const override;

  void ChartFormClose(TObject* sender, int& action);
  void ChartSaveClick(TObject*);
  void ChartPrintClick(TObject*);
  // The items' states from the layout and the engine.
  void ChartChartMenuClick(TObject*);

  // The layout state.
  std::string VarName;  // font code
  std::string Title;    // font code
  uint32_t Rows = 0, Columns = 0;
  int32_t SeriesAlongRows = 1;
  int32_t PieLayout = 0;
  int32_t XValuesSource = kXImplicit;
  // The window's copy of the array (header and data).
  std::vector<uint8_t> Data;
  MChart* Chart = nullptr;
  MenuItems Menu;

 private:
  void FinishFormLayout();
  // The task's index origin (0 without a task).
  int IndexOrigin() const;
  // Element n of the array in ravel order as a number; false when it cannot
  // be read.
  bool Element(uint64_t n, double& out) const;
};

// Makes a chart window of the registry's task for a variable (font code)
// and charts it: 0, ChartSymbol's error (the window then destroyed,
// silently), or -1 when no window could be made (reported as out of memory
// with `failure`).
int OpenChartWindow(APLShellRegistry& shell, const std::string& name, uint32_t symbol, const char* failure);

}  // namespace zolt
