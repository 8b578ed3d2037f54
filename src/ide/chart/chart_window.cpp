// The quick-chart window: its making, charting an array or a workspace
// variable, its title, its closing and the description of its chart.
#include "ide/chart/chart_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "chart/chart.h"
#include "chart/chart_names.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/value_view.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "platform/exception.h"
#include "task/apl_task.h"
#include "task/chart_arrays.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Makes a chart window, fills it from an array or a variable, titles it and describes its chart as
// text. OpenChartWindow sets Shell before it calls ChartSymbol, because the task is reached
// through it. ChartSymbol finds the value and hands it to ChartArray, which copies it, builds the
// chart and shows the window. A result of 0 means the window is up; on other results
// OpenChartWindow removes it.
constexpr int32_t kWhite = 0xFFFFFF, kLightGrey = 0xC0C0C0;
constexpr size_t kMaxLookedUp = 100;

bool is_bar_or_pie(int type) { return type == kBarChart || type == kHorizBarChart || type == kPieChart; }

std::string number_text(double v) {
  char buf[32];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string values_text(const ChartValues& v) {
  std::string s;
  for (int i = 0; i < v.count(); ++i) s += (i ? " " : "") + number_text(v[i]);
  return s;
}

}  // namespace

TAPLChart::TAPLChart(TComponent* owner) : TAPLShellWindow(owner, kLayoutID) {
  FinishFormLayout();
  OnClose = CloseEventHandler(this, &TAPLChart::ChartFormClose);
  WindowType = kChartWindow;
  // A width of 0 or less means no preferred place, and the layout's own position and size stay.
  if (prefs.watch_win_default_w > 0) {
    Left = prefs.watch_win_default_x;
    Top = prefs.watch_win_default_y;
    Width = prefs.watch_win_default_w;
    Height = prefs.watch_win_default_h;
  }
}

TAPLChart::~TAPLChart() = default;

int TAPLChart::IndexOrigin() const {
  APLTask* task = Shell ? Shell->task : nullptr;
  return task ? task->GetQuadIO() : 0;
}

// Answers false when there is no copy of the data, as after the window has closed.
bool TAPLChart::Element(uint64_t n, double& out) const {
  return !Data.empty() && ValueView(Data.data()).number(n, out);
}

int TAPLChart::ChartArray(const uint8_t* data, const uint8_t* keywords, const char* name) {
  if (name) VarName.assign(name, strnlen(name, kMaxVarName));
  // Checked before the array's header is read below, and before an engine is made.
  if (!can_chart_array(data)) return 12;
  try {
    Chart = new MChart(this);
  } catch (...) {
    return 68;
  }
  Chart->Parent = this;
  Chart->Align = alClient;
  try {
    uint32_t total = 0;
    // Bytes 4 to 7 hold the length of the whole array, header included, so the copy starts at data
    // itself. The window can then rebuild its chart without the caller's array.
    std::memcpy(&total, data + 4, 4);
    Data.assign(data, data + total);
  } catch (const std::bad_alloc&) {
    return 68;
  }
  GuessWhatToChart();
  if (int rc = HandleChartKeywords(keywords, false)) return rc;
  TransferDataToChart();
  if (int rc = HandleChartKeywords(keywords, true)) return rc;
  try {
    for (std::unique_ptr<TFont>* part : {&Chart->TitleFont, &Chart->LegendFont}) {
      *part = std::make_unique<TFont>();
      (*part)->Assign(Chart->Font.get());
      (*part)->Name = AnsiString("ZOLT Mac");
    }
  } catch (const std::bad_alloc&) {
    return 68;
  }
  Chart->LegendSize = 0.05;
  if (Shell) Shell->AddWindowToShell(this);
  // Message 201 sets the window title, so it comes after the keywords, which may have supplied a
  // Title.
  AcceptMsg(201, 0, nullptr);
  Chart->BackColour = kWhite;
  Chart->GridColour = kLightGrey;
  Chart->Border = 0;
  // Adds the grid for a type that was never named by a keyword, since naming one is what sets it
  // earlier.
  if (!is_bar_or_pie(Chart->ChartType)) Chart->Style |= kStyleGridMajorX | kStyleGridMajorY;
  // Not on top of a chart (or any window) already there.
  CascadeFromOpenWindows();
  Show();
  return 0;
}

int TAPLChart::ChartSymbol(const char* name, uint32_t symbol) {
  if (is_packaged_ws) return 24;
  if (!name || !*name) return 12;
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return 28;
  // The name up to its first blank: what is looked up, and what names the
  // chart and its series.
  const std::string word(name, std::min(std::strcspn(name, " "), kMaxLookedUp));
  // Symbol 0 means the caller has only a name. It is translated to the internal character set
  // before the lookup, while the untranslated word goes on to name the chart.
  if (symbol == 0) {
    std::string internal;
    for (char c : word) internal.push_back(char(fontin(uint8_t(c))));
    symbol = task->FindSymbol(internal.c_str());
    if (symbol == 0) return 28;
  }
  if ((task->GetSymbolType(symbol) & 0x7f) != 3) return 12;
  const std::vector<uint8_t> value = task->GetSymbolWSEntry(symbol);
  if (value.empty()) return 12;
  return ChartArray(value.data(), nullptr, word.c_str());
}

void TAPLChart::AcceptMsg(int msg, int arg, void* data) {
  // A preview ignores all messages, including the one that sets the title.
  if (Preview) return;
  if (msg == 201) {
    APLTask* task = Shell ? Shell->task : nullptr;
    const std::string& shown = Title.empty() ? VarName : Title;
    const std::string title =
        "Chart " + (task ? WorkspaceNameOf(*task) : std::string()) + ":" + FontCodeUTF8(shown);
    SetWindowTitle(title.c_str());
    return;
  }
  TAPLShellWindow::AcceptMsg(msg, arg, data);
}

void TAPLChart::ChartFormClose(TObject* sender, int& action) {
  // Clearing keeps the vector's capacity, so the second call asks for the memory back.
  Data.clear();
  Data.shrink_to_fit();
  FormClose(sender, action);
}

std::vector<std::string> TAPLChart::TextLines() const {
  std::vector<std::string> lines;
  if (!Chart) return lines;
  const MChart& c = *Chart;
  std::string head = "Type " + std::string(ChartName(kChartTypeNames, c.ChartType));
  const std::string_view legend = ChartName(kChartPlaceNames, c.LegendPlace);
  head += ", legend " + std::string(legend.empty() ? "none" : legend);
  head += (c.Style & (kStyleGridMajorX | kStyleGridMajorY)) ? ", grid" : ", no grid";
  if (c.XLogScale) head += ", x logarithmic";
  if (c.YLogScale) head += ", y logarithmic";
  lines.push_back(head);
  if (c.Title) lines.push_back("Title " + FontCodeUTF8(*c.Title));
  if (!c.XLabels.empty()) {
    std::string s = "X labels";
    for (const std::string& l : c.XLabels) s += " " + FontCodeUTF8(l);
    lines.push_back(s);
  }
  if (!c.XMajorTicks.empty()) {
    std::string s = "X ticks";
    for (double t : c.XMajorTicks) s += " " + number_text(t);
    lines.push_back(s);
  }
  // A series reads like "M[;2]: 3 5 7 at 1 2 3"; the part from "at" is left out when the x values
  // are implicit.
  for (const auto& s : c.SeriesList) {
    std::string line = s->Caption ? FontCodeUTF8(*s->Caption) : std::string("(unnamed)");
    line += ": " + values_text(s->YValues);
    if (s->XValues.present()) line += " at " + values_text(s->XValues);
    lines.push_back(line);
  }
  return lines;
}

// Returns 0 with the window open, -1 when it could not be made, or ChartSymbol's code. The failure
// text is used for -1 alone; the other codes are left for the caller to report.
int OpenChartWindow(APLShellRegistry& shell, const std::string& name, uint32_t symbol, const char* failure) {
  TAPLChart* w = nullptr;
  try {
    w = new TAPLChart(shell.SessionWin);
  } catch (const std::bad_alloc&) {
    out_of_memory(failure, 2);
    return -1;
  } catch (const LException&) {
    out_of_memory(failure, 2);
    return -1;
  }
  w->Shell = &shell;
  const int r = w->ChartSymbol(name.c_str(), symbol);
  if (r != 0) {
    // Taken off the shell before it is deleted, so that the registry keeps no pointer to it.
    shell.DeleteWindowFromShell(w);
    delete w;
  }
  return r;
}

}  // namespace zolt
