// Writing and reading the AppleSingle/AppleDouble header record.
#include "net/apple_double.h"

namespace zolt::net {

namespace {

// 26 is 4 bytes of magic, 4 of version, 16 of filler and 2 of entry count; the descriptors, three
// 32-bit numbers each, follow at once.
constexpr size_t kHeaderSize = 26;
constexpr size_t kDescriptorSize = 12;

void put32(std::string& out, uint32_t v) {
  out.push_back(char(v >> 24));
  out.push_back(char(v >> 16));
  out.push_back(char(v >> 8));
  out.push_back(char(v));
}

// Reads through unsigned bytes, so one above 127 is not sign-extended into the higher bits.
// Nothing is checked here: the caller makes sure that at + 4 lies within the view.
uint32_t get32(std::string_view s, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data() + at);
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Whether an entry of `length` bytes at `offset` lies inside a record of
// `size` bytes (no sum that could wrap).
constexpr bool inside(uint64_t offset, uint64_t length, uint64_t size) {
  // The first test keeps size - offset from wrapping. An empty entry at the very end passes:
  // offset 50, length 0, size 50.
  return offset <= size && length <= size - offset;
}

}  // namespace

std::string BuildHeaderRecord(std::string_view name, const FinderInfo& finder, std::string_view resource_fork,
                              bool has_data) {
  const bool with_fork = !resource_fork.empty();
  const uint32_t n = with_fork ? 3 : 2;
  // With two entries the name starts at 26 + 24 = 50; a 5-byte name then puts the Finder
  // information at 55 and the end at 71.
  const uint32_t name_at = uint32_t(kHeaderSize + kDescriptorSize * n);
  const uint32_t finder_at = name_at + uint32_t(name.size());
  const uint32_t fork_at = finder_at + uint32_t(finder.size());
  std::string out;
  out.reserve(fork_at + resource_fork.size());
  put32(out, has_data ? kAppleDoubleMagic : kAppleSingleMagic);
  put32(out, kAppleVersion);
  out.append(16, '\0');
  out.push_back(char(n >> 8));
  out.push_back(char(n));
  put32(out, kEntryRealName);
  put32(out, name_at);
  put32(out, uint32_t(name.size()));
  put32(out, kEntryFinderInfo);
  put32(out, finder_at);
  put32(out, uint32_t(finder.size()));
  if (with_fork) {
    put32(out, kEntryResourceFork);
    put32(out, fork_at);
    put32(out, uint32_t(resource_fork.size()));
  }
  // The entries go out unpadded in the order their offsets were added up above; another order here
  // would make the descriptors point at the wrong bytes.
  out.append(name);
  out.append(reinterpret_cast<const char*>(finder.data()), finder.size());
  out.append(resource_fork);
  return out;
}

bool ReadHeaderRecord(std::string_view record, AppleRecord& out) {
  // Cleared first, so a refused record leaves no views from an earlier call.
  out = {};
  const uint64_t size = record.size();
  if (size < kHeaderSize + kDescriptorSize) return false;
  const uint32_t magic = get32(record, 0);
  if (magic != kAppleSingleMagic && magic != kAppleDoubleMagic) return false;
  if (get32(record, 4) != kAppleVersion) return false;
  const uint32_t n = uint32_t(uint8_t(record[24])) << 8 | uint8_t(record[25]);
  if (n == 0) return false;
  if (!inside(get32(record, kHeaderSize + 4), get32(record, kHeaderSize + 8), size)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t at = kHeaderSize + uint64_t(kDescriptorSize) * i;
    // The count is only what the record claims; when the descriptors run out early, the entries
    // found so far stand and the result is still true.
    if (at + kDescriptorSize > size) break;
    const uint32_t id = get32(record, size_t(at));
    const uint32_t offset = get32(record, size_t(at + 4));
    const uint32_t length = get32(record, size_t(at + 8));
    if (!inside(offset, length, size)) break;
    const std::string_view entry = record.substr(offset, length);
    switch (id) {
      case kEntryDataFork:
        // The flag decides, not the view's length, so an empty first data fork still shuts out a
        // later one.
        if (!out.has_data) out.data = entry, out.has_data = true;
        break;
      case kEntryResourceFork:
        if (!out.has_resource) out.resource = entry, out.has_resource = true;
        break;
      case kEntryRealName:
        out.name = entry, out.has_name = true;
        break;
      case kEntryFinderInfo:
        if (length >= 8) out.finder = entry, out.has_finder = true;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace zolt::net
