// The test dump (ZOLT_TEST_DUMP=FILE): when the application quits, each
// window that was open when its last task ended, front to back, as a line
// "=== " and the window's title, then the window's text lines in UTF-8.
#pragma once

#include <string>

namespace zolt {

// Takes the file's name from the environment; nothing when it is not set.
void InstallTestDump();
// The windows' text, as taken when the last task ended (empty before).
const std::string& TestDumpText();
// Writes the file (when one was named); false when it could not be written.
bool WriteTestDump();

}  // namespace zolt
