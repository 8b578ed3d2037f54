// Crash safety: a child process appending and replacing components is
// killed (SIGKILL) at a random moment, many times over. Afterwards the file
// ties, every component whose write was complete reads back whole (one in
// the middle of being replaced reads as its old or its new value), and
// later writes never overwrite a listed component, so the free-space queue
// never names a block in use.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/cf_support.h"
#include "interp/kernel/wsobj.h"

namespace zolt {
namespace {

using test::CfTest;

// The log the child keeps in memory shared with the parent: each
// operation's component, version and state (1 begun, 2 done).
struct Op {
  int32_t component;  // 0: an append
  int32_t version;
  volatile int32_t state;
};
constexpr int kOps = 4000;
struct Log {
  volatile int32_t count;
  Op ops[kOps];
};

// The value of a component at a version: its length varies so that
// extents of 1 to 9 data blocks are taken and given back.
std::vector<int32_t> value_of(int32_t component, int32_t version) {
  const size_t n = 1 + size_t((component * 131 + version * 71) % 500);
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = component * 100000 + version * 10 + int32_t(i % 7);
  return v;
}

// The image of an integer vector, as a value object lies in a workspace.
std::vector<uint8_t> image_of(const std::vector<int32_t>& v) {
  std::vector<uint8_t> b(16 + 4 * v.size(), 0);
  const uint32_t size = uint32_t(b.size()), n = uint32_t(v.size());
  std::memcpy(b.data() + 4, &size, 4);
  b[8] = T_INT;
  b[10] = 4;
  std::memcpy(b.data() + 12, &n, 4);
  std::memcpy(b.data() + 16, v.data(), 4 * v.size());
  return b;
}

int write_component(int32_t component, const std::vector<int32_t>& v, Ws& ws) {
  std::vector<uint8_t> image = image_of(v);
  int32_t tie = 1, status = component;
  return sup_fwrite(tie, status, 0, image.data(), int32_t(image.size()), FK_TIED, ws) ? 0 : status;
}

class Crash : public CfTest {
 protected:
  std::string path;
  int write(int32_t component, const std::vector<int32_t>& v) { return write_component(component, v, ws); }
  // The component's value, or empty with the code.
  std::vector<int32_t> read(int32_t component, int& code) {
    std::vector<uint8_t> buf(64 * 1024);
    int32_t tie = 1, status = component;
    code = sup_fread(tie, status, 0, buf.data(), int32_t(buf.size()), FK_TIED, ws) ? 0 : status;
    if (code != 0) return {};
    uint32_t n;
    std::memcpy(&n, buf.data() + 12, 4);
    std::vector<int32_t> v(n);
    std::memcpy(v.data(), buf.data() + 16, 4 * size_t(n));
    return v;
  }
  int tie() {
    const IText n = name(path);
    int32_t status = int32_t(n.size());
    return sup_ftie(1, status, n.data(), 0, false, FK_TIED, ws) ? 0 : status;
  }
};

// The child's work: appends and replaces until it is killed.
[[noreturn]] void child_work(const std::string& path, Log* log, uint32_t seed) {
  alarm(20);
  test::Workspace w;
  Ws& ws = w.ws();
  ws.host<int32_t>(th::usernum) = 1000;
  const IText n = internal_from_utf8(path);
  int32_t status = int32_t(n.size());
  if (!sup_ftie(1, status, n.data(), 0, false, FK_TIED, ws)) _exit(3);
  std::mt19937 rng(seed);
  std::vector<int32_t> versions;  // the latest complete version of each
  for (int k = 0; k < kOps; k++) {
    Op& op = log->ops[k];
    const bool append = versions.size() < 3 || rng() % 3 != 0;
    op.component = append ? 0 : int32_t(1 + rng() % versions.size());
    op.version = k;
    op.state = 1;
    log->count = k + 1;
    const int32_t c = append ? int32_t(versions.size() + 1) : op.component;
    if (write_component(op.component, value_of(c, k), ws) != 0) _exit(5);
    op.state = 2;
    if (append)
      versions.push_back(k);
    else
      versions[size_t(c - 1)] = k;
  }
  _exit(0);
}

TEST_F(Crash, KilledWritersLeaveSoundFiles) {
  const char* env = std::getenv("ZOLT_CRASH_RUNS");
  const int runs = env != nullptr ? std::atoi(env) : 300;
  Log* log = static_cast<Log*>(mmap(nullptr, sizeof(Log), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(log, MAP_FAILED);
  std::mt19937 rng(12345);
  path = file("crash");
  for (int run = 0; run < runs; run++) {
    std::filesystem::remove(path);
    {
      const IText n = name(path);
      int32_t status = int32_t(n.size());
      ASSERT_EQ(sup_fcreate(1, status, n.data(), FK_TIED, ws), 4);
      comp_untie(1);
    }
    log->count = 0;
    const pid_t pid = fork();
    if (pid == 0) child_work(path, log, uint32_t(run));
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 30000));
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st) || (WIFEXITED(st) && WEXITSTATUS(st) == 0)) << "run " << run;

    // What the file must hold: the complete versions, and for the
    // operation under way its old or new value.
    std::vector<int32_t> latest;
    int pending = -1;
    for (int k = 0; k < log->count; k++) {
      const Op& op = log->ops[k];
      if (op.state != 2) {
        pending = k;
        break;
      }
      if (op.component == 0)
        latest.push_back(k);
      else
        latest[size_t(op.component - 1)] = k;
    }
    ASSERT_EQ(tie(), 0) << "run " << run;
    int code = 0;
    for (size_t c = 1; c <= latest.size() + 1; c++) {
      const std::vector<int32_t> got = read(int32_t(c), code);
      if (c > latest.size()) {
        // An append under way may or may not have been made.
        if (code == 0) {
          ASSERT_TRUE(pending >= 0 && log->ops[pending].component == 0) << "run " << run;
          ASSERT_EQ(got, value_of(int32_t(c), pending)) << "run " << run;
          latest.push_back(pending);
        } else {
          ASSERT_EQ(code, 44) << "run " << run;
        }
        break;
      }
      ASSERT_EQ(code, 0) << "run " << run << " component " << c;
      if (got != value_of(int32_t(c), latest[c - 1])) {
        ASSERT_TRUE(pending >= 0 && log->ops[pending].component == int32_t(c)) << "run " << run << " component " << c;
        ASSERT_EQ(got, value_of(int32_t(c), pending)) << "run " << run;
        latest[c - 1] = pending;
      }
    }
    // Later writes take only free blocks: every component keeps its value.
    for (int32_t k = 0; k < 12; k++) {
      const int32_t c = k % 3 == 0 && !latest.empty() ? int32_t(1 + (k * 7) % latest.size()) : 0;
      const int32_t target = c == 0 ? int32_t(latest.size() + 1) : c;
      ASSERT_EQ(write(c, value_of(target, 5000 + k)), 0) << "run " << run;
      if (c == 0)
        latest.push_back(5000 + k);
      else
        latest[size_t(c - 1)] = 5000 + k;
    }
    for (size_t c = 1; c <= latest.size(); c++) {
      ASSERT_EQ(read(int32_t(c), code), value_of(int32_t(c), latest[c - 1])) << "run " << run << " component " << c;
    }
    comp_untie(1);
  }
  munmap(log, sizeof(Log));
}

}  // namespace
}  // namespace zolt
