// Value images as the window interface builds them on the host before they
// go into a result space: texts, numbers, nested lists and matrices, and
// the copy of a finished image into the space.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zolt {

using Image = std::vector<uint8_t>;

// The image's total size (from its header).
uint32_t image_total(const uint8_t* image);
// Copies the image into the result space: 0, or 4 when it is larger than
// the space.
int put_image(const Image& image, uint8_t* result, int32_t space);
// A character vector of bytes as they are (internal code).
Image raw_text_image(std::basic_string_view<uint8_t> text);
Image raw_text_image(std::string_view text);
// A character vector of a font-code text, in the internal code.
Image translated_text_image(std::string_view font_text);
// The same vector written straight into the result space, any line feeds
// left out: 0, or 4 when it does not fit (nothing written). For texts of any
// length without the copies of an image.
int put_translated_text(std::string_view font_text, uint8_t* result, int32_t space);
Image integer_image(std::initializer_list<int32_t> values, bool scalar = false);
Image integer_matrix_image(uint32_t rows, uint32_t columns, const std::vector<int32_t>& values);
Image float_image(std::initializer_list<double> values);
Image float_scalar_image(double value);
Image float_matrix_image(uint32_t rows, uint32_t columns, const std::vector<double>& values);
Image boolean_scalar_image(bool value);
// A boolean matrix of the given rows of 32 columns, each row a word whose
// most significant bit is the first column.
Image boolean_rows_image(const std::vector<uint32_t>& rows);
// An empty character vector, and an empty character matrix of n columns.
Image empty_text_image();
Image empty_text_matrix_image(uint32_t columns);
// A character matrix of the bytes given row by row (internal code).
Image text_matrix_image(uint32_t rows, uint32_t columns, std::basic_string_view<uint8_t> bytes);
// A nested array of the items (each a whole image), of the given shape.
Image nested_image(const std::vector<Image>& items, std::initializer_list<uint32_t> dims);

}  // namespace zolt
