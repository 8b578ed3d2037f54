// The variable details text: type line, value text and size line of a value
// image, every read checked against the image's length.
#include "ide/workspace_tools/variable_details.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/translate.h"

namespace zolt {

namespace {

// Values of the type byte at offset 8 of an image. Any other value makes GetVariableDetailsText
// return nothing.
enum : uint8_t { kBool = 5, kInt = 7, kFloat = 9, kChar = 11, kComplex = 13, kNested = 15 };
constexpr uint8_t kTimes = 61;      // × in the internal code
constexpr uint8_t kHighMinus = 64;  // ¯

// The image: bounds-checked readers of its header, dimensions and items.
class Image {
 public:
  // A view that does not own the bytes: they must outlive it. Nested items are views of the same
  // bytes with another start.
  explicit Image(std::span<const uint8_t> bytes, uint64_t start = 0) : bytes_(bytes), start_(start) {}

  // Must hold before type, rank or dim is used, as those read without a check. The fixed 12 bytes
  // are tested first because rank4 lies inside them.
  bool header_ok() const { return fits(start_, 12) && rank4() % 4 == 0 && fits(start_ + 12, rank4()); }
  // The size the header states, which is not compared with the number of bytes given.
  uint32_t total_size() const { return u32(start_ + 4); }
  uint8_t type() const { return bytes_[start_ + 8]; }
  // The rank is stored as the byte length of the dimensions, low byte first. A matrix has 8 here,
  // so its rank is 2 and its data starts at offset 20.
  uint32_t rank4() const { return uint32_t(bytes_[start_ + 10]) | uint32_t(bytes_[start_ + 11]) << 8; }
  uint32_t rank() const { return rank4() / 4; }
  uint32_t dim(uint32_t i) const { return u32(start_ + 12 + 4 * i); }
  // A scalar has no dimensions and counts 1; a zero dimension makes the count 0.
  uint64_t count() const {
    uint64_t n = 1;
    for (uint32_t i = 0; i < rank(); i++) n *= dim(i);
    return n;
  }
  uint64_t data() const { return start_ + 12 + rank4(); }

  // Element readers; false when the element lies outside the image.
  bool bit(uint64_t i, int& v) const {
    // Bits are packed in 32-bit words, highest bit first. Element 33 is in the second word, at bit
    // 30.
    const uint64_t at = data() + 4 * (i / 32);
    if (!fits(at, 4)) return false;
    v = int(u32(at) >> (31 - i % 32) & 1);
    return true;
  }
  bool integer(uint64_t i, int32_t& v) const { return read(data() + 4 * i, v); }
  bool real(uint64_t i, double& v) const { return read(data() + 8 * i, v); }
  bool character(uint64_t i, uint8_t& v) const { return read(data() + i, v); }
  // Item i of a nested image, its header checked.
  bool item(uint64_t i, Image& out) const {
    uint32_t off;
    if (!read(data() + 4 * i, off)) return false;
    // Offsets count from the start of this image, not of the whole buffer, so items inside items
    // resolve as well.
    out = Image(bytes_, start_ + off);
    return out.header_ok();
  }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t start_;

  // Written as a subtraction so that a large at plus n cannot wrap around. The first test keeps
  // the subtraction from going below zero.
  bool fits(uint64_t at, uint64_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  uint32_t u32(uint64_t at) const {
    uint32_t v;
    // Copied rather than read through a pointer, since the offset may not be aligned.
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  template <class T>
  bool read(uint64_t at, T& v) const {
    if (!fits(at, sizeof v)) return false;
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    return true;
  }
};

// Formats twice: once to learn the length, once to write. A format error gives a negative length
// and so an empty string.
std::string printf_text(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string s(size_t(std::max(n, 0)), '\0');
  std::snprintf(s.data(), s.size() + 1, format, args...);
  return s;
}

// A number's text with every minus the high minus.
std::string number_text(const char* format, auto... args) {
  std::string s = printf_text(format, args...);
  // Works on the finished text, so the minus of an exponent changes too.
  std::replace(s.begin(), s.end(), '-', char(fontout(kHighMinus)));
  return s;
}

// Takes internal codes, so it must be asked before fontout. A blank in place of such a character
// keeps the row on one line and its columns in step.
bool non_printing(uint8_t c) {
  return c <= 6 || c == 8 || c == 10 || c == 13 || (c >= 128 && c <= 159) || (c >= 222 && c <= 224) || c >= 254;
}
char shown_char(uint8_t c) { return non_printing(c) ? ' ' : char(fontout(c)); }

bool simple_scalar(const Image& item) { return item.rank() == 0 && item.type() != kNested; }

// The width of an element for column alignment: its "%d" or "%f" text; any
// other item of a mixed array counts 1.
bool element_width(const Image& v, uint64_t i, uint32_t& w) {
  switch (v.type()) {
    case kInt: {
      int32_t x;
      if (!v.integer(i, x)) return false;
      w = uint32_t(printf_text("%d", x).size());
      return true;
    }
    case kFloat: {
      double x;
      if (!v.real(i, x)) return false;
      w = uint32_t(printf_text("%f", x).size());
      return true;
    }
    default: {
      Image item(std::span<const uint8_t>{});
      if (!v.item(i, item)) return false;
      // A mixed array holds only simple scalars, so the scalar's element 0 is measured and the
      // recursion goes one level deep.
      if (item.type() == kInt || item.type() == kFloat) return element_width(item, 0, w);
      w = 1;
      return true;
    }
  }
}

// The text of an item of a nested or mixed array.
bool item_text(const Image& v, uint64_t i, int w, std::string& out) {
  Image item(std::span<const uint8_t>{});
  if (!v.item(i, item)) return false;
  if (item.rank() == 0) {
    switch (item.type()) {
      case kInt: {
        int32_t x;
        if (!item.integer(0, x)) return false;
        out += number_text("%*d ", w, x);
        return true;
      }
      case kFloat: {
        double x;
        if (!item.real(0, x)) return false;
        out += number_text("%*.6G ", w, x);
        return true;
      }
      case kBool: {
        int x;
        if (!item.bit(0, x)) return false;
        out += printf_text("%*d ", w, x);
        return true;
      }
      case kChar: {
        uint8_t c;
        if (!item.character(0, c)) return false;
        // Pads by hand to match "%*d ": with w 3, two blanks, the character and a space fill four
        // places.
        if (w > 1) out.append(size_t(w - 1), ' ');
        out += shown_char(c);
        out += ' ';
        return true;
      }
      default: out += "??"; return true;
    }
  }
  switch (item.type()) {
    case kBool: out += "<Bin"; break;
    case kInt: out += "<Int"; break;
    case kFloat: out += "<Flt"; break;
    case kChar: out += "<Chr"; break;
    case kNested: out += "<Nst"; break;
    default: out += "<???"; break;
  }
  if (item.rank() == 1)
    out += "Vector> ";
  else if (item.rank() == 2)
    out += "Matrix> ";
  else
    out += printf_text("Rank%d>  ", int(item.rank()));
  return true;
}

}  // namespace

// Checks the header, chooses how many rows and columns to show, builds the type line, measures the
// columns, then writes the values and the size line. Any element that cannot be read gives
// nullopt, never a partial text.
std::optional<VariableDetails> GetVariableDetailsText(std::span<const uint8_t> bytes, bool full) {
  const Image v(bytes);
  // The length test comes first because byte 10 is read next. Ranks above 63 are refused.
  if (bytes.size() < 12 || bytes[10] > 252 || v.rank4() > 63 * 4 || !v.header_ok()) return std::nullopt;
  const uint32_t rank = v.rank();
  VariableDetails d;

  // An overlay: an empty integer vector carrying more than its header.
  if (v.type() == kInt && rank == 1 && v.dim(0) == 0 && v.total_size() > 40) {
    d.type_line = "Overlay";
    d.size_line = printf_text("Total size %u bytes", v.total_size());
    return d;
  }

  const uint64_t count = v.count();
  const uint64_t cols_total = rank == 0 ? 1 : v.dim(rank - 1);
  // Only the first plane of a higher array is shown: for dimensions 2 3 4 that is 3 rows of 4, the
  // first 12 of 24 elements.
  const uint64_t rows_shown = rank <= 1 ? 1 : std::min<uint64_t>(v.dim(rank - 2), full ? 500 : 5);

  bool mixed = false;
  const char* word;
  uint64_t col_limit;
  switch (v.type()) {
    case kBool: word = "Binary ", col_limit = full ? 666 : 25; break;
    case kInt: word = "Integer ", col_limit = full ? 133 : 20; break;
    case kFloat: word = "Float ", col_limit = full ? 100 : 20; break;
    case kChar: word = "Character ", col_limit = full ? 2000 : 50; break;
    case kComplex: word = "Complex ", col_limit = 1; break;
    case kNested: {
      // Mixed means at least one item and every item a simple scalar. The loop stops at the first
      // other item; an empty array is called nested.
      mixed = count > 0;
      for (uint64_t i = 0; mixed && i < count; i++) {
        Image item(std::span<const uint8_t>{});
        if (!v.item(i, item)) return std::nullopt;
        mixed = simple_scalar(item);
      }
      word = mixed ? "Mixed " : "Nested ";
      col_limit = full ? 100 : 10;
      break;
    }
    default: return std::nullopt;
  }

  // Type line: the word and the shape.
  d.type_line = word;
  if (rank == 0) {
    d.type_line += "scalar ";
  } else if (rank == 1) {
    d.type_line += printf_text("vector, length %u", v.dim(0));
  } else {
    d.type_line += rank == 2 ? "matrix, dimensions " : "array, dimensions ";
    for (uint32_t i = 0; i < rank; i++) {
      if (i > 0) d.type_line += char(fontout(kTimes));
      d.type_line += printf_text("%u", v.dim(i));
    }
  }

  // Column width, and the columns shown.
  uint64_t cols_shown = std::min(cols_total, col_limit);
  uint32_t w = 0;
  if (v.type() == kInt || v.type() == kFloat || mixed) {
    for (uint64_t r = 0; r < rows_shown && count > 0; r++)
      for (uint64_t c = 0; c < cols_shown; c++) {
        uint32_t e;
        if (!element_width(v, r * cols_total + c, e)) return std::nullopt;
        w = std::max(w, e);
      }
    // The short form aims at about 50 characters a row, not counting the spaces between columns:
    // with w 8 and 20 columns, 160 is too wide and 50 / 8 leaves 6.
    if (!full && w > 0 && cols_shown * w > 50) cols_shown = std::min<uint64_t>(cols_shown, 50 / w);
  } else if (v.type() == kNested) {
    // Eleven is the length of a tag such as "<IntVector>". Five columns would take 55, so the
    // short form falls back to 4.
    w = 11;
    if (!full && cols_shown * 11 > 50 && cols_shown > 4) cols_shown = 4;
  }
  // A single row has nothing to align with, so its padding is dropped. This has to come after the
  // column limit, which needs the measured width.
  if (rows_shown == 1) w = 0;

  // Value text, row by row.
  if (count > 0) {
    for (uint64_t r = 0; r < rows_shown; r++) {
      for (uint64_t c = 0; c < cols_shown; c++) {
        // Steps by the full row length, not the columns shown, so each row starts at its own first
        // element.
        const uint64_t i = r * cols_total + c;
        switch (v.type()) {
          case kBool: {
            int x;
            if (!v.bit(i, x)) return std::nullopt;
            d.value_text += printf_text("%*d ", int(w), x);
            break;
          }
          case kInt: {
            int32_t x;
            if (!v.integer(i, x)) return std::nullopt;
            d.value_text += number_text("%*d ", int(w), x);
            break;
          }
          case kFloat: {
            double x;
            if (!v.real(i, x)) return std::nullopt;
            d.value_text += number_text("%*.6G ", int(w), x);
            break;
          }
          case kChar: {
            uint8_t x;
            if (!v.character(i, x)) return std::nullopt;
            d.value_text += shown_char(x);
            break;
          }
          // Complex elements are not printed; the type and size lines describe them.
          case kComplex: break;
          default:
            if (!item_text(v, i, int(w), d.value_text)) return std::nullopt;
        }
      }
      d.value_text += ' ';
      if (cols_total > cols_shown) d.value_text += "...";
      d.value_text += "\r\n";
    }
    // Marks rows or planes left out. An 8 by 3 matrix in the short form shows 5 rows, and 24 is
    // more than 15; a vector never gets this line.
    if (count > rows_shown * cols_total) d.value_text += "...\r\n";
  }

  // Size line.
  if (count == 0)
    d.size_line = printf_text("Empty, total size %u bytes", v.total_size());
  else
    d.size_line = printf_text(count == 1 ? "%llu element, total size %u bytes" : "%llu elements, total size %u bytes",
                              (unsigned long long)count, v.total_size());
  return d;
}

}  // namespace zolt
