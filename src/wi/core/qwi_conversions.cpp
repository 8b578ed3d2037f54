// Conversions between APL values and controls shared by the window-interface
// classes: floats to ints, bitmaps, edit-control texts and selections, string lists,
// captions and font styles.
#include "wi/core/qwi_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/ansi_string.h"
#include "forms/graphic.h"
#include "forms/string_list.h"
#include "host/arg_helpers.h"
#include "host/image_words.h"
#include "host/translate.h"
#include "platform/exception.h"
#include "textengine/rich_edit.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

using namespace img;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// A packed colour (red low) as a pixel (0x00RRGGBB): each 8-bit component
// widened to 16 bits (255 to 65535) and back is itself.
uint32_t pixel_of_packed(uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }
// The same exchange the other way: green stays, red and blue change places and the top byte is
// dropped, so the pixel 0xFF8000 gives 0x80FF, 33023.
int32_t packed_of_pixel(uint32_t p) { return int32_t(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)); }

}  // namespace

// Checks the shape and type, sizes the bitmap, then writes the pixels straight into its locked
// pixmap. The value must be a complete image, for its header is read at fixed offsets.
int get_bitmap_from_apl_data(Graphics::TBitmap* bitmap, const uint8_t* value) {
  if (!bitmap) return kQwiNoMemory;
  // The halfword at 10 is the length of the shape in bytes, four for each axis, so 8 means a
  // matrix. The words at 12 and 16 are its rows and columns, and the data at 20, only once this
  // has been tested.
  if (rd16(value + 10) != 8) return kQwiRank;
  const uint8_t type = value[8];
  if (type != kInt && type != kBool) return kQwiDomain;
  const uint32_t rows = rd32(value + 12), cols = rd32(value + 16);
  // The bounds are 16-bit, so a larger side would wrap in the casts below.
  if (rows > 32767 || cols > 32767) return kQwiNoMemory;
  const uint8_t* d = value + 20;
  const uint64_t n = uint64_t(rows) * cols;
  bool two_tone = type == kBool;
  if (!two_tone) {
    two_tone = true;
    // One element other than 0 or 1 ends the scan and makes the whole matrix packed colours: in 0
    // 1 255 the 1 is then a very dark red, not white.
    for (uint64_t i = 0; i < n && two_tone; ++i) {
      const uint32_t v = rd32(d + 4 * i);
      two_tone = v == 0 || v == 1;
    }
  }
  try {
    bitmap->SetBoundsRect(MakeRect(0, 0, int16_t(cols), int16_t(rows)));
  } catch (const LException&) {
    return kQwiNoMemory;
  }
  PixMapHandle pm = GetGWorldPixMap(bitmap->GetGWorldPtr());
  if (!LockPixels(pm)) return kQwiOk;
  if (pm->width < int32_t(cols) || pm->height < int32_t(rows)) {
    UnlockPixels(pm);
    return kQwiOk;
  }
  for (uint32_t r = 0; r < rows; ++r) {
    uint32_t* row = pm->row(int32_t(r));
    for (uint32_t c = 0; c < cols; ++c) {
      const uint64_t i = uint64_t(r) * cols + c;
      uint32_t v;
      // Booleans are packed 32 to a word, highest bit first, and run on from row to row without
      // padding: element 33 is in word 1, shifted down by 30.
      if (type == kBool)
        v = (rd32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1;
      else
        v = rd32(d + 4 * i);
      row[c] = two_tone ? (v ? kWhite : kBlack) : pixel_of_packed(v);
    }
  }
  UnlockPixels(pm);
  return kQwiOk;
}

// The caller must supply rows × columns words in row order; nothing here can check their number. A
// bitmap whose pixels cannot be locked, or whose pixmap is smaller than asked, gives 68.
int set_bitmap_pixel_words(Graphics::TBitmap* bitmap, uint32_t rows, uint32_t columns, const uint32_t* words) {
  if (!bitmap || rows > 32767 || columns > 32767) return kQwiNoMemory;
  try {
    bitmap->SetBoundsRect(MakeRect(0, 0, int16_t(columns), int16_t(rows)));
  } catch (const LException&) {
    return kQwiNoMemory;
  }
  // An empty shape still sizes the bitmap, but there are no pixels to lock or write.
  if (rows == 0 || columns == 0) return kQwiOk;
  PixMapHandle pm = GetGWorldPixMap(bitmap->GetGWorldPtr());
  if (!LockPixels(pm)) return kQwiNoMemory;
  if (pm->width < int32_t(columns) || pm->height < int32_t(rows)) {
    UnlockPixels(pm);
    return kQwiNoMemory;
  }
  for (uint32_t r = 0; r < rows; ++r) {
    uint32_t* row = pm->row(int32_t(r));
    for (uint32_t c = 0; c < columns; ++c) row[c] = pixel_of_packed(words[size_t(r) * columns + c]);
  }
  UnlockPixels(pm);
  return kQwiOk;
}

// The rows and columns are set from the bounds even when the pixels cannot be locked; the words
// are then all 0. Cells outside the pixmap also stay 0, so the vector has rows × columns words in
// each case.
std::vector<uint32_t> bitmap_pixel_words(Graphics::TBitmap* bitmap, uint32_t& rows, uint32_t& columns) {
  rows = columns = 0;
  if (!bitmap) return {};
  Rect bounds;
  bitmap->GetBoundsRect(bounds);
  rows = uint32_t(std::max(0, RectHeight(bounds)));
  columns = uint32_t(std::max(0, RectWidth(bounds)));
  std::vector<uint32_t> words(size_t(rows) * columns, 0);
  PixMapHandle pm = GetGWorldPixMap(bitmap->GetGWorldPtr());
  if (!words.empty() && LockPixels(pm)) {
    for (uint32_t r = 0; r < rows && int32_t(r) < pm->height; ++r)
      for (uint32_t c = 0; c < columns && int32_t(c) < pm->width; ++c)
        words[size_t(r) * columns + c] = uint32_t(packed_of_pixel(pm->at(int32_t(c), int32_t(r))));
    UnlockPixels(pm);
  }
  return words;
}

int return_apl_data_from_bitmap(uint8_t* result, Graphics::TBitmap* bitmap, int32_t space) {
  if (!bitmap) return kQwiNoMemory;
  Rect bounds;
  bitmap->GetBoundsRect(bounds);
  const uint32_t h = uint32_t(std::max(0, RectHeight(bounds))), w = uint32_t(std::max(0, RectWidth(bounds)));
  // Worked out in 64 bits and tested before the cells are allocated. The result must be strictly
  // smaller than the space: a 2 by 3 bitmap takes 44 bytes and needs a space of at least 45. A
  // negative space counts as 0.
  if (uint64_t(h) * w * 4 + 20 >= uint64_t(std::max(space, 0))) return kQwiTooSmall;
  std::vector<int32_t> cells(size_t(h) * w, 0);
  PixMapHandle pm = GetGWorldPixMap(bitmap->GetGWorldPtr());
  if (LockPixels(pm)) {
    for (uint32_t r = 0; r < h && int32_t(r) < pm->height; ++r)
      for (uint32_t c = 0; c < w && int32_t(c) < pm->width; ++c)
        cells[size_t(r) * w + c] = packed_of_pixel(pm->at(int32_t(c), int32_t(r)));
    UnlockPixels(pm);
  }
  return put_image(integer_matrix_image(h, w, cells), result, space);
}

int qwi_edit_return_selection(TRichEdit* edit, uint8_t* result) {
  return return_integer_pair(result, edit->SelStart, edit->SelLength);
}

int qwi_edit_set_selection(TRichEdit* edit, const uint8_t* value) {
  int32_t n[2] = {0, 0};
  int32_t count = 0;
  if (int rc = get_n_integers(value, n, 2, count)) return rc;
  if (count == 0) return kQwiLength;
  edit->SelStart = n[0];
  // A second integer of -1 becomes 2147483647 when its sign bit is cleared.
  edit->SelLength = count > 1 ? n[1] & 0x7FFFFFFF : 0;
  return kQwiOk;
}

int qwi_edit_return_text(TRichEdit* edit, uint8_t* result, int32_t space, bool selection) {
  // The engine's own text, translated straight into the result.
  std::string_view text = edit->MTextEdit::Text();
  if (selection) {
    // The start is held within the text because substr throws for a start past the end; a length
    // that runs past the end is cut by substr itself.
    const size_t start = std::min(size_t(std::max(0, int(edit->SelStart))), text.size());
    text = text.substr(start, size_t(std::max(0, int(edit->SelLength))));
  }
  return put_translated_text(text, result, space);
}

// Translates the value first, measures what the pane would then hold, and assigns last, so that a
// refusal by type, shape or length comes before the pane is touched.
int qwi_edit_set_text(TRichEdit* edit, const uint8_t* value, bool selection, std::string* why) {
  const uint32_t type = image_type_word(value);
  // A matrix has its row count at 12 and its columns at 16. This test comes before the type test,
  // which lets a one-row matrix through.
  if (type == 0x0B000008 && rd32(value + 12) != 1) return kQwiRank;
  if (type != 0x0B000000 && type != 0x0B000004 && type != 0x0B000008) return kQwiDomain;
  const auto no_room = [&](uint64_t length) {
    if (why)
      *why = std::string(selection ? "seltext" : "text") + ": no room for a text of " + std::to_string(length) +
             " characters";
    return kQwiNoMemory;
  };
  std::string text;
  try {
    if (int rc = keep_translated_text(value, text)) return rc;
  } catch (const std::bad_alloc&) {
    // Its characters: a scalar's one, a vector's or a one-row matrix's.
    return no_room(type == 0x0B000000 ? 1 : rd32(value + (type == 0x0B000004 ? 12 : 16)));
  }
  // A text that the pane cannot hold is refused before anything changes
  // (the pane would take the old text away and then refuse the new one).
  const int64_t room = edit->TextRoom();
  // LengthWith takes its count as an int, so a text beyond INT32_MAX is measured by its own size.
  // Otherwise the answer is the length of the whole text after the change, also when just the
  // selection is replaced.
  const int64_t length = text.size() > std::size_t(INT32_MAX) ? int64_t(text.size())
                                                              : edit->LengthWith(text.data(), int(text.size()), !selection);
  if (length > room) {
    if (why)
      *why = std::string(selection ? "seltext" : "text") + ": the text would hold " + std::to_string(length) +
             " characters, more than the " + std::to_string(room) + " it can hold";
    return kQwiLength;
  }
  try {
    if (selection)
      edit->SelText = AnsiString(text.data(), int(text.size()));
    else
      edit->Text = AnsiString(text.data(), int(text.size()));
  } catch (const std::bad_alloc&) {
    return no_room(uint64_t(length));
  }
  // A text the process had no room for is not taken, the old one kept.
  if (int64_t(edit->MTextEdit::Text().size()) != length) return no_room(uint64_t(length));
  return kQwiOk;
}

int return_translated_ansistring(uint8_t* result, const AnsiString& text, int32_t space) {
  return put_utf8_text(result, space, text.view());
}

int return_nest_of_tstrings(TStrings* list, uint8_t* result, int32_t space) {
  const int n = list ? int(list->Count) : 0;
  if (n <= 0) return put_image(empty_text_image(), result, space);
  // A lower bound, tested before any line is built: 16 bytes and a 4-byte word for each line, so
  // ten lines need at least 56.
  if (int64_t(16) + 4 * int64_t(n) > int64_t(space)) return kQwiTooSmall;
  std::vector<Image> lines;
  lines.reserve(size_t(n));
  for (int i = 0; i < n; ++i) lines.push_back(utf8_text_image(list->GetProperty_StringByIndex(i).view()));
  return put_image(nested_image(lines, {uint32_t(n)}), result, space);
}

int get_translated_caption(const uint8_t* value, std::string& caption, int32_t max) {
  return read_utf8_caption(value, caption, max);
}

// Keeps the low four bits: 19 gives 3, bold and italic.
int32_t font_style_to_long(int32_t style) { return style & 15; }

bool truncated_int(double v, int32_t& out) {
  const double t = std::trunc(v);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused.
  // Truncation comes first: 2147483647.9 passes as 2147483647, while 2147483648.0 is refused and
  // `out` keeps its old value.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  out = int32_t(t);
  return true;
}

bool pixel_count(double v, int32_t& out) {
  const double t = std::trunc(v);
  if (!(t >= -kPixelLimit && t <= kPixelLimit)) return false;
  out = int32_t(t);
  return true;
}

int32_t pixels(double v) {
  // NaN is the one value unequal to itself. It has to go before the clamp, which would hand it on
  // to an undefined conversion; infinities are simply clamped to the limit.
  if (!(v == v)) return 0;
  const double limit = kPixelLimit;
  return int32_t(std::trunc(std::clamp(v, -limit, limit)));
}

}  // namespace zolt
