// Workspaces in a running session: saved to a file with suspended
// functions, loaded into a task of the same and of a larger size and used
// there; an internal fault dumped while the session goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interp/kernel/heap.h"
#include "interp/scalar/qnd68k.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/ws_image.h"
#include "support/tempdir.h"
#include "support/testkit.h"
#include "support/wskit.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

using namespace wsf;
using Read = TerminalSession::Read;

constexpr uint8_t kKey[8] = {};

// A session over a list of lines. A line that starts with "⍝⍝" is an
// action run inside the task when the line is read (and then handed over as
// a comment); the action may throw to leave the line.
struct Session {
  std::vector<std::string> lines;
  std::map<std::string, std::function<void(Ws&)>> actions;
  std::map<std::string, size_t> marks;  // output length when an action ran
  std::string output;
  uint32_t size = 512 * 1024;
  test::TempDir* dir = nullptr;

  void run() {
    TerminalSession::Options options;
    options.ws_size = size;
    options.before_read = [](Ws& ws) { EXPECT_EQ(test::verify_heap(ws), ""); };
    size_t next = 0;
    TerminalSession* self = nullptr;
    TerminalSession s(
        [&](std::string& line) {
          if (next == lines.size()) return Read::End;
          line = lines[next++];
          if (next == 1 && dir) test::set_library(0, dir->path(), self->ws());
          if (line.rfind("⍝⍝", 0) == 0) {
            marks[line] = output.size();
            if (actions.count(line)) actions[line](self->ws());
          }
          return Read::Line;
        },
        [&](std::string_view text) { output.append(text); }, options);
    self = &s;
    s.run();
  }
  std::string between(const std::string& from, const std::string& to) {
    return output.substr(marks.at(from), marks.at(to) - marks.at(from));
  }
};

std::vector<std::string> with(std::vector<std::string> a, std::initializer_list<std::string_view> b) {
  for (std::string_view l : b) a.emplace_back(l);
  return a;
}

TEST(WorkspaceSession, SavedWithItsStateIndicatorAndLoadedIntoAnotherTask) {
  test::TempDir dir;
  const auto name = test::counted("WORK");
  Session a;
  a.dir = &dir;
  a.lines = with({}, test::kFillLines);
  a.lines = with(a.lines, {"∇R←LOOP N;I;T", "T←'local'", ":For I :In ⍳N", "R←I÷0", ":EndFor", "∇",
                           "∇Z←OUTER X;L", "L←X×2", "Z←LOOP X", "∇", "OUTER 3", "⍝⍝show"});
  a.lines = with(a.lines, test::kShowAll);
  a.lines = with(a.lines, {"T", "L", "⎕LC", "⍝⍝save"});
  a.actions["⍝⍝save"] = [&](Ws& ws) {
    ws[wsversion] = img::kFormat;
    std::memcpy(ws.p(2), img::kMark, 2);
    ws.w16(4, img::kVersion);
    force_gcol(ws);
    ASSERT_EQ(sup_save(0, name.data(), kKey, 0, ws), 0);
  };
  a.run();
  const std::string shown = a.between("⍝⍝show", "⍝⍝save");
  ASSERT_NE(shown.find("local"), std::string::npos) << shown;
  ASSERT_TRUE(std::filesystem::exists(dir.file("WORK")));

  for (uint32_t size : {512u * 1024u, 1024u * 1024u}) {
    SCOPED_TRACE(size);
    Session b;
    b.dir = &dir;
    b.size = size;
    b.lines = with({"⍝⍝load", "⍝⍝show"}, test::kShowAll);
    b.lines = with(b.lines, {"T", "L", "⎕LC", "⍝⍝save", "I←0", "→⎕LC[1]", "⍴⎕LC", "NEW←N,⊂LONGNAME", "⍴NEW",
                             "⍝⍝end"});
    b.actions["⍝⍝load"] = [&](Ws& ws) { ASSERT_EQ(sup_load(0, name.data(), kKey, 0, ws), 0); };
    b.actions["⍝⍝save"] = [](Ws&) {};
    b.actions["⍝⍝end"] = [&](Ws& ws) {
      // The stack stays where it was saved; the rest of the block is free.
      EXPECT_EQ(ws[stkbase], 512u * 1024u);
      EXPECT_EQ(ws[loadwssize], size);
    };
    b.run();
    EXPECT_EQ(b.between("⍝⍝show", "⍝⍝save"), shown);
    // The loop goes on from its suspended line; N is still the suspended
    // function's own.
    EXPECT_EQ(b.between("⍝⍝save", "⍝⍝end"),
              "            DOMAIN ERROR\nLOOP[3]   R←I÷0\n            ^\n      2\n            2\n      ");
  }
}

TEST(WorkspaceSession, InternalFaultIsDumpedAndTheSessionGoesOn) {
  test::TempDir dir;
  Session s;
  s.dir = &dir;
  uint32_t top = 0;
  s.lines = {"V←⍳1000", "⍝⍝fault", "V", "1+1"};
  s.actions["⍝⍝fault"] = [&](Ws& ws) {
    top = ws[heaptop];
    _qnd_flow_error_trap();
  };
  testing::internal::CaptureStderr();
  s.run();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::filesystem::file_size(dir.file("zolterr.dmp")), 9216u + top);
  const size_t at = s.output.find("SYSTEM ERROR\nCLEAR WS\n");
  ASSERT_NE(at, std::string::npos) << s.output;
  // The comment line was abandoned; the workspace is clear.
  EXPECT_EQ(s.output.substr(at), "SYSTEM ERROR\nCLEAR WS\n      VALUE ERROR\n      V\n      ^\n      2\n      \n");
}

TEST(WorkspaceSession, ClearWithANewSize) {
  Session s;
  uint32_t size = 0;
  s.lines = {"V←⍳10", "⍝⍝resize", "V", "⍝⍝check", "W←⍳1000", "+/W"};
  s.actions["⍝⍝resize"] = [](Ws& ws) { resize_ws(2 * 1048576 + 524288, ws); };
  s.actions["⍝⍝check"] = [&](Ws& ws) { size = ws.size(); };
  s.run();
  EXPECT_EQ(size, 2u * 1048576 + 524288 - kHostAreaSize);
  EXPECT_NE(s.output.find("WS Size = 2.5MB\nCLEAR WS\n      VALUE ERROR"), std::string::npos) << s.output;
  EXPECT_NE(s.output.find("500500"), std::string::npos);
  // Sizes below the least are raised to it.
  Session t;
  t.lines = {"⍝⍝resize", "⍝⍝check"};
  t.actions["⍝⍝resize"] = [](Ws& ws) { resize_ws(1000, ws); };
  t.actions["⍝⍝check"] = [&](Ws& ws) { size = ws.size(); };
  t.run();
  EXPECT_EQ(size, 204800u - kHostAreaSize);
  EXPECT_NE(t.output.find("WS Size = 200KB"), std::string::npos) << t.output;
}

}  // namespace
}  // namespace zolt
