// The List object: its items, selection, style bits, border and first
// visible item.
#include "wi/controls/qwi_list_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/list_box.h"
#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The longest item a list keeps; further characters are dropped.
constexpr size_t kItemMax = 1023;
constexpr uint8_t kCR = 13, kBlank = 32;  // internal code

// An item (UTF-8, the list's text) from internal-code characters.
std::string utf8_item(const uint8_t* chars, size_t n) {
  return utf8_of_internal(std::basic_string_view<uint8_t>(chars, n), kItemMax);
}

// The items a "list" value gives: a character vector split at carriage
// returns (a final one adds an empty item), the rows of a character
// matrix, or the items of a nested vector of texts; 12 for anything else.
int read_items(const uint8_t* value, std::vector<std::string>& items) {
  // Items are appended and the vector is not cleared first, so the caller passes an empty one.
  // After an error it may hold the items read before the bad one.
  const ValueView v(value);
  if (v.chars() && v.rank() == 1) {
    const uint64_t n = v.count();
    // Without this test the loop below would close one empty item at i = 0, and an empty vector
    // could not empty the list.
    if (n == 0) return kQwiOk;
    uint64_t start = 0;
    // The loop runs one step past the last character so that the end closes the last item as a
    // carriage return does; i < n is tested first to keep the read within the data. For A, CR, B,
    // CR the items are A, B and an empty one.
    for (uint64_t i = 0; i <= n; ++i) {
      if (i < n && v.data()[i] != kCR) continue;
      items.push_back(utf8_item(v.data() + start, size_t(i - start)));
      start = i + 1;
    }
    return kQwiOk;
  }
  if (v.chars() && v.rank() == 2) {
    const uint32_t rows = v.dim(0), columns = v.dim(1);
    // Each row is taken at its full width, trailing blanks included. The offset is worked out in
    // 64 bits, as rows times columns may pass 32.
    for (uint32_t r = 0; r < rows; ++r) items.push_back(utf8_item(v.data() + uint64_t(r) * columns, columns));
    return kQwiOk;
  }
  if (v.nested() && v.rank() == 1) {
    for (uint64_t i = 0; i < v.count(); ++i) {
      const uint8_t* p = v.item(i);
      if (!p) return kQwiDomain;
      const ValueView item(p);
      // A scalar passes as well as a vector, so a single character can be an item; a matrix inside
      // the nested vector is refused.
      if (!item.chars() || item.rank() > 1) return kQwiDomain;
      items.push_back(utf8_item(item.data(), size_t(item.count())));
    }
    return kQwiOk;
  }
  return kQwiDomain;
}

}  // namespace

QwiListBox::QwiListBox(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 6;
  TListBox* l = MakeQwiControl<TListBox>(this, p, true);
  l->BorderStyle = 1;
}

void QwiListBox::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::ListBox, props, events); }

// The cast is unchecked and rests on the constructor having made the control as a TListBox.
TListBox* QwiListBox::list() const { return static_cast<TListBox*>(control); }

int QwiListBox::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 2: return GetValue(result, space);
    case 11: return GetList(result, space);
    case 12: return put_boolean(result, space, list()->BorderStyle != 0);
    case 13: return put_integer(result, space, Style());
    // An empty list has no item at its top: its top index is the first.
    case 165: return put_integer(result, space, std::max(int(list()->TopIndex), 0) + 1);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiListBox::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 2: return SetValue(value);
    case 11: return SetList(value);
    case 12: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      list()->BorderStyle = b;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      SetStyle(style);
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, list(), value);
    case 165: {
      int32_t first;
      if (int rc = get_one_integer(value, first)) return rc;
      // Items count from 1 in the property and from 0 in the list: 5 puts index 4 at the top, and
      // a read adds the 1 back.
      list()->TopIndex = first - 1;
      return kQwiOk;
    }
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

void QwiListBox::HookCallback(int32_t event) {
  // The list's change handler is connected only when event 23 is hooked; other events are left to
  // the base class.
  if (event == 23) {
    list()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  } else {
    QwiVisctrl::HookCallback(event);
  }
}

// With single selection the answer is the chosen number, or an empty vector when nothing is
// chosen. With multiple selection it is a vector in list order, so items 2 and 5 give 2 5.
int QwiListBox::GetValue(uint8_t* result, int32_t space) {
  TListBox* l = list();
  if (!l->MultiSelect) {
    const int index = l->ItemIndex;
    if (index < 0) return put_integer_vector(result, space, {});
    return put_integers(result, space, {index + 1});
  }
  std::vector<int32_t> chosen;
  const int n = l->Items->Count;
  for (int i = 0; i < n; ++i)
    if (l->Selected[i]) chosen.push_back(i + 1);
  return put_integer_vector(result, space, chosen);
}

int QwiListBox::SetValue(const uint8_t* value) {
  TListBox* l = list();
  const int count = l->Items->Count;
  if (!l->MultiSelect) {
    const ValueView v(value);
    // An empty vector has to be caught before the integer is read, since here it means no
    // selection.
    if (v.rank() == 1 && v.count() == 0) {
      l->UnselectAllCells();
    } else {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // A number outside 1 to count leaves the selection alone and is still answered with success.
      if (n >= 1 && n <= count) l->ItemIndex = n - 1;
    }
    l->Refresh();
    return kQwiOk;
  }
  // The old selection goes first, so the value replaces it and does not add to it. If a later
  // number cannot be read, the items before it stay selected.
  l->UnselectAllCells();
  for (int32_t i = 0;; ++i) {
    int32_t n;
    const int rc = get_indexed_integer(value, n, i);
    // The loop has no count of its own: the length error for an index past the end is what stops
    // it, so it must be tested before the other errors are returned.
    if (rc == kQwiLength) break;
    if (rc) return rc;
    // -1 selects every item, and whatever follows it in the value is not read.
    if (n == -1) {
      for (int k = 0; k < count; ++k) l->Selected[k] = true;
      break;
    }
    if (n >= 1 && n <= count) l->Selected[n - 1] = true;
  }
  l->Refresh();
  return kQwiOk;
}

int QwiListBox::GetList(uint8_t* result, int32_t space) {
  TStrings* items = list()->Items;
  const int n = items->Count;
  std::vector<IText> rows;
  size_t width = 0;
  for (int i = 0; i < n; ++i) {
    rows.push_back(internal_from_utf8(items->GetProperty_StringByIndex(i).view()));
    // The width is counted after the conversion to the internal code, because that is what the
    // matrix holds; UTF-8 lengths could be larger.
    width = std::max(width, rows.back().size());
  }
  if (n == 0) return put_image(text_matrix_image(0, 0, {}), result, space);
  // The size is checked before the matrix is built, in 64 bits so that the product cannot wrap; a
  // negative space counts as 0. Three items with a widest of 10 need 16 + 4 + 30 = 50.
  if (16 + 4 + uint64_t(n) * width > uint64_t(std::max(space, 0))) return kQwiTooSmall;
  // The cells start as blanks, so copying each row to its place pads the shorter ones: ab and c
  // become a 2 by 2 matrix with a blank after c.
  std::basic_string<uint8_t> cells(size_t(n) * width, kBlank);
  for (int i = 0; i < n; ++i) std::copy(rows[size_t(i)].begin(), rows[size_t(i)].end(), cells.begin() + ptrdiff_t(size_t(i) * width));
  return put_image(text_matrix_image(uint32_t(n), uint32_t(width), cells), result, space);
}

int QwiListBox::SetList(const uint8_t* value) {
  std::vector<std::string> items;
  // The whole value is read before the list is cleared, so a value that is refused leaves the old
  // items in place.
  if (int rc = read_items(value, items)) return rc;
  TListBox* l = list();
  l->Clear();
  for (const std::string& item : items) l->Items->Add(AnsiString(item.data(), int(item.size())));
  return kQwiOk;
}

int32_t QwiListBox::Style() {
  TListBox* l = list();
  int32_t style = 0;
  if (l->MultiSelect) style |= 1;
  // This bit is inverted: it is set when partial rows are shown, and SetStyle turns it round in
  // the same way.
  if (!l->HidePartialRows) style |= 2;
  const TScrollStyle bars = l->ScrollBars;
  const bool vertical = bars == ssVertical || bars == ssBoth, horizontal = bars == ssHorizontal || bars == ssBoth;
  if (vertical) style |= 16;
  if (horizontal) style |= 64;
  bool hide_horizontal = false, hide_vertical = false;
  l->GetHideScrollBars(hide_horizontal, hide_vertical);
  // Only a bar the list really has counts towards bit 128: a vertical bar that is not hidden gives
  // 16 + 128 = 144, while with no bars the bit stays clear.
  if ((vertical && !hide_vertical) || (horizontal && !hide_horizontal)) style |= 128;
  return style;
}

void QwiListBox::SetStyle(int32_t style) {
  TListBox* l = list();
  l->MultiSelect = (style & 1) != 0;
  l->HidePartialRows = (style & 2) == 0 ? 1 : 0;
  const bool vertical = (style & 16) != 0, horizontal = (style & 64) != 0;
  l->ScrollBars = vertical && horizontal ? ssBoth : vertical ? ssVertical : horizontal ? ssHorizontal : ssNone;
  // One bit serves both directions, so both bars get the same hiding. Setting 128 without 16 or 64
  // gives no bar, and the bit then reads back as 0.
  const bool hide = (style & 128) == 0;
  l->SetHideScrollBars(hide, hide);
  l->Refresh();
}

}  // namespace zolt
