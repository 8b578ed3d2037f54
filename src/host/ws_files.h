// Workspace, library and sequential files: library numbers turned into
// folders, full paths built from names typed in APL, the )LIB and ⎕LIB
// listings, workspace files read, written, sized and deleted, and the one
// sequential file of each task (transfer files, the )COPY scratch file, the
// system-error dump). Names from the interpreter are in the internal code;
// paths are host text (UTF-8).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/workspace/workspace_services.h"

namespace zolt {

// Results besides the host layer's 0, 1, 3 and 4: kWsEof, kWsNotWorkspace,
// kWsDomain and kWsHostFailure (workspace_services.h).

// Set by the session window when a save starts from its menu: the next
// workspace read reports "not found" once.
extern std::atomic<bool> menu_save;

// The folder of a library: 0 to 9 the rows of the task's library table
// (an empty row: the documents folder), with "/" at the end; 99 the folder
// of the last file-dialog choice; any other the library10 setting unchanged.
std::string library_to_path(int32_t n);
// The full path of a name typed in APL (internal code): "3 NAME" is NAME in
// library 3, a name holding "/" stands alone, any other name is in library
// 0; a name longer than 255 gives none.
std::optional<std::string> get_pathname(const uint8_t* name, uint32_t length, int direction);
// A name beginning with "~" refers to the last file-dialog choice (the one
// for workspace commands when `workspace` is set): "~" followed by the
// beginning of the chosen file's name is that file (same_file set), else
// the rest of the name is taken in the chosen file's folder.
std::string expand_file_selector_path(std::string_view name, bool workspace, bool* same_file = nullptr);

// )LIB: the workspace files of a folder (those beginning with `first`, an
// internal code, when not 0) on the session in columns of 12. 0, or 68.
int print_lib(std::string_view folder, uint8_t first);
// ⎕LIB of a folder: a character matrix of the names (component files only,
// with their extension cut, when `components_only`) as a value image in buf.
// 0, 4 when the buffer is too small, 68 on a host failure.
int quadlib_local(std::string_view folder, bool components_only, uint8_t* buf, uint32_t size);
// ⎕LIB of its argument (a value image): a folder name (characters, at most
// 255) or a library number (a negative one gives 12); an argument of
// neither form gives its error, a buffer under 512 bytes 4.
int quadlib(const uint8_t* argument, uint8_t* buf, uint32_t size);

// Workspace files.
int64_t size_ws(const std::string& path);                          // -1: cannot be opened
int read_ws_local(const std::string& path, uint32_t count, uint8_t* buf);  // 0, 1, 3, 7
int read_ws(const std::string& path, uint32_t count, uint8_t* buf);        // also refuses a non-workspace: 7
// Writes to the name with "~" appended, checking every write and the close,
// and only then renames it over the old file; 0, or 3 leaving the old file.
int write_ws(const std::string& path, uint32_t count, const uint8_t* buf);
int delete_ws(const std::string& path);                            // 0, 1, 3
// Moves the workspace file `from` into `folder` under a name no file there
// has ("KEPT" and the first number free), never replacing one; its path in
// `kept`. 0, or 3 with the file left where it was.
int keep_ws(const std::string& from, const std::string& folder, std::string& kept);

// The task's sequential file. One created is written as a replacement of
// the file of its name (replacement_file.h), which close_seq puts in its
// place only when every write succeeded: a write that fails (a full disk,
// a limit on the file's size) fails every later one and the close with the
// same error, and leaves the old file as it was, as discard_seq does.
// Whether the sequential file of that name is a workspace (a regular file
// whose header is one), as a transfer file written there would destroy.
bool seq_is_workspace(const std::string& path);
int create_seq(const std::string& path);            // 0 or 3
int open_seq(const std::string& path);              // 0, 1 or 3
int read_seq(uint32_t count, uint8_t* buf);         // 0, 3, or 5 at the end
int write_seq(uint32_t count, const uint8_t* buf);  // 0 or 3
int close_seq();                                    // 0 or 3
int discard_seq();                                  // 0 (a client's: 0 or 3)

// Opens a workspace, transfer or script file for reading: only a regular
// file, and the open never waits (regular_file.h). A name that is there but
// is neither a file nor a folder (a FIFO, a socket, a device) leaves errno
// kNotRegularFile, whose text says so. -1 (null) on failure.
int open_input_file(const std::string& path);
std::FILE* fopen_input_file(const std::string& path);
// Opens a file to be written (fopen's "w", "a", "r+", with "+" and "b"):
// likewise only a regular file or a new one, and the open never waits; a
// file is emptied ("w") only once it is known to be regular and one the
// rule of every write lets be written (may_write_file: not one made
// read-only, even for root), else refused as it is (EACCES).
std::FILE* fopen_output_file(const std::string& path, const char* mode);

// Small routines.
std::optional<std::vector<uint8_t>> load_file(const std::string& path);
// Replaces a file safely (as write_ws); the bytes written, 0 on failure.
size_t write_file(const std::string& path, const uint8_t* buf, size_t count);
// A regular file that can be read.
int is_file(const std::string& path);
int is_dir(const std::string& path);
int our_fseek64(std::FILE* f, int32_t high, int32_t low);
int our_ftell64(std::FILE* f, int32_t& high, int32_t& low);

}  // namespace zolt
