// Value images as the driver reads and writes them (the layout is described
// in host/sql_driver_api.h): the items of a ⎕SQL request read as numbers or
// texts, and answers built as small value trees and written within the
// capacity given. Texts cross between the font code, the internal code and
// UTF-8 through the callback table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/apl_exports.h"

namespace zolt::sqlite_driver {

// APL error numbers the driver answers.
inline constexpr int32_t kOk = 0, kWsFull = 4, kDomain = 12, kRank = 16, kLength = 20, kHostMemory = 68,
                          kInterrupt = 120;

// --- Reading ---------------------------------------------------------------

// A value image: the fields the driver looks at.
struct ImageView {
  const uint8_t* p;
  uint8_t type() const { return p[8]; }
  uint32_t rank() const;
  uint32_t dim(uint32_t i) const;
  uint64_t count() const;
  const uint8_t* data() const;
  // Item i (from 0) of a nested image.
  ImageView item(uint32_t i) const;
};

// One parameter value read from an item.
struct Param {
  enum Kind { Null, Integer, Real, Text } kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::string text;  // UTF-8
};
// A character scalar or vector (text), a number as a scalar or a
// one-element vector, or an empty numeric vector (null): 0, or 12 DOMAIN
// ERROR, 16 RANK ERROR, 20 LENGTH ERROR.
int32_t read_param(ImageView v, const zolt_apl_exports* ex, Param& out);
// A character scalar or vector as UTF-8: 0, 12 or 16.
int32_t read_text(ImageView v, const zolt_apl_exports* ex, std::string& out);

// --- Texts -----------------------------------------------------------------

// A zero-terminated font-coded text as UTF-8.
std::string utf8_from_font(const char* text, const zolt_apl_exports* ex);
// UTF-8 as internal code (a malformed byte becomes the question mark).
std::string internal_from_utf8(std::string_view text, const zolt_apl_exports* ex);
// The same into `out`, in the room it has.
void internal_from_utf8(std::string_view text, const zolt_apl_exports* ex, std::string& out);
// UTF-8 into the message buffer as font code, cut to fit.
void set_message(char* message, std::string_view utf8, const zolt_apl_exports* ex);

// --- Writing -----------------------------------------------------------------

// A value to answer with: a number, a text (internal code), bytes (an
// integer vector), null (an empty numeric vector), or an array of values.
struct Value {
  enum Kind { Null, Integer, Real, Text, Bytes, Array } kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::string chars;            // Text: internal code; Bytes: the bytes
  std::vector<uint32_t> shape;  // Array
  std::vector<Value> items;     // Array, in row-major order

  static Value of_integer(int64_t i);
  static Value of_real(double d);  // a number that is not finite is null
  static Value of_text(std::string internal);
  static Value of_bytes(std::string bytes);
  // An array of the items in rows of `columns`; `columns` 0 makes a vector.
  static Value table(std::vector<Value> cells, uint32_t columns);
};

// Writes the value's image at `result`: 0, or 4 when it needs more than
// `capacity` bytes (nothing of it is then relied on). An array whose items
// are all numbers is written as a simple numeric array; an empty array as
// an empty numeric array of its shape. A boolean scalar is a flag.
int32_t write_value(const Value& v, uint8_t* result, int32_t capacity);
int32_t write_flag(bool flag, uint8_t* result, int32_t capacity);
// The bytes the image of a value takes.
uint64_t image_bytes(const Value& v);

// Rows waiting for a fetch, kept packed: each cell a kind byte, then a
// number's 8 bytes, or a text's or blob's length (4 bytes) and its bytes,
// so that they take about what their image takes (a Value each would take
// several times that). Every row has the same number of cells.
class PackedRows {
 public:
  explicit PackedRows(uint32_t columns = 0) : columns_(columns) {}
  // Adds a row of `columns` cells, each Null, Integer, Real, Text or Bytes.
  // Throws std::bad_alloc when there is no room, the rows as they were.
  void add_row(const std::vector<Value>& row);
  std::size_t rows() const { return rows_; }
  // What the rows' cells take in the image of a table holding them, each
  // with its offset (an upper bound of what write_table needs).
  uint64_t image_bytes() const { return image_bytes_; }
  // Writes the first `k` rows as write_value writes Value::table of their
  // cells: 0, or 4 when it needs more than `capacity` bytes.
  int32_t write_table(std::size_t k, uint8_t* result, int32_t capacity) const;
  // The first `k` rows go.
  void drop_front(std::size_t k);
  // Every row goes, and the room they took.
  void clear();

 private:
  uint32_t columns_;
  std::vector<uint8_t> bytes_;
  std::size_t first_ = 0;  // where the first row begins in bytes_
  std::size_t rows_ = 0;
  uint64_t image_bytes_ = 0;
};

}  // namespace zolt::sqlite_driver
