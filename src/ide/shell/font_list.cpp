// font_family_names: the families fontconfig and Pango know, in the font code.
#include "ide/shell/font_list.h"

#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/text.h"

namespace zolt {

namespace {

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

std::vector<std::string> font_family_names() {
  std::vector<std::string> names;
  for (const std::string& n : InstalledFontFamilies())
    if (!n.empty() && n[0] != '.') names.push_back(font_coded(n));
  return names;
}

}  // namespace zolt
