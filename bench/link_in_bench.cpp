// )IN of a transfer file of N random numbers (300,000 by default, about
// 2 MB) through a server on the loopback, beside the same )IN in a local
// session and beside plain C++ reading the file in the records )IN reads
// (80 bytes, then the 2 line-end bytes). The time of a )IN is the
// session's own clock (⎕AI's connect time, in milliseconds) around the
// line, the best of several sessions; the plain work's is the wall clock.
// Prints one line per case and the ratios (built, not run by ctest):
//   build/bin/bench_link_in [N]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "link_sessions.h"

namespace {

using zolt::bench::Folder;
using zolt::bench::ZoltServer;
using zolt::bench::session_ms;
using zolt::bench::session_output;

constexpr int kSessions = 3;

// The session's output for the script (through the server at `port`, or
// local without one), with library 0 in `docs`.
std::string session(const std::string& port, const std::string& docs, const std::string& text) {
  return session_output(port, docs, text, {"-wssize", "200000"});
}

// The milliseconds of the timed )IN of T.atf in `docs`; -1 when the
// session did not show them.
double in_once(const std::string& port, const std::string& docs) {
  return session_ms(session(port, docs, "T←⎕AI[3]\n)IN T\n'MS',⎕AI[3]-T\n⍴X\n)OFF\n"));
}

// The plain work: the file read record by record, in milliseconds.
double plain_once(const std::string& path) {
  const auto t0 = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  char record[80], ends[2];
  size_t records = 0;
  while (std::fread(record, 1, sizeof record, f) == sizeof record && std::fread(ends, 1, sizeof ends, f) == 2)
    ++records;
  std::fclose(f);
  if (records == 0) std::abort();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 300'000;
  Folder docs;
  // The transfer file, written once by a local session.
  session("", docs.path, "X←0.001×?" + std::to_string(n) + "⍴1000000000\n)OUT T X\n)OFF\n");
  const std::string file = docs.path + "/T.atf";
  if (!std::filesystem::exists(file)) {
    std::fprintf(stderr, "no transfer file was written\n");
    return 1;
  }
  const ZoltServer server({"-wssize", "200000"});
  if (server.port.empty()) return 1;
  const std::string& port = server.port;
  double remote = 1e30, local = 1e30, plain = 1e30;
  for (int k = 0; k < kSessions; ++k) {
    const double r = in_once(port, docs.path), l = in_once("", docs.path);
    if (r < 0 || l < 0) return 1;
    remote = std::min(remote, r);
    local = std::min(local, l);
    plain = std::min(plain, plain_once(file));
  }
  std::printf("in_remote\t%.0f ms\nin_local\t%.0f ms\nplain_read\t%.1f ms\n", remote, local, plain);
  std::printf("remote/local\t%.2f\nremote/plain\t%.2f\n", remote / std::max(local, 1.0), remote / std::max(plain, 1.0));
  return 0;
}
