// How the quick chart turns its copy of an array into series: the guess of
// series direction and x values, the ⎕CHART keywords, the rebuilding of the
// series (one per row or column, or one per point for a pie), and the
// label-value pairs of a nested matrix.
#include <cstdio>
#include <new>

#include "chart/chart.h"
#include "host/arg_helpers.h"
#include "host/value_view.h"
#include "ide/chart/chart_window.h"

namespace zolt {

namespace {

// Turns the window's copy of an array into the engine's series. GuessWhatToChart picks the
// direction and the source of x, and a first pass of HandleChartKeywords may override both.
// TransferDataToChart then builds the series, handing a nested matrix to SetupChartNest, and a
// second keyword pass names the series that now exist. The layout fields are the state they share,
// so a menu command can change one and run TransferDataToChart again.
constexpr int32_t kMaxKeyword = 1023;
constexpr int kGridBits = kStyleGridMajorX | kStyleGridMajorY;
constexpr int kPieLabelBits = kStylePieNames | kStylePieValues;

// A candidate line of x values: its values strictly rise, and every step
// equals the first one.
struct LineShape {
  bool increasing = true;
  bool even = true;
};
LineShape shape_of(const std::vector<double>& v) {
  LineShape s;
  for (size_t i = 1; i < v.size(); ++i) {
    if (!(v[i] > v[i - 1])) s.increasing = false;
    if (v[i] - v[i - 1] != v[1] - v[0]) s.even = false;
  }
  return s;
}

// Folds A to Z alone, whatever the locale; other bytes are compared as they stand.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A keyword "name = value": false when it is not of that form.
bool split_keyword(std::string_view text, std::string_view& name, std::string_view& value) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const size_t start = at;
  while (at < text.size() && text[at] != ' ' && text[at] != '=') ++at;
  // Refuses a text with no name, such as "=3", and one that ends before its equals sign. The views
  // handed back point into the caller's text, which must outlive them. From " x = first " come "x"
  // and "first ", with the trailing blank kept.
  if (at == start || at == text.size()) return false;
  name = text.substr(start, at - start);
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size() || text[at] != '=') return false;
  ++at;
  while (at < text.size() && text[at] == ' ') ++at;
  value = text.substr(at);
  return true;
}

// A series name: the variable's name with a position, "V[3]", "M[2;]" or
// "M[;2]".
std::string position_name(const std::string& var, const char* form, int position) {
  char buf[32];
  std::snprintf(buf, sizeof buf, form, position);
  return var + buf;
}

}  // namespace

void TAPLChart::GuessWhatToChart() {
  const ValueView v(Data.data());
  // A nested array starts as a bar chart; Rows and Columns stay untouched, since its pairs are
  // read from the array's own dimensions.
  if (!v.numeric()) {
    Chart->ChartType = kBarChart;
    return;
  }
  if (v.rank() == 1) {
    Rows = 1;
    Columns = v.dim(0);
    SeriesAlongRows = 1;
    XValuesSource = kXImplicit;
    return;
  }
  const uint32_t r = v.dim(0), c = v.dim(1);
  Rows = r;
  Columns = c;
  if (r == 1 || c == 1) {
    SeriesAlongRows = r == 1;
    XValuesSource = kXImplicit;
    return;
  }
  // Series run along the longer dimension: 3 by 10 gives rows of ten points, 10 by 3 gives
  // columns, and a square matrix gives columns too.
  SeriesAlongRows = c > r;
  // The first and the last line across the series: candidates for x.
  const bool alongRows = SeriesAlongRows != 0;
  const uint32_t lines = alongRows ? r : c, points = alongRows ? c : r;
  // Two points have a single step, which is even by definition, so there is nothing to judge and
  // XValuesSource keeps the value it had.
  if (points < 3) return;
  auto line = [&](uint32_t k) {
    std::vector<double> values(points);
    for (uint32_t i = 0; i < points; ++i)
      Element(alongRows ? uint64_t(k) * c + i : uint64_t(i) * c + k, values[i]);
    return values;
  };
  const LineShape first = shape_of(line(0)), last = shape_of(line(lines - 1));
  // A line that rises is taken for x. When both rise, an even one is preferred, and the first wins
  // a tie. With columns 1 2 4 and 10 20 30 the first rises unevenly and the last evenly, so x
  // comes from the last.
  if (first.increasing)
    XValuesSource = !last.increasing || first.even ? kXFirst : last.even ? kXLast : kXFirst;
  else
    XValuesSource = last.increasing ? kXLast : kXImplicit;
}

// Runs once before the series are built, for everything but series names, and once after, for
// those names alone. Returns 0, 12 for a keyword it does not accept, or the code of a failed
// translation. Keywords ahead of a bad one have already taken effect by then.
int TAPLChart::HandleChartKeywords(const uint8_t* keywords, bool after) {
  if (!keywords) return 0;
  const ValueView k(keywords);
  std::vector<const uint8_t*> list;
  if (k.chars() && k.rank() == 1) {
    list.push_back(keywords);
  } else if (k.nested() && k.rank() == 1) {
    for (uint64_t i = 0; i < k.count(); ++i) {
      const uint8_t* item = k.item(i);
      if (!item) return 12;
      list.push_back(item);
    }
  } else {
    return 12;
  }
  auto nextSeries = Chart->SeriesList.begin();
  for (const uint8_t* item : list) {
    char text[kMaxKeyword + 1];
    if (int rc = get_translated_text(item, text, kMaxKeyword)) return rc;
    std::string_view name, value;
    if (!split_keyword(text, name, value)) return 12;
    if (same_word(name, "seriesname")) {
      // Names are dealt out in series order, one per keyword; those beyond the last series are
      // ignored.
      if (after && nextSeries != Chart->SeriesList.end()) (*nextSeries++)->Caption = std::string(value);
      continue;
    }
    if (after) continue;
    if (same_word(name, "title")) {
      Title.assign(value.substr(0, kMaxTitle));
      continue;
    }
    // Titles and series names keep their trailing blanks, but the words below must match whole, so
    // "type = pie  " is trimmed first.
    const std::string v = without_trailing_blanks(std::string(value));
    if (same_word(name, "type")) {
      struct Type {
        const char* name;
        int type;
      };
      static constexpr Type kTypes[] = {{"line", kLineChart},  {"scatter", kScatterChart}, {"area", kAreaChart},
                                        {"stair", kStairChart}, {"bar", kBarChart},         {"horizbar", kHorizBarChart},
                                        {"pie", kPieChart}};
      const Type* found = nullptr;
      for (const Type& t : kTypes)
        if (same_word(v, t.name)) found = &t;
      if (!found) return 12;
      Chart->ChartType = found->type;
      if (found->type == kBarChart || found->type == kHorizBarChart || found->type == kPieChart)
        Chart->Style &= ~kGridBits;
      else
        Chart->Style |= kGridBits;
      if (found->type == kPieChart) PieLayout = 1;
    } else if (same_word(name, "data")) {
      if (same_word(v, "rows"))
        SeriesAlongRows = 1;
      else if (same_word(v, "columns") || same_word(v, "cols"))
        SeriesAlongRows = 0;
      else
        return 12;
    } else if (same_word(name, "x")) {
      if (same_word(v, "first"))
        XValuesSource = kXFirst;
      else if (same_word(v, "last"))
        XValuesSource = kXLast;
      else if (same_word(v, "implicit"))
        XValuesSource = kXImplicit;
      else
        return 12;
    } else {
      return 12;
    }
  }
  return 0;
}

void TAPLChart::TransferDataToChart() {
  MChart& c = *Chart;
  // Labels and ticks are cleared as well, because the numeric paths below never set them and would
  // otherwise show those of an earlier build.
  c.SeriesList.clear();
  c.Title.reset();
  c.XLabels.clear();
  c.XMajorTicks.clear();
  const int origin = IndexOrigin();
  const ValueView v(Data.data());
  // The title: the one given, else the variable's name; none when both are
  // empty.
  auto set_title = [&](const std::string& t) {
    if (!t.empty()) c.Title = t;
  };
  if (v.nested()) {
    set_title(Title.empty() ? VarName : Title);
    SetupChartNest();
    return;
  }
  const bool alongRows = SeriesAlongRows != 0;
  uint32_t series = alongRows ? Rows : Columns;
  const uint32_t points = alongRows ? Columns : Rows;
  // The line that supplies x is not a series itself: a 10 by 3 matrix charted by columns with x
  // first has two series. The test for zero keeps the unsigned count from wrapping.
  if (XValuesSource != kXImplicit && series > 0) --series;
  // Element [row; column] in ravel order.
  auto at = [&](uint32_t row, uint32_t column) { return uint64_t(row) * Columns + column; };

  if (PieLayout && XValuesSource == kXImplicit) {
    set_title(Title.empty() ? VarName : Title);
    const char* form = v.rank() == 1 ? "[%d]" : alongRows ? "[%d;]" : "[;%d]";
    // Here i serves directly as the ravel index, which fits an array of one row or one column.
    // Each value becomes a series of one point: a vector V of 5 7 with index origin 1 gives V[1]
    // and V[2].
    for (uint32_t i = 0; i < points; ++i) {
      double y = 0;
      if (!Element(i, y)) break;
      try {
        auto s = std::make_unique<MChartSeries>();
        s->YValues.assign({y});
        s->Caption = position_name(VarName, form, origin + int(i));
        if (!c.AddSeries(s)) break;
      } catch (const std::bad_alloc&) {
        // Running out of memory ends the build but keeps the slices already added.
        break;
      }
    }
    c.LegendPlace = kPlaceNone;
    c.Style |= kPieLabelBits;
    return;
  }

  // The variable's name stands in as title for a single series only; with two or more the captions
  // already carry it.
  set_title(!Title.empty() || series >= 2 ? Title : VarName);
  // The line across the series that holds the x values.
  const uint32_t xLine = XValuesSource == kXFirst ? 0 : (alongRows ? Rows : Columns) - 1;
  for (uint32_t k = 0; k < series; ++k) {
    const uint32_t line = XValuesSource == kXFirst ? k + 1 : k;
    try {
      auto s = std::make_unique<MChartSeries>();
      std::vector<double> ys(points), xs;
      bool ok = true;
      for (uint32_t i = 0; i < points && ok; ++i) ok = Element(alongRows ? at(line, i) : at(i, line), ys[i]);
      if (XValuesSource != kXImplicit) {
        xs.resize(points);
        for (uint32_t i = 0; i < points && ok; ++i) ok = Element(alongRows ? at(xLine, i) : at(i, xLine), xs[i]);
      }
      // An element that cannot be read ends the build; the series before it stay.
      if (!ok) break;
      s->YValues.assign(std::move(ys));
      if (XValuesSource != kXImplicit) s->XValues.assign(std::move(xs));
      if (series > 1) s->Caption = position_name(VarName, alongRows ? "[%d;]" : "[;%d]", origin + int(line));
      // Taken before the call, so that the marker can be set afterwards without relying on s.
      MChartSeries* added = s.get();
      if (!c.AddSeries(s)) break;
      added->FillMarker = true;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

// Returns 0, 12 for a shape or value it cannot use, 68 for a label that cannot be read or lack of
// memory, or the code of a failed number conversion. A pie adds its slices as it goes, so an error
// midway leaves the earlier ones; the other charts add their one series after all pairs are read.
int TAPLChart::SetupChartNest() {
  const ValueView v(Data.data());
  if (!v.nested() || v.rank() != 2) return 12;
  const uint64_t r = v.dim(0), cols = v.dim(1);
  auto is_text = [&](uint64_t n) {
    const uint8_t* item = v.item(n);
    return item && ValueView(item).chars();
  };
  // Pair k's label and value: along two rows, or down two columns.
  bool inRows;
  uint64_t labelLine, n;
  const bool firstText = is_text(0);
  // Two rows count as labels and values when the first two items are of the same kind. A B over 1
  // 2 is read along the rows. In A 1 over B 2 the second item differs from the first, so the pairs
  // are read down the two columns.
  if (r == 2 && is_text(1) == firstText) {
    inRows = true;
    labelLine = firstText ? 0 : 1;
    n = cols;
  } else if (cols == 2) {
    inRows = false;
    labelLine = firstText ? 0 : 1;
    n = r;
  } else {
    return 12;
  }
  // Labels may stand in either line. With 1 2 3 over A B C, labelLine is 1 and cols is 3, so pair
  // 1 has its label at item 4 and its value at item 1.
  auto label_of = [&](uint64_t k) { return v.item(inRows ? labelLine * cols + k : k * cols + labelLine); };
  auto value_of = [&](uint64_t k) { return v.item(inRows ? (1 - labelLine) * cols + k : k * cols + (1 - labelLine)); };
  auto read_value = [&](uint64_t k, double& out) {
    const uint8_t* item = value_of(k);
    int32_t count = 0;
    if (!item) return 12;
    if (int rc = get_n_floats(item, &out, 1, count)) return rc;
    // A value must yield exactly one number; an empty item, for example, is refused.
    return count == 1 ? 0 : 12;
  };
  MChart& c = *Chart;
  try {
    if (PieLayout) {
      for (uint64_t k = 0; k < n; ++k) {
        double y = 0;
        if (int rc = read_value(k, y)) return rc;
        auto s = std::make_unique<MChartSeries>();
        s->YValues.assign({y});
        std::string name;
        const uint8_t* label = label_of(k);
        if (!label || keep_translated_text(label, name) != 0) return 68;
        s->Caption = std::move(name);
        if (!c.AddSeries(s)) return 68;
      }
      c.LegendPlace = kPlaceNone;
      c.Style |= kPieLabelBits;
      return 0;
    }
    auto s = std::make_unique<MChartSeries>();
    std::vector<double> ys(n);
    std::vector<std::string> labels(n);
    std::vector<double> ticks(n);
    for (uint64_t k = 0; k < n; ++k) {
      if (int rc = read_value(k, ys[k])) return rc;
      const uint8_t* label = label_of(k);
      if (!label || keep_translated_text(label, labels[k]) != 0) return 68;
      // Implicit x values count from 0, so tick k puts label k under point k.
      ticks[k] = double(k);
    }
    s->YValues.assign(std::move(ys));
    c.XLabels = std::move(labels);
    c.XMajorTicks = std::move(ticks);
    MChartSeries* added = s.get();
    if (!c.AddSeries(s)) return 68;
    added->FillMarker = true;
    c.LegendPlace = kPlaceTop;
  } catch (const std::bad_alloc&) {
    return 68;
  }
  return 0;
}

}  // namespace zolt
