// Files written as a user does it, where the machine says no (a limit on a
// file's size, a full file system) and where a file may not be written (one
// made read-only, another user's): a native write that fails leaves every
// byte of the file; no road writes over what the save roads protect; and
// the transfer file a server writes at its client is replaced as a local
// )OUT replaces it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/falloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/other_users.h"
#include "support/small_tmpfs.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A session's text after its banner (three lines), with the folder shown
// as "~".
std::string body(const std::string& out, const std::string& folder) {
  size_t at = 0;
  for (int i = 0; i < 3 && at != std::string::npos; ++i) at = out.find('\n', at) + 1;
  std::string text = out.substr(at);
  for (size_t p; (p = text.find(folder)) != std::string::npos;) text.replace(p, folder.size(), "~");
  return text;
}

// The ways the machine says no, each made in the session's own process: a
// limit on the size of its files of 1 MB, and a file system of 64 KB of
// its own over the folder (which then starts empty).
struct Refusal {
  const char* how;
  bool small_disk;
  const char* message;
};
const Refusal kRefusals[] = {{"a file-size limit", false, "File too large"},
                             {"a small file system", true, "No space left on device"}};

// A program's options under the refusal, its files in `folder`.
Term::Options refused(const Refusal& no, const std::string& folder, Term::Options o = {}) {
  o.env.emplace_back("XDG_DOCUMENTS_DIR", folder);
  o.cwd = folder;
  if (no.small_disk)
    o.in_child = [folder] {
      // Its working folder is the new file system.
      if (!mount_small_tmpfs(folder, 64 << 10) || ::chdir(folder.c_str()) != 0) ::_exit(99);
    };
  else
    o.file_limit = 1 << 20;
  return o;
}

// ⎕NREPLACE of 2,000,000 characters over "abcdefgh" under `ulimit -f 1024`
// answered FILE I/O ERROR and kept the file's length, but its eight bytes
// read back "ZZZZZZZZ". Each failed write (UTF-8 text, bytes, appended)
// leaves every byte as it was, the session goes on, and the tie writes
// again.
TEST(FailedWrites, ANativeWriteThatFailsLeavesTheFileAsItWas) {
  for (const Refusal& no : kRefusals) {
    SCOPED_TRACE(no.how);
    TempDir dir;
    Term t(refused(no, dir.path()));
    t.type("'F' ⎕NCREATE 1\n'abcdefgh' ⎕NAPPEND 1 4\n(2000000⍴'Z') ⎕NREPLACE 1 0 4\n⎕NSIZE 1\n⎕NREAD 1 4 8 0\n"
           "(2000000⍴'Z') ⎕NREPLACE 1 0\n(2000000⍴'Z') ⎕NAPPEND 1\n⎕NREAD 1 4 ¯1 0\n'XY' ⎕NREPLACE 1 0 4\n"
           "⎕NREAD 1 4 ¯1 0\n)OFF\n");
    const int status = t.finish();
    if (status == 99) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(status, 0) << t.output;
    const std::string failed = "~/F: " + std::string(no.message) + "\nFILE I/O ERROR\n";
    EXPECT_EQ(body(t.output, dir.path()),
              "CLEAR WS\n      'F' ⎕NCREATE 1\n      'abcdefgh' ⎕NAPPEND 1 4\n      (2000000⍴'Z') ⎕NREPLACE 1 0 4\n" +
                  failed + "      (2000000⍴'Z')⎕NREPLACE 1 0 4\n      ^\n      ⎕NSIZE 1\n8\n      ⎕NREAD 1 4 8 0\n"
                  "abcdefgh\n      (2000000⍴'Z') ⎕NREPLACE 1 0\n" +
                  failed + "      (2000000⍴'Z')⎕NREPLACE 1 0\n      ^\n      (2000000⍴'Z') ⎕NAPPEND 1\n" + failed +
                  "      (2000000⍴'Z')⎕NAPPEND 1\n      ^\n      ⎕NREAD 1 4 ¯1 0\nabcdefgh\n"
                  "      'XY' ⎕NREPLACE 1 0 4\n      ⎕NREAD 1 4 ¯1 0\nXYcdefgh\n      )OFF\n");
  }
}

// The options of a session through the server at `port`, or of a local one
// (no port), that runs host commands.
Term::Options session(const std::string& port, Term::Options o = {}) {
  if (!port.empty()) o.args.insert(o.args.end(), {"-host", "127.0.0.1", "-port", port});
  // Host commands run at the client only with its consent.
  o.args.insert(o.args.end(), {"-xrm", "*host_commands: True"});
  return o;
}

// A file-size limit of 600,000 bytes for the process that runs it (its hard
// limit as it was).
void limit_files_to_600000() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 600'000;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A native write inside a file longer than the file-size limit (1,000,000
// bytes under 600,000) wrote up to the limit and then failed ("File too
// large"): 199,236 bytes changed, with ⎕NREPLACE, ⎕NWRITE where the tie
// stands and integers alike, and the same through zolt-server. The write is
// refused whole: the session says what it said, locally and over the link,
// and no byte changes; a write that ends at the limit is made.
TEST(FailedWrites, AWritePastTheSizeLimitInsideALongerFileChangesNoByte) {
  std::string old(1'000'000, ' ');
  for (size_t i = 0; i < old.size(); ++i) old[i] = char('a' + i % 26);
  std::string shown[2];
  for (int remote = 0; remote < 2; ++remote) {
    SCOPED_TRACE(remote ? "through zolt-server" : "locally");
    // The server's files meet the limit; the client's are its own.
    std::unique_ptr<ServerChild> server;
    if (remote) {
      server = std::make_unique<ServerChild>("2048", limit_files_to_600000);
      ASSERT_FALSE(server->port().empty()) << "the server did not start";
    }
    TempDir local;
    const std::string folder = remote ? server->docs().path() : local.path();
    std::ofstream(folder + "/F", std::ios::binary) << old;
    Term::Options o = session(remote ? server->port() : "");
    o.env.emplace_back("XDG_DOCUMENTS_DIR", folder);
    if (!remote) o.file_limit = 600'000;
    Term t(o);
    t.type("'F' ⎕NTIE 1\n(300000⍴'Z') ⎕NREPLACE 1 400000\nX←⎕NREAD 1 82 10 399990\n(300000⍴'Z') ⎕NWRITE 1\n"
           "(75000⍴⍳9) ⎕NWRITE 1 0\n(75000⍴⍳9) ⎕NREPLACE 1 400000 0\n⎕NSIZE 1\n'XY' ⎕NREPLACE 1 599998 4\n"
           "⎕NREAD 1 4 10 599990\n)OFF\n");
    EXPECT_EQ(t.finish(120), 0) << t.output;
    shown[remote] = body(t.output, folder);
    std::ifstream in(folder + "/F", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old.substr(0, 599'998) + "XY" + old.substr(600'000));
  }
  const std::string failed = "~/F: File too large\nFILE I/O ERROR\n";
  EXPECT_EQ(shown[0], "CLEAR WS\n      'F' ⎕NTIE 1\n      (300000⍴'Z') ⎕NREPLACE 1 400000\n" + failed +
                          "      (300000⍴'Z')⎕NREPLACE 1 400000\n      ^\n      X←⎕NREAD 1 82 10 399990\n"
                          "      (300000⍴'Z') ⎕NWRITE 1\n" + failed +
                          "      (300000⍴'Z')⎕NWRITE 1\n      ^\n      (75000⍴⍳9) ⎕NWRITE 1 0\n" + failed +
                          "      (75000⍴⍳9)⎕NWRITE 1 0\n      ^\n      (75000⍴⍳9) ⎕NREPLACE 1 400000 0\n" + failed +
                          "      (75000⍴⍳9)⎕NREPLACE 1 400000 0\n      ^\n      ⎕NSIZE 1\n1000000\n"
                          "      'XY' ⎕NREPLACE 1 599998 4\n      ⎕NREAD 1 4 10 599990\n" + old.substr(599'990, 8) +
                          "XY\n      )OFF\n");
  EXPECT_EQ(shown[1], shown[0]);
}

// A file with a hole and blocks preallocated past its end (fallocate -n),
// which its block count showed as without holes, on a full file system:
// a native write into the hole wrote until the room ran out (48,160 bytes
// changed). The file's holes are asked of the file: the failed write
// leaves every byte, with ⎕NREPLACE and ⎕NWRITE where the tie stands,
// locally and through zolt-server, and the tie writes again.
TEST(FailedWrites, AWriteIntoAHoleHiddenByPreallocatedBlocksChangesNoByte) {
  std::string shown[2];
  for (int remote = 0; remote < 2; ++remote) {
    SCOPED_TRACE(remote ? "through zolt-server" : "locally");
    // In the process that writes: a file system of 64 KB over the folder,
    // and on it "abcdefgh", a hole to 48 KB, "end", and 44 KB preallocated
    // past the end: 13 of its 16 blocks.
    TempDir folder;
    const std::string path = folder.file("F");
    const auto full_with_holed_file = [folder = folder.path(), path] {
      if (!mount_small_tmpfs(folder, 64 << 10)) ::_exit(99);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0 || ::pwrite(fd, "abcdefgh", 8, 0) != 8 || ::pwrite(fd, "end", 3, 48 << 10) != 3 ||
          ::fallocate(fd, FALLOC_FL_KEEP_SIZE, (48 << 10) + 3, 44 << 10) != 0)
        ::_exit(98);
      ::close(fd);
    };
    std::unique_ptr<ServerChild> server;
    if (remote) {
      server = std::make_unique<ServerChild>("2048", full_with_holed_file);
      if (server->port().empty()) GTEST_SKIP() << "no small file system can be mounted here: " << server->output();
    }
    Term::Options o = session(remote ? server->port() : "");
    if (!remote) o.in_child = full_with_holed_file;
    Term t(o);
    t.type("'" + path + "' ⎕NTIE 1\nOLD←⎕NREAD 1 82 ¯1 0\n(30000⍴'Z') ⎕NREPLACE 1 10\nOLD≡⎕NREAD 1 82 ¯1 0\n"
           "X←⎕NREAD 1 82 10 0\n(30000⍴'Z') ⎕NWRITE 1\nOLD≡⎕NREAD 1 82 ¯1 0\n'XY' ⎕NREPLACE 1 0 4\n"
           "(2↓OLD)≡2↓⎕NREAD 1 82 ¯1 0\n⎕NREAD 1 4 8 0\n)OFF\n");
    const int status = t.finish(120);
    if (status == 99) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(status, 0) << t.output;
    shown[remote] = body(t.output, folder.path());
  }
  const std::string failed = "~/F: No space left on device\nFILE I/O ERROR\n";
  EXPECT_EQ(shown[0], "CLEAR WS\n      '~/F' ⎕NTIE 1\n      OLD←⎕NREAD 1 82 ¯1 0\n      (30000⍴'Z') ⎕NREPLACE 1 10\n" + failed +
                          "      (30000⍴'Z')⎕NREPLACE 1 10\n      ^\n      OLD≡⎕NREAD 1 82 ¯1 0\n1\n"
                          "      X←⎕NREAD 1 82 10 0\n      (30000⍴'Z') ⎕NWRITE 1\n" + failed +
                          "      (30000⍴'Z')⎕NWRITE 1\n      ^\n      OLD≡⎕NREAD 1 82 ¯1 0\n1\n"
                          "      'XY' ⎕NREPLACE 1 0 4\n      (2↓OLD)≡2↓⎕NREAD 1 82 ¯1 0\n1\n"
                          "      ⎕NREAD 1 4 8 0\nXYcdefgh\n      )OFF\n");
  EXPECT_EQ(shown[1], shown[0]);
}

// Another user, in a folder open to all (no sticky bit), renamed a file of
// their own over root's with ⎕NRENAME, which took the place of whatever
// had the name. The rename is refused ("File exists", as ⎕FRENAME refuses
// one), as are the ties and ⎕NCREATE that would write root's file, and
// root's file keeps its bytes; the user's own file stays theirs to write.
TEST(ReadOnlyFiles, AnotherUsersFileIsNeitherRenamedOverNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs a session as another user: needs root";
  if (const std::string closed = zolt::test::folder_closed_to_others(ZOLT_TERM); !closed.empty())
    GTEST_SKIP() << closed << " cannot be passed by other users, who run the session";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string roots = dir.file("root.txt");
  std::ofstream(roots) << "root's";
  ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534;
  const std::string config = dir.file("config");
  std::filesystem::create_directory(config);
  ASSERT_EQ(::chown(config.c_str(), nobody, nogroup), 0);
  Term::Options o;
  o.config = config;
  o.cwd = dir.path();
  o.env = {{"XDG_DOCUMENTS_DIR", dir.path()}, {"HOME", dir.path()}};
  o.in_child = [] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nogroup, nogroup, nogroup) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
      ::_exit(98);
  };
  Term t(o);
  t.type("'mine.txt' ⎕NCREATE 1\n'mine' ⎕NAPPEND 1 4\n'root.txt' ⎕NRENAME 1\n'root.txt' ⎕NTIE 2 2\n"
         "'root.txt' ⎕NCREATE 2\n'!' ⎕NAPPEND 1 4\n⎕NREAD 1 4 ¯1 0\n)OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(body(t.output, dir.path()),
            "CLEAR WS\n      'mine.txt' ⎕NCREATE 1\n      'mine' ⎕NAPPEND 1 4\n      'root.txt' ⎕NRENAME 1\n"
            "~/mine.txt → ~/root.txt: File exists\nFILE I/O ERROR\n      'root.txt' ⎕NRENAME 1\n      ^\n"
            "      'root.txt' ⎕NTIE 2 2\n~/root.txt: Permission denied\nFILE I/O ERROR\n      'root.txt' ⎕NTIE 2 2\n"
            "      ^\n      'root.txt' ⎕NCREATE 2\n~/root.txt: Permission denied\nFILE I/O ERROR\n"
            "      'root.txt' ⎕NCREATE 2\n      ^\n      '!' ⎕NAPPEND 1 4\n      ⎕NREAD 1 4 ¯1 0\nmine!\n      )OFF\n");
  EXPECT_EQ(bytes_of(roots), "root's");
  struct stat st {};
  ASSERT_EQ(::stat(roots.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(bytes_of(dir.file("mine.txt")), "mine!");
}

class RemoteTransferFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(server_.port().empty()) << "the server did not start"; }
  // A workspace that holds the 200,000 numbers written.
  ServerChild server_{"65536"};
};

// Over the link the client wrote )OUT's transfer file in place: under a
// file-size limit or on a full disk the old file became a fragment. The
// client writes it as a replacement, as a local )OUT does: the session
// says what a local one says, and the old file stays, alone in its folder.
TEST_F(RemoteTransferFile, AFailedOutLeavesTheOldFileAsALocalOneDoes) {
  for (const Refusal& no : kRefusals) {
    SCOPED_TRACE(no.how);
    std::string shown[2];
    for (int remote = 0; remote < 2; ++remote) {
      TempDir docs;
      Term t(refused(no, docs.path(), session(remote ? server_.port() : "")));
      t.type("X←⍳10\n)OUT T X\nX←0.001×?200000⍴1000000000\n)OUT T X\n)ERASE X\n)IN T\nX\n⎕HOST 'ls -A'\n)OFF\n");
      const int status = t.finish(120);
      if (status == 99) GTEST_SKIP() << "no small file system can be mounted here";
      EXPECT_EQ(status, 0) << t.output;
      shown[remote] = body(t.output, docs.path());
    }
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_NE(shown[1].find("      )OUT T X\n~/T.atf\nIO ERROR> " + std::string(no.message) + "\n"), std::string::npos)
        << shown[1];
    EXPECT_NE(shown[1].find("      X\n1 2 3 4 5 6 7 8 9 10\n      ⎕HOST 'ls -A'\nT.atf\n      )OFF\n"), std::string::npos)
        << shown[1];
  }
}

// A transfer file made read-only was written over through the link with
// no message, and one with the setuid bit kept it. The first is refused
// as a local )OUT refuses it, the file as it was; the second is written
// without the bit, as a local )OUT writes it.
TEST_F(RemoteTransferFile, AReadOnlyOrSetuidFileIsTreatedAsALocalOutTreatsIt) {
  std::string shown[2], written[2];
  mode_t modes[2] = {};
  for (int remote = 0; remote < 2; ++remote) {
    TempDir docs;
    std::ofstream(docs.file("RO.atf")) << "keep me";
    ASSERT_EQ(::chmod(docs.file("RO.atf").c_str(), 0444), 0);
    std::ofstream(docs.file("SU.atf")) << "old";
    ASSERT_EQ(::chmod(docs.file("SU.atf").c_str(), 04755), 0);
    Term::Options o = session(remote ? server_.port() : "");
    o.env.emplace_back("XDG_DOCUMENTS_DIR", docs.path());
    Term t(o);
    t.type("X←'new'\n)OUT RO X\n)OUT SU X\n)OFF\n");
    EXPECT_EQ(t.finish(60), 0) << t.output;
    shown[remote] = body(t.output, docs.path());
    EXPECT_EQ(bytes_of(docs.file("RO.atf")), "keep me");
    EXPECT_EQ(mode_of(docs.file("RO.atf")), 0444u);
    written[remote] = bytes_of(docs.file("SU.atf"));
    modes[remote] = mode_of(docs.file("SU.atf"));
    EXPECT_EQ(names_in(docs.path()), (std::vector<std::string>{"RO.atf", "SU.atf"}));
  }
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_NE(shown[1].find("      )OUT RO X\n~/RO.atf\nIO ERROR> Permission denied\n      )OUT SU X\n      )OFF\n"),
            std::string::npos)
      << shown[1];
  EXPECT_EQ(written[1], written[0]);
  EXPECT_NE(written[1].find("new"), std::string::npos);
  EXPECT_EQ(modes[1], 0755u);
  EXPECT_EQ(modes[0], 0755u);
}

}  // namespace
}  // namespace zolt::test
