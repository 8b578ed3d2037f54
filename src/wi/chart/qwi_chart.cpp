// The Chart object: its engine made under the parent, the properties read
// and written in the engine's fields, the repaint after each setting, and
// the methods (copy, print, save, the coordinate conversions, draw).
#include "wi/chart/qwi_chart.h"

#include <cmath>
#include <cstring>

#include "chart/chart.h"
#include "chart/chart_names.h"
#include "forms/file_dialogs.h"
#include "forms/graphic.h"
#include "forms/metafile.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/value_view.h"
#include "ide/printing/output.h"
#include "task/apl_task.h"
#include "wi/chart/qwi_chart_values.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The engine's fields by property number.
struct TextRow {
  // Each row ties a property number to a pointer to a member of the engine. GetProperty and
  // SetChartProperty look the number up and work on that member directly, so nothing is copied
  // into this object and a new property of a known kind needs just a new row.
  _QwiProperty number;
  std::optional<std::string> MChart::*field;
};
constexpr TextRow kTexts[] = {{8, &MChart::Title},        {176, &MChart::Subtitle},      {177, &MChart::Note},
                              {193, &MChart::XAxisLabel}, {194, &MChart::YAxisLabel}, {195, &MChart::YAltAxisLabel}};

struct FlagRow {
  _QwiProperty number;
  int MChart::*field;
};
// The engine holds these flags as int. GetProperty reports any nonzero value as 1, and
// SetChartProperty stores the 0 or 1 it was given.
constexpr FlagRow kFlags[] = {{12, &MChart::Border},     {174, &MChart::Monochrome}, {211, &MChart::XLogScale},
                              {212, &MChart::YLogScale}, {213, &MChart::YAltLogScale}};

struct IntegerRow {
  _QwiProperty number;
  int MChart::*field;
};
// These integers are stored as given: SetChartProperty checks that the value is one integer but
// sets no range on it.
constexpr IntegerRow kIntegers[] = {{13, &MChart::Style}, {208, &MChart::LineWidth}, {209, &MChart::AxisWidth},
                                    {210, &MChart::GridWidth}};

struct ScaleRow {
  _QwiProperty number;
  ChartScale MChart::*field;
};
// The scales can be read through this table but not set: SetChartProperty answers kQwiDomain for
// their numbers.
constexpr ScaleRow kScales[] = {{178, &MChart::XScale}, {179, &MChart::YScale}, {180, &MChart::YAltScale}};

struct TickRow {
  _QwiProperty number;
  std::vector<double> MChart::*field;
};
constexpr TickRow kTicks[] = {{181, &MChart::XMajorTicks},    {182, &MChart::XMinorTicks},
                              {183, &MChart::YMajorTicks},    {184, &MChart::YMinorTicks},
                              {185, &MChart::YAltMajorTicks}, {186, &MChart::YAltMinorTicks}};

struct LabelRow {
  _QwiProperty number;
  std::vector<std::string> MChart::*field;
};
constexpr LabelRow kLabels[] = {{190, &MChart::XLabels}, {191, &MChart::YLabels}, {192, &MChart::YAltLabels}};

struct ColourRow {
  _QwiProperty number;
  int32_t MChart::*field;
};
constexpr ColourRow kColours[] = {{196, &MChart::TitleColour}, {197, &MChart::NoteColour}, {198, &MChart::AxisColour},
                                  {199, &MChart::GridColour},  {200, &MChart::LegendColour}};

struct FontRow {
  _QwiProperty number;
  std::unique_ptr<TFont> MChart::*font;
  double MChart::*size;
};
// A part font may be null, and then the chart's own Font stands in for it. A size field of 0 means
// that the point size held in the font counts; another value is a relative size and is reported in
// its place.
constexpr FontRow kFonts[] = {{201, &MChart::TitleFont, &MChart::TitleSize},
                              {202, &MChart::NoteFont, &MChart::NoteSize},
                              {203, &MChart::AxisFont, &MChart::AxisSize},
                              {204, &MChart::LegendFont, &MChart::LegendSize}};

struct PlaceRow {
  _QwiProperty number;
  int MChart::*field;
  bool legend;
};
// The legend flag goes to read_placement, which accepts a different set of places for a legend
// than for a title or note.
constexpr PlaceRow kPlaces[] = {
    {205, &MChart::TitlePlace, false}, {206, &MChart::NotePlace, false}, {207, &MChart::LegendPlace, true}};

// A linear search that gives null when the number is not in the table, so the caller can go on to
// the next table. The tables are tried in turn and the first hit wins, so a number should stand in
// one table.
template <class Row, size_t N>
const Row* row_of(const Row (&table)[N], _QwiProperty number) {
  for (const Row& r : table)
    if (r.number == number) return &r;
  return nullptr;
}

// Bounds both a chart type name and the path of a saved file.
constexpr int32_t kMaxName = 999;
// Not a property of the chart's own.
constexpr int kNotServed = -1;

}  // namespace

QwiChart::QwiChart(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  // QwiSeries compares its parent's class number with 51 before it casts the parent's control to
  // MChart, so the two numbers must stay equal.
  class_number = 51;
  MakeQwiControl<MChart>(this, p, false);
}

void QwiChart::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Chart, props, events); }

// The cast is unchecked and the methods here use the result without a null test, so the control
// must exist and be an MChart whenever a property is read or set.
MChart* QwiChart::chart() const { return static_cast<MChart*>(control); }

// --- Reading --------------------------------------------------------------------------

int QwiChart::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  // The tables are asked first, then the switch, and a number found in neither goes to the base
  // class.
  MChart& c = *chart();
  double xscale = 1, yscale = 1;
  // The scales are pixels per unit of the object. Dividing by them turns the engine's pixels into
  // units: with xscale 8, a left margin of 40 pixels reads as 5.
  GetObjectScale(&xscale, &yscale, false);
  if (const TextRow* r = row_of(kTexts, number)) return put_text_field(result, space, c.*(r->field));
  if (const FlagRow* r = row_of(kFlags, number)) return put_boolean(result, space, c.*(r->field) != 0);
  if (const IntegerRow* r = row_of(kIntegers, number)) return put_integer(result, space, c.*(r->field));
  if (const ScaleRow* r = row_of(kScales, number))
    return put_floats(result, space, {(c.*(r->field)).min, (c.*(r->field)).max});
  if (const TickRow* r = row_of(kTicks, number)) {
    const std::vector<double>& t = c.*(r->field);
    return put_number_list(result, space, t.data(), int(t.size()));
  }
  if (const LabelRow* r = row_of(kLabels, number)) return put_label_list(result, space, c.*(r->field));
  if (const ColourRow* r = row_of(kColours, number)) return put_integer(result, space, c.*(r->field));
  if (const FontRow* r = row_of(kFonts, number))
    return put_font_description(result, space, (c.*(r->font)).get(), *c.Font, c.*(r->size));
  if (const PlaceRow* r = row_of(kPlaces, number))
    return put_name(result, space, ChartName(kChartPlaceNames, c.*(r->field)));
  switch (number) {
    // The property says whether updating is on, while the engine keeps the opposite, so the value
    // is turned round here and again when it is set.
    case 15: return put_boolean(result, space, c.NoUpdate == 0);
    case 21: {
      // The base class works on the object's font pointer, so the engine's font is lent to it for
      // this call. The pointer must be cleared before returning, which is why the result waits in
      // rc; the engine keeps ownership.
      font = c.Font.get();
      const int rc = QwiVisctrl::GetProperty(number, result, space);
      font = nullptr;
      return rc;
    }
    case 35: return GetPicture(result, space);
    case 55:
      // The order is left, right, top, bottom, the same as SetChartProperty reads, so a value read
      // can be given back unchanged in meaning.
      return put_floats(result, space,
                        {c.MarginLeft / xscale, c.MarginRight / xscale, c.MarginTop / yscale, c.MarginBottom / yscale});
    case 75: {
      std::unique_ptr<Graphics::TBitmap> bitmap = c.GetChartAsBitmap();
      if (!bitmap) return kQwiNoMemory;
      return return_apl_data_from_bitmap(result, bitmap.get(), space);
    }
    case 106: {
      // The engine keeps the plot area as distances from the four edges, but the answer is top,
      // left, height, width. With a height of 300, PlotTop 20, PlotBottom 30 and yscale 1, the
      // plot height is 300 - 20 - 30 = 250.
      const int h = c.GetProperty_Height(), w = c.GetProperty_Width();
      return put_floats(result, space,
                        {c.PlotTop / yscale, c.PlotLeft / xscale, (h - c.PlotTop - c.PlotBottom) / yscale,
                         (w - c.PlotLeft - c.PlotRight) / xscale});
    }
    case 173: return put_name(result, space, ChartName(kChartTypeNames, c.ChartType));
    case 175: return put_integer(result, space, c.BarWidth);
    case 187: return put_float(result, space, c.XIntercept);
    case 188: return put_float(result, space, c.XAltIntercept);
    case 189: return put_float(result, space, c.YIntercept);
    case 266:
      // Copy and print are methods reached by reading a property number. They act on the chart and
      // answer an empty matrix, as there is no value to give.
      c.Copy();
      return return_empty_matrix(result);
    case 283: {
      const int rc = c.Print();
      // Where the printout went, or why it did not go (a busy printer says
      // so by its error).
      if (rc == kChartOK && task) task->SayLine(printout_line());
      // The explanation adds words to this one failure; the error number itself still goes back
      // through the return below.
      if (rc == kChartNoMemory) Explain(print_problem("the chart could not be printed"));
      return rc != 0 ? rc : return_empty_matrix(result);
    }
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiChart::GetPicture(uint8_t* result, int32_t space) {
  std::unique_ptr<TMetafile> picture = chart()->GetChartAsMetafile();
  if (!picture) return kQwiNoMemory;
  // The handle may be null. The picture then counts as 0 bytes and the result is an empty integer
  // vector, not an error.
  const PicHandle handle = picture->GetPictureHandle();
  const size_t s = handle ? handle->data.size() : 0;
  // The sum is done in 64 bits so that a large picture cannot wrap round, and 256 bytes of the
  // space are kept free, which also covers the padding. A picture of 1000 bytes needs a space of
  // at least 1273, since 1016 must be below space - 256.
  if (int64_t(s) + 16 >= int64_t(space) - 256) return kQwiTooSmall;
  // An integer vector whose bytes are the picture's, padded to whole words.
  const uint32_t n = uint32_t((s + 3) / 4);
  // For 10 bytes, n is (10 + 3) / 4 = 3 words and the total is 16 + 12 = 28 bytes.
  const uint32_t total = 16 + 4 * n;
  // Clearing the whole result first leaves the padding after the last picture byte as zeros
  // instead of whatever the buffer held.
  std::memset(result, 0, total);
  // The total length goes at byte 4, the type at byte 8 and the number of words at byte 12; the
  // data starts at byte 16.
  img::wr32(result + 4, total);
  result[8] = img::kInt;
  img::wr16(result + 10, 4);
  img::wr32(result + 12, n);
  if (s) std::memcpy(result + 16, handle->data.data(), s);
  return kQwiOk;
}

// --- Setting ----------------------------------------------------------------------------

int QwiChart::SetProperty(_QwiProperty number, const uint8_t* value) {
  MChart& c = *chart();
  int rc;
  // Cases that return from inside the switch skip the repaint at the end, while those that break
  // go on to it. A new case must choose between the two on purpose.
  switch (number) {
    case 318:
      // The recorder draws at once and is replayed over every output of
      // the chart.
      rc = QwiVisctrl::SetProperty(number, value);
      // The engine's pointer is taken after the base class has handled the value, and whatever rc
      // is, so that it matches the recorder the object now has.
      c.Drawing = recorder();
      return rc;
    case 324: return Save(value);
    case 336:
    case 337:
    case 338:
    case 339: return Convert(number, value);
    case 14: {
      int32_t fore, back;
      rc = DecodeColourProperty(value, &fore, &back);
      if (rc == 0) {
        // A value of -2 stands for the default: 0 (black) in front and 0xFFFFFF (white) behind.
        // Other decoded values are stored as they are.
        c.ForeColour = fore == -2 ? 0 : fore;
        c.BackColour = back == -2 ? 0xFFFFFF : back;
      }
      break;
    }
    case 21:
      // The same loan of the engine's font as in GetProperty: set for the base class's call,
      // cleared straight after it.
      font = c.Font.get();
      rc = QwiVisctrl::SetProperty(number, value);
      font = nullptr;
      break;
    default:
      rc = SetChartProperty(number, value);
      // kNotServed is a private signal and must not reach the caller as an error number. The base
      // class answers instead, and this method then asks for no repaint.
      if (rc == kNotServed) return QwiVisctrl::SetProperty(number, value);
      break;
  }
  // A property set repaints the chart, unless updating is off.
  if (rc == kQwiOk && !c.NoUpdate) c.Invalidate();
  return rc;
}

// Sets the properties that lie in the engine's own fields. Values are read and checked before a
// field is stored, so a refused value leaves the chart as it was. It does not repaint; SetProperty
// does that from the number returned.
int QwiChart::SetChartProperty(_QwiProperty number, const uint8_t* value) {
  MChart& c = *chart();
  if (const TextRow* r = row_of(kTexts, number)) return read_text_field(value, c.*(r->field));
  if (const FlagRow* r = row_of(kFlags, number)) {
    int32_t b;
    if (int rc = get_one_boolean(value, b)) return rc;
    c.*(r->field) = b;
    return kQwiOk;
  }
  if (const IntegerRow* r = row_of(kIntegers, number)) {
    int32_t v;
    if (int rc = get_one_integer(value, v)) return rc;
    c.*(r->field) = v;
    return kQwiOk;
  }
  if (row_of(kScales, number)) return kQwiDomain;
  if (const TickRow* r = row_of(kTicks, number)) return read_number_list(value, c.*(r->field));
  if (const LabelRow* r = row_of(kLabels, number)) return read_label_list(value, c.*(r->field));
  if (const ColourRow* r = row_of(kColours, number)) {
    int32_t fore, back;
    if (int rc = get_colour_values(value, &fore, &back)) return rc;
    // One colour is kept, the front one of the pair; the back one is read and dropped. Here too -2
    // becomes 0.
    c.*(r->field) = fore == -2 ? 0 : fore;
    return kQwiOk;
  }
  if (const FontRow* r = row_of(kFonts, number)) return read_font_description(value, c.*(r->font), *c.Font, c.*(r->size));
  if (const PlaceRow* r = row_of(kPlaces, number)) return read_placement(value, r->legend, c.*(r->field));
  switch (number) {
    case 15: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      // SetProperty tests NoUpdate after this store. Setting 1 therefore repaints at once and
      // shows the changes made while updating was off, and setting 0 causes no repaint.
      c.NoUpdate = !b;
      return kQwiOk;
    }
    case 55: {
      double m[4];
      if (int rc = get_exact_floats(value, m, 4)) return rc;
      double xscale = 1, yscale = 1;
      GetObjectScale(&xscale, &yscale, false);
      // All four margins are converted into a local array before the first field is written, so a
      // bad fourth value cannot leave the chart with three new margins. The first two are
      // horizontal and use xscale, the last two yscale.
      int32_t px[4];
      for (int i = 0; i < 4; ++i)
        if (int rc = scale_to_pixels(m[i], i < 2 ? xscale : yscale, px[i])) return rc;
      c.MarginLeft = px[0];
      c.MarginRight = px[1];
      c.MarginTop = px[2];
      c.MarginBottom = px[3];
      return kQwiOk;
    }
    // Both can be read but not set, and are refused here so that they do not go on to the base
    // class.
    case 106:
    case 188: return kQwiDomain;
    case 173: return read_type_name(value, int(kChartTypeNames.size()), kMaxName, c.ChartType);
    case 175: {
      double w;
      if (int rc = get_exact_floats(value, &w, 1)) return rc;
      // The test is written as "not less than" so that a NaN, which fails every comparison, is
      // refused too. The limit keeps the truncated value within an int: 12.9 is stored as 12 and
      // -3.7 as -3.
      if (!(std::fabs(w) < 2147483648.0)) return kQwiDomain;
      c.BarWidth = int(std::trunc(w));
      return kQwiOk;
    }
    case 187:
    case 189: {
      // Setting writes XInterceptSet or YInterceptSet, while reading gives XIntercept or
      // YIntercept. These are separate fields, so the value read back need not be the one that was
      // set.
      double v;
      if (int rc = get_exact_floats(value, &v, 1)) return rc;
      (number == 187 ? c.XInterceptSet : c.YInterceptSet) = v;
      return kQwiOk;
    }
    default: return kNotServed;
  }
}

// --- Methods ------------------------------------------------------------------------------

int QwiChart::Save(const uint8_t* value) {
  // The value is either a file name alone or a nested pair of name and flag. The flag chooses a
  // bitmap (1) or a picture (0); a name alone leaves the kind at its default.
  const ValueView v(value);
  const uint8_t* name = value;
  CHART_FILETYPE kind = kChartFileDefault;
  if (v.nested()) {
    if (v.rank() != 1 || v.count() != 2) return kQwiLength;
    name = v.item(0);
    int32_t bitmap;
    // Both items are checked before either is used, as item() may give null.
    if (!name || !v.item(1)) return kQwiDomain;
    if (int rc = get_one_boolean(v.item(1), bitmap)) return rc;
    kind = bitmap ? kChartFileBitmap : kChartFilePicture;
  }
  const ValueView n(name);
  std::string path;
  if (n.rank() == 1 && n.dim(0) == 0) {
    // No name: the user chooses the file, where there is one to answer the
    // dialog (nothing would be written, unseen), as the RichEdit's and the
    // Image's saves have it.
    if (WithoutEnvironment()) {
      Explain("save: no file name, and " + NeedsEnvironmentLine("the save dialog needs"));
      return kQwiDomain;
    }
    TSaveDialog dialog(chart()->Owner);
    dialog.Filter = kChartSaveFilter;
    // The proposed name follows the kind asked for; the default kind proposes the picture's
    // ending.
    dialog.FileName = kind == kChartFileBitmap ? "Untitled.png" : "Untitled.pict";
    // Cancelling the dialog is not an error: the answer is 0 and nothing is written.
    if (!dialog.Execute()) return kQwiOk;
    path = std::string(dialog.FileName.c_str()).substr(0, kMaxName);
  } else {
    // A host path: UTF-8.
    if (int rc = read_utf8_text(name, path, kMaxName)) return rc;
  }
  // A save that fails says why, naming the file, as the RichEdit's and the
  // Image's saves do; a file that was there stays as it was.
  std::string why;
  const int rc = chart()->SaveToFile(path.c_str(), kind, &why);
  if (rc != 0) Explain("save: " + why);
  return rc;
}

int QwiChart::Convert(_QwiProperty number, const uint8_t* value) {
  // Points are pairs with y first, both in the argument and in the result.
  double yx[2];
  if (int rc = get_exact_floats(value, yx, 2)) return rc;
  MChart& c = *chart();
  double xscale = 1, yscale = 1;
  GetObjectScale(&xscale, &yscale, false);
  const bool alt = number == 338 || number == 339;
  // The alternative y scale is chosen by a switch in the engine, not by an argument. It has to be
  // put back on each way out of this method, or later conversions would use the wrong scale.
  if (alt) c.UseAltScale = 1;
  double y, x;
  // 336 and 338 go from data to the object's units, 337 and 339 the other way. A data point that
  // falls on pixel row 120 gives 15 when yscale is 8.
  if (number == 336 || number == 338) {
    y = c.UserYtoPixels(yx[0]) / yscale;
    x = c.UserXtoPixels(yx[1]) / xscale;
  } else {
    int32_t py = 0, px = 0;
    // Both coordinates are converted before either result is tested; if both fail, the error for y
    // is the one reported.
    const int rcy = scale_to_pixels(yx[0], yscale, py), rcx = scale_to_pixels(yx[1], xscale, px);
    if (rcy || rcx) {
      if (alt) c.UseAltScale = 0;
      return rcy ? rcy : rcx;
    }
    // The engine is given whole pixels here, so converting a point to units and back may return
    // slightly different data.
    y = c.PixelsYtoUser(py);
    x = c.PixelsXtoUser(px);
  }
  if (alt) c.UseAltScale = 0;
  // The answer is handed to the system object, since a set operation returns just an error number.
  // Without a system object the result is dropped and the call still succeeds.
  if (QwiSystem* s = System()) s->SetQwiResult(float_image({y, x}));
  return kQwiOk;
}

}  // namespace zolt
