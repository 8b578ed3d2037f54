// The session's interrupt as its reads meet it (host/read_interrupt.h): a
// wait for input ends with the input, with an interrupt made since the read
// began (also with input waiting), or at its bound; the wake-ups of
// interrupts counted before the read began end no wait of its own.
#include "host/read_interrupt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace zolt::test {
namespace {

TEST(ReadInterrupt, AWaitEndsWithInputAnInterruptOrItsBound) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  InterruptSignal interrupts;
  // Nothing there: the bound.
  EXPECT_EQ(wait_for_input(p[0], interrupts.watch(), 0), InputWait::TimedOut);
  EXPECT_EQ(wait_for_input(p[0], interrupts.watch(), 20), InputWait::TimedOut);
  // Interrupts made before the read began (their wake-ups still in the
  // pipe) end nothing.
  interrupts.raise();
  interrupts.raise();
  ReadInterrupt read = interrupts.watch();
  EXPECT_FALSE(read.came());
  EXPECT_EQ(wait_for_input(p[0], read, 20), InputWait::TimedOut);
  // One made since: the read ends, input there or not.
  interrupts.raise();
  EXPECT_TRUE(read.came());
  EXPECT_EQ(wait_for_input(p[0], read, -1), InputWait::Interrupted);
  ASSERT_EQ(::write(p[1], "x", 1), 1);
  EXPECT_EQ(wait_for_input(p[0], read, -1), InputWait::Interrupted);
  // Input, for a read that began after the interrupt.
  EXPECT_EQ(wait_for_input(p[0], interrupts.watch(), -1), InputWait::Ready);
  char c;
  ASSERT_EQ(::read(p[0], &c, 1), 1);
  // Made from another thread while the read waits without a bound.
  read = interrupts.watch();
  std::thread other([&] { interrupts.raise(); });
  EXPECT_EQ(wait_for_input(p[0], read, -1), InputWait::Interrupted);
  other.join();
  // The end of the input is for the read to find.
  ::close(p[1]);
  EXPECT_EQ(wait_for_input(p[0], interrupts.watch(), -1), InputWait::Ready);
  // Nothing to watch: a plain wait.
  EXPECT_EQ(wait_for_input(p[0], ReadInterrupt{}, -1), InputWait::Ready);
  ::close(p[0]);
}

}  // namespace
}  // namespace zolt::test
