// Reading, checking and writing the help index file.
#include "ide/help/index_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "host/regular_file.h"
#include "ide/help/search_error.h"

namespace zolt {

namespace {

// Each byte is widened to unsigned before the shift; as a signed int, a first byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

[[noreturn]] void invalid() { throw SearchError{ESearchInvalid, {}}; }

// Whether a section's length keeps its rule; `pages` is N for section 4.
bool length_ok(int s, uint32_t length, uint32_t pages) {
  // The title offsets must match the page count exactly, so they need no limit of their own: N
  // comes from section 2, which is itself limited. The product is taken in 64 bits so that it
  // cannot wrap.
  if (s == HelpIndexFile::kTitleOffsets) return length == 4 * uint64_t(pages);
  // Refusing a length of zero also guarantees that each pool has a last byte for read_sections to
  // set.
  if (length < 1 || length > kHelpSectionLimit) return false;
  if (s == HelpIndexFile::kFileOffsets || s == HelpIndexFile::kOccurrences) return length % 4 == 0;
  if (s == HelpIndexFile::kWordTable) return length % 12 == 0;
  return true;
}

bool is_pool(int s) {
  return s == HelpIndexFile::kFilePool || s == HelpIndexFile::kTitlePool || s == HelpIndexFile::kWordPool;
}

// Reads the sections through `read(buffer, n)`, which answers the bytes it
// could read.
template <typename Read>
HelpIndexFile read_sections(Read read) {
  // The sections are read in file order, which matters for the fourth: its length is checked
  // against the page count, known only once the second is in place. Whatever follows the seventh
  // section is not read.
  HelpIndexFile f;
  try {
    for (int s = 0; s < 7; s++) {
      uint8_t head[4];
      if (read(head, 4) != 4) throw SearchError{ESearchReadErr, {}};
      const uint32_t length = be32(head);
      // The length is checked before memory is taken for it, so a damaged length cannot ask for
      // more than 1048576 bytes.
      if (!length_ok(s, length, f.page_count())) invalid();
      std::vector<uint8_t>& data = f.section[size_t(s)];
      data.resize(length);
      if (read(data.data(), length) != length) throw SearchError{ESearchReadErr, {}};
      // With a zero as the last byte, strlen in pool_text stops inside the pool from whatever
      // offset it starts, even if the file's last text is not terminated.
      if (is_pool(s)) data.back() = 0;
    }
  } catch (const std::bad_alloc&) {
    throw SearchError{ESearchMemErr, {}};
  }
  return f;
}

// The zero-terminated text at `offset` of a pool (its last byte is zero).
std::string_view pool_text(const std::vector<uint8_t>& pool, uint32_t offset) {
  if (offset >= pool.size()) invalid();
  const char* p = reinterpret_cast<const char*>(pool.data()) + offset;
  return std::string_view(p, std::strlen(p));
}

}  // namespace

std::string_view HelpIndexFile::page_file(uint32_t page) const {
  if (page >= page_count()) invalid();
  return pool_text(section[kFilePool], be32(section[kFileOffsets].data() + 4 * page));
}

std::string_view HelpIndexFile::page_title(uint32_t page) const {
  if (page >= page_count()) invalid();
  // The page test covers this table too, because its length was checked to be exactly 4 bytes per
  // page.
  return pool_text(section[kTitlePool], be32(section[kTitleOffsets].data() + 4 * page));
}

// The index is not checked: the caller must keep it below word_count(). The text offset is checked
// by pool_text, but the entries are not until check_entries is called. The text is a view into
// this object's pool.
HelpIndexFile::Word HelpIndexFile::word(uint32_t i) const {
  const uint8_t* row = section[kWordTable].data() + 12 * size_t(i);
  return {pool_text(section[kWordPool], be32(row)), be32(row + 4), be32(row + 8)};
}

void HelpIndexFile::check_entries(const Word& w) const {
  // The sum is made in 64 bits: an entry count of 0x40000000 times 4 would wrap to 0 in 32 bits
  // and pass.
  if (uint64_t(w.first) + 4 * uint64_t(w.entries) > section[kOccurrences].size()) invalid();
}

HelpIndexFile::Occurrence HelpIndexFile::occurrence(const Word& w, uint32_t k) const {
  // The caller must have passed the word through check_entries and must keep k below its entry
  // count. The first offset need not be a multiple of 4, since the numbers are put together byte
  // by byte.
  const uint8_t* p = section[kOccurrences].data() + w.first + 4 * size_t(k);
  return {be16(p), be16(p + 2)};
}

void HelpIndexFile::check_page(uint16_t page) const {
  if (page >= page_count()) invalid();
}

HelpIndexFile read_help_index(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fopen_regular_file(path), std::fclose);
  if (!file) throw SearchError{ESearchOpenIndexErr, path};
  return read_sections([&](uint8_t* buffer, uint32_t n) { return uint32_t(std::fread(buffer, 1, n, file.get())); });
}

HelpIndexFile parse_help_index(std::span<const uint8_t> bytes) {
  size_t at = 0;
  return read_sections([&](uint8_t* buffer, uint32_t n) {
    // Near the end fewer bytes are given than asked for, which read_sections reports as a read
    // error, just as with a file cut short.
    const size_t take = std::min<size_t>(n, bytes.size() - at);
    // An empty span may have a null pointer, so nothing is copied when nothing is taken.
    if (take) std::memcpy(buffer, bytes.data() + at, take);
    at += take;
    return uint32_t(take);
  });
}

std::vector<uint8_t> HelpIndexContent::encode() const {
  std::array<std::vector<uint8_t>, 7> s;
  auto add_text = [](std::vector<uint8_t>& pool, std::string_view text) {
    // The offset is the pool's size before the text is added: "ab" and then "c" get 0 and 3, the
    // zero after "ab" being counted.
    const uint32_t offset = uint32_t(pool.size());
    pool.insert(pool.end(), text.begin(), text.end());
    pool.push_back(0);
    return offset;
  };
  if (pages.size() > 65536) throw std::length_error("help index: too many pages");
  for (const Page& p : pages) {
    put32(s[HelpIndexFile::kFileOffsets], add_text(s[HelpIndexFile::kFilePool], p.file));
    put32(s[HelpIndexFile::kTitleOffsets], add_text(s[HelpIndexFile::kTitlePool], p.title));
  }
  for (const Word& w : words) {
    std::vector<uint8_t>& table = s[HelpIndexFile::kWordTable];
    put32(table, add_text(s[HelpIndexFile::kWordPool], w.text));
    put32(table, uint32_t(w.entries.size()));
    // The offset of the first entry is the size of the occurrences so far, so it must be written
    // before this word's entries are added. After a first word with 2 entries, the second word
    // starts at 8.
    put32(table, uint32_t(s[HelpIndexFile::kOccurrences].size()));
    for (const Occurrence& o : w.entries) {
      put16(s[HelpIndexFile::kOccurrences], o.page);
      put16(s[HelpIndexFile::kOccurrences], o.count);
    }
  }
  std::vector<uint8_t> out;
  for (int i = 0; i < 7; i++) {
    // The size is capped before it is narrowed, so that a huge section cannot wrap to a length
    // that passes. An index with no pages or no words is refused here as well, since its sections
    // would be empty.
    if (!length_ok(i, uint32_t(std::min<size_t>(s[size_t(i)].size(), UINT32_MAX)), uint32_t(pages.size())))
      throw std::length_error("help index: a section outside its limits");
    put32(out, uint32_t(s[size_t(i)].size()));
    out.insert(out.end(), s[size_t(i)].begin(), s[size_t(i)].end());
  }
  return out;
}

HelpIndexContent HelpIndexContent::decode(const HelpIndexFile& file) {
  HelpIndexContent c;
  for (uint32_t p = 0; p < file.page_count(); p++)
    c.pages.push_back({std::string(file.page_file(p)), std::string(file.page_title(p))});
  for (uint32_t i = 0; i < file.word_count(); i++) {
    const HelpIndexFile::Word w = file.word(i);
    // One check covers the whole entry list and must come before the first call of occurrence. The
    // page numbers are checked one by one in the loop.
    file.check_entries(w);
    // The text is copied out of the file's pool, so the content can outlive the file object.
    Word out{std::string(w.text), {}};
    for (uint32_t k = 0; k < w.entries; k++) {
      const HelpIndexFile::Occurrence o = file.occurrence(w, k);
      file.check_page(o.page);
      out.entries.push_back({o.page, o.count});
    }
    c.words.push_back(std::move(out));
  }
  return c;
}

}  // namespace zolt
