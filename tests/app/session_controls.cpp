// ⎕CC cursor controls and ⍞ output of any length and content, in the four
// sessions a user meets: zolt-term, zolt's session window off screen, and
// both as clients of a zolt-server the test starts on 127.0.0.1. A table of
// the cases users reported, then a seeded random loop: cursor addresses of
// any line and column in any order with the codes around them, ⍞ output of
// any length made of control characters, ⎕CC text, and ⍞ reads after such
// output. After each case a normal line runs and leaves its number in R
// (times whether a ⍞ read took what was typed), so that the session's last
// line shows whether every one ran (a session window enters the caret's
// line, which a cursor address may have left on an older line: the typed
// line then runs with that line's text, which may add to R).
//
// A program that spins (a cursor control that never ends) is ended by its
// limit of processor time (RLIMIT_CPU), a bound the load cannot reach; the
// test says so. For a longer run (ZOLT_FUZZ_SCRIPT=FILE also writes the
// script, to run by hand):
//   ZOLT_FUZZ_CASES=2000 ZOLT_FUZZ_SEED=7 build/bin/unit_app --gtest_filter='SessionControls*'
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

// The processor time a session may take: far above what the cases take (at
// most about ten seconds, zolt as a client: each control a round trip to
// the main thread; fewer cases under the sanitizers), far below what a spin
// reaches within the test's time.
constexpr rlim_t kProcessorSeconds = 60;

void limit_processor_time() {
  const rlimit limit{kProcessorSeconds, kProcessorSeconds + 5};
  ::setrlimit(RLIMIT_CPU, &limit);
}

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// A script of cases, each followed by the normal line that records it.
class Script {
 public:
  // A case: its lines, and for a ⍞ read the test of Q (the reply) that the
  // normal line multiplies in.
  void add(const std::vector<std::string>& lines, const std::string& reply_test = "") {
    ++cases_;
    for (const std::string& l : lines) lines_.push_back(l);
    const std::string k = std::to_string(cases_);
    lines_.push_back("R←R," + k + (reply_test.empty() ? "" : "×" + reply_test));
  }
  // A normal line of exactly `length` characters (a line of the most the
  // session window takes after a bare prompt, 505).
  void add_long_line(const std::vector<std::string>& lines, size_t length) {
    ++cases_;
    for (const std::string& l : lines) lines_.push_back(l);
    const std::string head = "R←R," + std::to_string(cases_) + "×0<⍴'";
    // Characters, not bytes (a UTF-8 continuation byte is no character).
    size_t chars = 0;
    for (unsigned char c : head) chars += (c & 0xC0) != 0x80;
    lines_.push_back(head + std::string(length - chars - 1, 'y') + "'");
  }
  // The whole script: R made first, the verdict last. Every case's number
  // must be in R. R may hold more: a session window enters the line the
  // caret is on, and after a cursor address that may be an older line, to
  // which the typed line is added (as "R←R,9   R←R,12"): that line's own
  // text runs too.
  std::string text() const {
    std::string s = "R←⍳0\n";
    for (const std::string& l : lines_) s += l + "\n";
    const std::string n = std::to_string(cases_);
    s += "'RAN ',(⍕∧/(⍳" + n + ")∊R),' MISSING ',⍕(⍳" + n + ")~R\n";
    return s;
  }
  // What the last line shows when every case's normal line ran.
  static constexpr const char* kVerdict = "RAN 1 MISSING\n";
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  int cases_ = 0;
};

// The cases users met: the cursor addresses that stopped the session window
// for good, and the output whose prompt refused every later line.
void reported_cases(Script& s) {
  s.add({"⎕CC 0 10 0", "'AB'", "⎕CC 0 10 5 11"});
  s.add({"⎕CC 0 40 300", "⎕CC 0 2 7 16 0 30 1 10", "⎕CC 0 ¯3 5 18 0 2147483647 2147483647"});
  s.add({"⎕CC 0 5 5", "⎕CC 0 0 0 11", "'X'", "⎕CC 0 20 3 0 4 1 17 17 19 0 25 0 11"});
  for (const char* output : {"⍞←600⍴⎕UCS 27", "⍞←503⍴⎕UCS 5", "⍞←600⍴⎕UCS 12", "⍞←600⍴⎕UCS 1",
                             "⍞←2100⍴⎕UCS 5", "⍞←2100⍴⎕UCS 27", "⎕CC 600⍴'x'"})
    s.add({output});
  // After long output the line typed may be as long as after a bare prompt.
  s.add_long_line({"⍞←600⍴⎕UCS 27"}, 505);
  s.add_long_line({"⍞←3000⍴'AB',⎕UCS 5"}, 505);
  // A ⍞ read takes its prompt (under ⎕PR) and what is typed; after output
  // too long for a prompt, what is typed alone.
  s.add({"⍞←'Name: ' ⋄ Q←⍞", "JOE"}, "Q≡'      JOE'");
  s.add({"⍞←76⍴'-' ⋄ Q←⍞", "JOE"}, "Q≡(76⍴' '),'JOE'");
  s.add({"⍞←77⍴'-' ⋄ Q←⍞", "JOE"}, "Q≡'JOE'");
  s.add({"⍞←2100⍴⎕UCS 5 ⋄ Q←⍞", "JOE"}, "Q≡'JOE'");
  s.add({"⍞←(20⍴⎕UCS 27),'N: ' ⋄ Q←⍞", "JOE"}, "Q≡(23⍴' '),'JOE'");
}

class CaseGen {
 public:
  explicit CaseGen(uint64_t seed) : rng_(seed) {}

  void add(Script& s) {
    switch (pick(10)) {
      case 0:
      case 1:
      case 2:
      case 3: return s.add({cursor_controls()});
      case 4:
      case 5:
      case 6: return s.add({quote_quad_output()});
      case 7: return s.add({cc_text()});
      default: {
        // A ⍞ read after output: the reply is typed as a line of its own.
        const std::string reply = "REPLY" + std::to_string(pick(100000));
        return s.add({quote_quad_output() + " ⋄ Q←⍞", reply}, "∨/'" + reply + "'⍷Q");
      }
    }
  }

 private:
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  template <class T>
  T one_of(std::initializer_list<T> v) {
    return *(v.begin() + pick(uint32_t(v.size())));
  }
  // A line or a column: near, far, negative, or at the ends of 32 bits.
  std::string place() {
    switch (pick(6)) {
      case 0: return std::to_string(pick(31));
      case 1: return std::to_string(pick(601));
      case 2: return "¯" + std::to_string(1 + pick(9));
      case 3: return one_of({"2147483647", "¯2147483648", "20000000", "254", "255"});
      default: return std::to_string(pick(300));
    }
  }
  // A list of codes: addresses (0 line column) in any order, and the codes
  // that move, delete, insert, colour or beep (20 reports and ends the list).
  std::string cursor_controls() {
    std::string line = "⎕CC";
    for (uint32_t n = 1 + pick(6); n > 0; --n) {
      if (pick(2))
        line += " 0 " + place() + " " + place();
      else
        line += " " + std::to_string(one_of({1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 16, 17, 18, 19, 20, 35, 50, 101, 105, 108}));
    }
    return line;
  }
  std::string length() {
    return std::to_string(one_of({0, 1, 5, 70, 75, 76, 77, 100, 500, 503, 511, 600, 1900, 2100, 3000}));
  }
  // A control character, or DEL.
  std::string control() {
    return std::to_string(one_of({1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 27, 28, 30, 31, 127}));
  }
  std::string quote_quad_output() {
    switch (pick(5)) {
      case 0:
      case 1: return "⍞←" + length() + "⍴⎕UCS " + control();
      case 2: return "⍞←" + length() + "⍴'AB',⎕UCS " + control() + " " + control();
      case 3: return "⍞←" + length() + "⍴⎕TCNL,'a',⎕UCS " + control();
      default: return "⍞←" + length() + "⍴'Q'";
    }
  }
  // ⎕CC text goes to the session as it is: ended by a line end, or long
  // enough that no prompt follows it on its line.
  std::string cc_text() {
    if (pick(2)) return "⎕CC (" + length() + "⍴'xy',⎕UCS " + control() + "),⎕TCNL";
    return "⎕CC " + std::to_string(100 + pick(3000)) + "⍴'xy',⎕UCS " +
           std::to_string(one_of({1, 5, 7, 12, 27, 31}));
  }

  std::mt19937_64 rng_;
};

enum class Session { kTerm, kWindow, kTermClient, kWindowClient };

const char* name_of(Session s) {
  switch (s) {
    case Session::kTerm: return "zolt-term";
    case Session::kWindow: return "zolt -offscreen";
    case Session::kTermClient: return "zolt-term as a client";
    default: return "zolt -offscreen as a client";
  }
}

// Runs the script in the session; what the session shows at its end (for
// zolt, its window's text). Fails the test when the program spun past its
// processor time or did not end well.
std::string run(Session session, const std::string& script, const std::string& port) {
  TempDir dir;
  const std::string input = dir.path() + "/cases.apl", dump = dir.path() + "/dump.txt";
  std::ofstream(input, std::ios::binary) << script;
  Term::Options o;
  o.in_child = limit_processor_time;
  const bool window = session == Session::kWindow || session == Session::kWindowClient;
  const bool client = session == Session::kTermClient || session == Session::kWindowClient;
  if (window) {
    o.program = ZOLT_APP;
    o.args = {"-offscreen"};
    if (client) o.args.insert(o.args.end(), {"-xrm", "*host: 127.0.0.1", "-xrm", "*port: " + port});
    o.env = {{"ZOLT_TEST_DUMP", dump}};
  } else if (client) {
    o.args = {"-host", "127.0.0.1", "-port", port};
  }
  o.args.push_back(input);
  Term t(o);
  const int status = t.finish(3 * double(kProcessorSeconds));
  EXPECT_NE(t.end_signal(), SIGXCPU) << name_of(session) << " spun: it took more than " << kProcessorSeconds
                                     << " s of processor time";
  EXPECT_EQ(status, 0) << name_of(session) << " (signal " << t.end_signal() << ")";
  if (!window) return t.output;
  std::ifstream in(dump, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The end of what a session showed, for a failure's message.
std::string tail(const std::string& shown) { return shown.substr(shown.size() > 3000 ? shown.size() - 3000 : 0); }

class SessionControls : public ::testing::Test {
 protected:
  // Runs the script in every session; each must end showing the verdict.
  void run_everywhere(const Script& script) {
    ServerChild server;
    ASSERT_FALSE(server.port().empty());
    for (Session s : {Session::kTerm, Session::kWindow, Session::kTermClient, Session::kWindowClient}) {
      SCOPED_TRACE(name_of(s));
      const std::string shown = run(s, script.text(), server.port());
      EXPECT_NE(shown.find(std::string("\n") + Script::kVerdict), std::string::npos) << tail(shown);
    }
  }
};

TEST_F(SessionControls, TheReportedCursorAddressesAndOutputLeaveEveryNextLineToRun) {
  Script script;
  reported_cases(script);
  run_everywhere(script);
}

TEST_F(SessionControls, RandomCursorControlsAndOutputLeaveEveryNextLineToRun) {
  const uint64_t seed = env_number("ZOLT_FUZZ_SEED", 11);
  const uint64_t cases = env_number("ZOLT_FUZZ_CASES", 200);
  SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(cases) + " cases");
  CaseGen gen(seed);
  Script script;
  for (uint64_t i = 0; i < cases; ++i) gen.add(script);
  // The script, to run by hand: ZOLT_FUZZ_SCRIPT=FILE.
  if (const char* keep = std::getenv("ZOLT_FUZZ_SCRIPT")) std::ofstream(keep, std::ios::binary) << script.text();
  run_everywhere(script);
  if (HasFailure()) {
    std::string lines;
    for (const std::string& l : script.lines()) lines += "  " + l + "\n";
    ADD_FAILURE() << "the script:\n" << lines.substr(0, 20000);
  }
}

}  // namespace
}  // namespace zolt::test
