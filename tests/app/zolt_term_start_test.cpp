// zolt-term as started: the program in <root>/bin runs the terminal session
// program <root>/lib/zolt/zolt-term in its place (the same process,
// arguments, environment and exit status) with SIGINT held back, and the
// session so started sees its folders as those of the program in bin.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/term_child.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using zolt::test::Term;

TEST(ZoltTermStart, RunsTheSessionProgramInItsPlace) {
  // The program's folder, and where it looks for the session program: below
  // the folder's parent when it is called bin in any case, else below it.
  struct Case {
    const char* folder;
    const char* session;
  } cases[] = {{"bin", "lib/zolt/zolt-term"}, {"BIN", "lib/zolt/zolt-term"}, {"tools", "tools/lib/zolt/zolt-term"}};
  for (const Case& c : cases) {
    zolt::test::TempDir dir;
    const fs::path root = fs::canonical(dir.path());
    const fs::path program = root / c.folder / "zolt-term";
    fs::create_directories(program.parent_path());
    fs::copy_file(ZOLT_TERM, program);
    fs::create_directories((root / c.session).parent_path());
    fs::copy_file(SESSION_STAND_IN, root / c.session);
    Term::Options o;
    o.program = program.c_str();
    o.args = {"x y", "", "ü", "-wssize"};
    o.env = {{"ZOLT_TEST_VALUE", "a b"}};
    Term t(o);
    EXPECT_EQ(t.finish(), 7) << c.folder << "\n" << t.output;
    EXPECT_EQ(t.output, "pid " + std::to_string(t.pid()) + "\nSIGINT blocked 1\n[" + program.string() +
                            "]\n[x y]\n[]\n[ü]\n[-wssize]\nZOLT_TEST_VALUE [a b]\n")
        << c.folder;
  }
}

TEST(ZoltTermStart, WithoutTheSessionProgramItSaysSoAndFails) {
  zolt::test::TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  fs::create_directory(root / "bin");
  fs::copy_file(ZOLT_TERM, root / "bin/zolt-term");
  const std::string program = (root / "bin/zolt-term").string();
  Term t(std::vector<std::string>{}, "", true, program.c_str());
  EXPECT_EQ(t.finish(), 127);
  EXPECT_EQ(t.output, "zolt-term: cannot start " + (root / "lib/zolt/zolt-term").string() +
                          ": No such file or directory\n");
}

TEST(ZoltTermStart, TheSessionSeesTheFoldersOfTheProgramInBin) {
  // The application's folder is bin, where the SQL drivers are found; the
  // process is the session program's, the one the test started.
  Term t;
  t.type("'#' ⎕WI 'directory'\n1 ⎕SQL 'connect' 'sqlite' ':memory:'\n"
         "⎕HOST 'readlink /proc/$PPID/exe; echo $PPID'\n");
  EXPECT_EQ(t.finish(), 0);
  const std::string bin = fs::canonical(ZOLT_TERM).parent_path().string() + "/";
  EXPECT_NE(t.output.find("'#' ⎕WI 'directory'\n" + bin + "\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(":memory:'\n 0 0 0 0\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("echo $PPID'\n" + fs::canonical(ZOLT_TERM_SESSION).string() + "\n" +
                          std::to_string(t.pid()) + "\n"),
            std::string::npos)
      << t.output;
}

}  // namespace
