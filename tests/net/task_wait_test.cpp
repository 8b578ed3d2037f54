// The wait hook over the task layer's cooperative threads, as the window
// interface's internet objects will use it: while one task waits for a
// server, another task runs; an interrupt ends the wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "net/http_client.h"
#include "net/net_error.h"
#include "net/net_testkit.h"
#include "task/co_thread.h"

namespace zolt::net {
namespace {

// Waits hand the baton to the other threads; the flag plays the user's
// interrupt.
class TaskHook : public WaitHook {
 public:
  void Blocking(const std::function<void()>& wait) override {
    waiting = true;
    LThread::Blocking others_run;
    wait();
  }
  bool Interrupted() override { return interrupt; }
  std::atomic<bool> waiting{false}, interrupt{false};
};

class Fetcher : public LThread {
 public:
  explicit Fetcher(int port) : port_(port) {}
  void Run() override {
    MHTTPClient c;
    c.SetTimeOut(0);
    c.SetWaitHook(&hook);
    std::string type, body;
    status = c.DoGet("http://127.0.0.1:" + std::to_string(port_) + "/", type, body);
    error = c.GetLatestErrorNum();
  }
  TaskHook hook;
  std::atomic<int> status{0}, error{0};

 private:
  int port_;
};

class Counter : public LThread {
 public:
  void Run() override {
    while (!stop) {
      ++count;
      LThread::Yield();
    }
  }
  std::atomic<int> count{0};
  std::atomic<bool> stop{false};
};

TEST(TaskWait, AnotherTaskRunsWhileOneWaitsAndAnInterruptEndsTheWait) {
  test::LoopbackServer stalled([](test::Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.WaitForClose();
  });
  Fetcher fetcher(stalled.port());
  Counter counter;
  fetcher.Resume();
  counter.Resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int seen_while_waiting = -1;
  while (fetcher.GetState() != LThread::kFinished) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    LThread::Yield();
    if (fetcher.hook.waiting && seen_while_waiting < 0) seen_while_waiting = counter.count;
    // The other task has gone on well past where the wait began.
    if (seen_while_waiting >= 0 && counter.count > seen_while_waiting + 1000) fetcher.hook.interrupt = true;
    LThread::WaitForReady(1);
  }
  EXPECT_TRUE(fetcher.hook.interrupt);
  EXPECT_EQ(fetcher.status, -1);
  EXPECT_EQ(fetcher.error, kNetInterrupted);
  counter.stop = true;
  while (counter.GetState() != LThread::kFinished) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    LThread::Yield();
  }
}

}  // namespace
}  // namespace zolt::net
