// The component-file host layer: each task's table of tied component files
// (tie number, host path, APL name, passnumber, exclusive or shared, held),
// opening and closing them, moving bytes by tie number, the whole-file locks
// through which tasks and processes share a file, ⎕FHOLD with its random
// back-off, and the text of the latest failure for ⎕FERROR. Beside the
// tied files it keeps the one current data-space file, reached by path.
//
// Results follow the host file layer: 0 success, 1 not found, 2 disk full,
// 3 other failure, 4 busy; the tie operations return APL file-error numbers
// where they say so.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/comp_cache.h"
#include "host/host_files.h"
#include "interp/files/file_services.h"

namespace zolt {

struct CompSlot {
  std::string path;                    // host path
  std::basic_string<uint8_t> name;     // the APL name as given (internal code)
  int32_t tie = 0;                     // 0: a free slot
  int32_t passnumber = 0;              // presented when tied (0 for a created file)
  FileRef ref = -1;
  bool remote = false;
  bool exclusive = false;
  bool held = false;                   // the task holds the file's lock through ⎕FHOLD
  CompCache cache;                     // blocks kept while the lock is held
};

// The task's table. Its destructor unties every file (closing a file drops
// its locks).
struct ComponentFiles {
  std::array<CompSlot, kCompSlots> slots;
  FileRef current = -1;                // the current data-space file
  int host_error = 0;                  // the host's error of the latest host call
  bool current_remote = false;
  bool own_message = false;            // `message` holds this layer's own words
  bool any_hold = false;
  std::string message;                 // the latest failure's text (host text)
  // The file of the latest failure, as the host path (a rename's as "old →
  // new"); empty when it concerned none. `current_path` is the current
  // data-space file's.
  std::string path;
  std::string current_path;
  std::basic_string<uint8_t> translated;  // what latest_error_afl hands back
  ComponentFiles() = default;
  ComponentFiles(const ComponentFiles&) = delete;
  ComponentFiles& operator=(const ComponentFiles&) = delete;
  ~ComponentFiles();
};

// The calling task's table, made on first use.
ComponentFiles& get_task_component_files();
int initialise_component_file();
void free_component_file();
// The slot of a tie number; -1 for 0 or a tie no slot holds.
int find_comp_tie(int32_t tie, const ComponentFiles& t);
// The host path of a component-file name (internal code): ".aqf" is added
// to a name holding neither "/" nor ":"; none for a name too long.
std::optional<std::string> get_pathname_compfile(const uint8_t* name, uint32_t length);

// The current data-space file.
int create_afl(const std::string& path);
int open_afl_read(const std::string& path);
int open_afl_write(const std::string& path);
int read_afl(uint32_t n, int64_t offset, uint8_t* buf);
int write_afl(uint32_t n, int64_t offset, const uint8_t* buf);
int close_afl();
// Its length in bytes (0 when it cannot be had).
int64_t physical_size_afl();

// Tied files.
int comp_create(const uint8_t* name, uint32_t length, int32_t tie);
int comp_tie(const uint8_t* name, uint32_t length, int32_t tie, bool shared, int32_t passnumber);
int comp_untie(int32_t tie);
void comp_untie_all();
void comp_release_all();
int comp_lock(int32_t tie, int32_t passnumber);
int comp_unlock(int32_t tie);
// Bytes at an offset of a tied file. While the task holds the file's lock
// they come from the blocks kept in memory when it has them all, and a
// write goes to the file and to the kept blocks; `keep` keeps the whole
// blocks read or written (directory blocks).
int comp_read(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf, bool keep = false);
int comp_write(int32_t tie, uint32_t n, int64_t offset, const uint8_t* buf, bool keep = false);
// Reads up to n bytes at an offset of a tied file, as many as the file
// holds there: their number, 0 when none can be read.
uint32_t comp_read_ahead(int32_t tie, uint32_t n, int64_t offset, uint8_t* buf);
int64_t comp_physical_size(int32_t tie);
// ⎕FLIB of a folder: the component files' names as a character matrix
// image in buf.
int comp_lib(const std::string& folder, uint8_t* buf, uint32_t size);
// The tied files' names, blank-padded rows of the longest name's width
// (rows x width bytes at buf), and their tie numbers; 4 when size is short.
int comp_names(uint32_t& rows, uint32_t& width, uint8_t* buf, uint64_t size);
int comp_nums(uint32_t& count, int32_t* buf, uint64_t size);
int comp_erase(const uint8_t* name, uint32_t length, int32_t tie);
int comp_rename(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
                int32_t tie);
int32_t comp_get_next_tie();
// ⎕FHOLD: holds every listed shared file or none; passnumbers may be null.
// 0, 40, 68, 84, or 120 when an interrupt ended the wait.
int comp_hold(const int32_t* ties, const int32_t* passnumbers, int32_t count);
// The latest failure's text in the internal code, without its line ends.
const std::basic_string<uint8_t>& latest_error_afl();
// The file of the latest failure (host text), as a full path; empty when
// it concerned none.
std::string latest_path_afl();

}  // namespace zolt
