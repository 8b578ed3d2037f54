// Opening help and result pages in the user's browser: the "file" URL of a
// path, and the launcher that hands a URL to the desktop (xdg-open, started
// without a shell), replaceable in tests.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // A URL that was not shown, and why (a sentence without its full stop).
  struct Failure {
    std::string url;
    std::string reason;
  };
  virtual ~UrlLauncher() = default;
  // True when the URL was handed on (not whether it was shown); false with
  // the reason in LastFailure.
  virtual bool LaunchURL(const std::string& url) = 0;
  virtual std::string LastFailure() const { return {}; }
  // URLs handed on that the other program then failed to show (say, it
  // found no web browser), oldest first; each is given once. Any thread may
  // launch while another takes.
  virtual std::vector<Failure> TakeLateFailures() { return {}; }
};

// The value of an environment variable, empty when it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;
// The process's own environment.
std::string process_environment(const char* name);

// Whether the desktop may have a program that shows a local HTML page,
// looked for where xdg-open looks, without running anything: $BROWSER, the
// browsers xdg-open tries by name on the PATH, the MIME database's
// applications for HTML and for file URLs (mimeapps.list, defaults.list and
// mimeinfo.cache in the XDG folders), mailcap's HTML viewers when
// run-mailcap is there, and mimeopen. False only when none of them is:
// xdg-open would then search for seconds and fail all the same.
bool desktop_may_show_pages(const EnvironmentLookup& env);

// The desktop's opener: `program` (xdg-open, found on the PATH) is started
// with the URL as its one argument, through posix_spawnp, never a shell; its
// standard input is /dev/null and it is waited for in the background. A
// program that is not there fails at once, and so does a desktop without
// any program to show the page when `viewers` (desktop_may_show_pages) is
// given; a program that ends with a failure (xdg-open's exit codes: 3 no
// program to show the page, 4 that program failed) is a late failure.
class XdgOpenLauncher : public UrlLauncher {
 public:
  explicit XdgOpenLauncher(std::string program = "xdg-open", std::function<bool()> viewers = {})
      : program_(std::move(program)), viewers_(std::move(viewers)), late_(std::make_shared<Late>()) {}
  bool LaunchURL(const std::string& url) override;
  std::string LastFailure() const override { return last_failure_; }
  std::vector<Failure> TakeLateFailures() override;

  // Why the opener's exit status (as waitpid gives it) means the URL was
  // not shown; empty when it was.
  static std::string ExitReason(const std::string& program, int status);

 private:
  struct Late {
    std::mutex mutex;
    std::vector<Failure> failures;
  };
  std::string program_;
  std::function<bool()> viewers_;
  std::string last_failure_;
  // Shared with the threads that wait for the opener, which may outlive
  // the launcher.
  std::shared_ptr<Late> late_;
};

}  // namespace zolt
