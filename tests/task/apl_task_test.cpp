// The task object: the hand-off to the main thread, line input with lines
// typed ahead, the attention poll's clock, the entry points on the main
// thread, session output and cursor control on a fake session window, the
// workspace allocation's retries, and two tasks side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/preferences.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"
#include "host/work_interrupt.h"
#include "task/apl_task.h"
#include "interp/workspace/task_header.h"
#include "support/bounded_child.h"
#include "support/thread_limit.h"
#include "task/task_entry.h"

namespace zolt {
namespace {

Text internal(const std::string& utf8) {
  Text t;
  for (char32_t cp : decode_utf8(utf8)) t.push_back(cp == '\r' ? 13 : uint8_t(code_from_unicode(cp)));
  return t;
}

std::string shown(const Text& t) {
  std::string s;
  for (uint8_t c : t) {
    if (c == 13)
      s.push_back('\n');
    else
      append_utf8(s, convert_to_unicode(c));
  }
  return s;
}

// A session window that keeps its text and logs what it receives.
class FakeWindow : public SessionWindow {
 public:
  void AppendSession(std::span<const uint8_t> text) override {
    if (!no_room_for.empty() && shown(Text(text.begin(), text.end())).find(no_room_for) != std::string::npos) {
      no_room_for.clear();
      throw std::bad_alloc();
    }
    appended.emplace_back(text.begin(), text.end());
    (error ? in_error : in_normal) += shown(Text(text.begin(), text.end()));
    if (log) log->push_back(name);
    SessionWindow::AppendSession(text);
  }
  void AcceptMsg(int message) override {
    messages.push_back(message);
    if (message == 203 && on_ready) on_ready();
  }
  void Beep() override { ++beeps; }
  bool AlwaysInSight() const override { return in_sight; }
  // As the session window does: what was buffered before the change keeps
  // its colour.
  void SetErrorColour(bool on) override {
    if (on == error) return;
    if (flusher) flusher->FlushBuffer();
    error = on;
  }
  std::string all() { return shown(Pane().text()); }
  // What the user typed, shown as a session window shows it.
  void Type(const Text& line) {
    Pane().SetSelStart(Pane().GetTextLen());
    Pane().SetSelTextBuf(line + Text(1, 13));
  }

  std::vector<Text> appended;
  std::vector<int> messages;
  std::function<void()> on_ready;
  std::vector<char>* log = nullptr;
  char name = '?';
  int beeps = 0;
  bool error = false;
  APLTask* flusher = nullptr;
  bool in_sight = false;
  std::string in_error, in_normal;
  // Output holding this text finds no memory, once.
  std::string no_room_for;
};

// A local task with a fake window and a script of lines.
struct Scripted {
  explicit Scripted(std::vector<std::string> script, uint32_t size = 256 * 1024) : lines(std::move(script)) {
    task.AllocateTaskMemory(size);
    task.shell->session = &window;
  }
  ~Scripted() { EXPECT_EQ(task.GetState(), LThread::kFinished); }
  APLTaskLocal task;
  FakeWindow window;
  std::vector<std::string> lines;
  size_t next = 0;
};

// The main thread's loop: each task that waits for a line gets its next
// one; a task without lines is ended.
void drive(const std::vector<Scripted*>& tasks) {
  for (Scripted* s : tasks) s->task.Resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    bool alive = false;
    const bool busy = APLTask::SpendTime();
    for (Scripted* s : tasks) {
      APLTaskLocal& t = s->task;
      if (t.GetState() == LThread::kFinished) continue;
      alive = true;
      if (t.IsAwaitingInput() && t.pending_call == nullptr && t.GetState() == LThread::kSuspended) {
        if (s->next < s->lines.size()) {
          const Text typed = internal(s->lines[s->next++]);
          const Text line = s->window.CurrentLine() + typed;
          s->window.Type(typed);
          t.ExecuteInputLine(line.data(), line.size());
        } else {
          t.end_requested = 1;
          t.ResumeAPL();
        }
      }
    }
    if (!alive) return;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the tasks did not end";
    if (!busy) LThread::WaitForReady(10);
  }
}

TEST(TaskObject, TheTaskListAndItsCount) {
  APLTaskLocal a, b;
  EXPECT_EQ(APLTask::sFirstTask, &a);
  EXPECT_EQ(a.next_task, &b);
  EXPECT_EQ(a.CountTasks(), 2);
  {
    APLTaskLocal c;
    EXPECT_EQ(APLTask::CountList(), 3);
  }
  EXPECT_EQ(APLTask::CountList(), 2);
  EXPECT_EQ(b.next_task, nullptr);
  // The base class answers what only a concrete task can do with its text.
  struct Bare : APLTask {
    void Run() override {}
  } bare;
  try {
    bare.GetTaskSize();
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ(text, "Unexpected call to base class");
  }
}

// A task whose body hands calls to the main thread.
struct Handing : APLTask {
  void Run() override {
    for (int i = 0; i < 3; ++i) {
      Synchronize(static_cast<Call>(&Handing::OnMain));
      results.push_back(result_code);
    }
  }
  void OnMain() {
    threads.push_back(std::this_thread::get_id());
    result_code = 40 + int(threads.size());
  }
  std::vector<std::thread::id> threads;
  std::vector<int> results;
};

TEST(TaskObject, SynchronizeRunsTheCallOnTheMainThreadAndReturnsItsResult) {
  Handing t;
  t.Resume();
  // The task waits for its first call: nothing ran yet.
  EXPECT_EQ(t.GetState(), LThread::kSuspended);
  EXPECT_TRUE(t.threads.empty());
  // A resume from elsewhere cannot overtake the pending call.
  EXPECT_FALSE(t.ResumeAPL());
  while (t.GetState() != LThread::kFinished) APLTask::SpendTime();
  ASSERT_EQ(t.threads.size(), 3u);
  for (std::thread::id id : t.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(t.results, (std::vector<int>{41, 42, 43}));
}

// A thread that gets its OS thread but is never resumed ends with its
// object (a server that refuses a client after starting its task's
// thread); one the process has no room for counts as finished, never
// having run, so that nothing waits for it; once threads can be had again
// a new one runs. In a child, bounded: a wait for good fails the test.
TEST(TaskObject, AThreadThatNeverRunsEndsWithoutAWait) {
  test::ThreadLimit limit;
  const int result = test::run_bounded([&] {
    if (!limit.install_in_child()) return 10;
    {
      // Its OS thread waits for a first turn that never comes.
      Handing started;
      if (started.Start() != 0 || started.Started() || started.GetState() != LThread::kSuspended) return 11;
    }
    limit.set(true);
    {
      Handing refused;
      if (refused.Start() != EAGAIN) return 12;
      if (refused.GetState() != LThread::kFinished || refused.Started()) return 13;
      if (refused.Resume() || refused.ResumeAPL() || refused.Start() != EAGAIN) return 14;
      if (!refused.threads.empty()) return 15;
    }
    limit.set(false);
    Handing runs;
    if (!runs.Resume()) return 16;
    while (runs.GetState() != LThread::kFinished) APLTask::SpendTime();
    return runs.results == std::vector<int>{41, 42, 43} ? 0 : 17;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(limit.refused(), 1);
}

// A task whose handed calls ask whether their work is interrupted, on the
// main thread and in place.
struct Asking : APLTask {
  void Run() override {
    for (int pending : {0, 1}) {
      interrupt_pending.store(pending);
      Synchronize(static_cast<Call>(&Asking::OnMain));
    }
    halves_in_place = true;
    Synchronize(static_cast<Call>(&Asking::OnMain));
    attention_enabled = 0;
    Synchronize(static_cast<Call>(&Asking::OnMain));
    end_requested.store(1);
    Synchronize(static_cast<Call>(&Asking::OnMain));
    interrupt_pending.store(0);
  }
  void OnMain() { answers.push_back(WorkInterrupted()); }
  std::vector<bool> answers;
};

TEST(TaskObject, WorkDoneForATaskEndsOnItsInterrupt) {
  Asking t;
  t.Resume();
  while (t.GetState() != LThread::kFinished) APLTask::SpendTime();
  // No interrupt, an interrupt, one in place; none while interrupts are
  // off; the end of the task.
  EXPECT_EQ(t.answers, (std::vector<bool>{false, true, true, false, true}));
  EXPECT_FALSE(WorkInterrupted());  // nothing left installed
}

// A task whose second call handed to the main thread fails there (an
// exception out of the session's text).
struct Failing : APLTask {
  void Run() override {
    for (int i = 0; i < 3; ++i) {
      Synchronize(static_cast<Call>(&Failing::OnMain));
      went_on.push_back(i);
    }
  }
  void OnMain() {
    if (++calls == 2) throw std::out_of_range("line");
  }
  int calls = 0;
  std::vector<int> went_on;
};

// A call that fails on the main thread still ends: the failure reaches the
// main thread's loop, the task goes on, and the tasks keep their turns
// (the idle routine is not left marked as running).
TEST(TaskObject, ACallThatFailsOnTheMainThreadEndsAndTheTaskGoesOn) {
  Failing t;
  t.Resume();
  int failures = 0;
  for (int turn = 0; turn < 1000 && t.GetState() != LThread::kFinished; ++turn) {
    try {
      APLTask::SpendTime();
    } catch (const std::out_of_range&) {
      ++failures;
    }
  }
  ASSERT_EQ(t.GetState(), LThread::kFinished);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(t.calls, 3);
  EXPECT_EQ(t.went_on, (std::vector<int>{0, 1, 2}));
}

// Long work handed to the main thread asks whether it is interrupted until
// it is, in steps (a thousand at most); a half run in place does the same
// on the task's thread.
struct LongWork : APLTask {
  void Run() override {
    Synchronize(static_cast<Call>(&LongWork::OnMain));
    interrupt_pending.store(0);
    halves_in_place = true;
    Synchronize(static_cast<Call>(&LongWork::OnMain));
  }
  void OnMain() {
    int step = 0;
    while (step < 1000 && !WorkInterrupted()) ++step;
    steps.push_back(step);
  }
  std::vector<int> steps;
};

// The desktop's look runs when the task's question is asked on the thread
// that installed it (the event loop's), never within itself, and its
// interrupt (the user's key found among the waiting events) reaches the
// work at once; on the task's own thread it does not run.
TEST(TaskObject, TheDesktopsLookBringsTheUsersInterruptToWorkOnTheMainThread) {
  LongWork t;
  int looks = 0;
  SetDesktopLook([&] {
    ++looks;
    t.SetAttnPending(true);
    EXPECT_TRUE(t.StopAsked());  // asked within the look: no second look
  });
  t.Resume();
  while (t.GetState() != LThread::kFinished) APLTask::SpendTime();
  SetDesktopLook(nullptr);
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(t.steps, (std::vector<int>{0, 1000}));
  // Without a look nothing runs.
  EXPECT_FALSE(t.StopAsked());
}

TEST(TaskObject, TheEntryPointsAnswerTheirDefaultsOnTheMainThread) {
  EXPECT_EQ(entry::find_my_task(), nullptr);
  EXPECT_EQ(entry::cget(), 3);
  EXPECT_EQ(entry::get_quadpw(), 80);
  EXPECT_EQ(entry::quadcc(5), 88);
  EXPECT_EQ(entry::cursor_add(3, 4), 88);
  EXPECT_EQ(entry::get_cursor_add(), nullptr);
  EXPECT_EQ(entry::csend('a'), 0);
  EXPECT_EQ(entry::check_event_attention(), 0);
  EXPECT_EQ(entry::is_attn_on(), 0);
  EXPECT_EQ(entry::is_attn_pending(), 0);
  EXPECT_TRUE(entry::get_cur_line().empty());
  EXPECT_EQ(entry::get_syscmd_output_len(), -1);
  // No sleep on the main thread; the value is capped at 100. Twenty calls
  // would sleep two seconds: a bound of one second leaves room for any load.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(entry::sleep_a_while(500), 100);
  EXPECT_EQ(entry::sleep_a_while(40), 40);
  for (int i = 0; i < 18; i++) entry::sleep_a_while(100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(TaskObject, LinesRunAndTheWindowsHearOfTheInputRequests) {
  Scripted s({"1+2", "X←⍳3", "X×2"});
  drive({&s});
  EXPECT_EQ(s.window.all(), "CLEAR WS\n      1+2\n3\n      X←⍳3\n      X×2\n2 4 6\n      ");
  // Busy at the start, then for each request: awaiting (the first also
  // names the workspace), and busy again once the line came.
  ASSERT_GE(s.window.messages.size(), 4u);
  EXPECT_EQ(std::vector<int>(s.window.messages.begin(), s.window.messages.begin() + 4),
            (std::vector<int>{202, 203, 201, 202}));
}

TEST(TaskObject, LinesTypedAheadAreNotLost) {
  // One line arrives before the task asks for any, another while the main
  // thread runs the task's prologue (the window replays its type-ahead):
  // each is returned by the next read without a wait.
  Scripted s({});
  const Text first = internal("      10×2");
  s.task.ExecuteInputLine(first.data(), first.size());
  EXPECT_EQ(s.task.early_line, 1);
  int ready = 0;
  s.window.on_ready = [&] {
    if (++ready != 2) return;
    const Text line = internal("      'typed ahead'");
    s.task.ExecuteInputLine(line.data(), line.size());
  };
  drive({&s});
  EXPECT_EQ(ready, 3);
  EXPECT_EQ(s.window.all(), "CLEAR WS\n      20\n      typed ahead\n      ");
}

// The window-interface object that started a task hears each input request
// (onReady) and each line (onExecute); a queued onExecute gets the whole
// line, however long, as a character vector.
TEST(TaskObject, TheStartingObjectHearsTheRequestsAndGetsEachLine) {
  struct Starter : APLTask::StarterObject {
    int CheckUserEvent(int event, APLTask&) override {
      events.push_back(event);
      return event == 44 ? 2 : 0;
    }
    void SetQWARG(std::vector<uint8_t> image) override { arguments.push_back(std::move(image)); }
    APLTask* OwningTask() const override { return nullptr; }
    std::vector<int> events;
    std::vector<std::vector<uint8_t>> arguments;
  } starter;
  const std::string long_text = std::string(300, 'x');
  Scripted s({"1+2", "'" + long_text + "'"});
  s.task.starter = &starter;
  drive({&s});
  EXPECT_EQ(starter.events, (std::vector<int>{42, 44, 42, 44, 42}));
  ASSERT_EQ(starter.arguments.size(), 2u);
  const std::vector<std::string> lines{"      1+2", "      '" + long_text + "'"};
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t>& a = starter.arguments[i];
    ASSERT_GE(a.size(), 16 + lines[i].size());
    uint16_t rank_bytes;
    uint32_t length;
    std::memcpy(&rank_bytes, &a[10], 2);
    std::memcpy(&length, &a[12], 4);
    EXPECT_EQ(a[8], 11 /* characters */) << i;
    EXPECT_EQ(rank_bytes, 4) << i;  // a vector
    EXPECT_EQ(length, lines[i].size()) << i;
    EXPECT_EQ(Text(a.begin() + 16, a.begin() + 16 + lines[i].size()), internal(lines[i])) << i;
  }
}

TEST(TaskObject, AnInterruptWhileTheTaskWaitsEndsTheRead) {
  // The interrupt is taken by the read, which answers -1 for the line that
  // ended it; the next line runs normally.
  Scripted s({"'after'"});
  bool first = true;
  s.window.on_ready = [&] {
    if (!first) return;
    first = false;
    s.task.SetAttnPending(true);
    const Text line = internal("'lost'");
    s.task.ExecuteInputLine(line.data(), line.size());
  };
  drive({&s});
  EXPECT_EQ(s.task.interrupt_pending.load(), 0);
  EXPECT_EQ(s.window.all().find("lost"), std::string::npos) << s.window.all();
  EXPECT_NE(s.window.all().find("after\n"), std::string::npos) << s.window.all();
}

// A task that polls with a clock that it moves one tick per poll.
struct Polling : APLTask {
  void Run() override {
    for (int i = 0; i < 120; ++i) {
      ++ticks;
      entry::check_event_attention();
    }
  }
  static inline uint32_t ticks = 1000;
};

// The tasks' clock and the poll's last and next reads, put back as they
// were when a test that sets them ends (the next test's polls must flush
// and yield as ever).
struct SavedPollClock {
  std::function<uint32_t()> clock = APLTask::TickCount;
  uint32_t last = entry::last_poll, next = entry::next_poll;
  ~SavedPollClock() {
    APLTask::TickCount = clock;
    entry::last_poll = last;
    entry::next_poll = next;
  }
};

TEST(TaskObject, ThePollYieldsAtMostEveryTwelveTicks) {
  const SavedPollClock saved;
  APLTask::TickCount = [] { return Polling::ticks; };
  entry::last_poll = entry::next_poll = 0;
  Polling t;
  t.Resume();
  int turns = 0;
  while (t.GetState() != LThread::kFinished) {
    ++turns;
    LThread::Yield();
  }
  // 120 ticks of polls: the first poll yields, then one in every 12.
  EXPECT_EQ(turns, 10);
  // A clock that went back polls at once.
  entry::last_poll = 5000;
  entry::next_poll = 5012;
  Polling::ticks = 100;
  Polling u;
  u.Resume();
  int back = 0;
  while (u.GetState() != LThread::kFinished) {
    ++back;
    LThread::Yield();
  }
  EXPECT_EQ(back, 10);
}

// A task that polls 1000 times under a clock that stands still, with an
// interrupt asked for at the 500th poll.
struct FastPolling : APLTask {
  void Run() override {
    for (int i = 0; i < 1000; ++i) {
      if (i == 500) interrupt_pending = 1;
      if (entry::check_event_attention()) seen.push_back(i);
    }
  }
  std::vector<int> seen;
  static inline int reads = 0;
};

TEST(TaskObject, APollUnderAStillClockReadsItSeldomButSeesEveryInterrupt) {
  const SavedPollClock saved;
  APLTask::TickCount = [] {
    ++FastPolling::reads;
    return 7u;
  };
  entry::last_poll = 0;
  entry::next_poll = 1u << 30;
  FastPolling t;
  t.Resume();
  while (t.GetState() != LThread::kFinished) LThread::Yield();
  // Strides 1, 2, 4, ... 64: the reads are a few dozen, not a thousand.
  EXPECT_LE(FastPolling::reads, 1000 / 64 + 8);
  EXPECT_GE(FastPolling::reads, 1000 / 64);
  EXPECT_EQ(t.seen, std::vector<int>{500});
}

TEST(SessionOutput, ALineEndDropsTheBlanksBeforeIt) {
  APLTaskLocal t;
  FakeWindow w;
  t.shell->session = &w;
  for (char c : std::string("abc   ")) t.CSend(uint8_t(c));
  t.CSend(13);
  EXPECT_EQ(t.shell->count, 4u);
  t.FlushBuffer();
  ASSERT_EQ(w.appended.size(), 1u);
  EXPECT_EQ(w.appended[0], (Text{'a', 'b', 'c', 13}));
  // A character that shows as a control code prints as a blank; the
  // 513th character of a line flushes the buffer before it is stored.
  int control = -1;
  for (int c = 0; c < 256 && control < 0; ++c)
    if (fontout(uint8_t(c)) < 32 && fontout(uint8_t(c)) != 8 && c % 128 != 10 && c != 13 && c != 135) control = c;
  ASSERT_GE(control, 0);
  t.CSend(control);
  t.CSend('x');
  EXPECT_EQ(t.shell->buffer[0], 32);
  for (int i = 2; i < 512; ++i) t.CSend('x');
  EXPECT_EQ(w.appended.size(), 1u);
  t.CSend('y');
  ASSERT_EQ(w.appended.size(), 2u);
  EXPECT_EQ(w.appended[1].size(), 512u);
  EXPECT_EQ(t.shell->count, 1u);
  // Blanks that reach past the end of the buffer still go at the line's end.
  for (int i = 0; i < 505; ++i) t.CSend('x');
  for (int i = 0; i < 20; ++i) t.CSend(' ');
  t.CSend(13);
  t.FlushBuffer();
  Text tail;
  for (size_t k = 2; k < w.appended.size(); ++k) tail += w.appended[k];
  EXPECT_EQ(tail, Text(1, 'y') + Text(505, 'x') + Text(1, 13));
  // Without a session window output is dropped.
  t.shell->session = nullptr;
  EXPECT_EQ(t.CSend('z'), 0);
}

TEST(SessionOutput, TheCursorControlCodesEditTheSession) {
  struct Case {
    int code;
    int caret;               // where the caret stands before
    std::string after;       // the text after, | marking the caret
  };
  // The session "abc\ndefgh\nij" before each code.
  const Case cases[] = {
      {1, 5, "|"},
      {2, 5, "|abc\ndefgh\nij"},
      {3, 6, "abc\n|defgh\nij"},
      {4, 6, "ab|c\ndefgh\nij"},
      {4, 8, "abc |\ndefgh\nij"},           // up into a shorter line: padded
      {5, 8, "abc\ndefgh\nij  |"},          // down: padded
      {5, 11, "abc\ndefgh\nij\n |"},        // down from the last line: a new line
      {6, 6, "abc\nd|efgh\nij"},
      {6, 4, "abc\n|defgh\nij"},            // left at column 0 stays at 0
      {7, 3, "abc |\ndefgh\nij"},
      {10, 6, "abc\nde|\nij"},
      {11, 6, "abc\nde|"},
      {16, 6, "abc\nij|"},
      {17, 6, "abc\n  |\ndefgh\nij"},     // a new line before, the caret on it
      {18, 6, "abc\nde|gh\nij"},
      {19, 6, "abc\nde| fgh\nij"},
      {99, 6, "abc\nde|fgh\nij"},
  };
  for (const Case& c : cases) {
    APLTaskLocal t;
    FakeWindow w;
    t.shell->session = &w;
    w.Pane().SetTextBuf(internal("abc\rdefgh\rij"));
    w.Pane().SetSelStart(c.caret);
    t.request_integer = c.code;
    t.result_code = 7;
    t.GUIQuadCC();
    EXPECT_EQ(t.result_code, 0);
    std::string got = w.all();
    got.insert(size_t(w.Pane().SelStart()), "|");
    EXPECT_EQ(got, c.after) << "code " << c.code;
  }
  APLTaskLocal t;
  FakeWindow w;
  t.shell->session = &w;
  const std::pair<int, uint32_t> colours[] = {{101, 0x000000}, {103, 0x0000FF}, {105, 0xFF0000}, {108, 0x00FFFF}};
  for (auto [code, colour] : colours) {
    t.request_integer = code;
    t.GUIQuadCC();
    EXPECT_EQ(w.output_colour, colour) << code;
  }
  t.request_integer = 35;
  t.GUIQuadCC();
  EXPECT_EQ(w.beeps, 1);
  // A column beyond 254 is 254; the rows needed are added.
  t.cursor_column = 300;
  t.cursor_row = 2;
  t.GUICursorAdd();
  EXPECT_EQ(w.Pane().GetLineCount(), 3);
  EXPECT_EQ(w.Pane().SelStart() - w.Pane().LineToChar(2), 254);
  // Output for a watch window leaves the session alone.
  t.shell->target = APLShell::Target::Discard;
  w.Pane().SetTextBuf(internal("abc"));
  t.request_integer = 1;
  t.GUIQuadCC();
  EXPECT_EQ(w.all(), "abc");
}

// A cursor address far below the session's end (a server may send any
// line) adds the lines it needs in one edit, counting the text's lines once,
// and reaches no further than 254 lines below the last line, as a column
// reaches no further than 254; the caret's own line (-1, or any line above
// the first) stays where the caret is.
TEST(SessionOutput, ACursorAddressFarDownAddsItsLinesAtOnceWithinItsReach) {
  struct CountingText : SessionText {
    int GetLineCount() const override {
      ++counts;
      return SessionText::GetLineCount();
    }
    void AppendLines(int count) override {
      appends.push_back(count);
      SessionText::AppendLines(count);
    }
    mutable int counts = 0;
    std::vector<int> appends;
  };
  struct Window : SessionWindow {
    SessionText& Pane() override { return text; }
    CountingText text;
  };
  struct Case {
    int32_t column, row;
    int lines_after, caret_line, caret_column, appended;
  };
  // The session "abc\rdefgh\rij", the caret on "e" (line 1, column 1).
  const Case cases[] = {
      {2, 20000000, 3 + 254, 2 + 254, 2, 254},
      {INT32_MAX, INT32_MAX, 3 + 254, 2 + 254, 254, 254},
      {0, 3, 4, 3, 0, 1},
      {3, 1, 3, 1, 3, 0},
      {4, -1, 3, 1, 4, 0},
      {0, INT32_MIN, 3, 1, 0, 0},
      {INT32_MIN, 0, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    APLTaskLocal t;
    Window w;
    t.shell->session = &w;
    w.text.SetTextBuf(internal("abc\rdefgh\rij"));
    w.text.SetSelStart(5);
    t.cursor_column = c.column;
    t.cursor_row = c.row;
    t.result_code = 7;
    w.text.counts = 0;
    t.GUICursorAdd();
    SCOPED_TRACE(std::to_string(c.column) + " " + std::to_string(c.row));
    EXPECT_EQ(t.result_code, 0);
    EXPECT_EQ(w.text.counts, 1);
    EXPECT_EQ(w.text.appends, c.appended ? std::vector<int>{c.appended} : std::vector<int>{});
    EXPECT_EQ(w.text.GetLineCount(), c.lines_after);
    const int caret = w.text.SelStart();
    EXPECT_EQ(w.text.CharToLineNum(caret), c.caret_line);
    EXPECT_EQ(caret - w.text.CharToLineStart(caret), c.caret_column);
  }
}

TEST(TaskMemory, AnAllocationThatFailsIsRetriedAtThreeQuarters) {
  std::vector<uint32_t> tried;
  uint32_t grant = 0;
  auto allocator = [&](uint32_t size) -> std::unique_ptr<WsBlock> {
    tried.push_back(size);
    return size <= grant ? std::make_unique<WsBlock>(size) : nullptr;
  };
  {
    grant = 9000 * 1024;
    APLTaskLocal t(allocator);
    t.AllocateTaskMemory(20480.0 * 1024);
    EXPECT_EQ(tried, (std::vector<uint32_t>{20480 * 1024, 15360 * 1024, 11520 * 1024, 8640 * 1024}));
    EXPECT_EQ(t.GetTaskSize(), 8640.0 * 1024);
    // A second allocation changes nothing.
    t.AllocateTaskMemory(1024 * 1024);
    EXPECT_EQ(tried.size(), 4u);
  }
  {
    // Rounded down to whole KB; nothing at 51200 bytes or less.
    tried.clear();
    grant = 0;
    APLTaskLocal t(allocator);
    t.AllocateTaskMemory(100000);
    EXPECT_EQ(tried, (std::vector<uint32_t>{100000, 74752, 55296}));
    EXPECT_EQ(t.block(), nullptr);
    EXPECT_EQ(t.GetTaskSize(), 0.0);
  }
  tried.clear();
  APLTaskLocal small(allocator);
  small.AllocateTaskMemory(51200);
  EXPECT_TRUE(tried.empty());
  APLTaskLocal once(allocator);
  once.AllocateTaskMemory(52224);
  EXPECT_EQ(tried, (std::vector<uint32_t>{52224}));
}

TEST(TaskMemory, AResizeMakesTheNewBlockFirstAndRetriesAtThreeQuarters) {
  APLTaskLocal t;
  FakeWindow w;
  t.shell->session = &w;
  t.AllocateTaskMemory(256 * 1024);
  t.block()->ws().host<int32_t>(th::usernum) = 4242;
  std::vector<uint32_t> tried;
  bool can = true;
  t.resize = [&](WsBlock& b, uint32_t size) {
    tried.push_back(size);
    return can && size <= 150 * 1024 && b.resize(size);
  };
  // 300000 bytes as asked, then three quarters of its 292 KB each time.
  EXPECT_EQ(t.ReAllocateTaskMemory(300000), 125952);
  EXPECT_EQ(tried, (std::vector<uint32_t>{300000, 224256, 167936, 125952}));
  EXPECT_EQ(t.GetTaskSize(), 125952.0);
  EXPECT_EQ(t.block()->ws().host<int32_t>(th::usernum), 4242);  // the header is kept
  // When nothing can be had the old block stays and the failure is shown.
  can = false;
  tried.clear();
  EXPECT_EQ(t.ReAllocateTaskMemory(100 * 1024), 0);
  EXPECT_EQ(tried, (std::vector<uint32_t>{100 * 1024, 75 * 1024, 56 * 1024}));
  EXPECT_EQ(t.GetTaskSize(), 125952.0);
  EXPECT_EQ(t.block()->ws().host<int32_t>(th::usernum), 4242);
  EXPECT_EQ(w.all(), "Out of memory - Could not allocate memory for the workspace\n");
}

// Memory that runs out in a task's work on the main thread (here: the
// session window taking its output) reaches the task's own thread, where
// the interpreter reports it as WS FULL; the main thread and the session
// go on.
TEST(TaskMemory, AMainThreadHalfWithoutMemoryIsWsFullOnTheTasksThread) {
  Scripted s({"'no room'", "⎕ET", "1+1"});
  s.window.no_room_for = "no room";
  drive({&s});
  EXPECT_TRUE(s.window.no_room_for.empty());
  // The report comes where the prompt was being shown: on a line of its
  // own.
  EXPECT_EQ(s.window.all(), "CLEAR WS\n      'no room'\nno room\n\nWS FULL\n\n      ⎕ET\n1 3\n      1+1\n2\n      ");
}

TEST(TaskObject, TwoTasksRunSideBySideEachWithItsOwnWorkspace) {
  // Each loop waits between its passes; the other task runs meanwhile, so
  // the outputs of the two interleave.
  const std::string loop = ":For I :In ⍳24 ⋄ ⎕←I ⋄ D←⎕DL 0.05 ⋄ :EndFor";
  Scripted a({"X←'a'", loop, "X"});
  Scripted b({loop, "X"});
  std::vector<char> log;
  a.window.log = b.window.log = &log;
  a.window.name = 'a';
  b.window.name = 'b';
  drive({&a, &b});
  EXPECT_NE(a.window.all().find("      X\na\n"), std::string::npos) << a.window.all();
  EXPECT_NE(b.window.all().find("      X\nVALUE ERROR"), std::string::npos) << b.window.all();
  for (Scripted* s : {&a, &b})
    EXPECT_NE(s->window.all().find("22\n23\n24\n"), std::string::npos) << s->window.all();
  int switches = 0;
  for (size_t i = 1; i < log.size(); ++i) switches += log[i] != log[i - 1];
  EXPECT_GE(switches, 2) << std::string(log.begin(), log.end());
  EXPECT_EQ(APLTask::sFirstTask, nullptr);
}

// An error report reaches the session in the error colour, everything else
// in the output colour.
TEST(SessionOutput, ErrorReportsArePrintedInTheErrorColour) {
  Scripted s({"1÷0", "2+2"});
  s.window.flusher = &s.task;
  drive({&s});
  EXPECT_NE(s.window.in_error.find("DOMAIN ERROR"), std::string::npos) << s.window.in_error;
  EXPECT_EQ(s.window.in_error.find("4"), std::string::npos) << s.window.in_error;
  EXPECT_NE(s.window.in_normal.find("4\n"), std::string::npos) << s.window.in_normal;
  EXPECT_EQ(s.window.in_normal.find("DOMAIN"), std::string::npos) << s.window.in_normal;
}

// A packaged application's stop ends its tasks and, where its session may
// be out of sight (a window it keeps hidden), is told in a message box, its
// text in UTF-8 as every box's is; a session always in sight (a terminal)
// shows the report alone.
TEST(TaskObject, APackagedApplicationsStopIsToldOnceAsTheSessionShowsIt) {
  for (const bool in_sight : {false, true}) {
    SCOPED_TRACE(in_sight);
    std::vector<std::pair<std::string, std::string>> boxes;
    APLTask::MessageBox = [&](const std::string& text, const std::string& caption, int) {
      boxes.emplace_back(text, caption);
      return 1;
    };
    Scripted s({"∇R←APP", "R←⍴÷0", "∇", "APP", "2+2"});
    s.window.in_sight = in_sight;
    s.window.on_ready = [&] { packaged_application = s.next == 3; };
    drive({&s});
    packaged_application = false;
    APLTask::MessageBox = nullptr;
    EXPECT_NE(s.window.all().find("DOMAIN ERROR\nAPP[1] R←⍴÷0\n"), std::string::npos) << s.window.all();
    // Ended: the next line was not run.
    EXPECT_EQ(s.window.all().find("4\n"), std::string::npos) << s.window.all();
    if (in_sight) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].second, "Application error");
      EXPECT_EQ(boxes[0].first.rfind("DOMAIN ERROR\r\nAPP[1] R←⍴÷0\r\n", 0), 0u) << boxes[0].first;
    }
  }
}

// A task started by a window-interface object takes the library table of
// the task that owns the object; a task started otherwise builds its own.
TEST(TaskObject, AChildTaskTakesItsParentsLibraryTable) {
  Scripted parent({});
  parent.task.Resume();
  auto run_until = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      if (!APLTask::SpendTime()) LThread::WaitForReady(10);
    return done();
  };
  auto waiting = [](APLTaskLocal& t) {
    return t.IsAwaitingInput() && t.pending_call == nullptr && t.GetState() == LThread::kSuspended;
  };
  ASSERT_TRUE(run_until([&] { return waiting(parent.task); }));
  // The parent's library 0 changed while it waits.
  uint8_t* lib = parent.task.GetWSBase()->host_p(th::libtable);
  std::memset(lib, ' ', th::kLibRowLen);
  std::memcpy(lib, "/parent/library", 15);
  struct Starter : APLTask::StarterObject {
    int CheckUserEvent(int, APLTask&) override { return 0; }
    void SetQWARG(std::vector<uint8_t>) override {}
    APLTask* OwningTask() const override { return owner; }
    APLTask* owner = nullptr;
  } starter;
  starter.owner = &parent.task;
  Scripted child({}), orphan({});
  child.task.starter = &starter;
  std::string seen[2];
  child.task.before_read = [&](Ws& ws) { seen[0].assign(reinterpret_cast<const char*>(ws.host_p(th::libtable)), 15); };
  orphan.task.before_read = [&](Ws& ws) { seen[1].assign(reinterpret_cast<const char*>(ws.host_p(th::libtable)), 15); };
  child.task.Resume();
  orphan.task.Resume();
  ASSERT_TRUE(run_until([&] { return waiting(child.task) && waiting(orphan.task); }));
  EXPECT_EQ(seen[0], "/parent/library");
  EXPECT_NE(seen[1], "/parent/library");
  for (Scripted* s : {&parent, &child, &orphan}) {
    s->task.end_requested = 1;
    s->task.ResumeAPL();
  }
  EXPECT_TRUE(run_until([&] {
    bool all = true;
    for (Scripted* s : {&parent, &child, &orphan}) all = all && s->task.GetState() == LThread::kFinished;
    return all;
  }));
}
}  // namespace
}  // namespace zolt
