// Building the help index from the help pages: every page's title and the
// words of its text, counted per page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ide/help/index_file.h"

namespace zolt {

// The title of an HTML page (the text of its title element) and the words of
// its body, in order, ASCII letters in lower case. A word is a run of
// letters, digits, "_", "⎕", "∆", "⍙" and accented letters, with inner
// hyphens, led by ")" or ":" when one stands right before it (")load",
// ":if"); every other character that is neither blank nor ASCII punctuation
// (an APL symbol) is a word by itself. Tags, the head, scripts, styles and
// an element of class "nav" are not text; character references are decoded.
struct HelpPageText {
  std::string title;
  std::vector<std::string> words;
};
HelpPageText read_help_page(std::string_view html);

// The index of the pages ("*.htm", by name) in `folder`, each word of a
// page's title counted as many words of its text; the contents page
// "ch.htm" and the index page "help_index.htm" left out (they name every
// page). Throws std::runtime_error when a page cannot be read.
HelpIndexContent build_help_index(const std::string& folder);

}  // namespace zolt
