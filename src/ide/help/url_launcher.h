// Opening help and result pages in the user's browser: the "file" URL of a
// path, and the launcher that hands a URL to the desktop (xdg-open, started
// without a shell), replaceable in tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// A path as a URL's path: every byte other than letters, digits, "-._~" and
// "/" percent-encoded.
std::string percent_encoded(std::string_view path);

// The "file" URL of an existing file or folder: "file://" and the absolute
// path with every byte other than letters, digits, "-._~" and "/"
// percent-encoded; a folder's URL has no closing "/". None when the path is
// empty or names nothing.
std::optional<std::string> get_file_url(std::string_view path);

// Hands a URL to another program to show.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the URL was handed on (not whether it was shown).
  virtual bool LaunchURL(const std::string& url) = 0;
};

// The desktop's opener: `program` (xdg-open, found on the PATH) is started
// with the URL as its one argument, through posix_spawnp, never a shell; its
// standard input is /dev/null and it is waited for in the background.
class XdgOpenLauncher : public UrlLauncher {
 public:
  explicit XdgOpenLauncher(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool LaunchURL(const std::string& url) override;

 private:
  std::string program_;
};

}  // namespace zolt
