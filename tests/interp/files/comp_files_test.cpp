// The component-file host layer: the tie table and its messages, holds
// against another process and another open of this one, the interrupt of a
// hold wait, a renamed held file that stays held, names and paths, and
// opens that never wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/host_files.h"
#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/files/cf_support.h"
#include "interp/kernel/ws.h"
#include "support/bounded_child.h"
#include "support/special_files.h"

namespace zolt {
namespace {

using test::CfTest;

std::string latest() {
  const std::basic_string<uint8_t>& t = latest_error_afl();
  return utf8_from_internal(ITextView(t.data(), t.size()));
}

class TieTable : public CfTest {
 protected:
  // A component file made and left untied.
  std::string made(const std::string& n) {
    const std::string path = file(n);
    const IText in = name(path);
    int32_t status = int32_t(in.size());
    EXPECT_EQ(sup_fcreate(99, status, in.data(), FK_TIED, ws), 4);
    comp_untie(99);
    return path;
  }
  int tie(const std::string& path, int32_t t, bool shared = true, int32_t pass = 0) {
    const IText in = name(path);
    return comp_tie(in.data(), uint32_t(in.size()), t, shared, pass);
  }
};

TEST_F(TieTable, FiftyTiesAndTheMessagesOfFailures) {
  const std::string path = made("f");
  for (int32_t t = 1; t <= 50; t++) ASSERT_EQ(tie(path, t), 0) << t;
  EXPECT_EQ(tie(path, 51), 68);
  EXPECT_EQ(latest(), "Too many tied files");
  const IText in = name(file("g"));
  EXPECT_EQ(comp_create(in.data(), uint32_t(in.size()), 51), 3);
  EXPECT_EQ(latest(), "Too many tied files");
  EXPECT_EQ(comp_create(in.data(), uint32_t(in.size()), 7), 3);
  EXPECT_EQ(latest(), "Duplicate tie number");
  uint32_t count = 0;
  std::vector<int32_t> nums(50);
  EXPECT_EQ(comp_nums(count, nums.data(), 200), 0);  // exactly room enough
  EXPECT_EQ(count, 50u);
  EXPECT_EQ(comp_nums(count, nums.data(), 196), 4);
  EXPECT_EQ(comp_get_next_tie(), 51);
  comp_untie_all();
  EXPECT_EQ(comp_get_next_tie(), 1);
  // A failed tie leaves no slot behind.
  EXPECT_EQ(tie(file("missing"), 3), 40);
  EXPECT_EQ(find_comp_tie(3, get_task_component_files()), -1);
  // Erasing by tie needs the tie's own file.
  ASSERT_EQ(tie(path, 4), 0);
  const IText other = name(file("other"));
  EXPECT_EQ(comp_erase(other.data(), uint32_t(other.size()), 4), 68);
  EXPECT_EQ(latest(), "File name does not match tie number");
  EXPECT_EQ(comp_erase(other.data(), uint32_t(other.size()), 9), 68);
  EXPECT_EQ(latest(), "File tie number not found");
  const IText own = name(path);
  EXPECT_EQ(comp_erase(own.data(), uint32_t(own.size()), 4), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(find_comp_tie(4, get_task_component_files()), -1);
  EXPECT_EQ(comp_erase(own.data(), uint32_t(own.size()), 0), 40);
}

TEST_F(TieTable, NamesWithoutFolderTakeTheExtension) {
  ws.host_p(th::libtable)[0] = 0;  // library 0: a folder of its own
  const IText folder = internal_from_utf8(dir.path() + "/");
  std::copy(folder.begin(), folder.end(), ws.host_p(th::libtable));
  const IText plain = internal_from_utf8("PLAIN");
  ASSERT_EQ(comp_create(plain.data(), uint32_t(plain.size()), 1), 0);
  EXPECT_TRUE(std::filesystem::exists(file("PLAIN.aqf")));
  EXPECT_EQ(get_pathname_compfile(plain.data(), 1001), std::nullopt);
  const IText slash = name(file("x.y"));
  EXPECT_EQ(*get_pathname_compfile(slash.data(), uint32_t(slash.size())), file("x.y"));
}

// A child process that ties the file shared and holds its lock until a
// given time has passed.
class ChildHold {
 public:
  ChildHold(const std::string& path, int ms) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      alarm(30);
      FileRef ref = -1;
      int err = 0;
      char ok = host_open_afl_write(path.c_str(), false, ref, err) == 0 && host_lock_afl(ref, err, 0) == 0;
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_TRUE(ok);
  }
  ~ChildHold() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(TieTable, HoldWaitsForAnotherProcessThenHoldsAll) {
  const std::string a = made("a"), b = made("b");
  ASSERT_EQ(tie(a, 1), 0);
  ASSERT_EQ(tie(b, 2), 0);
  int sleeps = 0;
  w.task().hooks.sleep_a_while = [&](int ms) {
    sleeps++;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  };
  const auto start = std::chrono::steady_clock::now();
  {
    ChildHold child(b, 300);
    const int32_t ties[] = {1, 2};
    EXPECT_EQ(comp_hold(ties, nullptr, 2), 0);
  }
  EXPECT_GT(sleeps, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  const ComponentFiles& t = get_task_component_files();
  EXPECT_TRUE(t.slots[size_t(find_comp_tie(1, t))].held);
  EXPECT_TRUE(t.slots[size_t(find_comp_tie(2, t))].held);
  // Waiting for input releases every hold.
  comp_release_all();
  EXPECT_FALSE(t.slots[size_t(find_comp_tie(1, t))].held);
}

TEST_F(TieTable, InterruptEndsTheHoldWaitHoldingNothing) {
  const std::string a = made("a"), b = made("b");
  ASSERT_EQ(tie(a, 1), 0);
  ASSERT_EQ(tie(b, 2), 0);
  ws.host<int16_t>(th::attnswitch) = 1;
  interrupt_after = 5;
  ChildHold child(b, 20000);
  const int32_t ties[] = {1, 2};
  EXPECT_EQ(comp_hold(ties, nullptr, 2), 120);
  const ComponentFiles& t = get_task_component_files();
  EXPECT_FALSE(t.slots[size_t(find_comp_tie(1, t))].held);
  EXPECT_FALSE(t.any_hold);
}

TEST_F(TieTable, HoldChecksEveryItemFirst) {
  const std::string a = made("a");
  ASSERT_EQ(tie(a, 1, true, 5), 0);
  const int32_t ties[] = {1, 3};
  EXPECT_EQ(comp_hold(ties + 1, nullptr, 1), 40);
  EXPECT_EQ(comp_hold(ties, nullptr, 2), 84);  // no passnumbers: 0 is presented
  const int32_t passes[] = {5};
  EXPECT_EQ(comp_hold(ties, passes, 1), 0);
  // A list longer than the tie table (one tie many times) is held whole.
  const std::vector<int32_t> many(120, 1), many_passes(120, 5);
  EXPECT_EQ(comp_hold(many.data(), many_passes.data(), 120), 0);
  EXPECT_EQ(comp_hold(nullptr, nullptr, 0), 0);
  EXPECT_FALSE(get_task_component_files().any_hold);
}

TEST_F(TieTable, RenamedHeldFileStaysLocked) {
  const std::string a = made("a");
  ASSERT_EQ(tie(a, 1), 0);
  const int32_t ties[] = {1};
  ASSERT_EQ(comp_hold(ties, nullptr, 1), 0);
  const IText to = name(file("renamed"));
  ASSERT_EQ(comp_rename(nullptr, 0, to.data(), uint32_t(to.size()), 1), 0);
  EXPECT_TRUE(std::filesystem::exists(file("renamed")));
  // Another open of the renamed file cannot lock it while the hold lasts.
  FileRef ref = -1;
  int err = 0;
  ASSERT_EQ(host_open_afl_write(file("renamed").c_str(), false, ref, err), 0);
  EXPECT_EQ(host_lock_afl(ref, err, 0), kHostBusy);
  comp_release_all();
  EXPECT_EQ(host_lock_afl(ref, err, 0), kHostOk);
  host_close_afl(ref, err);
  // Renaming onto an existing file fails and leaves the tie as it was.
  made("taken");
  const IText taken = name(file("taken"));
  EXPECT_EQ(comp_rename(nullptr, 0, taken.data(), uint32_t(taken.size()), 1), 68);
  EXPECT_GE(find_comp_tie(1, get_task_component_files()), 0);
  std::vector<uint8_t> buf(256);
  EXPECT_EQ(comp_read(1, 256, 0, buf.data()), 0);
}

bool never_waits(FileRef fd) { return fd >= 0 && (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// A component file is a regular file, opened so that no read of it waits:
// every file the task ties or creates, and the data-space file of the
// primitive forms, keeps a non-blocking descriptor, so that a regular file
// whose read would wait (/proc/kmsg as root with its messages drained,
// which held ⎕FTIE for good) fails at once with FILE I/O ERROR. A name that
// is not a regular file (a FIFO, whose open for reading waited for a
// writer, a socket, a device) is refused before it is opened, as "Not a
// regular file", and leaves no tie. What could wait runs in a child that
// cannot outlive a minute.
TEST_F(TieTable, OnlyARegularFileIsTiedAndNothingOfItWaits) {
  const std::string path = made("f"), shared = made("s");
  ComponentFiles& t = get_task_component_files();
  ASSERT_EQ(tie(path, 1, false), 0);
  ASSERT_EQ(tie(shared, 2, true), 0);
  const IText fresh = name(file("g"));
  ASSERT_EQ(comp_create(fresh.data(), uint32_t(fresh.size()), 3), 0);
  for (int32_t k : {1, 2, 3}) EXPECT_TRUE(never_waits(t.slots[size_t(find_comp_tie(k, t))].ref)) << k;
  std::vector<uint8_t> block(256);
  EXPECT_EQ(comp_read(1, 256, 0, block.data()), 0);
  comp_untie_all();
  ASSERT_EQ(open_afl_read(path), 0);
  EXPECT_TRUE(never_waits(t.current));
  close_afl();
  ASSERT_EQ(open_afl_write(path), 0);
  EXPECT_TRUE(never_waits(t.current));
  close_afl();

  const std::string fifo = file("pipe"), socket = file("socket");
  ASSERT_TRUE(test::make_fifo(fifo));
  ASSERT_TRUE(test::make_socket_file(socket));
  const std::string others[] = {fifo, socket, "/dev/zero"};
  const int result = test::run_bounded([&] {
    int failed = 0;
    for (const std::string& other : others) {
      ++failed;
      for (const bool shared : {false, true})
        if (tie(other, 4, shared) != 68 || latest() != "Not a regular file" || find_comp_tie(4, t) >= 0) return failed;
      if (open_afl_read(other) != kHostFailed || latest() != "Not a regular file") return failed;
      if (open_afl_write(other) != kHostFailed || latest() != "Not a regular file") return failed;
    }
    return 0;
  });
  EXPECT_EQ(result, 0) << "-1: an open waited (killed after a minute); else the name that was tied: "
                       << (result > 0 && result <= 3 ? others[result - 1] : "");
}

}  // namespace
}  // namespace zolt
