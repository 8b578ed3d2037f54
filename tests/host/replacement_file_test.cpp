// Replacing files: a process killed while it writes a replacement (a
// preference save, a workspace) leaves nothing behind, whether the data go
// into an unnamed file or, where there are none, into a hidden named one,
// whose leftovers the next save of the same file removes once they are a
// minute old; and complete replacements keep permissions, owner and group,
// and contents. What is not a regular file (a FIFO, a socket, a device,
// named or through a link) is never replaced, nor is a file made read-only
// or one the process may not write, even when it takes the name in the
// last moment.
#include "host/replacement_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/host_files.h"
#include "host/host_utils.h"
#include "host/ws_files.h"
#include "support/bounded_child.h"
#include "support/special_files.h"
#include "support/tempdir.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_plain(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs `work` in a child process and answers the signal that ended it (0
// when it exited).
template <class F>
int killed_by(F work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A replace_file whose writer is killed part way, with unnamed files or not.
int kill_while_replacing(const std::string& path, bool unnamed) {
  return killed_by([&] {
    ReplacementFile::UseUnnamedFiles(unnamed);
    replace_file(path, [](std::FILE* out) {
      const std::string half(1 << 20, 'n');
      std::fwrite(half.data(), 1, half.size(), out);
      std::fflush(out);
      ::raise(SIGKILL);
      return true;
    });
  });
}

// A hidden temporary of `path` of our own, as a kill would leave it.
std::string own_temporary(const std::string& path) {
  std::string temp;
  const int fd = create_replacement_file(path, temp);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "half", 4), 4);
  ::close(fd);
  return temp;
}

// Whether the folder's file system keeps the mark of our own temporaries.
bool marks_kept(const std::string& folder) {
  const std::string probe = own_temporary(folder + "/probe");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool kept = is_own_temporary(dir, fs::path(probe).filename().c_str());
  ::close(dir);
  ::unlink(probe.c_str());
  return kept;
}

class Replacement : public ::testing::Test {
 protected:
  void TearDown() override {
    ReplacementFile::UseUnnamedFiles(true);
    ReplacementFile::UseExchange(true);
  }
  test::TempDir dir;
};

// The roads a replacement takes: an unnamed file or a hidden named one,
// its last step an exchange of names or (where the file system has none)
// a look and a rename; and a server's client, whose hidden temporary is
// made, written and named in three requests.
enum class Road { kUnnamed, kNamed, kNoExchange, kClient };
constexpr Road kRoads[] = {Road::kUnnamed, Road::kNamed, Road::kNoExchange, Road::kClient};

const char* road_name(Road r) {
  switch (r) {
    case Road::kUnnamed: return "unnamed";
    case Road::kNamed: return "named";
    case Road::kNoExchange: return "no exchange";
    case Road::kClient: return "client";
  }
  return "";
}

// Replaces `path` with `text` on a road; `before_commit` runs when the
// replacement is written, before its last step. False with errno set.
bool replace_on(Road road, const std::string& path, const std::string& text,
                const std::function<void()>& before_commit = [] {}) {
  ReplacementFile::UseUnnamedFiles(road == Road::kUnnamed);
  ReplacementFile::UseExchange(road != Road::kNoExchange);
  if (road == Road::kClient) {
    std::string temp;
    const int fd = create_replacement_file(path, temp);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    before_commit();
    return written && commit_replacement_file(temp, path);
  }
  ReplacementFile r;
  if (!r.Open(path, replacement_mode(path, kNewFileMode))) return false;
  if (::write(r.fd(), text.data(), text.size()) != ssize_t(text.size())) return false;
  before_commit();
  return r.Commit();
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(Replacement, AKillWhileAFileIsWrittenLeavesNothingBehind) {
  const std::string path = dir.file("ZOLT Preferences");
  write_plain(path, "*debug: True\n");
  EXPECT_EQ(kill_while_replacing(path, true), SIGKILL);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ZOLT Preferences"});
  EXPECT_EQ(contents(path), "*debug: True\n");
  // A workspace: its writer killed part way by the file size limit.
  const std::string ws = dir.file("W.aws");
  const std::vector<uint8_t> old(100, 1), big(1 << 20, 2);
  ASSERT_EQ(write_ws(ws, uint32_t(old.size()), old.data()), 0);
  EXPECT_EQ(killed_by([&] {
              ::signal(SIGXFSZ, SIG_DFL);
              rlimit small{};
              ::getrlimit(RLIMIT_FSIZE, &small);
              small.rlim_cur = 64 * 1024;
              ::setrlimit(RLIMIT_FSIZE, &small);
              write_ws(ws, uint32_t(big.size()), big.data());
            }),
            SIGXFSZ);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"W.aws", "ZOLT Preferences"}));
  EXPECT_EQ(contents(ws), std::string(100, '\1'));
}

TEST_F(Replacement, WithoutUnnamedFilesTheNextSaveRemovesTemporariesAMinuteOld) {
  if (!marks_kept(dir.path())) GTEST_SKIP() << "no extended attributes here: nothing is swept";
  const std::string path = dir.file("P");
  write_plain(path, "old");
  // Killed twice while writing: two hidden temporaries of P are left.
  EXPECT_EQ(kill_while_replacing(path, false), SIGKILL);
  EXPECT_EQ(kill_while_replacing(path, false), SIGKILL);
  std::vector<std::string> left = names_in(dir.path());
  ASSERT_EQ(left.size(), 3u);
  for (const std::string& n : {left[0], left[1]}) {
    EXPECT_TRUE(n.starts_with(".P.tmp-")) << n;
    EXPECT_TRUE(is_replacement_name(n)) << n;
  }
  // One of them is older than a minute; another file's old temporary and a
  // file that only looks like one are not P's.
  const std::string stale = dir.file(left[0]), fresh = dir.file(left[1]);
  const std::string other = dir.file(".Q.tmp-abcdef"), lookalike = dir.file(".P.tmp-abcdefg");
  write_plain(other, "q");
  write_plain(lookalike, "x");
  const timespec old_times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const std::string& p : {stale, other, lookalike}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  ReplacementFile::UseUnnamedFiles(false);
  ASSERT_TRUE(replace_file(path, [](std::FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(contents(path), "new");
  const std::vector<std::string> now = names_in(dir.path());
  EXPECT_EQ(std::count(now.begin(), now.end(), fs::path(stale).filename().string()), 0);
  for (const std::string& kept : {fresh, other, lookalike})
    EXPECT_EQ(std::count(now.begin(), now.end(), fs::path(kept).filename().string()), 1) << kept;
  EXPECT_EQ(now.size(), 4u);
}

TEST_F(Replacement, WithUnnamedFilesTooTheNextSaveRemovesTemporariesAMinuteOld) {
  // A kill between the naming of the complete file and its rename leaves a
  // hidden temporary on the unnamed road as well; the next save removes it
  // once it is a minute old, and keeps a fresh one (a save running now).
  if (!marks_kept(dir.path())) GTEST_SKIP() << "no extended attributes here: nothing is swept";
  const std::string path = dir.file("W.aws");
  write_plain(path, "old");
  const std::string stale = own_temporary(path), fresh = own_temporary(path);
  // Files of the same pattern that are not ours are never swept, however
  // old: one written by someone else (a file received, a user's), and one
  // that carries the mark of another file (a copy of one of ours).
  const std::string theirs = dir.file(".W.aws.tmp-Ab12Cd"), copy = dir.file(".W.aws.tmp-Ef34Gh");
  write_plain(theirs, "mine");
  write_plain(copy, "half");
  char mark[64];
  const ssize_t n = ::getxattr(stale.c_str(), "user.zolt.temporary", mark, sizeof mark);
  ASSERT_GT(n, 0);
  ASSERT_EQ(::setxattr(copy.c_str(), "user.zolt.temporary", mark, size_t(n), 0), 0);
  const timespec old_times[2] = {{std::time(nullptr) - 120, 0}, {std::time(nullptr) - 120, 0}};
  for (const std::string& p : {stale, theirs, copy}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old_times, 0), 0);
  ReplacementFile::UseUnnamedFiles(true);
  ASSERT_TRUE(replace_file(path, [](std::FILE* out) { return std::fputs("new", out) >= 0; }));
  EXPECT_EQ(contents(path), "new");
  std::vector<std::string> kept{fs::path(fresh).filename().string(), ".W.aws.tmp-Ab12Cd", ".W.aws.tmp-Ef34Gh",
                                "W.aws"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(dir.path()), kept);
  EXPECT_EQ(contents(theirs), "mine");
  // The file that took W.aws's place is no temporary.
  EXPECT_LT(::getxattr(path.c_str(), "user.zolt.temporary", mark, sizeof mark), 0);
}

TEST_F(Replacement, ACompleteReplacementHasTheDataAndTheOldPermissions) {
  // A new file takes 0666 less the umask, as a workspace does (it took 0600
  // whatever the umask); one that is the user's alone, 0600.
  const mode_t mask = ::umask(022);
  for (const bool unnamed : {true, false}) {
    ReplacementFile::UseUnnamedFiles(unnamed);
    for (const mode_t umask : {mode_t(022), mode_t(077), mode_t(002)}) {
      ::umask(umask);
      const std::string fresh = dir.file("fresh");
      ASSERT_TRUE(replace_file(fresh, [](std::FILE* out) { return std::fputs("one", out) >= 0; }));
      EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0666 & ~umask)) << umask;
      fs::remove(fresh);
      ASSERT_TRUE(replace_file(fresh, [](std::FILE* out) { return std::fputs("one", out) >= 0; }, kPrivateFileMode));
      EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms(0600 & ~umask)) << umask;
      fs::remove(fresh);
    }
    ::umask(022);
    const std::string path = dir.file(unnamed ? "A" : "B");
    ASSERT_TRUE(replace_file(path, [](std::FILE* out) { return std::fputs("one", out) >= 0; }));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0644));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replace_file(path, [](std::FILE* out) { return std::fputs("two", out) >= 0; }));
    EXPECT_EQ(contents(path), "two");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    // A writer that fails: the old file stays, nothing else is left.
    EXPECT_FALSE(replace_file(path, [](std::FILE* out) {
      std::fputs("three", out);
      return false;
    }));
    EXPECT_EQ(contents(path), "two");
    // A folder that is not there: nothing made.
    EXPECT_FALSE(replace_file(dir.file("none/C"), [](std::FILE*) { return true; }));
  }
  ::umask(mask);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A", "B"}));
}

// A file saved over a symbolic link is the file the link names, written
// through it as a workspace saved or a native file tied there is: an image
// or a text saved over a link replaced the link with a file and left the
// file it named as it was. The replacement is made beside that file (here
// in another folder), with its permissions; a relative link is taken from
// its own folder, a chain to its end, a link to no file yet makes that
// file; a loop of links fails and changes nothing.
TEST_F(Replacement, AFileIsReplacedThroughASymbolicLinkWhichStays) {
  fs::create_directory(dir.file("real"));
  fs::create_directory(dir.file("links"));
  const std::string target = dir.file("real/notes.txt");
  write_plain(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  fs::create_symlink(target, dir.file("links/absolute"));
  fs::create_symlink("../real/notes.txt", dir.file("links/relative"));
  fs::create_symlink("relative", dir.file("links/chain"));
  fs::create_symlink("../real/new.txt", dir.file("links/dangling"));
  for (const bool unnamed : {true, false}) {
    ReplacementFile::UseUnnamedFiles(unnamed);
    for (const char* link : {"absolute", "relative", "chain"}) {
      const std::string text = std::string(link) + (unnamed ? " 1" : " 2");
      ASSERT_TRUE(replace_file(dir.file("links/") + link, [&](std::FILE* out) { return std::fputs(text.c_str(), out) >= 0; }))
          << link;
      EXPECT_TRUE(fs::is_symlink(dir.file("links/") + link)) << link;
      EXPECT_EQ(contents(target), text) << link;
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640)) << link;
    }
  }
  ASSERT_TRUE(replace_file(dir.file("links/dangling"), [](std::FILE* out) { return std::fputs("made", out) >= 0; }));
  EXPECT_TRUE(fs::is_symlink(dir.file("links/dangling")));
  EXPECT_EQ(contents(dir.file("real/new.txt")), "made");
  fs::create_symlink("loop-b", dir.file("links/loop-a"));
  fs::create_symlink("loop-a", dir.file("links/loop-b"));
  errno = 0;
  EXPECT_FALSE(replace_file(dir.file("links/loop-a"), [](std::FILE*) { return true; }));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(dir.file("links/loop-a")));
  // Nothing else anywhere: the replacements were renamed over the file.
  EXPECT_EQ(names_in(dir.file("real")), (std::vector<std::string>{"new.txt", "notes.txt"}));
  EXPECT_EQ(names_in(dir.file("links")),
            (std::vector<std::string>{"absolute", "chain", "dangling", "loop-a", "loop-b", "relative"}));
}

// A FIFO, a socket or a device where a file is saved, named or at the end
// of a link: a new plain file was renamed over it and the save answered
// success (run by root against /dev/null, the system's device would have
// gone). Refused now, "Not a regular file", on both roads and by the
// hidden temporary a server's client writes; the node is as it was and
// nothing is left beside it.
TEST_F(Replacement, WhatIsNotARegularFileIsNeverReplaced) {
  std::vector<std::string> nodes;
  for (const auto& [name, made] : {std::pair{"fifo", test::make_fifo(dir.file("fifo"))},
                                   std::pair{"socket", test::make_socket_file(dir.file("socket"))},
                                   std::pair{"null", test::make_null_device(dir.file("null"))}}) {
    if (!made) continue;
    nodes.push_back(name);
    fs::create_symlink(name, dir.file(std::string("link-") + name));
  }
  ASSERT_GE(nodes.size(), 2u);
  auto inode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::pair{st.st_ino, st.st_mode} : std::pair{ino_t(0), mode_t(0)};
  };
  for (const bool unnamed : {true, false}) {
    ReplacementFile::UseUnnamedFiles(unnamed);
    for (const std::string& node : nodes)
      for (const std::string& name : {node, "link-" + node}) {
        const auto before = inode(dir.file(node));
        bool written = false;
        errno = 0;
        EXPECT_FALSE(replace_file(dir.file(name), [&](std::FILE* out) {
          written = true;
          return std::fputs("text", out) >= 0;
        })) << name;
        EXPECT_EQ(errno, kNotRegularFile) << name;
        EXPECT_FALSE(written) << name;
        std::string temp;
        errno = 0;
        EXPECT_LT(create_replacement_file(dir.file(node), temp), 0) << name;
        EXPECT_EQ(errno, kNotRegularFile) << name;
        EXPECT_EQ(inode(dir.file(node)), before) << name;
        EXPECT_TRUE(fs::is_symlink(dir.file("link-" + node))) << name;
      }
  }
  EXPECT_EQ(host_error_text(kNotRegularFile), "Not a regular file");
  // A folder is no file either.
  fs::create_directory(dir.file("folder"));
  errno = 0;
  EXPECT_FALSE(replace_file(dir.file("folder"), [](std::FILE*) { return true; }));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_empty(dir.file("folder")));
  std::vector<std::string> expected = {"folder"};
  for (const std::string& node : nodes) {
    expected.push_back(node);
    expected.push_back("link-" + node);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
}

// A file of another user saved by a session with more rights (root): the
// replacement was the session's own, and the owner, given mode 0640, could
// no longer read it. It keeps the old file's owner and group, and its mode,
// on both roads. A session without such rights keeps at least a group it
// belongs to.
TEST_F(Replacement, AReplacementKeepsTheOwnerAndGroupWhereItMay) {
  uid_t owner = ::getuid();
  gid_t group = ::getgid();
  if (::geteuid() == 0) {
    owner = 4321;
    group = 4322;
  } else {
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
    if (other == groups.end()) GTEST_SKIP() << "no rights to give a file another owner, and no other group";
    group = *other;
  }
  for (const bool unnamed : {true, false}) {
    ReplacementFile::UseUnnamedFiles(unnamed);
    const std::string path = dir.file(unnamed ? "theirs-1" : "theirs-2");
    write_plain(path, "old");
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(replace_file(path, [](std::FILE* out) { return std::fputs("new", out) >= 0; }));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner) << unnamed;
    EXPECT_EQ(st.st_gid, group) << unnamed;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << unnamed;
    EXPECT_EQ(contents(path), "new");
  }
  // A new file is the session's own.
  ASSERT_TRUE(replace_file(dir.file("mine"), [](std::FILE* out) { return std::fputs("new", out) >= 0; }));
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("mine").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// A file whose mode gives its owner no write permission (made read-only),
// a workspace, a text or the preferences, was replaced all the same (as
// root, whom access() lets write anything). It is refused, "Permission
// denied", on every road, the file as it was and nothing left beside it;
// also when it takes the name after the replacement was opened. One with
// its owner's write permission is replaced.
TEST_F(Replacement, AFileMadeReadOnlyIsNotReplaced) {
  const std::string path = dir.file("W");
  for (const Road road : kRoads) {
    SCOPED_TRACE(road_name(road));
    for (const mode_t mode : {0444, 0400, 0464, 0555}) {
      write_plain(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
      errno = 0;
      EXPECT_FALSE(replace_on(road, path, "new")) << mode;
      EXPECT_EQ(errno, EACCES) << mode;
      EXPECT_EQ(contents(path), "old") << mode;
      EXPECT_EQ(mode_of(path) & 07777, mode) << mode;
      ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    // Made read-only in the moment before the last step: the same.
    errno = 0;
    EXPECT_FALSE(replace_on(road, path, "new", [&] { ::chmod(path.c_str(), 0444); }));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(contents(path), "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_TRUE(replace_on(road, path, "new"));
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(mode_of(path) & 07777, 0600u);
    ::unlink(path.c_str());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

// Another user's file in a folder the saver may write was replaced by the
// saver's own. A process that may not write the file (judged with its
// effective ids) does not replace it; its owner does. Run in children that
// take other ids, where the process may (as root).
TEST_F(Replacement, AFileTheProcessMayNotWriteIsNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "no rights to give a file another owner";
  constexpr uid_t kOwner = 4321, kOther = 4323;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.file("theirs");
  for (const Road road : kRoads) {
    SCOPED_TRACE(road_name(road));
    write_plain(path, "old");
    ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // 2: the file cannot be reached with the other ids (a folder above
    // that they may not pass): nothing to judge here.
    const auto as = [&](uid_t id) {
      return test::run_bounded([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) return 3;
        if (::access(path.c_str(), F_OK) != 0) return 2;
        errno = 0;
        const bool replaced = replace_on(road, path, "saved by " + std::to_string(id));
        return replaced ? 0 : errno == EACCES ? 1 : 4;
      });
    };
    const int other = as(kOther);
    if (other == 2) GTEST_SKIP() << "the test's folder cannot be reached with other ids";
    EXPECT_EQ(other, 1);
    EXPECT_EQ(contents(path), "old");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(as(kOwner), 0);
    EXPECT_EQ(contents(path), "saved by " + std::to_string(kOwner));
    ::unlink(path.c_str());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

// The access ACL of the old file, as the kernel keeps it: version 2, then
// the entries (tag, permissions, id), little-endian, in the order the
// kernel wants (by tag, then id).
std::string acl_value(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries) {
  std::string v;
  const auto put = [&](uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(char(x >> (8 * i)));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return v;
}

std::optional<std::string> attribute(const std::string& path, const char* name) {
  char buf[1024];
  const ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  return n < 0 ? std::nullopt : std::optional<std::string>(std::string(buf, size_t(n)));
}

// A replacement kept the old file's permission bits but not its access
// ACL or extended attributes, and carried setuid and setgid over. It keeps
// the ACL and the user's attributes (where the file system has them) and
// drops setuid and setgid; a file without an ACL in a folder with a
// default one stays without.
TEST_F(Replacement, AReplacementKeepsTheACLAndAttributesButNotSetuid) {
  constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  constexpr uint32_t kNone = 0xFFFFFFFF;
  const std::string acl =
      acl_value({{kUserObj, 6, kNone}, {kUser, 4, 4321}, {kGroupObj, 4, kNone}, {kMask, 4, kNone}, {kOther, 0, kNone}});
  const std::string path = dir.file("notes");
  write_plain(path, "old");
  const bool acls = ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  const bool user = ::setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0;
  if (!acls && !user) GTEST_SKIP() << "no ACLs or extended attributes here";
  const std::optional<std::string> acl_before = attribute(path, "system.posix_acl_access");
  const mode_t mode_before = mode_of(path) & 07777;
  for (const Road road : kRoads) {
    SCOPED_TRACE(road_name(road));
    ASSERT_TRUE(replace_on(road, path, road_name(road)));
    EXPECT_EQ(contents(path), road_name(road));
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl_before);
    if (user) {
      EXPECT_EQ(attribute(path, "user.note"), "kept");
    }
    EXPECT_EQ(attribute(path, "user.zolt.temporary"), std::nullopt);
    EXPECT_EQ(mode_of(path) & 07777, mode_before);
  }
  // Setuid and setgid are not carried over; the rest of the mode is.
  write_plain(path, "old");
  for (const Road road : kRoads) {
    ASSERT_EQ(::chmod(path.c_str(), 06754), 0);
    ASSERT_TRUE(replace_on(road, path, "new")) << road_name(road);
    EXPECT_EQ(mode_of(path) & 07777, 0754u) << road_name(road);
  }
  if (!acls) return;
  // A folder whose default ACL a new file inherits: the replacement of a
  // file that has none has none.
  const std::string folder = dir.file("shared");
  fs::create_directory(folder);
  const std::string default_acl =
      acl_value({{kUserObj, 7, kNone}, {kUser, 5, 4321}, {kGroupObj, 5, kNone}, {kMask, 5, kNone}, {kOther, 0, kNone}});
  ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_default", default_acl.data(), default_acl.size(), 0), 0);
  const std::string plain = folder + "/plain";
  write_plain(plain, "old");
  ::removexattr(plain.c_str(), "system.posix_acl_access");
  ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
  for (const Road road : kRoads) {
    ASSERT_TRUE(replace_on(road, plain, "new")) << road_name(road);
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), std::nullopt) << road_name(road);
    EXPECT_EQ(mode_of(plain) & 07777, 0640u) << road_name(road);
  }
}

// The last look before the rename could be outrun: a FIFO (or a folder)
// put in the file's place between it and the rename was replaced. What
// takes the name in that moment is kept on every road, the replacement
// failing with "Not a regular file" (EISDIR for a folder); on the roads
// that exchange names this holds whenever it comes (the race below).
TEST_F(Replacement, WhatTakesTheNameBeforeTheLastStepIsKept) {
  const std::string path = dir.file("P"), fifo = dir.file("fifo"), folder = dir.file("folder");
  ASSERT_TRUE(test::make_fifo(fifo));
  fs::create_directory(folder);
  for (const Road road : kRoads) {
    SCOPED_TRACE(road_name(road));
    for (const std::string& node : {fifo, folder}) {
      write_plain(path, "old");
      const mode_t kind = mode_of(node) & S_IFMT;
      errno = 0;
      // The node takes the file's name (the file its own, for the while).
      const auto swap = [&] { return ::renameat2(AT_FDCWD, node.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE); };
      EXPECT_FALSE(replace_on(road, path, "new", [&] { ASSERT_EQ(swap(), 0); }));
      EXPECT_EQ(errno, S_ISDIR(kind) ? EISDIR : kNotRegularFile);
      EXPECT_EQ(mode_of(path) & S_IFMT, kind);
      ASSERT_EQ(swap(), 0);
      EXPECT_EQ(contents(path), "old");
    }
    ::unlink(path.c_str());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "folder"}));
  }
}

// A FIFO exchanged with the file again and again while it is replaced,
// bounded by a count of replacements: the FIFO is never replaced (its
// inode stays, under one of the two names), and a replacement either
// succeeds or fails with "Not a regular file". The look-then-rename of a
// file system without exchanges cannot promise it, and is not raced.
TEST_F(Replacement, AFifoRacingTheReplacementIsNeverReplaced) {
  constexpr int kReplacements = 400;
  const std::string path = dir.file("P"), side = dir.file("S");
  for (const Road road : {Road::kUnnamed, Road::kNamed, Road::kClient}) {
    SCOPED_TRACE(road_name(road));
    write_plain(path, "old");
    ASSERT_TRUE(test::make_fifo(side));
    struct stat made {};
    ASSERT_EQ(::stat(side.c_str(), &made), 0);
    std::atomic<bool> stop{false};
    std::atomic<long> flips{0};
    std::thread racer([&] {
      while (!stop) {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE) == 0) ++flips;
      }
    });
    int replaced = 0, refused = 0, other = 0;
    for (int i = 0; i < kReplacements; ++i) {
      errno = 0;
      if (replace_on(road, path, "new " + std::to_string(i)))
        ++replaced;
      else if (errno == kNotRegularFile)
        ++refused;
      else
        ++other;
    }
    stop = true;
    racer.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(replaced + refused, kReplacements);
    // The FIFO is one of the two names; the other is a regular file.
    struct stat a {}, b {};
    ASSERT_EQ(::lstat(path.c_str(), &a), 0);
    ASSERT_EQ(::lstat(side.c_str(), &b), 0);
    const struct stat& f = S_ISFIFO(a.st_mode) ? a : b;
    const struct stat& r = S_ISFIFO(a.st_mode) ? b : a;
    EXPECT_TRUE(S_ISFIFO(f.st_mode)) << flips;
    EXPECT_EQ(f.st_ino, made.st_ino) << flips;
    EXPECT_TRUE(S_ISREG(r.st_mode)) << flips;
    // Anything else left is a hidden name (a file the racer moved into a
    // replacement's place before it was exchanged back), never the FIFO;
    // no file carries the mark of a temporary, whatever name it has.
    for (const std::string& name : names_in(dir.path())) {
      EXPECT_EQ(attribute(dir.file(name), "user.zolt.temporary"), std::nullopt) << name;
      if (name == "P" || name == "S") continue;
      EXPECT_TRUE(is_replacement_name(name)) << name;
      EXPECT_TRUE(S_ISREG(mode_of(dir.file(name)))) << name;
      ::unlink(dir.file(name).c_str());
    }
    ::unlink(path.c_str());
    ::unlink(side.c_str());
  }
}

}  // namespace
}  // namespace zolt
