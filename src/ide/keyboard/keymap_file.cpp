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

namespace zolt {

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

std::string ShippedKeymapPath(std::string_view name) { return get_apl_path("keymaps", name); }

bool IsShippedKeymap(const std::string& path) {
  if (path.empty()) return false;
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
