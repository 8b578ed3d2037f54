// The page setup the user chose, kept between runs: the print
// specification's flattened page format (gPrintSpec) is stored as the file
// "Page settings" beside the preference file, in the preference folder, and
// read back at start-up. The file holds the page format's bytes alone.
#pragma once

#include <string>

namespace zolt {

// The page setup's file, in the preference folder.
inline constexpr const char* kPageSettingsFile = "Page settings";
// Page formats above this size are not page formats: refused.
inline constexpr long kMaxPageSettingsSize = 64 * 1024;

// The page setup's file beside the preference file `path`.
std::string PageSettingsBeside(const std::string& path);
// Reads "Page settings" from the preference folder into gPrintSpec. No such
// file is no error. 0, or -1 when the file cannot be read (anything but a
// regular file, or one too large, is named as the settings files are and
// skipped: the page setup stays the default, and the file is not written
// over).
int GetPageSetupPreferences();
// Stores gPrintSpec's page format as "Page settings" in the folder of the
// preference file `path` (a new file put in the old one's place) when it
// differs from what that file was last read or written with. Without a
// page format, or with the same one, nothing is stored or removed. 0, or -1
// when the file cannot be written (the old one is kept, errno set).
int StorePageSetupPreferences(const char* path);
// The environment's preferences keep the page setup so: read with them,
// stored at each of their saves (host/preferences.h's PageSetupKeeper).
void KeepPageSetupWithPreferences(bool keep);

}  // namespace zolt
