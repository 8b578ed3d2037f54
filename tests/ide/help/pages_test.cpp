// The help pages as built into <build>/share/zolt/help: a page for every row
// of the tables, the index built from them, and a search over it.
#include <gtest/gtest.h>

#include "ide/help/index_file.h"
#include "ide/help/search.h"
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

}  // namespace
}  // namespace zolt
