// The wait hook over the task layer's cooperative threads, as the window
// interface's internet objects will use it: while one task waits for a
// server or takes in a long body, another task runs; an interrupt ends the
// wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
    received = std::move(body);
  }
  TaskHook hook;
  std::atomic<int> status{0}, error{0};
  std::string received;  // read once the thread has finished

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

// Runs the threads until `fetcher` has finished (a generous bound).
void run_until_finished(Fetcher& fetcher) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fetcher.GetState() != LThread::kFinished) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    LThread::Yield();
    LThread::WaitForReady(1);
  }
}

void stop(Counter& counter) {
  counter.stop = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (counter.GetState() != LThread::kFinished) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    LThread::Yield();
  }
}

// A 20 MB body whose second half the server sends only once the other task
// has run on while the first half was being taken in.
TEST(TaskWait, AnotherTaskRunsDuringALongDownload) {
  constexpr size_t kSize = 20 * 1024 * 1024;
  std::string body(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) body[i] = char(i * 7 + (i >> 11));
  Counter counter;
  std::atomic<bool> counted{false};
  test::LoopbackServer server([&](test::Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.Send("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(kSize) + "\r\n\r\n");
    peer.Send(std::string_view(body).substr(0, kSize / 2));
    const int mark = counter.count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (counter.count < mark + 100 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    counted = counter.count >= mark + 100;
    peer.Send(std::string_view(body).substr(kSize / 2));
    peer.WaitForClose();
  });
  Fetcher fetcher(server.port());
  fetcher.Resume();
  counter.Resume();
  run_until_finished(fetcher);
  EXPECT_TRUE(counted);
  EXPECT_EQ(fetcher.status, 200);
  EXPECT_TRUE(fetcher.received == body);
  stop(counter);
}

TEST(TaskWait, AnInterruptEndsALongDownload) {
  Fetcher* target = nullptr;
  test::LoopbackServer server([&](test::Peer& peer) {
    std::string request;
    peer.ReadHttpRequest(request, true);
    peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 10000000\r\n\r\n" + std::string(1000000, 'x'));
    target->hook.interrupt = true;  // the user's Ctrl-C, halfway through
    peer.WaitForClose();
  });
  Fetcher fetcher(server.port());
  target = &fetcher;
  fetcher.Resume();
  run_until_finished(fetcher);
  EXPECT_EQ(fetcher.status, -1);
  EXPECT_EQ(fetcher.error, kNetInterrupted);
  EXPECT_TRUE(fetcher.received.empty());
}

}  // namespace
}  // namespace zolt::net
