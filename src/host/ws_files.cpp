// Workspace, library and sequential files on the host.
#include "host/ws_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/arg_helpers.h"
#include "host/host_files.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/packaged_app.h"
#include "host/preferences.h"
#include "host/regular_file.h"
#include "host/remote_host.h"
#include "host/replacement_file.h"
#include "host/task_vars.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/task_header.h"

namespace zolt {

std::atomic<bool> menu_save{false};

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trim(std::string s) {
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && blank(s[i])) i++;
  return s.substr(i);
}

// The library10 setting: the task's, else the preferences'.
std::string library10() {
  Ws* ws = current_ws();
  if (ws != nullptr && ws->task != nullptr) return ws->task->names[3];
  if (!prefs.in_place) initialise_default_resources();
  return prefs.library10;
}

// The user's documents folder (made when missing, so that library 0 can be
// saved in), else the interpreter's "ws" folder.
std::string documents_folder() {
  // A server task's documents folder is its client's.
  if (const ClientSettings* c = client_settings(); c && !c->home.empty()) return c->home;
  std::string docs = make_documents_folder();
  return docs.empty() ? get_apl_path("ws", "") : docs;
}

std::string filesel(bool workspace) {
  Ws* ws = current_ws();
  if (ws == nullptr) return {};
  if (workspace) return get_filesel_workspace_name(*ws);
  std::string general = get_filesel_name(*ws);
  return general.empty() ? get_filesel_workspace_name(*ws) : general;
}

// Text order of two names, for sorting listings.
bool lib_compare(const std::string& a, const std::string& b) { return a < b; }

// Writes a whole file as a replacement (ReplacementFile) renamed over `path`
// only when every write, the sync and the close succeeded; nothing is left
// on a failure. The replacement keeps the old
// file's permissions (a new file gets 0666 less the umask). A link is
// followed, so that the file it names is replaced; a path naming anything
// but a file (a folder, a device) is refused.
bool write_replacing(const std::string& path, const uint8_t* buf, size_t count) {
  // (What is not a regular file the replacement refuses, untouched.)
  ReplacementFile replacement;
  if (!replacement.Open(path, replacement_mode(path, 0666))) return false;
  for (size_t done = 0; done < count;) {
    const ssize_t n = ::write(replacement.fd(), buf + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;  // the replacement goes, errno kept
    }
    done += size_t(n);
  }
  return replacement.Commit();
}

// A long workspace read goes in pieces of this size, the attention poll
// between them.
constexpr size_t kPolledPiece = size_t(8) << 20;

// The attention poll between two pieces of a long read: the session's
// window answers meanwhile (the poll yields to the other threads at its
// pace), and an interrupt it counts stops the read. Whether one did.
bool interrupted_between_pieces() {
  Ws* ws = current_ws();
  return ws != nullptr && poll_counted(*ws);
}

// Reads `count` bytes whole: false at the end of the file (error false) or
// on an error (error set). With `interrupted` given, a long read goes in
// pieces, polls after each (however much it brought) and stops (false,
// *interrupted set) where the user interrupted it.
bool read_all(int fd, uint8_t* buf, size_t count, bool& error, bool* interrupted = nullptr) {
  size_t done = 0;
  error = false;
  while (done < count) {
    size_t want = count - done;
    if (interrupted) {
      if (done > 0 && interrupted_between_pieces()) {
        *interrupted = true;
        return false;
      }
      want = std::min(want, kPolledPiece);
    }
    const ssize_t n = ::read(fd, buf + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = true;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

int open_input_file(const std::string& path) {
  bool refused = false;
  const int fd = open_regular_file(path, &refused);
  if (fd < 0 && refused && errno != EISDIR) errno = kNotRegularFile;
  return fd;
}

std::FILE* fopen_input_file(const std::string& path) { return reading_stream(open_input_file(path)); }

std::FILE* fopen_output_file(const std::string& path, const char* mode) {
  const bool append = mode[0] == 'a', update = std::strchr(mode, '+') != nullptr;
  // What is there must be a regular file: a FIFO would hold the open until
  // a reader came, a device would take the bytes.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    return nullptr;
  }
  int flags = (update ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (mode[0] != 'r') flags |= O_CREAT;
  if (append) flags |= O_APPEND;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  // The name may have changed hands between the look and the open; only
  // then is a file emptied.
  int err = 0;
  const int now = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || now < 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = kNotRegularFile;
  // Written in place: only a file the rule of every write lets be written
  // (not one made read-only, even for root).
  else if (!may_write_file(fd))
    err = errno;
  else if (::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0 || (mode[0] == 'w' && ::ftruncate(fd, 0) != 0))
    err = errno;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return nullptr;
  }
  const char* stream = update ? (append ? "a+" : mode[0] == 'w' ? "w+" : "r+") : append ? "a" : "w";
  std::FILE* f = ::fdopen(fd, stream);
  if (f == nullptr) {
    err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

// --- Paths -----------------------------------------------------------------

std::string library_to_path(int32_t n) {
  if (n == 99) return expand_file_selector_path("~", false);
  if (n < 0 || n > 9) return library10();
  Ws* ws = current_ws();
  std::string folder;
  if (ws != nullptr)
    folder = trim(utf8_from_internal(ITextView(ws->host_p(th::libtable) + n * th::kLibRowLen, th::kLibRowLen)));
  else
    // Without a workspace (a client finding a name as its server will):
    // the folders a task's library table starts with.
    folder = trim(prefs.library(n));
  if (folder.empty()) folder = documents_folder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::optional<std::string> get_pathname(const uint8_t* name, uint32_t length, int direction) {
  if (length > 255) return std::nullopt;
  std::string text = utf8_from_internal(ITextView(name, length));
  std::optional<int32_t> library;
  size_t i = 0;
  int64_t number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') number = std::min<int64_t>(number * 10 + (text[i++] - '0'), INT32_MAX);
  size_t j = i;
  while (j < text.size() && blank(text[j])) j++;
  if (i > 0 && j > i && j < text.size()) {
    library = int32_t(number);
    text.erase(0, j);
  }
  // A path, or a name chosen through a file dialog, stands alone.
  if (text.find('/') != std::string::npos || (!library && text.starts_with("~")))
    return host_process_filename(text, direction);
  const std::string folder = library_to_path(library.value_or(0));
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return host_process_filename(path + text, direction);
}

std::string expand_file_selector_path(std::string_view name, bool workspace, bool* same_file) {
  if (same_file != nullptr) *same_file = false;
  if (!name.starts_with("~")) return std::string(name);
  const std::string chosen = filesel(workspace);
  const std::string_view rest = name.substr(1);
  const std::string_view stem = rest.substr(0, rest.find(".aws"));
  const size_t slash = chosen.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(chosen) : std::string_view(chosen).substr(slash + 1);
  if (!stem.empty() && last.starts_with(stem)) {
    if (same_file != nullptr) *same_file = true;
    return chosen;
  }
  const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
  return folder + std::string(rest);
}

// --- Listings --------------------------------------------------------------

int print_lib(std::string_view folder_name, uint8_t first) {
  Ws* ws = current_ws();
  if (ws != nullptr) flush_buffer(*ws);
  std::string folder = expand_file_selector_path(folder_name, true);
  if (folder.empty()) folder = ".";
  const char32_t first_cp = first != 0 ? char32_t(convert_to_unicode(first)) : 0;
  if (host_opendir(folder.c_str()) != 0) return 0;
  constexpr size_t kStore = 6000, kMaxNames = 300, kRoom = 513;
  std::vector<std::string> names;
  size_t used = 0;
  bool limit = false;
  char buf[256];
  while (true) {
    if (names.size() >= kMaxNames || kStore - used < kRoom) {
      limit = true;
      break;
    }
    const int n = host_get_next_ws(buf, first_cp);
    if (n == 0) break;
    names.emplace_back(buf, size_t(n));
    used += size_t(n) + 1;
  }
  host_closedir();
  if (ws == nullptr) return 0;
  const int64_t width = get_qpw(*ws);
  IText out;
  int64_t col = 0;
  auto put = [&](const std::string& name, bool whole_width) {
    if (col > width - 12) {
      out.push_back(13);
      col = 0;
    }
    IText text = internal_from_utf8(name);
    const int64_t len = int64_t(text.size());
    if (len < 12) text.append(size_t(12 - len), uint8_t(' '));
    if (len >= 12 && whole_width) text.push_back(uint8_t(' '));
    out += text;
    col += whole_width && len >= 12 ? len + 1 : 12;
  };
  if (!limit) {
    std::sort(names.begin(), names.end(), lib_compare);
    for (const std::string& name : names) put(name, true);
  } else {
    // Too many to sort: the folder again, as it comes.
    if (host_opendir(folder.c_str()) == 0)
      while (const int n = host_get_next_ws(buf, first_cp)) put(std::string(buf, size_t(n)), false);
    host_closedir();
  }
  out.push_back(13);
  // Through the interpreter's output, as the other listings go: an
  // interrupt while it is shown stops it, and the command says INTERRUPT.
  ldprt_laid_out(out.data(), uint32_t(out.size()), *ws);
  return 0;
}

int quadlib_local(std::string_view folder_name, bool components_only, uint8_t* buf, uint32_t size) {
  std::string folder(folder_name);
  if (RemoteHost* r = remote_host_for(folder)) return r->QuadLib(folder, components_only, buf, size);
  if (folder.empty()) folder = ".";
  const uint32_t half = size / 2;
  auto write_matrix = [&](uint32_t rows, uint32_t cols, const std::vector<IText>& names) {
    const uint32_t total = uint32_t(((uint64_t(rows) * cols + 3) & ~uint64_t(3)) + 20);
    std::memset(buf, 0, 20);
    std::memcpy(buf + obj::size, &total, 4);
    buf[obj::type] = T_CHR;
    const uint16_t rank4 = 8;
    std::memcpy(buf + obj::rank4, &rank4, 2);
    std::memcpy(buf + obj::dims, &rows, 4);
    std::memcpy(buf + obj::dims + 4, &cols, 4);
    uint8_t* data = buf + 20;
    for (const IText& name : names) {
      std::memcpy(data, name.data(), name.size());
      std::memset(data + name.size(), ' ', cols - name.size());
      data += cols;
    }
    std::memset(data, 0, total - 20 - size_t(rows) * cols);
    return 0;
  };
  int error = 0;
  if (host_open_lib(folder.c_str(), components_only, &error) != 0) {
    host_close_lib();
    if (error != ENOENT && error != ENOTDIR) return kWsHostFailure;
    if (size < 20) return kHostBusy;
    return write_matrix(0, 0, {});
  }
  if (half < 1024) return kHostBusy;
  std::vector<IText> names;
  uint64_t used = 0;
  uint32_t cols = 0;
  char entry[256];
  while (const int n = host_get_next_lib_entry(entry, components_only)) {
    IText name = internal_from_utf8(std::string_view(entry, size_t(n)));
    used += name.size() + 1;
    if (half - std::min<uint64_t>(used, half) < 1024) {
      host_close_lib();
      return kHostBusy;
    }
    cols = std::max(cols, uint32_t(name.size()));
    names.push_back(std::move(name));
  }
  host_close_lib();
  const uint32_t rows = uint32_t(names.size());
  if (uint64_t(rows) * cols + 20 > half) return kHostBusy;
  return write_matrix(rows, cols, names);
}

int quadlib(const uint8_t* argument, uint8_t* buf, uint32_t size) {
  std::string folder;
  if (argument[obj::type] == T_CHR) {
    char name[256];
    if (const int e = get_raw_text(argument, name, 255)) return e;
    folder = utf8_from_internal(ITextView(reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
  } else {
    int32_t library = 0;
    if (const int e = get_one_integer(argument, library)) return e;
    if (library < 0) return kWsDomain;
    folder = library_to_path(library);
  }
  if (size < 512) return kHostBusy;
  return quadlib_local(folder, false, buf, size);
}

// --- Workspace files -------------------------------------------------------

int64_t size_ws(const std::string& path) {
  // A package's start-up workspace is its own image, whatever the name.
  if (packaged_application && autows) return packaged_ws_size;
  if (RemoteHost* r = remote_host_for(path)) return r->SizeWS(path);
  const int fd = open_input_file(expand_file_selector_path(path, true));
  if (fd < 0) return -1;
  struct stat st;
  const int64_t size = ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
  ::close(fd);
  return size;
}

int read_ws_local(const std::string& path, uint32_t count, uint8_t* buf) {
  if (packaged_application && autows) return read_packaged_ws(buf, count) == 0 ? kHostOk : kHostFailed;
  if (RemoteHost* r = remote_host_for(path)) return r->ReadWS(path, count, buf);
  if (menu_save.exchange(false)) return kHostNotFound;
  const int fd = open_input_file(expand_file_selector_path(path, true));
  if (fd < 0) return errno == ENOENT ? kHostNotFound : kHostFailed;
  bool error = false, interrupted = false;
  const bool whole = read_all(fd, buf, count, error, &interrupted);
  ::close(fd);
  if (whole) return kHostOk;
  if (interrupted) return kWsInterrupted;
  return error ? kHostFailed : kWsNotWorkspace;
}

int read_ws(const std::string& path, uint32_t count, uint8_t* buf) {
  const int r = read_ws_local(path, count, buf);
  if (r != kHostOk) return r;
  return workspace_header_ok(buf, count) ? kHostOk : kWsNotWorkspace;
}

namespace {

// sflags bit: a workspace command is in progress.
constexpr uint8_t kCommandInProgress = 0x10;

// A package refuses to write workspaces and to open sequential files while
// a workspace command is in progress.
bool refused_in_package() {
  if (!packaged_application) return false;
  Ws* ws = current_ws();
  return ws != nullptr && ((*ws)[wsf::sflags] & kCommandInProgress) != 0;
}

}  // namespace

int write_ws(const std::string& path, uint32_t count, const uint8_t* buf) {
  if (refused_in_package()) return kHostFailed;
  if (RemoteHost* r = remote_host_for(path)) return r->WriteWS(path, count, buf);
  const std::string file = expand_file_selector_path(path, true);
  if (!write_replacing(file, buf, count)) return kHostFailed;
  SetFileCreatorAndType(file, "ZOLT", kTypeWorkspace);
  return kHostOk;
}

int delete_ws(const std::string& path) {
  if (RemoteHost* r = remote_host_for(path)) return r->DeleteWS(path);
  if (::unlink(expand_file_selector_path(path, true).c_str()) == 0) return kHostOk;
  return errno == ENOENT || errno == 0 ? kHostNotFound : kHostFailed;
}

namespace {

// Copies the file `from` to the new file `to` (created, never replacing),
// its data flushed; false with errno set, `to` removed.
bool copy_to_new(const std::string& from, const std::string& to) {
  const int in = open_input_file(from);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    errno = e;
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        ok = false;
      } else {
        done += w;
      }
    }
    if (!ok) break;
  }
  const int e = errno;
  if (ok && ::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    errno = e != 0 ? e : EIO;
  }
  return ok;
}

}  // namespace

int keep_ws(const std::string& from, const std::string& folder, std::string& kept) {
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  for (int n = 1; n <= 9999; n++) {
    const std::string to = dir + "KEPT" + std::to_string(n);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      kept = to;
      return kHostOk;
    }
    if (errno == EEXIST) continue;
    // Another file system (or one that cannot rename without replacing):
    // a copy under the new name, then the old name goes.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return kHostFailed;
    if (copy_to_new(from, to)) {
      ::unlink(from.c_str());
      kept = to;
      return kHostOk;
    }
    if (errno != EEXIST) return kHostFailed;
  }
  errno = EEXIST;
  return kHostFailed;
}

// --- The sequential file ---------------------------------------------------

namespace {

// A new sequential file: a replacement of the file of that name, written
// through a stream of its own descriptor.
bool create_stream(HostTaskVars& v, const std::string& file) {
  auto replacement = std::make_shared<ReplacementFile>();
  if (!replacement->Open(file, replacement_mode(file, 0666))) return false;
  const int fd = ::dup(replacement->fd());
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (f == nullptr) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    errno = e;
    return false;
  }
  v.seq.reset(f);
  v.seq_replacement = std::move(replacement);
  return true;
}

int open_stream(const std::string& path, const char* mode) {
  HostTaskVars& v = get_server_side_task_vars();
  v.seq_status = 0;
  v.seq.reset();
  v.seq_replacement.reset();
  v.seq_error = 0;
  v.seq_remote = false;
  if (RemoteHost* r = remote_host_for(path)) {
    v.seq_remote = true;
    return mode[0] == 'r' ? r->OpenSeq(path) : r->CreateSeq(path);
  }
  const std::string file = expand_file_selector_path(path, false);
  if (mode[0] == 'r') {
    v.seq.reset(fopen_input_file(file));
    if (v.seq) return kHostOk;
    return errno == ENOENT ? kHostNotFound : kHostFailed;
  }
  return create_stream(v, file) ? kHostOk : kHostFailed;
}

}  // namespace

bool seq_is_workspace(const std::string& path) {
  uint8_t head[7];
  if (RemoteHost* r = remote_host_for(path))
    return r->ReadWS(path, sizeof head, head) == kHostOk && workspace_header_ok(head, sizeof head);
  const int fd = open_input_file(expand_file_selector_path(path, false));
  if (fd < 0) return false;
  bool error = false;
  const bool whole = read_all(fd, head, sizeof head, error);
  ::close(fd);
  return whole && workspace_header_ok(head, sizeof head);
}

int create_seq(const std::string& path) { return open_stream(path, "wbe"); }

int open_seq(const std::string& path) { return refused_in_package() ? kHostFailed : open_stream(path, "rbe"); }

int read_seq(uint32_t count, uint8_t* buf) {
  if (get_server_side_task_vars().seq_remote && remote_host()) return remote_host()->ReadSeq(count, buf);
  std::FILE* f = get_server_side_task_vars().seq.get();
  if (f == nullptr) return kHostFailed;
  if (std::fread(buf, 1, count, f) == count) return kHostOk;
  return std::feof(f) ? kWsEof : kHostFailed;
}

int write_seq(uint32_t count, const uint8_t* buf) {
  HostTaskVars& v = get_server_side_task_vars();
  if (v.seq_remote && remote_host()) return remote_host()->WriteSeq(count, buf);
  std::FILE* f = v.seq.get();
  if (f == nullptr) {
    errno = EBADF;
    return kHostFailed;
  }
  if (v.seq_error == 0 && std::fwrite(buf, 1, count, f) == count) return kHostOk;
  // The first failure (a full disk, a limit on the file's size) is the
  // one the file reports, to the end.
  if (v.seq_error == 0) v.seq_error = errno != 0 ? errno : EIO;
  errno = v.seq_error;
  return kHostFailed;
}

int close_seq() {
  HostTaskVars& v = get_server_side_task_vars();
  if (v.seq_remote) {
    v.seq_remote = false;
    return remote_host() ? remote_host()->CloseSeq() : kHostFailed;
  }
  std::FILE* f = v.seq.release();
  const std::shared_ptr<ReplacementFile> replacement = std::move(v.seq_replacement);
  const int failed = v.seq_error;
  v.seq_error = 0;
  if (f == nullptr) return kHostOk;
  bool ok = std::fclose(f) == 0;
  // A file written: in its place only when whole.
  if (replacement) {
    if (ok && failed != 0) {
      errno = failed;
      ok = false;
    }
    ok = ok && replacement->Commit();
  }
  return ok ? kHostOk : kHostFailed;
}

int discard_seq() {
  HostTaskVars& v = get_server_side_task_vars();
  if (v.seq_remote) {
    v.seq_remote = false;
    return remote_host() ? remote_host()->DiscardSeq() : kHostFailed;
  }
  v.seq.reset();
  v.seq_replacement.reset();
  v.seq_error = 0;
  return kHostOk;
}

// --- Small routines --------------------------------------------------------

std::optional<std::vector<uint8_t>> load_file(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const int fd = open_input_file(path);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::vector<uint8_t>> out;
  if (::fstat(fd, &st) == 0) {
    std::vector<uint8_t> data(size_t(st.st_size));
    bool error = false;
    if (read_all(fd, data.data(), data.size(), error)) out = std::move(data);
  }
  ::close(fd);
  return out;
}

size_t write_file(const std::string& path, const uint8_t* buf, size_t count) {
  return write_replacing(path, buf, count) ? count : 0;
}

int is_file(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

int is_dir(const std::string& path) {
  if (path.empty()) return 0;
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return 0;
  ::closedir(d);
  return 1;
}

int our_fseek64(std::FILE* f, int32_t high, int32_t low) {
  if (f == nullptr || high != 0 || low < 0) return -1;
  return ::fseeko(f, off_t(low), SEEK_SET) == 0 ? 0 : -1;
}

int our_ftell64(std::FILE* f, int32_t& high, int32_t& low) {
  const off_t pos = f != nullptr ? ::ftello(f) : -1;
  if (pos < 0) return -1;
  high = int32_t(uint64_t(pos) >> 32);
  low = int32_t(uint32_t(uint64_t(pos)));
  return 0;
}

}  // namespace zolt
