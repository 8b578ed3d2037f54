// The link benchmarks' sessions: a zolt-server on the loopback, and a
// script run in zolt-term through it or locally, timed by the session's own
// clock (the script prints 'MS' and the milliseconds it measured).
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench_child.h"

namespace zolt::bench {

// A zolt-server on the loopback with `args` after its own, library 0, its
// home and settings in a folder of its own; `port` is empty (and said) when
// it did not start.
class ZoltServer {
 public:
  explicit ZoltServer(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZOLT_SERVER, "-port", "0", "-stay_alive"};
    all.insert(all.end(), args.begin(), args.end());
    const std::string none = docs_.path + "/none";
    std::ofstream(none) << "";
    child_ = std::make_unique<Child>(all, own_folders(docs_.path), none);
    std::smatch m;
    if (child_->wait_for("\n") && std::regex_search(child_->output, m, std::regex("127\\.0\\.0\\.1:([0-9]+)")))
      port = m[1];
    else
      std::fprintf(stderr, "the server did not start: %s\n", child_->output.c_str());
  }
  std::string port;

 private:
  Folder docs_;
  std::unique_ptr<Child> child_;
};

// The session's output for the script `text` (through the server at
// `port`, or local without one), zolt-term given `args`, with library 0,
// its home and the settings in `docs`.
inline std::string session_output(const std::string& port, const std::string& docs, const std::string& text,
                                  const std::vector<std::string>& args = {}) {
  const std::string script = docs + "/script.apl";
  std::ofstream(script) << text;
  std::vector<std::string> all = {ZOLT_TERM};
  all.insert(all.end(), args.begin(), args.end());
  if (!port.empty()) all.insert(all.end(), {"-host", "127.0.0.1", "-port", port});
  Child c(all, own_folders(docs), script);
  c.wait_for("      )OFF");
  return c.output;
}

// The milliseconds a session's output says ('MS' and the number); -1 (the
// output said) when it says none.
inline double session_ms(const std::string& output) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex("MS ([0-9]+)"))) {
    std::fprintf(stderr, "%s\n", output.c_str());
    return -1;
  }
  return std::stod(m[1]);
}

}  // namespace zolt::bench
