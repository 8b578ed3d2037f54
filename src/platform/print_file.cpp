// A printout written into its PDF file: over a file a dialog chose, or as a
// new file of its own under a name taken in its folder.
#include "platform/print_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/host_files.h"
#include "host/replacement_file.h"

namespace zolt {

namespace {

// Numbers tried before a printout gives up for want of a free name.
constexpr int kMaxNumber = 100000;
// The XXXXXX of a hidden temporary's name (as the replacement files'), so
// that listings leave it out and a sweep knows it.
constexpr int kHiddenSuffix = 6;

std::string print_file_problem(const std::string& path, int error) {
  return "the printout could not be written: " + path + " (" + host_error_text(error) + ")";
}

bool write_whole_pdf(int fd, const std::vector<uint8_t>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

std::string NumberedPrintFile(const std::string& path, int n) {
  if (n <= 1) return path;
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // A name that is all extension (".pdf"), or has none, is numbered at its end.
  if (dot == std::string::npos || dot <= start) dot = path.size();
  return path.substr(0, dot) + " " + std::to_string(n) + path.substr(dot);
}

bool WritePrintFile(const std::string& path, const std::vector<uint8_t>& pdf, std::string& problem) {
  ReplacementFile file;
  if (file.Open(path, replacement_mode(path, kNewFileMode)) && write_whole_pdf(file.fd(), pdf) && file.Commit())
    return true;
  problem = print_file_problem(path, errno);
  return false;
}

namespace {

// The folder of a printout's first name ("" for the working folder).
std::string folder_of(const std::string& first) {
  const size_t slash = first.rfind('/');
  return slash == std::string::npos ? std::string() : first.substr(0, slash + 1);
}

// The unnamed road: the complete printout, in a file that has no name (so
// that a job killed at any moment leaves nothing behind), takes the first
// free name of the row at once (linkat fails on a name that is there).
// False with `error` 0 where the folder's file system has no unnamed
// files (the named road is taken then); else the answer.
bool write_unnamed_print_file(const std::string& first, const std::vector<uint8_t>& pdf, std::string& written,
                              std::string& failed, int& error) {
  error = 0;
  // The printout takes the permissions a new file takes (the umask's).
  const int fd = ReplacementFile::OpenUnnamed(folder_of(first), kNewFileMode);
  if (fd < 0) {
    // None at hand: the named road.
    if (errno != EOPNOTSUPP) error = errno;
    return false;
  }
  if (!write_whole_pdf(fd, pdf) || ::fsync(fd) != 0) error = errno;
  for (int n = 1; !error && written.empty(); ++n) {
    if (n > kMaxNumber) {
      error = EEXIST;
      break;
    }
    // A name that is taken (a printout, another job's name, a folder, a
    // link) fails with EEXIST: the next.
    const std::string candidate = NumberedPrintFile(first, n);
    if (ReplacementFile::NameUnnamed(fd, candidate)) {
      written = candidate;
    } else if (errno != EEXIST) {
      error = errno;
      failed = candidate;
    }
  }
  struct stat own {};
  const bool known = ::fstat(fd, &own) == 0;
  if (::close(fd) != 0 && !error) {
    error = errno;
    failed = written;
    // The name given goes back, when it is still this printout.
    struct stat now {};
    if (known && ::lstat(written.c_str(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino)
      ::unlink(written.c_str());
    written.clear();
  }
  return true;
}

}  // namespace

bool WriteNewPrintFile(const std::string& first, const std::vector<uint8_t>& pdf, std::string& written,
                       std::string& problem) {
  const std::string folder = folder_of(first);
  const std::string prefix = "." + first.substr(folder.size()) + ".tmp-";
  // A job killed while writing on the named road left a hidden file: those
  // a minute old are swept (only ours: marked).
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    problem = print_file_problem(first, errno);
    return false;
  }
  remove_stale_hidden_files(dir, prefix, kHiddenSuffix);
  ::close(dir);
  std::string failed = first;
  int error = 0;
  written.clear();
  if (write_unnamed_print_file(first, pdf, written, failed, error) || error) {
    if (!error) return true;
    problem = print_file_problem(failed, error);
    return false;
  }
  // The named road (no unnamed files here): the bytes go into a hidden
  // file first, so that no name holds a printout that is not whole.
  std::string temp = folder + prefix + std::string(kHiddenSuffix, 'X');
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = print_file_problem(first, errno);
    return false;
  }
  mark_own_temporary(fd);
  if (!write_whole_pdf(fd, pdf) || ::fsync(fd) != 0) error = errno;
  // The name: the first of the row that nothing has, taken by creating it
  // exclusively; the complete file is then renamed over that placeholder.
  std::string name;
  struct stat claimed {};
  for (int n = 1; !error && name.empty(); ++n) {
    if (n > kMaxNumber) {
      error = EEXIST;
      break;
    }
    const std::string candidate = NumberedPrintFile(first, n);
    const int placeholder = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   kNewFileMode);
    if (placeholder < 0) {
      // Taken (a printout, another job's name, a folder, a link): the next.
      if (errno == EEXIST) continue;
      error = errno;
      failed = candidate;
      break;
    }
    name = candidate;
    // The printout takes the placeholder's permissions (the umask's).
    if (::fstat(placeholder, &claimed) != 0 || ::fchmod(fd, claimed.st_mode & 07777) != 0) error = errno;
    ::close(placeholder);
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp.c_str(), name.c_str()) != 0) error = errno;
  if (!error) {
    // The file is no temporary now.
    unmark_own_temporary(name);
    written = name;
    return true;
  }
  ::unlink(temp.c_str());
  // The name taken goes back, when it is still the placeholder made.
  struct stat now {};
  if (!name.empty() && ::lstat(name.c_str(), &now) == 0 && now.st_dev == claimed.st_dev &&
      now.st_ino == claimed.st_ino)
    ::unlink(name.c_str());
  problem = print_file_problem(name.empty() ? failed : name, error);
  return false;
}

bool WriteDestinationFile(PrintDestination& destination, const std::vector<uint8_t>& pdf, std::string& problem) {
  if (!destination.newFile) return WritePrintFile(destination.outputFile, pdf, problem);
  std::string written;
  if (!WriteNewPrintFile(destination.outputFile, pdf, written, problem)) return false;
  destination.outputFile = written;
  return true;
}

}  // namespace zolt
