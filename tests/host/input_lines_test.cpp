// The lines of an input file (host/input_lines.h): line ends, a last line
// without one, lines across the reader's buffer, a line cut at the bound
// with the next one whole, and a file of one line of 256 MiB (a sparse
// hole) read in a watched child whose memory stays at the buffer and the
// bound; an interrupt ends a read, and what came after it is the next
// read's.
#include "host/input_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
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

// With an interrupt to watch: one that has come since the read began ends
// it before anything is read, even with input waiting; the input read once
// one has come is kept, and the next read gives it whole; lines read
// already are given without a look at the interrupt (they were typed
// before it); an interrupt raised by a signal's handler on the reading
// thread, or from another thread, ends a wait for input.
TEST(InputLines, AnInterruptEndsTheReadAndWhatCameAfterItIsTheNextRead) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  InterruptSignal interrupts;
  InputLines in(p[0], 100);
  std::string line;
  // Input waits in the pipe: the interrupt came first.
  ASSERT_EQ(::write(p[1], "1+1\n2+2\n", 8), 8);
  ReadInterrupt read = interrupts.watch();
  interrupts.raise();
  EXPECT_EQ(in.next(line, &read), InputLines::Read::Interrupted);
  read = interrupts.watch();
  ASSERT_EQ(in.next(line, &read), InputLines::Read::Line);
  EXPECT_EQ(line, "1+1");
  // 2+2 was read with 1+1, before the interrupt made now.
  read = interrupts.watch();
  interrupts.raise();
  ASSERT_EQ(in.next(line, &read), InputLines::Read::Line);
  EXPECT_EQ(line, "2+2");
  // Read from the pipe once an interrupt has come (the read began before
  // it): kept, and given to the next read.
  ASSERT_EQ(::write(p[1], "3+3\n", 4), 4);
  ASSERT_EQ(in.next(line, &read), InputLines::Read::Interrupted);
  read = interrupts.watch();
  ASSERT_EQ(in.next(line, &read), InputLines::Read::Line);
  EXPECT_EQ(line, "3+3");
  // From another thread, while the read waits (or before it waits: either
  // way the read ends).
  read = interrupts.watch();
  std::thread other([&] { interrupts.raise(); });
  EXPECT_EQ(in.next(line, &read), InputLines::Read::Interrupted);
  other.join();
  // From a signal's handler on the reading thread.
  static InterruptSignal* raised_by_handler;
  raised_by_handler = &interrupts;
  struct sigaction sa {}, old_action {};
  sa.sa_handler = [](int) { raised_by_handler->raise(); };
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old_action), 0);
  read = interrupts.watch();
  const pthread_t reader = pthread_self();
  std::thread signaller([reader] { pthread_kill(reader, SIGUSR1); });
  EXPECT_EQ(in.next(line, &read), InputLines::Read::Interrupted);
  signaller.join();
  sigaction(SIGUSR1, &old_action, nullptr);
  // The end of the input.
  ::close(p[1]);
  read = interrupts.watch();
  EXPECT_EQ(in.next(line, &read), InputLines::Read::End);
  ::close(p[0]);
}

}  // namespace
}  // namespace zolt::test
