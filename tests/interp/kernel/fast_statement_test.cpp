// Statements run without the parser's state machine against the same
// statements run through it: random functions of assignments and branches
// on values of every simple type (and some that the fast statements leave
// alone) run with the fast statements on and off. The output (errors and
// their carets included), every variable's value and use count, and the
// parser's fields at every end of a statement and of a line must be the
// same; the heap must be sound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/fast_statement.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/defnkit.h"
#include "support/valuebytes.h"

namespace zolt::test {
namespace {

using namespace wsf;

// The parser's fields at a probe, as text. The poll counter is not among
// them: it is reloaded at every statement and every line, and the typed
// kernels tick it or not by their own paths.
std::vector<std::string>* g_trace = nullptr;
// Functions whose own statements are not traced: a call of them may run
// without a frame, and only what it leaves behind is compared.
wsoff g_callee = 0, g_callee2 = 0;
// Whether the header slots are compared: they share their bytes with the
// tokeniser's and the 80-bit arithmetic's scratch, which the general path of
// an executed text writes and a kept value does not.
bool g_header = true;

void probe(int state, Ws& ws) {
  if (!g_trace) return;
  if (ws[curfn] != 65535 && g_callee != 0 &&
      (symentry(ws[curfn]) == g_callee || symentry(ws[curfn]) == g_callee2))
    return;
  std::string s = std::to_string(state);
  auto put = [&](const char* name, uint64_t v) { s += std::string(" ") + name + "=" + std::to_string(v); };
  put("tokcnt", ws[tokcnt]);
  put("linecur", ws[linecur]);
  for (int i = 0; i < 6; ++i) put("reg", ws.u8(tokcls.off + i));
  put("stktop", ws[stktop]);
  put("atnint", ws[atnint]);
  put("eflags", ws[eflags]);
  put("eflags2", ws[eflags2]);
  put("opflags", ws[opflags]);
  put("primno", ws[primno]);
  put("curlno", uint32_t(ws[curlno]));
  put("istate", ws[istate]);
  put("scstate", ws[scstate]);
  put("dflags", ws[dflags]);
  // What an execute leaves behind. (The result count is not among them:
  // the kernels write it and nothing reads it.)
  put("qet", ws[qet_major] << 16 | ws[qet_minor]);
  put("tfword", ws[tfword]);
  put("lastline", ws[lastline] != 0);
  put("dfnstate", ws[dfnstate]);
  put("lnametop", ws[lnametop]);
  put("xeqlevel", ws[xeqlevel]);
  put("xeqreq", ws[xeqreq]);
  put("xeqcall", ws[xeqcall]);
  put("deadman", ws[deadman] != 0);
  put("trapst", ws[trapst]);
  put("sflags", ws[sflags]);
  put("xflags", ws[xflags]);
  // What a call leaves.
  if (g_header)
    for (const wsoff f : {hdrres.off, hdrlarg.off, hdrfn.off, hdrrarg.off, hdrmon.off, hdrlop.off, hdrrop.off})
      put("hdr", ws.u16(f));
  put("nestlim", uint16_t(ws[nestlim]));
  // The control structures' level records of the running function.
  if (ws[curlno] > 0 && !(ws[istate] & (IS_IMMED | IS_EVAL)))
    for (int32_t level = 0; level < 16; ++level) {
      const wsoff r = sc_find_local_data(level, ws);
      if (r == 0) break;
      if (ws.u8(r + lcl::marker) != lcl::MARKER) continue;
      put("rec", ws.u8(r + lcl::kind));
      put("line", ws.u16(r + lcl::line));
      put("counter", ws.u32(r + lcl::counter));
      const wsoff o = ws.u32(r + lcl::object);
      s += " obj=" + (o != 0 ? value_bytes(ws, o) : std::string("-"));
    }
  g_trace->push_back(s);

}

class FastStatementTest : public DefnTest {
 protected:
  FastStatementTest() : DefnTest(4u << 20) { statement_probe = probe; }
  ~FastStatementTest() override {
    statement_probe = nullptr;
    g_trace = nullptr;
    g_callee = 0;
    g_callee2 = 0;
    g_header = true;
    fast_paths = FastPaths{};
  }

  struct Run {
    std::string out;
    std::vector<std::string> trace;
    std::string names;
  };

  // The names' values, kinds and use counts.
  std::string names_state(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) {
      const wsoff e = entry(n);
      const wsoff o = ws.u32(e + se::value);
      s += n + ":" + std::to_string(ws.u8(e + se::kind)) + ":" + std::to_string(ws.u16(e + se::uses)) + ":" +
           ((ws.u8(e + se::kind) & 0x7f) == K_VAR && o ? value_bytes(ws, o) : "-") + ";";
    }
    return s;
  }

  // Whether the fast runs have the statement reader on (the parser's short
  // cuts are on in every fast run).
  bool statement_on_ = true;
  // Whether the general runs have the scalar functions' direct computation
  // on one-element numbers off too.
  bool one_too_ = false;

  Run run_with(bool fast, const std::vector<std::string>& setup, const std::string& call,
               const std::vector<std::string>& names, const std::vector<std::string>& after = {}) {
    // The general run has the parser's own short cuts off too.
    fast_paths.statement = fast && statement_on_;
    fast_paths.parse = fast;
    if (one_too_) fast_paths.one = fast;
    Run r;
    for (const std::string& l : setup) r.out += lines({l});
    // Scratch fields that each use sets before it reads them start alike.
    ws[xeqreq] = 0;
    ws[xeqlevel] = 0;
    ws[lnametop] = 0;
    clear_header_slots(ws);
    ws[hdrmon] = 0;
    g_trace = &r.trace;
    r.out += lines({call});
    g_trace = nullptr;
    for (const std::string& l : after) r.out += lines({l});
    r.names = names_state(names);
    EXPECT_HEAP_OK(ws);
    clear_si();
    fast_paths.statement = true;
    fast_paths.parse = true;
    fast_paths.one = true;
    return r;
  }

  void same(const std::vector<std::string>& setup, const std::string& call,
            const std::vector<std::string>& names, const std::vector<std::string>& after = {}) {
    // Two first runs keep what their executed texts keep (a text is kept
    // the second time it is met), so that both runs below find the same
    // kept lines.
    run_with(true, setup, call, names, after);
    run_with(true, setup, call, names, after);
    const Run f = run_with(true, setup, call, names, after);
    const Run g = run_with(false, setup, call, names, after);
    std::string text;
    for (const std::string& l : setup) text += l + "\n";
    EXPECT_EQ(f.out, g.out) << text;
    EXPECT_EQ(f.names, g.names) << text;
    size_t i = 0;
    while (i < f.trace.size() && i < g.trace.size() && f.trace[i] == g.trace[i]) ++i;
    if (i < f.trace.size() || i < g.trace.size())
      ADD_FAILURE() << text << "parser fields differ at probe " << i << "\n fast:    "
                    << (i < f.trace.size() ? f.trace[i] : "(none)") << "\n general: "
                    << (i < g.trace.size() ? g.trace[i] : "(none)");
  }
};

// A ⎕FX argument from lines.
std::string fx(const std::vector<std::string>& lines) {
  std::string s = "⎕FX";
  for (const std::string& l : lines) {
    std::string q;
    for (char c : l) q += c == '\'' ? std::string("''") : std::string(1, c);
    s += " '" + q + "'";
  }
  return s;
}

TEST_F(FastStatementTest, ShapesAgree) {
  // Each body runs in Z←F with locals A B C; G is global.
  const std::vector<std::vector<std::string>> bodies = {
      {"A←1", "B←2", "C←A+B", "Z←C×B"},
      {"A←2147483647", "B←A+1", "C←A×A", "Z←¯2147483648-B"},  // overflow redone in floats
      {"A←0.5", "B←A+1", "C←A×B", "Z←C-3"},
      {"A←1E308", "B←A×10"},                                   // DOMAIN ERROR
      {"A←'x'", "B←A+1"},                                      // DOMAIN ERROR
      {"A←1 2", "B←A+1", "Z←B"},                               // not a scalar
      {"B←U+1"},                                               // VALUE ERROR
      {"A←3", "Z←A<4", "Z←Z+Z", "B←A⌈7", "C←A⌊¯7", "Z←A≠3"},
      {"A←0", "L:A←A+1", "→(A<5)/L", "Z←A"},
      {"A←0", "L:A←A+1", "→(A≥5)/E", "→L", "E:Z←A"},
      {"A←0", "A←A+1 ⋄ →(A<3)/2", "Z←A"},                      // the branch to its own line
      {"A←1", "→(A=1)/0", "Z←7"},
      {"A←5", "→A×0", "Z←1"},
      {"A←1 ⋄ B←A+1 ⋄ C←B+'x'"},                              // the caret after fast statements
      {"G←G+1", "Z←G"},
      {"A←1", "A←A+0.5", "A←A×2", "Z←A"},
      {"A←1", "→(A<2.5)/3", "Z←1", "Z←2"},                     // a float condition
      {"A←1", "→(A+1)/3", "Z←1", "Z←2"},                       // not a boolean
      {"A←1", "B←A+1 ⍝ note", "Z←B"},
      // Loops: their lines, the ends and the conditions.
      {"A←0", ":While A<5", "A←A+1", ":EndWhile", "Z←A"},
      {"A←0", ":While A<5", "A←A+1", ":End", "Z←A"},
      {"A←9", ":While A<5", "A←A+1", ":EndWhile", "Z←A"},
      {"A←0", ":While A<5.5", "A←A+1", ":EndWhile", "Z←A"},
      {"A←0", ":While A", "A←A+1", ":EndWhile", "Z←A"},
      {"A←0 ⋄ B←0", ":While A<3", "A←A+1 ⋄ C←0", ":While C<A", "C←C+1 ⋄ B←B+1", ":EndWhile", ":EndWhile", "Z←B"},
      {"A←0", ":For C :In ⍳5", "A←A+C", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In 3 1 4 1 5", "A←A+C", ":End", "Z←A C"},
      {"A←0", ":For C :In 0.5 1.5 2.5", "A←A+C", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In 1 0 1 1", "A←A+C", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In 'abc'", "A←A+1", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In (1 2)(3 4)", "A←A+1", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In 1 2 3", "A←A+C ⋄ C←0.5", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In ⍳0", "A←A+C", ":EndFor", "Z←A"},
      {"A←0", ":For C :In 5", "A←A+C", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In ⍳10", "→(C>3)/E", "A←A+C", ":EndFor", "E:Z←A C"},
      {"A←0", ":For C :In ⍳10", ":If C>3", ":Leave", ":EndIf", "A←A+C", ":EndFor", "Z←A C"},
      {"A←0", ":For C :In ⍳3", ":For B :In ⍳C", "A←A+B", ":EndFor", ":EndFor", "Z←A B C"},
      {"A←0", ":Repeat", "A←A+1", ":Until A≥3", "Z←A"},
      // Execute of a constant text, whose value is kept after its first run.
      {":For C :In ⍳3", "A←⍎'1+2'", "B←⍎'2.5×C'", "Z←⍎'''ab'''", ":EndFor"},
      {":For C :In ⍳3", "A←⍎'1 2 3'", "B←⍎'÷0'", ":EndFor"},         // DOMAIN ERROR
      {":For C :In ⍳3", "A←⍎'2147483647+1'", "B←⍎'A'", "Z←⍎''", ":EndFor"},
      {":For C :In ⍳3", "A←⍎'⎕CT←0 ⋄ 1'", "⎕CT←1E¯13", "B←⍎'1=1'", ":EndFor"},
      {":For C :In ⍳3", "A←⍎'→0'", ":EndFor"},
      {":For C :In ⍳3", "G←⍎' 7 '", "A←1 ⋄ B←⍎'1+2'", ":EndFor", "Z←A B G"},
      // Expressions of one-element values: two functions, parentheses,
      // indexing, residue, ∧ ∨, and the branches through ⍴, / and ×⍳.
      {"A←2", "B←A+3×A", "C←(A+1)×B-1", "Z←A⌈B⌊C-(A×2)"},
      {"A←3", "B←10|A+8", "C←¯3|A", "Z←0|A", "Z←Z+5|¯7"},
      {"A←1=1", "B←A∧0", "C←A∨B", "Z←(A∧C)∨B"},
      {"A←2", "B←V[A]+1", "C←V[1+3|A]×2", "Z←W[A]+W[1]"},
      {"A←4", "B←V[A]"},                                       // INDEX ERROR
      {"A←0", "B←V[A]"},                                       // INDEX ERROR
      {"A←1.5", "B←V[A]"},                                     // a float index
      {"A←2", "B←V[A]", "Z←B"},                                // a value without a function
      {"A←0", "L:A←A+1", "→(A<5)⍴L", "Z←A"},
      {"A←0", "L:A←A+1", "→L×⍳A<5", "Z←A"},
      {"A←0", "L:A←A+1", "→(A<5)/L", "→(A>5)", "Z←A"},
      {"A←0", "L:A←A+1", "→(2×A<5)⍴L", "Z←A"},                 // a count of two
      {"A←0", "L:A←A+1", "→(A<5)⍳L", "Z←A"},                   // dyadic ⍳
      {"A←0", "L:A←A+1 ⋄ →(A<5)/L", "Z←A"},                    // a line that branches to itself
      {"A←0 ⋄ B←0", "L:A←A+1 ⋄ B←B+A×2 ⋄ →(A<5)/L", "Z←A B"},
      {"A←0", "L:A←A+1 ⋄ →L×⍳A<3 ⋄ Z←A"},
      {"A←0", "A←A+1 ⋄ B←⍳3 ⋄ C←A+1", "Z←A B C"},              // a statement not taken after one taken
      {"A←0", "A←A+1 ⋄ B←A+1 ⋄ C←B+'x'", "Z←A B C"},           // an error after statements taken
      {"A←0", "A←A+1 ⋄ :If A=1 ⋄ B←2 ⋄ :EndIf", "Z←A"},
      {"A←0", "L:A←A+1 ⋄ →(A<3)/L ⋄ B←⍳2", "Z←A B"},
      // Indexed assignments of one element into a simple numeric vector.
      {"A←2", "V[A]←7", "W[A]←0", "W[1+A]←1=1", "Z←V[A]+W[A]"},
      {"A←1", "V[A]←V[A]+1 ⋄ V[A+1]←0.25", "W[A]←A", "Z←V"},
      {"A←0 ⋄ B←4⍴0", "L:A←A+1 ⋄ B[A]←A×2 ⋄ →(A<4)/L", "Z←B"},
      {"B←3⍴5", "B[2]←0.5", "Z←B"},                            // widened to floats
      {"B←3⍴5", "B[2]←2147483647+1", "Z←B"},                   // an overflow redone in floats
      {"A←2", "W[A]←2", "Z←W"},                                // booleans widened
      {"A←4", "V[A]←1"},                                       // INDEX ERROR
      {"A←1.5", "V[A]←1"},                                     // a float index
      {"A←1", "V[A]←'x'"},                                     // DOMAIN ERROR
      {"A←1", "V[A]←1 2"},                                     // LENGTH ERROR
      {"B←1 2 3", "C←B", "B[1]←9", "Z←C B"},                   // a copy keeps its value
      // A name's value assigned to a name.
      {"A←1", "B←A", "C←B ⋄ A←C", "Z←A B C"},
      {"A←0.5", "B←A", "A←A", "Z←B"},
      {"A←1=1", "B←A", "C←G", "G←B", "Z←C"},
      {"A←'x'", "B←A", "Z←B"},                                 // not a number
      {"A←⍳3", "B←A", "B[1]←7", "Z←A B"},                     // not a scalar
      {"B←U"},                                                 // VALUE ERROR
      {"L:A←L", "B←A", "Z←A+B"},                               // a label's value
      {"A←2147483647", "B←A ⋄ C←B+1", "Z←C"},
      {"A←1", "B←'abc'", "B[A]←A"},                            // characters
      {"A←1", "B←2 2⍴0", "B[A]←1"},                            // RANK ERROR
      {"B←5", "B[1]←0"},                                       // a scalar: RANK ERROR
      {"A←1", "B←0⍴0", "B[A]←1"},                              // INDEX ERROR on an empty vector
  };

  for (const auto& body : bodies) {
    std::vector<std::string> f = {"Z←F;A;B;C"};
    f.insert(f.end(), body.begin(), body.end());
    same({"G←5", "Z←0", "V←1 2.5 3", "W←1 0 1 1", fx(f)}, "R←F", {"G", "Z", "R", "A", "B", "C", "V", "W"});
  }
}

// Calls of a function of one line, which may run without a frame, from
// function lines, through each and from the session; the names it
// localises have global values that must come back.
TEST_F(FastStatementTest, CallsAgree) {
  const std::vector<std::vector<std::string>> callees = {
      {"R←H X", "R←X+1"},
      {"R←H X", "R←X×2.5"},
      {"R←H X", "R←X+G"},
      {"R←H X", "R←1+2"},
      {"R←H X", "R←X×X"},            // overflow redone in floats
      {"R←H X", "R←X"},              // not a shape taken
      {"R←H X", "R←R+1"},            // VALUE ERROR
      {"R←H X", "G←X+1"},            // no result: VALUE ERROR at the use
      {"R←H X", "R←X+1 ⋄ R←R+1"},
      {"R←H X;Y", "R←X+1"},          // a local
      {"X←H X", "X←X+1"},
      {"R←H X", "R←X+'a'"},          // DOMAIN ERROR inside
      {"R←H X", "→(X>0)/0"},
      {"H X", "G←X+1"},              // no result
      // Several lines, each giving the result its value.
      {"R←H X", "R←X+1", "R←R×2"},
      {"R←H X", "R←X+1", "R←R×2.5", "R←R-X"},
      {"R←H X", "R←X×X", "R←R+1"},   // overflow redone in floats
      {"R←H X", "R←X+1", "R←R+'a'"}, // DOMAIN ERROR on the second line
      {"R←H X", "R←X+1", "G←R"},     // another name assigned
      {"R←H X", "R←X+1", "L:R←R+1"}, // a label
      {"R←H X", "R←X+1", "→0", "R←R+1"},
      {"R←H X", "R←R+1", "R←X"},     // VALUE ERROR on the first line
      {"R←H X", "R←G+1", "R←R+X", "R←R⌈X"},
      // Locals, which shadow the global T (a number).
      {"R←H X;T", "T←X+1", "R←T×2", "R←R-1"},
      {"R←H X;T;U", "T←X+1", "U←T×T", "R←U-T"},
      {"R←H X;T", "R←T+1"},          // VALUE ERROR: the local has no value
      {"R←H X;T", "T←X+1", "R←T"},
      {"R←H X;T", "T←X+1"},          // the result without a value
      {"R←H X;T", "T←X+1", "G←T", "R←G"},
      {"R←H X;⎕IO", "R←X+1"},
      {"R←H X;T", "T←X+0.5", "T←T×X", "R←T<X"},
  };
  const std::vector<std::vector<std::string>> callers = {
      {"A←H 1", "B←H A", "Z←H H B"},
      {"A←0", "K←0", "L:A←H A", "K←K+1", "→(K<5)/L", "Z←A"},
      {"A←0", ":For C :In ⍳3", "A←H C", ":EndFor", "Z←A"},
      {"Z←H¨1 2 3", "A←H¨(1 2)(3 4)"},
      {"A←H 2147483647", "B←(H 2)+H 3", "C←H 0.5"},
      {"A←H 'x'"},
      {"X←5 ⋄ A←H X", "Z←X"},
      {"A←⍎'1'", "B←H A", "C←⍎'2' ⋄ Z←H C"},  // the flags an execute leaves
  };
  for (const auto& callee : callees) {
    for (const auto& body : callers) {
      std::vector<std::string> f = {"Z←F;A;B;C;K"};
      f.insert(f.end(), body.begin(), body.end());
      const std::vector<std::string> setup = {"G←5", "Z←0", "R←'r'", "X←'x'", "T←9", fx(callee), fx(f)};
      g_callee = entry("H");
      same(setup, "R←F", {"G", "Z", "R", "X", "A", "B", "C", "T"});
    }
    same({"G←5", "R←'r'", "X←'x'", "T←9", fx(callee)}, "R←H¨⍳5", {"G", "R", "X", "T"});
  }
}

// The same for a function of two arguments, called with two and with one.
TEST_F(FastStatementTest, DyadicCallsAgree) {
  const std::vector<std::vector<std::string>> callees = {
      {"R←A H X", "R←A+X"},
      {"R←A H X", "R←X-A"},
      {"R←A H X", "R←A×2"},
      {"R←A H X", "R←X⌈G"},
      {"R←A H X", "R←A<X"},
      {"R←A H X", "R←A×A"},          // overflow redone in floats
      {"R←A H X", "R←A+'a'"},        // DOMAIN ERROR inside
      {"R←A H X", "A←X+1"},          // no result
      {"R←A H X;Y", "R←A+X"},        // a local
      {"A←A H X", "A←A+X"},
      {"R←A H X", "R←A+X", "R←R×A"},
      {"R←A H X", "R←A+X", "R←A-R", "R←R<X"},
  };
  const std::vector<std::vector<std::string>> callers = {
      {"B←1 H 2", "C←B H B", "Z←C H 0.5"},
      {"B←0", "K←0", "L:B←K H B", "K←K+1", "→(K<5)/L", "Z←B"},
      {"Z←1 2 3 H¨4 5 6", "B←10 H¨1 2", "C←2147483647 H 1"},
      {"B←H 1"},                     // one argument: the left has no value
      {"A←2 ⋄ X←3 ⋄ B←A H X", "Z←A X"},
      {"B←⍎'1'", "C←B H B"},
  };
  for (const auto& callee : callees) {
    for (const auto& body : callers) {
      std::vector<std::string> f = {"Z←F;B;C;K"};
      f.insert(f.end(), body.begin(), body.end());
      const std::vector<std::string> setup = {"G←5", "Z←0", "R←'r'", "X←'x'", "A←'a'", fx(callee), fx(f)};
      g_callee = entry("H");
      same(setup, "R←F", {"G", "Z", "R", "X", "A", "B", "C"});
    }
    same({"G←5", "R←'r'", "X←'x'", "A←'a'", fx(callee)}, "R←(⍳5)H¨5-⍳5", {"G", "R", "X", "A"});
  }
}

// Defined operators whose operands are primitives, defined functions or
// derived functions, called from a function with values of every simple
// type: an operator whose operands are scalar primitives may run without a
// frame; everything else, and everything it leaves, is as the general path's.
TEST_F(FastStatementTest, OperatorCallsAgree) {
  const std::vector<std::vector<std::string>> operators = {
      {"R←A(F OP G)B", "R←(A F B)G B"},
      {"R←A(F OP G)B", "R←A F B G A"},
      {"R←A(F OP G)B", "R←(A F B)G B", "R←R F 1"},
      {"R←A(F OP G)B;T", "T←A G B", "R←T F T"},
      {"R←(F OP G)B", "R←B F B G 2"},
      {"R←(F OP)B", "R←B F 1"},
      {"R←A(F OP)B", "R←A F B"},
      {"R←A(F OP G)B", "R←F"},              // an operand read as a value
      {"R←A(F OP G)B", "F←A+B", "R←F"},     // an operand assigned
      {"R←A(F OP G)B", "R←F B"},            // an operand called monadically
      {"R←A(F OP G)B", "R←A+B", "L:R←R G 1"},  // a label: the frame
      {"R←A(F OP G)B", "R←A F 'a'"},        // DOMAIN ERROR inside
      {"R←A(F OP G)B", "R←(A F B)G B+X"},   // a global read inside
      {"A←A(F OP G)B", "A←A F B"},
      {"R←A(F OP G)B", "R←A F B ⋄ R←R G 1"},
  };
  const std::vector<std::string> operands = {"×", "+", "⌈", "-", "<", "÷", "*", "∧", "|", "⍴", ",", "H", "+/", "+[1]", "{⍺+⍵}", "'a'"};
  const std::vector<std::vector<std::string>> callers = {
      {"B←1(FN OP GN)2", "C←B(FN OP GN)0.5", "Z←C"},
      {"B←0", ":For K :In ⍳4", "B←1000|B(FN OP GN)K", ":EndFor", "Z←B"},
      {"B←2147483647(FN OP GN)2", "C←(1=1)(FN OP GN)(0=1)", "Z←B C"},
      {"D←FN OP GN", "B←3 D 4", "C←D 5", "Z←B C"},
      {"Z←1 2 3(FN OP GN)¨4 5 6"},
      {"B←(FN OP GN)7", "Z←B"},
      {"B←'a'(FN OP GN)1", "Z←B"},
  };
  std::mt19937 g(11);
  for (const auto& op : operators) {
    const bool dyop = op[0].find(" G)") != std::string::npos;
    for (int k = 0; k < 6; ++k) {
      const std::string fo = operands[g() % operands.size()], go = operands[g() % operands.size()];
      for (const auto& body : callers) {
        std::vector<std::string> f = {"Z←F;B;C;D;K"};
        for (std::string l : body) {
          for (const auto& [from, to] : {std::pair<std::string, std::string>{"FN", fo}, {"GN", dyop ? go : ""}})
            for (size_t at; (at = l.find(from)) != std::string::npos;) l.replace(at, from.size(), to);
          f.push_back(l);
        }
        const std::vector<std::string> setup = {"X←3", "Z←0", "R←'r'", "A←'a'", "T←9",
                                                fx({"R←L H Y", "R←L+Y"}), fx(op), fx(f)};
        g_callee = entry("OP");
        g_callee2 = entry("H");
        same(setup, "R←F", {"X", "Z", "R", "A", "T", "F", "G"});
      }
    }
  }
}

// f/¨ computed without its applications, a scalar function of a number
// and a nested array computed item by item, and f/ of a few integers leave
// the parser's fields as the general paths do, at the end of every
// statement of a function using them.
TEST_F(FastStatementTest, EachOfAReductionAndNestedItemsLeaveWhatTheGeneralPathsLeave) {
  const std::vector<std::vector<std::string>> bodies = {
      {"A←+/¨V", "Z←A"},
      {"A←⌈/¨V ⋄ B←+/A", "Z←B"},
      {"B←0", ":For K :In ⍳3", "B←B++/-/¨V,⊂K 1", ":EndFor", "Z←B"},
      {"A←×/¨V,⊂2147483647 2", "Z←A"},     // a product past 32 bits
      {"A←+/¨V,⊂⍳0", "Z←A"},               // an empty item
      {"A←⌊/¨V ⋄ B←A+1", "Z←B"},
      {"A←+/¨2 2⍴V,⊂5", "Z←A"},           // a matrix, a scalar item
      {"A←(+/¨V),-/¨⌽V", "Z←A"},
      {"A←3+V", "Z←A"},
      {"B←0", ":For K :In ⍳3", "B←B++/+/¨K×V", ":EndFor", "Z←B"},
      {"A←V-2.5 ⋄ B←2147483647+V", "Z←A B"},
      {"A←V⌈'a'", "Z←A"},                  // DOMAIN ERROR
      {"A←+/1 2 3 ⋄ B←×/2147483647 2", "Z←A B"},
      {"B←0", ":For K :In ⍳3", "B←B+-/K 5 2", ":EndFor", "Z←B"},
  };
  for (bool FastPaths::*sw : {&FastPaths::each, &FastPaths::nested, &FastPaths::reduce})
    for (const auto& body : bodies) {
      std::vector<std::string> f = {"Z←F;A;B;K"};
      f.insert(f.end(), body.begin(), body.end());
      const std::vector<std::string> setup = {"V←(1 2 3)(4 5)(6 7 8 9)", "Z←0", fx(f)};
      Run fast, general;
      for (const bool on : {true, false}) {
        fast_paths.*sw = on;
        run_with(true, setup, "R←F", {"Z", "R"});
        (on ? fast : general) = run_with(true, setup, "R←F", {"Z", "R"});
      }
      fast_paths = FastPaths{};
      EXPECT_EQ(fast.out, general.out) << body[0];
      EXPECT_EQ(fast.names, general.names) << body[0];
      EXPECT_EQ(fast.trace, general.trace) << body[0];
    }
}

// Lines begun with the stack close to the heap and garbage below the
// functions' lines (X's old value): room made there by compaction would move
// the lines under a line run in place. The room left by B, and by G's frame
// below it, is swept across the bounds of the room checks. The fast path
// makes no working copies, so where the general path runs out of room it may
// still have some; elsewhere both agree, and the heap stays sound.
TEST_F(FastStatementTest, LinesBegunWithLittleRoomAgree) {
  const std::vector<std::string> g = {"R←G Y;P;Q", "→(0=1)/9", "R←Y+1", "→(0=1)/9", "R←R+1"};
  const std::vector<std::string> f = {"Z←F N;B;W", "W←⎕WA", "X←0", "B←(⌊(W-N)÷4)⍴7", "→(0=1)/9", "Z←G 1",
                                      "→(0=1)/9", "Z←Z+1"};
  for (int n = 0; n < 800; n += 4) {
    const std::vector<std::string> setup = {"X←1 2 3", "Z←0", fx(g), fx(f)};
    const std::string call = "R←F " + std::to_string(n);
    run_with(true, setup, call, {});
    const Run fast = run_with(true, setup, call, {"X", "Z", "R"});
    const Run general = run_with(false, setup, call, {"X", "Z", "R"});
    if (general.out.find("WS FULL") != std::string::npos) continue;
    EXPECT_EQ(fast.out, general.out) << n;
    EXPECT_EQ(fast.names, general.names) << n;
  }
}

// Control lines in a workspace all but full: the value a :Select keeps is
// made where there is room without compaction, else by the general path.
TEST_F(FastStatementTest, ControlLinesBegunWithLittleRoomAgree) {
  const std::vector<std::string> f = {"Z←F N;B;W;K", "W←⎕WA", "K←0", "B←(⌊(W-N)÷4)⍴7", "Z←0", ":While K<4",
                                      "K←K+1", ":Select 3|K", ":Case 0", "Z←Z+1", ":Case 1.5×K", "Z←Z+2", ":Else",
                                      ":If K>2", "Z←Z+10", ":EndIf", ":EndSelect", ":EndWhile"};
  for (int n = 0; n < 800; n += 4) {
    const std::vector<std::string> setup = {"Z←0", fx(f)};
    const std::string call = "R←F " + std::to_string(n);
    run_with(true, setup, call, {});
    const Run fast = run_with(true, setup, call, {"Z", "R"});
    const Run general = run_with(false, setup, call, {"Z", "R"});
    if (general.out.find("WS FULL") != std::string::npos) continue;
    EXPECT_EQ(fast.out, general.out) << n;
    EXPECT_EQ(fast.names, general.names) << n;
  }
}

// Random lines of the shapes taken and of near shapes, on random values.
TEST_F(FastStatementTest, RandomFunctionsAgree) {
  std::mt19937 g(7);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> values = {"0", "1", "7", "¯3", "2147483647", "¯2147483648", "1.5",
                                           "¯0.25", "1E308", "'a'", "1 2", "⍳0", "(1=1)", "2.0"};
  const std::vector<std::string> names = {"A", "B", "C", "G", "K"};
  const std::vector<std::string> consts = {"0", "1", "2", "¯1", "1000000", "2147483647", "0.5", "1E300"};
  const std::vector<std::string> ops = {"+", "-", "×", "⌈", "⌊", "<", "≤", "=", "≥", ">", "≠", "÷", "∧", "*"};
  auto operand = [&] { return g() % 3 ? pick(names) : pick(consts); };
  for (int f = 0; f < 150; ++f) {
    std::vector<std::string> fn = {"Z←F;A;B;C"};
    for (const char* n : {"A", "B", "C"}) fn.push_back(std::string(n) + "←" + pick(values));
    fn.push_back("K←0");
    const int first = int(fn.size());
    const int body = 4 + int(g() % 6);
    for (int i = 0; i < body; ++i) {
      const int line = first + i;  // line numbers count from 0 at the header
      std::string s;
      const int stmts = 1 + int(g() % 4 == 0);
      for (int k = 0; k < stmts; ++k) {
        if (k) s += " ⋄ ";
        switch (g() % 6) {
          case 0: {  // a forward branch, or a bounded loop back to the first line
            const int target = g() % 4 == 0 ? first : line + 1 + int(g() % 3);
            if (target == first) {
              s += "K←K+1 ⋄ →(K<3)/" + std::to_string(target);
            } else if (g() % 3 == 0) {
              // a branch through ⍴ or ×⍳, or a bounded loop on the line itself
              const std::string t = std::to_string(target);
              switch (g() % 3) {
                case 0: s += "→(" + operand() + pick(ops) + operand() + ")⍴" + t; break;
                case 1: s += "→" + t + "×⍳" + operand() + pick(ops) + operand(); break;
                default: s = "K←K+1 ⋄ " + s + (s.empty() ? "" : " ⋄ ") + "→(K<3)/" + std::to_string(line); break;
              }
            } else {
              s += g() % 2 ? "→(" + operand() + pick(ops) + operand() + ")/" + std::to_string(target)
                           : "→" + std::to_string(target);
            }
            break;
          }
          case 1:
            switch (g() % 5) {
              case 0: s += pick({"A", "B", "C", "G", "Z"}) + "←" + operand() + pick(ops) + operand() + "+" + operand(); break;
              case 1: s += pick({"A", "B", "C", "G", "Z"}) + "←(" + operand() + pick(ops) + operand() + ")" + pick(ops) + operand(); break;
              case 2:
                if (g() % 2)
                  s += pick({"V", "U", "W"}) + "[" + pick({"1", "K", "1+3|K", "2-K", "A"}) + "]←" +
                       (g() % 2 ? operand() : operand() + pick(ops) + operand());
                else
                  s += pick({"A", "B", "C", "G", "Z"}) + "←V[" + pick({"1", "K", "1+3|K", "2-K", "A"}) + "]" + pick(ops) + operand();
                break;
              case 3: s += pick({"A", "B", "C", "G", "Z"}) + "←" + operand() + pick({"|", "∧", "∨"}) + operand(); break;
              default: s += pick({"A", "B", "C", "G", "Z"}) + "←" + pick({"A", "B", "C", "G", "Z", "K", "U"}); break;
            }
            break;
          case 2:
            if (g() % 2) {
              s += pick({"A", "B", "C", "G", "Z"}) + "←⍎'" + pick(consts) + pick(ops) + pick(consts) + "'";
              break;
            }
            [[fallthrough]];
          case 3:
            if (g() % 2) {  // a call of H or D, whose one line may run without a frame
              s += pick({"A", "B", "C", "G", "Z"}) + "←" + (g() % 2 ? "H " : operand() + " D ") + operand();
              break;
            }
            [[fallthrough]];
          default: s += pick({"A", "B", "C", "G", "Z"}) + "←" + operand() + pick(ops) + operand(); break;
        }
      }
      fn.push_back(s);
    }
    fn.push_back("Z←A B C");
    // H and D of one line or two.
    std::vector<std::string> h = {"R←H X", pick({"R←X+1", "R←X×G", "R←X⌈2.5", "R←X<1", "R←G-X", "R←X+'a'"})};
    std::vector<std::string> d = {"R←L D X", pick({"R←L+X", "R←L×X", "R←X-L", "R←L≤X", "R←L⌊G", "R←L+'a'"})};
    if (g() % 2) h.push_back(pick({"R←R+1", "R←R×X", "R←R-G", "R←R+'a'", "R←R⌊1000000"}));
    if (g() % 3 == 0) {  // a local, which shadows the global K
      h[0] += ";K";
      h.insert(h.begin() + 1, pick({"K←X+1", "K←X×2.5", "K←K+1", "K←G<X"}));
      h.back() = "R←K" + pick(ops) + (h.size() > 3 ? "R" : "X");
    }
    if (g() % 2) d.push_back(pick({"R←R+L", "R←R×X", "R←L-R", "R←R≠X"}));
    const std::vector<std::string> setup = {"G←" + pick(values), "K←0", "Z←0", "X←'x'", "L←'l'", pick({"V←2 5 1", "V←0.5 1.5", "V←1 0 1"}),
                                            pick({"U←3⍴7", "U←1 0 1 1", "U←0.5 1 1.5", "U←'abc'"}), "W←1 0 1",
                                            fx(h), fx(d), fx(fn)};
    g_callee = entry("H");
    g_callee2 = entry("D");
    g_header = true;
    for (const std::string& l : fn) g_header = g_header && l.find("⍎") == std::string::npos;
    same(setup, "R←F", {"G", "Z", "R", "A", "B", "C", "K", "X", "L", "V", "U", "W"});
  }
}

// Random functions of :For loops (over lists of every kind, nested, empty,
// scalars, the variable reassigned in the body, :Leave and :Continue) and of
// branches (to labels before and after, into and out of loops, by number,
// to 0, past the end, empty, vectors, and values that are errors), with
// errors inside loops and the function fixed anew while it runs. Every label
// line counts T up and every branch back is taken only while T is small, so
// every function ends.
class LoopBranchGen {
 public:
  explicit LoopBranchGen(uint32_t seed) : g_(seed) {}

  std::vector<std::string> function() {
    lines_ = {"Z←F;A;C;D;I;J;K;T", "A←" + pick({"0", "1", "2", "0.5"}), "C←0", "K←0", "T←0", "D←0"};
    block(0, 0);
    // Labels branched to but not placed stand before the last line.
    for (int k = 0; k < kLabels; ++k)
      if (!placed_[k]) label(k);
    lines_.push_back("Z←A C K T D");
    return lines_;
  }

 private:
  static constexpr int kLabels = 4;
  std::mt19937 g_;
  std::vector<std::string> lines_;
  bool placed_[kLabels] = {};
  int number_[kLabels] = {};

  std::string pick(const std::vector<std::string>& v) { return v[g_() % v.size()]; }
  bool one_in(uint32_t n) { return g_() % n == 0; }
  void put(const std::string& l) { lines_.push_back(l); }
  // (Line numbers count from the header's 0.)
  int here() const { return int(lines_.size()); }
  void label(int k) {
    placed_[k] = true;
    number_[k] = here();
    put("L" + std::to_string(k) + ":T←T+1");
  }

  std::string list() {
    return pick({"⍳3", "1 2", "'ab'", "0.5 1.5", "⍳0", "''", "1 0 1", "5", "'x'", "(1 2)(3 4)", "1E10 2", "2 2⍴⍳4",
                 "¯2 3", "⍬", "1.0 2.0", ",7", "(⊂'ab'),3", "A", "K+⍳2"});
  }

  std::string target() {
    const int k = int(g_() % kLabels);
    switch (g_() % 14) {
      case 0: return "0";
      case 1: return "⍬";
      case 2: return "999";
      case 3: return pick({"1.5", "'a'", "2 2⍴1", "¯1", "(1 2)3"});  // errors and oddities
      case 4: return "L" + std::to_string(k) + " L" + std::to_string((k + 1) % kLabels);
      case 5:
        // By number: a label already placed, else the next line.
        return placed_[k] ? std::to_string(number_[k]) : std::to_string(here() + 1);
      default: return "L" + std::to_string(k);
    }
  }

  void branch() {
    const std::string t = target();
    switch (g_() % 6) {
      case 0: put("→(T<9)/" + t); break;
      case 1: put("→(T<9)⍴" + t); break;
      case 2: put("C←C+1 ⋄ →(T<9)/" + t); break;
      case 3: put("→((A>0)∧T<9)/" + t); break;
      case 4: put("→(T>20)/" + t); break;  // not taken
      default:
        // Taken unguarded only where it cannot go back.
        put(t == "⍬" || t == "0" || t == "999" ? "→" + t : "→(T<9)/" + t);
        break;
    }
  }

  void statement(int loops) {
    switch (g_() % 12) {
      case 0: put("C←C+1"); break;
      case 1: put("K←K+1"); break;
      case 2: put(loops > 0 ? "C←C+I" : "C←C+2"); break;  // an error for items that are not numbers
      case 3: put(loops > 0 ? pick({"I←5", "I←'q'", "I←I", "I←2.5"}) : "A←A+1"); break;
      case 4: put(one_in(4) ? pick({"C←C÷A", "A←A+'a'"}) : "A←A×2"); break;
      case 5: branch(); break;
      case 6: branch(); break;
      case 7: {
        const int k = int(g_() % kLabels);
        if (!placed_[k]) label(k);
        else put("C←C+3");
        break;
      }
      case 8:
        if (loops > 0) {
          put(":If " + pick({"C>2", "2|K", "A=1", "1", "0", "T>3"}));
          put(pick({":Leave", ":Continue"}));
          put(":EndIf");
        } else {
          put("K←K+2");
        }
        break;
      case 9:
        if (one_in(5)) put(pick({"D←⎕FX 'Z←F' 'Z←7'", "D←⎕FX 'Z←G' 'Z←2'", "D←⍴⎕FX 'Z←F;A' 'Z←A←1'"}));
        else put("A←A-1 ⋄ K←K+1");
        break;
      default: put(pick({"C←C+K", "K←K+1 ⋄ C←C+1", "A←A+1"})); break;
    }
  }

  void block(int depth, int loops) {
    const int n = 1 + int(g_() % 4);
    for (int i = 0; i < n; ++i) {
      if (depth < 3 && one_in(3)) {
        const std::string v = std::string(1, "IJI"[loops % 3]);
        put(":For " + v + " :In " + list());
        block(depth + 1, loops + 1);
        put(pick({":EndFor", ":EndFor", ":End"}));
      } else {
        statement(loops);
      }
    }
  }
};

TEST_F(FastStatementTest, RandomLoopsAndBranchesAgree) {
  for (uint32_t seed = 1; seed <= 800; ++seed) {
    LoopBranchGen gen(seed);
    const std::vector<std::string> fn = gen.function();
    const std::vector<std::string> setup = {"A←5", "G←0", fx(fn)};
    same(setup, "R←F", {"A", "R", "I"}, {"⎕ET", "⎕EM", "⎕LC", ")SI"});
  }
}

// Branches ahead from lines run in place (to a label, to the next line, past
// the end, over lines taken or not), in two recursive functions that call
// each other between such branches, like a recursive fib: the line after a
// branch is found on from the branching line, and must be the one the
// general path finds from the first.
TEST_F(FastStatementTest, RandomForwardBranchesAgree) {
  std::mt19937 g(4086);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> between = {"A←A+1", "A←A×2", "A←A+⍴⍕A", "A←N-1 ⋄ A←A+1", "B←1↑A,B", "A←A⌈B"};
  auto function = [&](const std::string& name, const std::string& other) {
    // R←A←B←0 first: the functions give a result whichever way they end.
    std::vector<std::string> fn = {"R←" + name + " N;A;B", "R←A←B←0", "A←N ⋄ B←0"};
    const int branches = 1 + int(g() % 3);
    for (int b = 0; b < branches; ++b) {
      const std::string label = "L" + std::to_string(b);
      const int over = int(g() % 4);
      switch (g() % 4) {
        case 0: fn.push_back("→(N>" + std::to_string(g() % 3) + ")/" + label); break;
        case 1: fn.push_back("→(A≤" + std::to_string(g() % 4) + ")⍴" + label); break;
        case 2: fn.push_back("→" + label + "×⍳N>1"); break;
        default: fn.push_back("→(N<0)/" + label); break;  // never taken
      }
      for (int i = 0; i < over; ++i) fn.push_back(pick(between));
      fn.push_back(label + ":" + pick(between));
      // (A branch to the next line: this line's number is fn.size().)
      if (g() % 3 == 0) fn.push_back("→(A>" + std::to_string(g() % 5) + ")/" + std::to_string(fn.size() + 1));
    }
    if (g() % 4 == 0) fn.push_back("→(N>2)/99");
    fn.push_back("→(N≤1)/0");
    fn.push_back("R←A+(" + other + " N-1)+" + name + " N-2 ⋄ →0");
    fn.push_back("R←¯1");
    return fn;
  };
  for (int f = 0; f < 150; ++f) {
    const std::vector<std::string> a = function("F", "G"), b = function("G", "F");
    same({fx(a), fx(b)}, "R←F " + std::to_string(2 + g() % 6), {"R"}, {"⎕ET", ")SI"});
  }
}

// Functions of lines the statement reader does not take (labels, several
// statements, control structures, calls that need a frame, recursion,
// executed texts, errors trapped, a function fixed anew while it runs), run
// with the parser's short cuts (the token pushed and the next read in one
// step, the next line found from the line just run on its copy) and
// without, with the statement reader on and off.
TEST_F(FastStatementTest, RandomGeneralLinesAgree) {
  std::mt19937 g(11);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  auto num = [&] { return std::to_string(int(g() % 7) - 2); };
  const std::vector<std::string> names = {"A", "B", "C", "K"};
  // K counts the loops back: never a target but there.
  const std::vector<std::string> targets = {"A", "B", "C"};
  const std::vector<std::string> ops = {"+", "-", "×", "⌈", "⌊", "<", "=", "≠", "|"};
  auto expr = [&] {
    std::string e = pick(names) + pick(ops) + (g() % 2 ? pick(names) : num());
    switch (g() % 6) {
      case 0: return "(" + e + ")" + pick(ops) + pick(names);
      case 1: return "+/" + pick(names) + "," + e;
      case 2: return "⍴⍕" + e;
      case 3: return "1↑" + pick(names) + "," + e;
      default: return e;
    }
  };
  for (int f = 0; f < 120; ++f) {
    std::vector<std::string> fn = {"Z←F N;A;B;C;I", "A←N ⋄ B←2 ⋄ C←¯1", "K←0"};
    const int first = int(fn.size());
    const int body = 3 + int(g() % 7);
    for (int i = 0; i < body; ++i) {
      const int line = first + int(fn.size()) - first;
      std::string s;
      if (g() % 3 == 0) s = "L" + std::to_string(line) + ":";
      switch (g() % 12) {
        case 0: s += pick(targets) + "←" + expr() + " ⋄ " + pick(targets) + "←" + expr(); break;
        case 1:  // a forward branch, or a bounded loop back
          if (g() % 3 == 0)
            s += "K←K+1 ⋄ →(K<3)/" + std::to_string(first);
          else
            s += "→(" + expr() + ")/" + std::to_string(line + 1 + int(g() % 3));
          break;
        case 2: s += pick(targets) + "←⍎'" + pick(names) + pick(ops) + num() + "'"; break;
        case 3: s += pick(targets) + "←" + expr() + "+H " + pick(names); break;
        case 4: s += pick(targets) + "←(R2 4|" + pick(names) + ")+" + expr(); break;
        case 5:
          fn.push_back(s + ":If " + expr() + "≥0");
          fn.push_back(pick(targets) + "←" + expr());
          fn.push_back(":Else");
          fn.push_back(pick(targets) + "←" + expr());
          s = ":EndIf";
          break;
        case 6:
          fn.push_back(s + ":For I :In ⍳" + std::to_string(1 + g() % 3));
          fn.push_back(pick(targets) + "←" + expr() + "+I");
          s = ":EndFor";
          break;
        case 7:
          fn.push_back(s + "I←0");
          fn.push_back(":While I<" + std::to_string(1 + g() % 3));
          fn.push_back("I←I+1 ⋄ " + pick(targets) + "←" + expr());
          s = ":EndWhile";
          break;
        case 8: s += "⎕EA '" + pick(targets) + "←1÷0' '" + pick(targets) + "←" + num() + "'"; break;
        case 9: s += "0 0⍴⎕FX 'R←H X' '" + pick({"R←X+1", "R←X×2", "R←-X"}) + "'"; break;
        case 10: s += pick(targets) + "←" + pick(names) + " " + pick(names) + " ⋄ " + pick(targets) + "←+/" + pick(names); break;
        default: s += pick(targets) + "←" + expr(); break;
      }
      fn.push_back(s);
    }
    fn.push_back("Z←A B C K");
    std::vector<std::string> r2 = {"R←R2 X", "→(X≤0)/E", "R←X+R2 X-1 ⋄ →0", "E:R←0"};
    if (g() % 2) r2 = {"R←R2 X", "R←0", ":If X>0", "R←X+R2 X-1", ":EndIf"};
    const std::vector<std::string> setup = {"K←0", "Z←0", fx({"R←H X", pick({"R←X+1", "R←X×2", "R←2 2⍴X"})}),
                                            fx(r2), fx(fn)};
    std::string call = "R←F " + num();
    if (g() % 4 == 0) {
      // F is fixed anew (the same lines, one more at its end) while it runs.
      std::vector<std::string> again = fn;
      again.insert(again.end() - 1, "A←A+100");
      std::string q;
      for (char c : fx(again)) q += c == '\'' ? std::string("''") : std::string(1, c);
      fn[first - 1] += " ⋄ 0 0⍴⍎'" + q + "'";  // the line numbers stay
      call = "R←F 1";
    }
    // H may run without a frame; ⎕FX and ⍎ write the header slots' bytes.
    g_callee = entry("H");
    g_header = false;
    for (const bool statement : {true, false}) {
      std::vector<std::string> st = setup;
      st.back() = fx(fn);
      statement_on_ = statement;
      same(st, call, {"Z", "R", "K"});
    }
    statement_on_ = true;
  }
}

// Lines that the statement reader refuses (a primitive it does not compute,
// a value displayed) are passed over for a while by their place: functions
// fixed anew, again and again, so that the same places hold other lines
// (taken or refused), run as the general path runs them.
TEST_F(FastStatementTest, LinesRefusedAndFixedAnewAgree) {
  std::mt19937 g(86);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> refused = {"A←A+⍴⍕B", "B←1↑A,B", "A←+/A B", "⍕A", "A←B⌊⍴⍳A", "B←A+≢⍕A"};
  const std::vector<std::string> taken = {"A←A+B", "B←A×2", "A←B⌈A-1", "B←(A<B)+1", "A←A|B"};
  for (int f = 0; f < 60; ++f) {
    std::vector<std::string> fn = {"Z←F N;A;B;I", "A←N ⋄ B←2"};
    const int body = 2 + int(g() % 5);
    for (int i = 0; i < body; ++i) {
      if (g() % 3 == 0) {
        fn.push_back(":For I :In ⍳" + std::to_string(1 + g() % 3));
        fn.push_back(pick(g() % 2 ? refused : taken));
        fn.push_back(":EndFor");
      } else {
        fn.push_back(pick(g() % 2 ? refused : taken));
      }
    }
    fn.push_back("Z←A B");
    // Fixed anew between the runs with a line changed in place: the run
    // compared finds the kept refusals of the others at the same places.
    std::vector<std::string> other = fn;
    const size_t k = 2 + g() % (other.size() - 3);
    other[k] = pick(g() % 2 ? refused : taken);
    const std::vector<std::string> setup = {fx(other), "A←F 3", fx(fn)};
    same(setup, "R←F " + std::to_string(int(g() % 5)), {"R"});
  }
}

// Lines the parser runs whose constants are single numbers of every storage
// type and whose scalar functions take one-element numbers, at the edges of
// the integers, with floats, negative zeros, ⎕CT of 0 and errors trapped by
// ⎕EA: the constants read and the functions computed directly against the
// parser's general constant and the primitives' general path.
TEST_F(FastStatementTest, RandomConstantsAndOneElementFunctionsAgree) {
  std::mt19937 g(86);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> consts = {
      "0",   "1",          "¯1",     "7",          "2147483647", "¯2147483647", "2147483648", "46341",
      "0.5", "¯2.5",       "1E308",  "¯1E308",     "¯0",         "0.0",         "1E¯300",     "3.0",
      "1E10", "¯2147483648", "1.0000000000001", "0.9999999999999", "(1=1)", "(1=0)", "(,5)", "(,0.5)"};
  const std::vector<std::string> names = {"A", "B", "C", "N"};
  const std::vector<std::string> ops = {"+", "-", "×", "⌈", "⌊", "<", "≤", "=", "≥", ">", "≠", "|", "∧", "∨", "÷"};
  // Lines outside ⎕EA take only what cannot fail, so that the function runs on.
  const std::vector<std::string> safe_consts = {"0",   "1",          "¯1",  "7",   "46341",      "2147483647",
                                                "0.5", "¯2.5",       "¯0",  "0.0", "3.0",        "¯2147483648",
                                                "(1=1)", "(1=0)",    "(,5)", "1.0000000000001"};
  const std::vector<std::string> safe_ops = {"+", "-", "×", "⌈", "⌊", "<", "≤", "=", "≥", ">", "≠"};
  auto expr_of = [&](const std::vector<std::string>& cs, const std::vector<std::string>& os) {
    auto term = [&] {
      const std::string t = g() % 2 ? pick(cs) : pick(names);
      return g() % 4 == 0 ? pick({"-", "|", "-|"}) + t : t;  // the monadic ones too
    };
    std::string e = term() + pick(os) + term();
    switch (g() % 5) {
      case 0: return "(" + e + ")" + pick(os) + term();
      case 1: return e + pick(os) + "H " + term();  // a call: the line is the parser's
      case 2: return term() + pick(os) + "(" + e + ")";
      default: return e;
    }
  };
  auto expr = [&] { return expr_of(consts, ops); };
  auto safe = [&] { return expr_of(safe_consts, safe_ops); };
  one_too_ = true;
  g_header = false;  // ⎕FX writes the header slots' bytes
  for (int f = 0; f < 150; ++f) {
    std::vector<std::string> fn = {"Z←F N;A;B;C", "A←N ⋄ B←" + pick(consts) + " ⋄ C←" + pick(consts)};
    if (g() % 4 == 0) fn.push_back("⎕CT←0");
    const int body = 3 + int(g() % 6);
    for (int i = 0; i < body; ++i) {
      const std::string t = pick({"A", "B", "C"});
      switch (g() % 4) {
        case 0: fn.push_back("'" + t + "←" + pick(safe_consts) + "' ⎕EA '" + t + "←" + expr() + "'"); break;
        case 1: fn.push_back(t + "←" + safe() + " ⋄ " + t + "←" + safe()); break;
        default: fn.push_back(t + "←" + safe()); break;
      }
    }
    fn.push_back("Z←A B C");
    const std::vector<std::string> setup = {"⎕CT←1E¯13", "A←5 ⋄ B←0.5 ⋄ C←¯1 ⋄ N←2147483647", "Z←0",
                                            fx({"R←H X", pick({"R←X", "R←X+1", "R←-X"})}), fx(fn)};
    g_callee = entry("H");
    same(setup, "R←F " + pick(safe_consts), {"Z", "R"}, {"⎕ET", "⎕EM", "⎕CT"});
    same(setup, "R←" + expr(), {"R"}, {"⎕ET"});
  }
  one_too_ = false;
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// Statements probed inside H: none when its calls run without a frame.
int g_inside = 0;
void count_inside(int, Ws& ws) {
  if (ws[curfn] != 65535 && symentry(ws[curfn]) == g_callee) ++g_inside;
}

// A function found not to have the form of a call without a frame is not
// planned again; the verdict goes with its definition: the same name fixed
// anew in the form runs without a frame at its next call, and the other way
// round.
TEST_F(FastStatementTest, RefusedFormGoesWithTheDefinition) {
  statement_probe = count_inside;
  const std::vector<std::pair<std::vector<std::string>, bool>> defs = {
      {{"R←H X", "L:R←X+1"}, false},
      {{"R←H X", "R←X+1"}, true},
      {{"R←H X", "→0", "R←X+1"}, false},
      {{"R←H X;T", "T←X+1", "R←T×2"}, true},
      {{"R←H X", "R←X+1 ⋄ R←R+1"}, false},
      {{"R←H X", "R←X+1", "R←R+1", "R←R+1", "R←R+1", "R←R+1", "R←R+1", "R←R+1", "R←R+1", "R←R+1"}, false},
      {{"R←H X", "R←X×2"}, true},
      {{"R←H X", "G←X+1", "R←X"}, false},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& [def, frameless] : defs) {
      ASSERT_EQ(lines({fx(def)}), "H\n");
      g_callee = entry("H");
      for (int call = 0; call < 3; ++call) {
        g_inside = 0;
        lines({"Z←H 5"});
        EXPECT_EQ(g_inside == 0, frameless) << def[1] << " call " << call;
      }
    }
  statement_probe = probe;
}

// A defined operator runs without a frame where its operands are scalar
// primitives and its lines have the form taken; any other operand gives it
// its frame.
TEST_F(FastStatementTest, OperatorRunsWithoutAFrameOnScalarPrimitives) {
  statement_probe = count_inside;
  ASSERT_EQ(lines({fx({"R←L H Y", "R←L+Y"})}), "H\n");
  ASSERT_EQ(lines({fx({"R←A(F OP G)B", "R←(A F B)G B"})}), "OP\n");
  g_callee = entry("OP");
  const std::vector<std::tuple<std::string, std::string, bool>> calls = {
      {"Z←2(×OP+)3", "9", true},      {"Z←2(⌈OP-)3", "0", true},       {"Z←2(-OP×)2.5", "¯1.25", true},
      {"Z←2(÷OP×)4", "2", false},     {"Z←2(H OP+)3", "8", false},      {"Z←2(×OP H)3", "9", false},
      {"Z←1 2(×OP+)3", "6 9", false}, {"Z←2(⍴OP,)3", "3 3 3", false},
  };
  for (const auto& [call, result, frameless] : calls) {
    g_inside = 0;
    lines({call});
    EXPECT_EQ(g_inside == 0, frameless) << call;
    EXPECT_EQ(lines({"Z"}), result + "\n") << call;
  }
  // An error inside stops in the operator, with or without the fast path.
  for (const bool fast : {true, false}) {
    fast_paths.statement = fast;
    EXPECT_EQ(lines({"Z←2(+OP×)'a'"}), "DOMAIN ERROR\nOP[1] R←(A F B)G B\n         ^\n");
    EXPECT_EQ(lines({")SI"}), "OP[1] *         \n");
    clear_si();
  }
  statement_probe = probe;
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// Random functions of nested control structures: :If with :ElseIf, :AndIf,
// :OrIf and :Else, :Select with :Case, :CaseList and :Else, :While, :Repeat
// and :For loops with :Leave and :Continue, branches and one-line
// structures, on conditions and selected values of every kind (some of
// them errors). Every loop ends: each pass counts T up, and the loops stop
// once T reaches a bound.
class StructureGen {
 public:
  explicit StructureGen(uint32_t seed) : g_(seed) {}

  std::vector<std::string> function() {
    lines_ = {"Z←F;A;B;C;I;J;K;T;S;V", "A←" + pick(starts_), "B←" + pick(starts_), "C←0", "K←0", "T←0",
              "S←" + pick({"'open'", "'ab'", "'a'", "''", "'o'", ",'a'"}), "V←" + pick({"1 2", "⍳0", "2 2⍴1", "(1 2)(3)", ",1"})};
    block(0);
    if (labelled_) lines_.push_back("E:C←C+100");
    lines_.push_back("Z←A B C K T");
    return lines_;
  }

 private:
  std::mt19937 g_;
  std::vector<std::string> lines_;
  bool labelled_ = false;
  std::vector<std::string> starts_ = {"0", "1", "2", "¯1", "0.5", "1.0", "(1=1)", "3"};

  std::string pick(const std::vector<std::string>& v) { return v[g_() % v.size()]; }
  bool one_in(uint32_t n) { return g_() % n == 0; }
  void put(const std::string& l) { lines_.push_back(l); }

  std::string condition() {
    if (one_in(60)) return pick({"2", "'a'", "1 2", "Q", "0.5", "⍳0", "1 1⍴1"});  // errors
    return pick({"A<2", "B=1", "A>B", "2|K", "0", "1", "A≤1", "(1=1)", "K<2", "B≠0", "1=2|T", "A=B", "(A+B)>2",
                 ",1", "1.0", "C>3", "T<5", "A", "B"});
  }
  std::string selected() {
    if (one_in(40)) return pick({"Q", "1 2", "'ab'"});
    return pick({"3|K", "A", "B", "3|T", "A+B", "'a'", "1.5", "B>0", "2×A", "0.5×K", ",1", "1E¯14+3|K", "K", "S", "S",
                 "V"});
  }
  std::string case_value() {
    if (one_in(40)) return "Q";
    return pick({"0", "1", "2", "1.0", "'a'", "0.5", "(1=1)", "1 2", "A", "B+1", "⍳0", "3|K", ",0", "1.5", "2-1E¯14",
                 "'open'", "'ab'", "''", "S", "V", "'o'", "\"open\""});
  }
  std::string caselist_value() {
    return pick({"0 1", "2", "1 2 3", "'ab'", "0.5 1", "(1 2)(3)", "⍳2", "1", "'open'", "'o'", "''", "S", "V", "'a'"});
  }

  void statement() {
    switch (g_() % 9) {
      case 0: put("A←A+1"); break;
      case 1: put("B←" + pick({"B-1", "A×2", "3|K", "B+0.5", "A>1"})); break;
      case 2: put("C←C+" + pick({"1", "A", "B", "10"})); break;
      case 3: put("K←K+1"); break;
      case 4: put(pick({"A←A-1 ⋄ B←B+1", "C←C+1 ⋄ K←K+2", "A←B"})); break;
      case 5:  // one-line structures
        put(pick({":If A>1 ⋄ B←2 ⋄ :Else ⋄ B←3 ⋄ :EndIf", ":Select 3|K ⋄ :Case 0 ⋄ C←C+1 ⋄ :Case 1 ⋄ C←C+2 ⋄ :EndSelect",
                  ":While K<3 ⋄ K←K+1 ⋄ :EndWhile", ":For J :In ⍳2 ⋄ C←C+J ⋄ :EndFor",
                  ":If B=1 ⋄ C←C+1 ⋄ :EndIf"}));
        break;
      case 6:
        if (one_in(3)) {
          put("→(" + condition() + ")/E");
          labelled_ = true;
          break;
        }
        put(one_in(8) ? pick({"C←C÷A", "A←A+'a'"}) : "C←C+1");  // errors sometimes
        break;
      default: put(pick({"A←A+1", "C←C+1", "K←K+1"})); break;
    }
  }

  void block(int depth, bool in_loop = false) {
    const int n = 1 + int(g_() % 3);
    for (int i = 0; i < n; ++i) {
      const uint32_t r = g_() % 10;
      if (depth >= 3 || r < 4) {
        statement();
      } else if (r < 6) {
        if_block(depth, in_loop);
      } else if (r < 8) {
        select_block(depth, in_loop);
      } else {
        loop_block(depth);
      }
      if (in_loop && one_in(6)) {
        put(":If " + condition());
        put(pick({":Leave", ":Continue"}));
        put(":EndIf");
      }
    }
  }

  void if_block(int depth, bool in_loop) {
    put(":If " + condition());
    if (one_in(4)) put(pick({":AndIf ", ":OrIf "}) + condition());
    block(depth + 1, in_loop);
    for (int k = int(g_() % 3); k > 0; --k) {
      put(":ElseIf " + condition());
      if (one_in(5)) put(pick({":AndIf ", ":OrIf "}) + condition());
      block(depth + 1, in_loop);
    }
    if (one_in(2)) {
      put(":Else");
      block(depth + 1, in_loop);
    }
    put(pick({":EndIf", ":EndIf", ":End"}));
  }

  void select_block(int depth, bool in_loop) {
    put(":Select " + selected());
    for (int k = 1 + int(g_() % 3); k > 0; --k) {
      put(one_in(4) ? ":CaseList " + caselist_value() : ":Case " + case_value());
      block(depth + 1, in_loop);
    }
    if (one_in(2)) {
      put(":Else");
      block(depth + 1, in_loop);
    }
    put(pick({":EndSelect", ":EndSelect", ":End"}));
  }

  void loop_block(int depth) {
    switch (g_() % 4) {
      case 3:
        put(":Repeat " + pick({"3", "1", "0", "(1=1)", "2.5", "¯1", "K"}));
        put("T←T+1");
        block(depth + 1, true);
        put(pick({":EndRepeat", ":End", ":Until " + condition()}));
        break;
      case 0:
        put(":While " + pick({"T<12", "T<12", "(T<12)∧A<2", "0"}));
        if (one_in(3)) put(":AndIf " + condition());
        put("T←T+1");
        block(depth + 1, true);
        put(pick({":EndWhile", ":End", ":Until " + condition()}));
        break;
      case 1:
        put(":Repeat");
        put("T←T+1");
        block(depth + 1, true);
        put(":Until T≥12");
        break;
      default:
        put(":For I :In " + pick({"⍳3", "1 2", "'ab'", "0.5 1.5", "⍳0"}));
        put("T←T+1");
        block(depth + 1, true);
        put(pick({":EndFor", ":End"}));
        break;
    }
  }
};

TEST_F(FastStatementTest, RandomStructuresAgree) {
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    StructureGen gen(seed);
    const std::vector<std::string> fn = gen.function();
    const std::vector<std::string> setup = {"A←5", "B←6", fx(fn)};
    same(setup, "R←F", {"A", "B", "R"}, {"⎕ET", "⎕EM", "⎕LC", ")SI"});
  }
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// Lines that the statement reader refuses on some passes of a loop and takes
// on others (a value of one element or of two, a call with a frame inside an
// expression, an error in the middle), so that the reader passes over lines
// it refused lately and plans them again later: run with the reader on and
// off, the output, the names, the parser's fields at every statement, and
// what ⎕LC, ⎕ET, ⎕EM and the state indicator show after an error compared.
TEST_F(FastStatementTest, LinesRefusedOnSomePassesAgree) {
  std::mt19937 g(86);
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  const std::vector<std::string> body = {
      "A←A+B",
      "B←(1+2|I+K)⍴I",        // one element or two
      "A←A+R2 2",             // a call with a frame inside an expression
      "A←(R2 1)+B",
      "B←1↑B",
      "A←⍬⍴A",
      "C←A÷I-3",              // DOMAIN ERROR on the third pass
      "→(I=K)/0",
      "A←A-1 ⋄ B←(2|I)⍴A",
      "L:C←C+1",
  };
  for (int f = 0; f < 150; ++f) {
    std::vector<std::string> fn = {"Z←F N;A;B;C;I", "A←0 ⋄ B←1 ⋄ C←0", ":For I :In ⍳N"};
    const int n = 2 + int(g() % 5);
    bool label = false;
    for (int i = 0; i < n; ++i) {
      std::string l = pick(body);
      if (l[0] == 'L') {
        if (label) continue;
        label = true;
      }
      fn.push_back(l);
    }
    fn.push_back(":EndFor");
    fn.push_back("Z←A B C");
    std::vector<std::string> r2 = {"R←R2 X", "→(X≤1)/E", "R←X+R2 X-1 ⋄ →0", "E:R←X"};
    const std::vector<std::string> setup = {"K←" + std::to_string(1 + g() % 6), "Z←0", fx(r2), fx(fn)};
    const std::string call = "R←F " + std::to_string(1 + g() % 8);
    for (const bool statement : {true, false}) {
      statement_on_ = statement;
      same(setup, call, {"Z", "R", "K"}, {"⎕ET", "⎕EM", "⎕LC", ")SI"});
    }
    statement_on_ = true;
  }
}

}  // namespace
}  // namespace zolt::test
