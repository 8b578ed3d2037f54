// The GTK host's sleep for events on a real X server ends when another
// thread wakes it (Host::Wake), as a task thread back from a wait does: the
// event loop then gives that thread its turn at once. A wake that comes
// while the loop is busy ends the next sleep at once. The sleep asked for
// is ten minutes, a bound load cannot reach: a return means it was woken.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <chrono>
#include <thread>

#include "platform/gtk_host.h"
#include "support/scoped_env.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbHostWake, AnotherThreadsWakeEndsTheSleepForEvents) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  zolt::test::ScopedEnv display("DISPLAY", server.display()), backend("GDK_BACKEND", "x11");
  zolt::test::ScopedEnv bridge("NO_AT_BRIDGE", "1");
  std::unique_ptr<zolt::Host> host = zolt::MakeGtkHost();
  ASSERT_NE(host, nullptr);
  constexpr uint32_t kTenMinutes = 60 * 60 * 10;
  zolt::EventRecord e;
  // Woken while nothing sleeps: the next sleep ends at once.
  host->Wake();
  EXPECT_FALSE(host->WaitNextEvent(e, kTenMinutes));
  EXPECT_EQ(e.what, zolt::nullEvent);
  // Woken from another thread, mostly while the loop sleeps.
  for (int round = 0; round < 5; ++round) {
    std::thread waker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
      host->Wake();
    });
    EXPECT_FALSE(host->WaitNextEvent(e, kTenMinutes)) << round;
    waker.join();
  }
  host.reset();
}

}  // namespace
