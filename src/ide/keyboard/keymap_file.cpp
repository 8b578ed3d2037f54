// Reading and writing keymap files, and the names of the shipped ones.
#include "ide/keyboard/keymap_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

// Moves keymap tables between disk and memory as whole blocks and edits single key records.
// ReadKeymapFile leaves the size check to KeymapFromBytes, and WriteKeymapFile hands replace_file
// a callback that fills the new file. PositionsOfRecord and WithPositions are a pair: one takes
// four characters out, the other puts four back. The assertion stops the build if KeyboardTable no
// longer matches the file size.
static_assert(sizeof(KeyboardTable) == kKeymapFileBytes);

std::optional<KeymapBytes> KeymapFromBytes(std::string_view bytes) {
  if (bytes.size() != size_t(kKeymapFileBytes)) return std::nullopt;
  KeymapBytes table;
  std::memcpy(table.data(), bytes.data(), table.size());
  return table;
}

std::optional<KeymapBytes> ReadKeymapFile(const std::string& path) {
  const int fd = open_regular_file(path);
  if (fd < 0) return std::nullopt;
  // One byte more than a table tells a longer file from a whole one.
  char buf[kKeymapFileBytes + 1];
  size_t got = 0;
  // A read may return fewer bytes than asked, so it repeats until end of file or a full buffer; an
  // error also ends the loop, and a short count is then refused.
  while (got < sizeof buf) {
    const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return KeymapFromBytes(std::string_view(buf, got));
}

bool WriteKeymapFile(const std::string& path, const KeymapBytes& table) {
  if (path.empty()) return false;
  return replace_file(path, [&](std::FILE* out) {
    return std::fwrite(table.data(), 1, table.size(), out) == table.size();
  });
}

namespace {

// A lower-case letter of the character set's Latin letters (internal code).
constexpr uint8_t kSpace = 0x20;

bool lower_case_letter(uint8_t code) {
  const uint32_t c = convert_to_unicode(code);
  // The second range is the accented Latin-1 letters from sharp s on; 0xF7 among them is the
  // division sign.
  return (c >= U'a' && c <= U'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

}  // namespace

KeyPositions PositionsOfRecord(const KeyRecord& record) {
  return {record[kKeyPlain], record[kKeyShift], record[kKeyOption], record[kKeyOptionShift]};
}

KeyRecord WithPositions(const KeyRecord& record, const KeyPositions& chars) {
  KeyRecord r = record;
  r[kKeyPlain] = chars[0];
  r[kKeyShift] = chars[1];
  r[kKeyOption] = chars[2];
  r[kKeyOptionShift] = chars[3];
  const uint8_t caps = record[kKeyCapsLock];
  // Judged on the old record, before the new characters can hide what Caps Lock was a copy of.
  const bool ownCaps = caps != record[kKeyPlain] && caps != record[kKeyShift];
  // With q, Q and Caps Lock Q, changing plain to 1 makes Caps Lock 1; changing Shift to * instead
  // makes it *.
  if ((r[kKeyPlain] != record[kKeyPlain] || r[kKeyShift] != record[kKeyShift]) && !ownCaps) {
    const bool letter = lower_case_letter(r[kKeyPlain]) && r[kKeyShift] != 0 && r[kKeyShift] != kSpace;
    r[kKeyCapsLock] = letter ? r[kKeyShift] : r[kKeyPlain];
  }
  if (r[kKeyOptionShift] != record[kKeyOptionShift] && record[kKeyOptionShiftCapsLock] == record[kKeyOptionShift])
    r[kKeyOptionShiftCapsLock] = r[kKeyOptionShift];
  return r;
}

std::string ShippedKeymapPath(std::string_view name) { return get_apl_path("keymaps", name); }

bool IsShippedKeymap(const std::string& path) {
  if (path.empty()) return false;
  // Whole paths are compared, so a copy with a shipped name in another folder does not count.
  for (const char* name : shipped_keymaps)
    if (path == ShippedKeymapPath(name)) return true;
  return false;
}

std::string UserKeymapName(bool standard) {
  char name[64];
  std::snprintf(name, sizeof name, "zolt_keyboard%s.%s", standard ? "_std" : "_uni", "mkm");
  return name;
}

}  // namespace zolt
