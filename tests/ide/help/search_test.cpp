// The help search: tokens, match weights, the two modes, exclusion and
// ranking; the index file's rules, its round trip and a bounded fuzz loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "ide/help/index_file.h"
#include "ide/help/search.h"
#include "ide/help/search_error.h"
#include "ide/help/test_support.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

using Content = HelpIndexContent;

// Pages 0 to 3 and the words they hold, with counts.
Content fixture() {
  Content c;
  c.pages = {{"p0.htm", "Printing"}, {"p1.htm", "Blueprints"}, {"p2.htm", "Auto & <print>"}, {"p3.htm", "Other"}};
  c.words = {
      {"auto-print", {{2, 1}}},
      {"blueprint", {{1, 2}}},
      {"file", {{0, 1}, {3, 5}}},
      {"print", {{0, 3}, {2, 1}}},
      {"printer", {{0, 1}, {3, 1}}},
      {"zzz", {{3, 2}}},
  };
  return c;
}

HelpIndexFile fixture_file() {
  const std::vector<uint8_t> bytes = fixture().encode();
  return parse_help_index(bytes);
}

std::vector<std::pair<uint32_t, int64_t>> ranked(const HelpSearchOutcome& o) {
  std::vector<std::pair<uint32_t, int64_t>> r;
  for (const auto& x : o.results) r.push_back({x.page, x.score});
  return r;
}

SearchErrorClass error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SearchError& e) {
    return e.kind;
  }
  return ESearchUnexpected;
}

TEST(HelpSearch, AnIndexThatIsNotARegularFileIsNotOpened) {
  // A FIFO in the index's place would hold the open for ever, /dev/zero
  // the reading (a child tries each).
  test::TempDir dir;
  const std::string fifo = dir.file("zolt_help.idx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()})
    EXPECT_EQ(test::run_bounded([&] { return error_of([&] { read_help_index(path); }) == ESearchOpenIndexErr ? 0 : 1; }),
              0)
        << path;
}

TEST(HelpSearch, Tokens) {
  using V = std::vector<std::string>;
  EXPECT_EQ(help_search_tokens("Print, (print) PRINT. 'x' ."), (V{"print", "print", "print", "x", "."}));
  EXPECT_EQ(help_search_tokens("  the\tof A and  "), V{});
  EXPECT_EQ(help_search_tokens(",,,"), V{","});
  EXPECT_EQ(help_search_tokens("(('"), V{"("});
  EXPECT_EQ(help_search_tokens("⎕FMT )LOAD"), (V{"⎕fmt", ")load"}));
  EXPECT_TRUE(help_stop_word("zolt"));
  EXPECT_FALSE(help_stop_word("print"));
}

TEST(HelpSearch, Weights) {
  EXPECT_EQ(help_match_weight("print", "print"), 4);
  EXPECT_EQ(help_match_weight("printer", "print"), 3);
  EXPECT_EQ(help_match_weight("auto-print", "print"), 2);
  EXPECT_EQ(help_match_weight("blueprint", "print"), 1);
  EXPECT_EQ(help_match_weight("file", "print"), 0);
  // Only the first occurrence counts; a token not led by a letter never
  // weighs 2.
  EXPECT_EQ(help_match_weight("xprint-print", "print"), 1);
  EXPECT_EQ(help_match_weight("a-1", "1"), 1);
  EXPECT_EQ(help_match_weight("9print", "print"), 1);
}

TEST(HelpSearch, AnyAndAllWords) {
  const HelpIndexFile f = fixture_file();
  // print: p0 3×4 + 1×3 = 15, p2 1×4 + 1×2 (auto-print) = 6, p1 2×1 = 2, p3 1×3 = 3.
  HelpSearchOutcome o = search_help_index(f, "print", false, "");
  EXPECT_EQ(ranked(o), (std::vector<std::pair<uint32_t, int64_t>>{{0, 15}, {2, 6}, {3, 3}, {1, 2}}));
  EXPECT_EQ(o.word_tokens, 1u);
  // Any word: the scores add up; all words: a page lacking one scores 0.
  o = search_help_index(f, "print zzz", false, "");
  EXPECT_EQ(ranked(o), (std::vector<std::pair<uint32_t, int64_t>>{{0, 15}, {3, 11}, {2, 6}, {1, 2}}));
  o = search_help_index(f, "print zzz", true, "");
  EXPECT_EQ(ranked(o), (std::vector<std::pair<uint32_t, int64_t>>{{3, 11}}));
  // A page once at 0 stays at 0 even when a later word is on it.
  EXPECT_EQ(error_of([&] { search_help_index(f, "zzz blueprint print", true, ""); }), ESearchNoMatches);
  // Stop words and blanks alone find nothing.
  EXPECT_EQ(error_of([&] { search_help_index(f, "the", false, ""); }), ESearchNoMatches);
  EXPECT_EQ(error_of([&] { search_help_index(f, "   ", false, ""); }), ESearchNoMatches);
  EXPECT_EQ(error_of([&] { search_help_index(f, "nothing", false, ""); }), ESearchNoMatches);
  // Punctuation around a word does not change it.
  EXPECT_EQ(ranked(search_help_index(f, "(print),", false, "")), ranked(search_help_index(f, "PRINT", false, "")));
}

TEST(HelpSearch, Excluding) {
  const HelpIndexFile f = fixture_file();
  // "print" begins print and printer and an inner word of auto-print: pages
  // 0, 2 and 3 go; inside blueprint it removes nothing.
  HelpSearchOutcome o = search_help_index(f, "print", false, "print");
  EXPECT_EQ(ranked(o), (std::vector<std::pair<uint32_t, int64_t>>{{1, 2}}));
  EXPECT_EQ(o.exclude_tokens, 1u);
  o = search_help_index(f, "print", false, "zzz the");
  EXPECT_EQ(ranked(o), (std::vector<std::pair<uint32_t, int64_t>>{{0, 15}, {2, 6}, {1, 2}}));
  EXPECT_EQ(o.exclude_tokens, 1u);
  EXPECT_EQ(search_help_index(f, "print", false, "the of").exclude_tokens, 0u);
  EXPECT_EQ(error_of([&] { search_help_index(f, "print", false, "file print blue"); }), ESearchNoMatches);
}

TEST(HelpIndexFile, RoundTripAndDecode) {
  const std::vector<uint8_t> bytes = fixture().encode();
  const HelpIndexFile f = parse_help_index(bytes);
  EXPECT_EQ(f.page_count(), 4u);
  EXPECT_EQ(f.word_count(), 6u);
  EXPECT_EQ(f.page_file(2), "p2.htm");
  EXPECT_EQ(f.page_title(2), "Auto & <print>");
  EXPECT_EQ(Content::decode(f).encode(), bytes);
  // The first section: its length, big-endian, then the file names.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)), (std::vector<uint8_t>{0, 0, 0, 28, 'p', '0', '.', 'h'}));
}

// Builds an index file from its sections' bytes.
std::vector<uint8_t> file_of(const std::array<std::vector<uint8_t>, 7>& s) {
  std::vector<uint8_t> out;
  for (const auto& sec : s) {
    const uint32_t n = uint32_t(sec.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
    out.insert(out.end(), sec.begin(), sec.end());
  }
  return out;
}

TEST(HelpIndexFile, BrokenRules) {
  const HelpIndexFile good = fixture_file();
  auto with = [&](int s, std::vector<uint8_t> data) {
    auto sections = good.section;
    sections[size_t(s)] = std::move(data);
    return file_of(sections);
  };
  auto parse_error = [](const std::vector<uint8_t>& b) { return error_of([&] { parse_help_index(b); }); };
  auto search_error = [](const std::vector<uint8_t>& b) {
    return error_of([&] { search_help_index(parse_help_index(b), "print", false, ""); });
  };
  EXPECT_EQ(parse_error({}), ESearchReadErr);
  const std::vector<uint8_t> whole = file_of(good.section);
  EXPECT_EQ(parse_error(std::vector<uint8_t>(whole.begin(), whole.end() - 1)), ESearchReadErr);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kFilePool, {})), ESearchInvalid);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kOccurrences, {})), ESearchInvalid);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kFileOffsets, {0, 0, 0})), ESearchInvalid);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kTitleOffsets, {0, 0, 0, 0})), ESearchInvalid);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kWordTable, std::vector<uint8_t>(13))), ESearchInvalid);
  EXPECT_EQ(parse_error(with(HelpIndexFile::kWordPool, std::vector<uint8_t>(kHelpSectionLimit + 1))), ESearchInvalid);
  // A length beyond the limit is refused before anything is allocated.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(parse_error(huge), ESearchInvalid);

  // Rules checked where the data are used: a word offset past its pool, an
  // entry list past the occurrences, a page number past N.
  auto table = good.section[HelpIndexFile::kWordTable];
  auto set32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; i++) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
  };
  auto t = table;
  set32(t, 0, uint32_t(good.section[HelpIndexFile::kWordPool].size()));
  EXPECT_EQ(search_error(with(HelpIndexFile::kWordTable, t)), ESearchInvalid);
  t = table;
  set32(t, 12 * 3 + 4, 100);  // "print" with 100 entries
  EXPECT_EQ(search_error(with(HelpIndexFile::kWordTable, t)), ESearchInvalid);
  auto occ = good.section[HelpIndexFile::kOccurrences];
  occ[occ.size() - 4] = 0x00;
  occ[occ.size() - 3] = 0x09;  // the last entry's page: 9
  EXPECT_EQ(error_of([&] { search_help_index(parse_help_index(with(HelpIndexFile::kOccurrences, occ)), "zzz", false, ""); }),
            ESearchInvalid);
  // A word whose entries end exactly at the end of the table is valid.
  EXPECT_EQ(ranked(search_help_index(good, "zzz", false, "")), (std::vector<std::pair<uint32_t, int64_t>>{{3, 8}}));
  // The pools' last bytes count as zeros whatever the file holds.
  auto pool = good.section[HelpIndexFile::kTitlePool];
  ASSERT_FALSE(pool.empty());
  pool[pool.size() - 1] = 'X';
  EXPECT_EQ(parse_help_index(with(HelpIndexFile::kTitlePool, pool)).page_title(3), "Other");
}

// Random damage to a valid index never does more than raise a search error.
TEST(HelpIndexFile, FuzzedFilesFailCleanly) {
  const std::vector<uint8_t> good = fixture().encode();
  std::mt19937 rng(57);
  for (int round = 0; round < 3000; round++) {
    std::vector<uint8_t> b = good;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; e++) {
      switch (rng() % 3) {
        case 0: b[rng() % b.size()] = uint8_t(rng()); break;
        case 1: b.resize(rng() % (b.size() + 1)); break;
        default: b.insert(b.begin() + long(rng() % (b.size() + 1)), uint8_t(rng())); break;
      }
      if (b.empty()) break;
    }
    try {
      const HelpIndexFile f = parse_help_index(b);
      for (uint32_t p = 0; p < f.page_count() && p < 8; p++) {
        try {
          (void)f.page_file(p);
          (void)f.page_title(p);
        } catch (const SearchError&) {
        }
      }
      search_help_index(f, round % 2 ? "print zzz" : "file", round % 3 == 0, round % 5 ? "" : "auto");
    } catch (const SearchError&) {
    }
  }
}

}  // namespace
}  // namespace zolt
