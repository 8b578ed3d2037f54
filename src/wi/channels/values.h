// Reading the values the host channels are given and building their
// results: small helpers over value images (host/arg_helpers.h) shared by
// the channels.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zolt {

// The parts of a value image.
struct ImageView {
  explicit ImageView(const uint8_t* image);
  uint8_t type = 0;
  uint32_t rank = 0;
  uint64_t count = 0;           // elements (1 for a scalar)
  const uint8_t* dims = nullptr;
  const uint8_t* data = nullptr;
  uint32_t dim(uint32_t i) const;
  bool integral() const;        // boolean or integer
  bool character() const;
};

// The elements of a boolean or integer array in ravel order; false for
// another type.
bool image_integers(const uint8_t* image, std::vector<int32_t>& out);
// Whether the value is a boolean or integer vector.
bool is_integer_vector(const uint8_t* image);
// One number that is an integer (a scalar or an array of one element; a
// float within the near-integer rule): false otherwise.
bool image_one_integer(const uint8_t* image, int32_t& out);

// Results (0, or 4 when the space is below what they need).
int put_integer_scalar(uint8_t* result, int32_t space, int32_t value);
int put_integer_vector(uint8_t* result, int32_t space, const std::vector<int32_t>& values);
// A character vector of bytes already in the internal code.
int put_char_vector(uint8_t* result, int32_t space, std::basic_string_view<uint8_t> chars);

}  // namespace zolt
