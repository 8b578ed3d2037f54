// zolt-term: the terminal session program (<root>/lib/zolt/zolt-term, which
// <root>/bin/zolt-term starts with SIGINT blocked: zolt_term_start.c). Runs
// one task with UTF-8 lines on standard input (or from the file named as its
// last argument) and the session's output on standard output; Ctrl-C is the
// interrupt. At a terminal the lines are edited and recalled (line_editor.h)
// and Ctrl-D ends the session unless work would be lost; when the input is
// not a terminal each line is echoed after the prompt, so that the output
// reads as a session log. )OFF or the end of the input ends it. The
// preference file and the options (zolt-term -wssize 4096 ...) set it up;
// -keyboard prints the APL keyboard and ends. With -host H [-port N] the
// task's interpreter runs in zolt-server there.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "host/banner.h"
#include "host/file_size_signal.h"
#include "host/host_files.h"
#include "host/input_lines.h"
#include "host/keyboard_table.h"
#include "host/packaged_app.h"
#include "host/preferences.h"
#include "host/ws_files.h"
#include "interp/workspace/packaged_ws.h"
#include "task/apl_link.h"
#include "task/gui_module.h"
#include "task/keyboard_chart.h"
#include "task/line_editor.h"
#include "task/terminal_session.h"

namespace {

// The session that takes Ctrl-C; none while it is being set up or after it
// has ended, when an interrupt has nothing to stop.
std::atomic<zolt::TerminalSession*> g_session{nullptr};

void on_sigint(int) {
  if (zolt::TerminalSession* s = g_session.load()) s->interrupt();
}

// Ctrl-C is the session's interrupt: its handler is installed before any
// other initialisation of the program, the libraries' included, so that one
// that comes while the program loads finds no session and is dropped rather
// than ending the program. A reader that goes away is an error of the write,
// and so is a file grown past the limit on the size of files (EFBIG).
void take_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: an interrupt ends a read that waits for a line
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  zolt::ignore_file_size_signal();
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const take_signals_first)() = take_signals;

// Lines from a file descriptor (the named file, or standard input when it
// is no terminal), read so that an interrupt ends the wait; each is kept up
// to what an input line holds, so that a longer one is still named as too
// long while the rest of it is read past without being kept.
class LineReader {
 public:
  explicit LineReader(int fd) : lines_(fd, zolt::kept_line_bytes(zolt::TerminalSession::kMaxLine)) {}

  zolt::TerminalSession::Read next(std::string& line, const zolt::ReadInterrupt* interrupt) {
    using Read = zolt::TerminalSession::Read;
    switch (lines_.next(line, interrupt)) {
      case zolt::InputLines::Read::Line: return Read::Line;
      case zolt::InputLines::Read::Interrupted: return Read::Interrupted;
      case zolt::InputLines::Read::End: break;
    }
    return Read::End;
  }

 private:
  zolt::InputLines lines_;
};

// Writes all of the text to standard output. An interrupt (Ctrl-C) can end
// a write that waits for room in a pipe: the write goes on from where it
// stopped, so no output is lost.
// Returns false when the reader is gone (SIGPIPE is ignored, so that a
// closed pipe is an error of the write, not the end of the process).
bool write_out(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // the reader is gone
    }
    text.remove_prefix(size_t(n));
  }
  return true;
}

// The workspace: the wssize preference in KB, tried again at three quarters
// of the size while it cannot be had; a size that is no number, above 2 GB,
// or (at first or after the retries) below 200 KB stops the program.
std::unique_ptr<zolt::TerminalSession> make_session(zolt::TerminalSession::LineSource in,
                                                    zolt::TerminalSession::TextSink out,
                                                    zolt::TerminalSession::Options& options) {
  if (const std::string refused = zolt::wssize_refusal(); !refused.empty()) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return nullptr;
  }
  for (int64_t kb = zolt::prefs.wssize;; kb = kb * 3 / 4) {
    if (kb < zolt::kMinWsKb) {
      std::fprintf(stderr, "Invalid WS size (less than %d KB). Program aborted\n", int(zolt::kMinWsKb));
      return nullptr;
    }
    options.ws_size = uint32_t(kb * 1024);
    try {
      return std::make_unique<zolt::TerminalSession>(in, out, options);
    } catch (const std::bad_alloc&) {
    }
  }
}

// The options zolt-term takes itself, for the usage text.
constexpr const char* kOwnUsage[] = {
    "    -keyboard                Show the APL keyboard (Alt with a key) and end",
};

// Ctrl-C is taken by the task's thread alone, which reads the lines: its
// handler then runs there before a read returns what was typed after it
// (read_interrupt.h). The calling thread holds it off from now on, and so
// does every thread started from now on with the default attributes, the
// task's own included, which lets it in again as it starts (let_interrupts_in).
void hold_off_interrupts() {
  sigset_t mask, intr;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  pthread_sigmask(SIG_BLOCK, &intr, &mask);
  sigaddset(&mask, SIGINT);
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  if (pthread_attr_setsigmask_np(&attr, &mask) == 0) pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

void let_interrupts_in() {
  sigset_t intr;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &intr, nullptr);
}

// A terminal's line editor as the session's line source.
zolt::TerminalSession::Read read_edited(zolt::LineEditor& editor, const zolt::TerminalSession& session,
                                        std::string& line, const zolt::ReadInterrupt* interrupt) {
  using Read = zolt::TerminalSession::Read;
  switch (editor.read(session.shown_line(), line, interrupt)) {
    case zolt::LineEditor::Read::Line: return Read::Line;
    case zolt::LineEditor::Read::EndKey: return Read::EndKey;
    case zolt::LineEditor::Read::Interrupted: return Read::Interrupted;
    case zolt::LineEditor::Read::Ended: break;
  }
  return Read::End;
}

}  // namespace

int main(int argc, char** argv) {
  // The window interface and the hard copy come from their module at the
  // first request that needs them: a session that makes none loads no
  // graphics library.
  zolt::InstallGuiModuleOnDemand();
  for (int i = 1; i < argc; i++)
    if (std::string_view(argv[i]) == "-keyboard") {
      const std::string chart = zolt::keyboard_chart(zolt::default_apl_kb_table());
      return write_out(chart) ? 0 : 1;
    }
  // The signals were taken before main (take_signals); once more here for
  // a program linked without the early hook.
  take_signals();
  // Ctrl-C is the session's interrupt, also when it came blocked from the
  // parent: one that is pending now finds no session and is dropped.
  sigset_t intr;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  sigprocmask(SIG_UNBLOCK, &intr, nullptr);

  std::string input;
  // A program started from a package takes its workspace size from the
  // package and reads no preference file.
  const int32_t packaged_kb = zolt::check_packaged_ws();
  zolt::packaged_application = packaged_kb != 0;
  zolt::start_preferences(argc, argv, &input, kOwnUsage);
  if (packaged_kb > 0) zolt::set_wssize(packaged_kb);
  int fd = STDIN_FILENO;
  if (!input.empty()) {
    // Only a regular file, opened without waiting (a FIFO would hold the
    // start; standard input takes a pipe).
    fd = zolt::open_input_file(input);
    if (fd < 0) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], input.c_str(), zolt::host_error_text(errno).c_str());
      return 2;
    }
  }
  LineReader reader(fd);
  // At a terminal (input and output both), lines are edited and recalled.
  std::unique_ptr<zolt::LineEditor> editor;
  if (::isatty(fd) && ::isatty(STDOUT_FILENO) && !zolt::packaged_application && zolt::LineEditor::available())
    editor = std::make_unique<zolt::LineEditor>(fd, STDOUT_FILENO, zolt::default_apl_kb_table(),
                                                zolt::LineEditor::default_history_file());
  zolt::TerminalSession::Options options;
  options.echo = !::isatty(fd) && !zolt::prefs.noecho && !zolt::packaged_application;
  // The task's thread reads the lines: Ctrl-C goes to it alone.
  options.on_task_start = let_interrupts_in;
  // The application's message box is a line on the standard error.
  zolt::APLTask::MessageBox = [](const std::string& text, const std::string&, int) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  };
  zolt::TerminalSession* self = nullptr;
  // A package's program loads the package's workspace, runs its latent
  // expression, and ends when control comes back to the immediate-execution
  // prompt; only ⍞ and ⎕ read its input, and the prompt is not shown.
  bool started = false, at_end = false;
  std::string held;  // blanks that end the output so far: a prompt, perhaps
  const auto next_line = [&](std::string& line) {
    using Read = zolt::TerminalSession::Read;
    // A Ctrl-C made from here on ends the read, and what is typed after it
    // is the next read's; one made before and not yet taken ends it at once.
    const zolt::ReadInterrupt interrupt = self->read_interrupt();
    if (self->interrupt_waiting()) return Read::Interrupted;
    if (editor) return read_edited(*editor, *self, line, &interrupt);
    if (!zolt::packaged_application) return reader.next(line, &interrupt);
    zolt::Ws& ws = self->ws();
    if (ws[zolt::wsf::istate] & (zolt::IS_QQIN | zolt::IS_EVAL)) {
      if (!write_out(held)) self->output_gone();
      held.clear();
      return reader.next(line, &interrupt);
    }
    held.clear();  // the immediate-execution prompt
    if (started) {
      at_end = true;
      return Read::End;
    }
    started = true;
    const int loaded = zolt::load_packaged_ws(ws);
    zolt::autows = false;
    if (loaded != 0) {
      at_end = true;
      return Read::End;
    }
    line = "⍎⎕LX";
    return Read::Line;
  };
  const auto put = [&](std::string_view text) {
    if (zolt::packaged_application) {
      std::string all = held + std::string(text);
      if (at_end && all.starts_with('\n')) all.erase(0, 1);  // the prompt's line end
      const size_t keep = all.find_last_not_of(' ') + 1;
      held = all.substr(keep);
      all.resize(keep);
      if (!write_out(all)) self->output_gone();
    } else if (!write_out(text)) {
      self->output_gone();
    }
  };
  if (zolt::packaged_application) options.initial_ws = "pack";
  const bool remote = !zolt::prefs.host.empty();
  if (remote) {
    options.host = zolt::prefs.host;
    options.port = zolt::prefs.port;
    options.allow_host_commands = zolt::prefs.host_commands != 0;
  }
  std::unique_ptr<zolt::TerminalSession> session;
  try {
    session = make_session(next_line, put, options);
  } catch (const zolt::LinkError&) {
    std::fprintf(stderr, "%s: cannot connect to %s:%d\n", argv[0], options.host.c_str(), options.port);
    return 1;
  }
  if (!session) return 1;
  // A process with no room for another thread (a limit on processes) has
  // none for the session's task: said at once, before anything is shown.
  if (const int e = session->start(); e != 0) {
    std::fprintf(stderr, "%s: cannot start the session: no thread for its task (%s)\n", argv[0],
                 zolt::host_error_text(e).c_str());
    return 1;
  }
  self = session.get();
  g_session = session.get();
  hold_off_interrupts();

  const std::string banner = remote ? std::string(zolt::kBannerName) + "\n" + zolt::kBannerNotice + "\nServer = " +
                                          options.host + ":" + std::to_string(options.port) + "\n"
                                    : zolt::session_banner(session->ws_kb());
  if (!zolt::packaged_application && !write_out(banner)) session->output_gone();
  const int status = session->run();
  g_session = nullptr;
  return status;
}
