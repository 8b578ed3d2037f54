// The Series object: its series joined to the parent Chart's engine, and the
// series' fields read and written, with the chart repainted after a
// setting.
#include "wi/chart/qwi_series.h"

#include <algorithm>

#include "chart/chart.h"
#include "chart/chart_names.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "interp/sysfn/unicode_table.h"
#include "wi/chart/qwi_chart_values.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The chart's number must equal the one the QwiChart constructor sets, because the casts to MChart
// below rest on this comparison.
constexpr int32_t kChartClass = 51, kSeriesClass = 52;
constexpr int32_t kMaxTypeName = 99;

// The marker kinds 1 to 14 by the characters that show their shapes.
constexpr char32_t kMarkerChars[] = {U'+', U'×', U'*', U'○', U'⌽', U'⊖', U'∆', U'∇', U'⋄', U'⎕', U'↑', U'↓', U'←', U'→'};

// The internal code of a marker kind's character (0: none).
uint8_t marker_code(int kind) {
  // Kinds count from 1 while the array counts from 0: kind 1 is the plus sign and kind 14 the
  // right arrow. Other kinds give 0, which the callers take as no marker.
  if (kind < 1 || kind > int(std::size(kMarkerChars))) return 0;
  return convert_from_unicode(uint32_t(kMarkerChars[kind - 1]));
}

struct ListRow {
  _QwiProperty number;
  ChartValues MChartSeries::*field;
};
// "yvalues" and "closevalues" are one list.
constexpr ListRow kLists[] = {{215, &MChartSeries::XValues},    {216, &MChartSeries::YValues},
                              {217, &MChartSeries::HighValues}, {218, &MChartSeries::LowValues},
                              {219, &MChartSeries::OpenValues}, {220, &MChartSeries::YValues}};

// Unlike the chart's flags, which are int, these are bool fields, so this file has its own row
// type.
struct FlagRow {
  _QwiProperty number;
  bool MChartSeries::*field;
};
constexpr FlagRow kFlags[] = {{5, &MChartSeries::Enabled},
                              {6, &MChartSeries::Visible},
                              {222, &MChartSeries::FillMarker},
                              {224, &MChartSeries::UseAltScale}};

template <class Row, size_t N>
const Row* row_of(const Row (&table)[N], _QwiProperty number) {
  for (const Row& r : table)
    if (r.number == number) return &r;
  return nullptr;
}

// Tells SetProperty to pass the number to the base class; it is not an error number and must not
// be returned to the caller.
constexpr int kNotServed = -1;

}  // namespace

QwiSeries::QwiSeries(APLTask* t, const Text& n, QwiObj* p) : QwiObj(t, p) {
  name = n.substr(0, kQwiNameMax);
  class_number = kSeriesClass;
  auto s = std::make_unique<MChartSeries>();
  // The plain pointer is taken before the series is handed over, as s may no longer hold it after
  // AddSeries. It does not own the series.
  series_ = s.get();
  // The class number is checked before the cast, so a form or another series as the parent gives
  // null and the constructor throws.
  MChart* chart = p && p->class_number == kChartClass ? static_cast<MChart*>(p->control) : nullptr;
  // The engine takes the series; a series that no chart holds would draw
  // nowhere, so without a chart, or when its list cannot take one more,
  // there is no object ("new" answers 68).
  if (!chart || !chart->AddSeries(s)) throw 0;
}

// Nothing is freed through series_, since it is a plain pointer to a series that belongs to the
// chart's list.
QwiSeries::~QwiSeries() = default;

void QwiSeries::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Series, props, events); }

// Gives null when the parent is missing, is not a chart or has no engine any more, so callers must
// test the result.
MChart* QwiSeries::parent_chart() const {
  if (!parent || parent->class_number != kChartClass || !parent->control) return nullptr;
  return static_cast<MChart*>(parent->control);
}

MChartSeries* QwiSeries::series() const {
  // The series lives as long as its chart's list holds it.
  MChart* chart = parent_chart();
  if (!chart) return nullptr;
  // series_ is compared with the list but not followed, so the test is sound even when the series
  // has already been freed. Code here should reach the series through this method instead of using
  // series_ directly.
  for (const auto& s : chart->SeriesList)
    if (s.get() == series_) return series_;
  return nullptr;
}

void QwiSeries::Repaint() {
  // Keeps the same rule as the Chart object: no repaint while its updating is off.
  if (MChart* chart = parent_chart(); chart && !chart->NoUpdate) chart->Invalidate();
}

int QwiSeries::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  MChartSeries* s = series();
  // Once the series is gone the object still answers, but with the base class's properties alone.
  if (!s) return QwiObj::GetProperty(number, result, space);
  if (const FlagRow* r = row_of(kFlags, number)) return put_boolean(result, space, s->*(r->field));
  if (const ListRow* r = row_of(kLists, number)) {
    const ChartValues& v = s->*(r->field);
    return put_number_list(result, space, v.data(), v.count());
  }
  switch (number) {
    case 8: return put_text_field(result, space, s->Caption);
    case 14: return put_integer(result, space, s->Colour);
    // A type outside the range for a series is passed as -1, so it is not looked up as one of the
    // chart's other types.
    case 173: return put_name(result, space, ChartName(kChartTypeNames, s->SeriesType < kSeriesTypeCount ? s->SeriesType : -1));
    case 208: return put_integer(result, space, s->LineWidth);
    case 214: {
      // When x values are given, the shorter list sets the number of points: five x and three y
      // values make three. Without them the y values alone count.
      const int n = s->XValues.present() ? std::min(s->XCount(), s->YCount()) : s->YCount();
      // Each point takes two floats, 16 bytes, and 20 more are allowed for the rest. Three points
      // come to 68 bytes, and the space must be greater than that.
      if (int64_t(16) * n + 20 >= space) return kQwiTooSmall;
      std::vector<double> m(size_t(2) * n);
      for (int i = 0; i < n; ++i) {
        // The matrix is filled row by row, x in the first n places and y in the next n. With y
        // values 5 6 7 and no x values the rows are 0 1 2 and 5 6 7.
        m[size_t(i)] = s->XValues.present() ? s->XValues[i] : double(i);
        m[size_t(n + i)] = s->YValues[i];
      }
      return put_image(float_matrix_image(2, uint32_t(n), m), result, space);
    }
    case 221: {
      const uint8_t c = marker_code(s->Marker);
      if (!c) return put_image(empty_text_image(), result, space);
      // A character scalar.
      Image scalar(16, 0);
      // The length is at byte 4, the type at byte 8 and the character itself at byte 12; the
      // remaining bytes stay zero from the construction above.
      img::wr32(scalar.data() + 4, 16);
      scalar[8] = img::kChar;
      scalar[12] = c;
      return put_image(scalar, result, space);
    }
    case 223: return put_integers(result, space, {s->MarkerColours[0], s->MarkerColours[1]});
    case 225: return put_integer(result, space, s->LineType);
    case 226: return put_integer(result, space, s->FillPattern);
    case 270:
    case 278:
      // These two numbers are methods, so reading them changes the series: 278 shows it and 270
      // hides it. The repaint follows either way, since a series just hidden must vanish from the
      // chart.
      s->Visible = number == 278;
      Repaint();
      return return_empty_matrix(result);
    default: return QwiObj::GetProperty(number, result, space);
  }
}

int QwiSeries::SetProperty(_QwiProperty number, const uint8_t* value) {
  MChartSeries* s = series();
  if (!s) return QwiObj::SetProperty(number, value);
  const int rc = SetSeriesProperty(number, value);
  if (rc == kNotServed) return QwiObj::SetProperty(number, value);
  // A change to a series that is not drawn needs no repaint. Numbers 5 and 6 are the exception:
  // the flags are tested after the store, so without it, turning a series off would leave its old
  // image on the chart.
  if (rc == kQwiOk && ((s->Enabled && s->Visible) || number == 5 || number == 6)) Repaint();
  return rc;
}

int QwiSeries::SetSeriesProperty(_QwiProperty number, const uint8_t* value) {
  // The pointer is followed without a test, so this may be called only after SetProperty has found
  // the series.
  MChartSeries& s = *series();
  if (const FlagRow* r = row_of(kFlags, number)) {
    int32_t b;
    if (int rc = get_one_boolean(value, b)) return rc;
    s.*(r->field) = b != 0;
    return kQwiOk;
  }
  if (const ListRow* r = row_of(kLists, number)) {
    // The numbers are read into a local list first; a refused value leaves the old series data in
    // place.
    std::vector<double> values;
    if (int rc = read_number_list(value, values)) return rc;
    // No x values at all are the default ones (each point at its index), as
    // if none had been given; an empty x list would leave the chart no x
    // range.
    if (r->field == &MChartSeries::XValues && values.empty())
      s.XValues.reset();
    else
      (s.*(r->field)).assign(std::move(values));
    return kQwiOk;
  }
  switch (number) {
    case 8: return read_text_field(value, s.Caption);
    case 14: {
      int32_t fore, back;
      if (int rc = get_colour_values(value, &fore, &back)) return rc;
      // A front colour of -1 is refused before anything is stored. Unlike the chart's colours, -2
      // is not replaced here but kept as given.
      if (fore == -1) return kQwiDomain;
      s.Colour = fore;
      return kQwiOk;
    }
    // The count limits the search to the types a series can have; names later in the shared table
    // are refused.
    case 173: return read_type_name(value, kSeriesTypeCount, kMaxTypeName, s.SeriesType);
    case 208: {
      int32_t w;
      if (int rc = get_one_integer(value, w)) return rc;
      // A series' line must be at least 1 wide; the Chart's property of the same number has no
      // such limit.
      if (w < 1) return kQwiDomain;
      s.LineWidth = w;
      return kQwiOk;
    }
    case 214: return s.SetXYDataFromArray(value);
    case 221: {
      // Room for one character and its closing zero. The text is read raw because marker_code
      // gives internal codes, and the two are compared below.
      char text[2] = {};
      if (int rc = get_raw_text(value, text, 1)) return rc;
      const uint8_t c = uint8_t(text[0]);
      int kind = -1;
      if (c == 0 || convert_to_unicode(c) == U' ') kind = kMarkerNone;
      // The search ends as soon as a kind is found: the character * is third in the table and
      // gives kind 3. A character that matches none leaves kind negative and is refused.
      for (int k = 1; kind < 0 && k <= int(std::size(kMarkerChars)); ++k)
        if (marker_code(k) == c) kind = k;
      if (kind < 0) return kQwiDomain;
      s.Marker = CH_MARKERTYPE(kind);
      // Marks the marker as chosen explicitly, and does so for a blank too, so a wish for no
      // marker can be told from no choice at all.
      s.MarkerSet = true;
      return kQwiOk;
    }
    case 223: {
      int32_t fore, back;
      if (int rc = get_colour_values(value, &fore, &back)) return rc;
      if (fore == -1) return kQwiDomain;
      s.MarkerColours[0] = fore;
      // Backgrounds of -1, -2 and -3 are not kept as colours but take the front one: 255 with -2
      // stores 255 twice.
      s.MarkerColours[1] = back == -1 || back == -2 || back == -3 ? fore : back;
      return kQwiOk;
    }
    case 225:
    case 226: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      // The two properties share the code but not the range: 225 takes 0 to 4 and 226 takes 0 to
      // 6. The check comes before either field is touched.
      if (v < 0 || v > (number == 225 ? 4 : 6)) return kQwiDomain;
      if (number == 225) {
        s.LineType = v;
        s.LineTypeSet = true;
      } else {
        s.FillPattern = v;
        s.FillPatternSet = true;
      }
      return kQwiOk;
    }
    default: return kNotServed;
  }
}

}  // namespace zolt
