// Tokens, scoring, exclusion and ranking of the help search.
#include "ide/help/search.h"

#include <algorithm>
#include <array>

#include "ide/help/search_error.h"

namespace zolt {

namespace {

// Tokens are compared with these after lower-casing, so an entry with a capital would never match.
constexpr std::array<std::string_view, 19> kStopWords = {
    "apl", "zolt", "help", "contents", "the", "of", "a", "and", "to", "an",
    "you", "be", "with", "it", "as", "by", "on", "in", "is",
};

// A letter, as the index's words are compared: a to z (and "{"), and the
// bytes 0xE1 to 0xFB.
bool letter(uint8_t c) { return (c >= 0x61 && c <= 0x7B) || (c >= 0xE1 && c <= 0xFB); }
bool digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool separator(char c) { return c == ' ' || c == '\t'; }

// Marks the pages of every index word that `token` begins or begins an
// inner word of.
void flag_pages(const HelpIndexFile& index, std::string_view token, std::vector<bool>& flagged) {
  for (uint32_t i = 0; i < index.word_count(); i++) {
    const HelpIndexFile::Word w = index.word(i);
    const size_t at = w.text.find(token);
    if (at == std::string_view::npos) continue;
    if (at > 0) {
      const uint8_t before = uint8_t(w.text[at - 1]);
      // The token must start at a word boundary: "tab" flags the pages of "cross-tab" but not
      // those of "stable".
      if (letter(before) || digit(before)) continue;
    }
    // The entries are checked before they are read, and each page number before it is used as a
    // subscript, because the vector does no bounds check of its own.
    index.check_entries(w);
    for (uint32_t k = 0; k < w.entries; k++) {
      const HelpIndexFile::Occurrence o = index.occurrence(w, k);
      index.check_page(o.page);
      flagged[o.page] = true;
    }
  }
}

}  // namespace

bool help_stop_word(std::string_view token) {
  return std::find(kStopWords.begin(), kStopWords.end(), token) != kStopWords.end();
}

// Lower-casing and trimming come before the stop word test, so "(The)," is reduced to "the" and
// dropped. Repeated words are kept, and each repeat adds to the score again.
std::vector<std::string> help_search_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) i++;
    // Blanks at the end of the text leave an empty token here, which is dropped below.
    size_t end = i;
    while (end < text.size() && !separator(text[end])) end++;
    std::string token(text.substr(i, end - i));
    i = end;
    for (char& c : token)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Stopping at one character keeps a search for a lone punctuation mark such as ":" possible.
    while (token.size() > 1 && std::string_view(",.:')").find(token.back()) != std::string_view::npos)
      token.pop_back();
    size_t skip = 0;
    while (token.size() - skip > 1 && std::string_view(",'(").find(token[skip]) != std::string_view::npos) skip++;
    token.erase(0, skip);
    if (token.empty() || help_stop_word(token)) continue;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// For the token "sort", the word "sort" gives 4, "sorting" 3, "re-sort" 2 and "resort" 1. A token
// that begins with a digit or symbol gets 1 wherever it is found past the start.
int help_match_weight(std::string_view word, std::string_view token) {
  const size_t at = word.find(token);
  if (at == std::string_view::npos) return 0;
  if (at == 0) return word.size() == token.size() ? 4 : 3;
  const uint8_t before = uint8_t(word[at - 1]);
  if (letter(uint8_t(token[0])) && !letter(before) && !digit(before)) return 2;
  return 1;
}

HelpSearchOutcome search_help_index(const HelpIndexFile& index, std::string_view words, bool all,
                                    std::string_view exclude) {
  const uint32_t pages = index.page_count();
  HelpSearchOutcome out;
  std::vector<int64_t> total(pages, 0), score(pages);
  const std::vector<std::string> tokens = help_search_tokens(words);
  for (size_t t = 0; t < tokens.size(); t++) {
    // Scores are gathered afresh for each token, so that all-words mode can tell which pages this
    // token missed.
    std::fill(score.begin(), score.end(), 0);
    for (uint32_t i = 0; i < index.word_count(); i++) {
      const HelpIndexFile::Word w = index.word(i);
      const int weight = help_match_weight(w.text, tokens[t]);
      if (weight == 0) continue;
      index.check_entries(w);
      for (uint32_t k = 0; k < w.entries; k++) {
        const HelpIndexFile::Occurrence o = index.occurrence(w, k);
        index.check_page(o.page);
        // A word that occurs 5 times on a page and matches with weight 3 adds 15. The count is
        // widened before the multiplication.
        score[o.page] += int64_t(o.count) * weight;
      }
    }
    // In all-words mode a total of zero means the page has missed a token, and it stays zero:
    // scores of 4 and 3 give 7, but 4, 0 and 3 give 0. The first token has to set the total, as
    // there is nothing yet to test.
    for (uint32_t p = 0; p < pages; p++) {
      if (!all)
        total[p] += score[p];
      else if (t == 0)
        total[p] = score[p];
      else
        total[p] = score[p] == 0 ? 0 : total[p] > 0 ? total[p] + score[p] : 0;
    }
  }
  out.word_tokens = tokens.size();

  const std::vector<std::string> excluded = help_search_tokens(exclude);
  std::vector<bool> flagged(pages);
  // Exclusion runs after the scoring is complete, so a zeroed total cannot be raised again.
  for (const std::string& token : excluded) {
    std::fill(flagged.begin(), flagged.end(), false);
    flag_pages(index, token, flagged);
    for (uint32_t p = 0; p < pages; p++)
      if (flagged[p]) total[p] = 0;
  }
  out.exclude_tokens = excluded.size();

  // Pages are added in ascending order, which the stable sort keeps among equal scores.
  for (uint32_t p = 0; p < pages; p++)
    if (total[p] > 0) out.results.push_back({p, total[p]});
  // This also covers a search with no tokens left and one whose matching pages were all excluded.
  if (out.results.empty()) throw SearchError{ESearchNoMatches, {}};
  std::stable_sort(out.results.begin(), out.results.end(),
                   [](const HelpSearchResult& a, const HelpSearchResult& b) { return a.score > b.score; });
  return out;
}

}  // namespace zolt
