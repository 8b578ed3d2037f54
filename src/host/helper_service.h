// A helper program (helper_process.h) kept running to serve requests one
// after another, so that a request costs no start of the program and its
// libraries: started at the first request, it serves every later one of
// the process, and is started again only after it has ended (the time
// bound, the interrupt or an answer refused end it as they end a program
// run for one request; so does a program that dies). A program that ends
// before it answers anything (killed, or its parent thread gone, as the
// request came) has the request asked of another, once. Each request keeps
// the bounds of a run: its input a memory file (sealed, or memory shared
// with the program and kept: shared_memory.h), its answer taken piece by
// piece within the deadline, asking the interrupt.
//
// The program talks over a Unix stream socket, its standard input (its
// standard output goes nowhere): a request is a header and its arguments,
// with the input's descriptor passed along; the answer comes in pieces,
// each its length and its bytes (a piece may carry a descriptor), and ends
// with a mark and whether the request was served. It has a folder of its
// own for its files (its last argument), removed when it ends. The program
// ends when the socket closes.
// A process forked from this one forgets the program (it is the parent's)
// and starts its own.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/helper_process.h"

namespace zolt {

// Makes the message `m` pass the descriptor `fd` with its bytes, its
// control data in `control` (room for one descriptor).
void PassDescriptorWith(msghdr& m, char (&control)[CMSG_SPACE(sizeof(int))], int fd);

// Takes a descriptor a program passed with its answer (the callee's to
// close); false refuses the answer.
using HelperPassed = std::function<bool(int fd)>;

class HelperService {
 public:
  // The program `name` (as RunHelperProgram takes it), its arguments before
  // its folder, which is made from the template (for mkdtemp) that
  // `folder_template` gives when the program starts (empty, or none made:
  // the program is given an empty name).
  HelperService(std::string name, std::vector<std::string> args, std::string (*folder_template)() = nullptr);
  // Ends the program and removes its folder.
  ~HelperService();
  HelperService(const HelperService&) = delete;
  HelperService& operator=(const HelperService&) = delete;

  // Serves one request as RunHelperProgramBy runs one: its arguments, its
  // input, within `deadline`, the answer handed to `answer` and the
  // descriptors the program passes with it to `passed` (none may come
  // without). kDone when the answer was taken whole and the program said it
  // served the request; kFailed when it said it did not, or ended, or the
  // answer was refused. A request made while another is served (from
  // another thread) is served by a program of its own, started for it and
  // ended after it.
  HelperEnded Run(const std::vector<std::string>& request, const HelperInput& input, int64_t deadline,
                  const HelperAnswer& answer, const HelperPassed& passed = {});
  // The same with its input made already: a memory file whose size is
  // sealed (shared_memory.h), which the call takes and closes.
  HelperEnded Run(const std::vector<std::string>& request, int input, int64_t deadline, const HelperAnswer& answer,
                  const HelperPassed& passed = {});

  // The running program's id; 0 when none runs (tests).
  pid_t pid();

 private:
  HelperEnded Serve(const std::vector<std::string>& request, int input, int64_t deadline, const HelperAnswer& answer,
                    const HelperPassed& passed);
  // The answer to the request sent, taken; `heard` says whether anything
  // of it came (a program that ended before did not answer at all).
  HelperEnded Answer(int64_t deadline, const HelperAnswer& answer, const HelperPassed& passed, bool& heard);
  bool Start();
  // Ends the program: killed unless it has ended, waited for, its folder
  // removed.
  void End();
  // Forgets a program started before this process was forked (it is the
  // parent's).
  void ForgetAfterFork();

  std::string name_;
  std::vector<std::string> args_;
  std::string (*folder_template_)();
  std::mutex busy_;
  pid_t pid_ = 0;
  pid_t owner_ = 0;  // the process that started it
  int socket_ = -1;
  std::string folder_;
};

// A request on the socket: this mark and the size of what follows (32
// bits each, in this machine's order), then the number of arguments and
// each argument's length and bytes; the input's descriptor passed with its
// first byte. What follows the header is at most kMostHelperRequest bytes.
inline constexpr uint32_t kHelperRequestMark = 0x5152485A;  // "ZHRQ"
inline constexpr uint32_t kMostHelperRequest = 64 << 10;

// The program's side. The next request from the socket (its standard
// input): its arguments and its input's descriptor (the caller closes it).
// False at the end of the requests (the other side closed) or on one that
// is none (its header's size is held to the bound of a request's arguments,
// 64 KiB, before room is made for them); the program then ends, the
// requests after it being past finding.
struct HelperRequest {
  std::vector<std::string> args;
  int input = -1;
};
bool ReadHelperRequest(int socket, HelperRequest& request);

// The answer to a request, written in pieces of at most kPiece bytes;
// false once the other side is gone. Pass sends a descriptor (a memory
// file holding the bulk of the answer) with a piece of its own; End says
// whether the request was served.
class HelperAnswerStream {
 public:
  explicit HelperAnswerStream(int socket) : socket_(socket) {}
  bool Write(const void* data, std::size_t size);
  bool Pass(int fd, const void* data, std::size_t size);
  bool End(bool served);

 private:
  bool Flush();
  static constexpr std::size_t kPiece = std::size_t(256) << 10;
  int socket_;
  std::vector<uint8_t> buffer_;
  bool broken_ = false;
};

}  // namespace zolt
