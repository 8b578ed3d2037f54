// )OUT of N random numbers (200,000 by default) through a server on the
// loopback, beside the same )OUT in a local session and beside plain C++
// writing a file of the same size and renaming it over the old one. The
// time of a )OUT is the session's own clock (⎕AI's connect time, in
// milliseconds) around the line, the best of several sessions; the plain
// work's is the wall clock. Prints one line per case and the ratios
// (built, not run by ctest):
//   build/bin/bench_link_out [N]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The milliseconds of the timed )OUT in one session (through the server
// at `port`, or local without one); -1 when the session did not show them.
double out_once(const std::string& port, long n) {
  Folder f;
  return session_ms(session_output(port, f.path,
                                   "X←0.001×?" + std::to_string(n) +
                                       "⍴1000000000\n)OUT T X\nT←⎕AI[3]\n)OUT T X\n'MS',⎕AI[3]-T\n)OFF\n",
                                   {"-wssize", "200000"}));
}

// The plain work: a file of the transfer file's size written and renamed
// over the old one, in milliseconds.
double plain_once(size_t size) {
  Folder f;
  const std::string path = f.path + "/T.atf", temp = f.path + "/.T.atf.tmp";
  std::ofstream(path) << "old";
  const std::string bytes(size, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) std::abort();
    done += size_t(w);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) std::abort();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 200'000;
  const ZoltServer server({"-wssize", "200000"});
  if (server.port.empty()) return 1;
  const std::string& port = server.port;
  double remote = 1e30, local = 1e30, plain = 1e30;
  for (int k = 0; k < kSessions; ++k) {
    const double r = out_once(port, n), l = out_once("", n);
    if (r < 0 || l < 0) return 1;
    remote = std::min(remote, r);
    local = std::min(local, l);
    // A number takes some 21 characters of a record.
    plain = std::min(plain, plain_once(size_t(n) * 21));
  }
  std::printf("out_remote\t%.0f ms\nout_local\t%.0f ms\nplain_write\t%.0f ms\n", remote, local, plain);
  std::printf("remote/local\t%.2f\nremote/plain\t%.2f\n", remote / std::max(local, 1.0), remote / std::max(plain, 1.0));
  return 0;
}
