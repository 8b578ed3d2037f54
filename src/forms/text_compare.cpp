// Case-insensitive comparison of NUL-terminated texts.
#include "forms/text_compare.h"

namespace zolt {

int stricmp(const char* a, const char* b) {
  // Bytes are read as unsigned, so those from 128 up sort after ASCII even where char is signed.
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (; *p != 0 && *q != 0; ++p, ++q)
    if (AsciiLower(*p) != AsciiLower(*q)) return int(AsciiLower(*p)) - int(AsciiLower(*q));
  // At least one text has ended here: "ab" against "abC" gives 0 - 67 = -67.
  return int(*p) - int(*q);
}

int strincmp(const char* a, const char* b, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  for (; *p != 0 && *q != 0; ++p, ++q) {
    if (n < 1) return 0;
    --n;
    if (AsciiLower(*p) != AsciiLower(*q)) return int(AsciiLower(*p)) - int(AsciiLower(*q));
  }
  // The limit can run out just as a text ends: "abc" against "ab" with n = 2 gets here and counts
  // as equal.
  if (n == 0) return 0;
  return int(*p) - int(*q);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace zolt
