// Keymap files (".mkm"): one keyboard table of 79 records of 6 bytes, 474
// bytes and no header, every byte a character in the internal code. They
// are read only when they hold exactly one table (a longer file is never
// read past its 475th byte) and written to a temporary file in the same
// folder, flushed to the disk and renamed over the old one, so that a
// half-written map is never loaded. The shipped maps live in the system's
// "keymaps" folder; the user's own copies in the preference folder.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/keyboard_table.h"

namespace zolt {

inline constexpr int kKeymapFileBytes = 474;
using KeymapBytes = std::array<uint8_t, kKeymapFileBytes>;

// The table in a keymap file; none when the file cannot be opened or holds
// other than exactly 474 bytes.
std::optional<KeymapBytes> ReadKeymapFile(const std::string& path);
// The table made from bytes as a file would hold them; none unless exactly
// 474.
std::optional<KeymapBytes> KeymapFromBytes(std::string_view bytes);
// Replaces (or makes) the file with the table: true when the whole table
// reached the disk under that name; on failure an older file stays as it
// was.
bool WriteKeymapFile(const std::string& path, const KeymapBytes& table);

// The characters of a key's record that the keyboard-map editor shows and
// sets (internal code): plain, Shift, Option and Option with Shift (bytes
// 0, 1, 3 and 4).
using KeyPositions = std::array<uint8_t, 4>;
KeyPositions PositionsOfRecord(const KeyRecord& record);
// The record with those characters, the rest of it kept. Its Caps Lock
// bytes follow: once plain or Shift changed, byte 2 becomes the Shift
// character of a letter (a lower-case plain character with a Shift
// character) and the plain character of any other key, as the built-in
// table has it, unless it was a character of its own (a copy of neither);
// byte 5, where it was a copy of Option with Shift, stays one.
KeyRecord WithPositions(const KeyRecord& record, const KeyPositions& chars);

// The shipped keymaps, in order, and their paths in the "keymaps" folder.
inline constexpr std::array<const char*, 8> shipped_keymaps = {
    "de_DE_std.mkm", "de_DE_uni.mkm", "fr_FR_std.mkm", "fr_FR_uni.mkm",
    "it_IT_std.mkm", "it_IT_uni.mkm", "nl_BE_std.mkm", "nl_BE_uni.mkm"};
std::string ShippedKeymapPath(std::string_view name);
// True when `path` names one of the shipped keymaps.
bool IsShippedKeymap(const std::string& path);
// The name a user's copy is proposed under: zolt_keyboard_std.mkm or
// zolt_keyboard_uni.mkm.
std::string UserKeymapName(bool standard);

}  // namespace zolt
