// The system's one table between the internal character code and Unicode:
// the terminal session, GUI text, UTF-8 files and ⎕UCS translate through it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// The internal code of a character typed, pasted or read as a line of the
// session: the set's own character, or another form of an APL symbol the
// set has (∧ for ^, ◊ for ⋄, the Greek α ε ι ρ ω for ⍺ ∊ ⍳ ⍴ ⍵); -1 for
// any other character, which is refused rather than taken for something it
// only resembles (β is no ß, ⍬ no ?).
int code_of_typed(uint32_t cp);
// What a refused character is called: "UNKNOWN CHARACTER U+236C".
std::string unknown_character_text(uint32_t cp);

}  // namespace zolt
