// A tied file's blocks kept in memory while its lock is held, and a
// component read with its header: random calls on a file tied exclusively,
// or tied shared twice in one task (each tie seeing the other's writes as
// another writer's), with holds, give the same results and leave the same
// bytes with the fast path on and off; and two processes appending to and
// reading one shared file at once lose nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/cf_support.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/wsobj.h"

namespace zolt {
namespace {

using test::CfTest;

// The image of an integer vector, as a value object lies in a workspace.
std::vector<uint8_t> image_of(const std::vector<int32_t>& v) {
  std::vector<uint8_t> b(16 + 4 * v.size(), 0);
  const uint32_t size = uint32_t(b.size()), n = uint32_t(v.size());
  std::memcpy(b.data() + 4, &size, 4);
  b[8] = T_INT;
  b[10] = 4;
  std::memcpy(b.data() + 12, &n, 4);
  if (!v.empty()) std::memcpy(b.data() + 16, v.data(), 4 * v.size());
  return b;
}

class KeptBlocks : public CfTest {
 protected:
  KeptBlocks() {
    // One clock for both runs: the stamps the file holds are the same.
    w.task().hooks.time_of_day = [](uint32_t& date) {
      date = 20240611;
      return 45296000u;
    };
  }

  // What every call answered, in order: its result, status and output.
  std::vector<int64_t> log;
  void note(int r, int32_t status, int32_t out = 0) {
    log.push_back(r);
    log.push_back(status);
    log.push_back(out);
  }
  void note_bytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) log.push_back(p[i]);
  }

  // Random calls on the file at `path`: `shared` ties it twice (ties 1
  // and 2), else once exclusively (tie 1).
  void play(const std::string& path, bool shared, uint32_t seed) {
    std::mt19937 g(seed);
    auto pick = [&](uint32_t n) { return int32_t(g() % n); };
    const IText n = name(path);
    int32_t st = int32_t(n.size());
    note(sup_fcreate(1, st, n.data(), FK_TIED, ws), st);
    if (shared) {
      comp_untie(1);
      for (int32_t t : {1, 2}) {
        st = int32_t(n.size());
        note(sup_ftie(t, st, n.data(), 0, true, FK_TIED, ws), st);
      }
    }
    std::vector<uint8_t> out(64 * 1024);
    int32_t held = 0;  // the tie held; the other waits for it
    for (int k = 0; k < 1500; k++) {
      const int32_t tie = held != 0 ? held : shared ? 1 + pick(2) : 1;
      const int32_t count = 60;  // components are numbered about this far
      switch (pick(12)) {
        case 0:
        case 1:
        case 2: {  // an append, a replace or an insert of 1 to 2000 integers
          std::vector<int32_t> v(size_t(1 + pick(pick(4) == 0 ? 2000 : 60)));
          for (int32_t& x : v) x = int32_t(g());
          std::vector<uint8_t> img = image_of(v);
          int32_t t = tie;
          st = pick(3) == 0 ? 0 : pick(2) ? 1 + pick(count) : -(1 + pick(count));
          note(sup_fwrite(t, st, 0, img.data(), int32_t(img.size()), FK_TIED, ws), st, t);
          break;
        }
        case 3:
        case 4:
        case 5: {  // a read, sometimes into too little room
          int32_t t = tie;
          st = pick(count);
          const int32_t room = pick(8) == 0 ? 256 * (1 + pick(8)) : int32_t(out.size());
          const int r = sup_fread(t, st, 0, out.data(), room, FK_TIED, ws);
          note(r, st, t);
          if (r) note_bytes(out.data(), size_t(t) * 256);
          break;
        }
        case 6: {  // information and size of a component
          st = pick(count);
          int r = sup_frdci(tie, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
          note(r, st);
          if (r) note_bytes(out.data(), 36);
          st = pick(count);
          r = sup_fcsize(tie, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
          note(r, st);
          if (r) note_bytes(out.data(), 8);
          break;
        }
        case 7: {  // the file's information
          st = 0;
          const int r = sup_frdfi(tie, st, 0, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
          note(r, st);
          if (r) note_bytes(out.data(), 64);
          break;
        }
        case 8:  // a drop or a removal
          st = pick(3) - 1;
          note(sup_fdrop(tie, st, 0, FK_TIED, ws), st);
          st = pick(count);
          if (pick(3) == 0) note(sup_fdelete(tie, st, 0, FK_TIED, ws), st);
          break;
        case 9:  // a size limit, now and then one the file is over
          st = pick(4) == 0 ? 1 + pick(200000) : 100000000;
          note(sup_fresize(tie, st, 0, FK_TIED, ws), st);
          break;
        case 10: {  // a hold of one tie, or none
          held = pick(2) ? tie : 0;
          note(comp_hold(&held, nullptr, held != 0 ? 1 : 0), 0);
          break;
        }
        default: {  // an access matrix, or none
          std::vector<int32_t> m = {1000, -1, 0, pick(2) ? 1 : 9};
          std::vector<uint8_t> img(20 + 16, 0);
          const uint32_t size = uint32_t(img.size()), rows = 2, cols = 2;
          std::memcpy(img.data() + 4, &size, 4);
          img[8] = 7;
          const uint16_t r4 = 8;
          std::memcpy(img.data() + 10, &r4, 2);
          std::memcpy(img.data() + 12, &rows, 4);
          std::memcpy(img.data() + 16, &cols, 4);
          std::memcpy(img.data() + 20, m.data(), 16);
          st = 0;
          note(sup_fstac(tie, st, 0, img.data(), FK_TIED, ws), st);
          st = 0;
          const int r = sup_frdac(tie, st, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
          note(r, st);
          if (r) note_bytes(out.data(), 36);
          break;
        }
      }
    }
    comp_release_all();
    comp_untie(1);
    comp_untie(2);
  }
};

TEST_F(KeptBlocks, RandomCallsGiveTheSameWithTheFastPathOnAndOff) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    for (bool shared : {false, true}) {
      std::vector<int64_t> logs[2];
      std::vector<uint8_t> bytes[2];
      for (bool fast : {true, false}) {
        fast_paths.files = fast;
        log.clear();
        const std::string path = file(std::string(fast ? "on" : "of") + std::to_string(seed) + (shared ? "s" : "x"));
        play(path, shared, seed);
        fast_paths.files = true;
        logs[fast] = log;
        bytes[fast] = test::file_bytes(path);
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + (shared ? " shared" : " exclusive"));
      ASSERT_EQ(logs[0].size(), logs[1].size());
      for (size_t i = 0; i < logs[0].size(); i++) ASSERT_EQ(logs[0][i], logs[1][i]) << "entry " << i;
      EXPECT_EQ(bytes[0], bytes[1]);
      EXPECT_GT(bytes[0].size(), 20000u);
    }
  }
}

// Two processes tie one file shared and append to it at once, reading
// back what they wrote between appends: every append gets a component of
// its own, and every component reads back whole.
TEST_F(KeptBlocks, TwoProcessesAppendingToASharedFileLoseNothing) {
  const std::string path = file("both");
  const IText n = name(path);
  int32_t st = int32_t(n.size());
  ASSERT_EQ(sup_fcreate(1, st, n.data(), FK_TIED, ws), 4);
  comp_untie(1);
  constexpr int kEach = 300;
  auto work = [&](int32_t who, Ws& w) -> std::string {
    int32_t s = int32_t(n.size());
    if (!sup_ftie(1, s, n.data(), 0, true, FK_TIED, w)) return "tie " + std::to_string(s);
    std::vector<uint8_t> out(64 * 1024);
    for (int32_t k = 0; k < kEach; k++) {
      std::vector<uint8_t> img = image_of(std::vector<int32_t>(size_t(1 + k % 97), who * 100000 + k));
      int32_t t = 1;
      s = 0;
      if (!sup_fwrite(t, s, 0, img.data(), int32_t(img.size()), FK_TIED, w)) return "append " + std::to_string(s);
      // Read back a component this process wrote (the one just appended is
      // the last, unless the other appended since).
      t = 1;
      s = 0;
      if (!sup_fread(t, s, 0, out.data(), int32_t(out.size()), FK_TIED, w)) return "read " + std::to_string(s);
      int32_t first;
      std::memcpy(&first, out.data() + 16, 4);
      if (first / 100000 != 1 && first / 100000 != 2) return "read a value no process wrote";
    }
    comp_untie(1);
    return "";
  };
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    test::Workspace other;
    other.ws().host<int32_t>(th::usernum) = 1000;
    _exit(work(2, other.ws()).empty() ? 0 : 1);
  }
  const std::string mine = work(1, ws);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(mine, "");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Every append is there once, whole.
  st = int32_t(n.size());
  ASSERT_EQ(sup_ftie(1, st, n.data(), 0, false, FK_TIED, ws), 4);
  std::vector<int> seen(2 * kEach, 0);
  std::vector<uint8_t> out(64 * 1024);
  for (int32_t c = 1; c <= 2 * kEach + 1; c++) {
    int32_t t = 1;
    st = c;
    const int r = sup_fread(t, st, 0, out.data(), int32_t(out.size()), FK_TIED, ws);
    if (c > 2 * kEach) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(st, 44);
      break;
    }
    ASSERT_EQ(r, 4) << c;
    uint32_t len;
    std::memcpy(&len, out.data() + 12, 4);
    std::vector<int32_t> v(len);
    std::memcpy(v.data(), out.data() + 16, 4 * size_t(len));
    const int32_t who = v.at(0) / 100000, k = v.at(0) % 100000;
    ASSERT_TRUE((who == 1 || who == 2) && k < kEach) << c;
    EXPECT_EQ(v, std::vector<int32_t>(size_t(1 + k % 97), v[0])) << c;
    seen[size_t((who - 1) * kEach + k)]++;
  }
  EXPECT_EQ(seen, std::vector<int>(2 * kEach, 1));
  comp_untie(1);
}

}  // namespace
}  // namespace zolt
