// The page setup's file: read at start-up, written with the preferences
// when the page setup changed.
#include "forms/page_setup.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_utils.h"
#include "host/preferences.h"
#include "host/replacement_file.h"
#include "host/settings_file.h"
#include "platform/print_spec.h"

namespace zolt {

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// What a page settings file holds as far as this process knows (it read or
// wrote it): a store of the same bytes writes nothing. A file skipped when
// read is never written over.
struct KnownFile {
  std::string path;
  std::optional<std::vector<uint8_t>> format;  // none: skipped, left alone
};
std::optional<KnownFile> known;

}  // namespace

std::string PageSettingsBeside(const std::string& path) { return folder_of(path) + "/" + kPageSettingsFile; }

int GetPageSetupPreferences() {
  const std::string path = get_prefs_path(kPageSettingsFile);
  // Opened without waiting, only a regular file: nothing in its place can
  // hold the start.
  std::string bytes;
  bool skipped = false;
  if (!read_settings_file(path, bytes, &skipped, "the page setup is the default")) {
    if (skipped) known = KnownFile{path, std::nullopt};
    return skipped ? -1 : 0;
  }
  if (bytes.size() > std::size_t(kMaxPageSettingsSize)) {
    known = KnownFile{path, std::nullopt};
    return -1;
  }
  std::vector<uint8_t> format(bytes.begin(), bytes.end());
  known = KnownFile{path, format};
  gPrintSpec.SetFlatPageFormat(std::move(format));
  return 0;
}

int StorePageSetupPreferences(const char* path) {
  const std::vector<uint8_t>* format = gPrintSpec.GetFlatPageFormat();
  if (format == nullptr || path == nullptr) return 0;
  const std::string file = PageSettingsBeside(path);
  if (known && known->path == file && (!known->format || *known->format == *format)) return 0;
  const bool ok = replace_file(file, [&](std::FILE* out) {
    return format->empty() || std::fwrite(format->data(), 1, format->size(), out) == format->size();
  });
  if (!ok) return -1;
  known = KnownFile{file, *format};
  return 0;
}

void KeepPageSetupWithPreferences(bool keep) {
  if (!keep) {
    page_setup_keeper = {};
    return;
  }
  page_setup_keeper.read = [] { GetPageSetupPreferences(); };
  page_setup_keeper.store = [](const std::string& preference_file) -> std::string {
    return StorePageSetupPreferences(preference_file.c_str()) == 0 ? std::string()
                                                                     : PageSettingsBeside(preference_file);
  };
}

}  // namespace zolt
