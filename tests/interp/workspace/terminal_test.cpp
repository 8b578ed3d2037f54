// Supervisor calls for the terminal and attention: character output, line
// and ⍞ input, the attention poll and its counting, the ⎕DL wait, the lines
// the host's work left for the session, time and accounting words.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <utility>

#include "interp/kernel/errors.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Terminal : public WsTest {
 protected:
  std::deque<std::basic_string<uint8_t>> lines;
  std::basic_string<uint8_t> current;  // the line handed out last
  std::basic_string<uint8_t> prompt;   // the current output line
  int pending = 0;                     // interrupts the task has to report
  void SetUp() override {
    TaskHooks& h = w_.task().hooks;
    h.linein = [this](const uint8_t*& text) -> int32_t {
      if (lines.empty()) return -1;
      current = lines.front();
      lines.pop_front();
      text = current.data();
      return int32_t(current.size());
    };
    h.get_cur_line = [this] { return prompt; };
    h.check_event_attention = [this] {
      if (pending == 0) return 0;
      --pending;
      return 1;
    };
  }
  Ref<int16_t> count() { return ws.host<int16_t>(th::attncount); }
};

TEST_F(Terminal, CharacterOutputNeverSendsZeroAndHoldsANewLineAtAPrompt) {
  sup_snd1c('A', ws);
  sup_snd1c(0, ws);
  EXPECT_EQ(w_.output, "A");
  EXPECT_EQ(ws[outcol], 1);
  sup_promt(ws);
  sup_snd1c(13, ws);
  EXPECT_EQ(w_.output, "A");
  sup_snd1c('B', ws);
  EXPECT_EQ(w_.output, "AB");
  // A line read clears the request.
  lines.push_back(internal("X"));
  const uint8_t* text;
  uint32_t len;
  EXPECT_EQ(sup_lnin(text, len, ws), 4);
  sup_snd1c(13, ws);
  EXPECT_EQ(w_.output, "AB\r");
  EXPECT_EQ(ws[outcol], 0);
}

TEST_F(Terminal, LineInput) {
  lines.push_back(internal("1 2"));
  const uint8_t* text;
  uint32_t len = 0;
  ws[istate] |= IS_ATTN;
  EXPECT_EQ(sup_lnin(text, len, ws), 4);
  EXPECT_EQ(std::basic_string<uint8_t>(text, len), internal("1 2"));
  EXPECT_FALSE(ws[istate] & IS_ATTN);
  // An interrupted read.
  EXPECT_EQ(sup_lnin(text, len, ws), 0);
}

TEST_F(Terminal, QuoteQuadReplacesTheUnchangedPromptWithPr) {
  prompt = internal("NAME: ");
  lines.push_back(internal("NAME: BOB"));
  uint8_t buf[64];
  uint32_t len = sizeof buf;
  EXPECT_EQ(sup_qtqdi(len, buf, ws), 4);
  EXPECT_EQ(std::basic_string<uint8_t>(buf, len), internal("      BOB"));
  // The user changed the prompt from its third character on.
  lines.push_back(internal("NAXX: BOB"));
  len = sizeof buf;
  sup_qtqdi(len, buf, ws);
  EXPECT_EQ(std::basic_string<uint8_t>(buf, len), internal("  XX: BOB"));
  // An empty ⎕PR keeps the prompt in the reply.
  sup_qpr(-1, ws);
  lines.push_back(internal("NAME: BOB"));
  len = sizeof buf;
  sup_qtqdi(len, buf, ws);
  EXPECT_EQ(std::basic_string<uint8_t>(buf, len), internal("NAME: BOB"));
  // A reply longer than the buffer is cut at its capacity.
  sup_qpr('*', ws);
  lines.push_back(internal("NAME: BOB"));
  len = 8;
  sup_qtqdi(len, buf, ws);
  EXPECT_EQ(std::basic_string<uint8_t>(buf, len), internal("******BO"));
  // An interrupted read.
  len = sizeof buf;
  EXPECT_EQ(sup_qtqdi(len, buf, ws), 0);
}

TEST_F(Terminal, AFirstInterruptInsideALineIsHeldASecondRaised) {
  sup_attn(1, ws);
  ws[istate] |= IS_EXEC | IS_PARSING;
  pending = 1;
  EXPECT_EQ(atntrp(ws), 1);
  EXPECT_TRUE(ws[istate] & IS_ATTN);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(atntrp(ws), 0);  // still held
  pending = 1;
  push_fake(ws);
  try {
    atntrp(ws);
    FAIL() << "not raised";
  } catch (const ParserResume&) {
  }
  EXPECT_EQ(ws[errnum], E_INTERRUPT);
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 1);
  EXPECT_EQ(ws[qen], 13u);
  EXPECT_EQ(count(), 0);
}

TEST_F(Terminal, AHeldInterruptIsTakenAfterTheLine) {
  sup_attn(1, ws);
  ws[istate] |= IS_PARSING;
  pending = 1;
  atntrp(ws);
  ws[istate] &= uint16_t(~(IS_PARSING | IS_EXEC));
  // Outside a line it only returns to the prompt.
  try {
    atntrp(ws);
    FAIL() << "not taken";
  } catch (const ParserResume& r) {
    EXPECT_EQ(r.state, 18);
  }
  EXPECT_EQ(ws[errnum], 0);
}

TEST_F(Terminal, WithAttentionOffAnInterruptIsIgnored) {
  sup_attn(0, ws);
  pending = 2;
  EXPECT_EQ(atntrp(ws), 1);
  EXPECT_EQ(atntrp(ws), 1);
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(ws[istate] & IS_ATTN);
  // Switching off drops what was counted.
  sup_attn(1, ws);
  ws[istate] |= IS_PARSING;
  pending = 1;
  atntrp(ws);
  sup_attn(0, ws);
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(ws[istate] & IS_ATTN);
}

TEST_F(Terminal, DelayEndsAtAHeldInterrupt) {
  EXPECT_GE(sup_dl(0, ws), 0);
  sup_attn(1, ws);
  ws[istate] |= IS_PARSING;
  pending = 1;
  const int32_t t = sup_dl(60000, ws);  // returns at once: the interrupt is held
  EXPECT_GE(t, 0);
  EXPECT_LT(t, 60000);
  EXPECT_TRUE(ws[istate] & IS_ATTN);
}

TEST_F(Terminal, DelayLastsItsTimeOnTheMonotonicClock) {
  // Sleeps of at most 100 ms add up to the whole wait; the elapsed time
  // comes from the monotonic clock, never from the time of day (which
  // starts again at midnight).
  // Each sleep asks for what is left of the wait (how many there are depends
  // on the load of the machine).
  int sleeps = 0, last = 251;
  w_.task().hooks.sleep_a_while = [&](int ms) {
    ++sleeps;
    EXPECT_GT(ms, 0);
    EXPECT_LT(ms, last);
    last = ms;
    ms = std::min(ms, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  };
  const int32_t t = sup_dl(250, ws);
  EXPECT_GE(t, 250);
  EXPECT_LT(t, 60000);
  EXPECT_GE(sleeps, 1);
}

// Where a printout went is said after the request as a message of the
// system; while an interrupt waits to be taken (the session's output held,
// which would lose them) the lines stay with the task for its next prompt.
TEST_F(Terminal, LinesOfTheHostsWorkStayWithTheTaskWhileAnInterruptWaits) {
  std::atomic<int> interrupts{1};
  std::basic_string<uint8_t> left = internal("printed to X\r");
  TaskHooks& h = w_.task().hooks;
  h.interrupt_pending = &interrupts;
  h.take_lines_to_say = [&] { return std::exchange(left, {}); };
  sup_snd1c('A', ws);
  say_host_lines(ws);
  EXPECT_EQ(w_.output, "A");
  EXPECT_EQ(left, internal("printed to X\r"));
  interrupts = 0;
  say_host_lines(ws);
  EXPECT_TRUE(left.empty());
  // On a line of its own.
  const std::basic_string<uint8_t> said = internal("\rprinted to X\r");
  EXPECT_EQ(w_.output, "A" + std::string(said.begin(), said.end()));
  h.interrupt_pending = nullptr;
}

TEST(HostTime, TimeAndAccountingWords) {
  uint32_t date = 0, hms = 0;
  const uint32_t ms = ftime(date);
  EXPECT_LT(ms, 86400000u);
  const uint32_t month = date / 10000, day = date / 100 % 100;
  EXPECT_GE(month, 1u);
  EXPECT_LE(month, 12u);
  EXPECT_GE(day, 1u);
  EXPECT_LE(day, 31u);
  EXPECT_EQ(fgtdt(hms) / 100, date / 100);
  EXPECT_LT(hms / 10000, 24u);
  EXPECT_LT(hms / 100 % 100, 60u);
  int32_t ai[7];
  get_quadai(ai);
  EXPECT_EQ(ai[4], 603);
  EXPECT_EQ(ai[0], 0);
  Workspace w;
  w.ws().host<int32_t>(th::usernum) = 1000;
  sup_qai(ai, w.ws());
  EXPECT_EQ(ai[0], 1000);
  EXPECT_EQ(ai[4], 603);
  EXPECT_EQ(ai[1], ai[5]);
  EXPECT_EQ(ai[2], ai[6]);
}

}  // namespace
}  // namespace zolt::test
