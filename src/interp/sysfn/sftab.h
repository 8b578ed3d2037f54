// The system-function names: the ⎕-name table whose row number identifies a
// system function (stored, times 4, in its symbol entry and so in saved
// workspaces), and the flag word of each row.
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/intcode.h"

namespace zolt {

inline constexpr int kSfRows = 131;

// ⎕ (76) and the name's letters or digits in the internal code, zero-padded.
// Capitals, except rows 9, 11, 15 and 22 (⎕a, ⎕b, ⎕i, ⎕y).
extern const std::array<NameRow, kSfRows> _sftab;

// Flag words by row.
enum SfFlag : uint16_t {
  SF_ARGS = 0x0001,        // takes arguments (clear: niladic)
  SF_NESTED_R = 0x0002,    // the right argument may be nested
  SF_NESTED_L = 0x0004,    // the left argument may be nested
};
extern const std::array<uint16_t, kSfRows> _sfflags;

// The row of a 12-byte ⎕ name as typed, or -1: the name's top bits are
// cleared before the comparison (so case does not matter), except for ⎕
// followed by the single small a, which is compared as it is.
int sftab_find(const NameRow& typed);

}  // namespace zolt
