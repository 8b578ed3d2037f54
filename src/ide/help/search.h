// The help full-text search: the words to find and the words to leave out
// are cut into tokens, every page of the index is scored by how well its
// words match, and the pages that score are ranked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/help/index_file.h"

namespace zolt {

// The 19 words never searched for.
bool help_stop_word(std::string_view token);

// The tokens of a text: runs between blanks and tabs, ASCII letters in lower
// case, trailing , . : ' ) and leading , ' ( removed (never the token's last
// remaining character), stop words and empty tokens dropped.
std::vector<std::string> help_search_tokens(std::string_view text);

// How an index word matches a search token: 4 the word itself, 3 the word
// begins with it, 2 it begins an inner word (after a character that is
// neither a letter nor a digit, the token beginning with a letter), 1
// anywhere else, 0 nowhere. Only the first occurrence counts.
int help_match_weight(std::string_view word, std::string_view token);

struct HelpSearchResult {
  uint32_t page;
  int64_t score;
};

struct HelpSearchOutcome {
  std::vector<HelpSearchResult> results;  // best first; equal scores in page order
  size_t word_tokens = 0;                 // tokens searched for
  size_t exclude_tokens = 0;              // tokens whose pages were left out
};

// Searches the index for the words (UTF-8), a page needing every token in
// all-words mode or any of them otherwise, and drops the pages of every
// index word that the exclude tokens begin or begin an inner word of.
// Throws SearchError: ESearchNoMatches when no page scores, ESearchInvalid
// when an entry breaks the index's rules.
HelpSearchOutcome search_help_index(const HelpIndexFile& index, std::string_view words, bool all,
                                    std::string_view exclude);

}  // namespace zolt
