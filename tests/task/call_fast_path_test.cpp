// Calls of defined functions with the call's fast path on and off: random
// sessions of calls, each of defined functions and operators, labels,
// locals, localised system variables, recursion, errors and suspended
// functions, stops and traces, ⎕SI and )SI, )RESET, run as transcripts run
// (the heap verified before every line). Both runs must show the very same
// session.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "support/transcript.h"

namespace zolt::test {
namespace {

class CallLines {
 public:
  explicit CallLines(uint32_t seed) : g_(seed) {}

  static std::vector<std::string> prelude() {
    return {
        "⎕FX 'R←INC X' 'R←X+1'",
        "⎕FX 'R←A ADD B' 'R←A+B'",
        "⎕FX 'R←SUMTO N;T;⎕IO' '⎕IO←0' 'T←⍳N' 'R←+/T'",
        "⎕FX 'R←LOOP N;I' 'R←I←0' 'L:→(I≥N)/E' 'R←R+I' 'I←I+1' '→L' 'E:R←-R'",
        "⎕FX 'R←TWO N' 'A:R←N' 'B:R←R,A,B'",
        "⎕FX 'NORES X' 'Y←X'",
        "⎕FX 'R←DIV X' 'R←1÷X'",
        "⎕FX 'R←FACT N' 'R←1' '→(N≤1)/0' 'R←N×FACT N-1'",
        "⎕FX 'R←SELF X;SELF' 'SELF←X' 'R←SELF×2'",
        "⎕FX 'R←CS X' ':If X>2' 'R←''big''' ':Else' 'R←X' ':EndIf'",
        "⎕FX 'R←A OPT B' ':If 0=⎕NC ''A''' 'A←10' ':EndIf' 'R←A+B'",
        "⎕FX 'R←NIL' 'R←42'",
        "⎕FX 'R←(F TWICE) X' 'R←F F X'",
        "⎕FX 'R←A (F WITH G) B' 'R←(F A) G B'",
        "⎕FX 'R←DEPTH X' 'R←(⍴⎕SI),X'",
        "⎕FX 'R←GLOB X' 'G←G+X' 'R←G'",
        "⎕FX 'R←ERASE X' 'R←⎕EX ''GONE''' 'R←R,X'",
        "⎕FX 'R←GONE X' 'R←X'",
        // Scalar results of mixed storage types for the operators to gather.
        "⎕FX 'R←MX X' ':If X>2' 'R←X' ':Else' 'R←X>1' ':EndIf'",
        "⎕FX 'R←HALF X' 'R←X÷2'",
        "⎕FX 'R←CH X' 'R←(1+5|X)⊃''abcde'''",
        "⎕FX 'R←A MAX B' 'R←A⌈B÷3'",
        // Operators of the frameless form.
        "⎕FX 'R←A(F OP G)B' 'R←(A F B)G B'",
        "⎕FX 'R←(F OP1)B;T' 'T←B F 1' 'R←T F T'",
        "G←0 ⋄ V←⍳5 ⋄ W←5⍴2 ⋄ E←⍳0 ⋄ NV←(1 2)(3 4 5) ⋄ C←'abc' ⋄ B←1 0 1",
        // Little room left, so that calls often compact the heap.
        "BIG←(⌊⎕WA÷4.15)⍴7",
    };
  }

  std::string line() {
    static const char* const fixed[] = {
        "INC¨ V",        "R←INC¨ V",       "INC¨ NV",          "INC¨ E",          "INC¨ C",
        "INC¨ B",        "V ADD¨ W",       "1 ADD¨ V",         "NV ADD¨ 1",       "V ADD¨ 1 2",
        "E ADD¨ E",      "C ADD¨ 1",       "SUMTO¨ V",         "LOOP¨ V",         "TWO¨ V",
        "NORES¨ V",      "R←NORES¨ V",     "DIV¨ 2 1 0",       "FACT¨ V",         "SELF¨ V",
        "CS¨ V",         "OPT¨ V",         "2 OPT¨ V",         "(INC TWICE)¨ V",  "INC TWICE¨ V",
        "DEPTH¨ V",      "GLOB¨ V",        "INC¨¨ NV",         "INC[1]¨ V",       "⊂INC¨ V",
        "INC¨ INC¨ V",   "ADD/¨ NV",       "V (INC WITH ADD)¨ W", "INC 5",        "3 ADD 4",
        "FACT 6",        "LOOP 4",         "TWO 7",            "SELF 3",          "DIV 0",
        "NORES 1",       "Z←NORES 1",      "INC TWICE 3",      "NIL",             "NIL¨ V",
        "ADD 3",         "1 INC 2",        "OPT 5",            "CS 1",            "CS 4",
        "ERASE¨ 1",      "⎕FX 'R←GONE X' 'R←X'", "GONE¨ V",    "SUMTO 4",         "→",
        "3 ⎕STOP 'LOOP'", "(⍳0) ⎕STOP 'LOOP'", "1 ⎕TRACE 'INC'",  "(⍳0) ⎕TRACE 'INC'",  "2 ⎕STOP 'TWO'",
        "(⍳0) ⎕STOP 'TWO'", ")SI",            ")SINL",            ")RESET",          "⎕SI",
        "⎕LC",           "⎕SI⍳⊂'INC'",   "MX¨ V",            "HALF¨ V",         "CH¨ V",
        "V MAX¨ W",      "MX¨ 1.5 3",      "V∘.ADD W",         "V∘.MAX 1 2",      "1 3∘.MAX V",  
        "ADD/ 2 3⍴V",    "2 ADD/ V",       "MAX/ V",           "⍎¨ '1' '2.5' '3'", "⍎¨ '1' 'C' '2'",
        "V∘.CH V",       "MX¨ 2 3⍴V",      "HALF¨ ⍳0",         "(⍳¨V)∘.ADD 1",    "ADD⌿ 2 3⍴V",          "G",                "⎕IO←0",           "⎕IO←1",
        "2(×OP+)3",      "V(×OP+)¨W",      "(+OP1)¨V",         "1 2 3(⌈OP-)¨3",   "2(+OP×)'a'",
        "2(INC OP ADD)3", "2(ADD OP ADD)3", "1 ⎕STOP 'OP'",    "(⍳0) ⎕STOP 'OP'", "1 ⎕TRACE 'OP1'",
        "(⍳0) ⎕TRACE 'OP1'", "+/¨NV",       "-/¨NV,⊂⍳0",        "3+NV",            "NV×2.5",
        "2147483647+NV", "+/¨1+NV",        "(×OP+)/V",         "R←0 ⋄ R←R(×OP+)¨V",
    };
    switch (pick(6)) {
      case 0: {
        const std::string n = std::to_string(pick(40));
        return "R←INC¨ " + n + "⍴" + std::to_string(pick(1000)) + "×?" + n + "⍴3";
      }
      case 1: {
        const std::string n = std::to_string(1 + pick(30));
        return "R←(?" + n + "⍴100) ADD¨ ÷1+?" + n + "⍴9";
      }
      default:
        return fixed[pick(int(std::size(fixed)))];
    }
  }

 private:
  int pick(int n) { return int(g_() % uint32_t(n)); }
  std::mt19937 g_;
};

SessionRun play(const std::vector<std::string>& lines, bool fast) {
  fast_paths.call = fast;
  std::vector<TranscriptLine> typed;
  for (const std::string& l : lines) typed.push_back({true, l, int(typed.size() + 1), ""});
  SessionRun run = run_session(typed);
  fast_paths.call = true;
  return run;
}

// The two runs show the same session, line by line.
void expect_same_sessions(const SessionRun& fast, const SessionRun& slow) {
  EXPECT_TRUE(fast.heap_error.empty()) << "after line " << fast.lines_read << ": " << fast.heap_error;
  EXPECT_TRUE(slow.heap_error.empty()) << "after line " << slow.lines_read << ": " << slow.heap_error;
  EXPECT_EQ(fast.output.find("SYSTEM ERROR"), std::string::npos);
  // Line by line, so that a difference names its place.
  std::vector<std::string> a, b;
  for (auto [text, out] : {std::pair{&fast.output, &a}, std::pair{&slow.output, &b}}) {
    size_t at = 0;
    while (at < text->size()) {
      const size_t nl = text->find('\n', at);
      const size_t end = nl == std::string::npos ? text->size() : nl;
      out->push_back(text->substr(at, end - at));
      at = end + 1;
    }
  }
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "session line " << i + 1;
}

TEST(CallFastPath, RandomSessionsShowTheSame) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    CallLines make(seed);
    std::vector<std::string> lines = CallLines::prelude();
    while (lines.size() < 300) lines.push_back(make.line());
    lines.push_back(")SI");
    lines.push_back("⎕WA>0");
    const SessionRun fast = play(lines, true);
    const SessionRun slow = play(lines, false);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_NE(fast.output.find("\n2 3 4 5 6\n"), std::string::npos);  // INC¨ V ran
    expect_same_sessions(fast, slow);
  }
}

// The frame of a call (its header's names, locals and labels localised and
// bound, its records restored at the end) and the branches inside it: random
// sessions of recursive calls, locals and labels that shadow globals, more
// locals and labels than a frame reads ahead, branches to labels, to 0 and
// out of range, errors inside calls (⎕ET, ⎕EM, the state indicator) and the
// resumption of a suspended function.
class FrameLines {
 public:
  explicit FrameLines(uint32_t seed) : g_(seed) {}

  static std::vector<std::string> prelude() {
    std::string many = "⎕FX 'R←MANY N' 'R←0'";
    for (int i = 1; i <= 18; ++i) many += " 'L" + std::to_string(i) + ":R←R+1'";
    many += " '→(R<N)/L3' 'R←R,L1,L17,L18'";
    const char* const names[] = {"A", "B", "C", "D", "E", "F", "H", "I", "J",
                                 "K", "M", "O", "P", "Q", "S", "T", "U", "W"};
    std::string locals = "⎕FX 'R←LOC X", chain;
    for (const char* n : names) {
      locals += std::string(";") + n;
      chain += std::string(n) + "←";
    }
    locals += "' '" + chain + "X' 'R←A+W+⎕NC ''V'''";
    return {
        "⎕FX 'R←FIB N' '→(N>1)/L' 'R←N ⋄ →0' 'L:R←(FIB N-1)+FIB N-2'",
        "⎕FX 'R←SHAD X;G;V' 'G←X' 'V←G×2' 'R←G+V+PEEK 0'",
        "⎕FX 'R←PEEK X' 'R←G+X'",
        "⎕FX 'R←CALLER X;G' 'G←100' 'R←PEEK X'",
        many,
        locals,
        "⎕FX 'R←OUT N' 'R←N' '→N×~N∊1 2' 'R←R+1' 'R←R×10'",
        "⎕FX 'R←JMP N' '→(N>0)/A,B' 'R←0 ⋄ →0' 'A:R←1' 'B:R←R,2'",
        "⎕FX 'R←LERR X' 'L:R←X' '→(X>0)/M' 'R←⍳¯1' 'M:R←1÷X-1' 'R←R,L,M'",
        "⎕FX 'R←DEEP N' '→(N=0)/Z' 'R←DEEP N-1 ⋄ →0' 'Z:R←1÷0'",
        "⎕FX 'R←(F OPL) X' '→(X>2)/K' 'R←F X ⋄ →0' 'K:R←F F X'",
        "⎕FX 'R←A (F OPD G) B;L' 'L←A F B' '→(L>5)/Q' 'R←L ⋄ →0' 'Q:R←L G B'",
        "⎕FX 'R←SELFL X;SELFL' 'SELFL←X' '→(X<3)/0' 'R←SELFL+1'",
        "⎕FX 'R←NOLAB X' 'R←X' '→4' 'R←R+100'",
        "⎕FX 'R←INC X' 'R←X+1'",
        // Control-structure levels (their records), a function that erases
        // itself while it runs (its name's last use ends with the call), a
        // localised system variable and a call without a result.
        "⎕FX 'R←LVL N;I' 'R←0' ':For I :In ⍳N' ':If 0=2|I' ':While R<I' 'R←R+1' ':EndWhile' ':EndIf' ':EndFor'",
        "⎕FX 'R←SELFX X' 'R←⎕EX ''SELFX''' 'R←R,X'",
        "⎕FX 'R←IOL X;⎕IO' '⎕IO←0' 'R←(⍳X),FIB X'",
        "⎕FX 'NR X' 'G←X'",
        "G←7 ⋄ V←⍳5 ⋄ L←'global L' ⋄ M←'global M' ⋄ A←'global A' ⋄ Q←⍳0",
        // Little room left, so that calls often compact the heap.
        "BIG←(⌊⎕WA÷4.15)⍴7",
    };
  }

  std::string line() {
    static const char* const fixed[] = {
        "FIB¨ ⍳8",        "FIB 10",          "R←FIB 7",         "SHAD¨ V",        "CALLER 5",
        "G",              "L",               "M",               "A",              "V",
        "MANY 30",        "MANY 5",          "LOC 3",           "LOC¨ V",         "OUT¨ 0 1 2 3 99 ¯1",
        "OUT 3",          "OUT 4",           "JMP¨ 0 1",        "LERR 2",         "LERR 0",
        "LERR 1",         "DEEP 3",          "→⎕LC+1",          "→⎕LC",           "→",
        "⎕ET",            "⎕EM",             ")SI",             "⎕SI",            "⎕LC",
        "(INC OPL)¨ V",   "FIB OPL 4",       "2 (+ OPD ×) 3",   "4 (× OPD -)¨ V", "SELFL¨ V",
        "SELFL 5",        "NOLAB 1",         "FIB 'a'",         "FIB 2 2⍴1",      ")RESET",
        "2 ⎕STOP 'FIB'",  "(⍳0) ⎕STOP 'FIB'", "3 ⎕TRACE 'JMP'", "(⍳0) ⎕TRACE 'JMP'", "⎕EX 'Q'",
        "L←⍳3",           "→L",              "FIB¨ ⍳¨⍳3",       "M←0",            "Q←⍳0",
        "LVL¨ ⍳6",        "LVL 5",           "SELFX 3",         "⎕FX 'R←SELFX X' 'R←⎕EX ''SELFX''' 'R←R,X'",
        "IOL¨ 2 3",       "IOL 'a'",         "NR 4",            "Z←NR 4",         "1 ⎕TRACE 'FIB'",
        "(⍳0) ⎕TRACE 'FIB'", "3 ⎕STOP 'LVL'", "(⍳0) ⎕STOP 'LVL'", "⎕IO",         "FIB LVL 3",
    };
    switch (pick(5)) {
      case 0: return "FIB " + std::to_string(pick(12));
      case 1: {
        const int n = pick(8) - 2;
        return "R←OUT¨ " + (n < 0 ? "¯" + std::to_string(-n) : std::to_string(n)) + " " + std::to_string(pick(6));
      }
      default: return fixed[pick(int(std::size(fixed)))];
    }
  }

 private:
  int pick(int n) { return int(g_() % uint32_t(n)); }
  std::mt19937 g_;
};

TEST(CallFastPath, RandomFramesAndBranchesShowTheSame) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    FrameLines make(seed);
    std::vector<std::string> lines = FrameLines::prelude();
    while (lines.size() < 300) lines.push_back(make.line());
    lines.push_back(")SI");
    lines.push_back("⎕WA>0");
    const SessionRun fast = play(lines, true);
    const SessionRun slow = play(lines, false);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_NE(fast.output.find("\n55\n"), std::string::npos);  // FIB 10 ran
    expect_same_sessions(fast, slow);
  }
}

}  // namespace
}  // namespace zolt::test
