// The native-file host layer: each task's table of tied native files (plain
// host files used through tie numbers and read and written as bytes), the
// operations the ⎕N functions call on it, and the host primitives on paths
// and descriptors beneath them (the cs_* family, which the link's file
// requests use one by one).
//
// Names arrive in the internal code with their length and become host paths
// through get_pathname. Every failure is recorded as the task's latest
// native-file error: a host error number, or -1 with a message of this
// layer; ⎕NERROR shows it.
//
// Results: NativeResult (file_services.h).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/write_undo.h"
#include "interp/files/file_services.h"

namespace zolt {

inline constexpr int kNativeSlots = 50;

struct NativeSlot {
  std::string path;       // host path; keeps a leading remote marker
  int32_t path_length = 0;
  int32_t tie = 0;        // 0: a free slot
  int fd = -1;            // the open descriptor
  int32_t mode = 0;       // as tied, 0 to 6; 2 for a created file
  int32_t spare = 0;
  uint8_t remote = 0;     // always 0 on this host
  HoleFreeMark hole_free;  // what its writes learnt of its holes
};

// The task's table: 50 slots, searched in order, and the latest error.
struct NativeFileTable {
  std::array<NativeSlot, kNativeSlots> slots;
  // -1: `message` holds the error; another value is a host error number
  // whose text is error_text's; 0 when nothing failed.
  int32_t error_code = 0;
  std::string message;  // at most 79 characters, host text
  // The file the latest failure concerned, as the host path (a rename's as
  // "old → new"); empty when it concerned no file (an invalid tie number).
  std::string path;
  // The write in progress (of tie `undo_tie`), which a failure undoes whole.
  WriteUndo undo;
  int32_t undo_tie = 0;
  int64_t undo_position = -1;  // where its descriptor stood before a write of several pieces

  NativeFileTable() = default;
  NativeFileTable(const NativeFileTable&) = delete;
  NativeFileTable& operator=(const NativeFileTable&) = delete;
  // Closes every descriptor still open (the task has ended).
  ~NativeFileTable();
};

// Messages recorded with error code -1.
namespace natmsg {
inline constexpr const char* kInvalidTie = "Invalid tie number";
inline constexpr const char* kDuplicateTie = "Duplicate tie number";
inline constexpr const char* kTooManyTied = "Too many tied files";
inline constexpr const char* kNoPathname = "Can't form pathname";
inline constexpr const char* kCreating = "Problem creating file";
inline constexpr const char* kNoMemory = "Out of system memory";
inline constexpr const char* kNameMismatch = "File name does not match tie number";
inline constexpr const char* kErasing = "File not found, or problem erasing file";
inline constexpr const char* kWriteOnly = "File open for writing only";
inline constexpr const char* kReading = "Problem reading from file";
inline constexpr const char* kInsufficient = "Insufficient data available";
inline constexpr const char* kWrongRemainder = "Wrong number of bytes remain for data type requested";
inline constexpr const char* kSizing = "Problem finding size of file";
inline constexpr const char* kResizeReadOnly = "Resize not allowed - file open for reading only";
inline constexpr const char* kClosing = "Problem closing file";
inline constexpr const char* kReadOnly = "File open for reading only";
inline constexpr const char* kWriting = "Problem writing to file";
inline constexpr const char* kAcrossSystems = "Cannot rename file across different systems";
inline constexpr const char* kRenaming = "Problem renaming file";
inline constexpr const char* kOpening = "File not found or problem opening file";
inline constexpr const char* kLocking = "Problem locking file";
}  // namespace natmsg

// --- The table ----------------------------------------------------------------

// Makes the calling task's table (empty); 0. A task's table is also made on
// first use.
int initialise_native_file();
// Frees the calling task's table, closing its files.
void free_native_file();
NativeFileTable& get_task_native_files();
// The slot index of a tie number; for 0 or an absent tie records "Invalid
// tie number" and gives -1.
int find_tie(int32_t tie, NativeFileTable& table);
int32_t* get_task_native_errno();
// One more than the largest positive tie number in use; 1 when none.
int32_t nget_next_tie();
// Closes every tied file and frees its slot; the error code becomes 0.
void nuntie_all();
int* reset_errno();

// --- Operations of the ⎕N functions ---------------------------------------------

int ntie(const uint8_t* name, uint32_t length, int32_t tie, int32_t mode, int32_t flag);
int ncreate(const uint8_t* name, uint32_t length, int32_t tie, int32_t permissions);
int nuntie(int32_t tie);
// Reads `count` elements of `bits` bits (-1: all that remain, as many as fit
// the buffer) at `position` (-1: the current one) into `buffer`; code 4
// translates the bytes from the host character code. The element count read
// goes to `count_out`.
int nread(int64_t& count_out, uint8_t* buffer, uint64_t size, int32_t tie, int32_t code, int64_t count,
          int32_t bits, int64_t position);
// Writes n bytes at `position` (-1 the current one, -2 the end); code 4
// writes them in the host character code. A write that fails leaves every
// byte of a regular file as it was, and its length: with `follows` this
// call continues the write of the call before it (the next piece of one
// array, on the same tie), which a failure undoes too; `more` says that
// another piece follows.
int nwrite(int32_t tie, int32_t code, int64_t position, uint64_t n, uint8_t* data, bool follows = false,
           bool more = false);
int nsize(int64_t& size, int32_t tie);
int nresize(int32_t tie, int64_t new_size);
int nerase(const uint8_t* name, uint32_t length, int32_t tie);
int nrename(const uint8_t* old_name, uint32_t old_length, const uint8_t* new_name, uint32_t new_length,
            int32_t tie);
// Lock type 0 releases, 1 takes a shared lock, 2 an exclusive one, on
// `length` bytes (0: to the end of the file and beyond) from byte `start`
// (-1: the current position).
int nlock(int32_t tie, int32_t type, int64_t start, int64_t length);
// Type and creator codes of four characters (internal code); a length of 0
// leaves that code unchanged.
int ntype(const uint8_t* name, uint32_t length, int32_t tie, const uint8_t* type, uint32_t type_length,
          const uint8_t* creator, uint32_t creator_length);
// The type, a NUL, the creator and a NUL into `buffer` (internal code).
int nreadtype(const uint8_t* name, uint32_t length, int32_t tie, uint8_t* buffer, uint32_t& type_length,
              uint32_t& creator_length, uint32_t size);
// The tie numbers in slot order, 4 bytes each.
int nnums(uint32_t& count, uint8_t* buffer, uint64_t size);
// The paths in slot order (internal code), one blank-padded row each.
int nnames(uint32_t& rows, uint32_t& columns, uint8_t* buffer, uint64_t size);
// The latest error's text (internal code).
int nerror(uint32_t& length, uint8_t* buffer, uint64_t size);

// --- Host primitives on paths and descriptors -------------------------------------
// `remote` is never consulted. Offsets are 64-bit.

// Opens an existing file with the mode's two low bits (0 read, 1 write, 2
// and 3 both); -1 with errno when it is absent or cannot be opened. Neither
// the open nor a read or write of the descriptor waits: one that would (a
// FIFO's, a device's, /proc/kmsg's) fails at once with EAGAIN.
int cs_open(const std::string& path, int remote, int32_t mode);
// Opens for reading and writing, created or truncated, with the permissions;
// never waiting either.
int cs_create(const std::string& path, int remote, int32_t permissions);
int cs_close(int fd);
int cs_remove(const std::string& path);
// Reads or writes up to n bytes in pieces; the bytes moved, -1 on failure.
int64_t cs_read(int fd, int remote, uint8_t* buffer, uint64_t n);
int64_t cs_write(int fd, int remote, const uint8_t* buffer, uint64_t n);
int cs_rename(const std::string& old_path, const std::string& new_path);
off_t cs_lseek(int fd, int remote, int64_t offset, int whence);
off_t our_lseek64(int fd, int32_t high, uint32_t low, int whence);
// Grows with zero bytes (pieces of 1024) keeping the position, or
// truncates, moving a position beyond the new end to it; 0, or -1 with errno.
int cs_resize(int fd, int remote, int64_t current_size, int64_t new_size);
// An open-file-description lock (type as nlock's); 0, or -1 with errno.
int cs_lock(int fd, int remote, int32_t type, int64_t start, int64_t length);
// 0; 20 for a length other than 0 or 4; -1 with errno on a host failure.
int cs_ntype(const std::string& path, int remote, const uint8_t* type, uint32_t type_length,
             const uint8_t* creator, uint32_t creator_length);
int cs_nreadtype(const std::string& path, int remote, uint8_t* buffer, uint32_t& type_length,
                 uint32_t& creator_length, uint32_t size);

// A leading remote marker (↑ or ↓) is removed; every file is local here: 0.
int is_remote_thingy(std::string& path);

}  // namespace zolt
