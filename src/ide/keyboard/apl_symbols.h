// The keyboard-map editor's palette: 205 APL symbols, letters and signs in
// the order shown (25 columns, 9 rows), each with its name and a short
// description of its meanings; the last, "Erase keyboard symbol", is a
// space and erases a position when dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolt {

struct AplSymbol {
  char32_t unicode;
  std::string_view name;
  std::string_view description;
};

inline constexpr int kAplSymbolCount = 205;
extern const std::array<AplSymbol, kAplSymbolCount> apl_symbols;
// A symbol's internal character code.
uint8_t SymbolCode(const AplSymbol& s);
// The index of the first symbol with that internal code, or -1.
int SymbolIndexOfCode(uint8_t code);

}  // namespace zolt
