// The style side file: a signature, the length of the text described and
// the style-run record, read back only when all three hold together.
#include "textengine/style_side_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host_utils.h"
#include "host/regular_file.h"
#include "host/replacement_file.h"

namespace zolt {

namespace {

constexpr char kSignature[8] = {'Z', 'O', 'L', 'T', 's', 't', 'y', 'l'};
constexpr std::size_t kHeader = 12;
constexpr std::size_t kRunBytes = 20;
constexpr std::size_t kMaxRuns = 32767;
constexpr std::size_t kMaxSize = kHeader + 2 + kRunBytes * kMaxRuns;

// What a side file's name holds: nothing, a side file of ours (its
// identity in `st`), or something else; for something else `error` says
// why it is not written over: kNotRegularFile (a FIFO, a device, a link),
// EISDIR (a folder), EEXIST (a file that is no side file of ours), or why
// it could not be looked at (EACCES).
enum class SideFile { kNone, kOurs, kOther };

SideFile look_at(const std::string& path, struct stat& st, int& error) {
  error = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) return error == ENOENT ? SideFile::kNone : SideFile::kOther;
    if (S_ISLNK(there.st_mode)) error = kNotRegularFile;
    return SideFile::kOther;
  }
  char head[sizeof kSignature] = {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool ours = regular && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
                    std::memcmp(head, kSignature, sizeof kSignature) == 0;
  ::close(fd);
  if (!ours) error = regular ? EEXIST : S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  return ours ? SideFile::kOurs : SideFile::kOther;
}

}  // namespace

bool MayReplaceStyleSideFile(const std::string& path, int* why) {
  struct stat st {};
  int error = 0;
  const bool may = look_at(path, st, error) != SideFile::kOther;
  if (why) *why = error;
  return may;
}

void RemoveStyleSideFile(const std::string& path) {
  struct stat st {}, now {};
  int error = 0;
  // The file looked at, and no other that took its name since.
  if (look_at(path, st, error) == SideFile::kOurs && ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
      now.st_ino == st.st_ino)
    ::unlink(path.c_str());
}

std::string StyleSideFilePath(const std::string& textPath) { return textPath + ".styl"; }

bool WriteStyleSideFile(const std::string& path, uint32_t textLength, std::span<const uint8_t> record) {
  if (record.size() + kHeader > kMaxSize) {
    errno = EFBIG;
    return false;
  }
  uint8_t header[kHeader];
  std::memcpy(header, kSignature, sizeof kSignature);
  for (int i = 0; i < 4; ++i) header[8 + i] = uint8_t(textLength >> (24 - 8 * i));
  return replace_file(path, [&](std::FILE* out) {
    return std::fwrite(header, 1, kHeader, out) == kHeader &&
           std::fwrite(record.data(), 1, record.size(), out) == record.size();
  });
}

std::vector<uint8_t> ReadStyleSideFile(const std::string& path, uint32_t textLength) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(fopen_regular_file(path), std::fclose);
  if (!in) return {};
  std::vector<uint8_t> bytes;
  for (int c; bytes.size() <= kMaxSize && (c = std::fgetc(in.get())) != EOF;) bytes.push_back(uint8_t(c));
  if (bytes.size() > kMaxSize || bytes.size() < kHeader + 2) return {};
  if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return {};
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length = length << 8 | bytes[8 + std::size_t(i)];
  if (length != textLength) return {};
  std::vector<uint8_t> record(bytes.begin() + kHeader, bytes.end());
  const std::size_t runs = std::size_t(record[0]) << 8 | record[1];
  if (runs == 0 || runs > kMaxRuns || record.size() != 2 + kRunBytes * runs) return {};
  return record;
}

}  // namespace zolt
