// The terminal session: one local task, with the terminal as its session
// window.
#include "task/terminal_session.h"

#include <cstdio>
#include <new>

#include "host/translate.h"
#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/unsaved_work.h"
#include "task/apl_task_remote.h"
#include "task/link_codes.h"
#include "task/refused_lines.h"

namespace zolt {

namespace {
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kBell = 135;
// How long the loop waits for the task when nothing is busy: less while
// windows, timers or web views are there to serve.
constexpr int kIdleWaitMs = 50;
constexpr int kWindowWaitMs = 10;
// What Ctrl-D says when ending would lose work.
constexpr std::string_view kEndWarning = "use )OFF to end, or Ctrl-D again";
}  // namespace

// The terminal as the task's session window: output is written as it comes;
// of the cursor controls a terminal serves the line feed, the backspace and
// the bell, and ignores the others (a cursor address included: a terminal
// writes on and moves nothing back). The current line is what the terminal
// shows on it, without controls: a line feed leaves the blanks that keep the
// column, a backspace takes the last character back, a bell adds nothing.
class TerminalSession::Window : public SessionWindow {
 public:
  explicit Window(TerminalSession& s) : s_(s) {}
  void AppendSession(std::span<const uint8_t> text) override {
    // The current line: what follows the last line end.
    size_t from = text.size();
    while (from > 0 && text[from - 1] != kCR) --from;
    if (from > 0) s_.curline_.clear();
    s_.curline_.append(text.data() + from, text.size() - from);
    s_.write(text);
  }
  bool TerminalControl(int code) override {
    uint8_t c;
    switch (code) {
      case 5: c = kLF; break;  // down a line, in the same column
      case 6: c = fontin(8); break;
      case 35: c = kBell; break;
      default: return true;
    }
    s_.write(std::span<const uint8_t>(&c, 1));
    if (code == 5)
      s_.curline_.assign(s_.sink_.column(), kBlank);
    else if (code == 6 && !s_.curline_.empty())
      s_.curline_.pop_back();
    return true;
  }
  bool TerminalCursorAddress(int, int) override { return true; }
  bool AlwaysInSight() const override { return true; }
  Text CurrentLine() override { return s_.curline_; }
  void BeginInputLine() override {
    if (s_.curline_.size() > kPromptReach) AppendSession(std::span<const uint8_t>(&kCR, 1));
  }
  // A terminal writes nothing above what it has shown: the lines come on
  // lines of their own, then what the current line showed (the prompt)
  // again.
  void SayAbovePrompt(std::span<const uint8_t> lines) override {
    if (lines.empty()) return;
    Text out;
    const Text shown = s_.curline_;
    if (!shown.empty()) out.push_back(kCR);
    out.append(lines.begin(), lines.end());
    out += shown;
    AppendSession(out);
  }
  // The terminal is written by the task's own thread as well (a refused
  // line is reported there).
  bool OutputFromAnyThread() const override { return true; }
  int GetOneKeystroke() override { return 3; }  // no keyboard of its own
  void CursorReport(int32_t report[4]) override {
    report[0] = int32_t(s_.curline_.size());
    report[1] = 0;
    report[2] = s_.task_->GetQuadPW();
    report[3] = 24;
  }

 private:
  TerminalSession& s_;
};

TerminalSession::TerminalSession(LineSource in, TextSink out, Options options)
    : in_(std::move(in)), out_(std::move(out)), options_(std::move(options)) {
  if (!options_.host.empty()) {
    // Connects now: a failure (LinkError) reaches the caller.
    auto remote = std::make_unique<APLTaskRemote>(options_.host, options_.port);
    remote->allow_host_commands = options_.allow_host_commands;
    // The lines are read on the task's thread, at the server's request.
    remote->before_line = [this] { read_line(); };
    // Its session is the terminal too: the main-thread halves run in place,
    // and a line costs no hand-off between threads.
    remote->halves_in_place = !options_.hand_off_halves;
    remote_ = remote.get();
    task_ = std::move(remote);
  } else {
    auto local = std::make_unique<APLTaskLocal>();
    local->AllocateTaskMemory(double(options_.ws_size));
    if (!local->block()) throw std::bad_alloc();
    // The lines are read on the task's thread, at its input request, so that
    // whatever the line source does runs inside the task.
    local->before_read = [this](Ws& ws) {
      if (options_.before_read) options_.before_read(ws);
      read_line();
    };
    local->time_of_day = options_.time_of_day;
    local->halves_in_place = !options_.hand_off_halves;
    local_ = local.get();
    task_ = std::move(local);
  }
  task_->initial_workspace = options_.initial_ws;
  task_->on_thread_start = options_.on_task_start;
  window_ = std::make_unique<Window>(*this);
  task_->shell->session = window_.get();
}

TerminalSession::~TerminalSession() {
  // A task that did not end (the session was left while it waited) is ended
  // now, on its own thread.
  if (!task_->Started() || task_->GetState() == LThread::kFinished) return;
  task_->end_requested = 1;
  while (task_->GetState() != LThread::kFinished) {
    if (!APLTask::SpendTime()) LThread::WaitForReady(10);
    task_->ResumeAPL();
  }
}

void TerminalSession::write(std::span<const uint8_t> chars) {
  const std::string text = sink_.translate(chars);
  if (out_ && !gone_.load()) out_(text);
}

void TerminalSession::read_line() {
  // What the output line shows (the prompt), shown again after a refused line.
  const std::basic_string<uint8_t> prompt = curline_;
  std::basic_string<uint8_t> typed;
  // A command the task typed itself (a workspace loaded at the start) is
  // taken before the next line is read.
  if (task_->early_line) return;
  if (gone_.load()) {
    task_->end_requested = 1;
    return;
  }
  for (;;) {
    std::string line;
    // A line feed's blanks go before what is typed on its line.
    if (const std::string pad = sink_.take_pad(); !pad.empty() && out_ && !gone_.load()) out_(pad);
    // A Ctrl-C that came before the read began (after the prompt's last
    // look) ends it at once, as one during the read does: the line typed
    // after it is read afresh and runs.
    const bool before = interrupt_before_read();
    const Read r = before ? Read::Interrupted : in_(line);
    if (r == Read::Interrupted) {
      // The Ctrl-C that ended the read, or the read's own end: the task's
      // read answers it. A remote task's count of that Ctrl-C is taken, so
      // that it does not reach the server again as an interrupt of what the
      // next line runs (or of the next read).
      if (!before && local_ == nullptr) take_attention();
      if (task_->interrupt_pending.load() <= 0) task_->SetAttnPending(true);
      curline_.clear();
      sink_.line_entered();
      task_->ExecuteInputLine(nullptr, 0);
      return;
    }
    if (r == Read::EndKey) {
      // A remote task's workspace is the server's, out of sight from here:
      // ending it always may lose work.
      if (!end_warned_ && (local_ == nullptr || work_would_be_lost(ws()))) {
        // Once: a second Ctrl-D ends the session.
        end_warned_ = true;
        sink_.line_entered();
        const std::string shown_prompt = sink_.translate(prompt);
        if (out_ && !gone_.load()) out_("\n" + std::string(kEndWarning) + "\n" + shown_prompt);
        continue;
      }
    }
    if (r == Read::End || r == Read::EndKey) {
      // The session ends on a line of its own.
      if (!curline_.empty()) window_->AppendSession(std::span<const uint8_t>(&kCR, 1));
      task_->end_requested = 1;
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::u32string chars = decode_utf8(line);
    typed.clear();
    size_t bad = 0;
    int code = 0;
    if (chars.size() <= max_line(prompt)) {
      for (; bad < chars.size() && (code = code_of_typed(chars[bad])) >= 0; ++bad)
        typed.push_back(uint8_t(code));
      if (bad == chars.size()) {
        end_warned_ = false;
        break;
      }
    } else {
      bad = chars.size();
    }
    refuse_line(chars, bad, prompt);
    window_->AppendSession(prompt);
  }
  if (options_.echo) {
    // The typed line as the session shows it: its trailing blanks dropped.
    std::basic_string<uint8_t> shown = typed;
    while (!shown.empty() && shown.back() == kBlank) shown.pop_back();
    shown.push_back(kCR);
    write(shown);
  } else {
    sink_.line_entered();
  }
  // The line as a session window gives it: what the output line showed (the
  // prompt), then what was typed.
  std::basic_string<uint8_t> input = curline_ + typed;
  curline_.clear();
  task_->ExecuteInputLine(input.data(), input.size());
}

bool TerminalSession::take_attention() {
  for (int a = attention_.load(); a > 0;)
    if (attention_.compare_exchange_weak(a, a - 1)) return true;
  return false;
}

// A remote task's interrupt waits in the count until it has gone to the
// server or the task holds it (run): one made before the read began is
// found in one place or the other.
bool TerminalSession::interrupt_waiting() const {
  if (local_ != nullptr) return task_->attention_enabled && task_->interrupt_pending.load() > 0;
  return attention_.load() > 0 || task_->interrupt_pending.load() > 0 || remote_->InterruptsHeld();
}

bool TerminalSession::interrupt_before_read() {
  if (local_ != nullptr) return task_->attention_enabled && task_->interrupt_pending.load() > 0;
  return take_attention() || task_->interrupt_pending.load() > 0 || remote_->InterruptsHeld();
}

std::size_t TerminalSession::max_line(const std::basic_string<uint8_t>& prompt) const {
  if (local_ != nullptr) return kMaxLine;
  // Not cut there and run in part: refused whole, as a longer line is.
  return link::kMaxInputLine - std::min(prompt.size(), link::kMaxInputLine);
}

void TerminalSession::refuse_line(const std::u32string& chars, size_t bad, const std::basic_string<uint8_t>& prompt) {
  // The line cannot be given to the task: a character the set does not
  // have would become another symbol, and a line longer than an input line
  // holds is not taken in part. The report names what was wrong; a
  // character is pointed at under the line, as an error report does.
  std::string report;
  if (bad == chars.size()) {
    if (options_.echo) report = refused_line_start(chars) + "\n";
    report += too_long_line_report(max_line(prompt));
  } else {
    if (options_.echo) report = refused_line_text(chars) + "\n";
    report += unknown_character_report(chars, bad, sink_.translate(prompt), prompt.size());
  }
  if (out_ && !gone_.load()) out_(report);
  curline_.clear();
  sink_.line_entered();
}

std::string TerminalSession::shown_line() const {
  std::string text;
  for (uint8_t c : curline_) append_utf8(text, convert_to_unicode(c));
  return text;
}

int TerminalSession::start() { return task_->Start(); }

int TerminalSession::run() {
  APLTask& t = *task_;
  // The task runs until it waits; one that could not start never ran.
  if (!t.Resume() && !t.Started()) return 1;
  for (;;) {
    if (t.GetState() == LThread::kFinished) break;
    // A remote task's interrupts go to its server from here. Each leaves the
    // count only once it has gone, or the task holds it (the server asks for
    // a line), so that a read that begins meanwhile finds it in one place
    // or the other.
    while (attention_.load() > 0) {
      t.SetAttnPending(true);
      take_attention();
    }
    const bool busy = APLTask::SpendTime();
    if (t.GetState() == LThread::kFinished) break;
    if (gone_.load() && !t.end_requested) {
      // Nobody reads the output: the task stops what it runs and ends at
      // its next read.
      t.end_requested = 1;
      t.SetAttnPending(true);
    }
    const bool waits = t.IsAwaitingInput() && t.pending_call == nullptr && t.GetState() == LThread::kSuspended;
    // The windows' events and timers run while the task is not running (it
    // waits, or has yielded): this thread holds the baton meanwhile.
    const bool windows = APLTask::ServeWindows && APLTask::ServeWindows();
    if (waits && t.end_requested)
      t.ResumeAPL();
    else if (!busy)
      LThread::WaitForReady(windows ? kWindowWaitMs : kIdleWaitMs);
  }
  return t.exit_status;
}

}  // namespace zolt
