// The environment tests' font-code texts: a UTF-8 text as a text window holds it.
#pragma once
#include <string>
#include <string_view>

#include "textengine/font_text.h"

namespace zolt::test {

inline std::string font(std::string_view utf8) {
  std::string f;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    char32_t u = c;
    int n = 1;
    if (c >= 0xF0) u = c & 7, n = 4;
    else if (c >= 0xE0) u = c & 15, n = 3;
    else if (c >= 0xC0) u = c & 31, n = 2;
    for (int k = 1; k < n; ++k) u = (u << 6) | (utf8[i + size_t(k)] & 63);
    i += size_t(n);
    f.push_back(char(FontCharOfUnicode(u)));
  }
  return f;
}

}  // namespace zolt::test
