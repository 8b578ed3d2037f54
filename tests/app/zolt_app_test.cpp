// The environment program off screen: the lines of an input file typed into
// its first session give the session zolt-term gives for the same file, the
// test dump shows the windows' text, a workspace named on the command line
// is loaded at the start, and the test snapshot ends a session that has no
// input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/term_child.h"
#include "support/tempdir.h"

namespace {

using zolt::test::Term;

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Files {
  zolt::test::TempDir dir;
  std::filesystem::path path(const std::string& name) const { return std::filesystem::path(dir.path()) / name; }
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
};

// zolt off screen with the input file; its status and the dump's text.
int run_zolt(const Files& f, const std::filesystem::path& input, std::string& dump,
             const std::vector<std::string>& more = {}) {
  const std::filesystem::path out = f.path("dump.txt");
  setenv("ZOLT_TEST_DUMP", out.c_str(), 1);
  std::vector<std::string> args{"-offscreen"};
  args.insert(args.end(), more.begin(), more.end());
  if (!input.empty()) args.push_back(input.string());
  Term t(args, "", true, ZOLT_APP);
  const int status = t.finish();
  unsetenv("ZOLT_TEST_DUMP");
  dump = read_all(out);
  return status;
}

TEST(ZoltApp, TheSameLinesGiveTheSameSessionAsZoltTerm) {
  Files f;
  const auto input = f.write("lines.apl",
                             "2 3⍴⍳6\n"
                             "∇Z←AVG X\n"
                             "Z←(+/X)÷⍴X\n"
                             "∇\n"
                             "AVG 1 2 3 4\n"
                             "'abc'[4]\n"
                             "⍞←'no line end'\n"
                             ")WSID\n");
  std::string dump;
  EXPECT_EQ(run_zolt(f, input, dump), 0);
  Term term(input.c_str());
  EXPECT_EQ(term.finish(), 0);
  ASSERT_TRUE(dump.starts_with("=== ZOLT Session 1: CLEAR WS\n")) << dump;
  EXPECT_EQ(dump.substr(dump.find('\n') + 1), term.output);
}

TEST(ZoltApp, OffEndsTheSessionAndTheProgramWell) {
  Files f;
  std::string dump;
  EXPECT_EQ(run_zolt(f, f.write("off.apl", "1+1\n)OFF\n'never'\n"), dump), 0);
  EXPECT_NE(dump.find("      1+1\n2\n      )OFF\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("never"), std::string::npos) << dump;
}

TEST(ZoltApp, AWorkspaceNamedOnTheCommandLineIsLoadedAtTheStart) {
  Files f;
  std::string dump;
  const std::string ws = f.path("SAVED").string();
  ASSERT_EQ(run_zolt(f, f.write("save.apl", "X←42\n)WSID " + ws + "\n)SAVE\n"), dump), 0);
  ASSERT_TRUE(std::filesystem::exists(ws + ".aws") || std::filesystem::exists(ws)) << dump;
  const std::string file = std::filesystem::exists(ws + ".aws") ? ws + ".aws" : ws;
  // A workspace file as the argument: no input file, so the snapshot ends
  // the session once the workspace is in.
  setenv("ZOLT_TEST_SNAPSHOT", f.path("snap").c_str(), 1);
  EXPECT_EQ(run_zolt(f, file, dump), 0);
  unsetenv("ZOLT_TEST_SNAPSHOT");
  EXPECT_NE(dump.find("=== ZOLT Session 1: SAVED"), std::string::npos) << dump;
}

TEST(ZoltApp, TheSnapshotShowsTheSessionAndEndsIt) {
  Files f;
  setenv("ZOLT_TEST_SNAPSHOT", f.path("snap").c_str(), 1);
  std::string dump;
  EXPECT_EQ(run_zolt(f, "", dump), 0);
  unsetenv("ZOLT_TEST_SNAPSHOT");
  EXPECT_TRUE(std::filesystem::file_size(f.path("snap.ppm")) > 1000);
  EXPECT_NE(dump.find("ZOLT for Linux\nType )OFF to end the session.\nWS Size = 20.0MB"), std::string::npos) << dump;
}

TEST(ZoltApp, ABadFileIsRefused) {
  Files f;
  Term t({"-offscreen", f.path("missing.apl").string()}, "", true, ZOLT_APP);
  EXPECT_EQ(t.finish(), 2);
  EXPECT_NE(t.output.find("cannot open"), std::string::npos) << t.output;
}

}  // namespace
