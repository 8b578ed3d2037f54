// The printer lock on its file: a write lock on the whole file, taken on a
// descriptor of its own, so that it excludes every other holder whether in
// this process or not.
#include "ide/printing/printer_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "host/host_files.h"
#include "host/host_utils.h"

namespace zolt {

namespace {

std::mutex gMutex;
int gFd = -1;
const void* gOwner = nullptr;
std::mutex gPathMutex;
std::string gPath;

// -1 with errno set when the file cannot be had (no private folder: the
// error that kept it from being made).
int open_lock_file() {
  const std::string path = printer_lock_path();
  if (path.empty()) {
    errno = private_temp_folder_error();
    return -1;
  }
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool set_lock(int fd, short type, int cmd, struct flock* out = nullptr) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  int r;
  do r = ::fcntl(fd, cmd, &fl);
  while (r != 0 && errno == EINTR);
  if (out) *out = fl;
  return r == 0;
}

}  // namespace

std::string printer_lock_path() {
  {
    std::lock_guard<std::mutex> guard(gPathMutex);
    if (!gPath.empty()) return gPath;
  }
  const std::string& folder = private_temp_folder();
  return folder.empty() ? std::string() : folder + "/printer.lock";
}

void set_printer_lock_path(const std::string& path) {
  std::lock_guard<std::mutex> guard(gPathMutex);
  gPath = path;
}

std::string printer_lock_problem(int error) {
  std::string path = printer_lock_path();
  if (path.empty()) path = private_temp_folder_place();
  return "the printer lock could not be made: " + path + " (" + host_error_text(error) + ")";
}

int lock_printer(const void* owner) {
  std::lock_guard<std::mutex> guard(gMutex);
  if (gFd >= 0) return 0;
  const int fd = open_lock_file();
  if (fd < 0) {
    if (errno == 0) errno = EIO;
    return -1;
  }
  if (!set_lock(fd, F_WRLCK, F_OFD_SETLK)) {
    // Held by another: EAGAIN (or EACCES); anything else is no lock at all.
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) return 0;
    errno = error;
    return -1;
  }
  gFd = fd;
  gOwner = owner;
  return 1;
}

void unlock_printer() {
  std::lock_guard<std::mutex> guard(gMutex);
  if (gFd < 0) return;
  // Closing the only descriptor of the description drops its lock.
  ::close(gFd);
  gFd = -1;
  gOwner = nullptr;
}

int is_printer_busy() {
  std::lock_guard<std::mutex> guard(gMutex);
  if (gFd >= 0) return 1;
  const int fd = open_lock_file();
  if (fd < 0) return 0;
  struct flock fl {};
  const bool asked = set_lock(fd, F_WRLCK, F_OFD_GETLK, &fl);
  ::close(fd);
  return asked && fl.l_type != F_UNLCK ? 1 : 0;
}

bool printer_lock_held() {
  std::lock_guard<std::mutex> guard(gMutex);
  return gFd >= 0;
}

const void* printer_lock_owner() {
  std::lock_guard<std::mutex> guard(gMutex);
  return gOwner;
}

int initialise_printer_lock() { return 1; }

}  // namespace zolt
