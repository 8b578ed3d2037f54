// ⎕CC through the task's terminal control: codes performed in order, the
// caret moved by 0 L C and reported by 20, a key read by ¯1, a failing
// operation raised, text sent unchanged, and every code checked first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/apltext.h"
#include "support/testkit.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

class QuadCC : public WsTest {
 protected:
  std::vector<std::string> calls;  // what the terminal was asked, in order
  int32_t failing = 0;             // the code whose operation fails (88)
  void SetUp() override {
    TaskHooks& h = w_.task().hooks;
    h.quadcc = [this](int32_t code, std::basic_string<uint8_t>&) -> int32_t {
      calls.push_back("cc " + std::to_string(code));
      return code == failing ? 88 : 0;
    };
    h.cursor_add = [this](int col, int row) -> int32_t {
      calls.push_back("move " + std::to_string(row) + " " + std::to_string(col));
      return 0;
    };
    h.get_cursor_add = [](int32_t record[3]) {
      record[0] = 7;   // column
      record[1] = 3;   // line
      record[2] = 79;  // last column
    };
    h.cget = [this] {
      calls.push_back("key");
      return int(internal("Q")[0]);
    };
    h.ascii_line_send = [this](const uint8_t* text) {
      calls.push_back("send " + std::string(reinterpret_cast<const char*>(text)));
    };
  }
  std::string run(std::string_view line) { return run_lines(w_, {line}); }
};

TEST_F(QuadCC, CodesRunInOrderAndEndAtAReadOrAReport) {
  EXPECT_EQ(run("⎕CC 5 5 ¯1 6"), "Q\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"cc 5", "cc 5", "key"}));
  calls.clear();
  EXPECT_EQ(run("⎕CC 0 3 7 2 0 0 0"), "");
  EXPECT_EQ(calls, (std::vector<std::string>{"move 3 7", "cc 2", "move 0 0"}));
  calls.clear();
  EXPECT_EQ(run("⎕CC 4 20 4"), "3 7 79\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"cc 4"}));
  EXPECT_HEAP_OK(ws);
}

TEST_F(QuadCC, RefusalsComeBeforeAnyCodeRuns) {
  for (const char* line : {"⎕CC 2,51⍴2", "⎕CC 2 ¯2", "⎕CC 2 0 5", "⎕CC 2 'a'", "⎕CC 2 1.5"}) {
    calls.clear();
    const std::string out = run(line);
    EXPECT_NE(out.find("ERROR"), std::string::npos) << line;
    // Only a code before the refused one may have run.
    EXPECT_LE(calls.size(), 1u) << line;
  }
  calls.clear();
  EXPECT_EQ(run("⎕CC 2,51⍴2"), "LENGTH ERROR\n      ⎕CC 2,51⍴2\n      ^\n");
  EXPECT_TRUE(calls.empty());
  failing = 16;
  EXPECT_EQ(run("⎕CC 2 16 2"), "LOGICAL UNIT NOT FOUND\n      ⎕CC 2 16 2\n      ^\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"cc 2", "cc 16"}));
}

TEST_F(QuadCC, TextGoesToTheTerminalUnchanged) {
  EXPECT_EQ(run("⎕CC 'ab'"), "");
  const std::basic_string<uint8_t> ab = internal("ab");
  EXPECT_EQ(calls, (std::vector<std::string>{"send " + std::string(ab.begin(), ab.end())}));
  calls.clear();
  EXPECT_EQ(run("⎕CC ''"), "");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace zolt::test
