// Packaged applications end to end: a workspace packaged from a running
// session (which goes on unchanged), and the package's program started: it
// loads the workspace, runs its latent expression, reads ⍞ input when the
// expression asks for it, and ends back at the prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/term_child.h"
#include "interp/kernel/heap.h"
#include "interp/workspace/packaged_ws.h"
#include "support/tempdir.h"
#include "support/testkit.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

using namespace wsf;
using Read = TerminalSession::Read;
using test::Term;

// A session over lines; the line "⍝⍝package" builds a package at each of
// `targets` from the workspace, checking that the workspace is the same
// before and after.
struct Session {
  std::vector<std::string> lines;
  std::vector<std::string> targets;
  std::vector<int> results;
  std::string output;

  void run() {
    TerminalSession::Options options;
    options.ws_size = 1024 * 1024;
    options.echo = true;
    options.before_read = [](Ws& ws) { EXPECT_EQ(test::verify_heap(ws), ""); };
    size_t next = 0;
    TerminalSession* self = nullptr;
    TerminalSession s(
        [&](std::string& line) {
          if (next == lines.size()) return Read::End;
          line = lines[next++];
          if (line == "⍝⍝package") package(self->ws());
          return Read::Line;
        },
        [&](std::string_view text) { output.append(text); }, options);
    self = &s;
    s.run();
  }

  void package(Ws& ws) {
    ws[pkgwssize] = 4096 * 1024;
    force_gcol(ws);
    const uint32_t heap = ws[heaptop], stack = ws[stktop], base = ws[stkbase];
    const std::vector<uint8_t> low(ws.p(0), ws.p(heap));
    const std::vector<uint8_t> high(ws.p(stack), ws.p(base));
    for (const std::string& t : targets) {
      results.push_back(make_packaged_ws(t, ws));
      EXPECT_EQ(ws[heaptop], heap);
      EXPECT_EQ(ws[stktop], stack);
      EXPECT_EQ(ws[stkbase], base);
      EXPECT_EQ(std::memcmp(ws.p(0), low.data(), low.size()), 0);
      EXPECT_EQ(std::memcmp(ws.p(stack), high.data(), high.size()), 0);
    }
  }
};

TEST(PackagedApplication, StartsAndRunsItsLatentExpression) {
  test::TempDir dir, cfg;
  Session s;
  s.lines = {"V←'packaged hello'", "⎕LX←'V,⍕(⎕WA<4194304),⎕WA>3000000'", "⍝⍝package", "V"};
  s.targets = {dir.file("Shop"), dir.file("none/Shop")};
  s.run();
  EXPECT_EQ(s.results, (std::vector<int>{0, 68}));
  // The session goes on with its workspace.
  EXPECT_NE(s.output.find("      V\npackaged hello\n"), std::string::npos) << s.output;

  // The package's program: the copy of the session program in it (as a
  // session packaging itself makes) is what runs.
  const std::string program = dir.file("Shop.app/Contents/MacOS/Shop");
  std::filesystem::copy_file(ZOLT_TERM_SESSION, program, std::filesystem::copy_options::overwrite_existing);
  // No preference file is read: this one would make the workspace 2 MB.
  std::filesystem::create_directory(cfg.file("zolt"));
  std::ofstream(cfg.file("zolt/ZOLT Preferences")) << "*wssize: 2048\r";
  Term t({}, cfg.path(), true, program.c_str());
  t.type("1+1\n");  // not read: the program ends at the prompt
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, "packaged hello1 1\n");
}

TEST(PackagedApplication, ReadsInputWhenItsExpressionAsks) {
  test::TempDir dir;
  Session s;
  s.lines = {"∇R←ASK", "⍞←'name? '", "R←'hi ',(⍴'name? ')↓⍞", "∇", "⎕LX←'ASK'", "⍝⍝package"};
  s.targets = {dir.file("Ask.APP")};
  s.run();
  ASSERT_EQ(s.results, std::vector<int>{0});
  const std::string program = dir.file("Ask.APP/Contents/MacOS/Ask");
  std::filesystem::copy_file(ZOLT_TERM_SESSION, program, std::filesystem::copy_options::overwrite_existing);
  Term t({}, "", true, program.c_str());
  t.type("you\n1+1\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, "name? hi you\n");
}

// A packaged application's stop is told once, by its report, with its line
// as a session shows it (no box of the stop's text on the standard error
// besides, in the font code): a ⍞ read interrupted, an error.
TEST(PackagedApplication, AStopIsReportedOnceWithItsLineRight) {
  const struct {
    const char* line5;
    bool interrupt;
    const char* shown;
  } cases[] = {
      {"X←⍞", true, "name? \nINTERRUPT\nAPP[5] X←⍞\n         ^\n"},
      {"X←⍴÷0", false, "name?\nDOMAIN ERROR\nAPP[5] X←⍴÷0\n          ^\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line5);
    test::TempDir dir;
    Session s;
    s.lines = {"∇APP", "A←1", "B←2", "C←3", "⍞←'name? '", c.line5, "∇", "⎕LX←'APP'", "⍝⍝package"};
    s.targets = {dir.file("App")};
    s.run();
    ASSERT_EQ(s.results, std::vector<int>{0});
    const std::string program = dir.file("App.app/Contents/MacOS/App");
    std::filesystem::copy_file(ZOLT_TERM_SESSION, program, std::filesystem::copy_options::overwrite_existing);
    // The standard error joins the output: anything written there shows.
    Term t({}, "", true, program.c_str());
    if (c.interrupt) {
      ASSERT_TRUE(t.wait_for("name? "));
      t.interrupt();
    }
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output, c.shown);
  }
}

}  // namespace
}  // namespace zolt
