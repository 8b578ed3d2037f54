// File URLs and the xdg-open launcher.
#include "ide/help/url_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <thread>
#include <vector>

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

std::string process_environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

namespace {

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) parts.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// A list variable's folders, or the default list when it is unset or empty.
std::vector<std::string> folders(const EnvironmentLookup& env, const char* name, const std::string& fallback) {
  const std::string value = env(name);
  return split_list(value.empty() ? fallback : value);
}

bool executable_on(const std::vector<std::string>& path, const char* name) {
  for (const std::string& dir : path) {
    const fs::path p = fs::path(dir) / name;
    std::error_code ec;
    if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Lines of a small text file (a desktop's lists are a few kilobytes; more
// than a megabyte is not read).
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > (1u << 20) || ec) return lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The MIME types of a local HTML page as xdg-open asks for it: its file
// type, and the handler of "file" URLs.
constexpr std::array<std::string_view, 3> kPageTypes = {"text/html", "application/xhtml+xml",
                                                         "x-scheme-handler/file"};

// Whether a MIME list file (mimeapps.list, defaults.list, mimeinfo.cache)
// names an application for a page, outside its removed associations.
bool names_page_application(const fs::path& file) {
  bool removed = false;
  for (const std::string& line : lines_of(file)) {
    if (!line.empty() && line[0] == '[') {
      removed = line.rfind("[Removed Associations]", 0) == 0;
      continue;
    }
    if (removed) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string_view key(line.data(), eq);
    while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
    const std::string_view apps = std::string_view(line).substr(eq + 1);
    if (apps.find_first_not_of(" ;") == std::string_view::npos) continue;
    for (std::string_view type : kPageTypes)
      if (key == type) return true;
  }
  return false;
}

// The MIME list files of a folder: mimeapps.list and a desktop's own
// "<desktop>-mimeapps.list", and the `also` ones.
bool folder_names_page_application(const fs::path& dir, std::initializer_list<const char*> also) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return false;
  for (const char* name : also)
    if (names_page_application(dir / name)) return true;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() >= 13 && name.compare(name.size() - 13, 13, "mimeapps.list") == 0 &&
        names_page_application(it->path()))
      return true;
  }
  return false;
}

// Whether a mailcap file has an entry for HTML (or any text).
bool mailcap_views_html(const fs::path& file) {
  for (const std::string& line : lines_of(file)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string type = line.substr(start, line.find(';', start) - start);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    for (char& c : type) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type == "text/html" || type == "text/*" || type == "*/*") return true;
  }
  return false;
}

}  // namespace

bool desktop_may_show_pages(const EnvironmentLookup& env) {
  if (!env("BROWSER").empty()) return true;
  const std::vector<std::string> path = folders(env, "PATH", "/usr/local/bin:/usr/bin:/bin");
  // The browsers xdg-open tries by name, and the openers of their own.
  for (const char* name : {"x-www-browser", "www-browser", "firefox", "firefox-esr", "iceweasel", "seamonkey",
                           "mozilla", "epiphany", "konqueror", "chromium", "chromium-browser", "google-chrome",
                           "links2", "elinks", "links", "lynx", "w3m", "mimeopen"})
    if (executable_on(path, name)) return true;
  const std::string home = env("HOME");
  if (executable_on(path, "run-mailcap")) {
    const std::string fallback = home + "/.mailcap:/etc/mailcap:/usr/etc/mailcap:/usr/local/etc/mailcap";
    for (const std::string& file : folders(env, "MAILCAPS", fallback))
      if (mailcap_views_html(file)) return true;
  }
  std::vector<std::string> config = folders(env, "XDG_CONFIG_HOME", home + "/.config");
  for (const std::string& dir : folders(env, "XDG_CONFIG_DIRS", "/etc/xdg")) config.push_back(dir);
  for (const std::string& dir : config)
    if (folder_names_page_application(dir, {})) return true;
  std::vector<std::string> data = folders(env, "XDG_DATA_HOME", home + "/.local/share");
  for (const std::string& dir : folders(env, "XDG_DATA_DIRS", "/usr/local/share:/usr/share")) data.push_back(dir);
  for (const std::string& dir : data)
    if (folder_names_page_application(fs::path(dir) / "applications", {"defaults.list", "mimeinfo.cache"}))
      return true;
  return false;
}

bool XdgOpenLauncher::LaunchURL(const std::string& url) {
  last_failure_.clear();
  // Where nothing could show the page the opener is not started: it would
  // look for seconds before failing.
  if (viewers_ && !viewers_()) {
    last_failure_ = "this desktop has no web browser or other program to show it";
    return false;
  }
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    last_failure_ = "the program that opens it could not be started";
    return false;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string program = program_, argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The browser gets the file-size limit's signal as a new program has it
  // (this program ignores it, file_size_signal.h).
  posix_spawnattr_t attr;
  const bool with_attr = posix_spawnattr_init(&attr) == 0;
  if (with_attr) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, with_attr ? &attr : nullptr, argv, environ);
  if (with_attr) posix_spawnattr_destroy(&attr);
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
