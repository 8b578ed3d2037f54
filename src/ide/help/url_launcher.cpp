// File URLs and the xdg-open launcher.
#include "ide/help/url_launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace zolt {

namespace fs = std::filesystem;

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string percent_encoded(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (unsigned char c : path) {
    if (unreserved(c)) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> get_file_url(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) return std::nullopt;
  p = p.lexically_normal();
  if (!fs::exists(p, ec) || ec) return std::nullopt;
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return "file://" + percent_encoded(s);
}

bool XdgOpenLauncher::LaunchURL(const std::string& url) {
  last_failure_.clear();
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    last_failure_ = "the program that opens it could not be started";
    return false;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = program_, argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    last_failure_ = rc == ENOENT ? program_ + ", which hands pages to the web browser, is not installed (Debian package xdg-utils)"
                                 : program_ + " could not be started (" + std::strerror(rc) + ")";
    return false;
  }
  // The opener usually hands the URL to a browser and ends at once; it is
  // reaped without holding up the caller, and a failure it ends with is
  // kept for the caller to take.
  std::thread([pid, url, late = late_, name = program_] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return;
    }
    std::string reason = ExitReason(name, status);
    if (reason.empty()) return;
    const std::lock_guard<std::mutex> lock(late->mutex);
    late->failures.push_back({url, std::move(reason)});
  }).detach();
  return true;
}

std::vector<UrlLauncher::Failure> XdgOpenLauncher::TakeLateFailures() {
  const std::lock_guard<std::mutex> lock(late_->mutex);
  std::vector<Failure> taken;
  taken.swap(late_->failures);
  return taken;
}

std::string XdgOpenLauncher::ExitReason(const std::string& program, int status) {
  if (WIFSIGNALED(status)) return program + " was stopped by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return {};
  switch (WEXITSTATUS(status)) {
    case 0: return {};
    case 2: return program + " did not find the file";
    case 3: return program + " found no web browser or other program to show it";
    case 4: return "the program that " + program + " chose to show it failed";
    default: return program + " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
}

}  // namespace zolt
