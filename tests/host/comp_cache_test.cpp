// The blocks a tied component file keeps while its lock is held: random
// reads and writes of runs of blocks, through a table that fills, starts
// again and reuses the places of dropped blocks, never serve a block other
// than what the file holds; and the blocks kept are served.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/comp_cache.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

using test::TempDir;

constexpr uint32_t kB = CompCache::kBlock;

TEST(CompCache, RandomReadsAndWritesNeverServeWhatTheFileDoesNotHold) {
  TempDir dir;
  const int fd = ::open(dir.file("f").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  std::mt19937 g(86);
  // The file's blocks as written: a block's bytes are its number and a
  // version, so that a stale block shows.
  constexpr uint32_t kFileBlocks = 30000;  // more than the cache keeps
  std::vector<uint32_t> version(kFileBlocks, 0);
  auto bytes_of = [&](uint32_t block, uint8_t* p) {
    for (uint32_t i = 0; i < kB; i += 8) {
      std::memcpy(p + i, &block, 4);
      std::memcpy(p + i + 4, &version[block], 4);
    }
  };
  {
    std::vector<uint8_t> all(size_t(kFileBlocks) * kB);
    for (uint32_t b = 0; b < kFileBlocks; b++) bytes_of(b, all.data() + size_t(b) * kB);
    ASSERT_EQ(::pwrite(fd, all.data(), all.size(), 0), ssize_t(all.size()));
  }
  CompCache cache;
  ASSERT_TRUE(cache.open(fd, true));
  std::vector<uint8_t> buf(8 * kB), want(8 * kB);
  int served = 0;
  for (int k = 0; k < 200000; k++) {
    // Runs near a few places (as directories and queues are) or anywhere.
    const uint32_t n = 1 + g() % (g() % 4 == 0 ? 8 : 2);
    const uint32_t first = g() % 3 == 0 ? g() % (kFileBlocks - 8) : (g() % 8) * 1000 + g() % 40;
    const int64_t at = int64_t(first) * kB;
    switch (g() % 4) {
      case 0: {  // a write, kept or passing by, now and then not on a block's edge
        // (a block written in part keeps its version: the part written
        // holds what the file held)
        const uint32_t skew = g() % 16 == 0 ? 1 + g() % (kB - 1) : 0;
        for (uint32_t i = 0; i < n; i++) {
          if (i > 0 || skew == 0) version[first + i]++;
          bytes_of(first + i, buf.data() + i * kB);
        }
        const uint32_t len = n * kB - skew;
        ASSERT_EQ(::pwrite(fd, buf.data() + skew, len, at + skew), ssize_t(len));
        cache.after_write(len, at + skew, buf.data() + skew, g() % 2 == 0);
        break;
      }
      case 1: {  // a read from the file, kept or not
        ASSERT_EQ(::pread(fd, buf.data(), n * kB, at), ssize_t(n * kB));
        cache.after_read(n * kB, at, buf.data(), g() % 2 == 0);
        break;
      }
      case 2:
      case 3: {  // a read served from the kept blocks when it can be
        if (!cache.read(n * kB, at, buf.data())) break;
        served++;
        for (uint32_t i = 0; i < n; i++) bytes_of(first + i, want.data() + i * kB);
        ASSERT_EQ(std::memcmp(buf.data(), want.data(), n * kB), 0) << "step " << k << " block " << first;
        break;
      }
    }
    if (k % 50000 == 49999) {
      cache.forget();
      ASSERT_TRUE(cache.open(fd, true));
    }
  }
  EXPECT_GT(served, 20000);
  ::close(fd);
}

}  // namespace
}  // namespace zolt
