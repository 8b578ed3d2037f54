// The baton of the cooperative threads: one thread runs at a time; a thread
// back from a wait in a system call runs on at once while the main thread
// waits idle (the main thread takes no turn in between); the main thread's
// idle wait ends when a thread has work for it (it suspends or ends), or
// when it is woken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "support/scaled_deadline.h"
#include "task/co_thread.h"

namespace zolt {
namespace {

// A bound for an idle wait that load cannot reach (ten minutes): a wait
// that ends does so because something happened.
constexpr int kIdleBoundMs = 600'000;

class Worker : public LThread {
 public:
  explicit Worker(std::function<void()> body) : body_(std::move(body)) {}
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

// A pipe whose reads wait in the system call.
struct Pipe {
  Pipe() {
    if (::pipe(fd) != 0) fd[0] = fd[1] = -1;
  }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  void put(char c) const { (void)!::write(fd[1], &c, 1); }
  char get() const {
    char c = 0;
    (void)!::read(fd[0], &c, 1);
    return c;
  }
  int fd[2];
};

// The thread waits in the system call 200 times for bytes that a thread
// outside the baton writes, and ends. The main thread's one idle wait lasts
// until then: each time the thread is back from its wait it runs on without
// a turn of the main thread (which used to hold the baton while it waited,
// and returned at the first thread ready).
TEST(CoThread, AThreadBackFromAWaitRunsOnWhileTheMainThreadWaitsIdle) {
  constexpr int kWaits = 200;
  Pipe to_task, from_task;
  std::atomic<int> done{0};
  Worker w([&] {
    for (int i = 0; i < kWaits; ++i) {
      char c;
      {
        LThread::Blocking wait;
        c = to_task.get();
      }
      if (c == 'x') done.fetch_add(1);
      from_task.put('y');
    }
  });
  // Answers each byte of the task, as a peer at the other end of a link.
  std::thread peer([&] {
    to_task.put('x');
    for (int i = 1; i < kWaits; ++i) {
      from_task.get();
      to_task.put('x');
    }
    from_task.get();
  });
  EXPECT_TRUE(w.Resume());
  const bool handed = LThread::WaitForReady(kIdleBoundMs);
  const bool finished = w.GetState() == LThread::kFinished;
  // (Back too early, the main thread lets the thread finish.)
  for (test::ScaledDeadline by(60); w.GetState() != LThread::kFinished && !by.passed();) LThread::WaitForReady(10);
  peer.join();
  EXPECT_TRUE(handed);
  EXPECT_TRUE(finished);
  EXPECT_EQ(done.load(), kWaits);
}

// Two threads and the main thread, each waiting in system calls and
// yielding: only one of them ever runs at a time.
TEST(CoThread, OneThreadRunsAtATime) {
  constexpr int kRounds = 300;
  std::atomic<int> inside{0}, overlaps{0};
  auto turn = [&] {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    std::this_thread::yield();
    inside.fetch_sub(1);
  };
  auto body = [&] {
    for (int i = 0; i < kRounds; ++i) {
      turn();
      {
        LThread::Blocking wait;
        ::usleep(0);
      }
      turn();
      LThread::Yield();
    }
  };
  Worker a(body), b(body);
  ASSERT_TRUE(a.Resume());
  ASSERT_TRUE(b.Resume());
  for (test::ScaledDeadline by(60);
       (a.GetState() != LThread::kFinished || b.GetState() != LThread::kFinished) && !by.passed();) {
    turn();
    LThread::Yield();
    turn();
    LThread::WaitForReady(1);
  }
  EXPECT_EQ(a.GetState(), LThread::kFinished);
  EXPECT_EQ(b.GetState(), LThread::kFinished);
  EXPECT_EQ(overlaps.load(), 0);
}

// A thread that suspends with work for the main thread ends its idle wait;
// so does WakeMain, while the thread still waits in a system call.
TEST(CoThread, TheIdleWaitEndsWhenAThreadSuspendsOrTheMainThreadIsWoken) {
  {
    Worker w([] { LThread::Suspend(); });
    ASSERT_TRUE(w.Resume());
    // The thread suspended at once: the main thread has the baton again.
    EXPECT_EQ(w.GetState(), LThread::kSuspended);
    ASSERT_TRUE(w.Resume());
    EXPECT_EQ(w.GetState(), LThread::kFinished);
  }
  Pipe to_task;
  Worker w([&] {
    LThread::Blocking wait;
    to_task.get();
  });
  ASSERT_TRUE(w.Resume());
  std::thread waker([] { LThread::WakeMain(); });
  LThread::WaitForReady(kIdleBoundMs);
  waker.join();
  EXPECT_EQ(w.GetState(), LThread::kSleeping);  // woken, not by the thread
  to_task.put('x');
  for (test::ScaledDeadline by(60); w.GetState() != LThread::kFinished && !by.passed();)
    LThread::WaitForReady(kIdleBoundMs);
  EXPECT_EQ(w.GetState(), LThread::kFinished);
}

// The main thread of an event loop holds the baton while it sleeps for
// events: a thread back from its wait in a system call wakes it (the
// waker), so that it gets its turn at once rather than when the loop's
// sleep is over.
std::mutex g_loop_mutex;
std::condition_variable g_loop_cv;
bool g_loop_woken = false;

TEST(CoThread, AThreadBackFromAWaitWakesTheMainThreadsEventLoop) {
  LThread::SetMainWaker([]() noexcept {
    std::lock_guard<std::mutex> lk(g_loop_mutex);
    g_loop_woken = true;
    g_loop_cv.notify_one();
  });
  Pipe to_task;
  std::atomic<bool> back{false};
  Worker w([&] {
    {
      LThread::Blocking wait;
      to_task.get();
    }
    back = true;
  });
  ASSERT_TRUE(w.Resume());
  // The thread waits in its system call; the main thread has the baton and
  // sleeps in its loop until woken (the bound: one load cannot reach).
  EXPECT_EQ(w.GetState(), LThread::kSleeping);
  std::thread peer([&] { to_task.put('x'); });
  bool woken;
  {
    std::unique_lock<std::mutex> lk(g_loop_mutex);
    woken = g_loop_cv.wait_for(lk, std::chrono::milliseconds(kIdleBoundMs), [] { return g_loop_woken; });
  }
  peer.join();
  EXPECT_TRUE(woken);
  EXPECT_FALSE(back.load()) << "the thread ran without the baton";
  // The loop's idle turn: the thread runs on and ends.
  for (test::ScaledDeadline by(60); w.GetState() != LThread::kFinished && !by.passed();) LThread::Yield();
  EXPECT_TRUE(back.load());
  LThread::SetMainWaker(nullptr);
}

}  // namespace
}  // namespace zolt
