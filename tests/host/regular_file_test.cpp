// Opening and reading named files (host/regular_file.h): a regular file's
// descriptor never waits in a read. No file whose read waits can be made
// without privileges (/proc/kmsg as root with nothing queued is one, and
// reading it takes the kernel's messages), so the promise is shown in its
// two halves: every opener hands out a non-blocking descriptor, and the
// whole-file reader given a descriptor whose read would wait (a pipe with
// its writer open, standing in for such a file) ends at once with EAGAIN,
// in a child that cannot outlive a minute, rather than waiting. A disk
// file reads as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "host/regular_file.h"
#include "host/ws_files.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

bool reads_without_waiting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

TEST(RegularFile, EveryOpenerHandsOutADescriptorWhoseReadsDoNotWait) {
  TempDir dir;
  const std::string path = dir.file("text.txt");
  std::ofstream(path) << "some text\n";
  const int opened = open_regular_file(path);
  ASSERT_GE(opened, 0);
  EXPECT_TRUE(reads_without_waiting(opened));
  ::close(opened);
  const int input = open_input_file(path);
  ASSERT_GE(input, 0);
  EXPECT_TRUE(reads_without_waiting(input));
  ::close(input);
  for (std::FILE* f : {fopen_regular_file(path), fopen_input_file(path)}) {
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(reads_without_waiting(::fileno(f)));
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "some text\n");
    std::fclose(f);
  }
  // A disk file ignores it: the whole file is read as it is.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(read_regular_file(path, 100, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "some text\n");
}

TEST(RegularFile, AWholeFileReadEndsWhereAReadWouldWait) {
  const int result = run_bounded([] {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK) != 0) return 1;
    // Bytes that are there, then nothing more while the writer stays open.
    if (::write(ends[1], "queued", 6) != 6) return 2;
    std::vector<uint8_t> bytes;
    errno = 0;
    if (read_whole_descriptor(ends[0], 1 << 20, bytes)) return 3;
    if (errno != EAGAIN) return 4;
    return bytes.empty() ? 0 : 5;
  });
  EXPECT_EQ(result, 0) << "-1: the read waited (killed after a minute)";
}

}  // namespace
}  // namespace zolt::test
