// APL values into the chart engine's fields and back: texts, number lists,
// label lists, type and placement names, font descriptions.
#include "wi/chart/qwi_chart_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "chart/chart.h"
#include "chart/chart_names.h"
#include "forms/font.h"
#include "forms/text_compare.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "host/value_view.h"
#include "wi/core/qwi_font_value.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

constexpr size_t kMaxLabel = 999;
constexpr uint8_t kCR = 13;  // the carriage return in the internal code

// A label from characters of the internal code, in the font code.
std::string label_of(const uint8_t* chars, size_t n) {
  // The label is cut to the limit when the string is made, so the loop below runs over the kept
  // characters: 1200 characters give a label of the first 999. Each character maps to one byte, so
  // the length does not change.
  std::string s(std::min(n, kMaxLabel), '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char(fontout(chars[i]));
  return s;
}


}  // namespace

// --- Texts --------------------------------------------------------------------------------

int read_text_field(const uint8_t* value, std::optional<std::string>& field) {
  const ValueView v(value);
  // This test comes before any look at the type, which is why an empty numeric vector clears the
  // text as well.
  if (v.rank() == 1 && v.dim(0) == 0) {
    field.reset();
    return kQwiOk;
  }
  std::string text;
  if (int rc = keep_translated_text(value, text)) return rc;
  // The shape is checked while the text is still in a local string, so a matrix of three rows is
  // refused with the field unchanged.
  if (v.rank() == 2 && v.dim(0) != 1) return kQwiRank;
  field = std::move(text);
  return kQwiOk;
}

int put_text_field(uint8_t* result, int32_t space, const std::optional<std::string>& field) {
  // A field never set and one holding an empty string read the same, as an empty vector.
  return put_image(translated_text_image(field ? std::string_view(*field) : std::string_view()), result, space);
}

// --- Number lists ------------------------------------------------------------------------

int read_number_list(const uint8_t* value, std::vector<double>& out) {
  const ValueView v(value);
  if (!v.numeric()) return kQwiDomain;
  // A matrix passes when it has exactly one row: a shape of 1 by 5 gives five values, 2 by 5 is
  // refused.
  if (v.rank() > 2 || (v.rank() == 2 && v.dim(0) != 1)) return kQwiRank;
  const uint64_t n = v.count();
  std::vector<double> values;
  try {
    // The vector gets its full size first because get_n_floats writes straight into its memory.
    // Too large a request becomes an error number here instead of an exception in the caller.
    values.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  // With no values the read is skipped and an empty list is stored, which is a valid way to clear
  // it.
  int32_t count = 0;
  if (n > 0)
    if (int rc = get_n_floats(value, values.data(), int32_t(n), count)) return rc;
  out = std::move(values);
  return kQwiOk;
}

int put_number_list(uint8_t* result, int32_t space, const double* values, int count) {
  // Done in 64 bits so that a large count cannot wrap. Three numbers need 8 × 3 + 16 = 40 bytes,
  // and the space must be greater than that.
  if (int64_t(8) * count + 16 >= space) return kQwiTooSmall;
  return return_n_floats(result, count > 0 ? values : nullptr, count, space);
}

// --- Labels ---------------------------------------------------------------------------------

int read_label_list(const uint8_t* value, std::vector<std::string>& out) {
  const ValueView v(value);
  // Labels are gathered here and moved to the caller's list at the end, so an error halfway leaves
  // the old labels in place.
  std::vector<std::string> labels;
  try {
    if (v.chars() && v.rank() == 2) {
      const uint32_t rows = v.dim(0), columns = v.dim(1);
      for (uint32_t r = 0; r < rows; ++r) {
        // The row is cut to the limit before its trailing blanks go. A row of blanks becomes an
        // empty label but still counts, so later labels keep their positions.
        std::string l = label_of(v.data() + size_t(r) * columns, columns);
        while (!l.empty() && l.back() == ' ') l.pop_back();
        labels.push_back(std::move(l));
      }
    } else if (v.chars() && v.rank() == 1) {
      const uint8_t* chars = v.data();
      const size_t n = v.dim(0);
      if (n > 0) {
        size_t start = 0;
        // The loop goes one step past the last character so that the end of the text closes the
        // last label, and the end is tested before chars[i] is read. "A", return, "B", return
        // gives three labels: A, B and an empty one.
        for (size_t i = 0; i <= n; ++i)
          if (i == n || chars[i] == kCR) {
            labels.push_back(label_of(chars + start, i - start));
            start = i + 1;
          }
      }
    } else if (v.nested() && v.rank() == 1) {
      for (uint64_t i = 0; i < v.count(); ++i) {
        const uint8_t* item = v.item(i);
        std::string l;
        // An item that is absent or cannot be translated ends the whole read; the labels taken so
        // far are dropped.
        if (!item || keep_translated_text(item, l) != 0) return kQwiNoMemory;
        labels.push_back(std::move(l));
      }
    } else {
      return kQwiDomain;
    }
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  out = std::move(labels);
  return kQwiOk;
}

int put_label_list(uint8_t* result, int32_t space, const std::vector<std::string>& labels) {
  if (labels.empty()) return put_image(empty_text_image(), result, space);
  std::vector<Image> items;
  for (const std::string& l : labels) items.push_back(translated_text_image(l));
  return put_image(nested_image(items, {uint32_t(items.size())}), result, space);
}

// --- Names ------------------------------------------------------------------------------------

namespace {

template <size_t N>
int read_name(const uint8_t* value, const std::array<std::string_view, N>& table, size_t count, int32_t max,
              int& number) {
  // The extra zero byte keeps the text terminated even when the name fills all max characters.
  std::vector<char> text(size_t(max) + 1, 0);
  if (int rc = get_translated_text(value, text.data(), max)) return rc;
  // The index in the table is the engine's number, so the order of the names matters. The search
  // stops at the smaller of count and the table size; a small count hides the later names. Without
  // a match the number is left alone.
  for (size_t i = 0; i < count && i < N; ++i)
    if (SameTextIgnoringCase(text.data(), table[i])) {
      number = int(i);
      return kQwiOk;
    }
  return kQwiDomain;
}

}  // namespace

// A Chart passes the size of the whole table, a Series the smaller range of types it can draw, so
// one table serves both.
int read_type_name(const uint8_t* value, int count, int32_t max, int& number) {
  return read_name(value, kChartTypeNames, size_t(count), max, number);
}

int read_placement(const uint8_t* value, bool legend, int& place) {
  char text[1000] = {};
  if (int rc = get_translated_text(value, text, 999)) return rc;
  const std::string_view name(text);
  if (legend && (name.empty() || SameTextIgnoringCase(name, "none"))) {
    place = kPlaceNone;
    return kQwiOk;
  }
  // The loop stops before kPlaceNone, which has been dealt with above for the legend and is not
  // offered to a title or note. The place number is also the index of its name in
  // kChartPlaceNames.
  for (int i = 0; i < kPlaceNone; ++i) {
    const bool accepted = legend ? i == kPlaceTop || i == kPlaceLeft || i == kPlaceRight : i <= kPlaceBottomRight;
    if (accepted && SameTextIgnoringCase(name, kChartPlaceNames[size_t(i)])) {
      place = i;
      return kQwiOk;
    }
  }
  return kQwiDomain;
}

int put_name(uint8_t* result, int32_t space, std::string_view name) {
  return put_image(translated_text_image(name), result, space);
}

// --- Fonts --------------------------------------------------------------------------------------

int put_font_description(uint8_t* result, int32_t space, const TFont* part, const TFont& base, double relative) {
  // The cast drops const for reading alone; nothing in this function writes to the font.
  TFont& f = const_cast<TFont&>(part ? *part : base);
  // The name is held in a local so that its characters stay alive while they are copied, and a
  // null pointer from it is taken as an empty name.
  const AnsiString current = f.Name;
  std::string name = current.c_str() ? current.c_str() : "";
  name = ApplicationFontName(name);
  // A relative size of 0.8 is given back as the float 0.8. With relative 0 and a font of 12 points
  // the answer is the integer 12.
  const Image size = relative != 0 ? float_scalar_image(relative) : integer_image({int32_t(f.Size)}, true);
  return put_image(nested_image({utf8_text_image(name), size, integer_image({int32_t(f.Style) & 15}, true),
                                 translated_text_image("mac")},
                                {4}),
                   result, space);
}

int read_font_description(const uint8_t* value, std::unique_ptr<TFont>& part, const TFont& base, double& relative) {
  const ValueView v(value);
  const uint8_t* name = nullptr;
  const uint8_t* size = nullptr;
  const uint8_t* style = nullptr;
  if (v.chars() && v.rank() <= 1) {
    name = value;
  } else if (v.nested() && v.rank() == 1) {
    const uint64_t n = v.count();
    if (n > 4) return kQwiLength;
    // Missing items stay null and leave their part of the font as it was, so a pair of name and
    // size does not touch the style.
    name = n > 0 ? v.item(0) : nullptr;
    size = n > 1 ? v.item(1) : nullptr;
    style = n > 2 ? v.item(2) : nullptr;
  } else {
    return kQwiDomain;
  }
  QwiFontParts parts;
  // Everything is read and checked before the font is made or changed, so a bad style cannot leave
  // a new name behind.
  if (int rc = read_font_parts(name, size, style, 999, parts)) return rc;
  // A size in points is kept in 16 bits: one beyond changes nothing.
  if (parts.has_size && parts.points > 1.0 && !(parts.points < 32768.0)) return kQwiDomain;
  try {
    if (!part) {
      part = std::make_unique<TFont>();
      // Copying the base font first means that parts not given, such as the style, start out as
      // the chart's own.
      part->Assign(&base);
    }
  } catch (const std::bad_alloc&) {
    return kQwiNoMemory;
  }
  if (!parts.name.empty()) part->Name = AnsiString(parts.name.c_str());
  if (parts.has_size) {
    // Exactly 1 counts as relative. 12.7 sets 12 points and clears the relative size, while 0.8
    // sets the relative size and leaves the font's points untouched.
    if (parts.points > 1.0) {
      part->Size = int(std::trunc(parts.points));
      relative = 0;
    } else {
      relative = parts.points;
    }
  }
  // The low four bits are kept, the same four that put_font_description reports.
  if (parts.has_style) part->Style = parts.style & 15;
  return kQwiOk;
}

}  // namespace zolt
