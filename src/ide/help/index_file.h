// The help index file "zolt_help.idx": seven sections, each a 32-bit length
// and its bytes, all numbers unsigned and big-endian.
//   1 page-file pool    zero-terminated file names of the pages
//   2 page-file offsets 32-bit offsets into 1, one per page (N = length / 4)
//   3 page-title pool   zero-terminated page titles
//   4 page-title offsets 32-bit offsets into 3, exactly 4 N bytes
//   5 word pool         zero-terminated indexed words, in lower case
//   6 occurrences       16-bit page number and 16-bit count
//   7 word table        32-bit word offset into 5, 32-bit entry count,
//                       32-bit byte offset of the first entry in 6
// Each section is 1 to 1048576 bytes; 2 and 6 a multiple of 4, 7 of 12.
// The rules on offsets, entry lists and page numbers are checked where the
// data are used. Texts are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

inline constexpr std::string_view kHelpIndexName = "zolt_help.idx";
inline constexpr uint32_t kHelpSectionLimit = 1048576;

// The file's seven sections as read, each pool's last byte set to zero.
// Accessors throw SearchError{ESearchInvalid} when a rule is broken.
class HelpIndexFile {
 public:
  enum Section { kFilePool, kFileOffsets, kTitlePool, kTitleOffsets, kWordPool, kOccurrences, kWordTable };

  std::array<std::vector<uint8_t>, 7> section;

  uint32_t page_count() const { return uint32_t(section[kFileOffsets].size() / 4); }
  uint32_t word_count() const { return uint32_t(section[kWordTable].size() / 12); }
  std::string_view page_file(uint32_t page) const;
  std::string_view page_title(uint32_t page) const;

  struct Word {
    std::string_view text;
    uint32_t entries;  // count
    uint32_t first;    // byte offset in section 6
  };
  Word word(uint32_t i) const;
  // Entry k of a word whose entries were checked with `check_entries`.
  struct Occurrence {
    uint16_t page;
    uint16_t count;
  };
  void check_entries(const Word& w) const;
  Occurrence occurrence(const Word& w, uint32_t k) const;
  // A page number from an entry, checked against N.
  void check_page(uint16_t page) const;
};

// Reads the index file whole. Throws SearchError: ESearchOpenIndexErr with
// the path when it cannot be opened, ESearchReadErr on a short read,
// ESearchInvalid for a length outside its section's rule, ESearchMemErr when
// memory runs out.
HelpIndexFile read_help_index(const std::string& path);
// The same from bytes in memory (a short text is a short read).
HelpIndexFile parse_help_index(std::span<const uint8_t> bytes);

// An index as pages and words, as the index builder makes it.
struct HelpIndexContent {
  struct Page {
    std::string file, title;
  };
  struct Occurrence {
    uint16_t page, count;
  };
  struct Word {
    std::string text;
    std::vector<Occurrence> entries;
  };
  std::vector<Page> pages;
  std::vector<Word> words;

  // The file's bytes: pools in page and word order, each text once, the
  // entries of each word one after another in word order. Throws
  // std::length_error when a section would leave its limits.
  std::vector<uint8_t> encode() const;
  // Every page and word of a file, all rules checked (SearchError).
  static HelpIndexContent decode(const HelpIndexFile& file);
};

}  // namespace zolt
