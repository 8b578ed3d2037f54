// Value images: how host code (window-interface properties, external calls,
// ⎕SQL, the host channels) reads APL arguments and writes APL results without
// allocating in the workspace. A value image is a value laid out as a heap
// object from its state word on: state word 0, total size (a multiple of 4),
// type byte, a zero byte, rank x 4 (16 bits), the dimensions, then the data
// (booleans 32 to a word from the top bit, integers as 32-bit words, floats
// as doubles, characters as bytes of the internal code, nested items as
// offsets from the start of the containing image). Fields are in the host's
// byte order, as in the workspace.
//
// The writers fill a result buffer of known capacity that the kernel adopts;
// they and most readers return an APL error number: 0, 4 WS FULL, 12 DOMAIN
// ERROR, 16 RANK ERROR, 20 LENGTH ERROR, 68 FILE I/O ERROR.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

// The 32-bit word of type byte, zero byte and rank x 4, as the helpers
// compare it.
inline constexpr uint32_t kCharVector = 0x0B000004, kCharMatrix = 0x0B000008, kCharScalar = 0x0B000000;
inline constexpr uint32_t kNestedVector = 0x0F000004;
inline constexpr uint32_t kIntScalar = 0x07000000, kIntVector = 0x07000004, kIntMatrix = 0x07000008;
inline constexpr uint32_t kBoolScalar = 0x05000000, kFloatScalar = 0x09000000, kFloatVector = 0x09000004;

uint32_t image_type_word(const uint8_t* image);
int32_t image_size(const uint8_t* image);

// The near-integer rule: an integer within 1e-6 of the float, in the 32-bit
// range; false when there is none.
bool near_integer(double d, int32_t& out);

// --- Writers (0, or 4 when the result does not fit) ----------------------------

// Fixed sizes; the caller guarantees room.
int return_empty_matrix(uint8_t* buf);             // integer matrix 0 0
int return_empty_vector(uint8_t* buf);             // empty integer vector
int return_boolean_scalar(uint8_t* buf, int32_t flag);
int return_integer_scalar(uint8_t* buf, int32_t value);
int return_integer_pair(uint8_t* buf, int32_t first, int32_t second);
int return_float_scalar(uint8_t* buf, double value);
// A float vector (empty for a null array); 4 when its size is not below
// the capacity.
int return_n_floats(uint8_t* buf, const double* values, int32_t count, int32_t capacity);
// A character vector of a font-coded text, each byte in the internal code
// except a CR LF pair, which stays as it is.
int return_translated_text(uint8_t* buf, const char* text, int32_t capacity);
// A character vector of the bytes unconverted; 256 bytes of the capacity
// are kept spare.
int return_raw_text(uint8_t* buf, const char* text, int32_t capacity);
// A character vector of n characters as they are; 4 when it does not fit
// the capacity.
int return_raw_chars(uint8_t* buf, const uint8_t* chars, uint32_t n, int32_t capacity);

// --- Readers ------------------------------------------------------------------------

// A character scalar, vector or one-row matrix of at most `max` characters,
// in the font code (translated) or as it is (raw), zero-terminated into
// `out` (max + 1 bytes).
int get_translated_text(const uint8_t* image, char* out, int32_t max);
int get_raw_text(const uint8_t* image, char* out, int32_t max);
// The same text's characters as they are.
int get_raw_chars(const uint8_t* image, int32_t max, std::basic_string<uint8_t>& out);
// The same text in the font code as a new string.
int keep_translated_text(const uint8_t* image, std::string& out);
// Element `index` (origin 0) of a number scalar, vector or one-row matrix.
int get_indexed_integer(const uint8_t* image, int32_t& out, int32_t index);
int get_indexed_float(const uint8_t* image, double& out, int32_t index);
// Element [row; column] of a numeric matrix, or of a nested matrix whose
// item there is a simple numeric scalar.
int get_matrix_integer(const uint8_t* image, int32_t& out, int32_t row, int32_t column);
// Every element of a number scalar, vector or one-row matrix, at most `max`;
// stops at the first element that fails, the ones before it written.
int get_n_integers(const uint8_t* image, int32_t* out, int32_t max, int32_t& count);
int get_n_floats(const uint8_t* image, double* out, int32_t max, int32_t& count);
// Exactly one number (12 for every failure); a boolean must be 0 or 1.
int get_one_boolean(const uint8_t* image, int32_t& out);
int get_one_integer(const uint8_t* image, int32_t& out);

// Element n (ravel order) of a simple array of rank 2 or less, or the single
// element of item n of a nested one. On failure `error` is set to 1 (never
// cleared, so one flag serves a series of reads).
double get_nth_float(int32_t n, const uint8_t* image, uint8_t& error);
// wanted 7: an integer by the near-integer rule; 5: the same, 0 or 1; 11: a
// character's byte.
int32_t get_nth_arg(int32_t n, const uint8_t* image, int wanted, uint8_t& error);
// The address of element n's data and its type byte (the item's, for a
// nested array); -1 when there is none.
int get_nth_ptr(int32_t n, const uint8_t* image, const uint8_t*& address);

// --- Text and list helpers ---------------------------------------------------------

// Copies at most n - 1 bytes up to the zero byte, each translated, and a
// zero byte; gives dst.
char* string_internal_to_font(const char* src, char* dst, int32_t n);
char* string_font_to_internal(const char* src, char* dst, int32_t n);
// In a character vector: with `all`, removes every CR and LF; else removes
// the LF of each CR LF pair.
void strip_crlf_from_charvec(uint8_t* image, bool all);
// Sorts a nested vector of character vectors in place by the order of its
// item offsets, without regard to case (bytes compared on their low seven
// bits, a shorter name first); items that are not character vectors go
// last. The items' images do not move.
void sort_nested_strings(uint8_t* image);

}  // namespace zolt
