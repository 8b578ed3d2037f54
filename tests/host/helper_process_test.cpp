// Helper programs run on bytes under bounds, with the shell as a stand-in
// for the system's own helpers: the answer taken whole, or refused and the
// program ended; a program that aborts or fails costs only itself; the time
// bound and the work's interrupt end one that never ends; its input cannot
// be changed, and it runs in a process group of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "host/helper_process.h"
#include "host/work_interrupt.h"

namespace zolt {
namespace {

struct Ran {
  HelperEnded ended;
  std::string answer;
};

Ran sh(const std::string& script, const std::string& input = "", std::size_t take = std::size_t(-1)) {
  Ran r;
  r.ended = RunHelperProgram("/bin/sh", {"-c", script},
                             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()), input.size()),
                             60, [&](std::span<const uint8_t> piece) {
                               r.answer.append(reinterpret_cast<const char*>(piece.data()), piece.size());
                               return r.answer.size() <= take;
                             });
  return r;
}

TEST(HelperProcess, TheAnswerIsTakenWholeOrRefused) {
  std::string input(3 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : input) c = char(random());
  const Ran echoed = sh("cat", input);
  EXPECT_EQ(echoed.ended, HelperEnded::kDone);
  EXPECT_EQ(echoed.answer, input);
  // An answer that grows past what is taken ends the program at once.
  const Ran endless = sh("yes", "", 1 << 20);
  EXPECT_EQ(endless.ended, HelperEnded::kFailed);
  EXPECT_GT(endless.answer.size(), 1u << 20);
  EXPECT_LT(endless.answer.size(), 2u << 20);
}

TEST(HelperProcess, AProgramThatFailsOrAbortsCostsOnlyItself) {
  EXPECT_EQ(sh("echo half; kill -ABRT $$").ended, HelperEnded::kFailed);
  EXPECT_EQ(sh("echo half; kill -KILL $$").ended, HelperEnded::kFailed);
  EXPECT_EQ(sh("echo all; exit 1").ended, HelperEnded::kFailed);
  EXPECT_EQ(RunHelperProgram("/nonexistent/helper", {}, {}, 60, [](auto) { return true; }), HelperEnded::kFailed);
  EXPECT_EQ(RunHelperProgram("no-such-helper", {}, {}, 60, [](auto) { return true; }), HelperEnded::kFailed);
}

TEST(HelperProcess, TheTimeBoundAndTheInterruptEndAProgramThatNeverEnds) {
  // A bound already passed, and one of a few slices.
  for (int ms : {0, 100}) {
    SetHelperTimeLimitForTests(ms);
    EXPECT_EQ(sh("exec sleep 1000").ended, HelperEnded::kTimedOut) << ms;
    EXPECT_EQ(sh("echo part; exec sleep 1000").ended, HelperEnded::kTimedOut) << ms;
  }
  SetHelperTimeLimitForTests(-1);
  // The interrupt, asked between slices: at once, or after a few slices.
  int asked = 0;
  {
    const WorkInterruptQuestion question([&] { return ++asked > 3; });
    EXPECT_EQ(sh("exec sleep 1000").ended, HelperEnded::kInterrupted);
  }
  EXPECT_GT(asked, 3);
  // Without the question, the program runs to its end.
  EXPECT_EQ(sh("echo done").ended, HelperEnded::kDone);
}

TEST(HelperProcess, TheInputIsSealedAndTheProgramInAGroupOfItsOwn) {
  const Ran wrote = sh("if printf x >&0 2>/dev/null; then echo wrote; else echo sealed; fi; cat", "input");
  EXPECT_EQ(wrote.ended, HelperEnded::kDone);
  EXPECT_EQ(wrote.answer, "sealed\ninput");
  // The fifth field of its status line is its process group.
  const Ran group = sh("read -r pid comm state ppid pgrp rest < /proc/$$/stat; echo $pid $pgrp");
  ASSERT_EQ(group.ended, HelperEnded::kDone);
  const std::size_t blank = group.answer.find(' ');
  EXPECT_EQ(group.answer.substr(0, blank) + "\n", group.answer.substr(blank + 1));
  EXPECT_NE(group.answer.substr(0, blank), std::to_string(::getpgrp()));
}

}  // namespace
}  // namespace zolt
