// Host utilities shared by the supervisor calls, the host layers and the
// environment: the time of day and the date word, processor time, formatted
// dates, the system's own folders and paths (found from the running
// executable), the preference and documents folders, temporary names in a
// private folder, the version record, file type and creator, and the texts of
// host error codes.
//
// Every routine here is process-wide and keeps no state a task could see
// change under it, except the temporary-name counter and the private folder,
// which are made once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "interp/workspace/workspace_services.h"

namespace zolt {

// --- Time -------------------------------------------------------------------

// The interpreter's time record, SystemTime, is declared with the services
// table (workspace_services.h).

// The date word: month x 10000 + day x 100 + the year's last two digits (the
// year less 2000 in this century); 31 December 2010 gives 123110. From 2100
// on the year stays two digits instead of running into the day.
constexpr int32_t date_word(int year, int month, int day) { return month * 10000 + day * 100 + year % 100; }

// The time of day and date, read from the real-time clock on every call.
SystemTime get_system_time();
// Sixtieths of a second of the monotonic clock.
uint32_t tick_count();
// The process's processor time in milliseconds; 0 when it cannot be had.
uint32_t get_cpu_time();

// A broken-down date as the environment hands it over.
struct DateRecord {
  int16_t year = 0, month = 0, day_of_week = 0, day = 0;
  int16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The date in the host's short date form, and the time of day without
// seconds.
std::string get_local_date_string(const DateRecord& d);
std::string get_local_time_string(const DateRecord& d);

// Texts compared with ASCII letters taken without regard to case.
bool equal_nocase(std::string_view a, std::string_view b);
bool ends_with_nocase(std::string_view s, std::string_view tail);

// --- The system's own folders ------------------------------------------------

// Path of the running executable (empty when it cannot be had).
std::string get_bundle_name();
// Its file name, less a final ".app" in any case.
std::string get_executable_name();
// The folder of the program as it is started (folder_as_started of the one
// holding the executable), ending with "/".
std::string get_executable_directory();
// The folder of a program as it is started, from the folder `dir` (ending
// with "/") holding its executable: `dir`, but "<root>/bin/" for
// "<root>/lib/zolt/" in any case, where the terminal session program lies
// that <root>/bin/zolt-term starts.
std::string folder_as_started(std::string_view dir);
// The root of an executable's folder: `dir` (ending with "/") less a final
// "bin/" in any case.
std::string root_of_directory(std::string_view dir);
// The system's root folder: the executable's folder less a final "bin/".
std::string GetRootFolder();
// root + sub + "/" + file, or root + file when `sub` is empty.
std::string get_apl_path(std::string_view sub, std::string_view file);

// --- The user's folders --------------------------------------------------------

// The preference folder ($XDG_CONFIG_HOME/zolt, else ~/.config/zolt), made
// when missing; no final "/".
std::string preferences_folder();
// The full path of "ZOLT Preferences" in the preference folder.
std::string GetPreferencesFileName();
// A file in the preference folder.
std::string get_prefs_path(std::string_view name);
// The user's documents folder: $XDG_DOCUMENTS_DIR when it holds a full
// path, else the XDG_DOCUMENTS_DIR entry of the XDG user directories
// ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config), else ~/Documents.
// No final "/".
std::string documents_folder_path();
// A file in the documents folder; the folder itself when `name` is empty.
std::string get_home_path(std::string_view name = {});
// The documents folder, made first (mode 0700 for each folder made) when it
// does not exist, so that files can be saved in it.
std::string make_documents_folder();
// The value of `key` in the text of a user-dirs.dirs file (lines KEY="VALUE"
// where VALUE is "$HOME/..." or a full path; the last such line counts), with
// $HOME replaced by `home`; empty when there is none.
std::string user_dirs_entry(std::string_view text, std::string_view key, std::string_view home);

// --- Temporary files ----------------------------------------------------------

// Makes (or checks) a folder of mode 0700 owned by this user under `parent`,
// named `name`: a folder of that name that is a link, belongs to another user
// or cannot be made is not used, and a fresh one of a random name is made
// instead. Returns its path, or empty when none can be had.
std::string make_private_folder(const std::string& parent, const std::string& name);
// The process's private folder for temporary and scratch files: "zolt-<uid>"
// under $TMPDIR (else /tmp), made on first use; empty when it could not be
// made (TMPDIR names no folder, say).
const std::string& private_temp_folder();
// Where that folder was to be made ("$TMPDIR/zolt-<uid>"), and the error
// that kept it from being made (0 when it was), for a message saying why.
std::string private_temp_folder_place();
int private_temp_folder_error();
// A fresh temporary path "APL<pid>_<ticks>.$<n>" in the private folder; the
// file is not made.
std::string my_tmpnam();
// Opens a new file for writing with mode 0600, refusing a name that exists or
// is a link (O_EXCL|O_NOFOLLOW, close-on-exec). Returns the descriptor, or -1
// with errno set.
int create_private_file(const std::string& path);
// The replacement of files the system writes: host/replacement_file.h.

// --- Files ----------------------------------------------------------------------

// A path as a full path: a relative one is taken from the working folder.
std::string full_path(std::string_view path);

// 0 when the path names an existing file, else its host error code (-43 when
// it does not exist).
int check_file_exists(const std::string& path);
// Records a file's type and creator (four characters each) in its extended
// attributes user.zolt.type and user.zolt.creator; 0 or the errno of the first
// failure. Nothing relies on them.
int SetFileCreatorAndType(const std::string& path, std::string_view creator, std::string_view type);
// One of the two codes (the creator when `creator` is set, else the type):
// set, or read into `code` (empty when the file has none or its file system
// keeps none). 0 or the errno of the failure.
int SetFileFinderCode(const std::string& path, bool creator, std::string_view code);
int GetFileFinderCode(const std::string& path, bool creator, std::string& code);
int SetPreferencesFinderInfo(const std::string& path);

// --- Version and host facts --------------------------------------------------------

// The version record (major, minor, fix level): the project's version.
struct VersionRecord {
  int32_t major = 0, minor = 0, fix = 0;
};
const VersionRecord& version();
inline int is_64bit_system() { return 0; }
// Starting the 64-bit interpreter is not available: NONCE ERROR.
inline int start_program_zolt64() { return 24; }

// --- Error texts ----------------------------------------------------------------

// The text of a host file-system error code (the negative codes of the
// system's error table); empty for other codes.
std::string_view mac_error_text(int code);
// The table's code for an errno value where it has one (ENOENT gives -43),
// else the errno value itself.
int mac_error_code(int err);
// The text of a host error code in the internal character code: 0 gives "No
// error message available", a code of the table its text, any other code the
// host's standard text; a final line end (CR, LF or both) is removed.
std::basic_string<uint8_t> error_text(int code);
// The error code of a failure at a server task's client (remote_host.h).
// (-4 is a transfer the user's interrupt stopped: kInterruptedTransfer,
// interp/workspace/workspace_services.h.)
inline constexpr int kRemoteError = -2;
// The error code of a name that is there but is neither a regular file nor
// a folder (a FIFO, a socket, a device) where a file is to be read:
// "Not a regular file".
inline constexpr int kNotRegularFile = -3;
// The last error the host's standard library set on this thread.
int latest_error();

}  // namespace zolt
