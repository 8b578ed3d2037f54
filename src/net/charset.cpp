// Character sets of network text into UTF-8.
#include "net/charset.h"

#include <cctype>

#include "host/utf8.h"
#include "net/base64.h"

namespace zolt::net {

namespace {

// Turns network text into UTF-8 without keeping state between calls. DecodeHeaderWords walks a
// header value and tries encoded_word at each position; that undoes the base64 or Q encoding and
// hands the bytes to TextToUTF8, which also converts the plain text between the words.
// ContentCharset finds the name that a body's bytes can be converted by.
constexpr uint32_t kReplacement = 0xFFFD;

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for a negative value, which a byte above 127 can
  // be in a char.
  for (char& c : out) c = char(std::tolower(uint8_t(c)));
  return out;
}

// Compares exactly, so the name must already be in lower case, as TextToUTF8 makes it.
bool is_latin1(std::string_view name) {
  return name == "iso-8859-1" || name == "iso_8859-1" || name == "iso8859-1" || name == "latin1" ||
         name == "l1" || name == "latin-1";
}

bool is_ascii(std::string_view name) { return name == "us-ascii" || name == "ascii"; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An encoded word at `at` ("=?charset?B|Q?text?="): its UTF-8 and its length,
// or 0 when none begins there.
size_t encoded_word(std::string_view s, size_t at, std::string& out) {
  if (s.substr(at, 2) != "=?") return 0;
  const size_t q1 = s.find('?', at + 2);
  // The kind must be a single character between two question marks; the size test keeps the index
  // inside the text.
  if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?') return 0;
  const char kind = char(std::tolower(uint8_t(s[q1 + 1])));
  if (kind != 'b' && kind != 'q') return 0;
  // The search starts after the third "?". In "=?utf-8?Q?=41?=" that "?" and the "=" of "=41"
  // would otherwise be taken for the end mark.
  const size_t end = s.find("?=", q1 + 3);
  if (end == std::string_view::npos) return 0;
  std::string_view charset = s.substr(at + 2, q1 - at - 2);
  // RFC 2231's language suffix.
  if (const size_t star = charset.find('*'); star != std::string_view::npos) charset = charset.substr(0, star);
  const std::string_view text = s.substr(q1 + 3, end - q1 - 3);
  // A blank inside means this is no encoded word, and the caller keeps the characters as plain
  // text.
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) return 0;
  std::string bytes;
  if (kind == 'b') {
    bytes = Base64Decode(text);
  } else {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '_') {
        bytes.push_back(' ');
      } else if (text[i] == '=' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
        // "=E9" becomes 14 * 16 + 9 = 233. An "=" without two hex digits after it is kept as it
        // stands.
        bytes.push_back(char(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
        i += 2;
      } else {
        bytes.push_back(text[i]);
      }
    }
  }
  out = TextToUTF8(bytes, lower(charset));
  return end + 2 - at;
}

}  // namespace

std::string ContentCharset(std::string_view content_type) {
  const std::string low = lower(content_type);
  size_t at = 0;
  // Each hit must prove to be a parameter. In "text/plain; x-charset=a; charset=b" the first has
  // "-" before it and is passed over, so the result is "b".
  while ((at = low.find("charset", at)) != std::string::npos) {
    // A parameter: after ";" and blanks, "charset", blanks, "=".
    size_t before = at;
    while (before > 0 && (low[before - 1] == ' ' || low[before - 1] == '\t')) --before;
    size_t after = at + 7;
    while (after < low.size() && (low[after] == ' ' || low[after] == '\t')) ++after;
    if (before > 0 && low[before - 1] == ';' && after < low.size() && low[after] == '=') {
      ++after;
      while (after < low.size() && (low[after] == ' ' || low[after] == '\t')) ++after;
      if (after < low.size() && low[after] == '"') {
        const size_t close = low.find('"', after + 1);
        // Without a closing quote the value runs to the end of the text.
        return low.substr(after + 1, (close == std::string::npos ? low.size() : close) - after - 1);
      }
      size_t end = after;
      while (end < low.size() && low[end] != ';' && low[end] != ' ' && low[end] != '\t' && low[end] != '\r' &&
             low[end] != '\n')
        ++end;
      return low.substr(after, end - after);
    }
    at += 7;
  }
  return {};
}

std::string TextToUTF8(std::string_view bytes, std::string_view charset) {
  std::string out;
  out.reserve(bytes.size());
  const std::string name = lower(charset);
  if (is_latin1(name) || is_ascii(name)) {
    const bool ascii = is_ascii(name);
    // A Latin-1 byte has the same number as its Unicode character, so 0xE9 is appended as U+00E9
    // without a table.
    for (char c : bytes) append_utf8(out, ascii && uint8_t(c) > 127 ? kReplacement : uint8_t(c));
    return out;
  }
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp;
    // The loop relies on decode_utf8_char returning at least 1, or it would not advance.
    i += decode_utf8_char(bytes, i, cp);
    append_utf8(out, cp);
  }
  return out;
}

std::string DecodeHeaderWords(std::string_view value) {
  std::string out, word;
  size_t plain_from = 0;   // the start of text not yet copied
  bool after_word = false;  // the text copied last was an encoded word
  for (size_t i = 0; i < value.size();) {
    const size_t n = encoded_word(value, i, word);
    if (n == 0) {
      ++i;
      continue;
    }
    // Once after_word is set it stays set, because each later stretch of plain text handled here
    // lies between two words.
    std::string_view between = value.substr(plain_from, i - plain_from);
    // Blanks between two encoded words belong to neither.
    if (!(after_word && between.find_first_not_of(" \t\r\n") == std::string_view::npos))
      out += TextToUTF8(between, "utf-8");
    out += word;
    i += n;
    plain_from = i;
    after_word = true;
  }
  // The tail is copied whole, so blanks after the last encoded word are kept, unlike those between
  // two words.
  out += TextToUTF8(value.substr(plain_from), "utf-8");
  return out;
}

}  // namespace zolt::net
