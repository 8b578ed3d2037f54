// Helper programs kept running (with a stand-in program): one program
// serves every request, its answers whole; a request ended at its time
// bound or by the interrupt, an answer refused, or a program that died
// (part way, or between requests) ends it, and the next request starts
// another; a program's refusal of a request leaves it running; a forked
// child and a second thread at once are served by programs of their own;
// the program's folder goes with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/helper_service.h"
#include "host/work_interrupt.h"
#include "support/bounded_child.h"
#include "support/tempdir.h"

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

}  // namespace
}  // namespace zolt
