// The lookup rules of the help keyword tables.
#include "ide/help/lookup.h"

#include <string>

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
  for (const HelpRow& row : table)
    if (row.key == key) return HelpEntry{row.title, row.page};
  return std::nullopt;
}

}  // namespace

std::optional<HelpEntry> GetHelpIndex(std::string_view word) {
  size_t start = 0;
  while (start < word.size() && word[start] == ' ') start++;
  size_t end = start;
  while (end < word.size() && word[end] != ' ' && end - start < kHelpKeyLength) end++;
  const std::string w(word.substr(start, end - start));
  std::string u = w;
  for (char& c : u) c = ascii_upper(c);

  if (w.size() > 1 && uint8_t(w[0]) == fontout(kQuadCode)) {
    const std::string_view rest = std::string_view(w).substr(1);
    return find_exact(HelpQuads, rest == "a" || rest == "A" ? rest : std::string_view(u).substr(1));
  }
  if (w.size() > 1 && w[0] == ')') return find_exact(HelpSysCmds, std::string_view(u).substr(1));
  if (w.size() > 1 && w[0] == ':') return find_exact(HelpSC, std::string_view(u).substr(1));
  if (w.size() > 1 && w[0] == '\'' && ascii_letter(w[1])) {
    std::string_view name = std::string_view(u).substr(1);
    if (name.back() == '\'') name.remove_suffix(1);
    for (const HelpRow& row : HelpQwi)
      if (equal_nocase(row.key, name)) return HelpEntry{row.title, row.page};
    // Nothing found: the primitive step below finds nothing either.
  }
  if (w.size() != 1) return std::nullopt;
  const uint8_t code = fontin(uint8_t(w[0]));
  if (internal_letter(code)) return std::nullopt;
  for (const HelpPrimitiveRow& row : HelpPrimitives)
    if (row.code == code) return HelpEntry{row.title, row.page};
  return std::nullopt;
}

}  // namespace zolt
