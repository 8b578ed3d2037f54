// TTimer on the off-screen host's ticks: first firing, the interval counted
// from each firing, disabling and re-enabling, and odd intervals.
#include "forms/timer.h"

#include <gtest/gtest.h>

#include "platform/offscreen_host.h"

namespace zolt {
namespace {

class Counter {
 public:
  void Tick(TObject* sender) {
    ++count;
    last = sender;
  }
  int count = 0;
  TObject* last = nullptr;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentHost(&host_); }
  void TearDown() override { SetCurrentHost(nullptr); }
  // One idle pass after `ticks` more ticks.
  void Idle(uint32_t ticks) {
    host_.AdvanceTicks(ticks);
    LPeriodical::DevoteTimeToIdlers(EventRecord{});
  }
  OffscreenHost host_;
};

TEST_F(TimerTest, NewTimerRunsAtOnce) {
  TComponent owner(nullptr);
  TTimer timer(&owner);
  EXPECT_TRUE(timer.Enabled);
  EXPECT_EQ(timer.Interval, 1000);
  EXPECT_EQ(owner.Components().size(), 1u);
  Idle(100);  // no handler: nothing happens
}

TEST_F(TimerTest, FiresAtLeastAnIntervalApart) {
  TTimer timer(nullptr);
  Counter c;
  timer.OnTimer = NotifyEventHandler(&c, &Counter::Tick);
  Idle(59);
  EXPECT_EQ(c.count, 0);
  Idle(1);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.last, static_cast<TObject*>(static_cast<TComponent*>(&timer)));
  // A late pass delays the next interval: it counts from the firing.
  Idle(90);
  EXPECT_EQ(c.count, 2);
  Idle(59);
  EXPECT_EQ(c.count, 2);
  Idle(1);
  EXPECT_EQ(c.count, 3);
}

TEST_F(TimerTest, OddIntervals) {
  TTimer timer(nullptr);
  Counter c;
  timer.OnTimer = NotifyEventHandler(&c, &Counter::Tick);
  timer.Interval = 0;
  Idle(0);
  Idle(0);
  EXPECT_EQ(c.count, 2);
  timer.Interval = 10;  // below one tick: each pass a tick or more later
  Idle(0);
  EXPECT_EQ(c.count, 2);
  Idle(1);
  EXPECT_EQ(c.count, 3);
  timer.Interval = -1;
  Idle(1000000);
  EXPECT_EQ(c.count, 3);
  // A day's interval comes after a day, counted from re-enabling.
  timer.Interval = 24 * 60 * 60 * 1000;
  timer.Enabled = false;
  timer.Enabled = true;
  Idle(24 * 60 * 60 * 60 - 1);
  EXPECT_EQ(c.count, 3);
  Idle(1);
  EXPECT_EQ(c.count, 4);
}

TEST_F(TimerTest, DisablingAndEnabling) {
  TTimer timer(nullptr);
  Counter c;
  timer.OnTimer = NotifyEventHandler(&c, &Counter::Tick);
  Idle(30);
  timer.Enabled = false;
  EXPECT_FALSE(timer.Enabled);
  Idle(100);
  EXPECT_EQ(c.count, 0);
  // Re-enabling restarts the interval.
  EXPECT_TRUE(timer.Enabled = true);
  Idle(59);
  EXPECT_EQ(c.count, 0);
  Idle(1);
  EXPECT_EQ(c.count, 1);
  // Enabling an enabled timer does not restart it.
  Idle(30);
  timer.Enabled = true;
  Idle(30);
  EXPECT_EQ(c.count, 2);
}

TEST_F(TimerTest, DestroyedTimerIsNoLongerCalled) {
  Counter c;
  {
    TTimer timer(nullptr);
    timer.OnTimer = NotifyEventHandler(&c, &Counter::Tick);
  }
  Idle(1000);
  EXPECT_EQ(c.count, 0);
}

}  // namespace
}  // namespace zolt
