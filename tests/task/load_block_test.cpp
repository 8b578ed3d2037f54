// A loaded workspace runs in the block its file was read into (the task's
// header carried over), or is copied into the task's workspace: random
// sessions that save and load workspaces (variables of every type and
// size, functions, suspended functions, a latent expression) and go on in
// them show the same text, and hold the same heap and stack at every input
// request, either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "support/tempdir.h"
#include "support/testkit.h"
#include "support/wskit.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

using namespace wsf;
using Read = TerminalSession::Read;

std::vector<std::string> random_lines(uint32_t seed) {
  std::mt19937 g(seed);
  auto pick = [&](uint32_t n) { return g() % n; };
  auto num = [&] { return std::to_string(pick(5000)); };
  std::vector<std::string> lines = {"⎕FX 'R←F X' 'R←X÷0'", "⎕FX 'R←G X;Y' 'Y←X×2' 'R←F Y'",
                                    "⎕FX 'R←H N' 'R←+/⍳N'"};
  while (lines.size() < 160) {
    switch (pick(16)) {
      case 0: lines.push_back("A←?" + num() + "⍴1000"); break;
      case 1: lines.push_back("B←(?" + num() + "⍴1000)÷7"); break;
      case 2: lines.push_back("C←" + num() + "⍴'abc'"); break;
      case 3: lines.push_back("D←(⍳" + std::to_string(pick(50)) + ")⍴¨⊂'xy' 3"); break;
      case 4: lines.push_back("E←" + num() + "⍴1 0 1"); break;
      case 5: lines.push_back(pick(2) ? "G " + std::to_string(pick(9)) : "F 1"); break;
      case 6: lines.push_back(pick(3) ? "→" : ")RESET"); break;
      case 7: lines.push_back(")SAVE W" + std::to_string(pick(3))); break;
      case 8:
      case 9: lines.push_back(")LOAD W" + std::to_string(pick(3))); break;
      case 10: lines.push_back(")SI"); break;
      case 11: lines.push_back("⎕WA ⋄ ⎕NL 2 3"); break;
      case 12: lines.push_back(pick(2) ? "(+/A)(+/B)(+/E)(⍴D)(⍴C)" : "C[⍳9] ⋄ D ⋄ ⎕SI ⋄ ⎕LC ⋄ ⎕CR¨'FGH'"); break;
      case 13: lines.push_back("⎕LX←'''latent'',⍕H " + std::to_string(pick(100)) + "'"); break;
      case 14: lines.push_back(")ERASE " + std::string(1, char('A' + pick(5)))); break;
      default: lines.push_back(")CLEAR"); break;
    }
  }
  return lines;
}

// What the workspace holds, less the bytes nothing gives a meaning: the
// tables below the heap, each heap object's place, size, state, owner, type
// and rank, and where the stack region lies (contents show in the session:
// values, definitions, the state indicator). Free space, the padding that
// ends an object and the bytes a stack frame leaves unwritten hold whatever
// lay there before: in a block that was read, what the read left.
std::vector<uint8_t> layout(Ws& ws) {
  std::vector<uint8_t> s(ws.p(0), ws.p(test::heap_start(ws)));
  auto word = [&](uint32_t w) {
    for (int k = 0; k < 4; k++) s.push_back(uint8_t(w >> (8 * k)));
  };
  for (wsoff o = test::heap_start(ws); o < ws[heaptop]; o += ws.u32(o + obj::size) + 4) {
    word(o);
    word(ws.u32(o + obj::size));
    word(ws.u8(o + obj::state));
    if (ws.u8(o + obj::state) & obj::FREE) continue;
    word(ws.u32(o - 4));
    word(ws.u8(o + obj::type));
    word(ws.u16(o + obj::rank4));
  }
  word(ws[stktop]);
  word(ws[stkbase]);
  return s;
}

struct Played {
  std::string output;
  std::vector<std::vector<uint8_t>> states;  // heap and stack at each read
};

Played play(const std::vector<std::string>& lines, bool in_place, const std::string& folder) {
  fast_paths.load = in_place;
  Played run;
  TerminalSession::Options options;
  options.echo = true;
  options.ws_size = 2 << 20;
  options.time_of_day = [](uint32_t& date) {
    date = 20240611;
    return 45296000u;
  };
  options.before_read = [&](Ws& ws) {
    EXPECT_EQ(test::verify_heap(ws), "");
    run.states.push_back(layout(ws));
  };
  size_t next = 0;
  TerminalSession* self = nullptr;
  TerminalSession s(
      [&](std::string& line) {
        if (next == lines.size()) return Read::End;
        if (next == 0) test::set_library(0, folder, self->ws());
        line = lines[next++];
        return Read::Line;
      },
      [&](std::string_view text) { run.output.append(text); }, options);
  self = &s;
  s.run();
  fast_paths.load = true;
  return run;
}

TEST(LoadBlock, ImagesRunWhereTheyWereReadAsWhenCopied) {
  for (uint32_t seed = 1; seed <= 3; seed++) {
    const std::vector<std::string> lines = random_lines(seed);
    // One folder, emptied between the runs: paths show in reports.
    test::TempDir dir;
    const Played in_place = play(lines, true, dir.path());
    for (const char* w : {"W0", "W1", "W2"}) std::filesystem::remove(dir.file(w));
    const Played copied = play(lines, false, dir.path());
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(in_place.output, copied.output);
    ASSERT_EQ(in_place.states.size(), copied.states.size());
    for (size_t i = 0; i < in_place.states.size(); i++) {
      const std::vector<uint8_t>& x = in_place.states[i];
      const std::vector<uint8_t>& y = copied.states[i];
      ASSERT_EQ(x.size(), y.size()) << "read " << i;
      const size_t at = size_t(std::mismatch(x.begin(), x.end(), y.begin()).first - x.begin());
      ASSERT_EQ(at, x.size()) << "read " << i << ": the workspaces differ at byte " << at;
    }
    EXPECT_NE(in_place.output.find("latent"), std::string::npos);
    EXPECT_NE(in_place.output.find("SAVED"), std::string::npos);
  }
}

}  // namespace
}  // namespace zolt
