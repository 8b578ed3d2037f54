// Random sessions: generated lines that mix strands passed to defined
// functions and operators, nested arguments, scalar functions with axes,
// extreme indices and counts, errors, suspended functions, ⍎, ⎕EC and ⎕EA,
// evaluated input (⎕ within a strand) answered with strands and assignments,
// run as transcripts run (the heap verified before every line). Whatever a
// line computes or refuses, the session must never reach a system error.
// ZOLT_RANDOM_SEED and ZOLT_RANDOM_LINES run other or longer sessions;
// ZOLT_RANDOM_SHOW names a file that receives what the sessions showed, and
// ZOLT_RANDOM_INPUT one that receives their lines before they run (input for
// zolt-term, to replay a session that does not end).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/transcript.h"

namespace zolt::test {
namespace {

class LineMaker {
 public:
  explicit LineMaker(uint32_t seed) : g_(seed) {}

  // The definitions and variables every session starts with.
  static std::vector<std::string> prelude() {
    return {
        "⎕FX 'Z←F L' 'Z←L 5'",
        "⎕FX 'Z←B R' 'Z←5 R'",
        "⎕FX 'Z←L D R' 'Z←L R'",
        "⎕FX 'Z←S L' 'Z←L÷0'",
        "⎕FX 'Z←K L' 'Z←⍎''L 1'''",
        "⎕FX 'Z←E L' 'Z←⎕EC ''L 2'''",
        "⎕FX 'Z←T L' 'Z←''L'' ⎕EA ''L÷0'''",
        "⎕FX 'Z←(FN OP) R' 'Z←FN R 1'",
        "⎕FX 'Z←L (FN DOP GN) R' 'Z←(L FN R) GN R'",
        "⎕FX 'Z←LP N' 'Z←⍳0' ':For I :In N' 'Z←Z,⊂I 1' ':EndFor'",
        "⎕FX 'Z←IF N' ':If 1∊N' 'Z←N 1' ':Else' 'Z←⎕EC ''N÷0''' ':EndIf'",
        "A←1 2 3 ⋄ C←(1 2)(3 'x') ⋄ M←2 3⍴⍳6 ⋄ N←⊂2 2⍴'abcd' ⋄ W←'ab' 9",
    };
  }

  std::string line() {
    // The answer to a ⎕ prompt that the line before may have opened (if it
    // did not, the answer runs as a line of its own).
    if (!answer_.empty()) return std::exchange(answer_, std::string());
    switch (pick(22)) {
      case 0: return "→";
      case 1: return pick(2) ? "⎕IO←0" : "⎕IO←1";
      case 2: return expr(2) + " ⋄ " + expr(2);
      case 3: return std::string("⎕EC ") + (pick(2) ? "2 2⍴" : "1 1⍴") + quote(expr(1));
      case 4: return evaluated_input();
      default: return expr(3);
    }
  }

 private:
  int pick(int n) { return int(g_() % uint32_t(n)); }
  template <size_t N>
  const char* one(const char* const (&a)[N]) {
    return a[pick(int(N))];
  }

  // A line that asks for evaluated input in the middle of a strand or an
  // expression; its answer (kept for the next line) assigns, strands or
  // both, as a user types at the ⎕: prompt.
  std::string evaluated_input() {
    static const char* const targets[] = {"X", "X Y", "(X Y)", "A", "L"};
    switch (pick(6)) {
      case 0: answer_ = std::string(one(targets)) + "←" + strand(); break;
      case 1: answer_ = "(" + std::string(one(targets)) + "←" + strand() + ")"; break;
      case 2: answer_ = "X Y←" + value(1); break;
      case 3: answer_ = strand(); break;
      case 4: answer_ = item() + " (X←" + item() + ")"; break;
      default: answer_ = expr(1); break;
    }
    switch (pick(5)) {
      case 0: return "⎕ " + item();
      case 1: return item() + " ⎕";
      case 2: return "X←" + item() + " ⎕ " + item();
      case 3: return "⍴⎕ " + strand();
      default: return std::string(pick(2) ? "F " : "≡") + "⎕ " + item();
    }
  }

  static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
      q += c;
      if (c == '\'') q += '\'';
    }
    return q + "'";
  }

  std::string number() {
    static const char* const n[] = {"0", "1", "2", "3", "7", "¯1", "2.5", "¯0.5", "1E3", "0.1", "1 0 1", "1 2 3"};
    return one(n);
  }
  // Numbers for indices, counts and axes, extremes among them.
  std::string count() {
    static const char* const n[] = {"0", "1", "2", "3", "¯1", "¯2", "1.5", "¯2147483648", "2147483647", "1E10"};
    return one(n);
  }
  std::string simple() {
    static const char* const c[] = {"'a'", "'ab'", "'abc'", "''", "' '", "A", "C", "M", "N", "W", "L", "(⍳0)"};
    switch (pick(5)) {
      case 0: return number();
      case 1: return one(c);
      case 2: return "⍳" + std::to_string(pick(5));
      case 3: return std::to_string(1 + pick(3)) + " " + std::to_string(1 + pick(3)) + "⍴" + atom();
      default: return strand();
    }
  }
  std::string atom() {
    static const char* const a[] = {"1", "'x'", "(1 2)", "('ab' 3)", "(⊂1 2)", "A", "C"};
    return one(a);
  }
  // A strand of two to four items, written side by side.
  std::string strand() {
    std::string s = item();
    for (int i = 0, n = 1 + pick(3); i < n; i++) s += " " + item();
    return s;
  }
  std::string item() {
    static const char* const it[] = {"1", "2", "'a'", "'bc'", "(1 2)", "(3 'x')", "A", "(⊂'q')", "2.5", "¯1"};
    return one(it);
  }
  std::string value(int depth) {
    if (depth <= 0 || pick(3) != 0) return simple();
    switch (pick(3)) {
      case 0: return "(" + expr(depth - 1) + ")";
      case 1: return "(" + expr(depth - 1) + ") " + item();
      default: return "⊂" + value(depth - 1);
    }
  }
  std::string axis() {
    static const char* const a[] = {"[1]", "[2]", "[1 2]", "[2 1]", "[3]", "[1.5]", "[0]", "[¯2147483648]"};
    return one(a);
  }
  std::string expr(int depth) {
    static const char* const mon[] = {"-", "×", "÷", "|", "⌊", "⌈", "~", "⍴", ",", "⍳", "⊂", "⊃", "↑", "↓",
                                      "⌽", "⊖", "⍉", "∊", "≡", "⍋", "⍒", "⍕", "+/", "×\\", "⍴¨", "⊂¨", "-¨"};
    static const char* const scal[] = {"+", "-", "×", "÷", "⌈", "⌊", "|", "*", "=", "<", "≠", "∧", "∨"};
    static const char* const dy[] = {"⍴", ",", "⍳", "∊", "⍷", "~", "↑", "↓", "⌽", "⊖", "⍉", "⊃", "/", "\\",
                                     "⌷", "⊥", "⊤", "⍕", "⍪", "≡", "⍋", "∘.+", "+.×", "+/", ",¨", "⍴¨", "⊃¨"};
    static const char* const called[] = {"F ", "B ", "S ", "K ", "E ", "T ", "+OP ", "⍴OP ",
                                         "F¨", "D/", "D\\", "LP ", "IF ", "⊂OP¨"};
    static const char* const withaxis[] = {",", "⌽", "⊖", "↑", "↓", "/", "\\", "⍪", "+/", "+\\", "D/"};
    static const char* const monaxis[] = {"⊂", "⌽", "⊖", ",", "+/", "×\\", "D/", "↑", "⊃"};
    static const char* const names[] = {"A", "C", "L", "X"};
    if (depth <= 0) return value(0);
    switch (pick(19)) {
      case 0: return value(depth);
      case 1: return std::string(one(mon)) + expr(depth - 1);
      case 2: return value(depth - 1) + one(scal) + expr(depth - 1);
      case 3: return value(depth - 1) + one(scal) + axis() + expr(depth - 1);
      case 4: return value(depth - 1) + one(dy) + expr(depth - 1);
      case 5: return count() + one(dy) + expr(depth - 1);
      case 6: return std::string(one(called)) + (pick(2) ? strand() : value(depth - 1));
      case 7: return value(depth - 1) + " D " + value(depth - 1);
      case 8: return value(depth - 1) + " +DOP, " + value(depth - 1);
      case 9: return "⍎" + quote(expr(depth - 1));
      case 10: return "⎕EC " + quote(expr(depth - 1));
      case 11: return quote(expr(depth - 1)) + " ⎕EA " + quote(expr(depth - 1));
      case 12: return std::string(one(names)) + "←" + expr(depth - 1);
      case 13: return value(depth - 1) + one(withaxis) + axis() + expr(depth - 1);
      case 14: return std::string(one(monaxis)) + axis() + expr(depth - 1);
      case 15: return value(depth - 1) + " ∘.D " + value(depth - 1);
      case 16: {
        // Indexed and selective assignment.
        switch (pick(4)) {
          case 0: return std::string(pick(2) ? "A[" : "C[") + count() + "]←" + expr(depth - 1);
          case 1: return "(" + count() + "⊃C)←" + expr(depth - 1);
          case 2: return "(⊃C)←" + expr(depth - 1);
          default: return "(" + count() + "↑A)←" + expr(depth - 1);
        }
      }
      case 17: {
        static const char* const fmt[] = {"'I5'", "'F8.2'", "'E10.3'", "'G<ZZ9>'", "'3A1'", "'I2147483647'"};
        return std::string(one(fmt)) + " ⎕FMT " + value(depth - 1);
      }
      default: return "(" + value(depth - 1) + ")[" + count() + "]";
    }
  }
  std::mt19937 g_;
  std::string answer_;
};

// The line that was running when the output reached position `at`: the
// last input echoed before it.
std::string line_before(const std::string& output, size_t at, const std::vector<std::string>& lines) {
  std::string found;
  for (const std::string& l : lines) {
    const size_t p = output.rfind("      " + l + "\n", at);
    if (p != std::string::npos && (found.empty() || p > output.rfind("      " + found + "\n", at))) found = l;
  }
  return found;
}

uint32_t env_or(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(RandomSessions, NoLineEndsInASystemError) {
  const uint32_t first = env_or("ZOLT_RANDOM_SEED", 1);
  const uint32_t per_session = env_or("ZOLT_RANDOM_LINES", 500);
  const uint32_t sessions = std::getenv("ZOLT_RANDOM_SEED") ? 1 : 6;
  for (uint32_t seed = first; seed < first + sessions; seed++) {
    LineMaker make(seed);
    std::vector<std::string> lines = LineMaker::prelude();
    while (lines.size() < per_session) lines.push_back(make.line());
    if (const char* input = std::getenv("ZOLT_RANDOM_INPUT")) {
      std::ofstream f(input, std::ios::app);
      for (const std::string& l : lines) f << l << "\n";
    }
    std::vector<TranscriptLine> typed;
    for (const std::string& l : lines) typed.push_back({true, l, int(typed.size() + 1), ""});
    const SessionRun run = run_session(typed);
    if (const char* show = std::getenv("ZOLT_RANDOM_SHOW")) std::ofstream(show, std::ios::app) << run.output;
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(run.heap_error.empty()) << "the heap is damaged after line " << run.lines_read << ": "
                                        << (run.lines_read ? lines[run.lines_read - 1] : "") << "\n"
                                        << run.heap_error;
    EXPECT_EQ(run.status, 0);
    const size_t at = run.output.find("SYSTEM ERROR");
    EXPECT_EQ(at, std::string::npos) << "system error after: " << line_before(run.output, at, lines);
  }
}

}  // namespace
}  // namespace zolt::test
