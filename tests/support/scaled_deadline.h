// The bound of a test's wait for a program under test, in the work the
// machine can do rather than in seconds of a wall clock: a bound of `seconds`
// stretches by how much slower than its own processor time a piece of
// computing runs now (measured when the plain bound has passed), so that a
// machine loaded with other work does not reach it while a program that hangs
// still does.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zolt::test {

// How many times longer than the processor time it takes a piece of
// computing of this thread takes on the wall clock now: 1 on an idle
// machine, about the number of runnable processes per core on a busy one;
// at most kMostSlowness.
inline constexpr double kMostSlowness = 40;
inline double machine_slowness() {
  const auto thread_ns = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  constexpr int64_t kComputeNs = 20 * 1000000;
  const auto wall_start = std::chrono::steady_clock::now();
  const int64_t start = thread_ns();
  volatile uint64_t sink = 0;
  while (thread_ns() - start < kComputeNs)
    for (int i = 0; i < 1000; ++i) sink = sink + uint64_t(i);
  const double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wall_start).count();
  const double computed = double(thread_ns() - start);
  return std::clamp(wall / computed, 1.0, kMostSlowness);
}

// A bound of `seconds` from now, stretched by the machine's slowness each
// time it is found passed: for (ScaledDeadline by(60); !done;) { if
// (by.passed()) fail; ... }.
class ScaledDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ScaledDeadline(double seconds)
      : start_(Clock::now()), seconds_(seconds), at_(start_ + to_duration(seconds)) {}
  bool passed() {
    if (Clock::now() < at_) return false;
    // The plain bound has passed: stretch it by the slowness of now, taking
    // the most seen so far, and look again.
    slowness_ = std::max(slowness_, machine_slowness());
    at_ = start_ + to_duration(seconds_ * slowness_);
    return Clock::now() >= at_;
  }
  // Milliseconds to the bound as it stands (at least 0), for poll().
  int left_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return int(std::clamp<int64_t>(left, 0, 1 << 30));
  }

 private:
  static Clock::duration to_duration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  Clock::time_point start_;
  double seconds_;
  double slowness_ = 1;
  Clock::time_point at_;
};

}  // namespace zolt::test
