// One APL task run as a terminal session: the task runs on its own thread as
// an APLTaskLocal (or, given a server's host, as an APLTaskRemote whose
// interpreter runs there), and the terminal stands in for its session window.
// The calling thread is the main thread; the lines, though, are read on the
// task's thread at each input request (what the line source does runs inside
// the task), as UTF-8 text, and handed to the task in the internal code. No
// window needs the main thread, so a local task's main-thread halves run in
// place on its thread too; the windows' events and timers are served by the
// calling thread's loop between the task's turns (APLTask::ServeWindows).
// The task's output comes through its output buffer to a text sink as
// UTF-8; an interrupt (Ctrl-C) is attention. It serves the terminal program
// and the transcript tests alike.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/read_interrupt.h"
#include "interp/kernel/quadin.h"
#include "interp/kernel/task_state.h"
#include "task/apl_task.h"
#include "task/terminal_sink.h"

namespace zolt {

class APLTaskRemote;

class TerminalSession {
 public:
  // The characters an input line holds: as many as ⍞ takes. A longer line
  // is named as too long and not run.
  static constexpr std::size_t kMaxLine = std::size_t(kMaxQqLine);
  // What a read gave: a line; the end of the input; an interrupt (Ctrl-C)
  // that ended the wait; Ctrl-D at a terminal, which ends the session
  // unless that would lose work, which it says once instead.
  enum class Read { Line, End, Interrupted, EndKey };
  // Gives the next input line (without its line end).
  using LineSource = std::function<Read(std::string& line)>;
  // Receives session output as UTF-8.
  using TextSink = std::function<void(std::string_view)>;

  struct Options {
    bool echo = false;  // write each input line after the prompt, as a terminal echoes it
    uint32_t ws_size = 20480u * 1024u;
    std::function<void(Ws&)> before_read;  // runs before each input line is read
    std::function<uint32_t(uint32_t& date)> time_of_day;  // the task's clock; empty: the system's
    std::string initial_ws;  // a workspace to load at the start ("pack": the package's); empty: none
    // Runs first on the task's own thread as it starts (the terminal
    // program lets Ctrl-C in on that thread alone, which reads the lines).
    std::function<void()> on_task_start;
    // A local task's main-thread halves run in place on the task's thread
    // (no window needs the main thread); set, they are handed to the calling
    // thread as an environment's windows would need (a test compares both).
    bool hand_off_halves = false;
    // A server to run the task on (zolt-server); empty: a local task. The
    // client runs host commands for its server only when allowed.
    std::string host;
    int port = 0;
    bool allow_host_commands = false;
  };

  TerminalSession(LineSource in, TextSink out, Options options);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the task its thread ahead of run: 0, or the system's error number
  // when the process has no room for another thread (run then ends at once).
  int start();
  // Runs the task until it ends ()OFF, end of input); returns its status,
  // 1 when the task could not get its thread.
  int run();
  // Requests one interrupt. Safe to call from a signal handler: a remote
  // task's interrupt is sent by the calling thread's loop (run). It ends a
  // read that watches it (read_interrupt()).
  void interrupt() noexcept {
    if (local_) {
      task_->interrupt_pending.fetch_add(1);
    } else {
      attention_.fetch_add(1);
      // The calling thread's loop sends it (run): at once, not at its next
      // look.
      LThread::WakeMain();
    }
    interrupts_.raise();
  }
  // What a read of the line source that begins now watches: an interrupt
  // made from here on ends it, and keys read after that interrupt are kept
  // for the next read (read_interrupt.h). A line source notes it before it
  // asks interrupt_waiting(), so that none comes in between unseen.
  ReadInterrupt read_interrupt() const { return interrupts_.watch(); }
  // Whether an interrupt is waiting that the next read is to end at once
  // (one made after the task last looked).
  bool interrupt_waiting() const;
  // The reader of the output has gone: nothing more is written, and the
  // task ends at its next poll or read.
  void output_gone() noexcept { gone_.store(true); }

  // The local task's workspace (a local session only).
  Ws& ws() { return local_->block()->ws(); }
  // The local task's workspace size in KB as it was had: the size asked for,
  // or less where that could not be had (tried again at three quarters); 0
  // for a server's task.
  uint32_t ws_kb() const { return local_ ? uint32_t(local_->GetTaskSize() / 1024) : 0; }
  // What the current output line shows, as UTF-8: the prompt of the line
  // being asked for (six blanks, or what ⍞ output left open).
  std::string shown_line() const;
  ~TerminalSession();

 private:
  class Window;
  // Reads the next line for the task and hands it over.
  void read_line();
  // Takes one of a remote task's interrupts not yet sent; false when none.
  bool take_attention();
  // Whether an interrupt waits for the read about to begin (a remote task's
  // taken).
  bool interrupt_before_read();
  void write(std::span<const uint8_t> chars);
  // Reports a line that is not run: one with a character outside the set
  // (at `bad`), or one too long (`bad` its length).
  // The most characters a line typed after `prompt` may hold: what an input
  // line holds, and for a server's task what the server takes with the
  // prompt.
  std::size_t max_line(const std::basic_string<uint8_t>& prompt) const;
  void refuse_line(const std::u32string& chars, size_t bad, const std::basic_string<uint8_t>& prompt);

  LineSource in_;
  TextSink out_;
  Options options_;
  std::unique_ptr<APLTask> task_;
  APLTaskLocal* local_ = nullptr;    // the task when it is local
  APLTaskRemote* remote_ = nullptr;  // the task when its interpreter is a server's
  std::atomic<int> attention_{0};  // interrupts of a remote task to send
  InterruptSignal interrupts_;     // every interrupt made, for the reads
  std::unique_ptr<Window> window_;
  TerminalSink sink_{nullptr};
  std::basic_string<uint8_t> curline_;  // what the current output line shows
  std::atomic<bool> gone_{false};
  bool end_warned_ = false;  // Ctrl-D has been answered with the warning since the last line
};

}  // namespace zolt
