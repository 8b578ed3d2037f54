// Length-prefixed strings.
#include "platform/lstring.h"

#include <algorithm>

namespace zolt {

// Packs text into a length byte and up to 255 bytes, leaving the unused rest zero.
Str255 MakePString(std::string_view text) {
  Str255 s{};
  const std::size_t n = std::min(text.size(), kMaxPStringLength);
  s[0] = static_cast<unsigned char>(n);
  std::copy_n(text.begin(), n, s.begin() + 1);
  return s;
}

}  // namespace zolt
