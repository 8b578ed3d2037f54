// TTimer: firing from idle time by the tick count.
#include "forms/timer.h"

#include "platform/host.h"

namespace zolt {

TTimer::TTimer(TComponent* owner) : TComponent(owner) { SetProperty_TimerEnabled(true); }

bool TTimer::GetProperty_TimerEnabled() { return IsIdling(); }

bool TTimer::SetProperty_TimerEnabled(bool on) {
  if (on && !IsIdling()) {
    mLastTick = TickCount();
    StartIdling();
  } else if (!on && IsIdling()) {
    StopIdling();
  }
  return on;
}

void TTimer::SpendTime(const EventRecord&) {
  if (Interval < 0) return;
  const uint32_t now = TickCount();
  // Milliseconds in 64 bits, so that intervals of many hours still come.
  const uint64_t elapsed = uint64_t(now - mLastTick) * 1000u / 60u;
  if (elapsed < uint64_t(Interval)) return;
  mLastTick = now;
  if (OnTimer) OnTimer(this);
}

}  // namespace zolt
