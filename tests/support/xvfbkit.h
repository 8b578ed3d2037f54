// Helpers of the end-to-end tests under Xvfb: child processes with their
// output read line by line, a private X server, programs run to their end,
// and pictures read from PPM files (the off-screen renderings) and X window
// dumps (xwd) to compare.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/scaled_deadline.h"

namespace zolt::xvfb {


using Clock = std::chrono::steady_clock;

// The bound of every wait for what a program under test does (a window, a
// line of output, a file, its end): far beyond what a slow or busy machine
// takes, so that only a fault reaches it. Waits poll and end as soon as
// their condition holds.
inline constexpr double kWait = 60;

// A bound `seconds` ahead, stretched by how loaded the machine is
// (support/scaled_deadline.h), for waits that poll in a loop of their own:
// for (Deadline by; !done && !by.passed();) { ... }.
class Deadline {
 public:
  explicit Deadline(double seconds = kWait) : by_(seconds) {}
  bool passed() { return by_.passed(); }
  int left_ms() const { return by_.left_ms(); }

 private:
  test::ScaledDeadline by_;
};

// Polls `done` every `step_ms` until it holds or the bound of `seconds`
// (stretched on a loaded machine) has passed: whether it held.
template <class Done>
bool wait_until(Done done, double seconds = kWait, int step_ms = 100) {
  Deadline by(seconds);
  for (;;) {
    if (done()) return true;
    if (by.passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
  }
}

inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::strcmp(ci, "false") != 0;
}

// Skips the test when `condition` holds, with `what` as the reason; in CI,
// where the end-to-end tests must run, that is a failure instead.
#define ZOLT_XVFB_SKIP_IF(condition, what)             \
  do {                                                 \
    if (condition) {                                   \
      if (::zolt::xvfb::in_ci()) FAIL() << (what);     \
      GTEST_SKIP() << (what);                          \
    }                                                  \
  } while (0)

// A file's whole text.
inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment of a program with a home of its own under `folder`:
// preferences, documents and the documents socket.
inline std::vector<std::string> private_home(const std::string& folder) {
  return {"HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config", "XDG_RUNTIME_DIR=" + folder,
          "XDG_DOCUMENTS_DIR=" + folder + "/docs"};
}

inline bool have_program(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// A child process, its standard output readable line by line.
class Child {
 public:
  // Started with posix_spawn (no copy of this process's memory map, which
  // under the sanitizers is large: a fork per xdotool call cost more than
  // the call), in a process group of its own.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool capture) {
    int fds[2] = {-1, -1};
    if (capture && pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture)
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Our own programs (named by their path) write their errors where the
    // test writes its own, which ctest shows when the test fails (a
    // sanitizer's report, a display that could not be opened); the X
    // tools' chatter is dropped.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // This process's environment with `env`'s variables set over it.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
      const std::string_view var(*e);
      const std::string_view name = var.substr(0, var.find('=') + 1);  // "NAME="
      if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.starts_with(name); }))
        envp.push_back(*e);
    }
    for (auto& x : env) envp.push_back(const_cast<char*>(x.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (!argv.empty() && posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (capture) {
      close(fds[1]);
      if (pid_ > 0)
        out_ = fds[0];
      else
        close(fds[0]);
    }
  }
  ~Child() {
    stop();
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      end_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  // The next line that starts with prefix, within the time limit.
  std::optional<std::string> wait_line(const std::string& prefix, double seconds) {
    Deadline by(seconds);
    for (;;) {
      std::size_t nl;
      while ((nl = buf_.find('\n')) != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        seen_ += line + "\n";
        if (line.rfind(prefix, 0) == 0) return line;
      }
      if (by.passed() || out_ < 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, std::max(by.left_ms(), 1)) <= 0) continue;
      char chunk[512];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buf_.append(chunk, std::size_t(n));
    }
  }
  const std::string& seen() const { return seen_; }
  int exit_status() const { return exit_status_; }
  // The signal that ended the child, or 0.
  int end_signal() const { return end_signal_; }

 private:
  pid_t pid_ = -1;
  int exit_status_ = -1;
  int end_signal_ = 0;
  int out_ = -1;
  std::string buf_, seen_;
};

// Runs a program to its end within a time limit; its exit status, -1 else.
inline int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, double seconds) {
  Child c(argv, env, false);
  if (!c.started()) return -1;
  Deadline by(seconds);
  for (;;) {
    if (!c.running()) return c.exit_status();
    if (by.passed()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether the window is on the screen (it and its parents mapped): only
// then may it take the keyboard. A window manager maps a new window a
// moment after its program shows it.
// The output of a program run to its end.
inline std::string output_of(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Child c(argv, env, true);
  std::string all;
  while (auto line = c.wait_line("", kWait)) all += *line + "\n";
  return all;
}

inline bool viewable(const std::string& window, const std::vector<std::string>& env) {
  return output_of({"xwininfo", "-id", window}, env).find("Map State: IsViewable") != std::string::npos;
}

// The window id (and the height of its menu bar) that zolt writes into
// `file` once its window shows (ZOLT_TEST_SNAPSHOT), returned once the
// window is on the screen; empty when that did not come within the bound.
inline std::string wait_window_id(const std::string& file, const std::vector<std::string>& env, int* bar = nullptr) {
  std::string xid;
  wait_until([&] {
    std::ifstream f(file);
    int height = 0;
    if (!(f >> xid)) xid.clear();
    if (bar && f >> height) *bar = height;
    return !xid.empty();
  });
  if (xid.empty() || !wait_until([&] { return viewable(xid, env); })) return {};
  return xid;
}

// Keys (xdotool key names) and text to a window given focus first: the X
// server's own key events, so that menu shortcuts work too.
inline int keys_to(const std::string& window, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
  if (run({"xdotool", "windowfocus", "--sync", window}, env, kWait) != 0) return -1;
  std::vector<std::string> cmd = {"xdotool", "key", "--delay", "40"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  return run(cmd, env, kWait);
}
inline int type_to(const std::string& window, const std::string& text, const std::vector<std::string>& env) {
  if (run({"xdotool", "windowfocus", "--sync", window}, env, kWait) != 0) return -1;
  return run({"xdotool", "type", "--delay", "40", "--", text}, env, kWait);
}

// The first window whose name matches, or "" (only a mapped one when
// `visible`).
inline std::string window_named(const std::string& pattern, const std::vector<std::string>& env,
                                bool visible = false) {
  std::vector<std::string> cmd = {"xdotool", "search"};
  if (visible) cmd.push_back("--onlyvisible");
  cmd.insert(cmd.end(), {"--name", pattern});
  Child search(cmd, env, true);
  auto line = search.wait_line("", kWait);
  return line ? *line : std::string();
}
// The same, waiting up to `seconds` for it to come.
inline std::string wait_window_named(const std::string& pattern, const std::vector<std::string>& env,
                                     bool visible = false, double seconds = kWait) {
  std::string found;
  wait_until([&] { return !(found = window_named(pattern, env, visible)).empty(); }, seconds);
  return found;
}

// Whether a menu is open: GTK shows it in a window of its own, named for the
// program.
inline bool menu_open(const std::vector<std::string>& env, const std::string& program = "zolt") {
  return !window_named("^" + program + "$", env, true).empty();
}

// A click at (x, y) in `window` that opens a menu (a title of its menu bar),
// and the wait for the menu to show, so that keys sent next go to it: whether
// it showed. A click can come to nothing (GTK drops a menu whose grab the
// X server refuses at that moment, without a word): the user clicks again,
// and so does this, once a quarter of the bound has passed without the menu
// (a program that took the click shows its menu well within a second).
inline bool open_menu(const std::string& window, int x, int y, const std::vector<std::string>& env,
                      const std::string& program = "zolt") {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}, env,
            kWait) != 0)
      return false;
    if (wait_until([&] { return menu_open(env, program); }, kWait / 4)) return true;
  }
  return false;
}

// zolt's Save As dialog (open) told to save the workspace at `path` by
// typing the whole path into its name field: whether the file came. Keys
// that come before the dialog is ready for them are lost, so while the
// dialog stays open its name is typed again.
inline bool save_as_through_dialog(const std::string& path, const std::vector<std::string>& env) {
  const std::string title = "^Save APL workspace";
  const std::string dialog = wait_window_named(title, env, true);
  if (dialog.empty()) return false;
  std::error_code ec;
  for (int attempt = 0; attempt < 5 && !std::filesystem::exists(path, ec); ++attempt) {
    if (window_named(title, env, true).empty()) break;
    if (keys_to(dialog, {"ctrl+a"}, env) != 0 || type_to(dialog, path, env) != 0) return false;
    if (keys_to(dialog, {"Return"}, env) != 0) return false;
    wait_until([&] { return std::filesystem::exists(path, ec) || window_named(title, env, true).empty(); });
  }
  return std::filesystem::exists(path, ec);
}

// File › Quit from the session window's menu bar (`bar` high): the warning
// box that asks, or "" when none came.
inline std::string quit_from_menu(const std::string& xid, int bar, const std::vector<std::string>& env) {
  // A box that came late to an earlier attempt is taken before the menu is
  // clicked again.
  std::string box;
  for (int attempt = 0; attempt < 5 && (box = window_named("^ZOLT Warning", env)).empty(); ++attempt) {
    if (!open_menu(xid, 15, bar / 2, env)) continue;
    if (run({"xdotool", "key", "--delay", "100", "Up", "Return"}, env, kWait) != 0) return {};
    box = wait_window_named("^ZOLT Warning", env, false, kWait / 4);
    if (!box.empty()) break;
  }
  return box;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB
};

inline std::optional<Image> read_ppm(const std::string& path) {
  std::vector<uint8_t> d = read_file(path);
  Image im;
  int consumed = 0;
  if (std::sscanf(reinterpret_cast<const char*>(d.data()), "P6 %d %d 255%n", &im.width, &im.height, &consumed) != 2)
    return std::nullopt;
  std::size_t at = std::size_t(consumed) + 1;
  if (d.size() < at + std::size_t(im.width) * im.height * 3) return std::nullopt;
  for (int i = 0; i < im.width * im.height; ++i, at += 3)
    im.px.push_back(uint32_t(d[at]) << 16 | uint32_t(d[at + 1]) << 8 | d[at + 2]);
  return im;
}

// An X window dump (32 bits per pixel, true colour).
inline std::optional<Image> read_xwd(const std::string& path) {
  std::vector<uint8_t> d = read_file(path);
  if (d.size() < 100) return std::nullopt;
  auto word = [&](int i) {
    std::size_t o = std::size_t(i) * 4;
    return uint32_t(d[o]) << 24 | uint32_t(d[o + 1]) << 16 | uint32_t(d[o + 2]) << 8 | d[o + 3];
  };
  uint32_t header = word(0), width = word(4), height = word(5), byte_order = word(7), bpp = word(11),
           bpl = word(12), rmask = word(14), gmask = word(15), bmask = word(16), ncolors = word(19);
  if (bpp != 32 || width > 10000 || height > 10000) return std::nullopt;
  std::size_t at = header + std::size_t(ncolors) * 12;
  if (d.size() < at + std::size_t(bpl) * height) return std::nullopt;
  auto shift = [](uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      ++s;
    }
    return s;
  };
  Image im;
  im.width = int(width);
  im.height = int(height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = d.data() + at + std::size_t(y) * bpl + x * 4;
      uint32_t v = byte_order == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                                   : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
      uint32_t r = (v & rmask) >> shift(rmask), g = (v & gmask) >> shift(gmask), b = (v & bmask) >> shift(bmask);
      im.px.push_back(r << 16 | g << 8 | b);
    }
  return im;
}

// The picture of the window `xid` as the server has it (xwd), its dump kept
// in `path`: nullopt when none could be had.
inline std::optional<Image> window_picture(const std::string& xid, const std::string& path,
                                           const std::vector<std::string>& env) {
  if (run({"sh", "-c", "xwd -silent -id " + xid + " > '" + path + "'"}, env, kWait) != 0) return std::nullopt;
  return read_xwd(path);
}

class TempDir {
 public:
  // Made in the test's temporary folder (TMPDIR: under CTest, the test's
  // own).
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zolt-xvfb-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  // Kept when the test failed, for what it saw (its screenshots and dumps).
  ~TempDir() {
    if (path_.empty()) return;
    if (::testing::Test::HasFailure())
      std::fprintf(stderr, "kept %s\n", path_.c_str());
    else
      std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A private X server on a free display, its screen 640 by 480 unless
// `screen` ("WIDTHxHEIGHTxDEPTH") says otherwise; empty display() when none
// started.
class Server {
 public:
  // A display number drawn at random from a wide range, Xvfb printing it
  // once it accepts connections; one in use makes Xvfb end, and another is
  // drawn. Not the lowest free number: a server of another test that is
  // ending could still remove the socket of a new one under the number it
  // has just given up.
  explicit Server(const std::string& screen = "640x480x24") {
    std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> number(100, 29999);
    for (int tries = 0; tries < 10 && display_.empty(); ++tries) {
      // No key repeat: under load xdotool may hold a key past the repeat
      // delay, and a repeated key would be typed twice. No reset when the
      // last client leaves: a client that connects while the server resets
      // (zolt after the probe, xdotool between two programs) can be refused,
      // and a reset would drop the keyboard map a test has set.
      server_.emplace(std::vector<std::string>{"Xvfb", ":" + std::to_string(number(pick)), "-screen", "0",
                                               screen, "-nolisten", "tcp", "-ardelay", "3600000",
                                               "-noreset", "-displayfd", "1"},
                      std::vector<std::string>{}, true);
      auto line = server_->wait_line("", kWait);
      if (line && !line->empty() && line->find_first_not_of("0123456789") == std::string::npos) {
        display_ = ":" + *line;
        // A client must connect before the display is handed out: a server
        // that printed its number but takes no connections is replaced.
        bool connects = false;
        for (Deadline by; !connects && server_->running() && !by.passed();) {
          connects = run({"xdotool", "getdisplaygeometry"}, env(), kWait) == 0;
          if (!connects) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!connects) display_.clear();
      }
      if (display_.empty()) server_.reset();
    }
  }
  const std::string& display() const { return display_; }
  // The environment a program on this display runs with.
  std::vector<std::string> env() const {
    return {"DISPLAY=" + display_, "ASAN_OPTIONS=detect_leaks=0", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"};
  }

 private:
  std::optional<Child> server_;
  std::string display_;
};

// A window manager on a server's display, as the user's desktop has one:
// openbox with its own settings folder under `folder`, waited for until it
// manages the screen (it runs a command once it has started). running()
// false when it is not installed or did not start.
class WindowManager {
 public:
  WindowManager(const Server& server, const std::string& folder) {
    if (server.display().empty() || !have_program("openbox")) return;
    const std::string ready = folder + "/window-manager-ready";
    std::vector<std::string> env = server.env();
    env.push_back("HOME=" + folder);
    env.push_back("XDG_CONFIG_HOME=" + folder + "/window-manager");
    wm_.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready}, env, false);
    std::error_code ec;
    wait_until([&] { return std::filesystem::exists(ready, ec) || !wm_->running(); });
    running_ = wm_->running() && std::filesystem::exists(ready, ec);
  }
  bool running() { return running_ && wm_ && wm_->running(); }

 private:
  std::optional<Child> wm_;
  bool running_ = false;
};

// Pixels of the window's dump that differ from the picture (compared over
// the picture's size), once the screen has caught up: -1 when no dump that
// large could be had within the bound.
inline int DifferingPixels(const std::string& xid, const Image& want, const std::string& dumpPath,
                           const std::vector<std::string>& env) {
  int differing = -1;
  wait_until([&] {
    auto got = window_picture(xid, dumpPath, env);
    if (!got || got->width < want.width || got->height < want.height) return false;
    differing = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        differing += got->px[std::size_t(y) * got->width + x] != want.px[std::size_t(y) * want.width + x];
    return differing == 0;
  });
  return differing;
}

}  // namespace zolt::xvfb
