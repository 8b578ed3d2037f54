// The system-function names: the ⎕-name table whose row number identifies a
// system function (stored, times 4, in its symbol entry and so in saved
// workspaces), the flag word of each row, and the three tables of the labels
// that the niladic, monadic and dyadic uses of a row run.
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/intcode.h"

namespace zolt {

inline constexpr int kSfRows = 131;
// Rows of the label tables; those past the names hold SFL_NONCE.
inline constexpr int kSfLabelRows = 158;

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

// Labels of the two errors every label table may hold; the others are
// module x 256 + entry of a handler.
enum SfLabel : uint32_t {
  SFL_NONCE = 0x1200,    // NONCE ERROR
  SFL_VALENCE = 0x1204,  // VALENCE ERROR
};
extern const std::array<uint32_t, kSfLabelRows> _sftab_niladic;
extern const std::array<uint32_t, kSfLabelRows> _sftab_monadic;
extern const std::array<uint32_t, kSfLabelRows> _sftab_dyadic;

// Rows named in the dispatch.
enum SfRowNumber : uint32_t {
  SFR_OV = 33,
  SFR_EX = 34,
  SFR_FX = 35,
  SFR_EDIT = 55,
  SFR_EA = 56,
  SFR_EC = 57,
  SFR_TF = 61,
};

// The row of a 12-byte ⎕ name as typed, or -1: the name's top bits are
// cleared before the comparison (so case does not matter), except for ⎕
// followed by the single small a, which is compared as it is.
int sftab_find(const NameRow& typed);

// The entry offset (0, 16, ..., 240) of the system-variable entry among the
// 16 fixed entries whose name is the 1 to 3 characters given (case folded as
// the tokeniser folds it), or -1.
int find_dvar(uint32_t len, const uint8_t* name, const uint8_t* symtab16);

}  // namespace zolt
