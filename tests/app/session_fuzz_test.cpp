// A generated-session fuzz of zolt-term: batches of random lines with control
// structures (one-line and in functions), recursion, branches, execute,
// errors and WS FULL, typed at the program while interrupts (SIGINT) arrive
// at random times. After each batch the session must answer: no line hangs
// past the interrupts, the workspace is never wedged (→ and a line after it
// work), no system error is reported and the program ends normally at )OFF.
//
// The suite runs it for a few seconds. For a long run (ZOLT_FUZZ_SHOW=1
// also prints every session):
//   ZOLT_FUZZ_SECONDS=600 ZOLT_FUZZ_SEED=7 build/bin/unit_app --gtest_filter='SessionFuzz*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/term_child.h"

namespace {

using zolt::test::Term;
using namespace std::chrono_literals;

// Builds each line by nested random draws from a single generator, so the order of draws decides
// the text and one added draw changes every line after it. The pieces meet through fixed names
// rather than through state here: define() makes functions that call() and endless() use, and K is
// the counter that loops and conditions share.
class LineGen {
 public:
  explicit LineGen(uint64_t seed) : rng_(seed) {}

  // One line as typed at the prompt.
  std::string line() {
    switch (pick(14)) {
      case 0:
      // One to four statements; with two of the fourteen draws this is the likeliest kind of line.
      case 1: return statements(1 + pick(4));
      case 2: return one_line_structure();
      // Starting K at 0 makes tests such as K<3 begin true; the case above runs with whatever K
      // the session has by then.
      case 3: return "K←0 ⋄ " + one_line_structure();
      case 4: return define();
      case 5: return call();
      case 6: return "⍎'" + quoted(pick(2) ? statements(1 + pick(3)) : one_line_structure()) + "'";
      case 7: return stray();
      case 8: return endless();
      case 9: return "→";
      case 10: return pick(3) ? "'a' ⎕EA '" + quoted(statements(1)) + "'" : "⎕EC '" + quoted(statements(2)) + "'";
      case 11: return big();
      // OFF and CLEAR come only with a word after them: a bare )OFF would end the session before
      // run_batch asks for it.
      case 12: return pick(2) ? "⍎')" + word() + "'" : "X←⍎')" + word() + "'";
      default: return name() + "←" + expr(2);
    }
  }

 private:
  // A number from 0 to n - 1. n must be at least 1, since n - 1 wraps at 0.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
  // Returns a reference into v, which callers pass as a temporary: copy the result within the same
  // expression, as the std::string return types do. v must not be empty.
  template <class T>
  const T& one_of(const std::vector<T>& v) {
    return v[pick(uint32_t(v.size()))];
  }

  std::string name() { return one_of<std::string>({"A", "B", "I", "K", "N", "X", "Y"}); }
  std::string word() { return one_of<std::string>({"FOO", "CLEAR X", "WSID", "", "OFF X", "SI", "RESET"}); }
  std::string number() {
    return one_of<std::string>({"0", "1", "2", "3", "¯1", "0.5", "1E9", "2147483647", "⍳3", "1 2 3", "(⍳0)"});
  }
  // The parenthesised case starts again at depth 1, so nesting has no fixed limit. It still dies
  // out: expr(1) makes 1.5 atoms on average and one atom in six nests, which is 0.25 new levels
  // for each level.
  std::string atom() {
    switch (pick(6)) {
      case 0: return name();
      case 1: return "'ab'";
      case 2: return "(" + expr(1) + ")";
      default: return number();
    }
  }
  std::string expr(int depth) {
    if (depth <= 0 || pick(3) == 0) return atom();
    static const std::vector<std::string> dyadic = {"+", "-", "×", "÷", "⌈", "|", "⍴", ",", "↑", "↓", "⌽",
                                                    "=", "<", "∧", "∊", "⍳", "*", "!", "○", "?", "/"};
    static const std::vector<std::string> monadic = {"-", "÷", "⍳", "⍴", ",", "⌽", "⍉", "~", "?", "⍋", "+/",
                                                     "×/", "⊂", "↑", "⍎"};
    switch (pick(4)) {
      case 0: return one_of(monadic) + expr(depth - 1);
      case 1: return atom() + "+.×" + expr(depth - 1);
      default: return atom() + one_of(dyadic) + expr(depth - 1);
    }
  }
  std::string condition() {
    return one_of<std::string>({"0", "1", "K<3", "K<2", "K>0", "N>0", "2", "'a'", "1 1", "A", "?2"});
  }
  std::string statement() {
    switch (pick(8)) {
      case 0: return "K←K+1";
      case 1: return "⎕←" + expr(1);
      case 2: return name() + "←" + expr(2);
      case 3: return one_of<std::string>({":Leave", ":Continue", "→0", ":Return", "÷0", "UNDEFINED"});
      default: return expr(2);
    }
  }
  // Gives at least one statement, even for n below 1; n = 3 gives three with two separators.
  std::string statements(int n) {
    std::string s = statement();
    for (int i = 1; i < n; ++i) s += " ⋄ " + statement();
    return s;
  }
  std::string one_line_structure() {
    const std::string body = statements(1 + pick(3));
    switch (pick(6)) {
      // K←K+1 stands before the body so that a :Continue drawn into the body cannot skip it, which
      // lets :While K<3 come to its end.
      case 0: return ":While " + condition() + " ⋄ K←K+1 ⋄ " + body + " ⋄ :EndWhile";
      case 1: return ":Repeat " + one_of<std::string>({"", "2", "0", "¯1"}) + " ⋄ K←K+1 ⋄ " + body + " ⋄ :Until K>" + number();
      case 2: return ":If " + condition() + " ⋄ " + body + " ⋄ :Else ⋄ " + statement() + " ⋄ :EndIf";
      case 3: return ":For I :In " + expr(1) + " ⋄ " + body + " ⋄ :EndFor";
      case 4: return ":Select " + atom() + " ⋄ :Case 1 ⋄ " + body + " ⋄ :CaseList 2 3 ⋄ " + statement() + " ⋄ :Else ⋄ 0 ⋄ :EndSelect";
      default: return "I :In " + expr(1) + " ⋄ " + body + " ⋄ :End";
    }
  }
  std::string stray() {
    return one_of<std::string>({":EndWhile", ":EndIf", ":End", ":Until 1", ":EndRepeat", ":While 1", ":Repeat", ":If 1",
                                ":For I :In 1 2", ":Leave", ":Else", ":Case 1", ":GoTo 2", ":ElseIf 0", ":While 0",
                                "X←⍬"});
  }
  std::string endless() {
    // The named functions run only if define() has made them earlier in the same session. The
    // matrix product does end, after 300×300×300 = 27 million multiplications, so an interrupt can
    // land inside one long primitive.
    return one_of<std::string>({":While 1 ⋄ :EndWhile", ":Repeat ⋄ K←K+1 ⋄ :EndRepeat", "LOOP", "REC 1", "DEEP 1",
                                "X←(300 300⍴1)+.×300 300⍴1", "ENDLESS 1"});
  }
  std::string big() {
    // X←X,X doubles whatever X holds, so repeated draws after a large X press on the workspace.
    return one_of<std::string>({"X←1000000⍴1.5", "X←+/⍳1000000", "X←200 200⍴⍳9", "X←(⍳300)∘.+⍳300",
                                "X←⍳100000000", "X←X,X", "⍴X"});
  }
  // Functions: loops within a line and across lines, labels and branches,
  // recursion with locals, each made of generated lines.
  std::string define() {
    const std::string fn = one_of<std::string>({"F", "G", "LOOP", "REC", "DEEP", "ENDLESS", "H"});
    std::string header;
    std::vector<std::string> body;
    if (fn == "LOOP") {
      header = "LOOP";
      body = {"L1:K←K+1", "→L1"};
    } else if (fn == "REC") {
      header = "R←REC N;A;B";
      // No test ends this recursion, and each level keeps its own A and B.
      body = {"A←" + expr(1), "L:R←REC N+1"};
    } else if (fn == "DEEP") {
      header = "R←DEEP N;V";
      // V grows with depth and stays held by its level: called with 1, a hundred levels hold
      // 1+2+...+100 = 5050 elements.
      body = {"V←N⍴N", "R←DEEP¨N+1"};
    } else if (fn == "ENDLESS") {
      header = "ENDLESS N";
      body = {":While 1", "N←N+1", ":EndWhile"};
    } else {
      header = "R←" + fn + " N;K;I";
      body.push_back("K←0 ⋄ R←0");
      const int n = 1 + int(pick(5));
      for (int i = 0; i < n; ++i) {
        switch (pick(6)) {
          case 0:
            // K is not reset here: after a loop has taken it to 3, a later :While K<2 is passed
            // over unless a statement between them lowers K.
            body.push_back(":While K<" + std::to_string(pick(4)));
            body.push_back("K←K+1 ⋄ " + statement());
            body.push_back(":EndWhile");
            break;
          case 1:
            body.push_back(":If " + condition());
            body.push_back(statements(2));
            body.push_back(pick(2) ? ":Else" : ":EndIf");
            // Closes the :If when :Else was drawn; otherwise the line just added has closed it.
            if (body.back() == ":Else") body.push_back(":EndIf");
            break;
          case 2: body.push_back("K←0 ⋄ " + one_line_structure()); break;
          // Leaves the function for a large argument: with 2 drawn, F 3 returns here and F 2 goes
          // on.
          case 3: body.push_back("→(N>" + std::to_string(pick(3)) + ")/0"); break;
          case 4: body.push_back("R←" + fn + " N-1"); break;
          default: body.push_back(statements(1 + pick(2))); break;
        }
      }
    }
    // One quoted literal for each line, as in ⎕FX 'LOOP' 'L1:K←K+1' '→L1'.
    std::string text = "⎕FX '" + quoted(header) + "'";
    for (const std::string& l : body) text += " '" + quoted(l) + "'";
    return text;
  }
  std::string call() { return one_of<std::string>({"F", "G", "H", "F 2", "G 1", "H 0", "X←F 3"}); }
  // Doubles each quote so that the text can stand inside an APL literal: 'ab' becomes ''ab''.
  // Going byte by byte is sound for UTF-8, where no byte of a longer character equals a quote.
  static std::string quoted(const std::string& s) {
    std::string q;
    for (char c : s) {
      q += c;
      if (c == '\'') q += '\'';
    }
    return q;
  }

  std::mt19937_64 rng_;
};

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

// Runs one batch; empty when the session stayed sound, else what went wrong.
std::string run_batch(uint64_t seed, int batch, int lines, int& typed) {
  // The multiplier keeps batches of neighbouring seeds apart: seed 34 starts at 3400102, and seed
  // 35 starts 100003 further on.
  LineGen gen(seed * 100003 + uint64_t(batch));
  // Interrupts draw from a generator of their own, so changing their timing leaves the typed lines
  // as they were.
  std::mt19937_64 rng(seed ^ (uint64_t(batch) << 32));
  Term t;
  if (!t.wait_for("CLEAR WS\n", 60)) return "the session did not start";
  std::vector<std::string> input;
  for (int i = 0; i < lines; ++i) {
    // Stored before it is typed, so that a line the program stops at is in the report.
    input.push_back(gen.line());
    if (!t.type(input.back() + "\n")) return "the program stopped reading";
    ++typed;
    // Interrupts now and then while the lines run.
    if (rng() % 8 == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 15));
      t.interrupt();
      if (rng() % 2) t.interrupt();
    }
    t.read_some(0);
  }
  // The session must answer: → and a line that shows a mark. Until it does,
  // interrupts stop endless lines (one may stop the mark's line too, so the
  // pair is typed again after each).
  const std::string mark = "ZZMARK" + std::to_string(batch) + "_";
  const auto until = std::chrono::steady_clock::now() + 60s;
  bool answered = false;
  size_t last_echo = 0;
  // The first round sends no interrupt, giving the lines a chance to finish by themselves.
  for (int k = 0; !answered && std::chrono::steady_clock::now() < until; ++k) {
    if (k > 0) {
      t.interrupt();
      std::this_thread::sleep_for(10ms);
      t.interrupt();
    }
    t.type("→\n'" + mark + std::to_string(k) + "'\n");
    const auto wait = std::chrono::steady_clock::now() + 500ms;
    // Only a mark at the start of a line counts as the answer; in the echo of the typed line a
    // quote stands before it.
    while (!answered && std::chrono::steady_clock::now() < wait && t.read_some(50) >= 0)
      answered = t.output.find("\n" + mark) != std::string::npos;
    // Remembers where the latest echo is, because WS FULL is an ordinary reply to generated lines
    // and means a wedged workspace only after the mark was typed.
    if (const size_t e = t.output.rfind("'" + mark); e != std::string::npos) last_echo = e;
  }
  std::string fault;
  if (!answered)
    fault = last_echo != 0 && t.output.find("WS FULL", last_echo) != std::string::npos ? "the workspace is wedged"
                                                                                      : "the session does not answer";
  // Sent even after a fault, so that the program is still asked to end; the first fault found is
  // the one reported.
  t.type(")OFF\n");
  const int status = t.finish(30);
  if (fault.empty() && status != 0)
    fault = status == -2 ? "the program does not end" : "the program ended with " + std::to_string(status) +
                                                            " (signal " + std::to_string(t.end_signal()) + ")";
  if (std::getenv("ZOLT_FUZZ_SHOW")) std::fputs(t.output.c_str(), stdout);
  // Searches the whole output, so a report early in the batch counts although the session answered
  // later.
  for (const char* bad : {"system error", "SYSTEM ERROR", "Quendar"})
    if (fault.empty() && t.output.find(bad) != std::string::npos) fault = std::string("it reported ") + bad;
  if (fault.empty()) return "";
  std::string report = fault + " (seed " + std::to_string(seed) + ", batch " + std::to_string(batch) + ")\ninput:\n";
  for (const std::string& l : input) report += "  " + l + "\n";
  const size_t tail = t.output.size() > 3000 ? t.output.size() - 3000 : 0;
  return report + "output (end):\n" + t.output.substr(tail);
}

TEST(SessionFuzz, GeneratedSessionsWithInterruptsStaySound) {
  const uint64_t seed = env_number("ZOLT_FUZZ_SEED", 34);
  const auto budget = std::chrono::seconds(env_number("ZOLT_FUZZ_SECONDS", 4));
  const auto start = std::chrono::steady_clock::now();
  int typed = 0, batches = 0;
  // The budget is checked between batches: at least one runs, even with 0 seconds, and the last
  // may run past it.
  for (int batch = 0; batch == 0 || std::chrono::steady_clock::now() - start < budget; ++batch) {
    const std::string fault = run_batch(seed, batch, 80, typed);
    ++batches;
    ASSERT_EQ(fault, "");
  }
  std::printf("%d generated lines in %d sessions\n", typed, batches);
}

}  // namespace
