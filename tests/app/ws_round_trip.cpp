// Workspaces saved in whatever state a session has reached load back the
// same, in zolt-term as the user runs it: a table of states (errors at the
// top and in functions, suspended and pendent functions, shadowed names,
// ⎕EA, ⎕EC, ⎕ES, )SIC, )RESET, →, stops and traces, ⎕ input, an open
// definition, external functions) and the suite's own transcripts cut at
// random places. After each, )SAVE, then in a new session )XLOAD: the
// names and values (2 ⎕TF of every name) and the state indicator must be
// those the saving session had. A )COPY from another workspace keeps every
// active name, and )OUT then )IN carries the names. A few states go
// through a remote task over the link.
//
// ZOLT_ROUND_TRIP_SEED and ZOLT_ROUND_TRIP_CUTS run other or more cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/tempdir.h"
#include "support/transcript.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

// What the names and state of a workspace look like, shown without
// changing what is compared: the state indicator, the values of every
// visible name and the system variables, then (the state indicator
// cleared) the global names.
const std::string kShow =
    "⎕PW←254\n"
    "⎕SI\n"
    "⎕LC\n"
    ")SINL\n"
    "2 ⎕TF¨ ⊂[⎕IO+1]⎕NL 2 3 4\n"
    "⎕IO ⎕PP ⎕CT ⎕RL\n"
    "⎕LX\n";
const std::string kShowGlobals =
    ")RESET\n"
    "⎕PW←254\n"
    "⎕FX 'ZZSHOW;ZZN' ':For ZZN :In ⊂[⎕IO+1]⎕NL 2 3 4' "
    "'''⎕←ZZN,'''' ?'''''' ⎕EA ''⎕←ZZN,'''' '''',2 ⎕TF ZZN''' ':EndFor'\n"
    "ZZSHOW\n"
    "⎕IO ⎕PP ⎕CT ⎕RL ⎕LX\n";

// The names ZZSHOW showed, each with its transfer form (a line that begins
// with a name, and the lines that continue it), apart from `left_out`.
std::vector<std::string> shown_names(const std::string& out, const std::vector<std::string>& left_out = {}) {
  std::vector<std::string> names;
  const size_t from = out.find("      ZZSHOW\n");
  if (from == std::string::npos) return names;
  std::istringstream in(out.substr(from + 13));
  for (std::string l; std::getline(in, l) && !l.starts_with("      ⎕IO");) {
    if (!l.empty() && l[0] == ' ' && !names.empty())
      names.back() += "\n" + l;
    else
      names.push_back(l);
  }
  std::erase_if(names, [&](const std::string& n) {
    const std::string name = n.substr(0, n.find(' '));
    return std::find(left_out.begin(), left_out.end(), name) != left_out.end();
  });
  return names;
}

// The names a transfer command said it could not write.
std::vector<std::string> not_copied(const std::string& said) {
  std::vector<std::string> names;
  const size_t at = said.find("NOT COPIED>");
  if (at == std::string::npos) return names;
  std::istringstream in(said.substr(at + 11, said.find('\n', at) - at - 11));
  for (std::string n; in >> n;) names.push_back(n);
  return names;
}

// A run of zolt-term in a folder that is its home, working folder and
// library 0; `port` non-empty: a remote task of the server there.
std::string run(const std::string& input, const std::string& folder, const std::string& port = "") {
  Term::Options o;
  o.env = {{"HOME", folder}, {"XDG_DOCUMENTS_DIR", folder}};
  o.cwd = folder;
  if (!port.empty()) o.args = {"-host", "127.0.0.1", "-port", port};
  Term t(o);
  t.type(input);
  const int status = t.finish(120);
  if (status != 0) return t.output + "\n<status " + std::to_string(status) + ">";
  return t.output;
}

const std::regex kStamp("^(SAVED  )?[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{1,2}\\.[0-9]{2}\\.[0-9]{2}$");

// The output after the line that echoes `command` when the line after it is
// a time stamp (the command was done); npos when it was not.
size_t after_stamp(const std::string& out, const std::string& command) {
  for (size_t at = out.find(command + "\n"); at != std::string::npos; at = out.find(command + "\n", at + 1)) {
    const size_t line = at + command.size() + 1;
    const size_t end = out.find('\n', line);
    if (end != std::string::npos && std::regex_match(out.substr(line, end - line), kStamp)) return end + 1;
  }
  return std::string::npos;
}

// A line of a session that is not output but a prompt: evaluated input's
// "⎕:", which the saving session shows again after its )SAVE, and a loading
// one (asked for a line as the immediate-execution level) does not.
bool prompt_line(const std::string& l) { return l == "⎕:"; }

// A difference of two texts, for a failure: the first line that differs,
// prompts aside.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, m;
  auto next = [](std::istringstream& in, std::string& line) {
    while (std::getline(in, line))
      if (!prompt_line(line)) return true;
    return false;
  };
  for (int n = 1;; n++) {
    const bool more_a = next(x, l), more_b = next(y, m);
    if (!more_a && !more_b) return "";
    if (!more_a || !more_b || l != m)
      return "line " + std::to_string(n) + ":\n  saved:  " + (more_a ? l : "<end>") + "\n  loaded: " + (more_b ? m : "<end>");
  }
}

struct Outcome {
  bool saved = false;
  std::string failure;  // empty: every comparison held
};

// Runs `lines`, saves, and compares a new session's load (and a copy into
// it, and its transfer file) with what the saving session had.
Outcome round_trip(const std::string& lines, const std::string& port = "") {
  TempDir dir;
  const std::string d = dir.path();
  // The workspace a name is copied from.
  run("ZZDONOR←'given'\n)SAVE ZZOTHER\n)OFF\n", d);
  // 1. The session, its save, and what it had.
  const std::string first = run(lines + ")SAVE W\n" + kShow + kShowGlobals + ")OFF\n", d, port);
  Outcome o;
  const size_t saved_at = after_stamp(first, ")SAVE W");
  if (saved_at == std::string::npos) return o;
  o.saved = true;
  const std::string had = first.substr(saved_at);
  // 2. The file in a new session; then its transfer file.
  const std::string second = run(")XLOAD W\n" + kShow + kShowGlobals + ")OUT WT\n)OFF\n", d, port);
  const size_t loaded_at = after_stamp(second, ")XLOAD W");
  if (loaded_at == std::string::npos) {
    o.failure = "the file did not load:\n" + second;
    return o;
  }
  std::string got = second.substr(loaded_at);
  // What the transfer file's command said is the loaded session's own (its
  // line, and what follows up to the )OFF).
  const size_t out_cmd = got.find(")OUT WT\n");
  if (out_cmd == std::string::npos) {
    o.failure = "no )OUT:\n" + second;
    return o;
  }
  const size_t out_at = got.rfind('\n', out_cmd) + 1;
  const size_t out_end = got.rfind('\n', got.find(")OFF\n", out_cmd)) + 1;
  const std::string out_said = got.substr(out_at, out_end - out_at);
  got.erase(out_at, out_end - out_at);
  if (const std::string diff = first_difference(had, got); !diff.empty()) {
    o.failure = "loaded, the workspace differs from the one saved, " + diff;
    return o;
  }
  // A session waiting for evaluated input or in an open definition takes
  // the lines below as input: the names were compared.
  if (had.starts_with("⎕:\n") || had.starts_with("[")) return o;
  // 3. A name copied in from another workspace keeps every active one.
  const std::string third =
      run(")XLOAD W\n)COPY ZZOTHER ZZDONOR\nZZDONOR\n)ERASE ZZDONOR\n" + kShow + kShowGlobals + ")OFF\n", d, port);
  const size_t erased = third.find("      )ERASE ZZDONOR\n");
  if (third.find("ZZDONOR\ngiven\n") == std::string::npos || erased == std::string::npos ||
      first_difference(had, third.substr(erased + 21)) != "") {
    o.failure = "a )COPY into the loaded workspace lost or changed its names, " +
                first_difference(had, erased == std::string::npos ? third : third.substr(erased + 21));
    return o;
  }
  // 4. The transfer file into a clear workspace: the global names, but
  // those it said it could not write. A name whose transfer form cannot be
  // made (nested too deeply, say) ends the file with DATA DAMAGED.
  const std::vector<std::string> globals = shown_names(had);
  const bool untransferable =
      std::any_of(globals.begin(), globals.end(), [](const std::string& n) { return n.ends_with(" ?"); });
  if (out_said.find("DATA DAMAGED") != std::string::npos && untransferable) return o;
  const std::string fourth = run(")IN WT\n" + kShowGlobals + ")OFF\n", d, port);
  const std::vector<std::string> came = shown_names(fourth);
  const std::vector<std::string> went = shown_names(had, not_copied(out_said));
  if (came != went) {
    std::string a, b;
    for (const std::string& n : went) a += n + "\n";
    for (const std::string& n : came) b += n + "\n";
    o.failure = ")OUT then )IN lost or changed names, " + first_difference(a, b) + "\n" + out_said;
    return o;
  }
  return o;
}

std::string lines_of(std::initializer_list<const char*> l) {
  std::string s;
  for (const char* x : l) s += std::string(x) + "\n";
  return s;
}

// Definitions the states share: a function that stops on an error, one
// that calls it (left pendent), one that shadows globals, one that names
// names that have no value, and control structures. (The states' own
// names without value, such as NOVALUE, are named by none of them: a name
// a function names keeps its entry.)
const std::string kDefs = lines_of({
    "A←⍳5 ⋄ B←'text' (2 3⍴⍳6) ⋄ C←1.5 ¯2E10 ⋄ G←'global'",
    "⎕FX 'Z←DIV X' 'Z←X÷0'",
    "⎕FX 'Z←OUTER X' 'Z←1+DIV X'",
    "⎕FX 'Z←SHADOW X;G;A;⎕IO' '⎕IO←0' 'G←''local''' 'A←X' 'Z←DIV X'",
    "⎕FX 'Z←UNDEF' 'Z←NOSUCH1+NOSUCH2'",
    "⎕FX 'Z←LOOP N;I' 'Z←0' ':For I :In ⍳N' ':If I=2' 'Z←Z+DIV I' ':EndIf' ':EndFor'",
    "⎕FX 'Z←SEL X' ':Select X' ':Case 1' 'Z←NOSUCH' ':Else' 'Z←X' ':EndSelect'",
    "⎕FX 'Z←SIGNAL X' '''MY ERROR'' ⎕ES 99' 'Z←X'",
});

struct State {
  const char* name;
  std::string lines;
};

std::vector<State> states() {
  return {
      {"a clear workspace", ""},
      {"definitions", kDefs},
      {"a name with no value", kDefs + "NOVALUE\n"},
      {"a name with no value in an expression", kDefs + "2+NOVALUE\n"},
      {"an unknown system name", kDefs + "⎕NOVALUE\n"},
      {"a strand assigned from no value", kDefs + "(P Q)←NOVALUE\n"},
      {"a syntax error naming a name with no value", kDefs + "NOVALUE+\n"},
      {"a name with no value, then commands", kDefs + "NOVALUE\n)WSID\n)FNS\n"},
      {"a name referenced after its erasure", kDefs + ")ERASE A\nA\n"},
      {"a command typed as a statement", kDefs + "Y←7 ⋄ )COPY MYWORK AVG\n"},
      {"domain, length, syntax, index errors", kDefs + "1÷0\n1 2+1 2 3\n2+\nA[9]\n1 ⎕AI 2\n"},
      {"rank, valence and nonce errors", kDefs + "(2 2⍴1)[1]\nDIV\n1 2 3⍉1 2\n"},
      {"→ alone", kDefs + "→\n"},
      {"a suspended function", kDefs + "DIV 3\n"},
      {"a suspended function, then a name with no value", kDefs + "DIV 3\nNOVALUE\n"},
      {"a pendent function", kDefs + "OUTER 4\n"},
      {"shadowed names", kDefs + "SHADOW 5\n"},
      {"shadowed names, then a name with no value", kDefs + "SHADOW 5\nNOVALUE\nG\n"},
      {"names with no value inside a function", kDefs + "UNDEF\n"},
      {"a function naming undefined names, not called", kDefs + "⎕FX 'Z←LATER' 'Z←UNKNOWN⍳3'\n"},
      {"suspended in a :For loop", kDefs + "LOOP 4\n"},
      {"suspended in a :Select", kDefs + "SEL 1\n"},
      {"⎕ES from a function", kDefs + "SIGNAL 3\n"},
      {"several suspensions", kDefs + "DIV 1\nOUTER 2\nSHADOW 3\nUNDEF\n"},
      {")SIC after errors", kDefs + "DIV 1\nNOVALUE\n)SIC\n"},
      {")RESET after errors", kDefs + "OUTER 2\nNOVALUE\n)RESET\n"},
      {"→ after a suspension", kDefs + "DIV 1\nOUTER 2\n→\n"},
      {"⎕EA of an error", kDefs + "'0' ⎕EA 'NOVALUE'\nR←'NOVALUE' ⎕EA 'NOVALUE'\n"},
      {"⎕EA around a function", kDefs + "'DIV 0' ⎕EA 'OUTER 2'\n"},
      {"⎕EC of errors", kDefs + "⎕EC 'NOVALUE'\nE←⎕EC '1÷0'\n⎕EC 'DIV 2'\n"},
      {"⍎ of an error", kDefs + "⍎'NOVALUE'\n⍎'DIV 2'\n"},
      {"a stop", kDefs + "1 ⎕STOP 'DIV'\nDIV 7\n"},
      {"a trace", kDefs + "1 ⎕TRACE 'DIV'\nR←'0' ⎕EA 'DIV 7'\n"},
      {"⎕ input with an error", kDefs + "X←⎕\nNOVALUE\n"},
      {"⎕ input inside a function", kDefs + "⎕FX 'Z←ASK' 'Z←⎕+1'\nASK\n1÷0\n"},
      {"an open definition", kDefs + "∇Z←OPEN X\nZ←X+NOVALUE\n"},
      {"a latent expression", kDefs + "⎕LX←'A'\nNOVALUE\n"},
      {"an external function", kDefs + "⎕NA 'I4 libc.so.6|abs I4'\nabs ¯3\nNOVALUE\n"},
      {"localised system variables", kDefs + "⎕FX 'Z←LOC;⎕IO;⎕PP;⎕CT' '⎕IO←0' '⎕PP←3' '⎕CT←0' 'Z←1÷0'\nLOC\n"},
      {"a workspace full", kDefs + "X←1E9⍴1.5\nNOVALUE\n"},
  };
}

TEST(WsRoundTrip, EveryStateInTheTableLoadsBackTheSame) {
  for (const State& s : states()) {
    SCOPED_TRACE(s.name);
    const Outcome o = round_trip(s.lines);
    EXPECT_TRUE(o.saved) << "the state's )SAVE was not done";
    EXPECT_EQ(o.failure, "");
  }
}

// The issue as the user met it: )COPY after a VALUE ERROR, then again.
TEST(WsRoundTrip, ACopyAfterAValueErrorKeepsTheActiveWorkspace) {
  TempDir dir;
  run("⎕FX 'Z←AVG X' 'Z←(+/X)÷⍴X'\n)SAVE MYWORK\n)OFF\n", dir.path());
  const std::string out = run("Y←7 ⋄ )COPY MYWORK AVG\n)COPY MYWORK AVG\nY\nAVG 2 4\n)PCOPY MYWORK AVG\nY\n)OFF\n",
                              dir.path());
  EXPECT_EQ(out.find("WS INVALID"), std::string::npos) << out;
  EXPECT_EQ(out.find("CLEAR WS", out.find(")COPY")), std::string::npos) << out;
  EXPECT_NE(out.find("      Y\n7\n      AVG 2 4\n3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("NOT COPIED> AVG\n      Y\n7\n"), std::string::npos) << out;
}

// Lines of the suite's transcripts: the input of each file, in order.
struct Script {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<Script> transcripts() {
  std::vector<Script> out;
  for (const auto& e : fs::recursive_directory_iterator(ZOLT_SOURCE_DIR "/tests/transcripts")) {
    if (e.path().extension() != ".session") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    Script s{fs::relative(e.path(), ZOLT_SOURCE_DIR "/tests/transcripts").string(), {}};
    for (const TranscriptLine& l : parse_transcript(ss.str(), error))
      if (l.input) s.lines.push_back(l.text);
    if (error.empty() && !s.lines.empty()) out.push_back(std::move(s));
  }
  std::sort(out.begin(), out.end(), [](const Script& a, const Script& b) { return a.name < b.name; });
  return out;
}

// Lines that would end the session or wait, shared variables (whose values
// live in their processor, not the workspace) and a workspace size of the
// session's own (the loading session has the usual one): they end the cut.
bool ends_the_cut(const std::string& line) {
  for (const char* s : {")OFF", "⎕OFF", ")CONTINUE", "⎕DL", "⎕WE", ")HOST", "⎕HOST", "⎕SH", "⎕SVO"})
    if (line.find(s) != std::string::npos) return true;
  static const std::regex resize("\\)CLEAR +[0-9]");
  return std::regex_search(line, resize);
}

uint32_t env_or(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

TEST(WsRoundTrip, TranscriptsCutAtRandomPlacesLoadBackTheSame) {
  const std::vector<Script> scripts = transcripts();
  ASSERT_GT(scripts.size(), 50u);
  const uint32_t seed = env_or("ZOLT_ROUND_TRIP_SEED", 20261216);
  const uint32_t cuts = env_or("ZOLT_ROUND_TRIP_CUTS", 60);
  std::mt19937 g(seed);
  uint32_t saved = 0;
  for (uint32_t i = 0; i < cuts; i++) {
    const Script& s = scripts[g() % scripts.size()];
    const size_t at = 1 + g() % s.lines.size();
    std::string lines;
    size_t n = 0;
    for (; n < at && !ends_the_cut(s.lines[n]); n++) lines += s.lines[n] + "\n";
    SCOPED_TRACE(s.name + " cut after " + std::to_string(n) + " lines (seed " + std::to_string(seed) + ", cut " +
                 std::to_string(i) + ")");
    const Outcome o = round_trip(lines);
    saved += o.saved;
    EXPECT_EQ(o.failure, "");
  }
  // A cut may leave ⍞ reading, which takes the )SAVE as text: most do not.
  EXPECT_GE(saved, cuts * 3 / 4);
}

TEST(WsRoundTrip, AFewStatesThroughARemoteTask) {
  ServerChild server("4096");
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  for (const State& s : states()) {
    const std::string name = s.name;
    if (name != "a name with no value" && name != "a pendent function" && name != "shadowed names, then a name with no value" &&
        name != "⎕EC of errors" && name != "a command typed as a statement")
      continue;
    SCOPED_TRACE(name);
    const Outcome o = round_trip(s.lines, server.port());
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(o.failure, "");
  }
}

}  // namespace
}  // namespace zolt::test
