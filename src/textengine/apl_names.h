// Which characters of font-coded text belong to an APL name: the one rule
// behind a double click on a name, the word at the caret and the context
// actions on it. Classes are decided on the internal code of a character
// (through the charset in use), except where the rule looks at the bytes
// themselves.
#pragma once

#include <cstdint>

namespace zolt {

// 1 when the character at pos ends or separates names, 0 when it belongs to
// a name.
int IsWordBreak(const char* text, int pos, int length);
// True when the font-coded character is not a name character (not a letter
// of either set, a digit, or one of the two characters that may not begin a
// name).
bool IsDelimiter(unsigned char c);

}  // namespace zolt
