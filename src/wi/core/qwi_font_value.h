// Font values as ⎕WI reads them — a name alone, or (name size style) — and
// the font names as APL sees them, shared by windows, controls and charts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

// The parts of a font value, all read before anything changes.
struct QwiFontParts {
  bool has_name = false, has_size = false, has_style = false;
  std::string name;  // as APL knows it (see ApplicationFontName)
  double points = 0;
  int32_t style = 0;
};

// Reads the items given (any may be null): the name text of at most
// max_name characters, exactly one size number, one style word.
// 0, or the ⎕WI error of the first item that is wrong.
int read_font_parts(const uint8_t* name, const uint8_t* size, const uint8_t* style, size_t max_name,
                    QwiFontParts& out);

// The upright APL font is shown and set under the APL font's own name.
std::string ApplicationFontName(std::string name);

}  // namespace zolt
