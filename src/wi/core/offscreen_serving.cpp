// Serving the off-screen windows of a program without an event loop.
#include "wi/core/offscreen_serving.h"

#include <chrono>

#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "platform/window.h"

namespace zolt {

namespace {

// The events taken in one pass, at most (what they cause waits for the
// next pass).
constexpr int kEventsPerPass = 100;

// The events a window gets without an application: updates (drawing) and
// activation; nobody clicks or types off screen.
void dispatch(const EventRecord& e) {
  LWindow* w = e.window ? LWindow::FetchWindowObject(e.window) : nullptr;
  switch (e.what) {
    case updateEvt:
      if (w) {
        w->UpdatePort();
      } else if (e.window) {
        e.window->BeginUpdate();
        e.window->EndUpdate();
      }
      break;
    case activateEvt:
      if (w) {
        if (e.modifiers & activeFlag)
          w->Activate();
        else
          w->Deactivate();
      }
      break;
    default: break;
  }
}

}  // namespace

bool ServeOffscreenWindows(OffscreenHost& host) {
  // The clock moves by the sixtieths of a second that passed since the last
  // pass (the first pass starts it).
  using Clock = std::chrono::steady_clock;
  using Tick = std::chrono::duration<int64_t, std::ratio<1, 60>>;
  static Clock::time_point counted = Clock::now();
  const Tick passed = std::chrono::duration_cast<Tick>(Clock::now() - counted);
  if (passed.count() > 0) {
    host.AdvanceTicks(uint32_t(passed.count()));
    counted += std::chrono::duration_cast<Clock::duration>(passed);
  }
  EventRecord e{};
  for (int i = 0; i < kEventsPerPass && host.WaitNextEvent(e, 0); ++i) dispatch(e);
  LPeriodical::DevoteTimeToIdlers(e);
  LPeriodical::DevoteTimeToRepeaters(e);
  return !host.Windows().empty() || LPeriodical::AnyListed() || host.FakeWebViews().Pending();
}

}  // namespace zolt
