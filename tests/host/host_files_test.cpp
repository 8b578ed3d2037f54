// The host file layer: zero-filled writes, opens and locks against another
// process and another open of the same process (the waits counted on the
// task's clock), renames, listings by content, and paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "host/host_text.h"
#include "interp/workspace/task_header.h"
#include "support/tempdir.h"
#include "support/testkit.h"

namespace zolt {
namespace {

// Truncates or creates the file. The stream closes on return, so the bytes are on file before the
// next host call opens it; an empty vector leaves an empty file.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads through a plain stream and not the host layer, so a test sees what is on file and not what
// the layer reports.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The first bytes of a workspace file of this host.
const std::vector<uint8_t> kWsHead = {0x02, 0x5B, '2', '2', 0x03, 0xF3, 8, 'c', 'l', 'e', 'a', 'r'};

// A task whose sleeps and polls only count: the waits of the file layer on an
// injected clock.
class HostFileLayer : public ::testing::Test {
 protected:
  HostFileLayer() {
    // Returns the full time asked for, as if it had passed, so a retry loop runs through without
    // real waiting.
    w.task().hooks.sleep_a_while = [this](int ms) {
      slept += ms;
      return ms;
    };
    w.task().hooks.check_event_attention = [this] {
      polls++;
      return 0;
    };
  }
  std::string file(const std::string& name) { return dir.file(name); }
  std::string make(const std::string& name, const std::vector<uint8_t>& bytes = {}) {
    write_bytes(file(name), bytes);
    return file(name);
  }
  // Declared before the workspace, so it is destroyed after it.
  test::TempDir dir;
  test::Workspace w;
  // The sum since a test last set it to 0; tests clear it before each wait they measure.
  int64_t slept = 0;
  int polls = 0;
};

// A child process that opens a file (exclusively for writing, or shared and
// then locked) and holds it until the object goes.
class Holder {
 public:
  enum Mode { Exclusive, Locked };
  // Two pipes keep the processes in step: the child reports its result on ready, then blocks on
  // go. The constructor returns only after that report, so the file is already held when the test
  // goes on.
  Holder(const std::string& path, Mode mode) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      alarm(60);  // never outlive a hung test
      close(ready[0]);
      // The child must drop its own copy of the write end, or its read on go would never see end
      // of file and release() would wait until the alarm.
      close(go[1]);
      FileRef ref = -1;
      int err = 0;
      // Forked with the fixture's hooks, the child also counts its waits, in its own copy of the
      // counters; the parent's slept and polls stay as they were.
      int r = host_open_afl_write(path.c_str(), mode == Exclusive, ref, err);
      if (r == 0 && mode == Locked) r = host_lock_afl(ref, err, 0);
      const char status = char(r);
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char c;
      // Nothing is ever written to go: the read returns 0 once the parent closes its end.
      while (read(go[0], &c, 1) > 0) {
      }
      // Ends the child here, without running the rest of the test or flushing output buffers
      // copied from the parent. Its open file and lock go with it.
      _exit(0);
    }
    // With the parent's write end closed, a child that dies early gives end of file below instead
    // of a hang.
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    // Stays 99 if no report arrives, so the check for 0 fails too.
    char status = 99;
    EXPECT_EQ(read(ready[0], &status, 1), 1);
    close(ready[0]);
    EXPECT_EQ(status, 0) << "the child could not take the file";
  }
  ~Holder() { release(); }
  // Closing go_ lets the child go, and waitpid returns only when it has exited, so the file is
  // free afterwards. The reset of pid_ makes a second call, such as the destructor's, do nothing.
  void release() {
    if (pid_ <= 0) return;
    close(go_);
    int st = 0;
    waitpid(pid_, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

TEST_F(HostFileLayer, WriteAndRead) {
  const std::string path = file("comp");
  int err = 0;
  ASSERT_EQ(host_create_afl(path.c_str(), err), kHostOk);
  EXPECT_EQ(host_create_afl(path.c_str(), err), kHostFailed);  // it exists
  FileRef ref = -1;
  ASSERT_EQ(host_open_afl_write(path.c_str(), true, ref, err), kHostOk);
  EXPECT_EQ(host_write_afl(3, 0, "abc", ref, err), kHostOk);
  // 1000 bytes past the end: the gap is zeros.
  EXPECT_EQ(host_write_afl(3, 1003, "xyz", ref, err), kHostOk);
  EXPECT_EQ(host_physical_size(ref, err), 1006);
  // Filled with a nonzero byte, so zeros found in the gap (offsets 3 to 1002) must come from the
  // read.
  std::vector<uint8_t> back(1006, 0xEE);
  EXPECT_EQ(host_read_afl(1006, 0, back.data(), ref, err), kHostOk);
  EXPECT_EQ(std::memcmp(back.data(), "abc", 3), 0);
  EXPECT_EQ(std::memcmp(back.data() + 1003, "xyz", 3), 0);
  for (size_t i = 3; i < 1003; i++) ASSERT_EQ(back[i], 0) << i;
  // A write inside the file changes only its bytes.
  EXPECT_EQ(host_write_afl(2, 1, "QQ", ref, err), kHostOk);
  EXPECT_EQ(host_physical_size(ref, err), 1006);
  // A read past the end fails with the end-of-file code.
  EXPECT_EQ(host_read_afl(10, 1000, back.data(), ref, err), kHostFailed);
  // Only 6 of the 10 bytes asked for from offset 1000 exist in a file of 1006.
  EXPECT_EQ(err, kErrEof);
  EXPECT_EQ(host_close_afl(ref, err), kHostOk);
  EXPECT_EQ(ref, -1);
  const std::vector<uint8_t> bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 1006u);
  EXPECT_EQ(std::memcmp(bytes.data(), "aQQ", 3), 0);
}

TEST_F(HostFileLayer, MissingFileAtOnce) {
  FileRef ref = -1;
  int err = 0;
  const std::string path = file("none");
  EXPECT_EQ(host_open_afl_read(path.c_str(), ref, err), kHostNotFound);
  EXPECT_EQ(host_open_afl_write(path.c_str(), false, ref, err), kHostNotFound);
  EXPECT_EQ(host_open_afl_write(path.c_str(), true, ref, err), kHostNotFound);
  // A missing file is final: none of the three opens waits for it, unlike a busy one.
  EXPECT_EQ(slept, 0);
  EXPECT_EQ(host_error_text(err), "No such file or directory");
  EXPECT_EQ(host_erase_afl(path.c_str(), err), kHostFailed);
}

TEST_F(HostFileLayer, ExclusiveOpenByAnotherProcess) {
  const std::string path = make("comp", {1, 2, 3});
  FileRef ref = -1;
  int err = 0;
  {
    Holder child(path, Holder::Exclusive);
    // Busy after 20 tries, 30 ticks apart, polling all the while.
    EXPECT_EQ(host_open_afl_write(path.c_str(), false, ref, err), kHostBusy);
    // The waits lie between tries: 20 tries make 19 waits.
    EXPECT_EQ(slept, (kOpenTries - 1) * kOpenWaitMs);
    EXPECT_GT(polls, kOpenTries - 1);
    slept = 0;
    EXPECT_EQ(host_open_afl_write(path.c_str(), true, ref, err), kHostBusy);
    // Reading is not denied.
    ASSERT_EQ(host_open_afl_read(path.c_str(), ref, err), kHostOk);
    host_close_afl(ref, err);
  }
  // The child has exited at the end of the block, so the first try succeeds.
  slept = 0;
  ASSERT_EQ(host_open_afl_write(path.c_str(), true, ref, err), kHostOk);
  EXPECT_EQ(slept, 0);
  host_close_afl(ref, err);
}

TEST_F(HostFileLayer, LockTriesAgainstAnotherProcess) {
  const std::string path = make("comp", {1, 2, 3});
  FileRef ref = -1;
  int err = 0;
  // Opened shared before the child starts: an open alone does not keep another process from
  // locking.
  ASSERT_EQ(host_open_afl_write(path.c_str(), false, ref, err), kHostOk);
  {
    Holder child(path, Holder::Locked);
    // A count of 0 or less tries once without waiting; a positive n waits n + 1 times, so 2 gives
    // 3 waits and 5 gives 6.
    struct Case {
      int n;
      int result;
      int64_t slept;
    } cases[] = {{-1, kHostBusy, 0}, {0, kHostBusy, 0}, {2, kHostBusy, 3 * kLockWaitMs}, {5, kHostBusy, 6 * kLockWaitMs}};
    for (const Case& c : cases) {
      slept = 0;
      EXPECT_EQ(host_lock_afl(ref, err, c.n), c.result) << c.n;
      EXPECT_EQ(slept, c.slept) << c.n;
    }
  }
  slept = 0;
  EXPECT_EQ(host_lock_afl(ref, err, 2), kHostOk);
  EXPECT_EQ(slept, 0);
  EXPECT_EQ(host_unlock_afl(ref, err), kHostOk);
  host_close_afl(ref, err);
}

// Locks must belong to the open and not to the process: with classic POSIX record locks, a and b
// would not exclude each other here.
TEST_F(HostFileLayer, TwoOpensOfOneProcessExcludeEachOther) {
  const std::string path = make("comp", {1});
  FileRef a = -1, b = -1, r1 = -1, r2 = -1;
  int err = 0;
  ASSERT_EQ(host_open_afl_write(path.c_str(), false, a, err), kHostOk);
  ASSERT_EQ(host_open_afl_write(path.c_str(), false, b, err), kHostOk);  // shared writers
  FileRef x = -1;
  EXPECT_EQ(host_open_afl_write(path.c_str(), true, x, err), kHostBusy);  // not while others write
  slept = 0;
  EXPECT_EQ(host_lock_afl(a, err, 0), kHostOk);
  EXPECT_EQ(host_lock_afl(b, err, 1), kHostBusy);
  EXPECT_EQ(slept, 2 * kLockWaitMs);
  host_unlock_afl(a, err);
  EXPECT_EQ(host_lock_afl(b, err, 0), kHostOk);
  // Readers share their lock with each other, not with a writer.
  ASSERT_EQ(host_open_afl_read(path.c_str(), r1, err), kHostOk);
  ASSERT_EQ(host_open_afl_read(path.c_str(), r2, err), kHostOk);
  // Busy because b still holds the lock as a writer.
  EXPECT_EQ(host_lock_afl(r1, err, 0), kHostBusy);
  host_unlock_afl(b, err);
  EXPECT_EQ(host_lock_afl(r1, err, 0), kHostOk);
  EXPECT_EQ(host_lock_afl(r2, err, 0), kHostOk);
  EXPECT_EQ(host_lock_afl(a, err, 0), kHostBusy);
  // Closing a file releases its locks.
  for (FileRef* f : {&a, &b, &r1, &r2}) host_close_afl(*f, err);
  // Works only because a and b, the shared writers, are closed; the same open was busy above.
  ASSERT_EQ(host_open_afl_write(path.c_str(), true, x, err), kHostOk);
  EXPECT_EQ(host_lock_afl(x, err, 0), kHostOk);
  host_close_afl(x, err);
}

TEST_F(HostFileLayer, RenameAndErase) {
  std::filesystem::create_directory(file("sub"));
  const std::string a = make("a", {1}), b = make("b", {2});
  int err = 0;
  EXPECT_EQ(host_rename_afl(a.c_str(), file("sub/a").c_str(), err), kHostFailed);
  EXPECT_EQ(err, kErrIo);
  EXPECT_EQ(host_error_text(err), "I/O error");
  // Never over another file.
  EXPECT_EQ(host_rename_afl(a.c_str(), b.c_str(), err), kHostFailed);
  EXPECT_EQ(file_bytes(b), std::vector<uint8_t>{2});
  EXPECT_EQ(host_rename_afl(file("none").c_str(), file("c").c_str(), err), kHostFailed);
  // Succeeds because the refused renames above left the source in place.
  EXPECT_EQ(host_rename_afl(a.c_str(), file("c").c_str(), err), kHostOk);
  EXPECT_EQ(file_bytes(file("c")), std::vector<uint8_t>{1});
  EXPECT_EQ(host_erase_afl(file("c").c_str(), err), kHostOk);
  EXPECT_FALSE(std::filesystem::exists(file("c")));
}

TEST_F(HostFileLayer, WorkspaceListingByContent) {
  for (const char* n : {"beta", "Alpha", "alp", "Also"}) make(n, kWsHead);
  make("notws", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  std::vector<uint8_t> refused = kWsHead;
  // One changed byte is enough to refuse the file. Its name starts with A, as the folder's does,
  // so either would show in the U'A' listing if accepted.
  refused[6] = 12;
  make("Abad", refused);
  std::filesystem::create_directory(file("Afolder"));
  // Each call opens the folder anew, since the entries are handed out one at a time until a length
  // of 0. A first character of 0 lists all workspaces, capitals before small letters.
  auto list = [&](char32_t first) {
    std::string out;
    EXPECT_EQ(host_opendir(dir.path().c_str()), 0);
    char buf[256];
    while (int n = host_get_next_ws(buf, first)) out += std::string(buf, size_t(n)) + ",";
    host_closedir();
    return out;
  };
  EXPECT_EQ(list(0), "Alpha,Also,alp,beta,");
  EXPECT_EQ(list(U'A'), "Alpha,Also,");  // the first character exactly as typed
  EXPECT_EQ(list(U'a'), "alp,");
  EXPECT_EQ(host_opendir(file("none").c_str()), 1);
}

// With components set, a file counts by its extension in either case or by its leading bytes, as
// "tagged" does; folders and a bare ".aqf" do not. Without it everything is listed. Stripping
// shortens plain.txt too, but leaves folder names and ".aqf" whole.
TEST_F(HostFileLayer, LibraryListing) {
  make("x.aqf");
  make("Y.AQF");
  make(".aqf");
  make("plain.txt");
  make("tagged", {'M', 'D', 'I', 'R', 0, 0, 0, 1});
  std::filesystem::create_directory(file("folder.aqf"));
  auto list = [&](bool components, bool strip) {
    std::string out;
    // Starts at -1, so the 0 checked below must have been set by the call.
    int err = -1;
    EXPECT_EQ(host_open_lib(dir.path().c_str(), components, &err), 0);
    EXPECT_EQ(err, 0);
    char buf[256];
    while (int n = host_get_next_lib_entry(buf, strip)) out += std::string(buf, size_t(n)) + ",";
    host_close_lib();
    return out;
  };
  EXPECT_EQ(list(true, false), "Y.AQF,tagged,x.aqf,");
  EXPECT_EQ(list(true, true), "Y,tagged,x,");
  EXPECT_EQ(list(false, false), ".aqf,Y.AQF,folder.aqf,plain.txt,tagged,x.aqf,");
  EXPECT_EQ(list(false, true), ".aqf,Y,folder.aqf,plain,tagged,x,");
}

TEST_F(HostFileLayer, Paths) {
  EXPECT_EQ(host_process_filename("/lib/:name", 0), "/lib/name");
  EXPECT_EQ(host_process_filename("/lib/name", 1), "/lib/name");
  // The compatibility switch: a library folder typed without its final "/"
  // gives a name without a separator.
  const std::string row = dir.path() + "/lib";
  IText internal = internal_from_utf8(row);
  // The row is blanked to its full length first, so nothing of an earlier entry trails the shorter
  // path; the path must fit in one row.
  std::memset(w.ws().host_p(th::libtable) + 2 * th::kLibRowLen, ' ', th::kLibRowLen);
  std::memcpy(w.ws().host_p(th::libtable) + 2 * th::kLibRowLen, internal.data(), internal.size());
  std::string spec;
  // No such file exists, yet spec is still filled in.
  EXPECT_EQ(make_afl_spec(row + "/f", spec), ENOENT);
  EXPECT_EQ(spec, row + "/f");
  gReproduceQuadMountBug = 1;
  make_afl_spec(row + "/f", spec);
  EXPECT_EQ(spec, row + "f");
  // The switch is global and outlives the fixture, so it must be put back for later tests.
  gReproduceQuadMountBug = 0;
}

}  // namespace
}  // namespace zolt
