// Four-character codes ('nilP', 'wind') and the framework's exception, which
// carries such a code or a small error number.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zolt {

// Four characters as a 32-bit code, the first in the high byte.
constexpr uint32_t FourCharCode(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}
inline std::string FourCharText(uint32_t code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += char((code >> shift) & 0xFF);
  return s;
}

// A missing object or a failed allocation.
inline constexpr int32_t err_NilPointer = int32_t(FourCharCode("nilP"));

// The framework's exception: an error code, and the system's error number
// (errno) behind it where there is one, for a message that says why.
class LException : public std::exception {
 public:
  explicit LException(int32_t code, int system_error = 0) : code_(code), system_error_(system_error) {}
  int32_t GetErrorCode() const { return code_; }
  int GetSystemError() const { return system_error_; }
  const char* what() const noexcept override { return "framework exception"; }

 private:
  int32_t code_;
  int system_error_;
};

}  // namespace zolt
