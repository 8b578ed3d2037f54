// Settings files read without waiting, within a bound; what is skipped is
// named.
#include "host/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>

#include "host/host_files.h"
#include "host/regular_file.h"

namespace zolt {

namespace {

std::mutex gNotesMutex;
std::vector<std::string> gNotes;
// Every note made: a file read again (the environment reads the preference
// file twice at its start) is named once.
std::set<std::string> gNamed;

// What a name that is not a regular file is.
const char* settings_file_kind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "not a regular file";
  if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
  if (S_ISDIR(st.st_mode)) return "a folder, not a regular file";
  return "not a regular file";
}

void note_skipped(const std::string& path, const std::string& why, std::string_view lost) {
  const std::string note = "skipped " + path + ": " + why + "; " + std::string(lost);
  std::lock_guard<std::mutex> guard(gNotesMutex);
  if (!gNamed.insert(note).second) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, note.c_str());
  std::fflush(stderr);
  gNotes.push_back(note);
}

}  // namespace

bool read_settings_file(const std::string& path, std::string& text, bool* was_skipped, std::string_view lost) {
  text.clear();
  if (was_skipped != nullptr) *was_skipped = false;
  if (path.empty()) return false;
  bool refused = false;
  const int fd = open_regular_file(path, &refused);
  if (fd < 0) {
    // Missing: a first run. Anything else is there and is named: what it
    // is, or why it could not be opened (no permission, a loop of links).
    const int error = errno;
    if (error == ENOENT && !refused) return false;
    note_skipped(path, refused ? settings_file_kind(path) : host_error_text(error), lost);
    if (was_skipped != nullptr) *was_skipped = true;
    return false;
  }
  std::vector<uint8_t> bytes;
  const bool read = read_whole_descriptor(fd, kMaxSettingsFile, bytes);
  const int error = errno;
  ::close(fd);
  if (!read) {
    note_skipped(path, error == EFBIG ? "larger than " + std::to_string(kMaxSettingsFile >> 20) + " MB"
                                      : host_error_text(error),
                 lost);
    if (was_skipped != nullptr) *was_skipped = true;
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

void for_each_settings_line(std::string_view text, const std::function<void(std::string_view)>& line) {
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line(text);
      return;
    }
    line(text.substr(0, end));
    const std::size_t next = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
}

std::vector<std::string> take_settings_notes() {
  std::lock_guard<std::mutex> guard(gNotesMutex);
  std::vector<std::string> notes;
  notes.swap(gNotes);
  return notes;
}

}  // namespace zolt
