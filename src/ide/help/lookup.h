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

// How a primitive symbol is used where it stands, which chooses among the
// rows of a symbol that has several: what ends the text to its left, and
// whether an assignment arrow follows it.
struct SymbolUse {
  enum class Left {
    kNothing,    // the start of the line, a parenthesis or bracket opened, an arrow
    kValue,      // a name, a number, a closing parenthesis or bracket
    kCharacter,  // a quoted text
    kFunction,   // a primitive function or an operator
  };
  Left left = Left::kNothing;
  bool assigned = false;
};

// The use of the symbol at `at` in a line (font code).
SymbolUse SymbolUseAt(std::string_view line, size_t at);

// Leading blanks are skipped and the word ends at the next blank (and after
// 30 characters). "⎕NAME" is looked up among the system names (⎕a and ⎕A
// apart, any other case folded), ")NAME" among the system commands, ":NAME"
// among the control keywords, "'name" or "'name'" among the window-interface
// names without regard to case (HelpQwi, then HelpQwiOther); anything else of one character that is not
// a letter among the primitives. A primitive with several rows answers by
// its use: a function with a value to its left its dyadic row (⍕ with a
// quoted text to its left, format by example), / \ ⌿ ⍀ with a value to
// their left compress or expand (else reduce or scan), ⎕ and ⍞ followed by
// ← output (else input); the first (monadic) row otherwise.
std::optional<HelpEntry> GetHelpIndex(std::string_view word, const SymbolUse& use = {});

// A word as a person names it, with no quote to mark a window-interface
// name: what GetHelpIndex finds for it, else, when it begins with a letter,
// the window-interface name (as a text window retries a selected word).
std::optional<HelpEntry> LookUpHelpWord(std::string_view word);

}  // namespace zolt
