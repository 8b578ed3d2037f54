// The system's one table between the internal character code and Unicode:
// the terminal session, GUI text, UTF-8 files and ⎕UCS translate through it.
#pragma once

#include <array>
#include <cstdint>

namespace zolt {

// The code point of each internal code; 0 marks a code without a character
// of its own (0, 128, 215, 222, 223, 224, 254).
extern const std::array<uint16_t, 256> _unicode_table;

// The table entry, or 32 (blank) when it is 0.
uint32_t convert_to_unicode(uint8_t code);
// The lowest internal code whose entry is the code point; else one of the
// further code points accepted on the way in; else -1: the character set
// has no such character.
int code_from_unicode(uint32_t cp);
// code_from_unicode, with 81 (?) for a character the set does not have.
uint8_t convert_from_unicode(uint32_t cp);

}  // namespace zolt
