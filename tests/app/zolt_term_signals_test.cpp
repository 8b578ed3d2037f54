// zolt-term and its signals: Ctrl-C (SIGINT) stops loops within one line and
// long primitives while they run, a RichEdit's load of one long word
// while its text is laid out, and a RichEdit's print of many pages (no
// file left); Ctrl-Cs sent just before a line is typed never touch that
// line, locally and through a server; a listing that a Ctrl-C meets shows
// its lines whole or says INTERRUPT, and the next line runs alone, locally
// and through a server; a Ctrl-C before the session is
// ready, even while the dynamic loader prepares the program, does not end
// the program; a reader that goes away ends it quietly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/server_child.h"
#include "app/term_child.h"
#include "support/interrupted_lines.h"
#include "support/process_time.h"
#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace {

using zolt::test::ScaledDeadline;
using zolt::test::Term;

// Waits until the program has worked `seconds` more than `worked` (its
// processor time), reading its output meanwhile; false when that does not
// come within a generous bound.
bool worked_more(Term& t, double worked, double seconds) {
  for (ScaledDeadline by(120); zolt::test::process_seconds(t.pid()) < worked + seconds;)
    if (by.passed() || t.read_some(10) < 0) return false;
  return true;
}

// Runs `line` and interrupts it once it is under way (`pair`: twice at
// once); true when the line stops within `seconds` (stretched on a loaded
// machine) and it was the interrupt that stopped it (its report shows, or
// ⎕ET reads 1 1). Two signals that reach a busy program close together may
// arrive as one, so while the line runs on, one more is sent each second
// while it shows no sign of stopping.
bool stops_on_interrupt(Term& t, const std::string& line, bool pair, double seconds,
                        const std::string& report = "INTERRUPT\n") {
  const size_t from = t.output.size();
  const double worked = zolt::test::process_seconds(t.pid());
  t.type(line + "\n");
  if (!t.wait_for(line + "\n", 60, from)) return false;  // its echo: the line is taken
  if (!worked_more(t, worked, 0.1)) return false;        // and runs
  t.interrupt();
  if (pair) t.interrupt();
  t.type("'next'\n");  // runs once the line has stopped
  ScaledDeadline until(seconds);
  bool stopped = false;
  while (!stopped && !until.passed()) {
    stopped = t.wait_for("'next'\nnext\n", 1, from);
    // No more once the line has stopped: an interrupt that meets the next
    // read takes that read's line.
    if (!stopped && t.output.find(report, from) == std::string::npos && t.output.find("'next'\n", from) == std::string::npos)
      t.interrupt();
  }
  if (!stopped) return false;
  if (t.output.find(report, from) != std::string::npos) return true;
  const size_t at = t.output.size();
  t.type("⎕ET\n");
  return t.wait_for("⎕ET\n1 1\n", 60, at);
}

// Once the program has worked `seconds` more than `worked` (what it had
// worked when a request began), sends Ctrl-C, and again every half second
// until INTERRUPT shows after `from` (a minute at most): whether it showed.
bool interrupt_once_working(Term& t, double worked, double seconds, size_t from) {
  if (!worked_more(t, worked, seconds)) return false;
  for (int sent = 0; sent < 120; ++sent) {
    if (t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from)) return true;
    t.interrupt();
  }
  return t.wait_for("INTERRUPT\n", 0.5, from);
}

TEST(ZoltTermSignals, LoopsWithinOneLineStopAtOneInterrupt) {
  // Each pass of a one-line loop ends as a line of a function does: a single
  // Ctrl-C is taken there.
  Term t;
  t.type("⎕FX 'L' ':While 1 ⋄ :EndWhile'\n");
  const std::vector<std::string> lines = {
      ":While 1 ⋄ :EndWhile",
      ":Repeat ⋄ :EndRepeat",
      "K←0 ⋄ :Repeat ⋄ K←K+1 ⋄ :Until K<0",
      ":For I :In ⍳2000000000 ⋄ :EndFor",
      "L",
  };
  for (const std::string& line : lines) EXPECT_TRUE(stops_on_interrupt(t, line, false, 5)) << line << "\n" << t.output;
  EXPECT_EQ(t.finish(), 0);
}

TEST(ZoltTermSignals, AnInnerProductStopsWhileItRuns) {
  // Half a minute of work in few result rows: the product polls after each
  // row, and a second Ctrl-C stops it long before it would end.
  Term t;
  EXPECT_TRUE(stops_on_interrupt(t, "X←(1500 1500⍴1)+.×1500 1500⍴1", true, 10)) << t.output;
  t.type("⎕NC 'X'\n");
  EXPECT_EQ(t.finish(), 0);
}

// Two Ctrl-Cs sent just before a line is typed (the signals before the
// line's bytes, nothing between them): they belong to the prompt, which
// they show again, never to the line, which runs and shows its whole
// answer. Many rounds, locally and through a server.
TEST(ZoltTermSignals, InterruptsSentJustBeforeALineLeaveTheLineWhole) {
  constexpr int kRounds = 25;
  zolt::test::ServerChild server;
  ASSERT_FALSE(server.port().empty());
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "through a server" : "local");
    Term t(remote ? std::vector<std::string>{"-host", "127.0.0.1", "-port", server.port()}
                  : std::vector<std::string>{});
    ASSERT_TRUE(t.wait_for("CLEAR WS\n", 60)) << t.output;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      const std::string answer = std::to_string(1000 + round);
      const size_t from = t.output.size();
      t.interrupt();
      t.interrupt();
      t.type("⎕←" + answer + "\n");
      ASSERT_TRUE(t.wait_for("      ⎕←" + answer + "\n" + answer + "\n      ", 60, from)) << t.output.substr(from);
      EXPECT_EQ(t.output.find("INTERRUPT", from), std::string::npos) << t.output.substr(from);
    }
    EXPECT_EQ(t.finish(), 0) << t.output;
  }
}

// Listings interrupted by a real Ctrl-C, locally and through a server: a
// library of 280 workspaces ()LIB reads each file's start before it shows
// anything) and a workspace of 900 names. Each round types a listing and
// sends Ctrl-C once its echo shows (the line is taken: the signal meets the
// listing's work) or once its first name shows (it meets the rest, or the
// prompt after it); then a line is typed. The listing shows its own lines
// whole, the last maybe cut where the interrupt stopped it and INTERRUPT
// then on a line of its own, never lines lost unsaid; the line typed next
// runs alone.
TEST(ZoltTermSignals, AnInterruptedListingShowsItsLinesWholeOrSaysSoAndTheNextLineRunsAlone) {
  constexpr int kRounds = 16;
  zolt::test::TempDir lib;
  {
    Term t;
    t.type(")WSID " + lib.file("W000") + "\n)SAVE\n");
    EXPECT_EQ(t.finish(), 0);
    for (int i = 1; i < 280; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "W%03d", i);
      std::filesystem::copy_file(lib.file("W000"), lib.file(name));
    }
  }
  zolt::test::ServerChild server;
  ASSERT_FALSE(server.port().empty());
  struct Listing {
    std::string command, first;  // the line, and the first name it shows
  };
  const Listing listings[] = {{")LIB " + lib.path(), "W000"}, {")NMS", "V1.2"}};
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "through a server" : "local");
    Term t(remote ? std::vector<std::string>{"-host", "127.0.0.1", "-port", server.port()}
                  : std::vector<std::string>{});
    ASSERT_TRUE(t.wait_for("CLEAR WS\n", 60)) << t.output;
    t.type("X←⍎¨(⊂'V'),¨(⍕¨⍳900),¨⊂'←1' ⋄ 'made'\n");
    ASSERT_TRUE(t.wait_for("\nmade\n", 60)) << t.output;
    int round = 0;
    // What a listing shows up to the line typed after it, whose echo and
    // answer must follow it on lines of their own ("?" when they do not).
    // The prompt before the listing's echo may have come already.
    auto listed = [&](const std::string& command, std::function<void(size_t)> meanwhile) {
      const std::string mark = "'next" + std::to_string(++round) + "'";
      const std::string next = "      " + mark + "\n" + mark.substr(1, mark.size() - 2) + "\n";
      const size_t from = t.output.size();
      t.type(command + "\n");
      const std::string echo = command + "\n";
      if (!t.wait_for(echo, 60, from)) return std::string("?");
      const size_t start = t.output.find(echo, from) + echo.size();
      meanwhile(start);
      t.type(mark + "\n");
      if (!t.wait_for(next, 60, start)) return std::string("?");
      return t.output.substr(start, t.output.find(next, start) - start);
    };
    for (const Listing& l : listings) {
      SCOPED_TRACE(l.command);
      const std::vector<std::string> whole = zolt::test::lines_shown(listed(l.command, [](size_t) {}));
      ASSERT_FALSE(whole.empty()) << t.output;
      ASSERT_EQ(whole[0].substr(0, l.first.size()), l.first) << t.output;
      for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(r);
        const std::string shown = listed(l.command, [&](size_t start) {
          if (r % 2 == 1) t.wait_for(l.first, 60, start);
          t.interrupt();
        });
        ASSERT_NE(shown, "?") << t.output;
        EXPECT_EQ(shown.find("INTERRUPT"), shown.rfind("INTERRUPT")) << shown;
        bool said = false;
        EXPECT_EQ(zolt::test::cut_output_fault(whole, zolt::test::lines_shown(shown), said), "") << shown;
      }
    }
    EXPECT_EQ(t.finish(), 0) << t.output;
  }
}

TEST(ZoltTermSignals, ALoadOfOneLongWordStopsWhileItsTextIsLaidOutAndKeepsTheOldText) {
  // A file of one word of 8 MB, without a blank or a line end. Ctrl-C is
  // sent once the layout is under way (the program has worked a second
  // since the load began: reading the file and taking its text takes a
  // fraction of that, laying it out several), and again until the load
  // ends (a generous bound): it ends with INTERRUPT, and the RichEdit keeps
  // its old text.
  zolt::test::TempDir dir;
  const std::string path = dir.path() + "/word.txt";
  {
    std::mt19937 rng(17);
    std::string piece(1 << 16, ' ');
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < 128; ++k) {
      for (char& c : piece) c = char('a' + rng() % 26);
      out << piece;
    }
  }
  Term t;
  t.type("'F' ⎕WI 'New' 'Form' ('scale' 5) ('size' (400 600))\n");
  t.type("'F.R' ⎕WI 'New' 'RichEdit' ('where' (0 0 400 600)) ⋄ 'F.R' ⎕WI 'text' 'old' ⋄ ⎕←'made'\n");
  ASSERT_TRUE(t.wait_for("\nmade\n", 60)) << t.output;
  const double before = zolt::test::process_seconds(t.pid());
  t.type("⎕←'go' ⋄ 'F.R' ⎕WI 'Load' '" + path + "'\n");
  ASSERT_TRUE(t.wait_for("\ngo\n", 60)) << t.output;
  size_t from = t.output.find("\ngo\n") + 4;
  ASSERT_TRUE(interrupt_once_working(t, before, 1, from)) << t.output;
  from = t.output.find("INTERRUPT\n", from) + 10;
  t.type("⍴'F.R' ⎕WI 'text'\n");
  EXPECT_TRUE(t.wait_for("⍴'F.R' ⎕WI 'text'\n3\n", 60, from)) << t.output;
  EXPECT_EQ(t.finish(), 0);
}

TEST(ZoltTermSignals, RelayoutsOfALongLineStopAtAnInterruptWithTheOldTextAndLayout) {
  // One line of 16 M characters, in a RichEdit without word wrap and in
  // one with it. Each request below lays the whole line out again (the
  // edit near the line's start the rest of the line) for seconds; Ctrl-C
  // is sent once it has run a while (the program has worked 0.3 s more
  // since the request began: the request's own work before its layout
  // takes milliseconds), and again until the request ends (a generous
  // bound): it ends with INTERRUPT, and the pane's text, settings and lines
  // are as they were.
  zolt::test::TempDir dir;
  const std::string path = dir.path() + "/line.txt";
  {
    std::string piece;
    while (piece.size() < (1 << 16)) piece += "abc defg hij ";
    piece.resize(1 << 16);
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < 16000000 / (1 << 16); ++k) out << piece;
    out << piece.substr(0, 16000000 % (1 << 16));
  }
  Term t;
  t.type("'F' ⎕WI 'New' 'Form' ('scale' 5) ('size' (300 600))\n");
  t.type("'F.N' ⎕WI 'New' 'RichEdit' ('where' (0 0 150 600)) ('style' 80)\n");
  t.type("'F.W' ⎕WI 'New' 'RichEdit' ('where' (150 0 150 600))\n");
  t.type("'F.N' ⎕WI 'Load' '" + path + "' ⋄ 'F.W' ⎕WI 'Load' '" + path + "' ⋄ ⎕←'loaded'\n");
  ASSERT_TRUE(t.wait_for("\nloaded\n", 600)) << t.output;
  // What a pane shows of itself, between two marks.
  int asked = 0;
  auto state = [&](const std::string& pane) {
    const std::string mark = "state" + std::to_string(++asked);
    const std::string w = "'" + pane + "' ⎕WI ";
    const std::string line = "⎕←⍴" + w + "'text' ⋄ ⎕←20↑" + w + "'text' ⋄ ⎕←" + w + "'style' ⋄ ⎕←" + w +
                             "'font' ⋄ ⎕←" + w + "'selalign' ⋄ ⎕←" + w + "'selection' ⋄ ⎕←" + w +
                             "'linecount' ⋄ ⎕←" + w + "'range' ⋄ ⎕←" + w + "'chartoline' 8000000 ⋄ ⎕←'" + mark +
                             "'";
    const size_t from = t.output.size();
    t.type(line + "\n");
    if (!t.wait_for("\n" + mark + "\n", 120, from)) return std::string("(no answer)");
    // What follows the line's echo (a prompt that a late Ctrl-C gave may
    // come before it).
    const size_t start = t.output.find('\n', t.output.find(line, from)) + 1;
    return t.output.substr(start, t.output.find("\n" + mark + "\n", from) - start);
  };
  struct Case {
    const char* pane;
    std::string request;
  } cases[] = {
      {"F.N", "'F.N' ⎕WI 'style' 116"},                       // word wrap switched on
      {"F.N", "'F.N' ⎕WI 'seltext' 'XY'"},                    // typed near the start
      {"F.W", "'F.W' ⎕WI 'selalign' 'center'"},               // a paragraph centred, with word wrap
      {"F.W", "'F.W' ⎕WI 'font' ('DejaVu Sans' 14)"},         // the font, with word wrap
  };
  t.type("'F.N' ⎕WI 'selection' (10 0) ⋄ ⎕←'placed'\n");
  ASSERT_TRUE(t.wait_for("\nplaced\n", 60)) << t.output;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string before = state(c.pane);
    const size_t from = t.output.size();
    t.type("⎕←'go' ⋄ " + c.request + "\n");
    ASSERT_TRUE(t.wait_for("\ngo\n", 60, from)) << t.output.substr(from);
    // The request begins as "go" shows.
    const double worked = zolt::test::process_seconds(t.pid());
    ASSERT_TRUE(interrupt_once_working(t, worked, 0.3, from)) << t.output.substr(from);
    // A Ctrl-C sent before INTERRUPT showed is taken at the prompt, before
    // the next line.
    const size_t settled = t.output.size();
    t.type("⎕←'settled'\n");
    ASSERT_TRUE(t.wait_for("\nsettled\n", 60, settled)) << t.output.substr(settled);
    EXPECT_EQ(state(c.pane), before) << t.output.substr(from);
  }
  EXPECT_EQ(t.finish(), 0);
}

TEST(ZoltTermSignals, APrintOfManyPagesStopsAtAnInterruptAndLeavesNoFile) {
  // A RichEdit of 20,000 lines prints for seconds (laid out to the page,
  // a few hundred pages drawn, laid out back) into library 0's next PDF.
  // Ctrl-C is sent once it has run a while (0.3 s of the program's work
  // since the request began), and again until the print ends (a generous
  // bound): it ends with INTERRUPT, no PDF or part of one is left, the
  // pane is as it was, and the next printout is made and named.
  zolt::test::TempDir dir, docs;
  const std::string path = dir.path() + "/lines.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out << "line " << i << " of a text that is printed page by page\n";
  }
  Term::Options o;
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  Term t(o);
  t.type("'F' ⎕WI 'New' 'Form' ('scale' 5) ('size' (400 600))\n");
  t.type("'F.R' ⎕WI 'New' 'RichEdit' ('where' (0 0 300 600))\n");
  t.type("'F.S' ⎕WI 'New' 'RichEdit' ('where' (300 0 100 600)) ('text' 'short')\n");
  t.type("'F.R' ⎕WI 'Load' '" + path + "' ⋄ ⎕←'loaded'\n");
  ASSERT_TRUE(t.wait_for("\nloaded\n", 600)) << t.output;
  const std::string state = "(⍴'F.R' ⎕WI 'text'),('F.R' ⎕WI 'linecount'),'F.R' ⎕WI 'selection'";
  size_t from = t.output.size();
  t.type("⎕←" + state + " ⋄ ⎕←'before'\n");
  ASSERT_TRUE(t.wait_for("\nbefore\n", 60, from)) << t.output.substr(from);
  const size_t echo = t.output.find('\n', t.output.find(state, from)) + 1;
  const std::string before = t.output.substr(echo, t.output.find("\nbefore\n", from) - echo);

  from = t.output.size();
  t.type("⎕←'go' ⋄ 'F.R' ⎕WI 'Print'\n");
  ASSERT_TRUE(t.wait_for("\ngo\n", 60, from)) << t.output.substr(from);
  const double worked = zolt::test::process_seconds(t.pid());
  ASSERT_TRUE(interrupt_once_working(t, worked, 0.3, from)) << t.output.substr(from);
  EXPECT_EQ(t.output.find("printed to", from), std::string::npos) << t.output.substr(from);
  // A Ctrl-C sent before INTERRUPT showed is taken at the prompt.
  const size_t settled = t.output.size();
  t.type("⎕←'settled'\n");
  ASSERT_TRUE(t.wait_for("\nsettled\n", 60, settled)) << t.output.substr(settled);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(docs.path())) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  from = t.output.size();
  t.type("⎕←" + state + " ⋄ ⎕←'after'\n");
  ASSERT_TRUE(t.wait_for(before + "\nafter\n", 60, from)) << before << "\n" << t.output.substr(from);

  from = t.output.size();
  t.type("'F.S' ⎕WI 'Print'\n");
  const std::string pdf = docs.path() + "/ZOLT Print.pdf";
  EXPECT_TRUE(t.wait_for("'F.S' ⎕WI 'Print'\nprinted to " + pdf + "\n", 60, from)) << t.output.substr(from);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(t.finish(), 0);
}

TEST(ZoltTermSignals, AReaderThatGoesAwayEndsTheProgramQuietly) {
  // Output into a pipe whose reader has closed it: no SIGPIPE, the program
  // ends by itself, as after )OFF.
  Term t;
  t.type("⍳100000\n:While 1 ⋄ :EndWhile\n");
  ASSERT_TRUE(t.wait_for("1 2 3 4 5 "));
  t.close_output();
  const int status = t.finish(20);
  EXPECT_EQ(status, 0) << "ended by signal " << t.end_signal();
}

TEST(ZoltTermSignals, AnInterruptBeforeTheSessionIsReadyIsTaken) {
  // The Ctrl-C arrives while the program starts (here held back until it
  // takes the signal): it does not end the program, and Ctrl-C stops lines
  // afterwards as ever.
  Term::Options o;
  o.sigint_blocked = true;
  Term t(o);
  t.interrupt();
  ASSERT_TRUE(t.wait_for("CLEAR WS\n")) << t.output;
  t.type("⎕FX 'W' 'L:→L'\n");
  EXPECT_TRUE(stops_on_interrupt(t, "W", false, 5, "\nW[1]\n")) << t.output;
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.end_signal(), 0);
}

TEST(ZoltTermSignals, AnInterruptWhileTheProgramLoadsDoesNotEndIt) {
  // The Ctrl-C comes while the libraries are being initialised (a preloaded
  // library raises it), before any of the program's own code has run.
  Term::Options o;
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  o.env = {{"LD_PRELOAD", SIGINT_AT_LOAD}, {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}};
  Term t(o);
  ASSERT_TRUE(t.wait_for("CLEAR WS\n")) << t.output;
  t.type("2+2\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.end_signal(), 0);
  EXPECT_NE(t.output.find("      2+2\n4\n"), std::string::npos) << t.output;
}

TEST(ZoltTermSignals, AnInterruptWhileTheLoaderPreparesTheProgramDoesNotEndIt) {
  // The Ctrl-C comes while the dynamic loader prepares the program (an
  // audit library raises it), before any code of the program or of its
  // libraries has run: it waits, held back, for the program's handler.
  Term::Options o;
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  o.env = {{"LD_AUDIT", SIGINT_IN_LOADER}, {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"}};
  Term t(o);
  ASSERT_TRUE(t.wait_for("CLEAR WS\n")) << t.output;
  t.type("2+2\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.end_signal(), 0);
  EXPECT_NE(t.output.find("      2+2\n4\n"), std::string::npos) << t.output;
}

}  // namespace
