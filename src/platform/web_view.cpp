// The web view bridge's shared parts: keys and the fitting of texts.
#include "platform/web_view.h"

#include <cctype>

namespace zolt {

char WebKeyLetter(std::string_view key) {
  return key.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(key.front())));
}

size_t Utf8Length(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

int WebView::GetText(std::string_view key, std::string& text, size_t size) {
  text.clear();
  const char letter = WebKeyLetter(key);
  if (letter == 0) return 0;
  std::string t = Text(letter);
  if (Utf8Length(t) >= size) return kWebTextTooLong;
  text = std::move(t);
  return 0;
}

}  // namespace zolt
