// The HTML page that lists the results of a help search, every text in it
// HTML-escaped.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "ide/help/index_file.h"
#include "ide/help/search.h"

namespace zolt {

// `text` with "<", ">", "&" and the double quote written as entities, so
// that it stands as text in an element or inside a quoted attribute.
std::string html_escaped(std::string_view text);
// Writes html_escaped(text) to `stream`.
void fprintf_escaped(std::FILE* stream, std::string_view text);

// Writes the result page: the words searched for (and the excluded ones when
// any were used), the count of matches and one link per result in ranked
// order, to the page's file in the help folder whose URL is `folder_url`,
// with the page's title and score. `words` and `exclude` are the texts as
// typed (UTF-8). ESearchInvalid when a result's page breaks the index rules.
void write_result_page(std::FILE* stream, const HelpIndexFile& index, const HelpSearchOutcome& outcome,
                       std::string_view words, bool all, std::string_view exclude, std::string_view folder_url);

}  // namespace zolt
