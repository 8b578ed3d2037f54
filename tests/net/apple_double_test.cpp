// The AppleSingle/AppleDouble header record: the bytes written for a file,
// and the bounds and rules of reading a received one.
#include <gtest/gtest.h>

#include "net/apple_double.h"

namespace zolt::net {
namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A record of descriptors (id, offset, length) followed by `tail`.
std::string record(uint32_t magic, uint32_t version, std::vector<std::array<uint32_t, 3>> entries,
                   const std::string& tail) {
  std::string r = be32(magic) + be32(version) + std::string(16, '\0');
  r += char(entries.size() >> 8);
  r += char(entries.size());
  for (const auto& e : entries) r += be32(e[0]) + be32(e[1]) + be32(e[2]);
  return r + tail;
}

TEST(AppleRecord, TheNotesExampleByteForByte) {
  FinderInfo finder{};
  const std::string r = BuildHeaderRecord("Notes", finder, {}, true);
  const std::string expected =
      record(kAppleDoubleMagic, kAppleVersion, {{3, 50, 5}, {9, 55, 16}}, "Notes" + std::string(16, '\0'));
  EXPECT_EQ(r, expected);
  EXPECT_EQ(r.size(), 71u);
  EXPECT_EQ(r.substr(0, 8), std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8));
}

TEST(AppleRecord, WithAResourceForkAndWithoutData) {
  FinderInfo finder{'T', 'E', 'X', 'T', 't', 't', 'x', 't'};
  const std::string fork(300, 'r');
  const std::string r = BuildHeaderRecord("Notes", finder, fork, false);
  EXPECT_EQ(r.size(), 78u + 5 + 300);
  EXPECT_EQ(r, record(kAppleSingleMagic, kAppleVersion, {{3, 62, 5}, {9, 67, 16}, {2, 83, 300}},
                      "Notes" + std::string("TEXTttxt") + std::string(8, '\0') + fork));
  AppleRecord read;
  ASSERT_TRUE(ReadHeaderRecord(r, read));
  EXPECT_EQ(read.name, "Notes");
  EXPECT_EQ(read.finder.substr(0, 8), "TEXTttxt");
  EXPECT_EQ(read.resource, fork);
  EXPECT_FALSE(read.has_data);
}

TEST(AppleRecord, ReadingChecksAndBounds) {
  AppleRecord r;
  const std::string name = "file";
  const std::string ok = record(kAppleSingleMagic, kAppleVersion, {{3, 38, 4}}, name);
  EXPECT_TRUE(ReadHeaderRecord(ok, r));
  EXPECT_EQ(r.name, "file");
  EXPECT_FALSE(ReadHeaderRecord(ok.substr(0, 37), r));
  EXPECT_FALSE(ReadHeaderRecord(record(kAppleDoubleMagic, 0x00010000, {{3, 38, 4}}, name), r));
  EXPECT_FALSE(ReadHeaderRecord(record(0x00051608, kAppleVersion, {{3, 38, 4}}, name), r));
  EXPECT_FALSE(ReadHeaderRecord(record(kAppleSingleMagic, kAppleVersion, {}, std::string(12, 'x') + name), r));
  // An offset near 2^32 does not wrap round into the record.
  EXPECT_FALSE(ReadHeaderRecord(record(kAppleSingleMagic, kAppleVersion, {{3, 0xFFFFFFF0u, 0x20}}, name), r));
  EXPECT_FALSE(ReadHeaderRecord(record(kAppleSingleMagic, kAppleVersion, {{3, 38, 0xFFFFFFFFu}}, name), r));
  // A later entry out of bounds ends the walk; the ones before it count.
  const std::string walk =
      record(kAppleSingleMagic, kAppleVersion, {{3, 62, 4}, {1, 0xFFFFFFF0u, 0x20}, {3, 62, 1}}, name);
  ASSERT_TRUE(ReadHeaderRecord(walk, r));
  EXPECT_EQ(r.name, "file");
  // The count stops the walk, and descriptors must lie inside the record.
  ASSERT_TRUE(ReadHeaderRecord(record(kAppleSingleMagic, kAppleVersion, {{3, 38, 4}}, name).substr(0, 38 + 4), r));
}

TEST(AppleRecord, EntryRules) {
  AppleRecord r;
  // First data and resource entries, last name and Finder entries; a Finder
  // entry of fewer than 8 bytes is ignored.
  const std::string tail = "AAAABBBBnm1nm2TYPECRTR0123456789abcdefSHRT";
  const uint32_t t = 26 + 12 * 7;
  const std::string rec = record(kAppleDoubleMagic, kAppleVersion,
                                 {{1, t, 4}, {1, t + 4, 4}, {3, t + 8, 3}, {3, t + 11, 3}, {9, t + 14, 16},
                                  {9, t + 30, 4}, {7, t, 1}},
                                 tail);
  ASSERT_TRUE(ReadHeaderRecord(rec, r));
  EXPECT_EQ(r.data, "AAAA");
  EXPECT_EQ(r.name, "nm2");
  EXPECT_EQ(r.finder.substr(0, 8), "TYPECRTR");
  EXPECT_FALSE(r.has_resource);
}

}  // namespace
}  // namespace zolt::net
