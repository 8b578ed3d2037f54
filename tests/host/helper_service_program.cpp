// A program served as the system's helpers kept running are
// (host/helper_service.h), for the tests of that service: each request's
// first argument says what to do with it. "echo" answers the input,
// "pid" its process id, "folder" the folder it was given, "refuse" says it
// did not serve it, "die" ends the program part way through its answer,
// "sleep" never answers, "flood" answers without end, "pass" passes a
// memory file with its answer, "end-at-next" ends the program when the
// next request comes, without answering it, "vanish" ends it without
// answering.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/helper_service.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[argc - 1] : "";
  bool end_at_next = false;
  for (;;) {
    zolt::HelperRequest request;
    if (!zolt::ReadHelperRequest(0, request)) return 0;
    // Ended as the request comes, as a program killed then would be.
    if (end_at_next) return 0;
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
    } else if (what == "vanish") {
      return 0;
    } else if (what == "end-at-next") {
      end_at_next = true;
    } else if (what == "pass") {
      // A memory file holding "passed", passed with a piece of its own.
      const int file = ::memfd_create("passed", MFD_CLOEXEC);
      served = file >= 0 && ::write(file, "passed", 6) == 6 && answer.Pass(file, "p", 1);
      if (file >= 0) ::close(file);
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
