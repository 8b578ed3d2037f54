// The lines of an input file (host/input_lines.h): line ends, a last line
// without one, lines across the reader's buffer, a line cut at the bound
// with the next one whole, and a file of one line of 256 MiB (a sparse
// hole) read in a watched child whose memory stays at the buffer and the
// bound; a signal held off until the reader waits ends the wait.
#include "host/input_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt::test {
namespace {

// Every line of the file at `path`, keeping `keep` bytes of each.
std::vector<std::string> lines_of(const std::string& path, size_t keep) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"(not opened)"};
  InputLines in(fd, keep);
  std::vector<std::string> lines;
  std::string line;
  while (in.next(line) == InputLines::Read::Line) lines.push_back(line);
  ::close(fd);
  return lines;
}

TEST(InputLines, LinesAreCutAtTheBoundAndTheNextStartsWhole) {
  TempDir dir;
  const std::string path = dir.file("lines.apl");
  const std::string long_line(200000, 'x');  // past the buffer of 64 KiB more than once
  const struct {
    std::string text;
    size_t keep;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {}},
      {"1+1\n2+2\n", 10, {"1+1", "2+2"}},
      {"1+1\r\nlast", 10, {"1+1\r", "last"}},
      {"\n\nx\n", 10, {"", "", "x"}},
      {"0123456789ABC\nnext\n", 10, {"0123456789", "next"}},
      {long_line + "\n" + long_line + "\nend", 300000, {long_line, long_line, "end"}},
      {long_line + "\nend\n", 8, {"xxxxxxxx", "end"}},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(lines_of(path, c.keep), c.lines) << c.text.substr(0, 20);
  }
  EXPECT_EQ(kept_line_bytes(511), 2048u);
}

TEST(InputLines, ALineOfHundredsOfMegabytesKeepsOnlyTheBound) {
  TempDir dir;
  const std::string path = dir.file("hole.apl");
  std::ofstream(path, std::ios::binary) << "first\n";
  std::filesystem::resize_file(path, (uint64_t(256) << 20) + 6);
  std::ofstream(path, std::ios::binary | std::ios::app) << "\nlast\n";
  const Watched w = run_watched(dir.path(), {}, [&] {
    const std::vector<std::string> lines = lines_of(path, kept_line_bytes(30000));
    return lines == std::vector<std::string>{"first", std::string(kept_line_bytes(30000), '\0'), "last"} ? 0 : 1;
  });
  EXPECT_EQ(w.result, 0);
  EXPECT_LT(w.peak_memory, uint64_t(16) << 20);
}

// A signal the reader holds off until it waits (one that came after it
// last looked for one) ends the wait when the wait lets it in: it is not
// missed by a read that would then wait for the next line. Lines already
// there are read as ever.
TEST(InputLines, ASignalHeldOffUntilTheWaitEndsIt) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  struct sigaction sa {}, old_action {};
  sa.sa_handler = [](int) {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old_action), 0);
  sigset_t usr1, unheld;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr1, &unheld), 0);
  sigdelset(&unheld, SIGUSR1);
  InputLines in(p[0], 100);
  std::string line;
  // Held off, it waits; the wait lets it in and ends.
  ASSERT_EQ(pthread_kill(pthread_self(), SIGUSR1), 0);
  EXPECT_EQ(in.next(line, &unheld), InputLines::Read::Interrupted);
  // A line that is there is read without a wait's end.
  ASSERT_EQ(::write(p[1], "1+1\n", 4), 4);
  EXPECT_EQ(in.next(line, &unheld), InputLines::Read::Line);
  EXPECT_EQ(line, "1+1");
  ::close(p[1]);
  EXPECT_EQ(in.next(line, &unheld), InputLines::Read::End);
  ::close(p[0]);
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  sigaction(SIGUSR1, &old_action, nullptr);
}

}  // namespace
}  // namespace zolt::test
