// Value helpers of the host channels.
#include "wi/channels/values.h"

#include <cstring>

#include "host/arg_helpers.h"

namespace zolt {

namespace {

// Reads the array images a channel is handed and writes those it hands back, as 32-bit words in
// the machine's own byte order. ImageView finds the dimensions and data behind the 12-byte start,
// and the readers test its type and count before touching elements. The writers check the space
// first, so a refusal with 4 leaves the result untouched.
constexpr uint8_t kBool = 5, kInt = 7, kFloat = 9, kChar = 11;

uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The header of a simple result: total size, type, rank.
void header(uint8_t* r, uint32_t size, uint8_t type, uint16_t rank) {
  put32(r, 0);
  put32(r + 4, size);
  r[8] = type;
  r[9] = 0;
  // Holds the dimension list's length in bytes, which a reader adds to 12 to reach the data: a
  // scalar's data starts at 12, a vector's at 16.
  const uint16_t r4 = uint16_t(rank * 4);
  std::memcpy(r + 10, &r4, 2);
}

}  // namespace

ImageView::ImageView(const uint8_t* image) {
  type = image[8];
  uint16_t r4;
  std::memcpy(&r4, image + 10, 2);
  rank = r4 / 4u;
  dims = image + 12;
  data = dims + r4;
  // Starts at 1 so that a scalar, with no dimensions, counts one element; any zero dimension makes
  // it 0.
  count = 1;
  for (uint32_t i = 0; i < rank; ++i) count *= dim(i);
}

uint32_t ImageView::dim(uint32_t i) const { return u32(dims + 4 * i); }
bool ImageView::integral() const { return type == kBool || type == kInt; }
bool ImageView::character() const { return type == kChar; }

bool image_integers(const uint8_t* image, std::vector<int32_t>& out) {
  const ImageView v(image);
  if (!v.integral()) return false;
  out.clear();
  out.reserve(size_t(v.count));
  for (uint64_t i = 0; i < v.count; ++i) {
    if (v.type == kInt) {
      out.push_back(int32_t(u32(v.data + 4 * i)));
    } else {
      // Booleans are packed 32 to a word, highest bit first: element 33 is in word 1, shifted down
      // by 30.
      const uint32_t word = u32(v.data + 4 * (i / 32));
      out.push_back(int32_t((word >> (31 - i % 32)) & 1));
    }
  }
  return true;
}

bool is_integer_vector(const uint8_t* image) {
  const ImageView v(image);
  return v.integral() && v.rank == 1;
}

bool image_one_integer(const uint8_t* image, int32_t& out) {
  const ImageView v(image);
  if (v.count != 1) return false;
  if (v.type == kFloat) {
    double d;
    std::memcpy(&d, v.data, 8);
    return near_integer(d, out);
  }
  std::vector<int32_t> one;
  if (!image_integers(image, one)) return false;
  out = one[0];
  return true;
}

int put_integer_scalar(uint8_t* result, int32_t space, int32_t value) {
  if (space < 16) return 4;
  header(result, 16, kInt, 0);
  put32(result + 12, uint32_t(value));
  return 0;
}

int put_integer_vector(uint8_t* result, int32_t space, const std::vector<int32_t>& values) {
  const uint64_t size = 16 + 4 * uint64_t(values.size());
  if (int64_t(size) > space) return 4;
  header(result, uint32_t(size), kInt, 1);
  put32(result + 12, uint32_t(values.size()));
  if (!values.empty()) std::memcpy(result + 16, values.data(), 4 * values.size());
  return 0;
}

int put_char_vector(uint8_t* result, int32_t space, std::basic_string_view<uint8_t> chars) {
  // Rounds up to whole words: 5 characters take 24 bytes, the last 3 zeroed below.
  const uint64_t size = (16 + uint64_t(chars.size()) + 3) & ~uint64_t(3);
  if (int64_t(size) > space) return 4;
  header(result, uint32_t(size), kChar, 1);
  put32(result + 12, uint32_t(chars.size()));
  if (!chars.empty()) std::memcpy(result + 16, chars.data(), chars.size());
  std::memset(result + 16 + chars.size(), 0, size_t(size - 16 - chars.size()));
  return 0;
}

}  // namespace zolt
