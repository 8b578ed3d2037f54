// get_font_list: the families fontconfig and Pango know, as a nested vector.
#include "ide/shell/font_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/arg_helpers.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/text.h"

namespace zolt {

namespace {

void put_word(uint8_t* at, uint32_t w) { std::memcpy(at, &w, 4); }
uint32_t word(const uint8_t* at) {
  uint32_t w;
  std::memcpy(&w, at, 4);
  return w;
}

// A family's name in the font code (a character the set lacks becomes "?").
std::string font_coded(const std::string& utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) {
    const int code = code_from_unicode(c);
    out.push_back(char(fontout(uint8_t(code < 0 ? 81 : code))));
  }
  return out;
}

}  // namespace

int get_font_list(uint8_t* result, int32_t capacity) {
  std::vector<std::string> names;
  for (const std::string& n : InstalledFontFamilies())
    if (!n.empty() && n[0] != '.') names.push_back(font_coded(n));
  const uint64_t head = 16 + 4 * uint64_t(names.size());
  if (capacity < 0 || uint64_t(capacity) < head) return 4;
  put_word(result, 0);
  put_word(result + 4, uint32_t(head));
  put_word(result + 8, 0x0F000004u);
  put_word(result + 12, uint32_t(names.size()));
  uint32_t total = uint32_t(head);
  for (size_t i = 0; i < names.size(); ++i) {
    put_word(result + 16 + 4 * i, total);
    if (return_translated_text(result + total, names[i].c_str(), int32_t(capacity - int64_t(total))) != 0) return 4;
    total += word(result + total + 4);
    put_word(result + 4, total);
  }
  return 0;
}

}  // namespace zolt
