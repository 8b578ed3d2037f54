// Seeds for the libFuzzer targets (tools/fuzz.sh), from the suite's own
// fixtures: a test that makes what a target takes writes it as a seed when
// ZOLT_FUZZ_SEEDS names a folder, as FOLDER/TARGET/NAME, led by the byte
// that picks the target's road where the target has one. Without it the
// tests write nothing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace zolt::test {

// Whether seeds are asked for.
inline bool fuzz_seeds_asked() {
  const char* folder = std::getenv("ZOLT_FUZZ_SEEDS");
  return folder != nullptr && *folder != '\0';
}

// Writes one seed of `target`: `road` (when not negative) as its first
// byte, then the bytes.
inline void write_fuzz_seed(std::string_view target, std::string_view name, std::span<const uint8_t> bytes,
                            int road = -1) {
  if (!fuzz_seeds_asked()) return;
  const std::string folder = std::string(std::getenv("ZOLT_FUZZ_SEEDS")) + "/" + std::string(target);
  ::mkdir(folder.c_str(), 0700);
  std::ofstream out(folder + "/" + std::string(name), std::ios::binary | std::ios::trunc);
  if (road >= 0) out.put(char(road));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void write_fuzz_seed(std::string_view target, std::string_view name, std::string_view bytes, int road = -1) {
  write_fuzz_seed(target, name, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), road);
}

}  // namespace zolt::test
