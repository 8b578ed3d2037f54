// Text of the engine as the platform shows it: bytes in the font code of the
// APL font turned into UTF-8 through the system's one font-code-to-Unicode
// table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

// Appends the UTF-8 form of font-code text to out.
void AppendFontCodeUTF8(std::string_view fontText, std::string& out);
inline std::string FontCodeUTF8(std::string_view fontText) {
  std::string out;
  AppendFontCodeUTF8(fontText, out);
  return out;
}
// The UTF-8 form of one font-code character.
std::string_view FontCharUTF8(uint8_t c);

// The font code of a Unicode character, through the same table (a character
// the set lacks becomes "?").
uint8_t FontCharOfUnicode(char32_t c);
// The font code of a character typed or pasted, through the same table; -1
// for one the set refuses (code_of_typed).
int TypedFontChar(char32_t c);
// Text typed or pasted (code points) in the font code: its line ends (CR,
// LF, CR LF) as CR, the characters the set refuses left out, the first of
// them in `refused` (0 for none).
std::string TypedFontText(std::u32string_view text, char32_t& refused);

// Makes the clipboard convert its text between the font code and Unicode
// through this table.
void UseFontCodeOnClipboard();

// The bullet of a bulleted paragraph.
inline constexpr std::string_view kBulletUTF8 = "\u2022";

}  // namespace zolt
