// A program served as the system's helpers kept running are
// (host/helper_service.h), for the tests of that service: each request's
// first argument says what to do with it. "echo" answers the input,
// "pid" its process id, "folder" the folder it was given, "refuse" says it
// did not serve it, "die" ends the program part way through its answer,
// "sleep" never answers, "flood" answers without end.
#include <unistd.h>

#include <string>
#include <vector>

#include "host/helper_service.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[argc - 1] : "";
  for (;;) {
    zolt::HelperRequest request;
    if (!zolt::ReadHelperRequest(0, request)) return 0;
    const std::string what = request.args.empty() ? "" : request.args[0];
    zolt::HelperAnswerStream answer(0);
    bool served = true;
    if (what == "echo") {
      std::vector<char> piece(100000);
      for (ssize_t n; (n = ::read(request.input, piece.data(), piece.size())) > 0;) answer.Write(piece.data(), size_t(n));
    } else if (what == "pid") {
      const std::string pid = std::to_string(::getpid());
      answer.Write(pid.data(), pid.size());
    } else if (what == "folder") {
      answer.Write(folder.data(), folder.size());
    } else if (what == "refuse") {
      served = false;
    } else if (what == "die") {
      // More than a piece, so that a piece goes before it ends.
      const std::vector<char> part(300000, 'p');
      answer.Write(part.data(), part.size());
      ::_exit(1);
    } else if (what == "sleep") {
      for (;;) ::pause();
    } else if (what == "flood") {
      const std::vector<char> piece(1 << 20, 'x');
      while (answer.Write(piece.data(), piece.size())) {
      }
      return 0;
    }
    ::close(request.input);
    if (!answer.End(served)) return 0;
  }
}
