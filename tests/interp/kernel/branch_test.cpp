// Branching: a branch to the current line re-runs it in place and can be
// interrupted, a branch made inside an executed line acts on the suspended
// function, the niladic branch at an empty state indicator clears the
// immediate level's record, and the trace output of branches.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interp/kernel/branch.h"
#include "interp/kernel/control.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/attention.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Branch : public DefnTest {
 protected:
  // The stored line n of a function.
  wsoff stored_line(std::string_view fn, int n) {
    wsoff l = value(fn);
    for (int i = 0; i < n; i++) l = ws.u32(l + tl::next);
    return l;
  }
  void trace(std::string_view fn, int n) {
    const wsoff l = stored_line(fn, n);
    ws.w8(l + obj::flags, uint8_t(ws.u8(l + obj::flags) | obj::F_TRACE));
  }
};

TEST_F(Branch, ABranchToItsOwnLineRerunsTheLineInPlace) {
  lines({"∇Z←C N", "Z←0", "Z←Z+1 ⋄ →(Z<N)⍴2", "∇", "∇Z←D N", "Z←0", "Z←Z+1 ⋄ →(Z<N)⍴2 ⋄ Z←⍳Z", "∇"});
  // Every pass polls for an interrupt; the function line being run is the
  // same object each time: it is not copied again. (With the fast
  // statements the line of C runs on the stored line itself, no copy at
  // all; D's last statement needs the working copy.)
  std::set<wsoff> lines_seen;
  int polls = 0;
  w_.task().hooks.check_event_attention = [&] {
    if (ws[curlno] == 2) {
      lines_seen.insert(ws[curline]);
      ++polls;
    }
    return 0;
  };
  for (const bool fast : {false, true}) {
    fast_paths.statement = fast;
    polls = 0;
    lines_seen.clear();
    EXPECT_EQ(run("C 5"), "5\n");
    // The first pass polls before the line starts (no line yet), the
    // others inside it.
    EXPECT_EQ(polls, 5);
    EXPECT_EQ(lines_seen.size(), fast ? 1u : 2u);
    EXPECT_EQ(*lines_seen.begin(), 0u);
    polls = 0;
    lines_seen.clear();
    EXPECT_EQ(run("D 1"), "1\n");
    EXPECT_EQ(lines_seen.size(), 1u);
    EXPECT_EQ(run("C 3000"), "3000\n");
  }
  fast_paths = FastPaths{};
  w_.task().hooks.check_event_attention = nullptr;
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Branch, ALoopOnItsOwnLineCanBeInterrupted) {
  lines({"∇L;I", "I←0", "I←I+1 ⋄ →2", "∇"});
  sup_attn(1, ws);
  int polls = 0;
  w_.task().hooks.check_event_attention = [&] { return ++polls == 50 ? 1 : 0; };
  run("L");
  w_.task().hooks.check_event_attention = nullptr;
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 1);
  EXPECT_EQ(frames(), 1);
  EXPECT_EQ(ws[curlno], 2);
  EXPECT_TRUE(ws[istate] & IS_IMMED);
  EXPECT_HEAP_OK(ws);
  // The loop can be resumed after the line; here it is left.
  run("→");
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Branch, ABranchInAnExecutedLineActsOnTheSuspendedFunction) {
  lines({"∇F", "÷0", "'line 2'", "'line 3'", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  // The executed line runs in its own evaluation frame.
  quadsu(ws);
  ws[istate] |= IS_XEQ;
  ASSERT_EQ(frames(), 2);
  EXPECT_EQ(run("→3"), "line 3\n");
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Branch, ANiladicBranchAtAnEmptyStateIndicatorClearsTheImmediateRecord) {
  run(":Select 'abc' ⋄ ÷0");
  ASSERT_EQ(ws.u8(immlcl + lcl::kind), SK_SELECT);
  const wsoff o = ws.u32(immlcl + lcl::object);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(ws.u32(o - 4), immlcl + lcl::object);
  EXPECT_EQ(ws[qet_major], 5);
  EXPECT_HEAP_OK(ws);
  EXPECT_EQ(run("→"), "");
  EXPECT_EQ(ws.u8(immlcl + lcl::kind), SK_NONE);
  EXPECT_EQ(ws.u32(immlcl + lcl::object), 0u);
  EXPECT_TRUE(ws.u8(o + obj::state) & obj::FREE);
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws[qet_minor], 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Branch, TracedBranchesShowTheLineTheArrowAndTheTarget) {
  lines({"∇F", "→3", "'x'", "'y' ⋄ →⍳0", "'a' ⋄ →5", "→", "∇"});
  for (int n = 1; n <= 5; n++) trace("F", n);
  // On a traced line the values shown are prefixed too; a branch in a later
  // statement continues the line's trace after ⋄ and five blanks.
  EXPECT_EQ(run("F"), "F[1] →3\nF[3] y\n⋄     →⍳0\nF[4] a\n⋄     →5\nF[5] →\n");
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
