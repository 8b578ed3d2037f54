// Timers and bevels. A timer's events are counted against the host's clock,
// moved a tick (1/60 s) at a time with an idle visit after each: never a
// wait on the wall clock. A timer keeps at most one tick waiting in the
// ring.
#include "forms/bevel.h"
#include "forms/timer.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_timer.h"

namespace zolt::test {
namespace {

class Timer : public ControlFixture {
 protected:
  // Moves the clock `ticks` ticks, visiting the idle tasks after each; the
  // events queued are taken after each visit (as a program that reads its
  // events at once takes them), unless `taken` is false.
  void tick(int ticks, bool taken = true) {
    for (int i = 0; i < ticks; ++i) {
      host.AdvanceTicks(1);
      EventRecord e{};
      LPeriodical::DevoteTimeToIdlers(e);
      if (taken) take();
    }
  }
  // The handles of the onTimer events queued since the last call, oldest
  // first; the ring is emptied.
  std::vector<int32_t> fired() {
    take();
    std::vector<int32_t> out;
    out.swap(taken_);
    return out;
  }
  QwiObj* timer(const std::string& name, int32_t interval) {
    EXPECT_EQ(make(name, "Timer", {text("interval"), I(interval), text("onTimer"), text("T")}), 0);
    return find(name);
  }

 private:
  void take() {
    for (const auto& [event, handle] : queued()) {
      EXPECT_EQ(event, 18);
      taken_.push_back(handle);
    }
    drain();
  }
  std::vector<int32_t> taken_;

 protected:
};

TEST_F(Timer, ReportsNothingBeforeItsWindowOpens) {
  window("F");  // pending: not open yet
  QwiObj* t = timer("F.T", 250);
  EXPECT_TRUE(t->opened);
  tick(120);
  EXPECT_TRUE(fired().empty());
  sys.GUIOpenPendingWindow();
  tick(15);
  EXPECT_EQ(fired(), (std::vector<int32_t>{t->event_handle}));
}

TEST_F(Timer, IntervalsCountInTicksAndEventsComeInOrder) {
  open_form();
  QwiObj* a = timer("F.A", 250);  // 15 ticks
  QwiObj* b = timer("F.B", 400);  // 24 ticks
  tick(60);
  const int32_t A = a->event_handle, B = b->event_handle;
  EXPECT_EQ(fired(), (std::vector<int32_t>{A, B, A, A, B, A}));
  // A second of a new timer: its default interval, once.
  QwiObj* c = find("F.B");
  ASSERT_EQ(set(c, "enabled", I(0)), 0);
  ASSERT_EQ(set(a, "enabled", I(0)), 0);
  ASSERT_EQ(make("F.C", "Timer", {text("onTimer"), text("T")}), 0);
  EXPECT_EQ(read_int(find("F.C"), "interval"), 1000);
  tick(59);
  EXPECT_TRUE(fired().empty());
  tick(1);
  EXPECT_EQ(fired(), (std::vector<int32_t>{find("F.C")->event_handle}));
}

TEST_F(Timer, IntervalZeroFiresAtEveryIdleVisitAndNegativeIsRefused) {
  open_form();
  QwiObj* t = timer("F.T", 0);
  tick(3);
  EXPECT_EQ(fired().size(), 3u);
  EXPECT_EQ(set(t, "interval", I(-1)), kQwiDomain);
  EXPECT_EQ(set(t, "interval", F(2.5)), kQwiDomain);
  EXPECT_EQ(set(t, "interval", V({1, 2})), kQwiDomain);
  EXPECT_EQ(set(t, "interval", text("9")), kQwiDomain);
  EXPECT_EQ(read_int(t, "interval"), 0);
  // A new interval counts at the next visit.
  ASSERT_EQ(set(t, "interval", I(100)), 0);  // 6 ticks
  tick(5);
  EXPECT_TRUE(fired().empty());
  tick(1);
  EXPECT_EQ(fired().size(), 1u);
}

TEST_F(Timer, EnablingAStoppedTimerStartsAfreshAndARunningOneIsNotDelayed) {
  open_form();
  QwiObj* t = timer("F.T", 250);
  tick(10);
  ASSERT_EQ(set(t, "enabled", I(1)), 0);  // running: nothing changes
  tick(5);
  EXPECT_EQ(fired().size(), 1u);
  ASSERT_EQ(set(t, "enabled", I(0)), 0);
  EXPECT_EQ(read_int(t, "enabled"), 0);
  tick(100);
  EXPECT_TRUE(fired().empty());
  tick(10);
  ASSERT_EQ(set(t, "enabled", I(1)), 0);  // the interval from now
  tick(14);
  EXPECT_TRUE(fired().empty());
  tick(1);
  EXPECT_EQ(fired().size(), 1u);
  EXPECT_EQ(set(t, "enabled", I(2)), kQwiDomain);
  EXPECT_EQ(read_int(t, "enabled"), 1);
}

TEST_F(Timer, WithoutACallbackOrOnceDeletedItQueuesNothing) {
  open_form();
  ASSERT_EQ(make("F.T", "Timer", {text("interval"), I(0)}), 0);
  tick(5);
  EXPECT_TRUE(fired().empty());
  QwiObj* t = find("F.T");
  ASSERT_EQ(t->AddCallback(18, text("").data()), 0);
  t->HookCallback(18);
  tick(5);
  EXPECT_TRUE(fired().empty());  // an empty text is no callback
  ASSERT_EQ(t->AddCallback(18, text("T").data()), 0);
  tick(2);
  EXPECT_EQ(fired().size(), 2u);
  t->DeleteYourself();
  tick(5);
  EXPECT_TRUE(fired().empty());
  // A top-level timer, and one in a form that is deleted with it.
  QwiObj* top = timer("T", 0);
  QwiObj* inner = timer("F.U", 0);
  tick(1);
  EXPECT_EQ(fired(), (std::vector<int32_t>{top->event_handle, inner->event_handle}));
  find("F")->DeleteYourself();
  tick(1);
  EXPECT_EQ(fired(), (std::vector<int32_t>{top->event_handle}));
}

TEST_F(Timer, AtMostOneTickWaitsAndAStoppedOrDeletedTimerTakesItsTickAway) {
  // A 250 ms timer left unread for ten seconds: one tick waits, not a ring
  // full of them; the other events keep their places.
  open_form();
  QwiObj* t = timer("F.T", 250);
  QwiObj* u = timer("F.U", 1000);
  tick(600, false);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{18, t->event_handle}, {18, u->event_handle}}));
  // Taken, the next comes an interval later.
  EXPECT_EQ(fired(), (std::vector<int32_t>{t->event_handle, u->event_handle}));
  tick(15, false);
  EXPECT_EQ(queued().size(), 1u);
  // Stopped: its waiting tick goes; the other timer's stays.
  tick(45, false);
  ASSERT_EQ(set(t, "enabled", I(0)), 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{18, u->event_handle}}));
  // Deleted: likewise.
  ASSERT_EQ(set(t, "enabled", I(1)), 0);
  tick(15, false);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{18, u->event_handle}, {18, t->event_handle}}));
  u->DeleteYourself();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{18, t->event_handle}}));
}

TEST_F(Timer, AnswersItsOwnPropertiesAndEvent) {
  open_form();
  QwiObj* t = timer("F.T", 250);
  EXPECT_EQ(t->class_number, 15);
  EXPECT_EQ(t->control, nullptr);  // no pane
  EXPECT_EQ(list(t, "properties"), (std::vector<std::string>{"children", "class", "data", "enabled", "events",
                                                             "interval", "methods", "name", "opened", "properties",
                                                             "self", "tie"}));
  EXPECT_EQ(list(t, "events"),
            (std::vector<std::string>{"onclose", "ondestroy", "onopen", "onsend", "ontimer"}));
  EXPECT_EQ(get(t, "where"), kQwiDomain);
  EXPECT_EQ(get(t, "caption"), kQwiDomain);
}

using Bevel = ControlFixture;

TEST_F(Bevel, StyleHoldsTheShapeAndTheRaisedBit) {
  open_form();
  ASSERT_EQ(make("F.B", "Bevel"), 0);
  QwiObj* o = find("F.B");
  auto* b = static_cast<TBevel*>(o->control);
  EXPECT_EQ(o->class_number, 37);
  EXPECT_EQ(read_int(o, "style"), 0);
  struct Case {
    Image value;
    int answer, read, shape, style;
  } cases[] = {
      {I(9), 0, 9, 1, 1},           {I(7), kQwiDomain, 9, 1, 1},  {I(15), kQwiDomain, 9, 1, 1},
      {I(16), 0, 0, 0, 0},          {I(6), 0, 6, 6, 0},           {I(8 + 32 + 3), 0, 11, 3, 1},
      {I(-1), kQwiDomain, 11, 3, 1}, {text("9"), kQwiDomain, 11, 3, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(o, "style", c.value), c.answer) << c.read;
    EXPECT_EQ(read_int(o, "style"), c.read);
    EXPECT_EQ(int(b->Shape), c.shape);
    EXPECT_EQ(int(b->Style), c.style);
  }
  // No caption and no font of its own.
  EXPECT_EQ(get(o, "font"), kQwiDomain);
}

}  // namespace
}  // namespace zolt::test
