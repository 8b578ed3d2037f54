// zolt on a desktop (Xvfb with openbox): lines that tie and read FIFOs, run
// in the session window, each answer at once (with FILE I/O ERROR, or what
// is waiting: nothing) and the session goes on to its )OFF. A FIFO with no other end held ⎕NTIE in its
// open for good, and one whose writer never writes stands in for
// /proc/kmsg as root with its messages drained, whose read held ⎕FTIE and
// ⎕NREAD for good where neither Ctrl-C nor Debug › Interrupt reached them:
// nothing waits any more, so there is nothing to interrupt. The session's
// text is read from the test dump; zolt must end within the bound.
// Skipped only when Xvfb cannot start; in CI that is a failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbFileTies, ATieOrReadThatWouldWaitAnswersAtOnceInTheSessionWindow) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  WindowManager wm(server, tmp.path());
  ASSERT_TRUE(wm.running()) << "the window manager did not start";
  std::vector<std::string> env = server.env();
  for (const std::string& e : private_home(tmp.path())) env.push_back(e);
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");

  const std::string lone = tmp.path() + "/LONE", quiet = tmp.path() + "/QUIET";
  ASSERT_EQ(::mkfifo(lone.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(quiet.c_str(), 0600), 0);
  const int writer = ::open(quiet.c_str(), O_RDWR | O_CLOEXEC);  // never writes
  ASSERT_GE(writer, 0);
  const std::string lines[] = {
      "'" + lone + "' ⎕NTIE 1 1",  "'" + lone + "' ⎕NTIE 1 0", "'" + quiet + "' ⎕NTIE 2 0", "⎕NREAD 2",
      "'" + quiet + "' ⎕FTIE 3",   "'" + quiet + "' ⎕FSTIE 3", "⎕NNUMS,⎕FNUMS",            ")OFF",
  };
  {
    std::ofstream file(tmp.path() + "/lines.apl");
    for (const std::string& line : lines) file << line << "\n";
  }
  Child zolt({ZOLT_APP, tmp.path() + "/lines.apl"}, env, false);
  ASSERT_TRUE(zolt.started());
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "a line waited: the session did not reach )OFF";
  EXPECT_EQ(zolt.exit_status(), 0);
  ::close(writer);

  const std::string text = read_text(tmp.path() + "/dump.txt");
  const std::string expected[] = {
      lone + ": No such device or address\nFILE I/O ERROR\n",
      "      " + lines[1] + "\n      " + lines[2] + "\n      " + lines[3] + "\n",
      quiet + ": Not a regular file\nFILE I/O ERROR\n      " + lines[4] + "\n",
      quiet + ": Not a regular file\nFILE I/O ERROR\n      " + lines[5] + "\n",
      "      ⎕NNUMS,⎕FNUMS\n1 2\n      )OFF",
  };
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = text.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n---\n" << text;
    at = found + e.size();
  }
}

}  // namespace
