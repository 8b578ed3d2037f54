// System commands interrupted at every point of their work: a load, a copy,
// )IN and )PIN, a save, a drop, a transfer file written, settings and names
// changed; typed, run from executed text (⍎, ⎕EA, ⎕EC, a function) and
// named at the start; by one interrupt or by several at once. Whatever point
// the interrupts come at, the command is made whole (every step: the name,
// its lines, ⎕LX or the executed text's resumption, a save's answer) or not
// at all, with INTERRUPT said once; a function that ran a command made stops
// on its next line, as an interrupt stops it at any line; the next error is
// shown; the session goes on, and the next save writes the workspace's own
// file. Listings interrupted at every point of their work and of the
// prompt after them show their lines whole (INTERRUPT on a line of its
// own where one is cut), and the next line runs alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/preferences.h"
#include "interp/kernel/task_state.h"
#include "support/interrupted_lines.h"
#include "support/tempdir.h"
#include "task/apl_link.h"
#include "task/apl_task_server.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

namespace fs = std::filesystem;
using Read = TerminalSession::Read;

// A session fed `lines`, whose work on line `command` is interrupted just
// before the `at`-th thing it does that an interrupt can meet: an attention
// poll, a character or a run of output, attention switched (just after the
// switch), counted from the moment the line is handed over to the next read
// (-1: the lines the task types itself, before the first read); `at` < 1:
// not at all; `count` interrupts at once. `remote`: the task is a server's
// (an APLTaskServer of this process, on the loopback), the session its
// client, and the interrupts are the client's, sent through the link: the
// events counted are the server's. `ended` is then the count of such things the work did up to
// the end of the command's steps (attention switched on again, the command
// returned), the ones
// after it being the work of what runs next (⎕LX, the function that ran the
// command).
struct Interrupted {
  std::vector<std::string> lines;
  int command = 0;
  int64_t at = 0;
  int count = 1;
  bool remote = false;
  int64_t events = 0;
  int64_t ended = 0;
  std::string output;

  void run() {
    events = 0;
    ended = 0;
    output.clear();
    TerminalSession::Options options;
    options.echo = true;
    options.ws_size = 1024 * 1024;
    // A workspace named at the start (the loadws preference, as zolt-term's
    // -loadws gives it) is typed by the task.
    if (autows) options.initial_ws = prefs.loadws;
    options.time_of_day = [](uint32_t& date) {
      date = 20301;
      return uint32_t((12 * 3600 + 34 * 60 + 56) * 1000);
    };
    size_t next = 0;
    bool armed = command < 0;
    bool begun = false;
    TerminalSession* session = nullptr;
    Ws* task_ws = nullptr;
    auto event = [&] {
      if (!armed) return;
      ++events;
      const bool under_way = task_ws->task->whole_commands > 0 || task_ws->task->command_running;
      if (begun && !under_way && ended == 0) ended = events;
      begun |= under_way;
      if (events == at)
        for (int i = 0; i < count; ++i) session->interrupt();
    };
    TaskHooks* hooked = nullptr;
    options.before_read = [&](Ws& ws) {
      TaskHooks& h = ws.task->hooks;
      if (hooked != &h) {
        hooked = &h;
        task_ws = &ws;
        // Every poll asks the task, and is counted.
        h.poll_skip = nullptr;
        h.check_event_attention = [&, f = h.check_event_attention] {
          event();
          return f();
        };
        h.csend = [&, f = h.csend](uint8_t c) {
          event();
          f(c);
        };
        h.csend_run = [&, f = h.csend_run](const uint8_t* text, size_t n) {
          event();
          return f(text, n);
        };
        h.set_attention = [&, f = h.set_attention](int on) {
          f(on);
          event();
        };
        // The lines the task typed itself are read at this first read.
        if (command < 0) return;
      }
      armed = false;
    };
    std::unique_ptr<APLTaskServer> server;
    std::thread accept;
    if (remote) {
      ASSERT_EQ(open_listener(0, "127.0.0.1"), 0);
      const std::string name = listener_name();
      server = std::make_unique<APLTaskServer>();
      server->AllocateTaskMemory(double(options.ws_size));
      server->time_of_day = options.time_of_day;
      server->before_read = std::move(options.before_read);
      options.before_read = nullptr;
      options.host = "127.0.0.1";
      options.port = std::stoi(name.substr(name.rfind(':') + 1));
      // The server accepts and greets while the client connects.
      accept = std::thread([&] {
        const int socket = wait_for_client_connection(30000);
        server->Link().Adopt(socket);
        server->Link().Greet();
      });
    }
    TerminalSession s(
        [&](std::string& line) {
          if (next == lines.size()) return Read::End;
          armed = int(next) == command;
          line = lines[next++];
          return Read::Line;
        },
        [&](std::string_view text) { output.append(text); }, options);
    session = &s;
    if (remote) {
      accept.join();
      close_listener();
      server->Resume();
    }
    s.run();
    // The client's end ends the server.
    while (server && server->GetState() != LThread::kFinished)
      if (!APLTask::SpendTime()) LThread::WaitForReady(1);
  }
};

// The session's output with the folder's path as DIR and without the lines
// of blanks (a prompt that an interrupt ended shows one).
std::string shown(std::string out, const std::string& dir) {
  for (size_t at; (at = out.find(dir)) != std::string::npos;) out.replace(at, dir.size(), "DIR");
  std::string kept;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') != std::string::npos) kept += line + "\n";
  return kept;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files the commands read, made by sessions of their own in a folder,
// and a pristine copy of them that each run starts from.
//   MYWORK: the user's workspace (MINE).
//   BIG: another (BIGV, the function FBIG), whose ⎕LX sets LXRAN.
//   BIGX: one saved from executed text in the function S, which sets
//         RESUMED once a load has resumed the text.
//   T.atf: a transfer file of TA, TB and the function TF.
//   DROPME: a workspace to drop; O.atf: a transfer file to write over.
class Fixtures {
 public:
  Fixtures() {
    run({")WSID " + file("BIG"), "BIGV←⍳100", "⎕FX 'Z←FBIG' 'Z←1'", "⎕LX←'LXRAN←1'", ")SAVE"});
    run({")WSID " + file("BIGX"), "BIGV←⍳100", "⎕FX 'S' 'Z←⍎'')SAVE''' 'RESUMED←1'", "S"});
    run({"TA←⍳5", "TB←'abc'", "⎕FX 'Z←TF' 'Z←2'", ")OUT " + file("T") + " TA TB TF"});
    run({")WSID " + file("MYWORK"), "MINE←42", ")SAVE"});
    run({")WSID " + file("DROPME"), ")SAVE", "OLD←1", ")OUT " + file("O") + " OLD"});
    fs::create_directory(pristine());
    for (const char* f : kFiles) fs::copy_file(file(f), pristine() + "/" + f);
  }
  const std::string& path() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The files as they were made.
  void restore() const {
    for (const char* f : kFiles) fs::copy_file(pristine() + "/" + f, file(f), fs::copy_options::overwrite_existing);
  }
  std::string original(const std::string& name) const { return file_bytes(pristine() + "/" + name); }

 private:
  static constexpr const char* kFiles[] = {"BIG", "BIGX", "T.atf", "MYWORK", "DROPME", "O.atf"};
  std::string pristine() const { return dir_.file("pristine"); }
  static void run(std::vector<std::string> lines) {
    Interrupted s;
    s.lines = std::move(lines);
    s.run();
  }
  test::TempDir dir_;
};

// What a run shows of the state its command left, and the next error.
const std::vector<std::string> kProbes = {
    "⎕ET", ")WSID",
    "(⎕NC 'MINE'),(⎕NC 'BIGV'),(⎕NC 'LXRAN'),(⎕NC 'AFTER'),(⎕NC 'RESUMED'),(⎕NC 'TA'),(⎕NC 'NEWV'),⎕PP", ")SI",
    "⍴NOSUCH"};

struct Road {
  const char* name;
  std::vector<std::string> setup;  // lines before the command ("$" stands for the folder)
  std::string command;             // empty: the workspace named at the start
  // What the probes show when the command was made, and when it was not:
  // ⎕ET, the workspace's name, the name classes and ⎕PP, the state
  // indicator, the next error.
  std::string whole, none;
  // A file the command replaces (or deletes) when it is made, and leaves
  // when not.
  const char* replaces = nullptr;
  // What the session shows when the command was not made.
  const char* none_says = "INTERRUPT\n";
  // A program runs on after the command (the function that ran it, the
  // text a load resumes): what the probes show when the command was made
  // and the interrupt stopped that program on its next line, and the line
  // the session shows as it stops.
  std::string stopped = "";
  const char* stopped_says = "";
  // The command has no point of no return: an interrupt anywhere in it
  // stops it (a host command's program).
  bool stops_anywhere = false;
};

std::string state(const char* et, const char* wsid, const char* nc, const char* si = "", const char* pp = "10") {
  std::string s = "      ⎕ET\n" + std::string(et) + "\n      )WSID\n" + wsid + "\n      " + kProbes[2] + "\n" + nc + " " +
                  pp + "\n      )SI\n" + si + "      ⍴NOSUCH\nVALUE ERROR\n      ⍴NOSUCH\n       ^\n";
  return s;
}

const char* kMine = "2 0 0 0 0 0 0";

const std::vector<Road>& roads() {
  static const std::vector<Road> r = {
      {")LOAD", {}, ")LOAD $/BIG", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")XLOAD", {}, ")XLOAD $/BIG", state("0 0", "DIR/BIG", "0 2 0 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")SLOAD", {}, ")SLOAD $/BIG", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")LOAD resuming executed text", {}, ")LOAD $/BIGX", state("0 0", "DIR/BIGX", "0 2 0 0 2 0 0"),
       state("1 1", "DIR/MYWORK", kMine), nullptr, "INTERRUPT\n", state("1 1", "DIR/BIGX", "0 2 0 0 0 0 0", "S[2] *\n"),
       "\nS[2]\n"},
      {"named at the start", {}, "", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"), state("1 1", "CLEAR WS", "0 0 0 0 0 0 0")},
      {"⍎ )LOAD", {}, "⍎')LOAD $/BIG'", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {"⎕EA )LOAD", {}, "'''ALT''' ⎕EA ')LOAD $/BIG'", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"),
       state("0 0", "DIR/MYWORK", kMine), nullptr, "\nALT\n"},
      {"⎕EC )LOAD", {}, "⎕EC ')LOAD $/BIG'", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"), state("0 0", "DIR/MYWORK", kMine)},
      {")LOAD in a function", {"⎕FX 'L' '⍎'')LOAD $/BIG''' 'AFTER←1'"}, "L", state("0 0", "DIR/BIG", "0 2 2 0 0 0 0"),
       state("1 1", "DIR/MYWORK", "2 0 0 0 0 0 0", "L[1] *\n")},
      {")COPY", {}, ")COPY $/BIG", state("0 0", "DIR/MYWORK", "2 2 0 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")PCOPY", {}, ")PCOPY $/BIG", state("0 0", "DIR/MYWORK", "2 2 0 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")SCOPY of names", {}, ")SCOPY $/BIG BIGV FBIG", state("0 0", "DIR/MYWORK", "2 2 0 0 0 0 0"),
       state("1 1", "DIR/MYWORK", kMine)},
      {")SPCOPY", {}, ")SPCOPY $/BIG", state("0 0", "DIR/MYWORK", "2 2 0 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")COPY in a function", {"⎕FX 'C' '⍎'')COPY $/BIG''' 'AFTER←1'"}, "C", state("0 0", "DIR/MYWORK", "2 2 0 2 0 0 0"),
       state("1 1", "DIR/MYWORK", kMine, "C[1] *\n"), nullptr, "INTERRUPT\n",
       state("1 1", "DIR/MYWORK", "2 2 0 0 0 0 0", "C[2] *\n"), "\nC[2]\n"},
      {")IN", {}, ")IN $/T", state("0 0", "DIR/MYWORK", "2 0 0 0 0 2 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")PIN", {"TB←0"}, ")PIN $/T", state("0 0", "DIR/MYWORK", "2 0 0 0 0 2 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")IN in a function", {"⎕FX 'I' '⍎'')IN $/T''' 'AFTER←1'"}, "I", state("0 0", "DIR/MYWORK", "2 0 0 2 0 2 0"),
       state("1 1", "DIR/MYWORK", kMine, "I[1] *\n"), nullptr, "INTERRUPT\n",
       state("1 1", "DIR/MYWORK", "2 0 0 0 0 2 0", "I[2] *\n"), "\nI[2]\n"},
      {")SAVE", {"NEWV←7"}, ")SAVE", state("0 0", "DIR/MYWORK", "2 0 0 0 0 0 2"), state("1 1", "DIR/MYWORK", "2 0 0 0 0 0 2"),
       "MYWORK"},
      {"⍎ )SAVE in a function", {"NEWV←7", "⎕FX 'SAVER' 'R←⍎'')SAVE''' 'AFTER←1'"}, "SAVER",
       state("0 0", "DIR/MYWORK", "2 0 0 2 0 0 2"), state("1 1", "DIR/MYWORK", "2 0 0 0 0 0 2", "SAVER[1] *\n"), "MYWORK",
       "INTERRUPT\n", state("1 1", "DIR/MYWORK", "2 0 0 0 0 0 2", "SAVER[2] *\n"), "\nSAVER[2]\n"},
      {"⎕EC )SAVE", {"NEWV←7"}, "⍎(0≠↑⎕EC ')SAVE')/'AFTER←1'", state("0 0", "DIR/MYWORK", "2 0 0 2 0 0 2"),
       state("0 0", "DIR/MYWORK", "2 0 0 0 0 0 2"), "MYWORK", ""},
      {")DROP", {}, ")DROP $/DROPME", state("0 0", "DIR/MYWORK", kMine), state("1 1", "DIR/MYWORK", kMine), "DROPME"},
      {"⎕EC )DROP", {}, "⍎(0≠↑⎕EC ')DROP $/DROPME')/'AFTER←1'", state("0 0", "DIR/MYWORK", "2 0 0 2 0 0 0"),
       state("0 0", "DIR/MYWORK", kMine), "DROPME", ""},
      {"⎕EA )DROP", {}, "'''ALT''' ⎕EA ')DROP $/DROPME'", state("0 0", "DIR/MYWORK", kMine),
       state("0 0", "DIR/MYWORK", kMine), "DROPME", "\nALT\n"},
      {")DROP in a function", {"⎕FX 'D' '⍎'')DROP $/DROPME''' 'AFTER←1'"}, "D", state("0 0", "DIR/MYWORK", "2 0 0 2 0 0 0"),
       state("1 1", "DIR/MYWORK", kMine, "D[1] *\n"), "DROPME", "INTERRUPT\n",
       state("1 1", "DIR/MYWORK", kMine, "D[2] *\n"), "\nD[2]\n"},
      {")OUT", {}, ")OUT $/O MINE", state("0 0", "DIR/MYWORK", kMine), state("1 1", "DIR/MYWORK", kMine), "O.atf"},
      {")WSID", {}, ")WSID $/NEWNAME", state("0 0", "DIR/NEWNAME", kMine), state("1 1", "DIR/MYWORK", kMine)},
      {")DIGITS", {}, ")DIGITS 5", state("0 0", "DIR/MYWORK", kMine, "", "5"), state("1 1", "DIR/MYWORK", kMine)},
      {")ERASE", {}, ")ERASE MINE", state("0 0", "DIR/MYWORK", "0 0 0 0 0 0 0"), state("1 1", "DIR/MYWORK", kMine)},
      {")HOST", {}, ")HOST echo one", state("0 0", "DIR/MYWORK", kMine), state("1 1", "DIR/MYWORK", kMine), nullptr,
       "INTERRUPT\n", "", "", true},
      {")ERASE in ⎕EC", {}, "⍎(0≠↑⎕EC ')ERASE MINE')/'AFTER←1'", state("0 0", "DIR/MYWORK", "0 0 0 2 0 0 0"),
       state("0 0", "DIR/MYWORK", kMine), nullptr, ""},
  };
  return r;
}

std::string with_dir(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find('$')) != std::string::npos;) s.replace(at, 1, dir);
  return s;
}

// The run of a road with `count` interrupts before its `at`-th event (< 1:
// none), locally or through the link.
Interrupted road_run(const Road& road, const Fixtures& f, int64_t at, int count = 1, bool remote = false) {
  f.restore();
  Interrupted r;
  if (road.command.empty()) {
    // As zolt-term -loadws names it.
    prefs.loadws = f.file("BIG");
    autows = true;
    r.command = -1;
  } else {
    r.lines = {")LOAD " + f.file("MYWORK")};
    for (const std::string& s : road.setup) r.lines.push_back(with_dir(s, f.path()));
    r.command = int(r.lines.size());
    r.lines.push_back(with_dir(road.command, f.path()));
  }
  r.lines.insert(r.lines.end(), kProbes.begin(), kProbes.end());
  r.at = at;
  r.count = count;
  r.remote = remote;
  r.run();
  autows = false;
  prefs.loadws.clear();
  return r;
}

// The probes' part of a run's output.
std::string probed(const Interrupted& r, const Fixtures& f) {
  const std::string out = shown(r.output, f.path());
  const size_t at = out.find("      ⎕ET\n");
  return at == std::string::npos ? out : out.substr(at);
}

// Every road at every point of its command's work, with one interrupt and
// with three at once (through the link, three at every fourth point: a run
// there takes ten times as long).
void every_point(bool remote) {
  Fixtures f;
  int refused = 0;
  for (const Road& road : roads()) {
    // A workspace named at the start is a local session's; the client runs
    // no host command for its server.
    if (remote && (road.command.empty() || road.command.starts_with(")HOST"))) continue;
    SCOPED_TRACE(road.name);
    const Interrupted plain = road_run(road, f, 0, 1, remote);
    ASSERT_EQ(probed(plain, f), road.whole) << shown(plain.output, f.path());
    const std::string made = road.replaces ? file_bytes(f.file(road.replaces)) : "";
    if (road.replaces) {
      ASSERT_NE(made, f.original(road.replaces));
    }
    int wholes = 0, nones = 0;
    // The work up to the end of the command's steps (all of the line's work
    // when no end is told).
    EXPECT_GT(plain.ended, 0);
    const int64_t end = plain.ended > 0 ? plain.ended : plain.events + 1;
    for (int64_t at = 1; at < end; ++at) {
      for (const int count : {1, 3}) {
        if (remote && count > 1 && at % 4 != 1) continue;
        SCOPED_TRACE(std::to_string(count) + " interrupted at " + std::to_string(at) + " of " + std::to_string(end));
        const Interrupted r = road_run(road, f, at, count, remote);
        const std::string got = probed(r, f);
        const std::string out = shown(r.output, f.path());
        // However many came, INTERRUPT is said once at most.
        EXPECT_EQ(out.find("INTERRUPT"), out.rfind("INTERRUPT")) << out;
        // Made or not: the file tells, where the command writes one (the
        // probes of ⎕EA and ⎕EC show the same either way).
        const std::string now = road.replaces ? file_bytes(f.file(road.replaces)) : "";
        if (road.replaces) {
          ASSERT_TRUE(now == made || now == f.original(road.replaces)) << out;
        }
        const bool whole =
            road.replaces ? now == made : got == road.whole || (!road.stopped.empty() && got == road.stopped);
        // Through the link an interrupt reaches the server when the link
      // carries it: after the program that ran the command has ended,
      // maybe.
      if (whole && (road.stopped.empty() || (remote && got == road.whole))) {
          ++wholes;
          // Every step: the run shows what the plain one does.
          EXPECT_EQ(got, road.whole) << out;
          EXPECT_EQ(out, shown(plain.output, f.path()));
        } else if (whole) {
          ++wholes;
          // The interrupt came while the command ran: what runs after it
          // stops on its next line, never running on; until then the run
          // shows what the plain one does.
          EXPECT_EQ(got, road.stopped) << out;
          const size_t stop = out.find(road.stopped_says);
          ASSERT_NE(stop, std::string::npos) << out;
          const std::string before = out.substr(0, stop + 1);
          EXPECT_EQ(shown(plain.output, f.path()).substr(0, before.size()), before) << out;
        } else {
          ++nones;
          ASSERT_EQ(got, road.none) << out;
          EXPECT_NE(out.find(road.none_says), std::string::npos) << out;
        }
      }
    }
    // The points reach both sides of the point of no return (through the
    // link, where the interrupts reach them).
    EXPECT_TRUE(wholes > 0 || road.stops_anywhere);
    if (!remote) {
      EXPECT_GT(nones, 0);
    }
    refused += nones;
  }
  EXPECT_GT(refused, 0);
}

TEST(InterruptedCommands, AtEveryPointTheCommandIsMadeWholeOrNotAtAll) { every_point(false); }

// The same through the link: the interrupts are the client's, made at each
// point of the server's work, and reach the server as the link carries
// them (with the answer to one of its requests, or on their own).
TEST(InterruptedCommands, ThroughTheLinkAtEveryPointTheCommandIsMadeWholeOrNotAtAll) { every_point(true); }

// The lines that show the workspace: its name, values, functions, ⎕LX and
// state indicator.
const std::vector<std::string> kDump = {
    ")WSID", kProbes[2], "'''-''' ⎕EA 'MINE'", "'''-''' ⎕EA '+/BIGV'", "'''-''' ⎕EA 'FBIG'",
    "'''-''' ⎕EA 'TA,⍴TB'", "'''-''' ⎕EA 'TF'", "'''-''' ⎕EA 'CONT'", "⎕LX", ")SI"};

// What the session showed from the first dump line on (without the lines
// of blanks).
std::string dumped(const std::string& out, const std::string& dir) {
  const std::string s = shown(out, dir);
  const size_t at = s.rfind("      )WSID\n");
  return at == std::string::npos ? s : s.substr(at);
}

// A user's work goes on after the command, whole or not made: the workspace
// it leaves takes more work, saves to its own file (the other file stays
// as it was) and loads back the same. Roads and points at random, from a
// fixed seed.
TEST(InterruptedCommands, TheWorkspaceLeftGoesOnSavesToItsOwnFileAndLoadsBackTheSame) {
  Fixtures f;
  constexpr int kCases = 60;
  std::mt19937 rng(20261218);
  // The roads of a typed line (the workspace named at the start has none
  // of the user's before it).
  std::vector<size_t> typed;
  for (size_t i = 0; i < roads().size(); ++i)
    if (!roads()[i].command.empty()) typed.push_back(i);
  std::vector<int64_t> ends(roads().size(), 0);
  for (int c = 0; c < kCases; ++c) {
    const size_t which = typed[rng() % typed.size()];
    const Road& road = roads()[which];
    if (ends[which] == 0) ends[which] = std::max<int64_t>(2, road_run(road, f, 0).ended);
    const int64_t at = 1 + int64_t(rng() % uint64_t(ends[which] - 1));
    SCOPED_TRACE(std::string(road.name) + ", interrupted at " + std::to_string(at));
    f.restore();
    Interrupted r;
    r.lines = {")LOAD " + f.file("MYWORK")};
    for (const std::string& l : road.setup) r.lines.push_back(with_dir(l, f.path()));
    r.command = int(r.lines.size());
    r.lines.push_back(with_dir(road.command, f.path()));
    r.lines.push_back("CONT←(⎕NC 'BIGV'),⎕NC 'MINE'");
    r.lines.insert(r.lines.end(), kDump.begin(), kDump.end());
    r.lines.push_back(")SAVE");
    r.at = at;
    r.run();
    const std::string first = shown(r.output, f.path());
    // The save names the workspace's own file, and wrote it; the other
    // stays as it was.
    const size_t wsid = first.rfind("      )WSID\n");
    ASSERT_NE(wsid, std::string::npos) << first;
    const std::string name = first.substr(wsid + 12, first.find('\n', wsid + 12) - wsid - 12);
    ASSERT_TRUE(name == "DIR/MYWORK" || name == "DIR/BIG" || name == "DIR/BIGX" || name == "DIR/NEWNAME") << first;
    EXPECT_NE(first.find("      )SAVE\n2001-02-03 12.34.56 " + name + "\n"), std::string::npos) << first;
    for (const char* other : {"MYWORK", "BIG", "BIGX"}) {
      if ("DIR/" + std::string(other) != name) {
        EXPECT_TRUE(file_bytes(f.file(other)) == f.original(other)) << other;
      }
    }
    // The saved workspace, loaded (without its ⎕LX) in a session of its own.
    Interrupted back;
    back.lines = {")XLOAD " + f.path() + name.substr(3)};
    back.lines.insert(back.lines.end(), kDump.begin(), kDump.end());
    back.run();
    const std::string before = dumped(first.substr(0, first.rfind("      )SAVE\n")), f.path());
    EXPECT_EQ(dumped(back.output, f.path()), before) << first;
  }
}


// Names of every class, groups and suspended functions with locals, in
// lines that fold: the listings show several lines each.
const std::vector<std::string> kListed = {
    "⎕PW←40",
    "⎕FX¨(⊂¨'FA' 'FB' 'FC' 'FD' 'FLONGNAME'),¨⊂⊂'Z←1'",
    "VA←VB←VC←VD←VLONGNAME←1",
    "⎕FX 'Z←(F OPA) X' 'Z←F X'",
    "⎕FX 'Z←(F OPB) X' 'Z←F X'",
    ")GROUP GA FA VA",
    ")GROUP GB FB VB",
    "⎕FX 'S1 X;L1;L2' 'S2'",
    "⎕FX 'S2;L3' '÷0'",
    "S1 1",
};

// The listings, and the other commands that only show something ("$":
// a folder of two workspaces).
const std::vector<std::string> kListings = {
    ")FNS", ")FNS FB FD", ")VARS", ")OPS", ")NMS",    ")GRPS",    ")GRP GA", ")SI",   ")SINL",
    ")SIS", ")SIV",       ")LIB $", ")WSID", ")DIGITS", ")SYMBOLS", ")TIME",
};

// A listing typed, with an interrupt at every point of its work and of the
// prompt after it (one, and three at once; through the link, where the
// interrupts are the client's and the points the server's, three at every
// fourth point): the lines it shows are its own lines, whole, the last
// maybe cut where the interrupt stopped it and then followed by INTERRUPT
// on a line of its own (said once), and the line typed next runs alone as
// typed, never joined to what the listing left on its line.
void every_point_of_listings(bool remote) {
  test::TempDir lib;
  for (const char* ws : {"WS1", "WSTWO"}) {
    Interrupted save;
    save.lines = {")WSID " + lib.file(ws), ")SAVE"};
    save.run();
  }
  for (const std::string& command : kListings) {
    SCOPED_TRACE(command);
    Interrupted r;
    r.lines = kListed;
    r.command = int(r.lines.size());
    r.lines.push_back(with_dir(command, lib.path()));
    r.lines.push_back("'NEXT'");
    r.remote = remote;
    const std::string echo = "      " + with_dir(command, "DIR") + "\n";
    const std::string next = "      'NEXT'\nNEXT\n";
    // What the command shows between its echo and the next line's ("?"
    // when they are not there), and from the next line's on.
    auto shown_by = [&](const Interrupted& run, std::string& rest) {
      const std::string out = shown(run.output, lib.path());
      const size_t from = out.rfind(echo);
      const size_t to = out.find(next, from);
      if (from == std::string::npos || to == std::string::npos) return std::string("?");
      rest = out.substr(to);
      return out.substr(from + echo.size(), to - from - echo.size());
    };
    r.run();
    std::string rest;
    const std::vector<std::string> whole = test::lines_shown(shown_by(r, rest));
    ASSERT_FALSE(whole.empty()) << r.output;
    ASSERT_NE(whole[0], "?") << r.output;
    ASSERT_GT(r.events, 0);
    int stopped = 0;
    for (int64_t at = 1; at <= r.events; ++at) {
      for (const int count : {1, 3}) {
        if (remote && count > 1 && at % 4 != 1) continue;
        SCOPED_TRACE(std::to_string(count) + " interrupted at " + std::to_string(at) + " of " +
                     std::to_string(r.events));
        Interrupted i = r;
        i.at = at;
        i.count = count;
        i.run();
        const std::string out = shown(i.output, lib.path());
        // The next line ran alone, its echo and its answer on lines of their
        // own; nothing came after it.
        const std::string got = shown_by(i, rest);
        if (got == "?") {
          ADD_FAILURE() << "the next line did not run alone:\n" << out;
          continue;
        }
        EXPECT_EQ(rest, next) << out;
        EXPECT_EQ(out.find("INTERRUPT"), out.rfind("INTERRUPT")) << out;
        bool said = false;
        EXPECT_EQ(test::cut_output_fault(whole, test::lines_shown(got), said), "") << out;
        stopped += said;
      }
    }
    // Locally the points reach into the command's work: some stop it.
    if (!remote) {
      EXPECT_GT(stopped, 0);
    }
  }
}

TEST(InterruptedListings, AtEveryPointTheLinesStayWholeAndTheNextLineRunsAlone) { every_point_of_listings(false); }

TEST(InterruptedListings, ThroughTheLinkAtEveryPointTheLinesStayWholeAndTheNextLineRunsAlone) {
  every_point_of_listings(true);
}

}  // namespace
}  // namespace zolt
