// Value-image writers and readers, text converters and the name sort.
#include "host/arg_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "host/image_words.h"
#include "host/translate.h"

namespace zolt {

namespace {

using namespace img;

// Copied rather than read through a double pointer, because the data may be misaligned: a scalar's
// starts at offset 12, which is no multiple of 8.
double rdf(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

// An image holds its total size at offset 4, the type at 8, the length of its shape in bytes at
// 10, the dimensions from 12 and then the data. A matrix has a shape length of 8, hence rank 2,
// and data at offset 20.
uint8_t type_of(const uint8_t* img) { return img[8]; }
uint32_t rank_of(const uint8_t* img) { return rd16(img + 10) / 4u; }
uint32_t dim(const uint8_t* img, uint32_t i) { return rd32(img + 12 + 4 * i); }
const uint8_t* data_of(const uint8_t* img) { return img + 12 + 4 * rank_of(img); }
uint8_t* data_of(uint8_t* img) { return img + 12 + 4 * rank_of(img); }

// A scalar has no dimensions and counts as 1 item; a zero dimension gives 0. In 64 bits the
// product of two dimensions cannot overflow.
uint64_t item_count(const uint8_t* img) {
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank_of(img); i++) n *= dim(img, i);
  return n;
}

// Writes a header and gives the address of the data.
uint8_t* header(uint8_t* buf, uint32_t size, uint8_t type, std::initializer_list<uint32_t> dims) {
  wr32(buf, 0);
  wr32(buf + 4, size);
  buf[8] = type;
  buf[9] = 0;
  wr16(buf + 10, uint16_t(4 * dims.size()));
  uint8_t* p = buf + 12;
  for (uint32_t d : dims) {
    wr32(p, d);
    p += 4;
  }
  return p;
}


// The shape rule: a scalar, a vector, or a matrix of one row; its element
// count.
bool shape_count(const uint8_t* img, uint32_t& count) {
  // A 0 by 0 matrix, as return_empty_matrix writes it, fails this rule, since its first dimension
  // is not 1.
  switch (rank_of(img)) {
    case 0: count = 1; return true;
    case 1: count = dim(img, 0); return true;
    case 2:
      if (dim(img, 0) != 1) return false;
      count = dim(img, 1);
      return true;
    default: return false;
  }
}

// Bits are packed from the highest of each 32-bit word down: element 0 is bit 31 of word 0,
// element 33 is bit 30 of word 1.
bool bool_at(const uint8_t* data, uint32_t i) { return (rd32(data + 4 * (i / 32)) >> (31 - i % 32)) & 1; }

// Element i of simple numeric data as an integer by the near-integer rule:
// 0, or 12 for another type or a float that is no near integer.
int int_element(uint8_t type, const uint8_t* data, uint32_t i, int32_t& out) {
  switch (type) {
    case kBool: out = bool_at(data, i); return 0;
    case kInt: out = int32_t(rd32(data + 4 * i)); return 0;
    case kFloat: return near_integer(rdf(data + 8 * i), out) ? 0 : 12;
    default: return 12;
  }
}

int float_element(uint8_t type, const uint8_t* data, uint32_t i, double& out) {
  switch (type) {
    case kBool: out = bool_at(data, i); return 0;
    case kInt: out = int32_t(rd32(data + 4 * i)); return 0;
    case kFloat: out = rdf(data + 8 * i); return 0;
    default: return 12;
  }
}

// A text's characters (type, shape and length checked), or an error.
int text_of(const uint8_t* img, int32_t max, const uint8_t*& chars, uint32_t& count) {
  // The checks run in a fixed order: 12 for the type, 16 for the shape, 20 for the length. The
  // characters are not copied; the pointer leads into the image and the text has no terminating
  // zero.
  if (type_of(img) != kChar) return 12;
  if (!shape_count(img, count)) return 16;
  if (max < 0 || count > uint32_t(max)) return 20;
  chars = data_of(img);
  return 0;
}

// Element n of a simple array of rank 2 or less, or the single element of
// item n of a nested one: its type, data and index in the data.
struct Element {
  uint8_t type;
  const uint8_t* data;
  uint32_t index;
  bool simple_array;  // an element of a simple vector or matrix
};

bool locate(int32_t n, const uint8_t* img, Element& e) {
  if (n < 0 || rank_of(img) > 2 || uint64_t(n) >= item_count(img)) return false;
  if (type_of(img) != kNested) {
    e = {type_of(img), data_of(img), uint32_t(n), rank_of(img) > 0};
    return true;
  }
  // The data of a nested array are offsets counted from the start of the whole image, each leading
  // to a complete image with its own header.
  const uint8_t* item = img + rd32(data_of(img) + 4 * uint32_t(n));
  const uint32_t r = rank_of(item);
  if (r > 2 || item_count(item) != 1) return false;
  e = {type_of(item), data_of(item), 0, false};
  return true;
}

}  // namespace

// Packs type, flag byte and shape length into one word, so that a single comparison tests both
// type and rank.
uint32_t image_type_word(const uint8_t* image) {
  return uint32_t(image[8]) << 24 | uint32_t(image[9]) << 16 | rd16(image + 10);
}

int32_t image_size(const uint8_t* image) { return int32_t(rd32(image + 4)); }

bool near_integer(double d, int32_t& out) {
  // Written as a negated test so that a NaN, which fails every comparison, is refused too. The
  // range also makes the final cast to 32 bits exact.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
  const double whole = std::trunc(d);
  const double frac = d - whole;
  int64_t v = int64_t(whole);
  // Truncation goes towards zero, so a value just short of the next integer is moved away from
  // zero: 2.9999995 gives 3 and -2.9999995 gives -3, while 2.0000005 stays 2 and 2.5 is refused.
  if (frac > 0.999999)
    v += 1;
  else if (frac < -0.999999)
    v -= 1;
  else if (frac > 1e-06 || frac < -1e-06)
    return false;
  out = int32_t(v);
  return true;
}

// --- Writers ---------------------------------------------------------------------

int return_empty_matrix(uint8_t* buf) {
  header(buf, 20, kInt, {0, 0});
  return 0;
}

int return_empty_vector(uint8_t* buf) {
  header(buf, 16, kInt, {0});
  return 0;
}

int return_boolean_scalar(uint8_t* buf, int32_t flag) {
  // A boolean scalar is element 0 of its data word, hence the highest bit, where bool_at looks for
  // it.
  wr32(header(buf, 16, kBool, {}), flag ? 0x80000000u : 0);
  return 0;
}

int return_integer_scalar(uint8_t* buf, int32_t value) {
  wr32(header(buf, 16, kInt, {}), uint32_t(value));
  return 0;
}

int return_integer_pair(uint8_t* buf, int32_t first, int32_t second) {
  uint8_t* d = header(buf, 24, kInt, {2});
  wr32(d, uint32_t(first));
  wr32(d + 4, uint32_t(second));
  return 0;
}

int return_float_scalar(uint8_t* buf, double value) {
  std::memcpy(header(buf, 20, kFloat, {}), &value, 8);
  return 0;
}

int return_n_floats(uint8_t* buf, const double* values, int32_t count, int32_t capacity) {
  // A missing array or a negative count gives an empty vector, not an error.
  if (values == nullptr || count < 0) count = 0;
  const int64_t size = 16 + 8 * int64_t(count);
  // The buffer must be larger than the image, not just equal: 3 floats take 40 bytes and need a
  // capacity of 41.
  if (size >= capacity) return 4;
  uint8_t* d = header(buf, uint32_t(size), kFloat, {uint32_t(count)});
  if (count > 0) std::memcpy(d, values, 8 * size_t(count));
  return 0;
}

int return_translated_text(uint8_t* buf, const char* text, int32_t capacity) {
  if (capacity < 16) return 4;
  const size_t n = text ? std::strlen(text) : 0;
  const uint64_t size = 16 + uint64_t(round4(n));
  if (size > 0x7FFFFFFF) return 4;
  // The header goes in before the capacity is compared, so on a result of 4 from the next test
  // image_size still tells the size needed. The 16 bytes it takes were checked at the start.
  uint8_t* d = header(buf, uint32_t(size), kChar, {uint32_t(n)});
  if (uint64_t(capacity) < size) return 4;
  for (size_t i = 0; i < n; i++) {
    const uint8_t c = uint8_t(text[i]);
    // A CR LF pair is stored as it is, and both bytes are consumed; a lone 13 or 10 goes through
    // fontin like other characters.
    if (c == 13 && i + 1 < n && text[i + 1] == 10) {
      d[i] = 13;
      d[++i] = 10;
    } else {
      d[i] = fontin(c);
    }
  }
  std::memset(d + n, 0, size - 16 - n);
  return 0;
}

int return_raw_text(uint8_t* buf, const char* text, int32_t capacity) {
  if (capacity <= 256) return 4;
  // Keeps 257 bytes free, which also covers the 16-byte header and the padding. A capacity of 300
  // leaves room for 43 characters; a 44th gives 4.
  const uint32_t room = uint32_t(capacity - 257);
  uint8_t* d = buf + 16;
  uint32_t n = 0;
  for (; text && text[n] != 0; n++) {
    if (n >= room) return 4;
    d[n] = uint8_t(text[n]);
  }
  const uint32_t size = 16 + round4(n);
  // The length is known only after the copy, so the header comes last. When the text is too long,
  // the bytes from offset 16 are already overwritten but the header is not.
  header(buf, size, kChar, {n});
  std::memset(d + n, 0, size - 16 - n);
  return 0;
}

// The length is given, so zero bytes may occur in the text. Here an image that fills the buffer
// exactly is accepted, and nothing is written on failure.
int return_raw_chars(uint8_t* buf, const uint8_t* chars, uint32_t n, int32_t capacity) {
  const uint64_t size = 16 + round4(uint64_t(n));
  if (capacity < 0 || size > uint64_t(capacity)) return 4;
  header(buf, uint32_t(size), kChar, {n});
  if (n) std::memcpy(buf + 16, chars, n);
  std::memset(buf + 16 + n, 0, size_t(size - 16 - n));
  return 0;
}

// --- Readers ------------------------------------------------------------------------

int get_translated_text(const uint8_t* image, char* out, int32_t max) {
  const uint8_t* chars;
  uint32_t n;
  if (int rc = text_of(image, max, chars, n)) return rc;
  for (uint32_t i = 0; i < n; i++) out[i] = char(fontout(chars[i]));
  // The text may have max characters, so the caller's buffer needs max + 1 bytes.
  out[n] = 0;
  return 0;
}

int get_raw_text(const uint8_t* image, char* out, int32_t max) {
  const uint8_t* chars;
  uint32_t n;
  if (int rc = text_of(image, max, chars, n)) return rc;
  std::memcpy(out, chars, n);
  out[n] = 0;
  return 0;
}

// The string carries its own length, so zero bytes in the text survive, which a caller of
// get_raw_text could not tell from the end.
int get_raw_chars(const uint8_t* image, int32_t max, std::basic_string<uint8_t>& out) {
  const uint8_t* chars;
  uint32_t n;
  if (int rc = text_of(image, max, chars, n)) return rc;
  out.assign(chars, n);
  return 0;
}

int keep_translated_text(const uint8_t* image, std::string& out) {
  if (type_of(image) != kChar) return 12;
  if (rank_of(image) > 2) return 12;
  uint32_t n;
  if (!shape_count(image, n)) return 16;
  try {
    // Built in a local string and moved only when complete, so out keeps its old value when memory
    // runs out and 68 is returned.
    std::string text(n, '\0');
    const uint8_t* chars = data_of(image);
    for (uint32_t i = 0; i < n; i++) text[i] = char(fontout(chars[i]));
    out = std::move(text);
  } catch (const std::bad_alloc&) {
    return 68;
  }
  return 0;
}

int get_indexed_integer(const uint8_t* image, int32_t& out, int32_t index) {
  if (type_of(image) == kChar || type_of(image) == kNested) return 12;
  uint32_t n;
  if (!shape_count(image, n)) return 16;
  // The index counts from 0. The negative test comes first, since the cast would turn -1 into a
  // huge number.
  if (index < 0 || uint32_t(index) >= n) return 20;
  int32_t v;
  if (int rc = int_element(type_of(image), data_of(image), uint32_t(index), v)) return rc;
  out = v;
  return 0;
}

int get_indexed_float(const uint8_t* image, double& out, int32_t index) {
  if (type_of(image) == kChar || type_of(image) == kNested) return 12;
  uint32_t n;
  if (!shape_count(image, n)) return 16;
  if (index < 0 || uint32_t(index) >= n) return 20;
  double v;
  if (int rc = float_element(type_of(image), data_of(image), uint32_t(index), v)) return rc;
  out = v;
  return 0;
}

int get_matrix_integer(const uint8_t* image, int32_t& out, int32_t row, int32_t column) {
  if (rank_of(image) != 2) return 12;
  if (row < 0 || column < 0 || uint32_t(row) >= dim(image, 0) || uint32_t(column) >= dim(image, 1)) return 20;
  // Elements lie row by row: row 1, column 2 of a matrix with 4 columns is element 1 * 4 + 2 = 6.
  // In a nested matrix that element is an offset, and the item there must be a scalar.
  const uint32_t i = uint32_t(row) * dim(image, 1) + uint32_t(column);
  int32_t v;
  if (type_of(image) == kNested) {
    const uint8_t* item = image + rd32(data_of(image) + 4 * i);
    if (rank_of(item) != 0) return 16;
    if (int rc = int_element(type_of(item), data_of(item), 0, v)) return rc;
  } else if (int rc = int_element(type_of(image), data_of(image), i, v)) {
    return rc;
  }
  out = v;
  return 0;
}

// Elements are converted straight into out, so when one fails the earlier ones are already stored,
// while count is set only on success.
int get_n_integers(const uint8_t* image, int32_t* out, int32_t max, int32_t& count) {
  uint32_t n;
  if (!shape_count(image, n)) return 16;
  if (max < 0 || n > uint32_t(max)) return 20;
  for (uint32_t i = 0; i < n; i++)
    if (int rc = int_element(type_of(image), data_of(image), i, out[i])) return rc;
  count = int32_t(n);
  return 0;
}

int get_n_floats(const uint8_t* image, double* out, int32_t max, int32_t& count) {
  uint32_t n;
  if (!shape_count(image, n)) return 16;
  if (max < 0 || n > uint32_t(max)) return 20;
  for (uint32_t i = 0; i < n; i++)
    if (int rc = float_element(type_of(image), data_of(image), i, out[i])) return rc;
  count = int32_t(n);
  return 0;
}

// Reports 12 for each failure, the wrong shape included, where the indexed readers tell them
// apart.
int get_one_integer(const uint8_t* image, int32_t& out) {
  uint32_t n;
  if (!shape_count(image, n) || n != 1) return 12;
  int32_t v;
  if (int_element(type_of(image), data_of(image), 0, v) != 0) return 12;
  out = v;
  return 0;
}

int get_one_boolean(const uint8_t* image, int32_t& out) {
  if (get_one_integer(image, out) != 0) return 12;
  // The integer is stored before this test, so a value of 2 gives 12 and still leaves 2 in out.
  return out == 0 || out == 1 ? 0 : 12;
}

double get_nth_float(int32_t n, const uint8_t* image, uint8_t& error) {
  Element e;
  double v = 0;
  if (!locate(n, image, e) || float_element(e.type, e.data, e.index, v) != 0) {
    // The flag is set on failure but not cleared on success: the caller clears it first and may
    // then test it once after several reads.
    error = 1;
    return 0.0;
  }
  return v;
}

// The returned value counts only when error was not set: a 5 asked for as kBool comes back as 5
// with error 1. Numbers go through the near-integer rule, so a float of 3.0 serves as kInt.
int32_t get_nth_arg(int32_t n, const uint8_t* image, int wanted, uint8_t& error) {
  Element e;
  int32_t v = 0;
  bool ok = locate(n, image, e);
  if (ok && wanted == kChar) {
    ok = e.type == kChar;
    if (ok) v = e.data[e.index];
  } else if (ok && (wanted == kInt || wanted == kBool)) {
    ok = int_element(e.type, e.data, e.index, v) == 0 && (wanted == kInt || v == 0 || v == 1);
  } else {
    ok = false;
  }
  if (!ok) error = 1;
  return v;
}

// The address points into the image and lives no longer than it does. The result is the element's
// type, which the caller needs to read it, or -1.
int get_nth_ptr(int32_t n, const uint8_t* image, const uint8_t*& address) {
  Element e;
  if (!locate(n, image, e)) return -1;
  switch (e.type) {
    case kInt: address = e.data + 4 * e.index; break;
    case kFloat: address = e.data + 8 * e.index; break;
    case kChar: address = e.data + e.index; break;
    default:
      // Booleans in an array share a word, so none can be pointed at; for a scalar or a nested
      // item the data word itself is given.
      if (e.simple_array) return -1;  // a boolean or other element has no address of its own
      address = e.data;
      break;
  }
  return e.type;
}

// --- Text and list helpers -------------------------------------------------------------

namespace {

// n is the size of dst with its zero: n = 4 turns a text of 6 characters into 3 and a zero. Each
// byte is read before its place is written, so src and dst may be the same buffer.
char* translate_string(const char* src, char* dst, int32_t n, uint8_t (*tr)(uint8_t)) {
  if (n <= 0) return dst;
  int32_t i = 0;
  for (; i < n - 1 && src[i] != 0; i++) dst[i] = char(tr(uint8_t(src[i])));
  dst[i] = 0;
  return dst;
}

}  // namespace

char* string_internal_to_font(const char* src, char* dst, int32_t n) { return translate_string(src, dst, n, fontout); }
char* string_font_to_internal(const char* src, char* dst, int32_t n) { return translate_string(src, dst, n, fontin); }

void strip_crlf_from_charvec(uint8_t* image, bool all) {
  if (image == nullptr || image_type_word(image) != kCharVector) return;
  const uint32_t n = dim(image, 0);
  uint8_t* d = data_of(image);
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t c = d[i];
    // Without all, only a 10 right after a 13 goes: A 13 10 B keeps A 13 B, and with all AB.
    // Looking back at d[i - 1] works in place because kept never passes i, so that byte still has
    // its original value.
    if (all ? (c == 13 || c == 10) : (c == 10 && i > 0 && d[i - 1] == 13)) continue;
    d[kept++] = c;
  }
  wr32(image + 12, kept);
  wr32(image + 4, 16 + round4(kept));
}

// Only the offsets are reordered; the items stay where they are, and offsets counted from the
// image's start remain valid.
void sort_nested_strings(uint8_t* image) {
  if (image_type_word(image) != kNestedVector) return;
  const uint32_t n = dim(image, 0);
  uint8_t* offsets = data_of(image);
  std::vector<uint32_t> items(n);
  for (uint32_t i = 0; i < n; i++) items[i] = rd32(offsets + 4 * i);
  auto is_text = [&](uint32_t off) { return image_type_word(image + off) == kCharVector; };
  auto less = [&](uint32_t a, uint32_t b) {
    const bool ta = is_text(a), tb = is_text(b);
    if (ta != tb) return ta;  // other items go last
    // Two items that are not texts compare as equal, so the stable sort leaves them in their
    // former order.
    if (!ta) return false;
    const uint8_t* ia = image + a;
    const uint8_t* ib = image + b;
    const uint32_t la = dim(ia, 0), lb = dim(ib, 0);
    const uint8_t* ca = data_of(ia);
    const uint8_t* cb = data_of(ib);
    for (uint32_t i = 0; i < std::min(la, lb); i++) {
      // The top bit is ignored, so codes 65 and 193 compare as equal. When one text is the
      // beginning of the other, the shorter goes first.
      const int x = ca[i] & 127, y = cb[i] & 127;
      if (x != y) return x < y;
    }
    return la < lb;
  };
  std::stable_sort(items.begin(), items.end(), less);
  for (uint32_t i = 0; i < n; i++) wr32(offsets + 4 * i, items[i]);
}

}  // namespace zolt
