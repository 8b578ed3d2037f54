// The printer lock: one printer for every printing path (the session hard
// copy, listings and window printing, the window interface's Printer object,
// charts), held by one of them at a time. The lock is an open-file-
// description lock on a file in the private temporary folder, so that two
// tasks of one process and two processes of one user take turns alike. The
// holder is remembered (a task, or null for the environment) so that ending
// a task's printing touches only its own job.
#pragma once

#include <cerrno>
#include <string>

namespace zolt {

// 1 when the lock was free and is now held for `owner`; 0 when it is held
// already (by this process or another); -1, errno set, when it cannot be
// had at all (its file cannot be made: no temporary folder, no descriptor
// left).
int lock_printer(const void* owner = nullptr);
// Why the lock could not be had (lock_printer's -1 and its errno), in words
// for the user: "the printer lock could not be made: PATH (REASON)".
std::string printer_lock_problem(int error);
// Releases the lock this process holds, whoever took it.
void unlock_printer();
// 1 while the lock is held, by this process or another.
int is_printer_busy();
// Whether this process holds the lock, and for whom.
bool printer_lock_held();
const void* printer_lock_owner();
// The lock starts free: 1, nothing changes.
int initialise_printer_lock();
// The lock file's path (in the private temporary folder).
std::string printer_lock_path();
// Points the lock at another file (a test's own); empty: the usual one.
void set_printer_lock_path(const std::string& path);

// Holds the lock for a scope: taken by the constructor when free, released
// by the destructor on every path out. Not held: busy() when another job
// holds it, else problem() says why it could not be had.
class StPrinterLock {
 public:
  explicit StPrinterLock(const void* owner = nullptr) {
    const int taken = lock_printer(owner);
    held_ = taken == 1;
    if (taken < 0) error_ = errno;
  }
  StPrinterLock(const StPrinterLock&) = delete;
  StPrinterLock& operator=(const StPrinterLock&) = delete;
  ~StPrinterLock() {
    if (held_) unlock_printer();
  }
  bool held() const { return held_; }
  bool busy() const { return !held_ && error_ == 0; }
  std::string problem() const { return printer_lock_problem(error_); }
  // The lock stays held after the scope (a hard copy keeps it open).
  void release_ownership() { held_ = false; }

 private:
  bool held_ = false;
  int error_ = 0;
};

}  // namespace zolt
