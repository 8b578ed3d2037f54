// APL text in tests.
#include "support/apltext.h"

#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"

namespace zolt::test {

itext apl(std::string_view utf8) {
  itext r;
  for (char32_t cp : decode_utf8(utf8)) r.push_back(convert_from_unicode(cp));
  return r;
}

std::string uni(const itext& text) {
  std::string r;
  for (uint8_t c : text) {
    // Code 13 becomes a newline here and every other code goes through the table; apl() has no
    // matching special case, so a newline there takes the table's answer.
    if (c == 13)
      r.push_back('\n');
    else
      append_utf8(r, convert_to_unicode(c));
  }
  return r;
}

std::string uni(std::string_view bytes) {
  return uni(itext(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zolt::test
