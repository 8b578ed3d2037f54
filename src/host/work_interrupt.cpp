// The question of an interrupt, one per thread, the innermost installed
// answering; and the look at the desktop's events on the event loop's
// thread, at most every few milliseconds.
#include "host/work_interrupt.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace zolt {

namespace {
thread_local const WorkInterruptQuestion* gQuestion = nullptr;

// The look and its thread: set by that thread, read by any (only that
// thread runs it).
std::mutex gLookMutex;
std::function<void()> gLook;
std::atomic<std::thread::id> gLookThread{};
thread_local bool gLooking = false;
thread_local std::chrono::steady_clock::time_point gLastLook{};
}  // namespace

WorkInterruptQuestion::WorkInterruptQuestion(std::function<bool()> interrupted)
    : interrupted_(std::move(interrupted)), outer_(gQuestion) {
  gQuestion = this;
}

WorkInterruptQuestion::~WorkInterruptQuestion() { gQuestion = outer_; }

bool WorkInterrupted() { return gQuestion && gQuestion->interrupted_ && gQuestion->interrupted_(); }

std::function<bool()> CurrentWorkInterrupt() { return gQuestion ? gQuestion->interrupted_ : std::function<bool()>(); }

void SetDesktopLook(std::function<void()> look) {
  const std::lock_guard lock(gLookMutex);
  gLookThread = look ? std::this_thread::get_id() : std::thread::id();
  gLook = std::move(look);
  gLastLook = {};
}

void LookAtTheDesktop() {
  if (gLooking || gLookThread.load() != std::this_thread::get_id()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - gLastLook < std::chrono::milliseconds(kDesktopLookMs)) return;
  gLastLook = now;
  std::function<void()> look;
  {
    const std::lock_guard lock(gLookMutex);
    look = gLook;
  }
  if (!look) return;
  gLooking = true;
  try {
    look();
  } catch (...) {
    gLooking = false;
    throw;
  }
  gLooking = false;
}

}  // namespace zolt
