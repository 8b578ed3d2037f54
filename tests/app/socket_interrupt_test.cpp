// A Socket's wait in zolt-term, ended by Ctrl-C (SIGINT): "accept" on a
// listening Socket with no limit waits until the user interrupts, answers
// INTERRUPT, and the session goes on with the Socket still listening.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/term_child.h"

namespace zolt::test {
namespace {

TEST(SocketInterrupt, CtrlCEndsAWaitForAConnection) {
  Term t;
  t.type("'L' ⎕WI 'new' 'Socket' ⋄ 'L' ⎕WI 'listen' ⋄ ⎕←'go' ⋄ 'L' ⎕WI 'accept'\n");
  ASSERT_TRUE(t.wait_for("\ngo\n", 60)) << t.output;
  const size_t from = t.output.find("\ngo\n") + 4;
  // Sent until the wait ends (a signal sent before the wait began is taken
  // as well; a generous bound).
  int sent = 0;
  while (sent < 120 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from)) {
    t.interrupt();
    ++sent;
  }
  EXPECT_LT(sent, 120) << t.output;
  t.type("'L' ⎕WI 'status'\n");
  EXPECT_TRUE(t.wait_for("      'L' ⎕WI 'status'\n2 4\n", 60, from)) << t.output;
  EXPECT_EQ(t.finish(), 0);
}

}  // namespace
}  // namespace zolt::test
