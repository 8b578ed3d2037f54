// Length-prefixed strings, the toolbox's form of a text: a length byte and at
// most 255 bytes. A longer text is cut to its first 255 bytes, never wrapped
// (its length is not taken modulo 256).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolt {

using Str255 = std::array<unsigned char, 256>;

inline constexpr std::size_t kMaxPStringLength = 255;

// Builds a length-prefixed string of a text, cut to 255 bytes.
Str255 MakePString(std::string_view text);
// The bytes of a length-prefixed string.
inline std::string_view PStringView(const unsigned char* p) {
  return std::string_view(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The framework's string object: one length-prefixed string.
class LString {
 public:
  LString() { mString[0] = 0; }
  explicit LString(std::string_view text) : mString(MakePString(text)) {}
  LString& Assign(std::string_view text) {
    mString = MakePString(text);
    return *this;
  }
  uint8_t Length() const { return mString[0]; }
  // The length-prefixed string (length byte first).
  const unsigned char* ConstTextPtr() const { return mString.data(); }
  operator const unsigned char*() const { return mString.data(); }
  std::string_view view() const { return PStringView(mString.data()); }

 private:
  Str255 mString{};
};

}  // namespace zolt
