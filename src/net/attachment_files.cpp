// Saving received attachments inside their folder: files written unnamed
// (or hidden) and named only when complete.
#include "net/attachment_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <random>

#include "host/host_files.h"
#include "host/replacement_file.h"

namespace zolt::net {

namespace {

// The most suffixes tried after the name itself.
constexpr int kMaxSuffix = 9999;
constexpr int kRandomChars = 6;

std::atomic<bool> use_unnamed{true};

std::string suffixed(const std::string& legal, int n) { return n == 0 ? legal : legal + "." + std::to_string(n); }

}  // namespace

void AttachmentFolder::UseUnnamedFiles(bool on) { use_unnamed = on; }

std::string MakeLegalFileName(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    if (out.size() == kMaxLegalName) break;
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == ':' || c == '\\') out.push_back('_');
    else if (c >= 32 && c <= 126) out.push_back(ch);
  }
  if (out.empty() || out == "." || out == "..") return std::string(kDefaultAttachmentName);
  // No hidden name: none that looks like a temporary of ours (which a
  // clean-up would take for one) or a user's settings file.
  if (out.front() == '.') out.front() = '_';
  return out;
}

AttachmentFolder::AttachmentFolder(std::string_view folder) : path_(host_process_filename(folder, 0)) {
  // The saved files are named by full paths: a relative folder is the one
  // it names from the current folder now.
  if (!path_.empty() && path_.front() != '/') {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::string_view rest = path_;
    while (rest.starts_with("./")) rest.remove_prefix(2);
    if (!ec) path_ = (here / rest).string();
  }
  if (path_.empty() || path_.back() != '/') path_ += '/';
  dir_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ >= 0) remove_stale_hidden_files(dir_, kPartialPrefix, kRandomChars);
}

AttachmentFolder::~AttachmentFolder() {
  if (dir_ >= 0) ::close(dir_);
}

int AttachmentFolder::write_unnamed(std::string_view bytes, std::string& hidden) {
  int fd = -1;
  hidden.clear();
#ifdef O_TMPFILE
  // Unnamed, where the file system has them and a name can be given to one
  // later (through /proc).
  if (use_unnamed && ::access("/proc/self/fd", X_OK) == 0) {
    fd = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  }
#endif
  if (fd < 0) {
    // A hidden name of its own, never an existing file or a link.
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
      std::string name(kPartialPrefix);
      for (int i = 0; i < kRandomChars; ++i) name += kChars[rng() % (sizeof kChars - 1)];
      fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        hidden = name;
        mark_own_temporary(fd);
      } else if (errno != EEXIST) {
        return -1;
      }
    }
    if (fd < 0) return -1;
  }
  if (const int err = write_all(fd, bytes); err != 0) {
    ::close(fd);
    if (!hidden.empty()) ::unlinkat(dir_, hidden.c_str(), 0);
    errno = err;
    return -1;
  }
  return fd;
}

bool AttachmentFolder::link_name(int fd, const std::string& hidden, const std::string& name) {
  if (hidden.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (::renameat2(dir_, hidden.c_str(), dir_, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without renameat2's flag: a second link, then the hidden
  // one goes (link never replaces either).
  if (::linkat(dir_, hidden.c_str(), dir_, name.c_str(), 0) != 0) return false;
  ::unlinkat(dir_, hidden.c_str(), 0);
  return true;
}

std::string AttachmentFolder::Save(const std::string& legal, std::string_view bytes) {
  if (dir_ < 0) {
    errno = ENOENT;
    return {};
  }
  std::string hidden;
  const int fd = write_unnamed(bytes, hidden);
  if (fd < 0) return {};
  int& next = next_suffix_[legal];
  int err = EEXIST;
  bool named = false;
  for (; next <= kMaxSuffix; ++next) {
    if (link_name(fd, hidden, suffixed(legal, next))) {
      named = true;
      break;
    }
    if (errno != EEXIST) {
      err = errno;
      break;
    }
  }
  // Named, the file is a received one, no temporary of ours.
  if (named && !hidden.empty()) unmark_own_temporary(fd);
  const int closed = ::close(fd);
  if (!named) {
    if (!hidden.empty()) ::unlinkat(dir_, hidden.c_str(), 0);
    errno = err;
    return {};
  }
  const std::string name = suffixed(legal, next++);
  if (closed != 0) {
    // The data may not all be there: the file goes again.
    err = errno;
    ::unlinkat(dir_, name.c_str(), 0);
    errno = err;
    return {};
  }
  return path_ + name;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(size_t(n));
  }
  return 0;
}

}  // namespace zolt::net
