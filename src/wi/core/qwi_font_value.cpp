// Reading the parts of a ⎕WI font value and the APL font's names.
#include "wi/core/qwi_font_value.h"

#include <vector>

#include "forms/text_compare.h"
#include "host/arg_helpers.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_utf8_text.h"

namespace zolt {

namespace {
constexpr std::string_view kMacFont = "ZOLT Mac", kUprightFont = "ZOLT Upright";
}  // namespace

int read_font_parts(const uint8_t* name, const uint8_t* size, const uint8_t* style, size_t max_name,
                    QwiFontParts& out) {
  out = QwiFontParts{};
  if (name) {
    // A family name of the desktop's fonts: UTF-8.
    std::string text;
    if (int rc = read_utf8_text(name, text, int32_t(max_name))) return rc;
    out.has_name = true;
    out.name = ApplicationFontName(text.c_str());
  }
  if (size) {
    int32_t count = 0;
    if (int rc = get_n_floats(size, &out.points, 1, count)) return rc;
    if (count != 1) return kQwiLength;
    out.has_size = true;
  }
  if (style) {
    if (int rc = get_one_integer(style, out.style)) return rc;
    out.has_style = true;
  }
  return kQwiOk;
}

std::string ApplicationFontName(std::string name) {
  if (SameTextIgnoringCase(name, kUprightFont)) return std::string(kMacFont);
  return name;
}

}  // namespace zolt
