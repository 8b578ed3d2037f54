// The AppleSingle and AppleDouble header record that keeps a file's name,
// Finder information and resource fork beside its data: written for files
// sent as attachments, read from attachments received. Numbers are
// big-endian, offsets from the record's start.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolt::net {

inline constexpr uint32_t kAppleSingleMagic = 0x00051600;
inline constexpr uint32_t kAppleDoubleMagic = 0x00051607;
inline constexpr uint32_t kAppleVersion = 0x00020000;

enum AppleEntryId : uint32_t {
  kEntryDataFork = 1,
  kEntryResourceFork = 2,
  kEntryRealName = 3,
  kEntryFinderInfo = 9,
};

// The 16-byte Finder record: type, creator, flags, icon location, folder.
using FinderInfo = std::array<uint8_t, 16>;

// The record of a file: magic (AppleDouble when the file has data, which
// travels beside it, else AppleSingle), version, 16 bytes of zeros, the
// entry count (3 with a resource fork, else 2), the descriptors (id,
// offset, length) and the entries, in the order real name, Finder
// information, resource fork. No data-fork entry is ever written.
std::string BuildHeaderRecord(std::string_view name, const FinderInfo& finder, std::string_view resource_fork,
                              bool has_data);

// What a received record holds (views into it).
struct AppleRecord {
  bool has_data = false, has_resource = false, has_name = false, has_finder = false;
  std::string_view data, resource, name, finder;
};

// Reads a record: refused (false) unless it has at least 38 bytes, one of
// the two magic numbers, the version 0x00020000, entries, and a first entry
// inside it. The descriptors are walked, at most the count of them, while
// each lies wholly inside the record and so does its entry (bounds taken in
// 64 bits); the first data and resource fork entries count, the last name
// and Finder entries, a Finder entry shorter than 8 bytes (no type and
// creator) is ignored, other ids too.
bool ReadHeaderRecord(std::string_view record, AppleRecord& out);

}  // namespace zolt::net
