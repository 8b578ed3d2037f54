// The APL name rule over font-coded text.
#include "textengine/apl_names.h"

#include "host/translate.h"

namespace zolt {

namespace {

// Internal codes of the classes of name characters.
constexpr uint8_t kNotFirstA = 0x40, kNotFirstB = 0x46;  // in a name, never first
constexpr uint8_t kNameStart = 0x4C;                     // only at a name's start
constexpr uint8_t kContextual = 0x3E;                    // by its neighbours

bool is_letter(uint8_t internal) {
  return (internal >= 0x61 && internal <= 0x7B) || (internal >= 0xE1 && internal <= 0xFB);
}
bool is_digit(uint8_t internal) { return internal >= 0x30 && internal <= 0x39; }
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int IsWordBreak(const char* text, int pos, int length) {
  if (!text || pos < 0 || pos >= length) return 1;
  const uint8_t c = fontin(uint8_t(text[pos]));
  if (c == kNotFirstA || c == kNotFirstB || c == kNameStart) return 0;
  if (c == kContextual) {
    if (pos == length - 1) return 1;
    const bool inName = ascii_letter(text[pos + 1]) && pos != 0 && !ascii_letter(text[pos - 1]) &&
                        !ascii_digit(text[pos - 1]);
    return inName ? 0 : 1;
  }
  if (c < 0x30) return 1;
  if (is_digit(c)) return 0;
  if (is_letter(c)) return pos + 1 < length && fontin(uint8_t(text[pos + 1])) == kNameStart ? 1 : 0;
  return 1;
}

bool IsDelimiter(unsigned char c) {
  const uint8_t internal = fontin(c);
  return !(is_letter(internal) || is_digit(internal) || internal == kNotFirstA || internal == kNotFirstB);
}

}  // namespace zolt
