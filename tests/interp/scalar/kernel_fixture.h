// Helpers of the typed-loop tests: packed booleans from text, byte views of
// typed buffers, a workspace fixture that reads APL errors, kernel flag
// words.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/ws.h"
#include "interp/scalar/scalar_labels.h"
#include "support/testkit.h"

namespace zolt::test {

// Packed boolean words from a text of 0s and 1s (blanks ignored); the pad
// bits of the last word are `pad`.
inline std::vector<uint32_t> bits(const std::string& text, int pad = 0) {
  std::vector<uint32_t> w;
  size_t n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 32 == 0) w.push_back(pad ? 0xFFFFFFFFu : 0u);
    const uint32_t m = 0x80000000u >> (n % 32);
    w.back() = c == '1' ? (w.back() | m) : (w.back() & ~m);
    ++n;
  }
  return w;
}

// The first n booleans of packed words, as text.
inline std::string text_of(const std::vector<uint32_t>& w, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (w[i / 32] >> (31 - i % 32)) & 1 ? '1' : '0';
  return s;
}

template <class T>
uint8_t* bytes(std::vector<T>& v) {
  return reinterpret_cast<uint8_t*>(v.data());
}
template <class T>
ptrdiff_t moved(uint8_t* cur, std::vector<T>& v) {
  return cur - bytes(v);
}

inline bool negative_zero(double d) { return std::bit_cast<uint64_t>(d) == 0x8000000000000000ull; }

// Dyadic kernel flag word: single-element bits and the low half of the
// primitive flag word.
inline uint32_t kflags(bool lsingle, bool rsingle, uint32_t primflags = 0) {
  return (rsingle ? KF_RIGHT_SINGLE : 0) | (lsingle ? KF_LEFT_SINGLE : 0) | (primflags << 16);
}
inline constexpr uint32_t kLogicalFlags = 0x02;  // a logical function's primitive flag bit

class KernelTest : public WsTest {
 protected:
  // Runs f; the APL error number it signals, or 0.
  template <class F>
  int apl_error(F f) {
    try {
      f();
    } catch (const ParserResume&) {
      return ws[wsf::errnum];
    }
    return 0;
  }
  // Sets ⎕IO (the low half of its system-variable entry's value word).
  void set_io(uint32_t io) { ws.w32(wsf::symtab + 16 + 4, io); }
  // Counts the attention checks that reach the task from here on.
  int& count_polls() {
    polls_ = 0;
    w_.task().hooks.check_event_attention = [this] {
      ++polls_;
      return 0;
    };
    return polls_;
  }

 private:
  int polls_ = 0;
};

}  // namespace zolt::test
