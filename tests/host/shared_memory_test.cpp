// Memory shared with helper programs: memory kept is used again (the same
// memory, not mapped anew) until a request needs more, when a larger file
// takes its place; a file the other side passes is mapped only when its
// size is sealed and within the bound, else refused and closed; memory
// larger than what is kept is let go of; a forked child lets go of its
// parent's; a file sealed whole changes no more.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/shared_memory.h"
#include "support/bounded_child.h"

namespace zolt {
namespace {

// A copy of a descriptor, as passing it to another process makes.
int passed(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// Whether the descriptor is open.
bool open_fd(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A memory file of `size` bytes with `seals`.
int memory_file(std::size_t size, int seals) {
  const int fd = ::memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
  if (seals) {
    EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
  }
  return fd;
}

TEST(SharedRoom, MemoryKeptIsUsedAgainUntilMoreIsNeeded) {
  SharedRoom room;
  EXPECT_EQ(room.fd(), -1);
  const std::span<uint8_t> first = room.Make(100);
  ASSERT_EQ(first.size(), 100u);
  std::memset(first.data(), 'a', first.size());
  const int fd = room.fd();
  ASSERT_GE(fd, 0);
  // Less, or as much: the same memory, the same file.
  for (uint64_t size : {uint64_t(10), uint64_t(100)}) {
    const std::span<uint8_t> again = room.Make(size);
    EXPECT_EQ(again.data(), first.data());
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(room.fd(), fd);
  }
  // More: a larger file in its place.
  const std::span<uint8_t> larger = room.Make(1 << 20);
  ASSERT_EQ(larger.size(), std::size_t(1) << 20);
  larger[(1 << 20) - 1] = 'z';
  // The file that goes to the other side is the same memory, its size
  // sealed.
  const int other = passed(room.fd());
  EXPECT_EQ(::fcntl(other, F_GET_SEALS) & (F_SEAL_SHRINK | F_SEAL_GROW), F_SEAL_SHRINK | F_SEAL_GROW);
  EXPECT_NE(::ftruncate(other, 10), 0);
  SharedRoom theirs;
  const std::span<uint8_t> seen = theirs.Adopt(other, 1 << 20);
  ASSERT_EQ(seen.size(), std::size_t(1) << 20);
  EXPECT_EQ(seen[(1 << 20) - 1], 'z');
  seen[0] = 'b';
  EXPECT_EQ(larger[0], 'b');
  // Passed again, it is known: the memory it holds, the copy closed.
  const int again = passed(room.fd());
  EXPECT_EQ(theirs.Adopt(again, 1 << 20).data(), seen.data());
  EXPECT_FALSE(open_fd(again));
  // What it made in its place (the other side's answer needed more) is
  // taken back the same way.
  const std::span<uint8_t> answer = theirs.Make(2 << 20);
  answer[0] = 'c';
  const std::span<uint8_t> back = room.Adopt(passed(theirs.fd()), 2 << 20);
  ASSERT_EQ(back.size(), std::size_t(2) << 20);
  EXPECT_EQ(back[0], 'c');
  EXPECT_EQ(room.Make(2 << 20).data(), back.data());
}

TEST(SharedRoom, AFileIsTakenOnlyWithItsSizeSealedAndWithinItsBound) {
  const struct {
    const char* what;
    std::size_t size;
    int seals;
    uint64_t most;
    int error;
  } cases[] = {
      {"not sealed", 4096, 0, 1 << 20, EPERM},
      {"may shrink", 4096, F_SEAL_GROW, 1 << 20, EPERM},
      {"may grow", 4096, F_SEAL_SHRINK, 1 << 20, EPERM},
      {"past the bound", 8192, F_SEAL_SHRINK | F_SEAL_GROW, 4096, EFBIG},
      {"empty", 0, F_SEAL_SHRINK | F_SEAL_GROW, 4096, EFBIG},
      {"sealed", 4096, F_SEAL_SHRINK | F_SEAL_GROW, 4096, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SharedRoom room;
    const int fd = memory_file(c.size, c.seals);
    errno = 0;
    const std::span<uint8_t> got = room.Adopt(fd, c.most);
    EXPECT_EQ(got.empty(), c.error != 0);
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error);
      EXPECT_FALSE(open_fd(fd));
      EXPECT_EQ(room.fd(), -1);
    }
  }
  // No memory file at all: a pipe, a socket.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  SharedRoom room;
  EXPECT_TRUE(room.Adopt(ends[0], 4096).empty());
  EXPECT_FALSE(open_fd(ends[0]));
  ::close(ends[1]);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_TRUE(room.Adopt(ends[0], 4096).empty());
  ::close(ends[1]);
  // Refused, the memory kept stays.
  const std::span<uint8_t> kept = room.Make(64);
  EXPECT_TRUE(room.Adopt(memory_file(64, 0), 4096).empty());
  EXPECT_EQ(room.Make(64).data(), kept.data());
}

TEST(SharedRoom, MemoryLargerThanWhatIsKeptIsLetGo) {
  SharedRoom room;
  ASSERT_FALSE(room.Make(1 << 20).empty());
  room.Trim(1 << 20);
  EXPECT_GE(room.fd(), 0);
  room.Trim((1 << 20) - 1);
  EXPECT_EQ(room.fd(), -1);
  EXPECT_EQ(room.Make(10).size(), 10u);
}

TEST(SharedRoom, AForkedChildLetsGoOfItsParentsMemory) {
  SharedRoom room;
  const std::span<uint8_t> parents = room.Make(4096);
  ASSERT_FALSE(parents.empty());
  parents[0] = 'p';
  const int result = test::run_bounded([&] {
    // Its own memory, whatever it writes there.
    const std::span<uint8_t> own = room.Make(4096);
    if (own.empty()) return 1;
    own[0] = 'c';
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(parents[0], 'p');
  EXPECT_EQ(room.Make(4096).data(), parents.data());
}

TEST(SharedRoom, AFileSealedWholeChangesNoMore) {
  const int fd = memory_file(4096, 0);
  ASSERT_TRUE(SealMemoryFile(fd));
  EXPECT_NE(::ftruncate(fd, 10), 0);
  EXPECT_NE(::ftruncate(fd, 8192), 0);
  EXPECT_EQ(::pwrite(fd, "x", 1, 0), -1);
  EXPECT_EQ(::mmap(nullptr, 4096, PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  ::close(fd);
}

}  // namespace
}  // namespace zolt
