// A printout written into its PDF file.
#include "platform/print_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zolt {

bool WritePrintFile(const std::string& path, const std::vector<uint8_t>& pdf, std::string& problem) {
  // The bytes go into a new file beside the old one, renamed over it once
  // complete.
  const std::string temp = path + ".part";
  int error = 0;
  const std::string* failed = &path;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    // The new file's name is taken (left by a write that was cut short).
    if (error == EEXIST) failed = &temp;
  } else {
    for (std::size_t done = 0; !error && done < pdf.size();) {
      const ssize_t n = ::write(fd, pdf.data() + done, pdf.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error = n < 0 ? errno : EIO;
      else done += std::size_t(n);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temp.c_str());
  }
  if (!error) return true;
  problem = "the printout could not be written: " + *failed + " (" + std::strerror(error) + ")";
  return false;
}

}  // namespace zolt
