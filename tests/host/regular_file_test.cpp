// Opening and reading named files (host/regular_file.h): a regular file's
// descriptor never waits in a read. No file whose read waits can be made
// without privileges (/proc/kmsg as root with nothing queued is one, and
// reading it takes the kernel's messages), so the promise is shown in its
// two halves: every opener hands out a non-blocking descriptor, and the
// whole-file reader given a descriptor whose read would wait (a pipe with
// its writer open, standing in for such a file) ends at once with EAGAIN,
// in a child that cannot outlive a minute, rather than waiting. A disk
// file reads as before, in about its own size of memory; what a descriptor
// holds past the size it had (a file that grows) is read to the bound.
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
#include "support/hostile_images.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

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

TEST(RegularFile, AWholeFileReadTakesTheFilesSizeOfMemoryOnce) {
  // The reader reserved the file's size, then asked for one piece more to
  // find the end: the room was taken anew at twice the size and the bytes
  // copied into it (a 256 MB image file held 529 MB). Read in a watched
  // child: the peak of its memory stays near the file's size (the
  // sanitizers' shadow, an eighth of it, counted), far below twice it.
  TempDir dir;
  const std::string path = dir.file("large");
  constexpr uint64_t kSize = uint64_t(128) << 20;
  ASSERT_TRUE(make_sparse_file(path, "head", kSize));
  const Watched w = run_watched(dir.path(), {}, [&] {
    std::vector<uint8_t> bytes;
    if (!read_regular_file(path, kSize, bytes)) return 1;
    return bytes.size() == kSize && bytes[0] == 'h' && bytes[kSize - 1] == 0 ? 0 : 2;
  });
  EXPECT_EQ(w.result, 0);
  EXPECT_LT(w.peak_memory, kSize + kSize / 2);
}

TEST(RegularFile, WhatADescriptorHoldsPastItsSizeIsReadToTheBound) {
  // A pipe's size is 0: all it holds comes after the size it had, as what a
  // file adds while it is read does.
  const struct {
    std::size_t bytes, limit;
    bool read;
  } cases[] = {{0, 10, true}, {3, 10, true}, {10, 10, true}, {11, 10, false}, {40000, 50000, true}, {40000, 39999, false}};
  for (const auto& c : cases) {
    const int result = run_bounded([&] {
      int ends[2];
      if (::pipe(ends) != 0) return 1;
      std::vector<uint8_t> in(c.bytes);
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7);
      // Written from a child of its own: a pipe holds 64 KB at most.
      const pid_t writer = ::fork();
      if (writer == 0) {
        ::close(ends[0]);
        const bool ok = ::write(ends[1], in.data(), in.size()) == ssize_t(in.size());
        ::_exit(ok ? 0 : 1);
      }
      ::close(ends[1]);
      std::vector<uint8_t> out;
      errno = 0;
      const bool read = read_whole_descriptor(ends[0], c.limit, out);
      ::close(ends[0]);
      ::waitpid(writer, nullptr, 0);
      if (read != c.read) return 2;
      if (!read) return errno == EFBIG && out.empty() ? 0 : 3;
      return out == in ? 0 : 4;
    });
    EXPECT_EQ(result, 0) << c.bytes << " bytes, bound " << c.limit;
  }
}

}  // namespace
}  // namespace zolt::test
