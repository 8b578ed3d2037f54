// An environment variable set (or unset) for a scope: what was there before
// (a value, or nothing) is put back when the scope ends, so that the tests
// after it and the programs they start see the environment they were given.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace zolt::test {

class ScopedEnv {
 public:
  // Sets NAME to the value.
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    save();
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  // Unsets NAME.
  explicit ScopedEnv(std::string name) : name_(std::move(name)) {
    save();
    ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  void save() {
    if (const char* v = ::getenv(name_.c_str())) old_ = v;
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace zolt::test
