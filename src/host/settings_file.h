// Reading the system's own settings files (the preference file, the INI
// files of window positions and recent workspaces, zolt-term's history of
// lines) so that nothing can hold the start: the file is opened without
// waiting and read only when it is a regular file (through a link too) of
// at most kMaxSettingsFile bytes.
// Anything else in its place (a FIFO, a socket, a device, a folder, a file
// larger than that), and a file that is there but cannot be read (no read
// permission, a loop of links), is named on the standard error (once a
// run), kept as a note for the environment's session, and skipped: its
// settings stay the defaults (or what the caller says is lost). Only a
// file that is missing is skipped without a word, as on a first run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// Far more than any settings file the system writes.
inline constexpr std::size_t kMaxSettingsFile = std::size_t(4) << 20;

// The file's whole text into `text`; false (text empty) when it was not
// read, and then `skipped`, when given, tells whether it was named and
// skipped (something may be there that is not to be written over either):
// false only when nothing is at the path. The note ends with `lost`, what
// the skip costs.
bool read_settings_file(const std::string& path, std::string& text, bool* skipped = nullptr,
                        std::string_view lost = "its settings are the defaults");
// Each line of a text, as read_line reads a file's: ended by LF, CR or
// CR LF, without its end.
void for_each_settings_line(std::string_view text, const std::function<void(std::string_view)>& line);
// The notes of the files skipped since the last call, taken.
std::vector<std::string> take_settings_notes();

}  // namespace zolt
