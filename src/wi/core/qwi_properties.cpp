// The properties and methods every window-interface object has: data, name,
// class, tie, colour, font, scale and units, the descriptive lists, the
// state matrix, open, close, delete, click, resize, send, trigger and the
// set method; and the conversions of scale and colour the classes share.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "forms/control.h"
#include "forms/font.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "forms/text_compare.h"
#include "task/apl_task.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_font_value.h"
#include "wi/core/qwi_request_errors.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;

namespace {

// A name read from a value as raw text and reduced to 7 bits.
int seven_bit_name(const uint8_t* value, int32_t max, std::string& out) {
  // One byte more than max, zero-filled, so that a text of full length still ends in a zero;
  // assign stops at the first zero it meets.
  std::vector<char> buffer(size_t(max) + 1, 0);
  if (int rc = get_raw_text(value, buffer.data(), max)) return rc;
  out.assign(buffer.data());
  for (char& c : out) c = char(c & 0x7f);
  return kQwiOk;
}

// Item n (from 0) of a nested vector.
const uint8_t* item_of(const uint8_t* image, uint32_t n) {
  // The header holds four times the rank, which is also the byte length of the shape. After the
  // shape come 4-byte offsets from the image's start: in a vector, item 2's offset lies at 12 + 4
  // + 8 = 24. Nothing checks n here, so it must be below count_of.
  const uint32_t r4 = rd16(image + 10);
  return image + rd32(image + 12 + r4 + 4 * n);
}

// The product of the dimensions: 1 for a scalar, which has none, and 0 as soon as one dimension is
// 0.
uint32_t count_of(const uint8_t* image) {
  const uint32_t rank = rd16(image + 10) / 4;
  uint32_t n = 1;
  for (uint32_t i = 0; i < rank; ++i) n *= rd32(image + 12 + 4 * i);
  return n;
}

bool is_nested_vector(const uint8_t* image) { return image_type_word(image) == kNestedVector; }

}  // namespace

// Gives the pixels that one unit measures across and down. Positions and sizes in units are
// multiplied by these, pixels divided: 32 pixels of height are 2 units in mode 1 (16 to a unit)
// and 640 in mode 4. Without a parent, from_parent falls back on the object's own mode.
void QwiObj::GetObjectScale(double* xscale, double* yscale, bool from_parent) const {
  const int32_t mode = from_parent && parent ? parent->scale_mode : scale_mode;
  double x = 8.0, y = 16.0;
  switch (mode) {
    case 2: x = y = 2.0; break;
    // Modes 3 and 5 agree here and differ only for fonts, where GetFont and SetFont use Size in
    // mode 3 and Height in mode 5.
    case 3: case 5: x = y = 1.0; break;
    case 4: x = y = 0.05; break;
    // 72 to the inch of 25.4 millimetres, about 2.83 to a unit.
    case 6: x = y = 72.0 / 25.4; break;
    default: break;
  }
  *xscale = x;
  *yscale = y;
}

// Reads one colour, a pair, or one or two red-green-blue triples. A colour that was not given
// comes back as -3, which the callers take as "leave it as it is".
int get_colour_values(const uint8_t* value, int32_t* fore, int32_t* back) {
  *fore = *back = -3;
  if (!value) return kQwiOk;
  const uint8_t type = value[8];
  if (type == kChar || type == kNested) return kQwiDomain;
  const uint32_t rank = rd16(value + 10) / 4;
  uint32_t n = 1;
  if (rank == 1) {
    n = rd32(value + 12);
    // An empty vector is refused here too. The check also keeps n within the six places of e.
    if (n != 1 && n != 2 && n != 3 && n != 6) return kQwiLength;
  } else if (rank == 2) {
    // A matrix passes only as 1 by 1, and n stays 1 for it.
    if (rd32(value + 12) != 1 || rd32(value + 16) != 1) return kQwiRank;
  } else if (rank != 0) {
    return kQwiRank;
  }
  const uint8_t* d = value + 12 + 4 * rank;
  int32_t e[6] = {};
  for (uint32_t i = 0; i < n; ++i) {
    switch (type) {
      case kInt: e[i] = int32_t(rd32(d + 4 * i)); break;
      // Booleans are packed 32 to a word, the first in the top bit: a word 0x40000000 reads as 0,
      // then 1.
      case kBool: e[i] = int32_t((rd32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1); break;
      case kFloat: {
        // A near integer, its range checked before it is converted.
        double f;
        // Copied by bytes because the data need not lie on an 8-byte boundary: it starts at 12 in
        // a scalar and at 16 in a vector.
        std::memcpy(&f, d + 8 * i, 8);
        const double w = std::floor(f), frac = f - w;
        double whole;
        // 254.9999995 counts as 255 and 0.5 is refused. A NaN or an infinity makes frac a NaN,
        // fails both comparisons and is refused as well.
        if (frac > 0.999999)
          whole = w + 1;
        else if (frac <= 0.000001)
          whole = w;
        else
          return kQwiDomain;
        if (!truncated_int(whole, e[i])) return kQwiDomain;
        break;
      }
      default: return kQwiDomain;
    }
  }
  // Packs a triple with red in the lowest byte: 255 128 0 becomes 255 + 256 * 128 = 33023. A part
  // outside 0 to 255 fails before anything is written.
  auto triple = [](const int32_t* t, int32_t* out) {
    for (int i = 0; i < 3; ++i)
      if (t[i] < 0 || t[i] > 255) return false;
    *out = t[0] + 256 * t[1] + 65536 * t[2];
    return true;
  };
  switch (n) {
    // Single colours and pairs pass without a range check, so the special values -1, -2 and -3 get
    // through: the pair -3 255 changes the background alone.
    case 1: *fore = e[0]; break;
    case 2: *fore = e[0]; *back = e[1]; break;
    case 3:
      if (!triple(e, fore)) return kQwiDomain;
      break;
    default:
      // When the second triple fails, fore has already been written, so a caller must not use
      // either result after an error.
      if (!triple(e, fore) || !triple(e + 3, back)) return kQwiDomain;
      break;
  }
  return kQwiOk;
}

// Stores the colours given, then answers the pair to draw with. The fields keep a stored -1, so a
// later change of the parent's colour shows at the next call.
int QwiObj::DecodeColourProperty(const uint8_t* value, int32_t* fore, int32_t* back) {
  int32_t f, b;
  if (int rc = get_colour_values(value, &f, &b)) return rc;
  if (f != -3) foreground = f;
  if (b != -3) background = b;
  // A stored -1 stands for the parent's colour. The search goes one level up and no further: if
  // the parent has -1 too, or there is no parent, the answer is -2.
  auto resolve = [this](int32_t stored, int32_t QwiObj::* which) {
    if (stored != -1) return stored;
    if (parent && parent->*which != -1) return parent->*which;
    return -2;
  };
  *fore = resolve(foreground, &QwiObj::foreground);
  *back = resolve(background, &QwiObj::background);
  return kQwiOk;
}

// Both the property 100 and the method 271 come through here. An object already open is left
// alone, so callback 26 is queued once for an opening and not again until the object has been
// closed.
void QwiObj::Open() {
  if (opened) return;
  opened = true;
  if (_qwi_cb* r = FindCallback(26)) Queue(r);
  // An object whose visible flag is off counts as opened all the same; its control just stays
  // hidden.
  if (show_on_open && visible && control) control->Visible = true;
  // Once open, the object no longer counts as the window waiting to be opened.
  if (System() && System()->pending_window == this) System()->pending_window = nullptr;
}

// Answers four items: name, size, style and a fixed text. SetFont accepts a vector of four and
// leaves the last unread, so this result can be given back to it.
int QwiObj::GetFont(uint8_t* result, int32_t space) {
  if (!font) return kQwiDomain;
  if (space < 96) return kQwiTooSmall;
  const AnsiString& current = font->Name;
  const std::string fname = ApplicationFontName(current.c_str() ? current.c_str() : "");
  Image size;
  // The size's unit follows the scale mode: the font's Size in mode 3, its Height in pixels in
  // mode 5, otherwise the Height divided into units. A Height of -16 reads as 16 in mode 5 and as
  // 1.0 in mode 1; the sign is dropped throughout.
  if (scale_mode == 3) {
    size = integer_image({std::abs(int32_t(font->Size))}, true);
  } else if (scale_mode == 5) {
    size = integer_image({std::abs(int32_t(font->Height))}, true);
  } else {
    double x, y;
    GetObjectScale(&x, &y, false);
    size = float_scalar_image(std::abs(double(int32_t(font->Height))) / y);
  }
  const int32_t style = font_style_to_long(int32_t(font->Style));
  return put_image(nested_image({utf8_text_image(fname), size, integer_image({style}, true),
                                 translated_text_image("mac")},
                                {4}),
                   result, space);
}

int QwiObj::SetFont(const uint8_t* value) {
  if (!font) return kQwiDomain;
  const uint8_t* name = value;
  const uint8_t* size = nullptr;
  const uint8_t* style = nullptr;
  // A value that is not nested is the name alone. In a nested one, the items missing at the end
  // stay null, and their parts of the font are not set.
  if (value[8] == kNested) {
    if (rd16(value + 10) != 4) return kQwiRank;
    const uint32_t n = count_of(value);
    if (n > 4) return kQwiLength;
    name = n > 0 ? item_of(value, 0) : nullptr;
    size = n > 1 ? item_of(value, 1) : nullptr;
    style = n > 2 ? item_of(value, 2) : nullptr;
  }
  QwiFontParts parts;
  // All parts are read before the font is touched, so a bad style does not leave a new name
  // behind.
  if (int rc = read_font_parts(name, size, style, 255, parts)) return rc;
  // The size is checked before anything changes: the font keeps it in 16
  // bits.
  const bool sized = parts.has_size && parts.points > 0;
  int32_t whole = 0;
  if (sized) {
    double x = 1, y = 1;
    // Mode 3 takes the number as it is, with y at 1. The others turn units into pixels: 1.5 in
    // mode 1 is 1.5 * 16 = 24.
    if (scale_mode != 3) GetObjectScale(&x, &y, false);
    if (!pixel_count(parts.points * y, whole) || !TFont::FitsSize(whole)) return kQwiDomain;
  }
  // An empty name keeps the font's present one, as a missing or non-positive size keeps the
  // present size.
  if (!parts.name.empty()) font->Name = AnsiString(parts.name.c_str());
  if (sized) {
    if (scale_mode == 3)
      font->Size = whole;
    else
      font->Height = whole;
  }
  // Only the four lowest bits count: 17 sets the same style as 1.
  if (parts.has_style) font->Style = parts.style & 15;
  return kQwiOk;
}

// Builds the sorted list of names for classes (95), properties (96), methods (97) or, for any
// other number, events. ValidForClass marks what the object's class has, and the name tables
// supply the texts.
int QwiObj::GetList(_QwiProperty number, uint8_t* result, int32_t space) {
  bool props[kQwiProperties] = {};
  bool events[kQwiEvents] = {};
  ValidForClass(props, events);
  std::vector<Image> items;
  auto add_runs = [&](const auto& table, auto wanted, bool capitalise) {
    int32_t last = -99;
    for (const QwiNameRow& r : table) {
      // Rows with the same number are other names for one thing. Only the first of such a run is
      // listed, which relies on the tables keeping them next to each other.
      if (r.number == last) continue;
      last = r.number;
      if (!wanted(r.number)) continue;
      std::string n(r.name);
      if (capitalise && !n.empty() && n[0] >= 'a' && n[0] <= 'z') n[0] = char(n[0] - 'a' + 'A');
      items.push_back(translated_text_image(n));
    }
  };
  switch (number) {
    case 95: add_runs(_class_table, [](int32_t) { return true; }, false); break;
    case 96:
      // The range is tested before the flag; the other lists do the same to keep the index inside
      // the array.
      add_runs(_property_table, [&](int32_t n) { return n < kQwiFirstMethod && props[n]; }, false);
      for (const QwiUserProperty& p : UserProperties()) {
        std::string n = p.name;
        // The first character of a user property's stored name is replaced by a brace in the list.
        if (!n.empty()) n[0] = '{';
        items.push_back(raw_text_image(n));
      }
      break;
    case 97: add_runs(_property_table, [&](int32_t n) { return n >= kQwiFirstMethod && props[n]; }, true); break;
    default: add_runs(_callback_table, [&](int32_t n) { return n < kQwiEvents && events[n]; }, false); break;
  }
  if (items.empty()) return put_image(empty_text_image(), result, space);
  Image list = nested_image(items, {uint32_t(items.size())});
  // Sorted in place at the end, so that user properties fall among the others instead of after
  // them.
  sort_nested_strings(list.data());
  return put_image(list, result, space);
}

// Answers a matrix of two columns: the properties marked in property_set with their present
// values, then the callbacks that have a text. The cells are added in pairs, name first, which the
// shape at the end relies on.
int QwiObj::GetState(uint8_t* result, int32_t space) {
  std::vector<Image> cells;
  // Each value is first fetched into a buffer of the caller's size, so one that would not fit by
  // itself fails the whole request.
  std::vector<uint8_t> buffer(size_t(std::max(space, 0)));
  int32_t last = -1;
  for (const QwiNameRow& r : _property_table) {
    if (r.number == last) continue;
    last = r.number;
    if (r.number >= kQwiSetFlags || !property_set[size_t(r.number)]) continue;
    if (int rc = GetProperty(r.number, buffer.data(), space)) return rc;
    cells.push_back(translated_text_image(r.name));
    // Only the image's own length is copied; the buffer behind it may still hold an earlier,
    // longer value.
    cells.push_back(Image(buffer.begin(), buffer.begin() + image_total(buffer.data())));
  }
  for (_qwi_cb* c = callbacks; c; c = c->next) {
    if (c->text.empty()) continue;
    cells.push_back(translated_text_image(qwi_first_name(_callback_table, c->event)));
    cells.push_back(raw_text_image(c->text));
  }
  return put_image(nested_image(cells, {uint32_t(cells.size() / 2), 2}), result, space);
}

// Reads a property or, for 264 to 277, runs a method that takes no value. Those methods answer an
// empty matrix, whether or not a callback was there to queue.
int QwiObj::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 9:
      if (data.empty()) return kQwiValue;
      // The size needed is left in the task's request, so that the caller can ask again with
      // enough room.
      if (int64_t(data.size()) > int64_t(space)) {
        if (task) {
          task->qwi.too_big = true;
          task->qwi.needed_size = int32_t(data.size());
        }
        return kQwiTooSmall;
      }
      return put_image(data, result, space);
    // The stored values, with -1 and -2 unresolved; DecodeColourProperty is what looks at the
    // parent.
    case 14: return put_image(integer_image({foreground, background}), result, space);
    case 16: return put_image(raw_text_image(name), result, space);
    case 17: return put_image(integer_image({scale_mode}, true), result, space);
    case 21: return GetFont(result, space);
    case 24: return put_image(integer_image({event_handle}, true), result, space);
    case 32: {
      std::vector<Image> items;
      for (QwiObj* c = first_child; c; c = c->next_sibling) items.push_back(raw_text_image(c->FullName(360)));
      if (items.empty()) return put_image(empty_text_image(), result, space);
      return put_image(nested_image(items, {uint32_t(items.size())}), result, space);
    }
    case 38: return put_image(translated_text_image(class_name), result, space);
    case 58: {
      std::vector<double> units;
      const int32_t saved = scale_mode;
      for (int32_t k = 1; k <= 6; ++k) {
        // GetObjectScale reads the mode from the object, so each mode is set in turn and the real
        // one put back afterwards. A row holds down before across: 16 8 for mode 1.
        scale_mode = k;
        double x, y;
        GetObjectScale(&x, &y, false);
        units.push_back(y);
        units.push_back(x);
      }
      scale_mode = saved;
      return put_image(float_matrix_image(6, 2, units), result, space);
    }
    case 95:
      if (System() != this) return kQwiDomain;
      return GetList(number, result, space);
    case 96: case 97: case 98: return GetList(number, result, space);
    case 99: return put_image(raw_text_image(FullName(360)), result, space);
    case 100: return put_image(boolean_scalar_image(opened), result, space);
    case 101: return GetState(result, space);
    case 107: return put_image(boolean_scalar_image(aquaadjust), result, space);
    case 264:
      if (_qwi_cb* r = FindCallback(24)) Queue(r);
      return return_empty_matrix(result);
    case 265:
      if (opened) {
        // With a callback 10 the object stays open and the event is queued in place of closing.
        // Without one it closes at once.
        if (_qwi_cb* r = FindCallback(10))
          Queue(r);
        else
          CloseYourself(true);
      }
      return return_empty_matrix(result);
    case 268:
      // The result is written first because the object may be gone after DeleteYourself; nothing
      // after that call may touch a member.
      return_empty_matrix(result);
      DeleteYourself();
      return kQwiOk;
    case 271:
      Open();
      return return_empty_matrix(result);
    case 275:
      if (_qwi_cb* r = FindCallback(12)) Queue(r);
      return return_empty_matrix(result);
    case 277:
      if (_qwi_cb* r = FindCallback(20)) Queue(r);
      return return_empty_matrix(result);
    default: return kQwiDomain;
  }
}

int QwiObj::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 9:
      // If the copy runs out of memory the old data is lost as well, and reading the property then
      // answers kQwiValue.
      data.clear();
      try {
        data = copy_value(value);
      } catch (const std::bad_alloc&) {
        return kQwiNoMemory;
      }
      return kQwiOk;
    case 14: {
      int32_t f, b;
      if (int rc = get_colour_values(value, &f, &b)) return rc;
      auto store = [this](int32_t v, int32_t& field) {
        // Both colours have been checked by now, so a bad value changes neither. A -1 without a
        // parent to refer to is stored as -2.
        if (v == -3) return;
        field = v == -1 && !parent ? -2 : v;
      };
      store(f, foreground);
      store(b, background);
      return kQwiOk;
    }
    case 16: {
      if (System() == this) return kQwiDomain;
      char text[kQwiNameMax + 2] = {};
      const int rc = get_raw_text(value, text, int32_t(kQwiNameMax));
      if (rc == kQwiLength) return kQwiLength;
      if (rc) return rc;
      const uint32_t type = image_type_word(value);
      // The length comes from the value's shape, a matrix giving its second dimension, so that a
      // zero character inside the name does not cut it short.
      const uint32_t n = type == kCharScalar ? 1 : type == kCharVector ? rd32(value + 12) : rd32(value + 16);
      Rename(Text(reinterpret_cast<const uint8_t*>(text), n));
      return kQwiOk;
    }
    case 17: {
      int32_t mode;
      if (get_one_integer(value, mode) || mode < 1 || mode > 6) return kQwiDomain;
      scale_mode = mode;
      return kQwiOk;
    }
    case 21: return SetFont(value);
    case 24: {
      int32_t handle;
      if (int rc = get_one_integer(value, handle)) return rc;
      event_handle = handle;
      return kQwiOk;
    }
    case 100: {
      int32_t flag;
      if (int rc = get_one_boolean(value, flag)) return rc;
      // Closing through this property does not look at callback 10, unlike 265.
      if (flag)
        Open();
      else if (opened)
        CloseYourself(true);
      return kQwiOk;
    }
    case 107: {
      int32_t flag;
      if (int rc = get_one_boolean(value, flag)) return rc;
      aquaadjust = flag != 0;
      return kQwiOk;
    }
    case 265: {
      int32_t flag;
      if (int rc = get_one_boolean(value, flag)) return rc;
      if (!opened) return kQwiOk;
      // A 1 closes without asking; a 0 lets callback 10, if there is one, take the place of
      // closing.
      if (flag == 1) {
        CloseYourself(true);
      } else if (_qwi_cb* r = FindCallback(10)) {
        Queue(r);
      } else {
        CloseYourself(true);
      }
      return kQwiOk;
    }
    case 280: {
      std::string event;
      if (int rc = seven_bit_name(value, 255, event)) return rc;
      const int32_t e = FindCallBackID(event);
      if (e == kQwiNoEvent) return kQwiDomain;
      // An event the object knows but has no callback for is no error: nothing is queued and the
      // request succeeds.
      if (_qwi_cb* r = FindCallback(e)) Queue(r);
      return kQwiOk;
    }
    default: return kQwiDomain;
  }
}

// Sets name and value pairs from left to right and stops at the first failure. The pairs before it
// stay set; nothing is undone.
int QwiObj::QwiSetMethod(const uint8_t* value) {
  if (!is_nested_vector(value) || count_of(value) < 2) {
    Explain("set: properties and their values, ('name' value)...");
    return is_nested_vector(value) ? kQwiLength : kQwiDomain;
  }
  const uint32_t n = count_of(value);
  for (uint32_t i = 0; i < n; i += 2) {
    std::string pname;
    if (int rc = seven_bit_name(item_of(value, i), 511, pname)) {
      Explain("set: each property's name is a text");
      return rc;
    }
    _QwiProperty number = find_property_id(pname);
    if (number < 0) {
      // Some classes accept names outside the table. For them the number becomes -1 and
      // SetNamedProperty works from the text.
      if (!TakesAnyName()) {
        Explain(PropertyErrorLine(*this, pname, number, false, true, kQwiDomain));
        return kQwiDomain;
      }
      number = -1;
    }
    // An odd count shows only here, after the complete pairs have taken effect.
    if (i + 1 >= n) {
      Explain(pname + ": no value after it");
      return kQwiDomain;
    }
    const uint8_t* v = item_of(value, i + 1);
    int rc;
    try {
      if (number == kQwiUserProperty)
        rc = SetDeltaProperty(pname, v);
      else if (TakesAnyName())
        rc = SetNamedProperty(number, v, pname);
      else
        rc = SetProperty(number, v);
    } catch (...) {
      rc = kQwiDomain;
    }
    if (rc) {
      Explain(PropertyErrorLine(*this, pname, number, false, true, rc));
      return rc;
    }
    // Marks the property as set, which is what makes GetState list it. Numbers from kQwiSetFlags
    // on have no flag.
    if (number >= 0 && number < kQwiSetFlags) property_set[size_t(number)] = true;
  }
  return kQwiOk;
}

}  // namespace zolt
