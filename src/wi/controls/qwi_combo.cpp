// The Combo object: its items as a character matrix, the selected item,
// its text, the fixed drop-down style and onChange.
#include "wi/controls/qwi_combo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/combo_box.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/host_text.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The longest item APL may give (the pop-up keeps fewer).
constexpr size_t kItemMax = 1023;
constexpr uint8_t kCR = 13, kLF = 10, kBlank = 32;

}  // namespace

QwiCombo::QwiCombo(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 17;
  MakeQwiControl<TComboBox>(this, p, true);
}

void QwiCombo::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Combo, props, events); }

TComboBox* QwiCombo::combo() const { return static_cast<TComboBox*>(control); }

void QwiCombo::HookCallback(int32_t event) {
  // Event 23 is tied to the control's own OnChange; the cast gives the handler the QwiObj pointer
  // that its method belongs to. Other events are hooked by the base class.
  if (event == 23)
    combo()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  else
    QwiVisctrl::HookCallback(event);
}

int QwiCombo::GetList(uint8_t* result, int32_t space) {
  std::unique_ptr<char[]> all;
  try {
    // The array is owned here and freed on every return. An exception and a null list are both
    // reported as kQwiTooSmall.
    all = combo()->GetItemList();
  } catch (...) {
    return kQwiTooSmall;
  }
  if (!all) return kQwiTooSmall;
  // Items end at a carriage return or a line feed; CR LF ends one item.
  std::vector<IText> rows;
  std::string current;
  // An item is stored when its end mark is met: "a", CR, LF, "bc", LF gives two rows, and two line
  // feeds in a row give an empty one.
  for (const char* c = all.get(); *c; ++c) {
    if (*c == char(kCR) || *c == char(kLF)) {
      rows.push_back(internal_from_utf8(current));
      current.clear();
      if (*c == char(kCR) && c[1] == char(kLF)) ++c;
    } else {
      current.push_back(*c);
    }
  }
  size_t width = 0;
  // The width is measured after the conversion, so it counts internal characters, not UTF-8 bytes.
  for (const IText& r : rows) width = std::max(width, r.size());
  const uint64_t cells = uint64_t(rows.size()) * width;
  // The 24 covers the 20 header bytes and the rounding up to a multiple of 4. Two items of width 3
  // make 6 cells and an image of 28 bytes, for which a space of 30 is asked.
  if (uint64_t(space) < cells + 24) return kQwiTooSmall;
  const uint64_t size = (20 + cells + 3) & ~uint64_t(3);
  Image image(size, 0);
  img::wr32(image.data() + 4, uint32_t(size));
  image[8] = img::kChar;
  // This field holds four times the rank, so 8 means a matrix; SetList divides it by 4 again. Rows
  // and columns follow, then the characters from byte 20.
  img::wr16(image.data() + 10, 8);
  img::wr32(image.data() + 12, uint32_t(rows.size()));
  img::wr32(image.data() + 16, uint32_t(width));
  uint8_t* d = image.data() + 20;
  // Characters go row by row; shorter items are filled with blanks to the common width.
  for (const IText& r : rows)
    for (size_t i = 0; i < width; ++i) *d++ = i < r.size() ? r[i] : kBlank;
  return put_image(image, result, space);
}

int QwiCombo::SetList(const uint8_t* value) {
  const uint32_t rank = img::rd16(value + 10) / 4;
  if (value[8] != img::kChar || (rank != 1 && rank != 2)) return kQwiDomain;
  const uint32_t rows = rank == 1 ? 1 : img::rd32(value + 12);
  // The last dimension is the length of a row. For a vector it lies at byte 12 and the data starts
  // at 16; for a matrix they lie at 16 and 20.
  const uint32_t columns = img::rd32(value + 12 + 4 * (rank - 1));
  const uint8_t* d = value + 12 + 4 * rank;
  // Each item in UTF-8, the pop-up's text, at most kItemMax characters.
  std::vector<std::string> items;
  auto add = [&items](const uint8_t* chars, size_t n) {
    items.push_back(utf8_of_internal(std::basic_string_view<uint8_t>(chars, n), kItemMax));
  };
  if (rank == 1) {
    // An empty vector gives no items at all, and so an empty list.
    if (columns > 0) {
      uint32_t start = 0;
      // The step at i == columns closes the last item without reading past the data. The four
      // characters "AB", CR, "C" give "AB" and "C"; a CR at the end gives an empty last item.
      for (uint32_t i = 0; i <= columns; ++i) {
        if (i < columns && d[i] != kCR) continue;
        add(d + start, i - start);
        start = i + 1;
      }
    }
  } else {
    // Each row is one item, and a carriage return within it does not split it. The offset is
    // worked out in 64 bits so that the product cannot wrap.
    for (uint32_t r = 0; r < rows; ++r) add(d + uint64_t(r) * columns, columns);
  }
  // The old list goes only now, after the type and rank checks and the conversion, so a refused
  // value leaves it in place.
  combo()->Clear();
  for (const std::string& item : items) combo()->Add(AnsiString(item.c_str()));
  return kQwiOk;
}

int QwiCombo::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 0: return return_translated_ansistring(result, combo()->GetProperty_Text(), space);
    case 2: {
      const int32_t index = combo()->GetItemIndex();
      // No selection reads as an empty vector, the same value that clears the selection when set.
      if (index < 0) return put_integer_vector(result, space, {});
      // APL counts items from 1, the control from 0.
      const int32_t one[1] = {index + 1};
      return put_integer_vector(result, space, one);
    }
    case 11: return GetList(result, space);
    case 13: {
      const int style = combo()->GetStyle();
      return put_integer(result, space, style == 1 || style == 2 ? style : 0);
    }
    case 26: return put_integer(result, space, 0);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiCombo::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 0: {
      std::string text;
      if (int rc = read_utf8_text(value, text, int32_t(kItemMax))) return rc;
      combo()->SetProperty_Text(AnsiString(text.c_str()));
      return kQwiOk;
    }
    case 2: {
      int32_t n = 0, count = 0;
      // Takes at most one number; count tells an empty value from a given one, since n is 0 in the
      // first case.
      if (int rc = get_n_integers(value, &n, 1, count)) return rc;
      // Empty: no item selected, though the items stay.
      if (count == 0)
        combo()->SelectNone();
      else
        combo()->SetItemIndex(n - 1);
      return kQwiOk;
    }
    case 11: return SetList(value);
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // Only the low two bits count, so 5 sets style 1. When both are set, the style stays as it
      // is and the call still succeeds.
      if ((style & 3) != 3) combo()->SetStyle(style & 3);
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, combo(), value);
    case 26: {
      int32_t limit;
      return get_one_integer(value, limit);
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
