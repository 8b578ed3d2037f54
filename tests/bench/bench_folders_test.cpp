// The benchmarks that run zolt-term and zolt-server as the user does, each
// run once on a few numbers with the user's folders named in its
// environment (documents, home, settings, state): it works in a folder of
// its own, which it removes, and leaves the user's as they were (a
// benchmark used the user's documents when XDG_DOCUMENTS_DIR was set,
// wrote its T.atf over the user's file of that name, and failed).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/scaled_deadline.h"
#include "support/tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What a folder holds: each file's time of change, size and a hash of its
// bytes, by its path within the folder; each folder by its path.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      what += " " + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
    } else {
      what += " folder";
    }
    found[name] = what;
  }
  return found;
}

// Runs the program with the environment's settings of those names in place
// of this process's, its output (and errors) into `output`; its status,
// -1 when it did not end within its bound (it is ended then).
int run(const std::vector<std::string>& args, const std::vector<std::string>& settings, const std::string& output) {
  std::vector<std::string> env = settings;
  for (char** e = environ; *e; ++e) {
    const std::string inherited(*e);
    bool replaced = false;
    for (const std::string& s : settings) replaced |= inherited.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
    if (!replaced) env.push_back(inherited);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  zolt::test::ScaledDeadline by(300);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (by.passed()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    ::usleep(20000);
  }
}

TEST(BenchmarkFolders, ALinkBenchmarkWorksInItsOwnFolderAndLeavesTheUsersAlone) {
  const struct {
    const char* program;
    const char* count;
    const char* first_case;
  } benchmarks[] = {
      {BENCH_LINK_IN, "2000", "in_remote"},
      {BENCH_LINK_OUT, "2000", "out_remote"},
      {BENCH_LINK_LINES, "50", "lines_remote"},
  };
  for (const auto& b : benchmarks) {
    SCOPED_TRACE(b.program);
    zolt::test::TempDir dir;
    const std::string home = dir.file("home"), docs = dir.file("documents"), tmp = dir.file("tmp");
    for (const std::string& f : {home + "/Documents", home + "/.config/zolt", home + "/.local/state", docs, tmp})
      fs::create_directories(f);
    // The user's own files of the names the benchmarks write.
    for (const std::string& f : {docs + "/T.atf", docs + "/script.apl", home + "/Documents/T.atf", home + "/T.atf"})
      std::ofstream(f) << "the user's own\n";
    const std::map<std::string, std::string> before_home = contents(home), before_docs = contents(docs);
    const std::string output = dir.file("output");
    const int status = run({b.program, b.count},
                           {"HOME=" + home, "XDG_DOCUMENTS_DIR=" + docs, "XDG_CONFIG_HOME=" + home + "/.config",
                            "XDG_STATE_HOME=" + home + "/.local/state", "TMPDIR=" + tmp},
                           output);
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find(b.first_case), std::string::npos) << said;
    EXPECT_EQ(contents(home), before_home);
    EXPECT_EQ(contents(docs), before_docs);
    // Its own folders (made in TMPDIR) are gone.
    for (const auto& e : fs::directory_iterator(tmp))
      EXPECT_NE(e.path().filename().string().rfind("zolt-bench-", 0), 0u) << e.path();
  }
}

}  // namespace
