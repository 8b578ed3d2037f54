// Helper programs kept running (with a stand-in program): one program
// serves every request, its answers whole; a request ended at its time
// bound or by the interrupt, an answer refused, or a program that died
// (part way, or between requests) ends it, and the next request starts
// another; a program's refusal of a request leaves it running; a forked
// child and a second thread at once are served by programs of their own;
// the program's folder goes with it; a descriptor passed with an answer
// goes to the caller, or refuses the answer. A request's header is held to
// its bound before any room is made for what it announces.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/address_sanitizer.h"
#include "host/helper_service.h"
#include "host/work_interrupt.h"
#include "support/bounded_child.h"
#include "support/helper_requests.h"
#include "support/tempdir.h"
#include "support/watched_child.h"

namespace zolt {
namespace {

std::string& folder_base() {
  static std::string base;
  return base;
}
std::string folder_template() { return folder_base() + "/helper-XXXXXX"; }

struct Served {
  HelperEnded ended;
  std::string answer;
};

Served ask(HelperService& service, const std::string& what, const std::string& input = "x",
        std::size_t take = std::size_t(-1), int seconds = 60) {
  Served r;
  r.ended = service.Run(
      {what},
      [&](const HelperPut& put) {
        return put(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
      },
      HelperDeadline(seconds), [&](std::span<const uint8_t> piece) {
        r.answer.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return r.answer.size() <= take;
      });
  return r;
}

// Whether process `pid` has ended but is not yet waited for.
bool zombie(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  std::getline(in, line);
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// Whether process `pid` is a child of this process not yet waited for.
bool running(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

// The descriptors this process has open.
int open_descriptors() {
  namespace fs = std::filesystem;
  return int(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class HelperServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_base() = dir.path(); }
  test::TempDir dir;
  HelperService service{HELPER_SERVICE_PROGRAM, {"stand-in"}, folder_template};
};

TEST_F(HelperServiceTest, OneProgramServesEveryRequestWithItsWholeAnswer) {
  std::string input(3 << 20, '\0');
  std::mt19937 random(5);
  for (char& c : input) c = char(random());
  const Served first = ask(service, "pid");
  ASSERT_EQ(first.ended, HelperEnded::kDone);
  EXPECT_EQ(std::to_string(service.pid()), first.answer);
  for (int i = 0; i < 3; ++i) {
    const Served echoed = ask(service, "echo", input);
    EXPECT_EQ(echoed.ended, HelperEnded::kDone);
    EXPECT_EQ(echoed.answer, input);
  }
  // A refusal is the program's answer: it goes on serving.
  EXPECT_EQ(ask(service, "refuse").ended, HelperEnded::kFailed);
  EXPECT_EQ(ask(service, "pid").answer, first.answer);
  // Its folder, made from the template, goes with it.
  const Served folder = ask(service, "folder");
  ASSERT_EQ(folder.answer.rfind(dir.path() + "/helper-", 0), 0u) << folder.answer;
  EXPECT_TRUE(std::filesystem::is_directory(folder.answer));
  const pid_t pid = service.pid();
  service.~HelperService();
  new (&service) HelperService(HELPER_SERVICE_PROGRAM, {"stand-in"}, folder_template);
  EXPECT_FALSE(std::filesystem::exists(folder.answer));
  EXPECT_FALSE(running(pid));
}

TEST_F(HelperServiceTest, ARequestEndedEndsTheProgramAndTheNextStartsAnother) {
  const auto pid_now = [&] {
    const Served r = ask(service, "pid");
    EXPECT_EQ(r.ended, HelperEnded::kDone);
    return r.answer.empty() ? std::string("0") : r.answer;
  };
  std::string pid = pid_now();
  const auto ended_and_replaced = [&](const Served& r, HelperEnded expected) {
    EXPECT_EQ(r.ended, expected);
    EXPECT_FALSE(running(pid_t(std::stoi(pid))));
    const std::string next = pid_now();
    EXPECT_NE(next, pid);
    pid = next;
  };
  // The time bound, already passed or met while it waits.
  for (int ms : {0, 100}) {
    SetHelperTimeLimitForTests(ms);
    const Served r = ask(service, "sleep");
    SetHelperTimeLimitForTests(-1);
    if (ms == 0) {
      // Ended before the request went: the program was not asked.
      EXPECT_EQ(r.ended, HelperEnded::kTimedOut);
      EXPECT_EQ(pid_now(), pid);
    } else {
      ended_and_replaced(r, HelperEnded::kTimedOut);
    }
  }
  // The interrupt, after a few slices.
  int asked = 0;
  Served interrupted;
  {
    const WorkInterruptQuestion question([&] { return ++asked > 3; });
    interrupted = ask(service, "sleep");
  }
  EXPECT_GT(asked, 3);
  ended_and_replaced(interrupted, HelperEnded::kInterrupted);
  // An answer refused, and one cut short by the program's end.
  ended_and_replaced(ask(service, "flood", "x", 3 << 20), HelperEnded::kFailed);
  ended_and_replaced(ask(service, "die"), HelperEnded::kFailed);
  // Killed between requests (and gone: a zombie, not yet waited for): the
  // next request starts another.
  ::kill(pid_t(std::stoi(pid)), SIGKILL);
  while (!zombie(pid)) std::this_thread::yield();
  const Served after = ask(service, "pid");
  EXPECT_EQ(after.ended, HelperEnded::kDone);
  EXPECT_NE(after.answer, pid);
}

// A program that ends as a request comes (killed then, or its parent
// thread gone, after the service found it running) answers nothing: the
// request goes to another program, once; one that ends so twice fails.
TEST_F(HelperServiceTest, AProgramEndingAsARequestComesIsReplacedForThatRequest) {
  const Served first = ask(service, "end-at-next");
  ASSERT_EQ(first.ended, HelperEnded::kDone);
  const pid_t ending = service.pid();
  // The input, read by the first program too, reaches the second whole.
  const std::string input(300000, 'i');
  const Served echoed = ask(service, "echo", input);
  EXPECT_EQ(echoed.ended, HelperEnded::kDone);
  EXPECT_EQ(echoed.answer, input);
  EXPECT_NE(service.pid(), ending);
  EXPECT_FALSE(running(ending));
  const Served again = ask(service, "pid");
  EXPECT_EQ(again.answer, std::to_string(service.pid()));
  // A request every program ends on fails, once another has been asked;
  // the next is served.
  EXPECT_EQ(ask(service, "vanish").ended, HelperEnded::kFailed);
  EXPECT_EQ(ask(service, "pid").ended, HelperEnded::kDone);
}

TEST_F(HelperServiceTest, AForkedChildAndASecondThreadAreServedByProgramsOfTheirOwn) {
  const std::string parents = ask(service, "pid").answer;
  const int result = test::run_bounded([&] {
    const Served own = ask(service, "pid");
    if (own.ended != HelperEnded::kDone || own.answer == parents) return 1;
    return ask(service, "echo", "child").answer == "child" ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ask(service, "pid").answer, parents);
  // A request made while another is served: the first, in the middle of
  // its answer, lets the second begin and waits for it to be answered.
  std::mutex m;
  std::condition_variable cv;
  bool holding = false, second_done = false;
  Served second;
  HelperEnded first = HelperEnded::kFailed;
  std::thread a([&] {
    first = service.Run(
        {"pid"}, [](const HelperPut& put) { return put(std::span<const uint8_t>()); }, HelperDeadline(60),
        [&](std::span<const uint8_t>) {
          std::unique_lock<std::mutex> lock(m);
          holding = true;
          cv.notify_all();
          return cv.wait_for(lock, std::chrono::minutes(1), [&] { return second_done; });
        });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::minutes(1), [&] { return holding; }));
  }
  std::thread b([&] {
    second = ask(service, "pid");
    std::lock_guard<std::mutex> lock(m);
    second_done = true;
    cv.notify_all();
  });
  b.join();
  a.join();
  EXPECT_EQ(first, HelperEnded::kDone);
  EXPECT_EQ(second.ended, HelperEnded::kDone);
  EXPECT_NE(second.answer, parents);
  EXPECT_EQ(ask(service, "pid").answer, parents);
}

// A descriptor the program passes with its answer goes to the caller, who
// owns it then; one nobody takes, or the caller refuses, refuses the
// answer (the program is ended, the next request starts another).
TEST_F(HelperServiceTest, ADescriptorPassedWithAnAnswerGoesToTheCallerOrRefusesIt) {
  const auto input = [](const HelperPut& put) { return put(std::span<const uint8_t>()); };
  std::string answer;
  const auto take = [&](std::span<const uint8_t> piece) {
    answer.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return true;
  };
  int passed = -1;
  EXPECT_EQ(service.Run({"pass"}, input, HelperDeadline(60), take, [&](int fd) {
    passed = fd;
    return true;
  }), HelperEnded::kDone);
  EXPECT_EQ(answer, "p");
  ASSERT_GE(passed, 0);
  char bytes[16] = {};
  EXPECT_EQ(::pread(passed, bytes, sizeof bytes, 0), 6);
  EXPECT_STREQ(bytes, "passed");
  ::close(passed);
  const pid_t pid = service.pid();
  EXPECT_EQ(service.Run({"pass"}, input, HelperDeadline(60), take), HelperEnded::kFailed);
  EXPECT_FALSE(running(pid));
  // Refused, nothing of it stays open here.
  const int before = open_descriptors();
  EXPECT_EQ(service.Run({"pass"}, input, HelperDeadline(60), take, [](int fd) {
    ::close(fd);
    return false;
  }), HelperEnded::kFailed);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(ask(service, "echo", "on").answer, "on");
}

// The bytes of a request: the header (`mark`, `size`) then `body`, as a
// program reads them from its socket, with a memory file passed with the
// first byte when `with_input`; the end that reads them, the other closed.
int request_socket(uint32_t mark, uint32_t size, const std::string& body, bool with_input) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  const int input = with_input ? ::memfd_create("input", MFD_CLOEXEC) : -1;
  const bool sent = test::send_passing(ends[1], test::request_header(size, mark) + body, input);
  if (input >= 0) ::close(input);
  ::close(ends[1]);
  if (!sent) {
    ::close(ends[0]);
    return -1;
  }
  return ends[0];
}

// The address space of the child held near what it maps now, so that a
// buffer of a gigabyte cannot be made there (without the sanitizers, whose
// runtime maps terabytes).
void hold_address_space() {
#if !defined(ZOLT_ADDRESS_SANITIZER)
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const rlim_t most = rlim_t(pages * uint64_t(::sysconf(_SC_PAGESIZE)) + (uint64_t(512) << 20));
  const rlimit space{most, most};
  ::setrlimit(RLIMIT_AS, &space);
#endif
}

// A header may announce up to 4 GiB of arguments: one announcing more than
// the bound is refused before any room is made for them (a header
// announcing 1 GiB took a gigabyte and 35 seconds, 4 GiB ended the program
// with an uncaught bad_alloc), its input closed; one of the bound itself
// is read.
TEST_F(HelperServiceTest, ARequestHeaderAnnouncingMoreThanItsBoundIsRefusedBeforeRoomIsMade) {
  const test::Watched watched = test::run_watched(dir.path(), {}, [] {
    hold_address_space();
    const int before = open_descriptors();
    for (const uint32_t size : {kMostHelperRequest + 1, uint32_t(1) << 30, uint32_t(1) << 31, uint32_t(0xFFFFFFFF)}) {
      for (const bool with_input : {true, false}) {
        const int socket = request_socket(kHelperRequestMark, size, "xxxx", with_input);
        if (socket < 0) return 1;
        HelperRequest request;
        if (ReadHelperRequest(socket, request)) return 2;
        if (request.input != -1 || !request.args.empty()) return 3;
        ::close(socket);
        if (open_descriptors() != before) return 4;
      }
    }
    // The bound itself: a body of exactly 64 KiB is read.
    const std::string argument(kMostHelperRequest - 8, 'a');
    const std::string body = test::request_body({argument});
    if (body.size() != kMostHelperRequest) return 5;
    const int socket = request_socket(kHelperRequestMark, kMostHelperRequest, body, true);
    HelperRequest request;
    if (!ReadHelperRequest(socket, request) || request.args != std::vector<std::string>{argument}) return 6;
    ::close(request.input);
    ::close(socket);
    return 0;
  });
  EXPECT_EQ(watched.result, 0);
  EXPECT_LT(watched.peak_memory, uint64_t(16) << 20);
}

// Requests from the socket, sound and damaged at random (their mark, the
// size their header announces, anywhere up to 4 GiB, their bytes, their
// length, their input), a bounded random loop: a sound one is read as it
// was sent; none takes room past the bound, one announcing more or
// without its input is refused, and no descriptor is left open.
TEST_F(HelperServiceTest, RandomRequestsAreReadWithinTheirBound) {
  const test::Watched watched = test::run_watched(dir.path(), {}, [] {
    hold_address_space();
    const int before = open_descriptors();
    std::mt19937 random(150);
    for (int round = 0; round < 2000; ++round) {
      std::vector<std::string> args(random() % 5);
      for (std::string& a : args) a.assign(random() % (round % 10 == 0 ? 16000 : 40), char('a' + random() % 26));
      const std::string sound = test::request_body(args);
      std::string body = sound;
      uint32_t mark = kHelperRequestMark, size = uint32_t(sound.size());
      bool with_input = true;
      const int damage = int(random() % 7);
      switch (damage) {
        case 1: mark = uint32_t(random()); break;
        case 2: size = uint32_t(random()); break;
        case 3: size = kMostHelperRequest + 1 + uint32_t(random() % (0xFFFFFFFFu - kMostHelperRequest)); break;
        case 4: body.resize(random() % (body.size() + 1)); break;
        case 5:
          for (int k = 1 + int(random() % 4); k > 0 && !body.empty(); --k)
            body[random() % body.size()] = char(random());
          break;
        case 6: with_input = false; break;
        default: break;
      }
      const int socket = request_socket(mark, size, body, with_input);
      if (socket < 0) return 1;
      HelperRequest request;
      const bool read = ReadHelperRequest(socket, request);
      std::size_t bytes = 0;
      for (const std::string& a : request.args) bytes += a.size();
      if (read && (request.input < 0 || bytes > kMostHelperRequest)) return 2;
      if (damage == 0 && (!read || request.args != args)) return 3;
      if ((damage == 3 || damage == 6) && read) return 4;
      if (request.input >= 0) ::close(request.input);
      ::close(socket);
      if (open_descriptors() != before) return 5;
    }
    return 0;
  });
  EXPECT_EQ(watched.result, 0);
  // Far below the gigabytes of a room made as announced, above what the
  // sanitizer keeps of the loop's freed memory.
  EXPECT_LT(watched.peak_memory, uint64_t(256) << 20);
}

}  // namespace
}  // namespace zolt
