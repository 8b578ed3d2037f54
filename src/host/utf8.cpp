// UTF-8 encoding and decoding.
#include "host/utf8.h"

namespace zolt {

namespace {
// Both directions use this: the encoder writes it for a value with no UTF-8 form, the decoder
// reports it for a malformed byte.
constexpr uint32_t kReplacement = 0xFFFD;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    // The lead byte takes the bits above the low six: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the
    // bytes C3 A9.
    out.push_back(char(0xC0 | cp >> 6));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | cp >> 12));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | cp >> 18));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

size_t decode_utf8_char(std::string_view text, size_t i, uint32_t& cp) {
  const uint8_t b = uint8_t(text[i]);
  size_t len;
  // The smallest code point that needs `len` bytes; the overlong pair C0 80 decodes to 0, below
  // 0x80, and is refused.
  uint32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F, len = 2, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F, len = 3, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07, len = 4, min = 0x10000;
  } else {
    cp = kReplacement;
    return 1;
  }
  // Settled before the loop, so that a sequence cut off by the end of the text is never read past
  // it.
  bool ok = i + len <= text.size();
  for (size_t k = 1; ok && k < len; k++) {
    const uint8_t c = uint8_t(text[i + k]);
    if ((c & 0xC0) != 0x80)
      ok = false;
    else
      cp = cp << 6 | (c & 0x3F);
  }
  if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = kReplacement;
    // One byte, not `len`: in E2 41 the 41 is decoded anew as "A" instead of being swallowed.
    return 1;
  }
  return len;
}

size_t utf8_length(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); n++) {
    uint32_t cp;
    i += decode_utf8_char(text, i, cp);
  }
  return n;
}

std::string_view utf8_prefix(std::string_view text, size_t chars) {
  size_t i = 0;
  for (size_t n = 0; n < chars && i < text.size(); n++) {
    uint32_t cp;
    i += decode_utf8_char(text, i, cp);
  }
  return text.substr(0, i);
}

std::string utf8_one_line(std::string_view text, size_t bytes) {
  std::string line, piece;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    const size_t n = decode_utf8_char(text, i, cp);
    piece.clear();
    if (cp < 32 || cp == 0x7F)
      piece = " ";
    else if (cp == 0xFFFD)
      append_utf8(piece, cp);  // a malformed byte, or the character itself
    else
      piece = text.substr(i, n);
    // Measured on the piece, not on `n`, since a malformed byte grows to three bytes here. With a
    // limit of 3, "abé" stops at "ab".
    if (line.size() + piece.size() > bytes) break;
    line += piece;
    i += n;
  }
  return line;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    i += decode_utf8_char(text, i, cp);
    out.push_back(cp);
  }
  return out;
}

}  // namespace zolt
