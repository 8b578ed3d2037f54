// Replacing the files the system writes: the file a link names found,
// unnamed temporaries named only when complete, the named fallback and its
// clean-up, the permissions a replacement takes, and replace_file.
#include "host/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/limits.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/host_utils.h"

namespace zolt {

namespace {

constexpr std::string_view kReplacementMark = ".tmp-";
constexpr int kSuffix = 6;  // the XXXXXX of the hidden name
// A named temporary this old was left by a process that did not finish.
constexpr time_t kStaleSeconds = 60;

std::atomic<bool> use_unnamed{true};

// The mark of a hidden temporary of this system's own, an extended
// attribute holding the file's own device and inode numbers: no file that
// someone else made (a received one, a user's) has it, and a copy of a
// marked file, on another inode, does not match it. Only marked files are
// ever swept. Where the file system keeps no such attributes nothing is
// marked, and nothing swept.
constexpr const char* kOwnMark = "user.zolt.temporary";
// The access ACL's extended attribute.
constexpr const char* kAccessAcl = "system.posix_acl_access";

std::string own_mark(const struct stat& st) { return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino); }

// The folder of a path ("" for the working folder) and its last name.
void split(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The hidden name's beginning: ".NAME.tmp-".
std::string hidden_prefix(const std::string& name) { return "." + name + std::string(kReplacementMark); }

// Removes the path's named temporaries older than a minute.
void remove_stale_temporaries(const std::string& folder, const std::string& name) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  remove_stale_hidden_files(dir, hidden_prefix(name), kSuffix);
  ::close(dir);
}

// A new hidden file for the path (O_EXCL, mode 0600); -1 with errno set.
int make_hidden_file(const std::string& folder, const std::string& name, std::string& temp) {
  std::string pattern = folder + hidden_prefix(name) + "XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp = std::move(pattern);
  mark_own_temporary(fd);
  return fd;
}

// A fresh hidden name for the path (random suffix), not checked.
std::string random_hidden_name(const std::string& folder, const std::string& name) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 rng{std::random_device{}()};
  std::string out = folder + hidden_prefix(name);
  for (int i = 0; i < kSuffix; ++i) out += kChars[rng() % (sizeof kChars - 1)];
  return out;
}

std::atomic<bool> use_exchange{true};

// What a node that is not a regular file is refused with.
bool refuse_node(const struct stat& st) {
  errno = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  return false;
}

// Whether the node a replacement would be renamed over may be replaced:
// nothing there yet, or a regular file the process may write (may_write_file).
// A FIFO, a socket or a device (one of the system's own, as /dev/null, when
// the process may write there) is never replaced by a plain file, nor is a
// folder: false with errno kNotRegularFile or EISDIR, the node untouched.
// `old` holds what is there.
bool may_replace(const std::string& target, struct stat& old, bool& exists) {
  exists = ::stat(target.c_str(), &old) == 0;
  if (!exists) return true;
  if (!S_ISREG(old.st_mode)) return refuse_node(old);
  return may_write_file(target, old);
}

// The extended attributes a replacement keeps: the access ACL and the
// user's own ("user.*"), but not the mark of our temporaries.
bool kept_attribute(std::string_view name) {
  return name == kAccessAcl || (name.starts_with("user.") && name != kOwnMark);
}

// Gives the replacement `fd` the access ACL and the user's extended
// attributes of the file at `target`, where the file system and the
// process allow (failures are no failure: the data are what matters). A
// new file in a folder with a default ACL inherits one; it goes when the
// old file had none, so that the replacement's permissions are the old
// file's.
void keep_attributes(int fd, const std::string& target) {
  std::vector<char> names(4096);
  ssize_t n = ::listxattr(target.c_str(), names.data(), names.size());
  if (n < 0 && errno == ERANGE) {
    names.resize(XATTR_LIST_MAX);
    n = ::listxattr(target.c_str(), names.data(), names.size());
  }
  bool acl = false;
  std::vector<char> value;
  for (ssize_t at = 0; n > 0 && at < n;) {
    const std::string_view name(names.data() + at);
    at += ssize_t(name.size()) + 1;
    if (!kept_attribute(name)) continue;
    const std::string key(name);
    const ssize_t size = ::getxattr(target.c_str(), key.c_str(), nullptr, 0);
    if (size < 0 || size > XATTR_SIZE_MAX) continue;
    value.resize(std::size_t(size) + 1);
    const ssize_t got = ::getxattr(target.c_str(), key.c_str(), value.data(), value.size());
    if (got < 0) continue;
    if (::fsetxattr(fd, key.c_str(), value.data(), std::size_t(got), 0) == 0 && name == kAccessAcl) acl = true;
  }
  if (!acl) ::fremovexattr(fd, kAccessAcl);
}

// Puts the complete replacement `temp` in the place of `path`, where
// nothing or a regular file the process may write must be. The last step
// can replace nothing else, whatever takes the name meanwhile: a new name
// is taken only where nothing is (RENAME_NOREPLACE); otherwise the two
// names are exchanged, what was at `path` (now at `temp`) is looked at,
// and the names are exchanged back when it was no regular file or one the
// process may not write (false, errno kNotRegularFile, EISDIR or EACCES,
// the node back in its place); else the old file, now at `temp`, goes.
// Where the file system cannot exchange names (EINVAL), what is there is
// looked at and the replacement renamed over it.
bool install_replacement(const std::string& temp, const std::string& path) {
  for (int tries = 0; use_exchange && tries < 16; ++tries) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) {
      if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        struct stat old {};
        const bool fine = ::lstat(temp.c_str(), &old) == 0 && (S_ISREG(old.st_mode) ? may_write_file(temp, old) : refuse_node(old));
        if (fine) {
          ::unlink(temp.c_str());
          return true;
        }
        const int e = errno;
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
        errno = e;
        return false;
      }
      // Gone between the two calls: the name is free again.
      if (errno == ENOENT) continue;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  struct stat there {};
  bool exists = false;
  return may_replace(path, there, exists) && ::rename(temp.c_str(), path.c_str()) == 0;
}

// The identity of a file (device and inode).
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

FileId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// Whether the name `path` is the file `id` (not followed when a link).
bool names_file(const std::string& path, const FileId& id) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && id_of(st) == id;
}

// The replacement (a descriptor of it, kept open through its last step
// so that whatever name it has then, it is reached) is no temporary: its
// mark goes. Without a descriptor, through its name when that is still it.
void unmark_installed(int fd, const std::string& path, const FileId& id) {
  if (fd >= 0)
    ::fremovexattr(fd, kOwnMark);
  else if (names_file(path, id))
    ::lremovexattr(path.c_str(), kOwnMark);
}

// A replacement of a file that is there takes its owner and group where the
// process may give them (a session with more rights than the file's owner
// leaves it the owner's; another keeps at least a group it belongs to).
// Failing to give them is no failure. Done before the permission bits are
// set, which a change of owner may clear.
void keep_owner(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0)
    (void)::fchown(fd, uid_t(-1), old.st_gid);
}

}  // namespace

bool replacement_target(const std::string& path, std::string& target) {
  // The links the system follows in one name, as open() does.
  constexpr int kMaxLinks = 40;
  target = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    std::string to(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
    if (n < 0) return false;
    if (std::size_t(n) >= to.size()) {  // it grew meanwhile: look again
      --links;
      continue;
    }
    to.resize(std::size_t(n));
    // A relative link names a file in the link's own folder.
    if (!to.starts_with('/')) {
      std::string folder, name;
      split(target, folder, name);
      to = folder + to;
    }
    target = std::move(to);
  }
}

void mark_own_temporary(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  const std::string mark = own_mark(st);
  ::fsetxattr(fd, kOwnMark, mark.data(), mark.size(), 0);
}

void unmark_own_temporary(int fd) { ::fremovexattr(fd, kOwnMark); }

void unmark_own_temporary(const std::string& path) { ::removexattr(path.c_str(), kOwnMark); }

bool is_own_temporary(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char mark[64];
  const ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fgetxattr(fd, kOwnMark, mark, sizeof mark) : -1;
  ::close(fd);
  return n > 0 && std::string_view(mark, size_t(n)) == own_mark(st);
}

void remove_stale_hidden_files(int dir, std::string_view prefix, size_t random) {
  const int fd = ::dup(dir);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return;
  }
  ::rewinddir(d);
  const time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry.size() != prefix.size() + random || !entry.starts_with(prefix)) continue;
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime > kStaleSeconds && is_own_temporary(dir, e->d_name)) ::unlinkat(dir, e->d_name, 0);
  }
  ::closedir(d);
}

void ReplacementFile::UseUnnamedFiles(bool on) { use_unnamed = on; }

void ReplacementFile::UseExchange(bool on) { use_exchange = on; }

bool ReplacementFile::UnnamedFilesAtHand() { return use_unnamed && ::access("/proc/self/fd", X_OK) == 0; }

int ReplacementFile::OpenUnnamed(const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
  if (UnnamedFilesAtHand()) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // EISDIR or EINVAL: a kernel or file system without them.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  }
#endif
  errno = EOPNOTSUPP;
  return -1;
}

bool ReplacementFile::NameUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  const int e = errno;  // the failure that led here is the one to report
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Only our own file goes: after a race, the hidden name may hold another.
  if (!temp_.empty() && names_file(temp_, {dev_, ino_})) ::unlink(temp_.c_str());
  temp_.clear();
  errno = e;
}

namespace {

// A new replacement `fd` of a file: the old file's owner and group where
// the process may give them, its access ACL and user attributes, and the
// permission bits `mode` (never setuid or setgid); false with errno set.
bool prepare(int fd, const std::string& target, bool exists, const struct stat& old, mode_t mode) {
  if (exists) {
    keep_owner(fd, old);
    keep_attributes(fd, target);
  }
  return ::fchmod(fd, mode & ~mode_t(S_ISUID | S_ISGID)) == 0;
}

}  // namespace

bool ReplacementFile::Open(const std::string& path, mode_t mode) {
  discard();
  // A link is kept: the file it names is the one replaced, beside itself.
  if (!replacement_target(path, path_)) return false;
  struct stat old {};
  bool exists = false;
  if (!may_replace(path_, old, exists)) return false;
  std::string folder, name;
  split(path_, folder, name);
  // A kill can leave a hidden name on either road (on the unnamed one, in
  // the moment between naming the complete file and the rename): the
  // path's old ones go first.
  remove_stale_temporaries(folder, name);
  const auto made = [&] {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && prepare(fd_, path_, exists, old, mode)) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      return true;
    }
    discard();
    return false;
  };
  // Unnamed, where the file system has them and a name can be given to
  // one later (through /proc).
  fd_ = OpenUnnamed(folder, 0600);
  if (fd_ >= 0) {
    // Marked now, for the moment it has a hidden name before the rename.
    mark_own_temporary(fd_);
    return made();
  }
  if (errno != EOPNOTSUPP) return false;
  fd_ = make_hidden_file(folder, name, temp_);
  if (fd_ < 0) return false;
  return made();
}

bool ReplacementFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = ::fsync(fd_) == 0;
  if (ok && temp_.empty()) {
    // The complete file gets its hidden name now.
    std::string folder, name;
    split(path_, folder, name);
    ok = false;
    for (int tries = 0; tries < 100 && !ok; ++tries) {
      const std::string candidate = random_hidden_name(folder, name);
      if (NameUnnamed(fd_, candidate)) {
        temp_ = candidate;
        ok = true;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  // A second descriptor reaches the file after its last step (its data are
  // synced: the close reports what there is to report).
  const int kept = ok ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  const int closed = ::close(fd_);
  fd_ = -1;
  ok = ok && closed == 0;
  // What took the file's place meanwhile cannot be replaced unless it is a
  // regular file the process may write.
  const bool installed = ok && install_replacement(temp_, path_);
  if (installed) temp_.clear();
  // The file is no temporary now, whatever its name (after a race, its
  // name may be another's: it is not removed then, and not marked).
  if (installed || (!temp_.empty() && !names_file(temp_, {dev_, ino_}))) unmark_installed(kept, path_, {dev_, ino_});
  if (kept >= 0) ::close(kept);
  if (installed) return true;
  discard();
  return false;
}

int create_replacement_file(const std::string& path, std::string& temp, mode_t fresh) {
  struct stat old {};
  bool exists = false;
  if (!may_replace(path, old, exists)) return -1;
  std::string folder, name;
  split(path, folder, name);
  remove_stale_temporaries(folder, name);
  const int fd = make_hidden_file(folder, name, temp);
  if (fd < 0) return -1;
  if (!prepare(fd, path, exists, old, replacement_mode(path, fresh))) {
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    temp.clear();
    errno = e;
    return -1;
  }
  return fd;
}

bool commit_replacement_file(const std::string& temp, const std::string& path) {
  // The complete file's data reach the disk before it takes the name; the
  // descriptor reaches it after.
  const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || refuse_node(st)) && ::fsync(fd) == 0;
  const FileId id = id_of(st);
  const bool installed = ok && install_replacement(temp, path);
  const int why = errno;
  if (installed || (S_ISREG(st.st_mode) && !names_file(temp, id))) {
    unmark_installed(fd, path, id);
  } else if (S_ISREG(st.st_mode)) {
    ::unlink(temp.c_str());
  }
  ::close(fd);
  errno = why;
  return installed;
}

bool is_replacement_name(std::string_view name) {
  if (!name.starts_with('.') || name.size() < 1 + kReplacementMark.size() + kSuffix) return false;
  return name.substr(name.size() - kSuffix - kReplacementMark.size(), kReplacementMark.size()) == kReplacementMark;
}

bool may_write_file(const std::string& path, const struct stat& st) {
  // A file made read-only is kept, even for root, whom access() would let
  // write it.
  if ((st.st_mode & S_IWUSR) == 0) {
    errno = EACCES;
    return false;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool may_write_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  // The descriptor's own file, whatever its name is now.
  if (may_write_file("/proc/self/fd/" + std::to_string(fd), st)) return true;
  if (errno != ENOENT) return false;
  // No /proc: the owner's write bit, and the access the descriptor was
  // opened with, which the system checked.
  const int flags = ::fcntl(fd, F_GETFL);
  if ((st.st_mode & S_IWUSR) != 0 && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return true;
  errno = EACCES;
  return false;
}

mode_t replacement_mode(const std::string& path, mode_t fresh) {
  struct stat st {};
  // Never setuid or setgid: a replacement is a new file of the system's.
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
  // The umask, read without changing it (another thread may create files).
  mode_t mask = 022;
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "Umask:", 6) == 0) mask = mode_t(std::strtoul(line + 6, nullptr, 8));
    std::fclose(f);
  }
  return fresh & ~mask & 07777;
}

bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write, mode_t fresh) {
  ReplacementFile replacement;
  if (!replacement.Open(path, replacement_mode(path, fresh))) return false;
  // The stream writes through a descriptor of its own, so that the
  // replacement keeps its own to name and close.
  const int stream_fd = ::dup(replacement.fd());
  std::FILE* out = stream_fd >= 0 ? ::fdopen(stream_fd, "wb") : nullptr;
  if (out == nullptr) {
    if (stream_fd >= 0) ::close(stream_fd);
    return false;
  }
  bool ok = false;
  try {
    ok = write(out);
  } catch (...) {
    std::fclose(out);
    throw;
  }
  ok = std::fflush(out) == 0 && ok;
  ok = std::fclose(out) == 0 && ok;
  return ok && replacement.Commit();
}

}  // namespace zolt
