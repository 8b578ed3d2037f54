// The lookup rules of the help keyword tables.
#include "ide/help/lookup.h"

#include <string>
#include <vector>

#include "host/host_utils.h"
#include "host/translate.h"
#include "ide/help/tables.h"

namespace zolt {

namespace {

constexpr uint8_t kQuadCode = 0x4C;

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The letters of the internal code: A to Z and ∆, the underlined a to z and ⍙.
bool internal_letter(uint8_t c) { return (c >= 0x61 && c <= 0x7B) || (c >= 0xE1 && c <= 0xFB); }

template <size_t N>
std::optional<HelpEntry> find_exact(const std::array<HelpRow, N>& table, std::string_view key) {
  // The comparison is exact, so callers must bring the key into the table's case first. The first
  // matching row wins.
  for (const HelpRow& row : table)
    if (row.key == key) return HelpEntry{row.title, row.page};
  return std::nullopt;
}

}  // namespace

// Looks at the nearest characters that are not blank on both sides of a symbol. In "+/X" the slash
// has a function on its left, in "1 0 /X" a value; in "⎕←5" the quad is assigned and has nothing
// on its left.
SymbolUse SymbolUseAt(std::string_view line, size_t at) {
  SymbolUse use;
  if (at >= line.size()) return use;
  auto glyph = [&](size_t i) { return char32_t(font_to_unicode(uint8_t(line[i]))); };
  auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
  size_t after = at + 1;
  while (after < line.size() && blank(glyph(after))) ++after;
  use.assigned = after < line.size() && glyph(after) == U'←';
  size_t before = at;
  while (before > 0 && blank(glyph(before - 1))) --before;
  // At the start of the line the left side keeps its default, but the assignment found above is
  // still reported.
  if (before == 0) return use;
  const char32_t c = glyph(before - 1);
  // These are the characters, besides letters and digits, that can end a value, such as a closing
  // bracket. A character in neither list, for example "←" or "(", leaves the default.
  static constexpr std::u32string_view kValueEnds = U"_∆⍙¯)]⍬⍺⍵⎕⍞";
  static constexpr std::u32string_view kFunctions = U"+-×÷⌈⌊|⍳?*⍟○!⌹<≤=≥>≠≡∊⍷~∨∧^⍱⍲⍴,⍪⌽⊖⍉↑↓⊂⊃⌷⍋⍒⊤⊥⍕⍎/\\⌿⍀¨.∘";
  // A quote on the left is taken as the end of a character text, which row_for_use tells apart
  // from other values.
  if (c == U'\'') {
    use.left = SymbolUse::Left::kCharacter;
  } else if ((c >= U'0' && c <= U'9') || internal_letter(fontin(uint8_t(line[before - 1]))) ||
             kValueEnds.find(c) != std::u32string_view::npos) {
    use.left = SymbolUse::Left::kValue;
  } else if (kFunctions.find(c) != std::u32string_view::npos) {
    use.left = SymbolUse::Left::kFunction;
  }
  return use;
}

namespace {

// The primitive codes whose rows are an operator's and a function's.
constexpr uint8_t kSlash = 0x2F, kSlashBar = 0x1B, kBackslash = 0x3F, kBackslashBar = 0x1A;
constexpr uint8_t kQuoteQuadCode = 0x1D;

// The row of a symbol's rows (at least one, in table order) that its use
// chooses.
const HelpPrimitiveRow* row_for_use(uint8_t code, const std::vector<const HelpPrimitiveRow*>& rows,
                                    const SymbolUse& use) {
  const bool value = use.left == SymbolUse::Left::kValue || use.left == SymbolUse::Left::kCharacter;
  if (rows.size() == 1) return rows[0];
  // From here on there are at least two rows, so rows[1] exists. The choice rests on the order of
  // the table: for these two codes the second row is for the assigned symbol.
  if (code == kQuadCode || code == kQuoteQuadCode) return use.assigned ? rows[1] : rows[0];
  // "1 0/X" has a value on the left and takes the last row; "+/X" takes the first.
  if (code == kSlash || code == kSlashBar || code == kBackslash || code == kBackslashBar)
    return value ? rows.back() : rows[0];
  // For the remaining symbols the first row is for use without a left value and the second for use
  // with one. A character text on the left takes the third row where there is one.
  if (!value) return rows[0];
  return use.left == SymbolUse::Left::kCharacter && rows.size() > 2 ? rows[2] : rows[1];
}

}  // namespace

std::optional<HelpEntry> GetHelpIndex(std::string_view word, const SymbolUse& use) {
  size_t start = 0;
  while (start < word.size() && word[start] == ' ') start++;
  size_t end = start;
  while (end < word.size() && word[end] != ' ' && end - start < kHelpKeyLength) end++;
  // Only the first word counts, cut at kHelpKeyLength characters including its lead character.
  const std::string w(word.substr(start, end - start));
  std::string u = w;
  for (char& c : u) c = ascii_upper(c);

  // The length test lets a lone ⎕ pass on to the primitives, where its use chooses the row; the
  // same holds for a lone ")" or ":".
  if (w.size() > 1 && uint8_t(w[0]) == fontout(kQuadCode)) {
    const std::string_view rest = std::string_view(w).substr(1);
    // "⎕a" and "⎕A" are looked up in the case they were typed, as two different keys. Other names
    // are raised to capitals: "⎕io" looks for "IO".
    return find_exact(HelpQuads, rest == "a" || rest == "A" ? rest : std::string_view(u).substr(1));
  }
  if (w.size() > 1 && w[0] == ')') return find_exact(HelpSysCmds, std::string_view(u).substr(1));
  if (w.size() > 1 && w[0] == ':') return find_exact(HelpSC, std::string_view(u).substr(1));
  if (w.size() > 1 && w[0] == '\'' && ascii_letter(w[1])) {
    std::string_view name = std::string_view(u).substr(1);
    // The closing quote is optional. The name cannot be empty, because a letter was found right
    // after the opening quote.
    if (name.back() == '\'') name.remove_suffix(1);
    // This table is searched before HelpQwiOther, so its row wins for a name that is in both.
    for (const HelpRow& row : HelpQwi)
      if (equal_nocase(row.key, name)) return HelpEntry{row.title, row.page};
    for (const HelpRow& row : HelpQwiOther)
      if (equal_nocase(row.key, name)) return HelpEntry{row.title, row.page};
    // Nothing found: the primitive step below finds nothing either.
  }
  if (w.size() != 1) return std::nullopt;
  const uint8_t code = fontin(uint8_t(w[0]));
  // A single letter is a name and not a primitive.
  if (internal_letter(code)) return std::nullopt;
  std::vector<const HelpPrimitiveRow*> rows;
  // The rows are collected in table order, which row_for_use depends on.
  for (const HelpPrimitiveRow& row : HelpPrimitives)
    if (row.code == code) rows.push_back(&row);
  if (rows.empty()) return std::nullopt;
  const HelpPrimitiveRow* row = row_for_use(code, rows, use);
  return HelpEntry{row->title, row->page};
}

std::optional<HelpEntry> LookUpHelpWord(std::string_view word) {
  // The word is first tried as it stands. A plain word such as "Form" finds nothing there, having
  // no lead character and more than one letter, so it is tried again below as "'Form" in the two
  // tables for quoted names.
  if (auto entry = GetHelpIndex(word)) return entry;
  size_t start = 0;
  while (start < word.size() && word[start] == ' ') start++;
  // The blanks must go before the quote is added: in "' Form" the word would end right after the
  // quote.
  if (start < word.size() && ascii_letter(word[start])) return GetHelpIndex("'" + std::string(word.substr(start)));
  return std::nullopt;
}

}  // namespace zolt
