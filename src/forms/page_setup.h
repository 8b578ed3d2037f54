// The page setup the user chose, kept between runs: the print
// specification's flattened page format (gPrintSpec) is stored as the file
// "Page settings" beside the preference file, in the preference folder, and
// read back at start-up. The file holds the page format's bytes alone.
#pragma once

namespace zolt {

// The page setup's file, in the preference folder.
inline constexpr const char* kPageSettingsFile = "Page settings";
// Page formats above this size are not page formats: refused.
inline constexpr long kMaxPageSettingsSize = 64 * 1024;

// Reads "Page settings" from the preference folder into gPrintSpec. No such
// file is no error. 0, or -1 when the file cannot be read.
int GetPageSetupPreferences();
// Stores gPrintSpec's page format as "Page settings" in the folder of the
// preference file `path` (a new file put in the old one's place). Without a
// page format nothing is stored or removed. 0, or -1 when the file cannot be
// written (the old one is kept).
int StorePageSetupPreferences(const char* path);

}  // namespace zolt
