// TTimer: calls OnTimer again and again, at least Interval milliseconds
// apart, from the event loop's idle time on the main thread. A non-visual
// component: owned, but without a pane. Time is counted in ticks (1/60 s), so
// intervals are minimums; the next interval counts from each firing.
#pragma once

#include <cstdint>

#include "forms/component.h"
#include "platform/periodical.h"

namespace zolt {

class TTimer : public LPeriodical, public TComponent {
 public:
  // Interval 1000, no handler, and running at once.
  explicit TTimer(TComponent* owner);

  // Whether the timer is running (idling).
  virtual bool GetProperty_TimerEnabled();
  // Starting stamps the current tick as the last firing; starting a running
  // timer or stopping a stopped one changes nothing. Returns `on`.
  virtual bool SetProperty_TimerEnabled(bool on);
  // Fires when at least Interval milliseconds have passed since the last
  // firing (the tick difference taken modulo 2^32); a negative interval
  // never fires.
  void SpendTime(const EventRecord& e) override;

  using PropertyTimerEnabled =
      Property<TTimer, bool, &TTimer::GetProperty_TimerEnabled, &TTimer::SetProperty_TimerEnabled>;

  PropertyTimerEnabled Enabled{this};
  int32_t Interval = 1000;
  NotifyEventHandler OnTimer;

 private:
  uint32_t mLastTick = 0;
};

using PropertyTimerEnabled = TTimer::PropertyTimerEnabled;

}  // namespace zolt
