// The host file layer on POSIX files: listings, component-file primitives
// and their open-file-description locks.
#include "host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "host/file_size_signal.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/remote_host.h"
#include "host/replacement_file.h"
#include "host/task_vars.h"
#include "host/utf8.h"
#include "host/write_undo.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"

namespace zolt {

uint8_t gReproduceQuadMountBug = 0;

namespace {

constexpr int kErrAlreadyOpen = -49;  // another user has the file open for writing
constexpr int kErrLocked = -45;       // another user holds the lock

// Sleeps the calling task (the thread, without a task); with `poll` the
// attention poll runs all the while and its answer is not acted on.
void host_wait(int ms, bool poll) {
  Ws* ws = current_ws();
  if (ws == nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  if (!poll) {
    task_sleep(ms, *ws);
    return;
  }
  while (ms > 0) {
    check_event_attention();
    ms -= std::max(1, sleep_a_while(std::min(ms, 50), *ws));
  }
}

bool is_busy(int e) { return e == EAGAIN || e == EACCES; }

}  // namespace

int ofd_lock(int fd, short type, int64_t start, int64_t len, int whence) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = short(whence);
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  int r;
  do r = ::fcntl(fd, F_OFD_SETLK, &fl);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

namespace {

bool writable(int fd) {
  const int fl = ::fcntl(fd, F_GETFL);
  return fl >= 0 && (fl & O_ACCMODE) != O_RDONLY;
}

// The first bytes of a file; fewer when it is shorter or cannot be read.
size_t read_head(const std::string& path, uint8_t* buf, size_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  ssize_t got = ::pread(fd, buf, n, 0);
  ::close(fd);
  return got > 0 ? size_t(got) : 0;
}

enum class Kind { None, File, Folder };

Kind kind_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Kind::None;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return S_ISREG(st.st_mode) ? Kind::File : Kind::None;
}

bool is_workspace_file(const std::string& path) {
  uint8_t head[7];
  return kind_of(path) == Kind::File && workspace_header_ok(head, read_head(path, head, sizeof head));
}

bool is_component_file(const std::string& name, const std::string& path) {
  if (name.size() >= 5) {
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".aqf") return true;
  }
  uint8_t head[4];
  return read_head(path, head, 4) == 4 && std::memcmp(head, kComponentFileTag.data(), 4) == 0;
}

int copy_name(const std::string& name, char* buf) {
  const size_t n = std::min<size_t>(name.size(), 255);
  std::memcpy(buf, name.data(), n);
  buf[n] = 0;
  return int(n);
}

// The folder of a path: the text up to its last "/" ("" when none).
std::string_view folder_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

}  // namespace

bool workspace_header_ok(const uint8_t* first, size_t n) {
  if (n < 7 || first[6] < 1 || first[6] > 11) return false;
  if (first[2] == '2' && first[3] == '2') return true;
  if (first[2] == 'd' && first[3] == 'd') return false;
  return (unsigned(first[0]) << 8 | first[1]) <= 799;
}

std::string_view file_type_by_content(const std::string& path) {
  if (kind_of(path) != Kind::File) return {};
  uint8_t head[7];
  const size_t n = read_head(path, head, sizeof head);
  if (workspace_header_ok(head, n)) return kTypeWorkspace;
  if (n >= 4 && std::memcmp(head, kComponentFileTag.data(), 4) == 0) return kTypeComponentFile;
  return {};
}

std::string host_process_filename(std::string_view path, int /*direction*/) {
  const size_t at = path.find("/:");
  if (at == std::string_view::npos) return std::string(path);
  std::string out(path.substr(0, at + 1));
  out += path.substr(at + 2);
  return out;
}

int make_afl_spec(std::string_view path, std::string& spec) {
  spec = host_process_filename(path, 0);
  Ws* ws = current_ws();
  if (gReproduceQuadMountBug != 0 && ws != nullptr && spec.find('/') != std::string::npos) {
    const uint8_t* table = ws->host_p(th::libtable);
    for (uint32_t r = 0; r < th::kLibRows; r++) {
      std::string row = utf8_from_internal(ITextView(table + r * th::kLibRowLen, th::kLibRowLen));
      while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
      if (row.empty() || row.back() == '/') continue;
      row += '/';
      if (spec.starts_with(row)) {
        spec.erase(spec.rfind('/'), 1);
        break;
      }
    }
  }
  struct stat st;
  return ::stat(spec.c_str(), &st) == 0 ? 0 : errno;
}

// --- Listings ----------------------------------------------------------------

namespace {

// A listing of the task's own folder.
int local_opendir(const char* path) {
  HostListing& l = get_server_side_task_vars().listing;
  l = HostListing{};
  std::string folder = path != nullptr && *path != 0 ? host_process_filename(path, 0) : std::string(1, '.');
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return 1;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    // A file being written in place of another (the system's own temporary
    // name) is no workspace or file of the library.
    if (n != "." && n != ".." && !is_replacement_name(n)) l.names.emplace_back(n);
  }
  ::closedir(d);
  std::sort(l.names.begin(), l.names.end());
  if (folder.back() != '/') folder += '/';
  l.folder = std::move(folder);
  return 0;
}

}  // namespace

int host_opendir(const char* path) {
  HostTaskVars& v = get_server_side_task_vars();
  v.listing_remote = false;
  if (RemoteHost* r = remote_host_for(path != nullptr ? path : "")) {
    v.listing = HostListing{};
    v.listing_remote = true;
    return r->OpenDir(path != nullptr ? path : "");
  }
  return local_opendir(path);
}

int host_get_next_ws(char* buf, char32_t first) {
  HostListing& l = get_server_side_task_vars().listing;
  std::string prefix;
  if (first != 0) append_utf8(prefix, first);
  if (get_server_side_task_vars().listing_remote)
    return remote_host() ? remote_host()->GetNextWS(buf, prefix) : 0;
  while (l.index < l.names.size()) {
    const std::string& name = l.names[l.index++];
    if (!name.starts_with(prefix)) continue;
    if (is_workspace_file(l.folder + name)) return copy_name(name, buf);
  }
  return 0;
}

void host_closedir() {
  HostTaskVars& v = get_server_side_task_vars();
  if (v.listing_remote && v.remote) v.remote->CloseDir();
  v.listing_remote = false;
}

int host_open_lib(const char* path, bool components_only, int* error) {
  get_server_side_task_vars().listing_remote = false;
  const int r = local_opendir(path);
  if (error != nullptr) *error = r == 0 ? 0 : errno;
  get_server_side_task_vars().listing.components_only = components_only;
  return r;
}

int host_get_next_lib_entry(char* buf, bool strip) {
  HostListing& l = get_server_side_task_vars().listing;
  while (l.index < l.names.size()) {
    std::string name = l.names[l.index++];
    const std::string path = l.folder + name;
    const Kind k = kind_of(path);
    if (l.components_only && (k != Kind::File || !is_component_file(name, path))) continue;
    if (strip && k != Kind::Folder && name.size() >= 5 && name[name.size() - 4] == '.')
      name.resize(name.size() - 4);
    return copy_name(name, buf);
  }
  return 0;
}

void host_close_lib() {}

// --- Component-file primitives ---------------------------------------------

namespace {

// Opens a component file: a regular file only (a FIFO, a socket or a
// device is none, and opening or reading one could wait), and no read of
// it waits (regular_file.h). The descriptor, or -1 with the error word set:
// kNotRegularFile for a name that is there but is not a file.
int open_component_file(const std::string& spec, int access, int& error) {
  bool refused = false;
  const int fd = open_regular_file(spec, &refused, access);
  if (fd >= 0) return fd;
  error = refused && errno != EISDIR ? kNotRegularFile : errno;
  return -1;
}

}  // namespace

int host_create_afl(const char* path, int& error) {
  std::string spec;
  make_afl_spec(path, spec);
  const int fd = ::open(spec.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = errno;
    return kHostFailed;
  }
  ::close(fd);
  SetFileCreatorAndType(spec, kCreatorApl, kTypeComponentFile);
  error = 0;
  return kHostOk;
}

int host_open_afl_read(const char* path, FileRef& ref, int& error) {
  std::string spec;
  error = make_afl_spec(path, spec);
  if (error != 0) return error == ENOENT ? kHostNotFound : kHostFailed;
  const int fd = open_component_file(spec, O_RDONLY, error);
  if (fd < 0) return error == ENOENT ? kHostNotFound : kHostFailed;
  ref = fd;
  return kHostOk;
}

int host_open_afl_write(const char* path, bool exclusive, FileRef& ref, int& error) {
  std::string spec;
  error = make_afl_spec(path, spec);
  if (error != 0) return error == ENOENT ? kHostNotFound : kHostFailed;
  for (int attempt = 1;; attempt++) {
    const int fd = open_component_file(spec, O_RDWR, error);
    if (fd < 0) return error == ENOENT ? kHostNotFound : kHostFailed;
    // Only a file the rule of every write lets be written (not one made
    // read-only, even for root).
    if (!may_write_file(fd)) {
      error = errno;
      ::close(fd);
      return kHostFailed;
    }
    const int e = ofd_lock(fd, exclusive ? F_WRLCK : F_RDLCK, kDenyWriteOffset, 1);
    if (e == 0) {
      ref = fd;
      error = 0;
      // The file-size limit its writes meet, as it is now.
      (void)within_file_size_limit(0, true);
      return kHostOk;
    }
    ::close(fd);
    if (!is_busy(e)) {
      error = e;
      return kHostFailed;
    }
    error = kErrAlreadyOpen;
    if (attempt == kOpenTries) return kHostBusy;
    host_wait(kOpenWaitMs, true);
  }
}

int host_read_afl(uint32_t count, int64_t offset, void* buf, FileRef ref, int& error) {
  auto* p = static_cast<uint8_t*>(buf);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(ref, p + done, count - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return kHostFailed;
    }
    if (n == 0) {
      error = kErrEof;
      return kHostFailed;
    }
    done += uint32_t(n);
  }
  error = 0;
  return kHostOk;
}

uint32_t host_read_afl_upto(uint32_t count, int64_t offset, void* buf, FileRef ref) {
  // One read: fewer bytes than asked mean the end of the file, and fewer
  // are enough.
  for (;;) {
    const ssize_t n = ::pread(ref, buf, count, offset);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? uint32_t(n) : 0;
  }
}

namespace {

// Writes count bytes at offset; `done` the bytes that went.
int write_all(int fd, const uint8_t* p, uint64_t count, int64_t offset, int& error, uint64_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, p + done, count - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      return kHostFailed;
    }
    done += uint64_t(n);
  }
  return kHostOk;
}

}  // namespace

int host_write_afl(uint32_t count, int64_t offset, const void* buf, FileRef ref, int& error) {
  error = 0;
  struct stat st;
  if (offset < 0 || ::fstat(ref, &st) != 0) {
    error = offset < 0 ? EINVAL : errno;
    return kHostFailed;
  }
  int64_t size = st.st_size;
  return host_write_afl_sized(count, offset, buf, ref, error, size);
}

int host_write_afl_sized(uint32_t count, int64_t offset, const void* buf, FileRef ref, int& error, int64_t& size) {
  error = 0;
  if (offset < 0) {
    error = EINVAL;
    return kHostFailed;
  }
  // A write that fails part way (a full disk, a limit on the file's size)
  // leaves every byte of the file as it was, and its length. Bytes written
  // in place need no room where the file system overwrites in place (a
  // component file has no holes: a gap is written with zeros), so what
  // fails is what a write takes past the end: the file goes back to its
  // length, and a write begun inside it has the bytes it overwrote there
  // put back (read first only for such a write, so that the many writes
  // in place cost nothing more).
  // Past the file-size limit the write would stop part way, its bytes in
  // place changed: it is refused whole first.
  if (!within_file_size_limit(offset + int64_t(count))) {
    error = errno;
    return kHostFailed;
  }
  WriteUndo undo;
  undo.Begin(ref, size);
  const int64_t before = size;
  const auto failed = [&](uint64_t written) {
    undo.Undo(written);
    size = before;
    return kHostFailed;
  };
  uint64_t done = 0;
  // The gap between the end and the offset is filled with zeros.
  static constexpr uint8_t kZeros[512] = {};
  while (size < offset) {
    const int64_t n = std::min<int64_t>(offset - size, sizeof kZeros);
    if (write_all(ref, kZeros, uint64_t(n), size, error, done) != kHostOk) return failed(done);
    size += n;
  }
  if (offset + int64_t(count) > size && !undo.Keep(offset, count)) {
    error = errno;
    return failed(0);
  }
  if (write_all(ref, static_cast<const uint8_t*>(buf), count, offset, error, done) != kHostOk) return failed(done);
  size = std::max(size, offset + int64_t(count));
  return kHostOk;
}

int host_close_afl(FileRef& ref, int& error) {
  const int fd = ref;
  ref = -1;
  error = 0;
  if (fd < 0) return kHostOk;
  if (::close(fd) != 0 && errno != EINTR) {
    error = errno;
    return kHostFailed;
  }
  return kHostOk;
}

int host_lock_afl(FileRef ref, int& error, int n) {
  if (n < 0) {
    error = kErrLocked;
    return kHostBusy;
  }
  // A file open only for reading shares its lock with other readers.
  const short type = writable(ref) ? F_WRLCK : F_RDLCK;
  for (int count = 0;;) {
    const int e = ofd_lock(ref, type, 0, kWholeFileLockLen);
    if (e == 0) {
      error = 0;
      return kHostOk;
    }
    if (!is_busy(e)) {
      error = e;
      return kHostFailed;
    }
    error = kErrLocked;
    if (n == 0) return kHostBusy;
    host_wait(kLockWaitMs, false);
    if (++count > n) return kHostBusy;
  }
}

int host_unlock_afl(FileRef ref, int& error) {
  ofd_lock(ref, F_UNLCK, 0, kWholeFileLockLen);
  error = 0;
  return kHostOk;
}

int64_t host_physical_size(FileRef ref, int& error) {
  struct stat st;
  if (::fstat(ref, &st) != 0) {
    error = errno;
    return -1;
  }
  error = 0;
  return int64_t(st.st_size);
}

int host_erase_afl(const char* path, int& error) {
  std::string spec;
  make_afl_spec(path, spec);
  if (::unlink(spec.c_str()) != 0) {
    error = errno;
    return kHostFailed;
  }
  error = 0;
  return kHostOk;
}

int host_rename_afl(const char* old_path, const char* new_path, int& error) {
  const std::string from = host_process_filename(old_path, 0);
  const std::string to = host_process_filename(new_path, 0);
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) {
    error = errno;
    return kHostFailed;
  }
  if (folder_of(from) != folder_of(to)) {
    error = kErrIo;
    return kHostFailed;
  }
  // The new name must not exist: a rename never replaces another file.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) {
      error = errno;
      return kHostFailed;
    }
    if (::lstat(to.c_str(), &st) == 0) {
      error = EEXIST;
      return kHostFailed;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
      error = errno;
      return kHostFailed;
    }
  }
  error = 0;
  return kHostOk;
}

std::string host_error_text(int error) { return utf8_from_internal(error_text(error)); }

}  // namespace zolt
