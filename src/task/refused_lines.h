// The reports of an input line that is not run, the same in the terminal
// session and the environment's session window: a line holding a character
// outside the character set (it would run as another symbol), and a line
// longer than an input line holds. Texts in UTF-8, each line ending LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt {

// The characters of a line too long to show whole that are shown: its
// first ones, then "...".
inline constexpr std::size_t kShownLineStart = 60;

// A line's characters in UTF-8, each one outside the set shown as
// `outside_as` (0: as written).
std::string refused_line_text(std::u32string_view chars, char32_t outside_as = 0);

// The start of a line too long to show whole: its first kShownLineStart
// characters and "..." (the whole line when it is no longer).
std::string refused_line_start(std::u32string_view chars, char32_t outside_as = 0);

// The report of a line refused for its character at `bad`, one outside the
// set: the character named, then the line as typed after the prompt (UTF-8,
// `prompt_columns` wide) with a caret under the character.
std::string unknown_character_report(std::u32string_view chars, std::size_t bad, std::string_view prompt,
                                     std::size_t prompt_columns, char32_t outside_as = 0);

// The report of a line of more than `max_chars` characters.
std::string too_long_line_report(std::size_t max_chars);

}  // namespace zolt
