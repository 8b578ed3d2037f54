// Reading request items and writing answers as value images.
#include "drivers/sqlite/value_image.h"

#include <cmath>
#include <cstring>
#include <span>

#include "host/image_words.h"
#include "host/sql_driver_api.h"

namespace zolt::sqlite_driver {

namespace {

using img::kBool;
using img::kChar;
using img::kFloat;
using img::kInt;
using img::kNested;
using img::rd16;
using img::rd32;
using img::wr32;

constexpr uint8_t kQuestionMark = 81;  // the internal code's "?"

// Rounds up to a multiple of 4: 5 gives 8, while 8 stays 8.
constexpr uint64_t round4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

bool fits_int32(int64_t i) { return i >= INT32_MIN && i <= INT32_MAX; }

// A scalar's shape: none.
constexpr std::span<const uint32_t> kScalar;

// Writes a header (of a shape given without an allocation of its own: a
// cell of a fetch's many) and gives the address of the data.
uint8_t* header(uint8_t* p, uint64_t size, uint8_t type, std::span<const uint32_t> shape) {
  wr32(p, 0);
  wr32(p + 4, uint32_t(size));
  p[8] = type;
  p[9] = 0;
  // The rank is kept as the byte length of the shape, so a matrix stores 8 here and
  // ImageView::rank divides by 4 to get 2 back.
  const uint16_t r4 = uint16_t(4 * shape.size());
  std::memcpy(p + 10, &r4, 2);
  uint8_t* d = p + 12;
  for (uint32_t n : shape) {
    wr32(d, n);
    d += 4;
  }
  return d;
}

// A packed cell of rows waiting for a fetch (PackedRows), as writing it
// needs it.
struct Cell {
  // The fields carry the same names as those of Value, which lets the templates below take either
  // type.
  Value::Kind kind = Value::Null;
  int64_t integer = 0;
  double real = 0;
  // A view into the packed bytes, not a copy, so it holds only until those bytes are changed or
  // moved.
  std::string_view chars;
};

// Declared early because nesting is recursive: write calls write_array, which comes back here
// through write_item.
uint64_t write(const Value& v, uint8_t* p);

template <class T>
bool is_number(const T& c) {
  return c.kind == Value::Integer || c.kind == Value::Real;
}
template <class T>
double as_double(const T& c) {
  return c.kind == Value::Real ? c.real : double(c.integer);
}

// How an array of items (Values or cells) is written: nested, or simple
// integers or floats.
template <class Each>
uint8_t array_type_of(Each each) {
  // One item that is no number makes the whole array nested, whatever the rest are. Otherwise one
  // real, or one integer beyond 32 bits, turns all the items into floats: 1 and 2.5 give floats, 1
  // and a null give a nested array. With no items the type is integer.
  bool real = false, nested = false;
  each([&](const auto& c) {
    if (!is_number(c)) nested = true;
    if (c.kind == Value::Real || (c.kind == Value::Integer && !fits_int32(c.integer))) real = true;
  });
  return nested ? kNested : real ? kFloat : kInt;
}

// A scalar's image (a Value that is no array, or a cell).
template <class T>
uint64_t scalar_bytes(const T& c) {
  switch (c.kind) {
    // An integer takes the 12-byte header and 4 bytes of data; one beyond 32 bits, such as
    // 2147483648, is written as an 8-byte float and needs 20. These sizes must agree with what
    // write_scalar stores, since buffers are checked and nested items placed by them.
    case Value::Integer: return fits_int32(c.integer) ? 16 : 20;
    case Value::Real: return 20;
    case Value::Text: return 16 + round4(c.chars.size());
    case Value::Bytes: return 16 + 4 * uint64_t(c.chars.size());
    default: return 16;
  }
}
template <class T>
uint64_t write_scalar(const T& c, uint8_t* p) {
  const uint64_t size = scalar_bytes(c);
  switch (c.kind) {
    case Value::Integer:
      if (fits_int32(c.integer)) {
        wr32(header(p, size, kInt, kScalar), uint32_t(int32_t(c.integer)));
        break;
      }
      [[fallthrough]];
    case Value::Real: {
      const double d = as_double(c);
      // Copied bytewise because the data of a scalar starts at offset 12, which is not a multiple
      // of 8.
      std::memcpy(header(p, size, kFloat, kScalar), &d, 8);
      break;
    }
    case Value::Text: {
      const uint32_t length[] = {uint32_t(c.chars.size())};
      uint8_t* d = header(p, size, kChar, length);
      std::memcpy(d, c.chars.data(), c.chars.size());
      // Zeroes the padding that round4 added: 5 characters make a size of 24, which leaves 3 bytes
      // to clear.
      std::memset(d + c.chars.size(), 0, size - 16 - c.chars.size());
      break;
    }
    case Value::Bytes: {
      const uint32_t length[] = {uint32_t(c.chars.size())};
      uint8_t* d = header(p, size, kInt, length);
      // Each byte becomes an integer of its own. The cast to uint8_t keeps it in 0 to 255, so 0xFF
      // is written as 255 and not as -1.
      for (size_t i = 0; i < c.chars.size(); i++) wr32(d + 4 * i, uint8_t(c.chars[i]));
      break;
    }
    default: {
      static constexpr uint32_t kEmpty[] = {0};
      // Takes the 16 bytes that scalar_bytes counts by default, and read_param reads such a vector
      // back as null.
      header(p, size, kInt, kEmpty);  // null: an empty numeric vector
    }
  }
  return size;
}

// These overloads let array_bytes and write_array serve both sources. A Value may itself be an
// array and recurses, while a packed cell is always a scalar.
uint64_t item_bytes(const Value& v) { return image_bytes(v); }
uint64_t item_bytes(const Cell& c) { return scalar_bytes(c); }
uint64_t write_item(const Value& v, uint8_t* p) { return write(v, p); }
uint64_t write_item(const Cell& c, uint8_t* p) { return write_scalar(c, p); }

// The size of an array of `n` items of that shape.
template <class Each>
uint64_t array_bytes(const std::vector<uint32_t>& shape, uint64_t n, Each each) {
  const uint64_t head = 12 + 4 * uint64_t(shape.size());
  // The items are walked once to find the type and, for a nested array, again to add up their
  // sizes, so `each` must give the same items in the same order on every call.
  switch (array_type_of(each)) {
    case kInt: return head + 4 * n;
    case kFloat: return head + 8 * n;
    default: {
      uint64_t size = head + 4 * n;
      each([&](const auto& c) { size += item_bytes(c); });
      return size;
    }
  }
}

// Writes an array of `n` items of that shape, its size `size`.
template <class Each>
void write_array(const std::vector<uint32_t>& shape, uint64_t n, uint64_t size, Each each, uint8_t* p) {
  const uint8_t type = array_type_of(each);
  uint8_t* d = header(p, size, type, shape);
  uint64_t i = 0;
  if (type == kInt) {
    each([&](const auto& c) { wr32(d + 4 * i++, uint32_t(int32_t(c.integer))); });
  } else if (type == kFloat) {
    each([&](const auto& c) {
      const double x = as_double(c);
      std::memcpy(d + 8 * i++, &x, 8);
    });
  } else {
    // Item images follow the table of offsets, and offsets count from the start of this array's
    // own image. For the vector 1, "ab" the header takes 16 bytes and the offsets 8, so the items
    // land at 24 and 40 and the image ends at 60.
    uint64_t at = uint64_t(d - p) + 4 * n;
    each([&](const auto& c) {
      wr32(d + 4 * i++, uint32_t(at));
      at += write_item(c, p + at);
    });
  }
}

// The items of an array Value, to each of the functions above.
auto items_of(const Value& v) {
  return [&v](auto f) {
    for (const Value& i : v.items) f(i);
  };
}

uint64_t write(const Value& v, uint8_t* p) {
  if (v.kind != Value::Array) return write_scalar(v, p);
  const uint64_t size = image_bytes(v);
  write_array(v.shape, v.items.size(), size, items_of(v), p);
  return size;
}

// Encodes one code point in one to four bytes, the lead byte telling how many: 0x20AC becomes E2
// 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | (cp >> 12 & 0x3F));
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The code points of UTF-8 text; a malformed byte gives 0xFFFD.
template <class F>
void each_code_point(std::string_view s, F f) {
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = uint8_t(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    // The length is checked before any continuation byte is read, so a sequence cut off by the end
    // of the text counts as malformed.
    bool ok = extra >= 0 && i + size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; k++) {
      const uint8_t c = uint8_t(s[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (c & 0x3F);
    }
    if (!ok) {
      f(0xFFFDu);
      // Only the lead byte is skipped, so that good text right after it is kept: E2 82 41 gives
      // 0xFFFD twice and then "A".
      i++;
      continue;
    }
    f(cp);
    i += size_t(extra) + 1;
  }
}

}  // namespace

// --- Reading ---------------------------------------------------------------

uint32_t ImageView::rank() const { return rd16(p + 10) / 4u; }
uint32_t ImageView::dim(uint32_t i) const { return rd32(p + 12 + 4 * i); }
uint64_t ImageView::count() const {
  uint64_t n = 1;
  // A scalar has no dimensions and so counts 1; a zero dimension makes the count 0.
  for (uint32_t i = 0; i < rank(); i++) n *= dim(i);
  return n;
}
const uint8_t* ImageView::data() const { return p + 12 + 4 * rank(); }
// The offset is taken from the start of this image, as write_array stores it, not from the start
// of its data.
ImageView ImageView::item(uint32_t i) const { return {p + rd32(data() + 4 * i)}; }

int32_t read_text(ImageView v, const zolt_apl_exports* ex, std::string& out) {
  if (v.type() != kChar) return kDomain;
  if (v.rank() > 1) return kRank;
  out.clear();
  const uint8_t* d = v.data();
  for (uint64_t i = 0; i < v.count(); i++) append_utf8(out, ex->internal_to_unicode(d[i]));
  return kOk;
}

int32_t read_param(ImageView v, const zolt_apl_exports* ex, Param& out) {
  out = Param{};
  // Characters are settled before the test for null, so an empty character vector is an empty text
  // and not a null.
  if (v.type() == kChar) {
    out.kind = Param::Text;
    return read_text(v, ex, out.text);
  }
  if (v.type() != kBool && v.type() != kInt && v.type() != kFloat) return kDomain;
  if (v.rank() > 1) return kRank;
  const uint64_t n = v.count();
  if (n == 0 && v.rank() == 1) return kOk;  // null
  // A scalar and a one-item vector both pass; a longer vector is refused. A 1 by 1 matrix has
  // already failed on its rank.
  if (n != 1) return kLength;
  const uint8_t* d = v.data();
  switch (v.type()) {
    case kBool:
      out.kind = Param::Integer;
      // A single boolean sits in the top bit of its word, where write_flag puts it.
      out.integer = rd32(d) >> 31;
      break;
    case kInt:
      out.kind = Param::Integer;
      out.integer = int32_t(rd32(d));
      break;
    default:
      out.kind = Param::Real;
      std::memcpy(&out.real, d, 8);
  }
  return kOk;
}

// --- Texts -----------------------------------------------------------------

std::string utf8_from_font(const char* text, const zolt_apl_exports* ex) {
  std::string out;
  if (text == nullptr) return out;
  // Two steps for each character: font code to internal code, then internal code to Unicode. The
  // cast keeps codes above 127 from turning negative.
  for (const char* c = text; *c != 0; c++) append_utf8(out, ex->internal_to_unicode(ex->fontin(uint8_t(*c))));
  return out;
}

std::string internal_from_utf8(std::string_view text, const zolt_apl_exports* ex) {
  std::string out;
  internal_from_utf8(text, ex, out);
  return out;
}

// Gives one internal character per code point, so the result may be shorter than the text. `out`
// is cleared first, so `text` must not be a view into it.
void internal_from_utf8(std::string_view text, const zolt_apl_exports* ex, std::string& out) {
  out.clear();
  each_code_point(text, [&](uint32_t cp) {
    out += char(cp == 0xFFFD ? kQuestionMark : ex->unicode_to_internal(cp));
  });
}

void set_message(char* message, std::string_view utf8, const zolt_apl_exports* ex) {
  size_t n = 0;
  each_code_point(utf8, [&](uint32_t cp) {
    // Keeps one place for the closing zero. The walk cannot be stopped from here, so the code
    // points left over are passed by.
    if (n + 1 >= ZOLT_SQL_MESSAGE_SIZE) return;
    const uint8_t font = ex->fontout(cp == 0xFFFD ? kQuestionMark : ex->unicode_to_internal(cp));
    // A zero would end the message early, so a character whose font code is 0 is left out.
    if (font != 0) message[n++] = char(font);
  });
  message[n] = 0;
}

// --- Writing -----------------------------------------------------------------

Value Value::of_integer(int64_t i) {
  Value v;
  v.kind = Integer;
  v.integer = i;
  return v;
}

Value Value::of_real(double d) {
  Value v;
  // NaN and the infinities are not carried over: the Value stays as it was default-made.
  if (!std::isfinite(d)) return v;
  v.kind = Real;
  v.real = d;
  return v;
}

Value Value::of_text(std::string internal) {
  Value v;
  v.kind = Text;
  v.chars = std::move(internal);
  return v;
}

Value Value::of_bytes(std::string bytes) {
  Value v;
  v.kind = Bytes;
  v.chars = std::move(bytes);
  return v;
}

// The cells come row after row: 6 cells in 3 columns take the shape 2 3. Zero columns asks for a
// plain vector of all the cells. The cell count should be a multiple of `columns`, or the shape
// will not match the items.
Value Value::table(std::vector<Value> cells, uint32_t columns) {
  Value v;
  v.kind = Array;
  if (columns == 0)
    v.shape = {uint32_t(cells.size())};
  else
    v.shape = {uint32_t(cells.size() / columns), columns};
  v.items = std::move(cells);
  return v;
}

uint64_t image_bytes(const Value& v) {
  if (v.kind != Value::Array) return scalar_bytes(v);
  return array_bytes(v.shape, v.items.size(), items_of(v));
}

int32_t write_value(const Value& v, uint8_t* result, int32_t capacity) {
  // The size is known before the first byte is written, so a result that does not fit leaves the
  // buffer untouched. A negative capacity is tested first, as the cast would make it huge.
  if (capacity < 0 || image_bytes(v) > uint64_t(capacity)) return kWsFull;
  write(v, result);
  return kOk;
}

int32_t write_flag(bool flag, uint8_t* result, int32_t capacity) {
  if (capacity < 16) return kWsFull;
  wr32(header(result, 16, kBool, kScalar), flag ? 0x80000000u : 0);
  return kOk;
}

// --- Rows waiting for a fetch ---------------------------------------------------

namespace {

// The packed cell at `at` (which moves past it).
Cell read_cell(const std::vector<uint8_t>& bytes, std::size_t& at) {
  Cell c;
  // The layout must mirror add_row: a kind byte, then 8 bytes for a number, a 4-byte length and
  // the characters for text or bytes, and nothing more for a null. Numbers are copied out because
  // they may lie at any address.
  c.kind = Value::Kind(bytes[at++]);
  switch (c.kind) {
    case Value::Integer: std::memcpy(&c.integer, &bytes[at], 8); at += 8; break;
    case Value::Real: std::memcpy(&c.real, &bytes[at], 8); at += 8; break;
    case Value::Text:
    case Value::Bytes: {
      uint32_t n;
      std::memcpy(&n, &bytes[at], 4);
      c.chars = std::string_view(reinterpret_cast<const char*>(&bytes[at + 4]), n);
      at += 4 + n;
      break;
    }
    default: break;
  }
  return c;
}

}  // namespace

// Appends the row whole or not at all: if memory runs out, the bytes are cut back to where they
// were, and the counters change only after the last cell. Rows are later found by counting cells,
// so each must have columns_ of them.
void PackedRows::add_row(const std::vector<Value>& row) {
  const std::size_t before = bytes_.size();
  uint64_t image = 0;
  try {
    for (const Value& v : row) {
      bytes_.push_back(uint8_t(v.kind));
      switch (v.kind) {
        case Value::Integer:
        case Value::Real: {
          uint8_t n[8];
          std::memcpy(n, v.kind == Value::Integer ? static_cast<const void*>(&v.integer) : &v.real, 8);
          bytes_.insert(bytes_.end(), n, n + 8);
          break;
        }
        case Value::Text:
        case Value::Bytes: {
          const uint32_t n = uint32_t(v.chars.size());
          const uint8_t* length = reinterpret_cast<const uint8_t*>(&n);
          bytes_.insert(bytes_.end(), length, length + 4);
          bytes_.insert(bytes_.end(), v.chars.begin(), v.chars.end());
          break;
        }
        // An array cannot be packed as a cell, so its kind is overwritten and it is kept as a
        // null.
        default: bytes_.back() = uint8_t(Value::Null);
      }
      // Counts the cell's image and its 4-byte offset, as in a nested table. When the table turns
      // out all numbers it takes less, so the sum is then an upper bound for the cells.
      image += scalar_bytes(v) + 4;
    }
  } catch (...) {
    bytes_.resize(before);
    throw;
  }
  ++rows_;
  image_bytes_ += image;
}

// Writes the first k waiting rows, or all when fewer wait, and removes none of them; that is left
// to drop_front, so after kWsFull the same rows can be asked for again.
int32_t PackedRows::write_table(std::size_t k, uint8_t* result, int32_t capacity) const {
  k = std::min(k, rows_);
  const uint64_t n = uint64_t(k) * columns_;
  const auto each = [&](auto f) {
    // Every walk starts again at the first waiting row, since sizing and writing each go over the
    // cells more than once.
    std::size_t at = first_;
    for (uint64_t i = 0; i < n; ++i) f(read_cell(bytes_, at));
  };
  const std::vector<uint32_t> shape =
      columns_ == 0 ? std::vector<uint32_t>{0} : std::vector<uint32_t>{uint32_t(k), columns_};
  const uint64_t size = array_bytes(shape, n, each);
  if (capacity < 0 || size > uint64_t(capacity)) return kWsFull;
  write_array(shape, n, size, each, result);
  return kOk;
}

void PackedRows::drop_front(std::size_t k) {
  k = std::min(k, rows_);
  // Cells vary in length, so they have to be read to be passed; read_cell moves first_ along. The
  // amount taken off is the one add_row put on, which brings the sum back to 0 with the last row.
  for (uint64_t i = 0; i < uint64_t(k) * columns_; ++i) image_bytes_ -= scalar_bytes(read_cell(bytes_, first_)) + 4;
  rows_ -= k;
  if (rows_ == 0) {
    bytes_.clear();
    first_ = 0;
  } else if (first_ > bytes_.size() / 2) {
    // The rows fetched give back their room once they are half of it.
    bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(first_));
    first_ = 0;
  }
}

void PackedRows::clear() {
  // Assigning a fresh vector gives the memory back, where the clear() in drop_front keeps it for
  // further rows.
  bytes_ = std::vector<uint8_t>();
  first_ = 0;
  rows_ = 0;
  image_bytes_ = 0;
}

}  // namespace zolt::sqlite_driver
