// The page setup's file: read at start-up, written with the preferences.
#include "forms/page_setup.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_utils.h"
#include "host/replacement_file.h"
#include "platform/print_spec.h"

namespace zolt {

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int GetPageSetupPreferences() {
  const std::string path = get_prefs_path(kPageSettingsFile);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return errno == ENOENT ? 0 : -1;
  std::vector<uint8_t> format;
  uint8_t block[4096];
  bool ok = true;
  while (std::size_t n = std::fread(block, 1, sizeof block, f)) {
    format.insert(format.end(), block, block + n);
    if (format.size() > std::size_t(kMaxPageSettingsSize)) {
      ok = false;
      break;
    }
  }
  ok = ok && !std::ferror(f);
  std::fclose(f);
  if (!ok) return -1;
  gPrintSpec.SetFlatPageFormat(std::move(format));
  return 0;
}

int StorePageSetupPreferences(const char* path) {
  const std::vector<uint8_t>* format = gPrintSpec.GetFlatPageFormat();
  if (format == nullptr || path == nullptr) return 0;
  const std::string file = folder_of(path) + "/" + kPageSettingsFile;
  const bool ok = replace_file(file, [&](std::FILE* out) {
    return format->empty() || std::fwrite(format->data(), 1, format->size(), out) == format->size();
  });
  return ok ? 0 : -1;
}

}  // namespace zolt
