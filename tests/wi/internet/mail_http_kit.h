// What the tests of the HTTPClient, Sendmail and Getmail objects share:
// the bytes of a character-vector result, font-code and UTF-8 text as APL
// holds it, and a wait hook that plays the user's interrupt.
#pragma once

#include <string>

#include "host/image_words.h"
#include "host/host_text.h"
#include "host/translate.h"
#include "net/wait_hook.h"

namespace zolt::test {

// The bytes of a character vector as they stand (the internal code).
inline std::string bytes_of(const uint8_t* image) {
  return std::string(reinterpret_cast<const char*>(image + 16), img::rd32(image + 12));
}

// Font-code bytes as APL holds them (the internal code).
inline std::string internal(const std::string& font) {
  std::string out;
  for (char c : font) out.push_back(char(fontin(uint8_t(c))));
  return out;
}

// Text typed in APL (UTF-8 here) as the internal code's bytes.
inline std::string apl(const std::string& utf8) {
  const IText chars = internal_from_utf8(utf8);
  return std::string(chars.begin(), chars.end());
}

// Ends every wait at its first slice, as the user's interrupt does.
class ThisInterrupts : public net::WaitHook {
 public:
  bool Interrupted() override { return true; }
};

}  // namespace zolt::test
