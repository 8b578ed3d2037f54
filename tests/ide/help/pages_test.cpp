// The help pages as built into <build>/share/zolt/help: a page for every row
// of the tables, the index built from them, and a search over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "ide/help/index_file.h"
#include "ide/help/search.h"
#include "ide/help/search_error.h"
#include "ide/help/tables.h"
#include "ide/help/test_support.h"

namespace zolt {
namespace {

const std::filesystem::path kHelp = ZOLT_HELP_DIR;

TEST(HelpPages, EveryRowHasItsPage) {
  auto exists = [](std::string_view page) {
    return std::filesystem::is_regular_file(kHelp / (std::string(page) + ".htm"));
  };
  for (const auto& r : HelpPrimitives) EXPECT_TRUE(exists(r.page)) << r.page;
  for (const auto& r : HelpSC) EXPECT_TRUE(exists(r.page)) << r.key;
  for (const auto& r : HelpSysCmds) EXPECT_TRUE(exists(r.page)) << r.key;
  for (const auto& r : HelpQuads) EXPECT_TRUE(exists(r.page)) << r.key;
  for (const auto& r : HelpQwi) EXPECT_TRUE(exists(r.page)) << r.key;
  for (const auto& r : HelpQwiOther) EXPECT_TRUE(exists(r.page)) << r.key;
  EXPECT_TRUE(exists("ch"));
  EXPECT_TRUE(exists("help_index"));
}

TEST(HelpPages, IndexRoundTripsByteForByte) {
  const std::string bytes = testing_help::read_file(kHelp / std::string(kHelpIndexName));
  ASSERT_FALSE(bytes.empty());
  const HelpIndexFile f = read_help_index((kHelp / std::string(kHelpIndexName)).string());
  const std::vector<uint8_t> again = HelpIndexContent::decode(f).encode();
  EXPECT_EQ(std::string(again.begin(), again.end()), bytes);
  // Every page but the contents and the index pages is indexed, with its title.
  size_t pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(kHelp))
    if (e.path().extension() == ".htm") pages++;
  EXPECT_EQ(f.page_count(), pages - 2);
}

// A word of a page's body finds that page first; words of the navigation
// line are not indexed.
TEST(HelpPages, SearchFindsPagesByTheirWords) {
  const HelpIndexFile f = read_help_index((kHelp / std::string(kHelpIndexName)).string());
  auto first = [&](std::string_view words, bool all) {
    const HelpSearchOutcome o = search_help_index(f, words, all, "");
    return std::string(f.page_file(o.results.front().page));
  };
  EXPECT_EQ(first("quotient", false), "ch_020_020_080.htm");
  EXPECT_EQ(first("⎕fmt", false), "ch_020_070_315.htm");
  EXPECT_EQ(first(")load", false), "ch_020_060_160.htm");
  EXPECT_EQ(first("'button'", false), "ch_030_020_040.htm");
  const HelpSearchOutcome o = search_help_index(f, "index", false, "");
  EXPECT_LT(o.results.size(), f.page_count() / 4);
}

// Searching for a window-interface name lists its own page (the page of a
// row with that key) before every page that only uses the name: a page
// listed before it must be about the same word, having it in its title (as
// )CLEAR, ⎕WE Wait for window events and the guides do). A stop word (the
// APL object, the contents property) is never searched for.
TEST(HelpPages, SearchFindsEveryWindowInterfaceName) {
  const HelpIndexFile f = read_help_index((kHelp / std::string(kHelpIndexName)).string());
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // The words of a title: runs of ASCII letters, digits and underscores.
  auto title_words = [&](std::string_view title) {
    std::set<std::string> words;
    std::string w;
    for (char c : lower(title) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        w += c;
      } else if (!w.empty()) {
        words.insert(w);
        w.clear();
      }
    }
    return words;
  };
  std::multimap<std::string, std::string> pages;  // key in lower case, page file
  for (const auto& r : HelpQwi) pages.emplace(lower(r.key), std::string(r.page) + ".htm");
  for (const auto& r : HelpQwiOther) pages.emplace(lower(r.key), std::string(r.page) + ".htm");
  for (auto it = pages.begin(); it != pages.end(); it = pages.upper_bound(it->first)) {
    const std::string& key = it->first;
    if (help_stop_word(key)) continue;
    HelpSearchOutcome o;
    try {
      o = search_help_index(f, key, false, "");
    } catch (const SearchError&) {
      ADD_FAILURE() << key << " finds nothing";
      continue;
    }
    auto [from, to] = pages.equal_range(key);
    auto own = [&](std::string_view file) {
      return std::any_of(from, to, [&](const auto& p) { return p.second == file; });
    };
    bool found = false;
    for (const HelpSearchResult& r : o.results) {
      if (own(f.page_file(r.page))) {
        found = true;
        break;
      }
      EXPECT_TRUE(title_words(f.page_title(r.page)).count(key))
          << key << ": " << f.page_file(r.page) << " (" << f.page_title(r.page) << ") comes before its own page";
    }
    EXPECT_TRUE(found) << key << " does not find its own page";
  }
}

}  // namespace
}  // namespace zolt
