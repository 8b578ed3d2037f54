// Cooperative threads over OS threads and one baton.
#include "task/co_thread.h"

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
std::condition_variable g_cv;
LThread* g_running = nullptr;
std::deque<LThread*> g_ready;
thread_local LThread* t_self = nullptr;
// The baton while nobody holds it: every runner waits in a system call
// (LThread::Blocking); the first to come back takes it.
LThread* const kNobody = reinterpret_cast<LThread*>(alignof(LThread));
// The main thread: the one that started the first task.
std::thread::id g_main;
bool g_main_known = false;

void wait_for_baton(std::unique_lock<std::mutex>& lk, LThread* self) {
  g_cv.wait(lk, [self] { return g_running == self; });
}

}  // namespace

LThread::LThread() = default;

LThread::~LThread() {
  if (!os_.joinable()) return;
  {
    // An OS thread still waiting for its first turn ends without one.
    std::lock_guard<std::mutex> lk(g_mutex);
    if (!resumed_) {
      abandoned_ = true;
      g_cv.notify_all();
    }
  }
  os_.join();
}

LThread::State LThread::GetState() const {
  std::lock_guard<std::mutex> lk(g_mutex);
  return state_;
}

LThread* LThread::Current() { return t_self; }

// Hands the baton to the first ready thread; the caller has already put
// itself where it belongs (the ready queue, suspended, asleep or finished).
// Called with the lock held.
static void hand_on() {
  if (g_ready.empty()) {
    g_running = kNobody;
    return;
  }
  LThread* next = g_ready.front();
  g_ready.pop_front();
  g_running = next;
  g_cv.notify_all();
}

// A thread (null: the main thread) ready to run again: it takes the baton
// at once when nobody holds it. Called with the lock held.
static void make_ready(LThread* t) {
  g_ready.push_back(t);
  if (g_running == kNobody) hand_on();
  g_cv.notify_all();
}

void LThread::Body() {
  t_self = this;
  std::unique_lock<std::mutex> lk(g_mutex);
  g_cv.wait(lk, [this] { return g_running == this || abandoned_; });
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
  hand_on();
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
  }
  if (StartLocked() != 0) return false;
  resumed_ = true;
  state_ = kReady;
  g_ready.push_back(this);
  LThread* self = t_self;
  if (self) self->state_ = kReady;
  g_ready.push_back(self);
  hand_on();
  wait_for_baton(lk, self);
  if (self) self->state_ = kRunning;
  return true;
}

void LThread::Yield() {
  std::unique_lock<std::mutex> lk(g_mutex);
  if (g_ready.empty()) return;
  LThread* self = t_self;
  if (self) self->state_ = kReady;
  g_ready.push_back(self);
  hand_on();
  wait_for_baton(lk, self);
  if (self) self->state_ = kRunning;
}

void LThread::Suspend() {
  LThread* self = t_self;
  if (!self) return;  // the main thread never suspends
  std::unique_lock<std::mutex> lk(g_mutex);
  self->state_ = kSuspended;
  hand_on();
  wait_for_baton(lk, self);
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
  hand_on();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  lk.unlock();
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now())
    std::this_thread::sleep_for(until - now);
  lk.lock();
  self->state_ = kReady;
  make_ready(self);
  wait_for_baton(lk, self);
  self->state_ = kRunning;
}

LThread::Blocking::Blocking() : self_(t_self) {
  std::unique_lock<std::mutex> lk(g_mutex);
  // A thread that is neither a task nor the main thread holds no baton.
  active_ = self_ != nullptr || (g_main_known && std::this_thread::get_id() == g_main);
  if (!active_) return;
  if (self_) self_->state_ = kSleeping;
  hand_on();
}

LThread::Blocking::~Blocking() {
  if (!active_) return;
  std::unique_lock<std::mutex> lk(g_mutex);
  if (self_) self_->state_ = kReady;
  make_ready(self_);
  wait_for_baton(lk, self_);
  if (self_) self_->state_ = kRunning;
}

bool LThread::WaitForReady(int milliseconds) {
  std::unique_lock<std::mutex> lk(g_mutex);
  return g_cv.wait_for(lk, std::chrono::milliseconds(milliseconds), [] { return !g_ready.empty(); });
}

}  // namespace zolt
