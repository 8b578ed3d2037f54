// Saving received attachments inside their folder.
#include "net/attachment_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_files.h"

namespace zolt::net {

namespace {

// The most suffixes tried after the name itself.
constexpr int kMaxSuffix = 9999;

}  // namespace

std::string MakeLegalFileName(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    if (out.size() == kMaxLegalName) break;
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == ':' || c == '\\') out.push_back('_');
    else if (c >= 32 && c <= 126) out.push_back(ch);
  }
  if (out.empty() || out == "." || out == "..") return std::string(kDefaultAttachmentName);
  return out;
}

AttachmentFolder::AttachmentFolder(std::string_view folder) : path_(host_process_filename(folder, 0)) {
  if (path_.empty() || path_.back() != '/') path_ += '/';
  dir_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

AttachmentFolder::~AttachmentFolder() {
  if (dir_ >= 0) ::close(dir_);
}

AttachmentFolder::NewFile AttachmentFolder::Create(const std::string& legal) {
  NewFile file;
  if (dir_ < 0) return file;
  for (int n = 0; n <= kMaxSuffix; ++n) {
    file.name = n == 0 ? legal : legal + "." + std::to_string(n);
    // Relative to the opened folder, never through a link, never an
    // existing file.
    file.fd = ::openat(dir_, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd >= 0) {
      file.full = path_ + file.name;
      return file;
    }
    if (errno != EEXIST) return file;
  }
  errno = EEXIST;
  return file;
}

void AttachmentFolder::Remove(const NewFile& file) {
  if (dir_ >= 0 && !file.name.empty()) ::unlinkat(dir_, file.name.c_str(), 0);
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
