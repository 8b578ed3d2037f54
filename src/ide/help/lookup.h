// Looking a word up in the help keyword tables: the word as typed or taken
// from a text window (in the font code) gives the title and page of the row
// it names.
#pragma once

#include <optional>
#include <string_view>

namespace zolt {

// A row found: its title and page name, in static storage for the life of
// the process.
struct HelpEntry {
  std::string_view title;
  std::string_view page;
};

// The longest key a lookup takes from the word.
inline constexpr size_t kHelpKeyLength = 30;

// Leading blanks are skipped and the word ends at the next blank (and after
// 30 characters). "⎕NAME" is looked up among the system names (⎕a and ⎕A
// apart, any other case folded), ")NAME" among the system commands, ":NAME"
// among the control keywords, "'name" or "'name'" among the window-interface
// names without regard to case; anything else of one character that is not
// a letter among the primitives, whose first (monadic) row answers.
std::optional<HelpEntry> GetHelpIndex(std::string_view word);

}  // namespace zolt
