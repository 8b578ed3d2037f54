// Random doubles for the tests of numbers written as text: any finite bits,
// or a subnormal, of either sign, as APL text of the 32-bit halves that
// 3 ⎕DR makes them of. Never a whole number (written as an integer) nor ¯0
// (written as 0), so that the value read back has the same storage type.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace zolt::test {

// A number from the environment, or the fallback.
inline uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// A random double of the kinds above.
inline double random_double(std::mt19937_64& g) {
  for (;;) {
    uint64_t b = g();
    if (g() % 4 == 0) b &= ~(uint64_t(0x7FF) << 52);
    const double v = std::bit_cast<double>(b);
    if (std::isfinite(v) && v != std::trunc(v)) return v;
  }
}

// count of them as the halves, each after a blank.
inline std::string random_double_halves(std::mt19937_64& g, uint64_t count) {
  auto apl_int = [](int32_t v) { return v < 0 ? "¯" + std::to_string(-int64_t(v)) : std::to_string(v); };
  std::string s;
  for (uint64_t i = 0; i < count; i++) {
    const uint64_t b = std::bit_cast<uint64_t>(random_double(g));
    s += " " + apl_int(int32_t(uint32_t(b >> 32))) + " " + apl_int(int32_t(uint32_t(b)));
  }
  return s;
}

}  // namespace zolt::test
