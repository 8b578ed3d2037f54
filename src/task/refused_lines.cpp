// The reports of input lines that are not run.
#include "task/refused_lines.h"

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

// Replaces one character with one, so positions in the text still match indexes in `chars`, which
// the caret of unknown_character_report counts on.
std::string refused_line_text(std::u32string_view chars, char32_t outside_as) {
  std::string text;
  for (char32_t c : chars) append_utf8(text, outside_as != 0 && code_of_typed(uint32_t(c)) < 0 ? outside_as : c);
  return text;
}

// Cuts by characters before encoding, so no UTF-8 sequence is split: 60 characters come back
// whole, 61 as 60 and the dots.
std::string refused_line_start(std::u32string_view chars, char32_t outside_as) {
  if (chars.size() <= kShownLineStart) return refused_line_text(chars, outside_as);
  return refused_line_text(chars.substr(0, kShownLineStart), outside_as) + "...";
}

// `bad` must be below chars.size(), as the index is unchecked. With `prompt_columns` 6 and `bad`
// 2, eight blanks precede the caret.
std::string unknown_character_report(std::u32string_view chars, std::size_t bad, std::string_view prompt,
                                     std::size_t prompt_columns, char32_t outside_as) {
  return unknown_character_text(uint32_t(chars[bad])) + "\n" + std::string(prompt) + refused_line_text(chars, outside_as) +
         "\n" + std::string(prompt_columns + bad, ' ') + "^\n";
}

std::string too_long_line_report(std::size_t max_chars) {
  return "LINE TOO LONG: MORE THAN " + std::to_string(max_chars) + " CHARACTERS\n";
}

}  // namespace zolt
