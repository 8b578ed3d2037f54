// Execute and ⎕EC where the session cannot show it: the byte layout of the
// ⎕EC result, the captured output of an executed system command, the
// attention switch around ⎕EC, and the execute levels left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/execute.h"
#include "interp/workspace/task_calls.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Execute : public DefnTest {
 protected:
  // Offsets of the ⎕EC result's items from its header.
  static constexpr uint32_t kItem1 = 28, kItem2 = 44, kItem3 = 68;
};

TEST_F(Execute, TheEcResultHoldsItsThreeItemsInOneObject) {
  lines({"R←⎕EC '1+1'"});
  const wsoff r = value("R");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(obj_type(ws, r), T_NEST);
  EXPECT_EQ(obj_rank(ws, r), 1u);
  EXPECT_EQ(obj_dim(ws, r, 0), 3u);
  EXPECT_EQ(ws.u32(r + 16), kItem1);
  EXPECT_EQ(ws.u32(r + 20), kItem2);
  EXPECT_EQ(ws.u32(r + 24), kItem3);
  // Item 1: the return code as an integer scalar.
  EXPECT_EQ(obj_size(ws, r + kItem1), 16u);
  EXPECT_EQ(obj_type(ws, r + kItem1), T_INT);
  EXPECT_EQ(obj_rank(ws, r + kItem1), 0u);
  EXPECT_EQ(ws.i32(r + kItem1 + 12), EC_VALUE);
  // Item 2: the ⎕ET pair.
  EXPECT_EQ(obj_size(ws, r + kItem2), 24u);
  EXPECT_EQ(obj_dim(ws, r + kItem2, 0), 2u);
  EXPECT_EQ(ws.i32(r + kItem2 + 16), 0);
  EXPECT_EQ(ws.i32(r + kItem2 + 20), 0);
  // Item 3: the value's object, and the total covers it exactly.
  EXPECT_EQ(obj_type(ws, r + kItem3), T_INT);
  EXPECT_EQ(ws.i32(r + kItem3 + 12), 2);
  EXPECT_EQ(obj_size(ws, r), kItem3 + obj_size(ws, r + kItem3));
  EXPECT_HEAP_OK(ws);
}

TEST_F(Execute, AnErrorGivesItsEtPairAndTheMessageMatrix) {
  lines({"R←⎕EC '÷0'"});
  const wsoff r = value("R");
  EXPECT_EQ(ws.i32(r + kItem1 + 12), EC_ERROR);
  EXPECT_EQ(ws.i32(r + kItem2 + 16), 5);
  EXPECT_EQ(ws.i32(r + kItem2 + 20), 4);
  const wsoff m = r + kItem3;
  ASSERT_EQ(obj_rank(ws, m), 2u);
  EXPECT_EQ(obj_dim(ws, m, 0), 3u);
  EXPECT_EQ(obj_dim(ws, m, 1), 12u);
  EXPECT_EQ(obj_size(ws, r), kItem3 + obj_size(ws, m));
  // The message no longer lies in the heap on its own, nor in the value slot.
  EXPECT_EQ(ws.u8(ecvalue), 0);
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws[qet_minor], 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Execute, NoValueIsAZeroByZeroMatrixOfTwentyBytes) {
  // Code 3 from a function without result; a 0-by-0 integer matrix of 20 bytes.
  lines({"∇H", "1", "∇", "R←⎕EC 'H'"});
  const wsoff r = value("R");
  EXPECT_EQ(ws.i32(r + kItem1 + 12), EC_NOVALUE);
  EXPECT_EQ(obj_size(ws, r + kItem3), 20u);
  EXPECT_EQ(obj_rank(ws, r + kItem3), 2u);
  EXPECT_EQ(obj_size(ws, r), kItem3 + 20);
}

TEST_F(Execute, EcSwitchesAttentionOffAndOnAgain) {
  std::vector<int> switched;
  w_.task().hooks.set_attention = [&](int sw) { switched.push_back(sw); };
  ws[atnset] = 1;
  lines({"R←⎕EC '1'"});
  EXPECT_EQ(ws[atnset], 1);
  EXPECT_EQ(ws[trapst] & TRAP_ATTN, 0u);
  ASSERT_FALSE(switched.empty());
  EXPECT_EQ(switched.back(), 1);
  // The same after an error inside the text.
  switched.clear();
  lines({"R←⎕EC '÷0'"});
  EXPECT_EQ(ws[atnset], 1);
  EXPECT_EQ(ws[trapst] & TRAP_ATTN, 0u);
  ASSERT_FALSE(switched.empty());
  EXPECT_EQ(switched.back(), 1);
}

// xeqe, as the end of an executed system command reaches it: the
// placeholder on top is replaced by the result.
class CapturedOutput : public DefnTest {
 protected:
  wsoff result_of(const std::string& captured, bool capture) {
    push_primer(ws);
    push_fake(ws);
    if (capture) {
      record_syscmd_output(ws);
      for (char c : captured) task_csend(uint8_t(c), ws);
    }
    EXPECT_EQ(xeqe(ws), PS_CALLDONE);
    return ent_value(ws, ws[stktop]);
  }
};

TEST_F(CapturedOutput, IsTheResultWithoutItsFinalLineEnd) {
  const wsoff z = result_of("was ab\r", true);
  EXPECT_EQ(obj_type(ws, z), T_CHR);
  ASSERT_EQ(obj_dim(ws, z, 0), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, z))), 6), "was ab");
  EXPECT_EQ(ent_flags(ws, ws[stktop]), 0);
  // The capture has ended: the session gets output again.
  EXPECT_EQ(get_syscmd_output_len(ws), -1);
  EXPECT_TRUE(w_.output.empty());
  task_csend('x', ws);
  EXPECT_EQ(w_.output, "x");
}

TEST_F(CapturedOutput, NothingCapturedGivesAnEmptyVectorNotDisplayed) {
  const wsoff z = result_of("", false);
  EXPECT_EQ(obj_type(ws, z), T_INT);
  EXPECT_EQ(obj_dim(ws, z, 0), 0u);
  EXPECT_EQ(ent_flags(ws, ws[stktop]), 1);
  // An active capture with no output is an empty character vector.
  const wsoff e = result_of("", true);
  EXPECT_EQ(obj_type(ws, e), T_CHR);
  EXPECT_EQ(obj_dim(ws, e, 0), 0u);
}

TEST_F(Execute, ErrorsInsideExecuteLeaveNoLevelBehind) {
  // Immediate execution: every execute level is closed after each error.
  for (const char* line : {"⍎'÷0'", "⍎'⍎''÷0'''", "1+⍎'⍎''÷0'''", "⍎'5 ∇'", "'÷0' ⎕EA '÷0'",
                           "⎕EC '÷0'", "⎕EC '⍎''÷0'''", "⎕EC '5 ∇'"}) {
    SCOPED_TRACE(line);
    lines({line});
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(ws[istate] & (IS_XEQ | IS_EVAL), 0);
    EXPECT_EQ(ws[trapst], 0u);
    EXPECT_EQ(ws.u8(ecvalue), 0);
    EXPECT_HEAP_OK(ws);
  }
}

}  // namespace
}  // namespace zolt::test
