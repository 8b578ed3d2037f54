// Workspace and transfer files that a load refuses, for every reason a file
// gives (cut short, damaged, no workspace, another build's format, too big
// for the workspace, a FIFO, no permission to read it), on every road a file
// comes in by: )LOAD, )XLOAD, )SLOAD, every form of )COPY and )IN, typed
// and run from executed text (⍎, ⎕EA, ⎕EC, a ⎕ERX line, inside a
// function), in zolt-term and through a remote task, and the workspace
// named at the start (zolt-term -loadws, zolt -offscreen -loadws). Each
// refusal leaves the active workspace as it was, its values, functions and
// state indicator, runs no ⎕LX, and in executed text is an ordinary error
// there; the lines after it use the workspace.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/other_users.h"
#include "support/special_files.h"
#include "support/tempdir.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

// The workspace size of the sessions that load (KB): smaller than the one
// the big workspace was saved from.
const std::string kWsSize = "1024";
// The ids a session takes where a file's permissions are to count (as root,
// which may read any file).
constexpr uid_t kOtherUser = 4321;

using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

bool write_bytes(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

// The files the refused ones are made from, saved once by a session of the
// default workspace size: a workspace with a suspended function (and one
// without), a workspace larger than the loading sessions' workspace, and a
// transfer file of three objects, the last of several records. Each has
// values the active workspace's names must not take, and a ⎕LX that must
// not run.
struct Sources {
  TempDir dir;
  Bytes with_si, plain, big, transfer;
  std::string made;  // the session that made them, when it failed
  Sources() {
    Term t;
    t.type(")WSID " + dir.file("PLAIN") +
           "\nX←'from file'\n⎕FX 'R←G N' 'R←N'\n⎕LX←'''LOADED LX'''\nL←600⍴'long '\n)SAVE\n)OUT " +
           dir.file("TRANSFER") + " X G L\n⎕FX 'H' '÷0'\nH\n)WSID " + dir.file("WITHSI") + "\n)SAVE\n)RESET\n)WSID " +
           dir.file("BIG") + "\nB←1200000⍴'B'\n)SAVE\n)OFF\n");
    if (t.finish() != 0) made = t.output;
    with_si = read_bytes(dir.file("WITHSI"));
    plain = read_bytes(dir.file("PLAIN"));
    big = read_bytes(dir.file("BIG"));
    transfer = read_bytes(dir.file("TRANSFER.atf"));
  }
  bool ok() const {
    return made.empty() && with_si.size() > 17700 && !plain.empty() && big.size() > 1024 * 1024 &&
           transfer.size() > 82 * 8;
  }
};

const Sources& sources() {
  static const Sources s;
  return s;
}

// A reason a file is refused: how the file is made at a path, and what the
// refusal says ("~" for the folder of library 0).
struct Reason {
  const char* name;
  std::function<bool(const std::string&)> make;
  std::string said;
  bool other_user = false;  // read by a session of other ids, which the file's mode refuses
};

Bytes with(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t x : bytes) b.at(at++) = x;
  return b;
}

Bytes cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

bool unreadable(const std::string& path, const Bytes& b) {
  return write_bytes(path, b) && ::chmod(path.c_str(), 0) == 0;
}

// Workspace files. The first heap object of these images lies at 17692;
// the ⎕FC entry's name length at 1137; the current function at 332.
std::vector<Reason> workspace_reasons() {
  const Sources& s = sources();
  return {
      {"cut short", [&](const std::string& p) { return write_bytes(p, cut(s.with_si, 8000)); },
       "~/BAD\nIT IS CUT SHORT\nWS INVALID\n"},
      {"damaged", [&](const std::string& p) { return write_bytes(p, with(s.with_si, 17688, {255, 255, 255, 255, 255, 255, 255, 255})); },
       "~/BAD\nITS HEAP IS DAMAGED\nWS INVALID\n"},
      {"not a workspace", [](const std::string& p) { return write_bytes(p, Bytes(100, 'x')); },
       "~/BAD\nFILE FORMAT NOT RECOGNIZED\n"},
      {"empty", [](const std::string& p) { return write_bytes(p, Bytes()); }, "~/BAD\nFILE FORMAT NOT RECOGNIZED\n"},
      {"zeros", [](const std::string& p) { return write_bytes(p, Bytes(20000, 0)); },
       "~/BAD\nFILE FORMAT NOT RECOGNIZED\n"},
      {"longer than its image",
       [&](const std::string& p) {
         Bytes b = s.with_si;
         b.insert(b.end(), 12, 'x');
         return write_bytes(p, b);
       },
       "~/BAD\nIT IS LONGER THAN ITS IMAGE\nWS INVALID\n"},
      {"an earlier build's, without ⎕FC, saved with a state indicator",
       [&](const std::string& p) { return write_bytes(p, with(s.with_si, 1137, {0})); },
       "~/BAD\nWS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT\n"},
      {"the other byte order, saved with a state indicator",
       [&](const std::string& p) { return write_bytes(p, with(to_other_order(s.plain), 332, {1, 1})); },
       "~/BAD\nCANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI\n"},
      {"larger than the workspace", [&](const std::string& p) { return write_bytes(p, s.big); },
       "~/BAD\nIO ERROR> WORKSPACE TOO LARGE\n"},
      {"a FIFO", [](const std::string& p) { return make_fifo(p); }, "~/BAD\nIO ERROR> Not a regular file\n"},
      {"no permission", [&](const std::string& p) { return unreadable(p, s.plain); },
       "~/BAD\nIO ERROR> Permission denied\n", true},
  };
}

// Transfer files, as BAD.atf. Their records are 82 bytes; X and G take one
// each, L the rest.
std::vector<Reason> transfer_reasons() {
  const Sources& s = sources();
  return {
      {"cut short within an object, at a record's end", [&](const std::string& p) { return write_bytes(p, cut(s.transfer, 82 * 5)); },
       "~/BAD.atf\nIT IS CUT SHORT\nWS INVALID\n"},
      {"cut short within a record", [&](const std::string& p) { return write_bytes(p, cut(s.transfer, 82 * 5 + 40)); },
       "~/BAD.atf\nIT IS CUT SHORT\nWS INVALID\n"},
      {"damaged", [&](const std::string& p) { return write_bytes(p, with(s.transfer, 82 * 4, {'Q'})); },
       "~/BAD.atf\nWS INVALID\n"},
      {"not a transfer file", [&](const std::string& p) { return write_bytes(p, s.plain); }, "~/BAD.atf\nWS INVALID\n"},
      {"a FIFO", [](const std::string& p) { return make_fifo(p); }, "~/BAD.atf\nIO ERROR> Not a regular file\n"},
      {"no permission", [&](const std::string& p) { return unreadable(p, s.transfer); },
       "~/BAD.atf\nIO ERROR> Permission denied\n", true},
  };
}

// A road: a line typed, and what it shows given what the refusal says.
struct Road {
  std::string line;
  std::function<std::string(const std::string&)> shows;
};

std::string all_but_last(const std::string& said) {
  const size_t end = said.rfind('\n', said.size() - 2);
  return end == std::string::npos ? std::string() : said.substr(0, end + 1);
}

// The roads of one command word taking BAD (the typed forms given), and
// those of executed text.
std::vector<Road> roads(std::vector<std::string> typed, const std::string& load, const std::string& other) {
  std::vector<Road> r;
  for (const std::string& t : typed) r.push_back({t, [](const std::string& s) { return s; }});
  r.push_back({"⍎')" + load + " BAD'", [load](const std::string& s) {
                 return s + "      ⍎')" + load + " BAD'\n      ^\n";
               }});
  // ⎕EA's alternate sees the message in ⎕EM; ⎕EC answers code 0; a ⎕ERX
  // line takes it (TRAPPED answers ⎕EM's first row).
  r.push_back({"'⎕EM[1;]' ⎕EA ')" + other + " BAD'", [](const std::string& s) { return s; }});
  r.push_back({"1⊃⎕EC ')" + load + " BAD'", [](const std::string& s) { return all_but_last(s) + "0\n"; }});
  r.push_back({"'''ALT''' ⎕EA ')" + other + " BAD X'", [](const std::string& s) { return all_but_last(s) + "ALT\n"; }});
  r.push_back({"TRAPPED ')" + other + " BAD'", [](const std::string& s) { return s; }});
  // A ⍎ whose text runs ⎕EA: the alternate runs in that text.
  r.push_back({"1+⍎'''2'' ⎕EA '')" + load + " BAD'''", [](const std::string& s) { return all_but_last(s) + "3\n"; }});
  // A function that runs it stops there; → leaves it.
  r.push_back({"RUN ')" + load + " BAD'\n→", [](const std::string& s) {
                 return s + "RUN[1] ⍎C\n       ^\n      →\n";
               }});
  return r;
}

std::vector<Road> workspace_roads() {
  return roads({")LOAD BAD", ")XLOAD BAD", ")SLOAD BAD", ")COPY BAD", ")COPY BAD X G", ")PCOPY BAD", ")SCOPY BAD X",
                ")SPCOPY BAD"},
               "LOAD", "COPY");
}

std::vector<Road> transfer_roads() { return roads({")IN BAD", ")IN BAD X L", ")PIN BAD", ")PIN BAD G"}, "IN", "PIN"); }

// The active workspace: its values, its functions (those the roads use
// among them), a suspended function, a ⎕LX of its own.
const std::string kSetUp =
    "X←'keep'\n⎕FX 'R←G N' 'R←2×N'\n⎕FX 'F' '÷0'\n"
    "⎕FX 'R←TRAPPED C' 'R←⎕ERX 5' '⍎C' 'R←''went on''' '→0' 'R←⎕EM[1;]'\n"
    "⎕FX 'RUN C' '⍎C' '''went on'''\n⎕LX←'''ACTIVE LX'''\n)WSID HERE\nF\n'BEGIN'\n";
// The lines that use it after each road, and what they show.
const std::string kUse = "X\nG 3\n)SI\n)WSID\n";
const std::string kUsed = "      X\nkeep\n      G 3\n6\n      )SI\nF[1] *\n      )WSID\nHERE\n";

struct Table {
  std::string input;
  std::vector<std::string> expected;  // the output of each road and the lines after it
};

Table table(const std::vector<Road>& rs, const std::string& said) {
  Table t{kSetUp, {}};
  for (const Road& r : rs) {
    t.input += r.line + "\n" + kUse;
    // The first line's echo; a second line's is in what the road shows.
    t.expected.push_back("      " + r.line.substr(0, r.line.find('\n')) + "\n" + r.shows(said) + kUsed);
  }
  t.input += ")OFF\n";
  t.expected.push_back("      )OFF\n");
  return t;
}

// The first road whose output differs from the table's, with what it
// showed; empty when every road showed what it should.
std::string first_difference(const Table& t, const std::string& got) {
  size_t at = 0;
  for (const std::string& e : t.expected) {
    if (got.compare(at, e.size(), e) != 0)
      return "expected:\n" + e + "shown:\n" + got.substr(at, std::min(got.size() - std::min(at, got.size()), e.size() + 200));
    at += e.size();
  }
  return at == got.size() ? std::string() : "more shown:\n" + got.substr(at);
}

// The session's output from the road after the set-up, library 0's folder
// shown as "~".
std::string after_setup(std::string out, const std::string& docs) {
  for (size_t at; (at = out.find(docs)) != std::string::npos;) out.replace(at, docs.size(), "~");
  const std::string begin = "      'BEGIN'\nBEGIN\n";
  const size_t at = out.find(begin);
  return at == std::string::npos ? "(no set-up)\n" + out : out.substr(at + begin.size());
}

// A session's folders where a file's permission is to count: as root the
// session takes other ids, and its folders must be theirs to use.
struct OtherUser {
  TempDir tmp, config;
  bool ready = true;
  std::string why, program_closed;
  explicit OtherUser(const TempDir& docs) {
    if (::geteuid() != 0) return;
    for (const std::string& d : {docs.path(), tmp.path(), config.path()})
      if (::chmod(d.c_str(), 01777) != 0) ready = false;
    // Every folder above them must let the ids pass.
    if (const std::string closed = folder_closed_to_others(docs.path()); ready && !closed.empty()) {
      ready = false;
      why = closed + " cannot be passed by other users";
    }
    // So must every folder above the programs (a clone in a private
    // folder): the table's other-user cases are then skipped, not failed.
    if (const std::string closed = folder_closed_to_others(ZOLT_TERM); !closed.empty())
      program_closed = closed + " cannot be passed by other users: the other-user cases are skipped";
  }
  // Whether a case runs: one as another user is skipped (a line says why)
  // where the programs cannot be reached, and fails where its folders could
  // not be opened to other ids.
  bool runs(bool other_user) const {
    if (!other_user) return true;
    if (!program_closed.empty()) {
      std::cerr << program_closed << "\n";
      return false;
    }
    if (!ready) {
      ADD_FAILURE() << "no session of other ids: " << why;
      return false;
    }
    return true;
  }
  void into(Term::Options& o) const {
    if (::geteuid() != 0) return;
    o.config = config.path();
    o.env.emplace_back("TMPDIR", tmp.path());
    o.in_child = [] {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) _exit(125);
    };
  }
};

Term::Options session(const TempDir& docs, const std::string& port, std::vector<std::string> args = {}) {
  Term::Options o;
  o.args = {"-wssize", kWsSize};
  if (!port.empty()) o.args.insert(o.args.end(), {"-host", "127.0.0.1", "-port", port});
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  return o;
}

class RefusedLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    const Sources& s = sources();
    ASSERT_TRUE(s.ok()) << s.made << s.with_si.size() << " " << s.plain.size() << " " << s.big.size() << " "
                        << s.transfer.size();
  }

  // Every road of the table in one session per reason, local and through
  // the server: the output as expected, road by road, and the same both
  // ways.
  void run_table(const std::vector<Reason>& reasons, const std::vector<Road>& rs, const char* file) {
    ServerChild server(kWsSize);
    ASSERT_FALSE(server.port().empty()) << "the server did not start";
    for (const Reason& reason : reasons) {
      SCOPED_TRACE(reason.name);
      const Table t = table(rs, reason.said);
      for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "through the server" : "local");
        TempDir docs;
        OtherUser other(docs);
        if (!other.runs(reason.other_user)) continue;
        ASSERT_TRUE(reason.make(docs.file(file)));
        Term::Options o = session(docs, remote ? server.port() : "");
        if (reason.other_user) other.into(o);
        Term term(o);
        term.type(t.input);
        EXPECT_EQ(term.finish(), 0) << term.output;
        EXPECT_EQ(term.end_signal(), 0);
        EXPECT_EQ(first_difference(t, after_setup(term.output, docs.path())), "");
        // Neither the file's ⎕LX nor the active one's ran.
        EXPECT_EQ(term.output.find("\nLOADED LX\n"), std::string::npos);
        EXPECT_EQ(term.output.find("\nACTIVE LX\n"), std::string::npos);
      }
      EXPECT_TRUE(server.alive());
    }
  }
};

TEST_F(RefusedLoads, WorkspaceFilesOnEveryRoad) { run_table(workspace_reasons(), workspace_roads(), "BAD"); }

TEST_F(RefusedLoads, TransferFilesOnEveryRoad) { run_table(transfer_reasons(), transfer_roads(), "BAD.atf"); }

// The workspace named at the start: the session goes on in the clear
// workspace, without a ⎕LX run. A name that is no readable file ends the
// program before it starts, as a missing one does.
TEST_F(RefusedLoads, TheWorkspaceNamedAtTheStart) {
  const std::string lines = "X←1\nX\n)SI\n)WSID\n";
  const std::string shown = "      X←1\n      X\n1\n      )SI\n      )WSID\nCLEAR WS\n";
  for (const Reason& reason : workspace_reasons()) {
    SCOPED_TRACE(reason.name);
    const bool ends = std::string(reason.name) == "a FIFO" || reason.other_user;
    // zolt-term -loadws, and zolt -offscreen -loadws with an input file.
    for (const bool app : {false, true}) {
      SCOPED_TRACE(app ? "zolt -offscreen" : "zolt-term");
      TempDir docs, work;
      OtherUser other(docs);
      if (!other.runs(reason.other_user)) continue;
      ASSERT_TRUE(reason.make(docs.file("BAD")));
      ASSERT_TRUE(write_bytes(work.file("in.apl"), Bytes(lines.begin(), lines.end())));
      ASSERT_EQ(::chmod(work.path().c_str(), 0755), 0);
      const std::string dump = work.file("dump.txt");
      Term::Options o = session(docs, "", {"-loadws", "BAD"});
      o.with_stderr = true;
      if (app) {
        o.program = ZOLT_APP;
        o.args.insert(o.args.begin(), "-offscreen");
        o.args.push_back(work.file("in.apl"));
        o.env.emplace_back("ZOLT_TEST_DUMP", dump);
      }
      if (reason.other_user) {
        other.into(o);
        ASSERT_EQ(::chmod(work.path().c_str(), 01777), 0);
      }
      Term term(o);
      if (!app) term.type(lines);
      const int status = term.finish();
      EXPECT_EQ(term.end_signal(), 0) << term.output;
      if (ends) {
        EXPECT_EQ(status, 1) << term.output;
        EXPECT_NE(term.output.find("Cannot load BAD - not a valid workspace file"), std::string::npos)
            << term.output;
        continue;
      }
      EXPECT_EQ(status, 0) << term.output;
      const Bytes dumped = app ? read_bytes(dump) : Bytes();
      std::string text = app ? std::string(dumped.begin(), dumped.end()) : term.output;
      text = after_setup("      'BEGIN'\nBEGIN\n" + text, docs.path());
      const std::string expected = "      )sload BAD\n" + reason.said + shown;
      EXPECT_NE(text.find(expected), std::string::npos) << text;
      EXPECT_EQ(text.find("LOADED LX"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace zolt::test
