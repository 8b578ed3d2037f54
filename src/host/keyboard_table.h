// The built-in standard APL keyboard table: for each key, by its virtual key
// code 0 to 78, the character it gives (in the internal character code) in
// each of six positions: plain, Shift, Caps Lock, Option, Option with Shift,
// Option with Shift and Caps Lock; 0 where the key gives nothing. This is
// the layout of a keymap file (79 records of 6 bytes) and of the tables the
// environment translates keys through; the Option key is Alt here. The
// terminal session types the Option characters with Alt as well.
#pragma once

#include <array>
#include <cstdint>

namespace zolt {

inline constexpr int kKeymapKeys = 79;

// The positions of a key's record.
enum KeyPosition : int {
  kKeyPlain = 0,
  kKeyShift = 1,
  kKeyCapsLock = 2,
  kKeyOption = 3,
  kKeyOptionShift = 4,
  kKeyOptionShiftCapsLock = 5,
};

using KeyRecord = std::array<uint8_t, 6>;
using KeyboardTable = std::array<KeyRecord, kKeymapKeys>;
static_assert(sizeof(KeyboardTable) == 474, "a keymap file's 474 bytes");

// The built-in standard APL table (made once, on first use).
const KeyboardTable& default_apl_kb_table();

// The Option character of the key that gives `code` (internal code) without
// Option: the key's Option character when `code` is its plain character,
// its Option-with-Shift character when `code` is its Shift character. 0 when
// no key gives `code` or that position is empty.
uint8_t option_character(const KeyboardTable& table, uint8_t code);

}  // namespace zolt
