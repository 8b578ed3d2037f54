// zolt-term and its signals: Ctrl-C (SIGINT) stops loops within one line and
// long primitives while they run, and a RichEdit's load of one long word
// while its text is laid out; a Ctrl-C before the session is ready, even
// while the dynamic loader prepares the program, does not end the program;
// a reader that goes away ends it quietly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/term_child.h"
#include "support/process_time.h"
#include "support/tempdir.h"

namespace {

using zolt::test::Term;
using namespace std::chrono_literals;

// Runs `line` and interrupts it (`pair`: twice, 10 ms apart); true when the
// line stops within `seconds` and it was the interrupt that stopped it (its
// report shows, or ⎕ET reads 1 1). Two signals that reach a busy program
// close together may arrive as one, so while the line runs on, one more is
// sent each second while it shows no sign of stopping; no more than that,
// since one that arrives during the report cuts the report short.
bool stops_on_interrupt(Term& t, const std::string& line, bool pair, double seconds,
                        const std::string& report = "INTERRUPT\n") {
  const size_t from = t.output.size();
  t.type(line + "\n");
  if (!t.wait_for(line + "\n", 60, from)) return false;  // its echo: the line runs
  std::this_thread::sleep_for(200ms);
  t.interrupt();
  if (pair) {
    std::this_thread::sleep_for(10ms);
    t.interrupt();
  }
  t.type("'next'\n");  // runs once the line has stopped
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool stopped = false;
  while (!stopped && std::chrono::steady_clock::now() < until) {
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
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (zolt::test::process_seconds(t.pid()) < before + 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  int sent = 0;
  while (sent < 120 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from)) {
    t.interrupt();
    ++sent;
  }
  ASSERT_LT(sent, 120) << t.output;
  from = t.output.find("INTERRUPT\n", from) + 10;
  t.type("⍴'F.R' ⎕WI 'text'\n");
  EXPECT_TRUE(t.wait_for("⍴'F.R' ⎕WI 'text'\n3\n", 60, from)) << t.output;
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
