// A folder of its own and a program started with its standard input from a
// file and its output on a pipe, for the benchmarks that run zolt-term and
// zolt-server as the user does.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace zolt::bench {

// A program started with its output on a pipe and its environment with
// `env` (NAME=VALUE each) in place of the inherited settings of those names;
// `input` names the file its standard input reads.
struct Child {
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& input) {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<std::string> envs = env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view inherited(*e);
      const auto named = [&](const std::string& own) {
        const std::size_t eq = own.find('=');
        return inherited.size() > eq && inherited.compare(0, eq + 1, own, 0, eq + 1) == 0;
      };
      if (std::none_of(env.begin(), env.end(), named)) envs.emplace_back(*e);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    from = out[0];
  }
  ~Child() {
    if (from >= 0) ::close(from);
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Reads until the output holds `text` or ends.
  bool wait_for(const std::string& text) {
    char buf[4096];
    while (output.find(text) == std::string::npos) {
      const ssize_t n = ::read(from, buf, sizeof buf);
      if (n <= 0) return false;
      output.append(buf, size_t(n));
    }
    return true;
  }
  pid_t pid = -1;
  int from = -1;
  std::string output;
};

// The settings that place a program's folders (its home, settings, state
// and documents, library 0) in `folder`, so that it reads and writes
// nothing of the user's.
inline std::vector<std::string> own_folders(const std::string& folder) {
  return {"HOME=" + folder, "XDG_CONFIG_HOME=" + folder, "XDG_STATE_HOME=" + folder, "XDG_DOCUMENTS_DIR=" + folder};
}

}  // namespace zolt::bench
