// Value images built on the host for window-interface results.
#include "wi/core/qwi_values.h"

#include <algorithm>
#include <cstring>

#include "host/image_words.h"
#include "host/translate.h"

namespace zolt {

using namespace img;

namespace {

// A header for `count` elements of `bytes_each` (0 for booleans), the
// shape given; the data zeroed.
Image shaped(uint8_t type, std::initializer_list<uint32_t> dims, uint64_t data_bytes) {
  // The 12 fixed bytes, one word for each dimension, then the data, rounded up to a whole word: a
  // vector of 5 characters takes 12 + 4 + 5 = 21 bytes, so 24. The zero fill also clears the
  // padding.
  const uint64_t size = round4(12 + 4 * dims.size() + data_bytes);
  Image image(size, 0);
  wr32(image.data() + 4, uint32_t(size));
  image[8] = type;
  wr16(image.data() + 10, uint16_t(4 * dims.size()));
  uint8_t* p = image.data() + 12;
  for (uint32_t d : dims) {
    wr32(p, d);
    p += 4;
  }
  return image;
}

// The shape length in the header decides where the data starts: offset 12 for a scalar, 16 for a
// vector, 20 for a matrix.
uint8_t* data_of(Image& image) { return image.data() + 12 + rd16(image.data() + 10); }

// n bytes of s through the table into d.
void translate_bytes(const uint8_t* s, uint8_t* d, size_t n, const uint8_t* table) {
  for (size_t i = 0; i < n; ++i) d[i] = table[s[i]];
}

}  // namespace

uint32_t image_total(const uint8_t* image) { return rd32(image + 4); }

int put_image(const Image& image, uint8_t* result, int32_t space) {
  // Compared as signed 64-bit values, so a negative space is refused too. Nothing has been written
  // at this point.
  if (int64_t(image.size()) > int64_t(space)) return 4;
  std::memcpy(result, image.data(), image.size());
  // The first word of the copy is cleared whatever the source held, as the image may itself be a
  // kept copy of an argument.
  wr32(result, 0);
  return 0;
}

Image raw_text_image(std::basic_string_view<uint8_t> text) {
  Image image = shaped(kChar, {uint32_t(text.size())}, text.size());
  if (!text.empty()) std::memcpy(data_of(image), text.data(), text.size());
  return image;
}

Image raw_text_image(std::string_view text) {
  return raw_text_image(std::basic_string_view<uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Image translated_text_image(std::string_view font_text) {
  Image image = shaped(kChar, {uint32_t(font_text.size())}, font_text.size());
  translate_bytes(reinterpret_cast<const uint8_t*>(font_text.data()), data_of(image), font_text.size(),
                  font_to_internal);
  return image;
}

int put_translated_text(std::string_view font_text, uint8_t* result, int32_t space) {
  // Looking for the first feed before counting lets a text without feeds skip the count.
  const char* first_feed = static_cast<const char*>(std::memchr(font_text.data(), '\n', font_text.size()));
  const size_t feeds = first_feed ? size_t(std::count(first_feed, font_text.data() + font_text.size(), '\n')) : 0;
  // For "ab\ncd" there is 1 feed, so count is 4 and size is 16 + 4 = 20.
  const uint64_t count = font_text.size() - feeds, size = round4(16 + count);
  // A negative space becomes 0 before the unsigned comparison; otherwise it would pass as a huge
  // one.
  if (size > uint64_t(std::max(space, 0))) return 4;
  wr32(result, 0);
  wr32(result + 4, uint32_t(size));
  // Clears the whole word first, so the byte between the type and the shape length is zero.
  wr32(result + 8, 0);
  result[8] = kChar;
  wr16(result + 10, 4);
  wr32(result + 12, uint32_t(count));
  uint8_t* d = result + 16;
  // The pieces between line feeds.
  std::string_view rest = font_text;
  while (!rest.empty()) {
    // On the last piece find returns npos, which min turns into the remaining length. The same cap
    // below stops the skip of the feed from passing the end.
    const size_t piece = std::min(rest.find('\n'), rest.size());
    translate_bytes(reinterpret_cast<const uint8_t*>(rest.data()), d, piece, font_to_internal);
    d += piece;
    rest.remove_prefix(std::min(piece + 1, rest.size()));
  }
  // The result space is not zeroed beforehand, so the 0 to 3 padding bytes are written here.
  std::memset(d, 0, size - 16 - count);
  return 0;
}

Image integer_image(std::initializer_list<int32_t> values, bool scalar) {
  // A scalar has room for one value only, and the loop below writes each one given: pass exactly
  // one value when scalar is true.
  Image image = scalar ? shaped(kInt, {}, 4) : shaped(kInt, {uint32_t(values.size())}, 4 * values.size());
  uint8_t* d = data_of(image);
  for (int32_t v : values) {
    wr32(d, uint32_t(v));
    d += 4;
  }
  return image;
}

Image integer_matrix_image(uint32_t rows, uint32_t columns, const std::vector<int32_t>& values) {
  Image image = shaped(kInt, {rows, columns}, 4 * uint64_t(rows) * columns);
  uint8_t* d = data_of(image);
  // Surplus values are ignored and missing ones stay 0. The product is taken in 64 bits so that
  // large dimensions do not wrap.
  for (size_t i = 0; i < values.size() && i < uint64_t(rows) * columns; ++i) wr32(d + 4 * i, uint32_t(values[i]));
  return image;
}

Image float_image(std::initializer_list<double> values) {
  Image image = shaped(kFloat, {uint32_t(values.size())}, 8 * values.size());
  uint8_t* d = data_of(image);
  for (double v : values) {
    std::memcpy(d, &v, 8);
    d += 8;
  }
  return image;
}

Image float_scalar_image(double value) {
  Image image = shaped(kFloat, {}, 8);
  std::memcpy(data_of(image), &value, 8);
  return image;
}

Image float_matrix_image(uint32_t rows, uint32_t columns, const std::vector<double>& values) {
  Image image = shaped(kFloat, {rows, columns}, 8 * uint64_t(rows) * columns);
  uint8_t* d = data_of(image);
  // Matrix data starts at offset 20, which is no multiple of 8, so the doubles are copied as bytes
  // and not stored through a pointer.
  for (size_t i = 0; i < values.size() && i < uint64_t(rows) * columns; ++i) std::memcpy(d + 8 * i, &values[i], 8);
  return image;
}

Image boolean_scalar_image(bool value) {
  Image image = shaped(kBool, {}, 4);
  // A boolean sits in the top bit of its word, hence 0x80000000 for true.
  wr32(data_of(image), value ? 0x80000000u : 0);
  return image;
}

Image boolean_rows_image(const std::vector<uint32_t>& rows) {
  Image image = shaped(kBool, {uint32_t(rows.size()), 32}, 4 * rows.size());
  uint8_t* d = data_of(image);
  for (uint32_t w : rows) {
    wr32(d, w);
    d += 4;
  }
  return image;
}

Image empty_text_image() { return shaped(kChar, {0}, 0); }
Image empty_text_matrix_image(uint32_t columns) { return shaped(kChar, {0, columns}, 0); }

Image text_matrix_image(uint32_t rows, uint32_t columns, std::basic_string_view<uint8_t> bytes) {
  const uint64_t n = uint64_t(rows) * columns;
  Image image = shaped(kChar, {rows, columns}, n);
  // Too few bytes leave the rest of the matrix zero, not blank.
  if (const uint64_t have = std::min<uint64_t>(n, bytes.size())) std::memcpy(data_of(image), bytes.data(), have);
  return image;
}

// The product of dims must equal the number of items: the slots are counted from the items, the
// shape is taken as given.
Image nested_image(const std::vector<Image>& items, std::initializer_list<uint32_t> dims) {
  uint64_t bytes = 4 * items.size();
  for (const Image& i : items) bytes += round4(i.size());
  Image image = shaped(kNested, dims, bytes);
  uint8_t* slots = data_of(image);
  // Slots hold offsets from the start of the outer image. Two items of 20 bytes in a vector: the
  // slots lie at 16, the items at 24 and 44, and the total is 64.
  uint32_t at = uint32_t(slots - image.data() + 4 * items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    wr32(slots + 4 * n, at);
    std::memcpy(image.data() + at, items[n].data(), items[n].size());
    wr32(image.data() + at, 0);
    at += round4(items[n].size());
  }
  return image;
}

}  // namespace zolt
