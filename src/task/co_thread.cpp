// Cooperative threads over OS threads and one baton.
#include "task/co_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace zolt {

namespace {

// The baton: who runs (null: the main thread), and the threads that are
// ready to run, in the order they got ready (null: the main thread).
std::mutex g_mutex;
LThread* g_running = nullptr;
std::deque<LThread*> g_ready;
thread_local LThread* t_self = nullptr;
// The baton while nobody holds it: every runner waits in a system call
// (LThread::Blocking) or sleeps, or the main thread waits idle; the first to
// come back takes it.
LThread* const kNobody = reinterpret_cast<LThread*>(alignof(LThread));
// The main thread: the one that started the first task.
std::thread::id g_main;
bool g_main_known = false;
// The main thread's wait for the baton in Resume, Yield and at the end of a
// blocking stretch; each thread has its own, so that a hand-over wakes the
// one thread that takes the baton and no other.
std::condition_variable g_main_cv;
// The main thread waits idle (WaitForReady) without the baton: the threads
// hand it on among themselves, and give it to the main thread only when none
// of them can go on (one suspends or finishes). Its wait is a poll of this
// descriptor, which a hand-over to it, or WakeMain (from a signal handler
// too), makes readable.
bool g_main_idle = false;
int g_main_wake = -1;
// The main thread's event loop's wake-up (SetMainWaker).
std::atomic<void (*)() noexcept> g_main_waker{nullptr};

int main_wake_fd() {
  static const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

void wake_main_fd() {
  const int fd = g_main_wake;
  if (fd < 0) return;
  const uint64_t one = 1;
  (void)!::write(fd, &one, sizeof one);
}

}  // namespace

// Wakes the thread that now holds the baton (null: the main thread).
// Called with the lock held.
void LThread::Notify(LThread* t) {
  if (t == nullptr)
    g_main_cv.notify_one();
  else
    t->cv_.notify_one();
}

// Waits, with the lock held, until the baton is the caller's.
void LThread::WaitForBaton(std::unique_lock<std::mutex>& lk, LThread* self) {
  if (self == nullptr)
    g_main_cv.wait(lk, [] { return g_running == nullptr; });
  else
    self->cv_.wait(lk, [self] { return g_running == self; });
}

// Hands the baton to the first ready thread; the caller has already put
// itself where it belongs (the ready queue, suspended, asleep, blocked or
// finished). With none ready, the main thread takes it when it waits idle
// and `wake_main` (the caller cannot go on until something else runs: it
// suspends or ends); otherwise nobody holds it until a thread is ready.
// Called with the lock held.
void LThread::HandOn(bool wake_main) {
  if (g_ready.empty()) {
    if (wake_main && g_main_idle) {
      g_main_idle = false;
      g_running = nullptr;
      wake_main_fd();
      return;
    }
    g_running = kNobody;
    return;
  }
  LThread* next = g_ready.front();
  g_ready.pop_front();
  g_running = next;
  Notify(next);
}

// A thread (null: the main thread) ready to run again: it takes the baton
// at once when nobody holds it. Called with the lock held.
void LThread::MakeReady(LThread* t) {
  g_ready.push_back(t);
  if (g_running == kNobody) {
    HandOn(false);
  } else if (t != nullptr && g_running == nullptr) {
    // The main thread holds the baton, perhaps asleep in its event loop:
    // it is to give the thread its turn now.
    if (auto* wake = g_main_waker.load()) wake();
  }
}

LThread::LThread() = default;

LThread::~LThread() {
  if (!os_.joinable()) return;
  {
    // An OS thread still waiting for its first turn ends without one.
    std::lock_guard<std::mutex> lk(g_mutex);
    if (!resumed_) {
      abandoned_ = true;
      cv_.notify_one();
    }
  }
  os_.join();
}

LThread::State LThread::GetState() const {
  std::lock_guard<std::mutex> lk(g_mutex);
  return state_;
}

LThread* LThread::Current() { return t_self; }

void LThread::Body() {
  t_self = this;
  std::unique_lock<std::mutex> lk(g_mutex);
  cv_.wait(lk, [this] { return g_running == this || abandoned_; });
  if (abandoned_) {
    state_ = kFinished;
    return;
  }
  state_ = kRunning;
  lk.unlock();
  try {
    Run();
  } catch (...) {
  }
  lk.lock();
  state_ = kFinished;
  HandOn(true);
}

int LThread::StartLocked() {
  if (started_) return 0;
  if (start_error_ != 0) return start_error_;
  try {
    os_ = std::thread([this] { Body(); });
  } catch (const std::system_error& e) {
    // No thread to be had (a process limit, no memory for its stack).
    start_error_ = e.code().value() != 0 ? e.code().value() : EAGAIN;
    state_ = kFinished;
    return start_error_;
  }
  started_ = true;
  return 0;
}

int LThread::Start() {
  std::lock_guard<std::mutex> lk(g_mutex);
  return StartLocked();
}

bool LThread::Resume() {
  std::unique_lock<std::mutex> lk(g_mutex);
  if (state_ != kSuspended) return false;
  if (!t_self && !g_main_known) {
    g_main = std::this_thread::get_id();
    g_main_known = true;
    g_main_wake = main_wake_fd();
  }
  if (StartLocked() != 0) return false;
  resumed_ = true;
  state_ = kReady;
  g_ready.push_back(this);
  LThread* self = t_self;
  if (self) self->state_ = kReady;
  g_ready.push_back(self);
  HandOn(false);
  WaitForBaton(lk, self);
  if (self) self->state_ = kRunning;
  return true;
}

void LThread::Yield() {
  std::unique_lock<std::mutex> lk(g_mutex);
  if (g_ready.empty()) return;
  LThread* self = t_self;
  if (self) self->state_ = kReady;
  g_ready.push_back(self);
  HandOn(false);
  WaitForBaton(lk, self);
  if (self) self->state_ = kRunning;
}

void LThread::Suspend() {
  LThread* self = t_self;
  if (!self) return;  // the main thread never suspends
  std::unique_lock<std::mutex> lk(g_mutex);
  self->state_ = kSuspended;
  HandOn(true);
  WaitForBaton(lk, self);
  self->state_ = kRunning;
}

void LThread::Sleep(int milliseconds) {
  LThread* self = t_self;
  if (!self) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  std::unique_lock<std::mutex> lk(g_mutex);
  self->state_ = kSleeping;
  HandOn(false);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  lk.unlock();
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now())
    std::this_thread::sleep_for(until - now);
  lk.lock();
  self->state_ = kReady;
  MakeReady(self);
  WaitForBaton(lk, self);
  self->state_ = kRunning;
}

LThread::Blocking::Blocking() : self_(t_self) {
  std::unique_lock<std::mutex> lk(g_mutex);
  // A thread that is neither a task nor the main thread holds no baton.
  active_ = self_ != nullptr || (g_main_known && std::this_thread::get_id() == g_main);
  if (!active_) return;
  if (self_) self_->state_ = kSleeping;
  HandOn(false);
}

LThread::Blocking::~Blocking() {
  if (!active_) return;
  std::unique_lock<std::mutex> lk(g_mutex);
  if (self_) self_->state_ = kReady;
  MakeReady(self_);
  WaitForBaton(lk, self_);
  if (self_) self_->state_ = kRunning;
}

bool LThread::WaitForReady(int milliseconds) {
  std::unique_lock<std::mutex> lk(g_mutex);
  // The main thread holds the baton here: it gives it to the threads ready
  // to run and waits without it, so that a thread back from a wait in a
  // system call runs on at once, without a turn of the main thread between.
  const int fd = g_main_wake;
  if (fd < 0 || g_running != nullptr) {
    const bool ready = !g_ready.empty();
    lk.unlock();
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return ready;
  }
  g_main_idle = true;
  HandOn(false);
  lk.unlock();
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, milliseconds) < 0 && errno == EINTR) {
  }
  uint64_t drained;
  while (::read(fd, &drained, sizeof drained) > 0) {
  }
  lk.lock();
  if (g_running == nullptr) return true;  // handed to it: a thread suspended or ended
  g_main_idle = false;
  if (g_running == kNobody) {
    g_running = nullptr;
    return false;
  }
  // A thread runs: the main thread's turn comes when it gives the baton
  // away.
  g_ready.push_back(nullptr);
  WaitForBaton(lk, nullptr);
  return false;
}

void LThread::SetMainWaker(void (*waker)() noexcept) { g_main_waker.store(waker); }

void LThread::WakeMain() noexcept {
  const int saved = errno;
  wake_main_fd();
  errno = saved;
}

}  // namespace zolt
