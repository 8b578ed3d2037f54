// Workspaces saved in whatever state a session has reached load back and go
// on as the saving session went on, in zolt-term as the user runs it: a
// table of states (errors at the top and in functions, suspended and pendent
// functions, shadowed names, ⎕EA, ⎕EC, ⎕ES, )SIC, )RESET, →, stops and
// traces, ⎕ input, an open definition, external functions; every system
// command run from executed text: ⍎, ⎕EA, ⎕EC, a callback under ⎕WE), random
// sessions, and the suite's own transcripts cut at random places. After
// each, a )SAVE, typed or run from executed text; the saving session then
// types a continuation (dumps of the state indicator and of every name, →⎕LC,
// )RESET), and a new session that loads the file types the same: the two
// must show the same, time stamps apart. A )COPY from another workspace keeps
// every active name, )OUT then )IN carries the names, and each name's
// transfer forms (1 and 2 ⎕TF) fix it again with the same value. A few
// states go through a remote task over the link.
//
// ZOLT_ROUND_TRIP_SEED, ZOLT_ROUND_TRIP_CUTS and ZOLT_ROUND_TRIP_SESSIONS run
// other or more cuts and random sessions.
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

// A time stamp ("2026-12-17 9.43.58"), which a line wider than ⎕PW may
// break anywhere, going on after a line end and the wrap's indent.
std::string stamp_pattern() {
  const char* const parts[] = {"[0-9]", "[0-9]", "[0-9]", "[0-9]", "-",     "[0-9]", "[0-9]", "-",   "[0-9]", "[0-9]",
                               " ",     "[0-9]", "[0-9]?", "\\.",   "[0-9]", "[0-9]", "\\.", "[0-9]", "[0-9]"};
  std::string p;
  for (const char* part : parts) p += (p.empty() ? "" : "(?:\n +)?") + std::string(part);
  return p;
}

// A text with its time stamps and the sessions' folders made alike: what a
// save says differs only there, and a refused command shows the path it
// tried, in the folder of the session that ran it. A stamp broken across
// lines joins them, alike in both texts (the break falls at the same place).
std::string without_stamps(const std::string& text) {
  static const std::regex stamp(stamp_pattern());
  static const std::regex folder("/zolt-test-[A-Za-z0-9]{6}/");
  return std::regex_replace(std::regex_replace(text, stamp, "<time>"), folder, "/<folder>/");
}

// A line of a session that is not output but a prompt: evaluated input's
// "⎕:", which the saving session shows again after its )SAVE, and a loading
// one (asked for a line as the immediate-execution level) does not.
bool prompt_line(const std::string& l) { return l == "⎕:"; }

// A difference of two texts, for a failure: the first line that differs,
// prompts and time stamps aside.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(without_stamps(a)), y(without_stamps(b));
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

// How a session saves: the line it types, and the file that line writes.
struct Save {
  std::string line = ")SAVE W";
  std::string file = "W";
};

// What the saving session types after its save and a loading one after its
// load, from a mark on: `more` lines, the state shown, a suspended function
// resumed and the state shown again, the state indicator cleared and the
// global names shown, and one more save. (With `resume` false no function is
// resumed.)
const std::string kMark = "⍝ continued";
std::string continuation(const std::string& more, bool resume) {
  return kMark + "\n" + more + kShow + (resume ? "→⎕LC\n" + kShow : "") + kShowGlobals + ")WSID ZZAGAIN\n)SAVE\n";
}

// The output from the mark's line on (empty when there is no mark); the
// line may be a definition's, after its line number.
std::string from_mark(const std::string& out) {
  const size_t at = out.find("  " + kMark + "\n");
  return at == std::string::npos ? "" : out.substr(out.rfind('\n', at) + 1);
}

// What no session may show: damage found, or a workspace it would not save.
std::string trouble(const std::string& out) {
  for (const char* t : {"SYSTEM ERROR", "WS INVALID", "<status"})
    if (out.find(t) != std::string::npos) return t;
  return "";
}

// Each variable's transfer forms (1 and 2 ⎕TF) fix it again with the same
// value, exactly (⎕CT 0); a line names each that does not.
const std::string kRefix =
    "⎕FX 'ZZREFIX;ZZN;ZZV;ZZF;ZZT;⎕CT' '⎕CT←0' "
    "':For ZZN :In ⊂[⎕IO+1]⎕NL 2' ':If ''ZZ''≢2↑ZZN' 'ZZV←⍎ZZN' ':For ZZF :In 1 2' 'ZZT←ZZF ⎕TF ZZN' "
    "':If 0≠⍴ZZT' '⎕EX ZZN' '→(0=⍴ZZF ⎕TF ZZT)⍴FAIL' '→(ZZV≡⍎ZZN)⍴NEXT' 'FAIL:⎕←''REFIX '',ZZN,⍕ZZF' "
    "'⍎ZZN,''←ZZV''' 'NEXT:' ':EndIf' ':EndFor' ':EndIf' ':EndFor'\n"
    "ZZREFIX\n";

struct Outcome {
  bool saved = false;
  std::string failure;  // empty: every comparison held
};

// Runs `lines` and the save, then the continuation with `more`; a new
// session loads the file and types the same continuation, which must show
// the same; then a copy into the loaded workspace, its transfer file, and
// each name's transfer forms.
Outcome round_trip(const std::string& lines, const Save& save = {}, const std::string& more = "",
                   const std::string& port = "", bool resume = true) {
  const std::string goes_on = continuation(more, resume);
  // The saving session runs in one folder; each loading session in one of
  // its own that holds what the first held when it saved (made by the same
  // lines up to the save): files that another session writes later are not
  // theirs.
  TempDir saving, at_save;
  const std::string s0 = at_save.path();
  // The workspace a name is copied from.
  run("ZZDONOR←'given'\nZZGIFT←'also given'\n)SAVE ZZOTHER\n)OFF\n", s0);
  fs::copy_file(s0 + "/ZZOTHER", saving.path() + "/ZZOTHER");
  run(lines + save.line + "\n)OFF\n", s0, port);
  TempDir second_dir, third_dir;
  for (const TempDir* t : {&second_dir, &third_dir})
    fs::copy(s0, t->path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::string d = second_dir.path();
  // 1. The session, its save, and what it went on to show.
  const std::string first = run(lines + save.line + "\n" + goes_on + ")OFF\n", saving.path(), port);
  Outcome o;
  if (!fs::exists(s0 + "/" + save.file) || !fs::exists(saving.path() + "/" + save.file)) return o;
  o.saved = true;
  if (const std::string t = trouble(first); !t.empty()) {
    o.failure = "the saving session showed " + t + ":\n" + first;
    return o;
  }
  // A session that ended with its save ()CONTINUE) has no continuation of
  // its own: the loading session goes on alone.
  const std::string had = from_mark(first);
  // 2. The file in a new session; then its transfer file.
  const std::string second = run(")XLOAD " + save.file + "\n" + goes_on + ")OUT WT\n)OFF\n", d, port);
  if (const std::string t = trouble(second); !t.empty()) {
    o.failure = "the loading session showed " + t + ":\n" + second;
    return o;
  }
  std::string got = from_mark(second);
  if (got.empty()) {
    o.failure = "the file did not load:\n" + second;
    return o;
  }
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
  if (had.empty()) {
    if (got.find("ZZAGAIN\n") == std::string::npos) o.failure = "the loaded workspace did not save again:\n" + second;
    return o;
  }
  if (const std::string diff = first_difference(had, got); !diff.empty()) {
    o.failure = "loaded, the workspace went on otherwise than the one saved, " + diff;
    return o;
  }
  // A session waiting for evaluated input or in an open definition takes
  // the lines below as input: the names were compared.
  if (first.find("⎕:\n      " + kMark) != std::string::npos || had.find("\n[") != std::string::npos) return o;
  // 3. A name copied in from another workspace keeps every active one.
  const std::string third =
      run(")XLOAD " + save.file + "\n)COPY ZZOTHER ZZDONOR\nZZDONOR\n)ERASE ZZDONOR\n" + goes_on + ")OFF\n",
          third_dir.path(), port);
  if (third.find("ZZDONOR\ngiven\n") == std::string::npos || first_difference(had, from_mark(third)) != "") {
    o.failure = "a )COPY into the loaded workspace lost or changed its names, " +
                first_difference(had, from_mark(third)) + "\n" + third;
    return o;
  }
  // 4. The transfer file into a clear workspace: the global names, but
  // those it said it could not write. A name whose transfer form cannot be
  // made (nested too deeply, say) ends the file with DATA DAMAGED. Then
  // each name's transfer forms.
  const std::vector<std::string> globals = shown_names(had);
  const bool untransferable =
      std::any_of(globals.begin(), globals.end(), [](const std::string& n) { return n.ends_with(" ?"); });
  if (out_said.find("DATA DAMAGED") != std::string::npos && untransferable) return o;
  const std::string fourth = run(")IN WT\n" + kShowGlobals + kRefix + ")OFF\n", d, port);
  const std::vector<std::string> came = shown_names(fourth);
  const std::vector<std::string> went = shown_names(had, not_copied(out_said));
  std::string a, b;
  for (const std::string& n : went) a += n + "\n";
  for (const std::string& n : came) b += n + "\n";
  if (const std::string diff = first_difference(a, b); !diff.empty()) {
    o.failure = ")OUT then )IN lost or changed names, " + diff + "\n" + out_said;
    return o;
  }
  if (const size_t at = fourth.find("\nREFIX "); at != std::string::npos)
    o.failure = "a transfer form fixed a name again otherwise: " + fourth.substr(at + 1, fourth.find('\n', at + 1) - at - 1);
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
  Save save = {};
  std::string more = "";  // lines of the continuation before the dumps
};

// Functions that save from executed text: from ⍎ giving the command's
// output as its result, then going on; from a pendent function; in a loop.
const std::string kSavers = lines_of({
    "⎕FX 'SAVER' 'R←⍎'')SAVE W''' 'Q←1'",
    "⎕FX 'Z←CALLS X' 'Z←X+⍴SAVER2' 'P←Z'",
    "⎕FX 'Z←SAVER2' 'Z←⍎'')SAVE W''' 'Q←2'",
    "⎕FX 'Z←LOOPSAVE N;I' 'Z←0' ':For I :In ⍳N' 'Z←Z+⍴⍎'')SAVE W''' ':EndFor'",
});

// A form whose timer's callback saves from executed text, then closes the
// form, which ends the wait.
const std::string kCallback = lines_of({
    "⎕FX 'TICK' 'R←⍎'')SAVE W''' '''F'' ⎕WI ''Delete'''",
    "'F' ⎕WI 'New' 'Form'",
    "'F.T' ⎕WI 'New' 'Timer' ('interval' 200) ('onTimer' 'TICK')",
});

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
      {"every character and numbers to their last bit",
       kDefs + "AV←⎕AV\nD←(↑3 ⎕DR ¯601084372 ¯997129007),(↑3 ⎕DR 1028130498 ¯75534499),(↑3 ⎕DR 1048575 ¯1),"
               "(↑3 ⎕DR 0 3),÷3 7 ¯11\nM←5 8⍴D,÷⍳40\n"},
      // Saved by a )SAVE run from executed text: the text ends with the
      // result the save gave it, and what called it goes on.
      {"⍎ of )SAVE at the left end of its line", kDefs, {"⍎')SAVE W'"}},
      {"⍎ of )SAVE giving its output", kDefs, {"R←⍎')SAVE W'"}},
      {"⍎ of )SAVE without a name", kDefs + ")WSID W\n", {"R←'<',(⍎')SAVE'),'>'"}},
      {"⍎ of the quiet )SSAVE", kDefs, {"R←⍴⍎')SSAVE W'"}},
      {"⍎ of )SAVE inside ⍎", kDefs, {"R←⍎'⍎'')SAVE W'''"}},
      {"⍎ of )SAVE under each", kDefs, {"R←⍎¨')SAVE W' ')WSID'"}},
      {"⎕EC of )SAVE", kDefs, {"R←⎕EC ')SAVE W'"}},
      {"⎕EA of )SAVE", kDefs, {"'0' ⎕EA ')SAVE W'"}},
      {"⎕EA's alternate a )SAVE", kDefs, {"')SAVE W' ⎕EA 'NOVALUE'"}},
      {"⍎ of )SAVE with functions suspended and pendent", kDefs + "OUTER 2\n", {"R←⍎')SAVE W'"}},
      {"⍎ of )SAVE in a function", kDefs + kSavers, {"SAVER"}},
      {"⍎ of )SAVE in a function, another suspended", kDefs + kSavers + "DIV 3\n", {"SAVER"}},
      {"⍎ of )SAVE in a function left pendent", kDefs + kSavers, {"CALLS 3"}},
      {"⍎ of )SAVE in a loop", kDefs + kSavers, {"LOOPSAVE 3"}},
      {"⍎ of )SAVE in a function, then more lines", kDefs + kSavers, {"SAVER"}, "A←A,Q\nR2←⍎')WSID'\nR,R2\n"},
      {"⍎ of )SAVE in a callback under ⎕WE", kDefs + kCallback, {"⎕WE 'F'"}},
      {"⍎ of )CONTINUE", kDefs + "OUTER 2\n", {"⍎')CONTINUE'", "CONTINUE"}},
      // The other commands run from executed text, then a typed )SAVE.
      {"⍎ of )COPY", kDefs + "⍎')COPY ZZOTHER ZZGIFT'\n"},
      {"⍎ of )PCOPY in a pendent function",
       kDefs + "⎕FX 'Z←PC X' 'Z←⍎'')PCOPY ZZOTHER ZZGIFT A''' 'Z←X÷0'\nPC 1\n"},
      {"⍎ of )LOAD of a workspace saved inside ⍎",
       kSavers + "A←1\nSAVER\n)CLEAR\nB←2\n⍎')LOAD W'\n", {")SAVE W2", "W2"}},
      {"⍎ of )LOAD in a function", kSavers + "SAVER\n)CLEAR\n⎕FX 'L' '⍎'')LOAD W''' 'NEVER←1'\nL\n", {")SAVE W2", "W2"}},
      {"⍎ of )OUT and )IN", kDefs + "⍎')OUT WX A B'\n)ERASE A\nR←⍎')IN WX A'\n"},
      {"⍎ of )CLEAR in a function", kDefs + "⎕FX 'CL' '⍎'')CLEAR''' 'NEVER←1'\nOUTER 1\nCL\nA←5\n"},
      {"⍎ of )WSID", kDefs + "OUTER 1\nR←⍎')WSID OTHER'\n"},
      {"⍎ of )ERASE of the running function", kDefs + "⎕FX 'ER' '⍎'')ERASE ER''' 'Q←1'\nER\n"},
      {"⍎ of )ERASE of a pendent function", kDefs + "OUTER 1\n⍎')ERASE OUTER DIV'\n"},
  };
}

TEST(WsRoundTrip, EveryStateInTheTableLoadsBackAndGoesOnTheSame) {
  for (const State& s : states()) {
    SCOPED_TRACE(s.name);
    const Outcome o = round_trip(s.lines, s.save, s.more);
    EXPECT_TRUE(o.saved) << "the state's save was not done";
    EXPECT_EQ(o.failure, "");
  }
}

// Files saved inside ⍎ by an earlier build, which loaded them without
// ending the execute level they hold: they load, end that level as the
// saving session did (SAVER and TICK run to their ends, R holds the save's
// time stamp), keep their names, and save and load again.
TEST(WsRoundTrip, FilesSavedInsideExecuteByAnEarlierBuildLoadAndGoOn) {
  struct Fixture {
    const char* file;
    const char* lines;     // typed after the load
    const char* expected;  // what follows the load's line
    const char* as = "";   // the name it is loaded under; empty: its own
  };
  const Fixture fixtures[] = {
      {"saved_in_execute", "⎕SI\n⎕NL 2 3\nA,F 3\n",
       "SAVED  2026-12-16 16.02.49\n      ⎕SI\n\n      ⎕NL 2 3\nA\nB\nF\n      A,F 3\n1 2 3 4 5 4\n"},
      {"saved_in_execute_in_a_function", "⎕SI\n⎕NL 2 3\nA,Q\nR\n",
       "SAVED  2026-12-16 16.02.49\n      ⎕SI\n\n      ⎕NL 2 3\nA\nQ\nR\nSAVER\n      A,Q\n1 2 3 4 5 1\n"
       "      R\n2026-12-16 16.02.49\n"},
      // The wait ends as the form is gone, its empty result shown.
      {"saved_in_a_callback", "⎕SI\n⎕NL 2 3\nR\n",
       "SAVED  2026-12-16 16.02.50\n\n      ⎕SI\n\n      ⎕NL 2 3\nA\nR\nTICK\n      R\n2026-12-16 16.02.50\n"},
      // Its image keeps what the save said in a 12-hour time format: R
      // holds that, not this session's time format and name.
      {"saved_with_its_text", "⎕SI\n⎕NL 2 3\nR\n",
       "SAVED  2026-12-17 3.05.48\n      ⎕SI\n\n      ⎕NL 2 3\nA\nR\n      R\n<3:05:48 AM 12/17/26 saved_with_its_text>\n",
       "another_name"},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    TempDir dir;
    const std::string file = *f.as ? f.as : f.file;
    fs::copy_file(ZOLT_WS_FIXTURES "/" + std::string(f.file), dir.path() + "/" + file);
    const std::string out = run(")LOAD " + file + "\n" + f.lines + ")SAVE\n)OFF\n", dir.path());
    EXPECT_EQ(trouble(out), "") << out;
    const size_t at = out.find(")LOAD " + file + "\n");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string after = out.substr(at + 7 + file.size());
    EXPECT_TRUE(after.starts_with(f.expected)) << after;
    EXPECT_NE(after.find(" " + file + "\n      )OFF"), std::string::npos) << "not saved again:\n" << after;
    // What it saved loads as it was, and nothing runs on.
    const std::string again = run(")LOAD " + file + "\n⎕SI\n⎕NL 2 3\n)OFF\n", dir.path());
    EXPECT_EQ(trouble(again), "") << again;
    const std::string names = std::string(f.expected).substr(std::string(f.expected).find("⎕NL 2 3\n"));
    EXPECT_NE(again.find("      ⎕SI\n\n      " + names.substr(0, names.find("      "))), std::string::npos) << again;
  }
}

// A save run from executed text ends the text with what it said there; a
// session of another time format that loads the file under another name
// ends it with that same text, not with what it would say itself.
TEST(WsRoundTrip, ASaveFromExecutedTextGivesTheTextWhatItSaidThere) {
  struct Case {
    const char* name;
    std::string lines;  // before the save
    const char* save;
    const char* shown;  // a line whose value shows what the save gave
  };
  const Case cases[] = {
      {"its name shown", ")WSID W\n", "R←'<',(⍎')SAVE'),'>'", "R"},
      {"in a function", "⎕FX 'SAVER' 'R←⍎'')SAVE W''' 'Q←1'\n", "SAVER", "R,⍕Q"},
      {"in a callback under ⎕WE", kCallback, "⎕WE 'F'", "R"},
  };
  // The value a line shows: the line after its last echo.
  auto shown = [](const std::string& out, const std::string& line) {
    const size_t at = out.rfind("      " + line + "\n");
    if (at == std::string::npos) return std::string("<not shown>");
    const size_t from = at + 7 + line.size();
    return out.substr(from, out.find('\n', from) - from);
  };
  static const std::regex twelve_hour("<?[0-9]{1,2}:[0-9]{2}:[0-9]{2} (AM|PM) [0-9]{1,2}/[0-9]{2}/[0-9]{2}( W>|1)?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Term::Options o;
    o.env = {{"HOME", dir.path()}, {"XDG_DOCUMENTS_DIR", dir.path()}};
    o.cwd = dir.path();
    o.args = {"-xrm", "*time_fmt: 030"};
    Term saving(o);
    saving.type(c.lines + c.save + "\n" + c.shown + "\n)OFF\n");
    ASSERT_EQ(saving.finish(120), 0) << saving.output;
    const std::string said = shown(saving.output, c.shown);
    EXPECT_TRUE(std::regex_match(said, twelve_hour)) << said;
    fs::rename(dir.path() + "/W", dir.path() + "/W2");
    const std::string out = run(")LOAD W2\n" + std::string(c.shown) + "\n)OFF\n", dir.path());
    EXPECT_EQ(trouble(out), "") << out;
    EXPECT_EQ(shown(out, c.shown), said) << out;
  }
}

// )COPY after a VALUE ERROR, then again.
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
    // Saved by a typed )SAVE, or by one run from executed text; the
    // functions of a transcript are not resumed (they may wait or run long).
    const Outcome o = round_trip(lines, {i % 2 == 0 ? ")SAVE W" : "R←⍎')SAVE W'"}, "", "", false);
    saved += o.saved;
    EXPECT_EQ(o.failure, "");
  }
  // A cut may leave ⍞ reading, which takes the )SAVE as text: most do not.
  EXPECT_GE(saved, cuts * 3 / 4);
}

// Random sessions: lines that stop and resume functions, run text, trap
// errors and run commands from executed text, saved at a random point by a
// typed or an executed )SAVE; what follows the save is typed again after
// the load.
const std::vector<std::string> kRandomLines = {
    "A←A,⍴A", "C←C×2", "G←'g',G", "Q←⍳3",
    "DIV 1", "OUTER 2", "SHADOW 3", "LOOP 4", "SEL 1", "UNDEF", "SIGNAL 3", "DIV¨1 2",
    "→⎕LC", "→", ")RESET", ")SIC", ")SI", "⎕SI", "⎕LC",
    "NOVALUE", "1÷0", "2+", "A[9]",
    "⍎'NOVALUE'", "R←⍎'⍳3'", "⍎'A'", "'0' ⎕EA 'DIV 2'", "E←⎕EC 'OUTER 2'", "E←⎕EC '→'", "⍎'⍎''DIV 1'''",
    "R←⍎')WSID'", "⍎')COPY ZZOTHER ZZGIFT'", "R←⍎')ERASE ZZGIFT'", "⍎')OUT WR A C'", "R←⍎')IN WR C'",
    "CALLSAVER 1", "R←⍎')SI'",
};
// The saves: typed, or from executed text at the top or in functions.
const std::vector<std::string> kRandomSaves = {
    ")SAVE W", "⍎')SAVE W'", "R←⍎')SAVE W'", "'0' ⎕EA ')SAVE W'", "R←⎕EC ')SAVE W'",
    "SAVER", "CALLS 2", "LOOPSAVE 2", "DIV¨0 ⍎')SAVE W'",
};
// CALLSAVER saves in another file: what it leaves in the workspace is part
// of the state.
const std::string kRandomDefs = kDefs + kSavers + "⎕FX 'Z←CALLSAVER X' 'Z←X+⍴⍎'')SAVE OTHER''' 'Z←DIV Z'\n";

TEST(WsRoundTrip, RandomSessionsSavedAtRandomPointsGoOnTheSame) {
  const uint32_t seed = env_or("ZOLT_ROUND_TRIP_SEED", 20261216);
  const uint32_t sessions = env_or("ZOLT_ROUND_TRIP_SESSIONS", 24);
  std::mt19937 g(seed);
  uint32_t saved = 0;
  for (uint32_t i = 0; i < sessions; i++) {
    std::string before, after;
    for (uint32_t n = 2 + g() % 8; n-- != 0;) before += kRandomLines[g() % kRandomLines.size()] + "\n";
    for (uint32_t n = 1 + g() % 6; n-- != 0;) after += kRandomLines[g() % kRandomLines.size()] + "\n";
    const std::string save = kRandomSaves[g() % kRandomSaves.size()];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", session " + std::to_string(i) + ":\n" + before + save + "\n" + kMark +
                 "\n" + after);
    const Outcome o = round_trip(kRandomDefs + before, {save}, after);
    saved += o.saved;
    EXPECT_EQ(o.failure, "");
  }
  // A save may fall where it cannot run (an error before it in its line).
  EXPECT_GE(saved, sessions * 2 / 3);
}

TEST(WsRoundTrip, AFewStatesThroughARemoteTask) {
  ServerChild server("4096");
  ASSERT_FALSE(server.port().empty()) << "the server did not start";
  for (const State& s : states()) {
    const std::string name = s.name;
    if (name != "a name with no value" && name != "a pendent function" && name != "shadowed names, then a name with no value" &&
        name != "⎕EC of errors" && name != "a command typed as a statement" && name != "⎕EC of )SAVE" &&
        name != "⍎ of )SAVE in a function, another suspended" && name != "⍎ of )LOAD in a function")
      continue;
    SCOPED_TRACE(name);
    const Outcome o = round_trip(s.lines, s.save, s.more, server.port());
    EXPECT_TRUE(o.saved);
    EXPECT_EQ(o.failure, "");
  }
}

}  // namespace
}  // namespace zolt::test
