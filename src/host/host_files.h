// The host file layer: directory listings for the library commands, and the
// primitives the component files rest on (create, open with retries while
// another user has the file, read and write at an offset, whole-file locks,
// size, erase, rename, error texts). Paths are POSIX paths.
//
// Every primitive stores the host's error code in its error word (0 for
// success; an errno value, or one of the negative codes below) and returns
// one of the HostResult codes.
//
// Locks are open-file-description locks, so two opens of one file in one
// process exclude each other as two processes do. A file open for writing
// also holds a lock on one byte far above any data: a shared lock for shared
// writing, an exclusive one for exclusive writing, which stands in for the
// deny-write share mode the host lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interp/files/file_services.h"

namespace zolt {

enum HostResult : int {
  kHostOk = 0,
  kHostNotFound = 1,
  kHostFailed = 3,
  kHostBusy = 4,
};

// Error codes of this layer beside errno values.
inline constexpr int kErrIo = -36;   // a rename into another folder
inline constexpr int kErrEof = -39;  // a read past the end of the file

// The lock ranges: the whole-file lock, and the byte of the deny-write
// emulation above it.
inline constexpr int64_t kWholeFileLockLen = int64_t(1) << 62;
inline constexpr int64_t kDenyWriteOffset = int64_t(1) << 62;

// One open-file-description lock request without waiting (type F_RDLCK,
// F_WRLCK or F_UNLCK; `whence` SEEK_SET or SEEK_CUR; a length of 0 runs to
// the end of the file and beyond); 0 or the errno of the refusal.
int ofd_lock(int fd, short type, int64_t start, int64_t len, int whence = 0);

// Waits while a file is busy: the open retries wait 30 ticks between tries,
// the lock tries 100 ms.
inline constexpr int kOpenTries = 20;
inline constexpr int kOpenWaitMs = 500;
inline constexpr int kLockWaitMs = 100;

// Finder codes (SetFileCreatorAndType keeps them where it can).
inline constexpr std::string_view kCreatorApl = "APLp";
inline constexpr std::string_view kTypeComponentFile = "ZOFL";
inline constexpr std::string_view kTypeWorkspace = "ZOWS";

// Whether the first bytes of a file (at least 7) are a workspace's.
bool workspace_header_ok(const uint8_t* first, size_t n);
// The Finder type a file's content shows: kTypeWorkspace for a workspace,
// kTypeComponentFile for a component file, else empty (file types are
// recognised by content; the recorded type is never relied on).
std::string_view file_type_by_content(const std::string& path);
// The tag of a component file's first block.
inline constexpr std::string_view kComponentFileTag = "MDIR";

// Paths are the host's own form: only a folder ending in "/" followed by ":"
// is joined to a single "/".
std::string host_process_filename(std::string_view path, int direction);

// Compatibility switch: component-file paths inside a library folder typed
// without its final separator lose their last separator.
extern uint8_t gReproduceQuadMountBug;
// The path a component-file primitive opens: 0 when the file exists, else
// the host's error.
int make_afl_spec(std::string_view path, std::string& spec);

// Listings of the calling task's folder. host_opendir opens a folder (1 when
// it cannot be read); host_get_next_ws gives the next workspace file's name
// (those beginning with the character `first` only, when not 0)
// NUL-terminated in buf (at least 256 bytes) and its length, 0 at the end.
// Entries come in byte order of their names.
int host_opendir(const char* path);
int host_get_next_ws(char* buf, char32_t first);
void host_closedir();
// Every entry, or with `components_only` component files only (a file named
// "?.aqf" in any case, or one holding a component file); `strip` cuts a
// four-character extension from a file's name.
int host_open_lib(const char* path, bool components_only, int* error);
int host_get_next_lib_entry(char* buf, bool strip);
void host_close_lib();

// Component-file primitives.
int host_create_afl(const char* path, int& error);
int host_open_afl_read(const char* path, FileRef& ref, int& error);
int host_open_afl_write(const char* path, bool exclusive, FileRef& ref, int& error);
int host_read_afl(uint32_t count, int64_t offset, void* buf, FileRef ref, int& error);
// Reads up to count bytes in one read, fewer at the end of the file: the
// number read (0 as well when the read fails).
uint32_t host_read_afl_upto(uint32_t count, int64_t offset, void* buf, FileRef ref);
// A write past the end fills the gap with zero bytes.
int host_write_afl(uint32_t count, int64_t offset, const void* buf, FileRef ref, int& error);
// The same for a caller that keeps the file's length: `size` is taken for
// the length and follows the write (it is uncertain after a failure).
int host_write_afl_sized(uint32_t count, int64_t offset, const void* buf, FileRef ref, int& error, int64_t& size);
int host_close_afl(FileRef& ref, int& error);
// n < 0: busy without trying; else at most n + 1 tries, 100 ms apart.
int host_lock_afl(FileRef ref, int& error, int n);
int host_unlock_afl(FileRef ref, int& error);
// The file's length, -1 when it cannot be had.
int64_t host_physical_size(FileRef ref, int& error);
int host_erase_afl(const char* path, int& error);
// Renames a file within its folder; another folder gives kErrIo, an existing
// new name the host's error.
int host_rename_afl(const char* old_path, const char* new_path, int& error);
// The text of an error word (host text).
std::string host_error_text(int error);

}  // namespace zolt
