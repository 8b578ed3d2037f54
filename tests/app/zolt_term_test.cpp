// The terminal session program: a session log from piped input, input from
// a file, the exit status, and Ctrl-C (SIGINT) while a line runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <vector>

#include "host/address_sanitizer.h"
#include "host/banner.h"
#include "app/term_child.h"
#include "host/keyboard_table.h"
#include "support/file_limit.h"
#include "support/hostile_images.h"
#include "support/kill_at_call.h"
#include "support/special_files.h"
#include "support/tempdir.h"
#include "task/keyboard_chart.h"

namespace {

using zolt::test::Term;

// The banner of a session in the default workspace of 20480 KB.
const std::string kVersion = zolt::version_text();
const std::string kBanner = "ZOLT for Linux\nType )OFF to end the session.\nWS Size = 20.0MB, Version = " + kVersion + " \n";

TEST(ZoltTerm, PipedInputReadsAsASessionLog) {
  Term t;
  t.type("1 2 3\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, kBanner + "CLEAR WS\n      1 2 3\n1 2 3\n      )OFF\n");
}

TEST(ZoltTerm, InputFromAFileEndsWithTheFile) {
  // A name of this process's own: test runs may overlap.
  const std::filesystem::path f =
      std::filesystem::temp_directory_path() / ("zolt_term_test_" + std::to_string(getpid()) + ".apl");
  std::ofstream(f) << "'from a file'\n(1 2\n";
  Term t(f.c_str());
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output,
            kBanner + "CLEAR WS\n      'from a file'\nfrom a file\n      (1 2\nSYNTAX ERROR\n      (1 2\n      ^\n      \n");
  std::filesystem::remove(f);
}

std::string repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A line holds 30000 characters, as many as ⍞ takes: a longer one, from a
// file or a pipe, is named as too long and not run, and the next one runs.
// The rest of a long line is read past without being kept: a file with a
// line of 64 MiB (a sparse hole, NULs) took 554 MB and 22 s; it stays small
// (some 85 MB under the sanitizers, 7 MB without).
TEST(ZoltTerm, ALineLongerThanALineHoldsIsNamedAndTheNextRuns) {
  const std::string fits = "⍴'" + repeated("⍳", 29997) + "'";  // 30000 characters
  const std::string over = "⍴'" + repeated("⍳", 29998) + "'";  // 30001
  const std::string named = "LINE TOO LONG: MORE THAN 30000 CHARACTERS\n";
  const std::string over_shown = "      ⍴'" + repeated("⍳", 58) + "...\n" + named;
  zolt::test::TempDir dir;
  const std::string path = dir.file("long.apl");
  std::ofstream(path, std::ios::binary) << fits << "\n" << over << "\n'first'\n";
  std::filesystem::resize_file(path, std::filesystem::file_size(path) + (uint64_t(64) << 20));
  std::ofstream(path, std::ios::binary | std::ios::app) << "\n2+2\n";
  {
    Term t(path.c_str());
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output, kBanner + "CLEAR WS\n      " + fits + "\n29997\n" + over_shown + "      'first'\nfirst\n      " +
                            std::string(60, '\0') + "...\n" + named + "      2+2\n4\n      \n");
    EXPECT_LT(t.peak_memory(), uint64_t(200) << 20);
  }
  Term t;
  t.type(over + "\n2+2\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, kBanner + "CLEAR WS\n" + over_shown + "      2+2\n4\n      \n");
}

TEST(ZoltTerm, OneInterruptEndsTheWaitAndIsTakenAfterTheLine) {
  // The line shows "go" once it runs: the interrupt reaches it running.
  Term t;
  t.type("⎕←'go' ⋄ ⎕DL 600\n");
  ASSERT_TRUE(t.wait_for("\ngo\n"));
  t.interrupt();
  t.type("'next'\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, kBanner + "CLEAR WS\n      ⎕←'go' ⋄ ⎕DL 600\ngo\n\n      'next'\nnext\n      \n");
}

TEST(ZoltTerm, ASecondInterruptStopsTheLineWithInterrupt) {
  // The inner product runs for many seconds and polls as it runs: the first
  // interrupt is held until the line ends, a second stops it. The line
  // shows "go" once it runs, so that the interrupts reach it running (its
  // echo comes before that). Interrupts are sent half a second apart (two
  // signals sent at once may arrive as one) until the line stops.
  Term t;
  t.type("A←600 600⍴1.5\n⎕←'go' ⋄ B←A+.*A\n");
  ASSERT_TRUE(t.wait_for("\ngo\n", 120));
  const size_t from = t.output.find("\ngo\n") + 4;
  int sent = 0;
  while (sent < 240 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from)) {
    t.interrupt();
    ++sent;
  }
  EXPECT_GE(sent, 2);
  // (One more sent before the report showed may meet the next read, which
  // then shows an empty line: the next line is looked for after it.)
  t.type("'next'\n");
  EXPECT_TRUE(t.wait_for("      'next'\nnext\n", 60, from)) << t.output;
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(t.output.substr(from).starts_with("INTERRUPT\n      ⎕←'go' ⋄ B←A+.*A\n                ^\n")) << t.output;
}

TEST(ZoltTerm, AnInterruptWhileOutputWaitsForTheReaderLosesNoOutput) {
  // The display fills the pipe and zolt-term waits to write; Ctrl-C then
  // stops the display, but what was being written arrives whole: the
  // numbers shown are 1, 2, 3 ... without a gap or a cut number.
  const std::string echo = "      ⍳30000\n";
  Term t;
  t.type("⍳30000\n");
  // The echo shows that the program has its interrupt handler in place;
  // the display is then written until the pipe is full.
  ASSERT_TRUE(t.wait_for(echo));
  for (zolt::test::ScaledDeadline by(60); !t.output_waits();) {
    ASSERT_FALSE(by.passed());
    ::poll(nullptr, 0, 10);
  }
  t.interrupt();
  t.type("'next'\n");
  EXPECT_EQ(t.finish(), 0);
  const size_t from = t.output.find(echo) + echo.size();
  const size_t to = t.output.find("      'next'\nnext\n");
  ASSERT_NE(to, std::string::npos);
  std::istringstream numbers(t.output.substr(from, to - from));
  int expect = 1;
  for (int n; numbers >> n; expect++) ASSERT_EQ(n, expect);
  EXPECT_TRUE(numbers.eof());
  EXPECT_GT(expect, 1);
}

TEST(ZoltTerm, WorkspaceSizeFromTheOptionAndThePreferenceFile) {
  {
    Term t({"-wssize", "4096"});
    t.type("(⎕WA<4194304),⎕WA>4000000\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.output.substr(0, t.output.find("CLEAR WS")),
              "ZOLT for Linux\nType )OFF to end the session.\nWS Size = 4.0MB, Version = " + kVersion + " \n");
    EXPECT_NE(t.output.find("\n1 1\n"), std::string::npos) << t.output;
  }
  zolt::test::TempDir cfg;
  std::filesystem::create_directory(cfg.file("zolt"));
  std::ofstream(cfg.file("zolt/ZOLT Preferences")) << "! test\r*wssize: 2048\r";
  {
    Term t({}, cfg.path());
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find("WS Size = 2.0MB"), std::string::npos) << t.output;
  }
  {
    Term t({"-wssize", "3072"}, cfg.path());  // the option after the file
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find("WS Size = 3.0MB"), std::string::npos) << t.output;
  }
  // Below the least a workspace is given (200 KB): refused.
  for (const char* small : {"99", "199"}) {
    Term t({"-wssize", small}, "", true);
    EXPECT_EQ(t.finish(), 1) << small;
    EXPECT_EQ(t.output, "Invalid WS size (less than 200 KB). Program aborted\n") << small;
  }
}

TEST(ZoltTerm, RowsEndWithoutBlanksWhereverTheOutputBufferFills) {
  // Rows of 250 characters and 50 blanks: whatever the offset at which the
  // 512-character output buffer fills, no row keeps a blank at its end.
  Term t;
  std::string lines = "⎕PW←390\n";
  for (int k = 0; k < 12; k++) lines += "⎕←" + std::to_string(7 * k) + "⍴'-' ⋄ 2 300⍴(250⍴'x'),50⍴' '\n";
  t.type(lines);
  EXPECT_EQ(t.finish(), 0);
  std::istringstream rows(t.output);
  int seen = 0;
  for (std::string row; std::getline(rows, row);) {
    if (row.find("xxxxx") == std::string::npos) continue;
    ++seen;
    EXPECT_NE(row.back(), ' ') << seen;
  }
  EXPECT_EQ(seen, 24);
}

TEST(ZoltTerm, SqlDriversAreFoundBesideTheProgramWhateverItsFolder) {
  // The session program (as a package holds it) and the SQLite driver
  // copied into a folder not called bin.
  zolt::test::TempDir dir;
  const std::filesystem::path folder = std::filesystem::path(dir.path()) / "programs";
  std::filesystem::create_directory(folder);
  const std::string program = (folder / "zolt-term").string();
  std::filesystem::copy_file(ZOLT_TERM_SESSION, program);
  std::filesystem::copy_file(SQLITE_DRIVER, folder / "sqlite.so");
  Term::Options o;
  o.program = program.c_str();
  Term t(o);
  t.type("1 ⎕SQL 'connect' 'sqlite' ':memory:'\n⊃1 ⎕SQL 'do' 'SELECT 1'\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_NE(t.output.find("      1 ⎕SQL 'connect' 'sqlite' ':memory:'\n 0 0 0 0\n"), std::string::npos) << t.output;
}

TEST(ZoltTerm, TheWindowInterfaceIsLoadedAtItsFirstRequest) {
  // The graphics libraries come with the window interface's module, at the
  // first ⎕WI request; a form is then made off screen as before, and the
  // hard copy answers from the same module.
  Term t;
  t.type("⎕HOST 'grep -c libcairo /proc/$PPID/maps'\n"
         "'F' ⎕WI 'New' 'Form' ('caption' 'Sales')\n'F' ⎕WI 'caption'\n"
         "0<⍎⎕HOST 'grep -c libcairo /proc/$PPID/maps'\n⎕HC 0\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_NE(t.output.find("/maps'\n0\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("'F' ⎕WI 'caption'\nSales\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("/maps'\n1\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("⎕HC 0\n0\n"), std::string::npos) << t.output;
}

// Lines that tie the file F until no descriptor is left (the tie that
// fails ends the function), and that untie them all again.
const std::string kTieAll = "∇TIEALL\nL:F ⎕NTIE 0 ⋄ →L\n∇\nTIEALL\n)RESET\n";
const std::string kUntieAll = "⎕NUNTIE ⎕NNUMS\n";
// Programs built with the sanitizers: their runtime opens a pipe for some
// of its checks (UBSan's look at the object of a virtual call it has not
// seen before), which with no descriptor left it takes for a fault of the
// program and ends it. Work done without any descriptor is tested in the
// release build.
#if defined(ZOLT_ADDRESS_SANITIZER)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// No descriptor left for the window interface's module at the first ⎕WI
// (ulimit -n) gave NONCE ERROR without a word, and ⎕WI and ⎕HC (24) stayed
// away for the rest of the session, the shortage gone. Each request that
// cannot have the module says why on the line before its error (⎕HC: 68,
// a copy that cannot start); the module is tried again at the next one,
// which works once descriptors are free.
TEST(ZoltTerm, AWindowInterfaceNotLoadedForWantOfDescriptorsIsSaidAndTriedAgain) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own checks need descriptors";
  zolt::test::TempDir dir;
  std::ofstream(dir.file("f")) << "x";
  Term::Options o;
  o.env = {{"XDG_DOCUMENTS_DIR", dir.path()}};
  o.in_child = [] {
    const rlimit few{32, 32};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(125);
  };
  Term t(o);
  t.type("F←'" + dir.file("f") + "'\n" + kTieAll + "'F' ⎕WI 'New' 'Form'\n⎕HC 1\n'F' ⎕WI 'New' 'Form'\n" + kUntieAll +
         "'F' ⎕WI 'New' 'Form' ('caption' 'Sales')\n'F' ⎕WI 'caption'\n⎕HC 1\n⎕HC 0\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  const std::string why = "cannot load the window interface (";
  const std::string emfile = "Too many open files\n";
  const size_t first = t.output.find("      'F' ⎕WI 'New' 'Form'\n" + why);
  ASSERT_NE(first, std::string::npos) << t.output;
  const size_t hc = t.output.find("      ⎕HC 1\n" + why, first);
  ASSERT_NE(hc, std::string::npos) << t.output;
  EXPECT_NE(t.output.find(emfile + "68\n      'F' ⎕WI 'New' 'Form'\n" + why, hc), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(emfile + "NONCE ERROR\n", hc), std::string::npos) << t.output;
  const size_t freed = t.output.find(kUntieAll);
  ASSERT_NE(freed, std::string::npos) << t.output;
  EXPECT_NE(t.output.find("'F' ⎕WI 'caption'\nSales\n      ⎕HC 1\n0\n", freed), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("printed to " + dir.file("ZOLT Print.pdf") + "\n", freed), std::string::npos) << t.output;
  EXPECT_EQ(t.output.find(why, freed), std::string::npos) << t.output;
}

// ⎕HC 1 answered 7 ("another job holds the printer") and said nothing when
// the printer lock's file could not be made: the temporary folder missing,
// or no descriptor left. It says why on a line and answers 68, as its help
// page says; so does a Printer object's job (FILE I/O ERROR, not FILE
// LOCKED); once descriptors are free the copy is made.
TEST(ZoltTerm, AHardCopyWithoutItsPrinterLockSaysWhyAndAnswers68) {
  zolt::test::TempDir dir;
  std::ofstream(dir.file("f")) << "x";
  const std::string missing = dir.file("no such folder");
  const std::string lock_failed = "the printer lock could not be made: ";
  {
    // No temporary folder: named where it was to be made.
    Term::Options o;
    o.env = {{"XDG_DOCUMENTS_DIR", dir.path()}, {"TMPDIR", missing}};
    Term t(o);
    t.type("⎕HC 1\n⎕HC 99\n'P' ⎕WI 'New' 'Printer'\n'P' ⎕WI 'Print' 'x'\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
    const std::string said = lock_failed + missing + "/zolt-" + std::to_string(::getuid()) +
                             " (No such file or directory)\n";
    EXPECT_NE(t.output.find("      ⎕HC 1\n" + said + "68\n      ⎕HC 99\n0\n"), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("      'P' ⎕WI 'Print' 'x'\n" + said + "FILE I/O ERROR\n"), std::string::npos)
        << t.output;
  }
  // No descriptor left, the module loaded before.
  Term::Options o;
  o.env = {{"XDG_DOCUMENTS_DIR", dir.path()}};
  o.in_child = [] {
    const rlimit few{48, 48};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(125);
  };
  Term t(o);
  t.type("F←'" + dir.file("f") + "'\n'P' ⎕WI 'New' 'Printer'\n" + kTieAll + "⎕HC 1\n'P' ⎕WI 'Print' 'x'\n" +
         kUntieAll + "⎕HC 1\n⎕HC 0\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  const std::string said = "printer.lock (Too many open files)\n";
  EXPECT_NE(t.output.find("      ⎕HC 1\n" + lock_failed), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(said + "68\n      'P' ⎕WI 'Print' 'x'\n" + lock_failed), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(said + "FILE I/O ERROR\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(kUntieAll + "      ⎕HC 1\n0\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("printed to " + dir.file("ZOLT Print.pdf") + "\n"), std::string::npos) << t.output;
}

// An HTTPClient's Get with no descriptor left answered status 0 ¯42, a
// number the help does not give (the host's code for too many open
// files), where a Socket's open gives the system's 24. The Get answers ¯1
// and its status 0 24, as the Socket's; with descriptors free again it
// goes on as before (nothing listens at port 1: 111).
TEST(ZoltTerm, AnHttpGetWithNoDescriptorLeftGivesTheSystemsNumber) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own checks need descriptors";
  zolt::test::TempDir dir;
  std::ofstream(dir.file("f")) << "x";
  Term::Options o;
  o.in_child = [] {
    const rlimit few{48, 48};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) _exit(125);
  };
  Term t(o);
  t.type("F←'" + dir.file("f") + "'\n'H' ⎕WI 'New' 'HTTPClient' ('timeout' 5000)\n'C' ⎕WI 'New' 'Socket'\n" + kTieAll +
         "↑'H' ⎕WI 'Get' 'http://127.0.0.1:1/'\n'H' ⎕WI 'status'\n'C' ⎕WI 'open' ('127.0.0.1' 1)\n'C' ⎕WI 'status'\n" +
         kUntieAll + "↑'H' ⎕WI 'Get' 'http://127.0.0.1:1/'\n'H' ⎕WI 'status'\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  const size_t full = t.output.find("      ↑'H' ⎕WI 'Get' 'http://127.0.0.1:1/'\n¯1\n      'H' ⎕WI 'status'\n0 24\n");
  EXPECT_NE(full, std::string::npos) << t.output;
  EXPECT_NE(t.output.find("      'C' ⎕WI 'status'\n0 24\n", full), std::string::npos) << t.output;
  EXPECT_NE(t.output.find(kUntieAll + "      ↑'H' ⎕WI 'Get' 'http://127.0.0.1:1/'\n¯1\n      'H' ⎕WI 'status'\n0 111\n"),
            std::string::npos)
      << t.output;
}

TEST(ZoltTerm, WindowsTimersAndWebViewsRunWhileTheTaskWaits) {
  // The off-screen windows' events and timers run while the task waits:
  // a Timer's callbacks in ⎕WE, a tick queued during ⎕DL, and a web view's
  // load that ends in onReady, as in the environment.
  zolt::test::TempDir dir;
  std::ofstream(dir.file("one.html")) << "<html><head><title>Fish</title></head><body>cod</body></html>\n";
  Term t;
  t.type("'F' ⎕WI 'New' 'Form'\nN←0\n∇TICK\nN←N+1 ⋄ ⎕←'tick ',⍕N ⋄ →(N<3)/0 ⋄ 'F' ⎕WI 'close'\n∇\n"
         "'F.T' ⎕WI 'New' 'Timer' ('interval' 100) ('onTimer' 'TICK')\n⍴⎕WE 'F'\n"
         "'T' ⎕WI 'New' 'Timer' ('interval' 50) ('onTimer' 'M←1')\nM←0\n⎕DL 0.5\nZ←⎕WE 0\nM\n"
         "'T' ⎕WI 'Delete'\n'G' ⎕WI 'New' 'Form'\n"
         "'G.B' ⎕WI 'New' 'Browser' ('onReady' '⎕←''ready'' ⋄ ''G'' ⎕WI ''close''')\n"
         "'G.B' ⎕WI 'load' 'file://" + dir.path() + "/one.html'\n⍴⎕WE 'G'\n'G.B' ⎕WI 'caption'\n");
  EXPECT_EQ(t.finish(60), 0) << t.output;
  EXPECT_NE(t.output.find("      ⍴⎕WE 'F'\ntick 1\ntick 2\ntick 3\n0\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("      M\n1\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("      ⍴⎕WE 'G'\nready\n0\n      'G.B' ⎕WI 'caption'\nFish\n"), std::string::npos)
      << t.output;
}

TEST(ZoltTerm, AnInterruptedWaitForEventsReportsInterrupt) {
  // Ctrl-C ends ⎕WE as it ends any line it stops: INTERRUPT, the line and
  // the caret, and the session goes on. The line shows "go" once it runs
  // (an interrupt that met the line's read would take the line instead).
  Term t;
  t.type("⎕←'go' ⋄ ⎕WE ¯1\n");
  ASSERT_TRUE(t.wait_for("\ngo\n"));
  const size_t from = t.output.find("\ngo\n") + 4;
  // One interrupt suffices; more are sent, half a second apart, only while
  // none has shown.
  for (int sent = 0; sent < 120 && !t.wait_for("INTERRUPT\n", sent == 0 ? 0 : 0.5, from); ++sent) t.interrupt();
  t.type("'next'\n");
  EXPECT_TRUE(t.wait_for("      'next'\nnext\n", 60, from)) << t.output;
  EXPECT_EQ(t.finish(), 0);
  EXPECT_TRUE(t.output.substr(from).starts_with("INTERRUPT\n      ⎕←'go' ⋄ ⎕WE ¯1\n")) << t.output;
}

TEST(ZoltTerm, AHostileImageIsRefusedAndNothingIsLeftInTheTemporaryFolder) {
  // A PNG of 66 bytes that declares 100000 by 100000 pixels: refused from
  // its header, and the temporary folder holds nothing once the program
  // has ended; the image library's folder of a killed process (here one
  // whose process is gone) is removed by the next one that loads it.
  zolt::test::TempDir dir, tmp;
  const std::string png = dir.file("huge.png");
  std::ofstream(png, std::ios::binary) << zolt::test::png_declaring(100000, 100000);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string stale = tmp.file("zolt-magick-" + std::to_string(gone) + "-AbCdEf");
  std::filesystem::create_directory(stale);
  std::ofstream(stale + "/magick-left") << "cache";
  Term::Options o;
  o.env = {{"TMPDIR", tmp.path()}};
  Term t(o);
  t.type("'I' ⎕WI 'New' 'Image'\n'I' ⎕WI 'load' '" + png + "'\n'I' ⎕WI 'imagecount'\n");
  EXPECT_EQ(t.finish(60), 0) << t.output;
  EXPECT_NE(t.output.find("DOMAIN ERROR\n      'I' ⎕WI 'load' '" + png + "'\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("'I' ⎕WI 'imagecount'\n0\n"), std::string::npos) << t.output;
  // Nothing but the system's own scratch folder, empty.
  for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
    EXPECT_EQ(e.path().filename(), "zolt-" + std::to_string(::getuid()));
    EXPECT_TRUE(std::filesystem::is_empty(e.path())) << e.path();
  }
}

// A control's message box is said as a line where nobody can answer it: a
// RichEdit's load of a missing file shows "File I/O error loading text" in
// the environment, and answers no error; the terminal session said nothing.
// zolt-term says it as zolt -offscreen does, on the standard error: the
// box's title, its text and the answer taken. A save into a missing folder
// or onto a full disk (a file size limit, which ends neither program) fails
// the request with the reason (it answered success, the box alone saying
// "File I/O error saving text"). Nothing is lost: the old file and the text
// stay.
TEST(ZoltTerm, AControlsMessageBoxIsSaidAsALineAsOffScreen) {
  zolt::test::TempDir dir;
  const std::string old = dir.file("old.txt"), missing = dir.file("missing") + "/new.txt", none = dir.file("none.txt");
  std::ofstream(old) << "kept\n";
  const std::string lines[] = {
      "'F' ⎕WI 'New' 'Form'",
      "'F.R' ⎕WI 'New' 'RichEdit'",
      "'F.R' ⎕WI 'text' (100000⍴'abc ')",
      "'F.R' ⎕WI 'save' '" + missing + "'",
      "'F.R' ⎕WI 'save' '" + old + "'",
      "'F.R' ⎕WI 'load' '" + none + "'",
      "⍴'F.R' ⎕WI 'text'",
  };
  const std::string script = dir.file("boxes.apl");
  {
    std::ofstream out(script);
    for (const std::string& line : lines) out << line << "\n";
  }
  const std::string loading = "ZOLT Error: File I/O error loading text [OK]\n";
  const auto refused = [&](int line, const std::string& file, const char* why) {
    return "      " + lines[line] + "\nsave: cannot write " + file + ": " + why + "\nFILE I/O ERROR\n";
  };
  for (const char* program : {ZOLT_TERM, ZOLT_APP}) {
    const bool term = std::string(program) == ZOLT_TERM;
    Term::Options o;
    o.program = program;
    o.with_stderr = true;
    o.args = term ? std::vector<std::string>{script} : std::vector<std::string>{"-offscreen", script};
    // Files may not grow past 64 KB (the disk is full for the text), for
    // the program only.
    std::unique_ptr<Term> t;
    {
      zolt::test::FileSizeLimit limit(64 << 10);
      t = std::make_unique<Term>(o);
    }
    EXPECT_EQ(t->finish(), 0) << program;
    if (term) {
      const std::string expected[] = {
          refused(3, missing, "No such file or directory"),
          refused(4, old, "File too large"),
          "      " + lines[5] + "\n" + loading,
          "      " + lines[6] + "\n100000\n",
      };
      size_t at = 0;
      for (const std::string& e : expected) {
        const size_t found = t->output.find(e, at);
        ASSERT_NE(found, std::string::npos) << e << "\n---\n" << t->output;
        at = found + e.size();
      }
    } else {
      // The environment's session is a window: the standard error has the
      // load's box alone (a sanitizer's summary may follow at the end).
      EXPECT_EQ(t->output.substr(0, loading.size()), loading) << t->output;
      EXPECT_EQ(t->output.find("ZOLT", loading.size()), std::string::npos) << t->output;
    }
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\n") << program;
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing"))) << program;
  }
}

// A chart's Save that failed said only FILE I/O ERROR, naming neither the
// file nor the reason. It says both on the line before, as the RichEdit's
// and the Image's saves do: a folder that is not there, a file made
// read-only, a FIFO in the file's place, a file-size limit. Whatever was
// there is as it was, and a save after it is made.
TEST(ZoltTerm, AChartSaveThatFailsNamesTheFileAndWhy) {
  zolt::test::TempDir dir;
  const std::string missing = dir.file("missing") + "/c.pict", read_only = dir.file("ro.png"),
                    fifo = dir.file("fifo.bmp"), big = dir.file("big.bmp"), fine = dir.file("fine.png");
  std::ofstream(read_only) << "the user's own";
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  ASSERT_TRUE(zolt::test::make_fifo(fifo));
  std::ofstream(big) << "old";
  const struct {
    const std::string& path;
    const char* why;
  } cases[] = {{missing, "No such file or directory"},
               {read_only, "Permission denied"},
               {fifo, "Not a regular file"},
               {big, "File too large"}};
  std::string lines = "'F' ⎕WI 'New' 'Form'\n'F.C' ⎕WI 'New' 'Chart'\n";
  for (const auto& c : cases) lines += "'F.C' ⎕WI 'Save' '" + c.path + "'\n";
  lines += "'F.C' ⎕WI 'Save' '" + fine + "'\n)OFF\n";
  Term::Options o;
  // A BMP of the chart is larger than this; the PNG of a blank chart not.
  o.file_limit = 8 << 10;
  Term t(o);
  t.type(lines);
  EXPECT_EQ(t.finish(), 0) << t.output;
  size_t at = 0;
  for (const auto& c : cases) {
    const std::string said = "      'F.C' ⎕WI 'Save' '" + c.path + "'\nsave: cannot write " + c.path + ": " + c.why +
                             "\nFILE I/O ERROR\n";
    const size_t found = t.output.find(said, at);
    ASSERT_NE(found, std::string::npos) << said << "\n---\n" << t.output;
    at = found + said.size();
  }
  EXPECT_NE(t.output.find("      'F.C' ⎕WI 'Save' '" + fine + "'\n      )OFF\n", at), std::string::npos) << t.output;
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(read_only), "the user's own");
  EXPECT_EQ(bytes(big), "old");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(bytes(fine).substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.bmp", "fifo.bmp", "fine.png", "ro.png"}));
}

// A text longer than a RichEdit holds (16777216 characters, or its limit)
// answered nothing and left it empty, the old text gone; so did an Edit's
// over its limit. It is refused with LENGTH ERROR, the line before saying
// how long it would be, and the text stays; a text that fits is taken, up
// to the limit itself.
TEST(ZoltTerm, ATextLongerThanAnEditHoldsIsRefusedAndTheTextKept) {
  const struct {
    const char* object;
    const char* limit;  // as made
    const char* set;    // the property and its value
    const char* said;
  } cases[] = {
      {"RichEdit", "0", "'text' (16777217⍴'a')", "text: the text would hold 16777217 characters, more than the 16777216 it can hold"},
      {"RichEdit", "8", "'text' (9⍴'a')", "text: the text would hold 9 characters, more than the 8 it can hold"},
      {"Edit", "8", "'text' (20⍴'a')", "text: the text would hold 20 characters, more than the 8 it can hold"},
      {"RichEdit", "8", "'seltext' 'abcde'", "seltext: the text would hold 9 characters, more than the 8 it can hold"},
      {"Edit", "0", "'seltext' (16777214⍴'a')", "seltext: the text would hold 16777218 characters, more than the 16777216 it can hold"},
  };
  const auto name = [](size_t i) { return "'F.T" + std::to_string(i) + "'"; };
  std::string lines = "'F' ⎕WI 'New' 'Form'\n";
  for (size_t i = 0; i < std::size(cases); ++i) {
    lines += name(i) + " ⎕WI 'New' '" + cases[i].object + "' ('limit' " + cases[i].limit + ") ('text' 'kept')\n";
    lines += name(i) + " ⎕WI " + cases[i].set + "\n" + name(i) + " ⎕WI 'text'\n";
  }
  // What fits is taken: the limit itself.
  lines += "'F.T1' ⎕WI 'text' (8⍴'xy')\n'F.T1' ⎕WI 'text'\n)OFF\n";
  Term t({"-wssize", "120000"});
  t.type(lines);
  EXPECT_EQ(t.finish(120), 0);
  size_t at = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string shown = "      " + name(i) + " ⎕WI " + cases[i].set + "\n" + cases[i].said + "\nLENGTH ERROR\n";
    const size_t found = t.output.find(shown, at);
    ASSERT_NE(found, std::string::npos) << shown << "\n---\n" << t.output.substr(0, 4000);
    at = found + shown.size();
    const std::string kept = "      " + name(i) + " ⎕WI 'text'\nkept\n";
    const size_t then = t.output.find(kept, at);
    ASSERT_NE(then, std::string::npos) << cases[i].set << "\n---\n" << t.output.substr(0, 4000);
    at = then + kept.size();
  }
  EXPECT_NE(t.output.find("      'F.T1' ⎕WI 'text'\nxyxyxyxy\n", at), std::string::npos) << t.output.substr(0, 4000);
}

// A RichEdit's print in the terminal session answered success and wrote
// nothing: it prints as ⎕HC does there, each printout the next PDF file of
// library 0, the line before the next prompt saying where.
TEST(ZoltTerm, ARichEditPrintsAsTheHardCopyToLibraryZero) {
  zolt::test::TempDir docs;
  Term::Options o;
  o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
  Term t(o);
  t.type("'F' ⎕WI 'New' 'Form'\n'F.R' ⎕WI 'New' 'RichEdit' ('text' 'hello')\n'F.R' ⎕WI 'Print'\n"
         "⎕HC 1\n1+1\n⎕HC 0\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  const std::string first = docs.file("ZOLT Print.pdf"), second = docs.file("ZOLT Print 2.pdf");
  EXPECT_NE(t.output.find("      'F.R' ⎕WI 'Print'\nprinted to " + first + "\n      ⎕HC 1\n"), std::string::npos)
      << t.output;
  EXPECT_NE(t.output.find("printed to " + second + "\n"), std::string::npos) << t.output;
  for (const std::string& pdf : {first, second}) {
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(bytes.starts_with("%PDF")) << pdf;
    EXPECT_GT(bytes.size(), 1000u) << pdf;
  }
}

// A print job killed while its PDF was written left a hidden
// ".ZOLT Print.pdf.tmp-XXXXXX" of its bytes in library 0, which nothing
// removed unless a printout of that name came a minute later. Killed at
// the moments of the writing (its data flushed to the disk, its naming),
// it leaves nothing, and the next session's printout takes the first name.
TEST(ZoltTerm, AHardCopyKilledWhileWrittenLeavesNothingInLibraryZero) {
  for (const long call : {SYS_fsync, SYS_linkat}) {
    SCOPED_TRACE("killed at call " + std::to_string(call));
    zolt::test::TempDir docs;
#ifdef O_TMPFILE
    const int unnamed = ::open(docs.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
    const int unnamed = -1;
#endif
    if (unnamed < 0) GTEST_SKIP() << "the file system has no unnamed files";
    ::close(unnamed);
    Term::Options o;
    o.env = {{"XDG_DOCUMENTS_DIR", docs.path()}};
    o.in_child = [call] {
      if (!zolt::test::kill_at_call(call)) _exit(125);
    };
    {
      Term t(o);
      t.type("⎕HC 1 ⋄ ⍳1000 ⋄ ⎕HC 0\n)OFF\n");
      EXPECT_EQ(t.finish(), -1) << t.output;
      EXPECT_EQ(t.end_signal(), SIGSYS) << t.output;
      EXPECT_EQ(t.output.find("printed to"), std::string::npos) << t.output;
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(docs.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
    o.in_child = {};
    Term t(o);
    t.type("⎕HC 1 ⋄ ⍳1000 ⋄ ⎕HC 0\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find("printed to " + docs.file("ZOLT Print.pdf") + "\n"), std::string::npos) << t.output;
  }
}

// An Image or a RichEdit saved over a symbolic link writes the file the
// link names and keeps the link, as )SAVE and ⎕NTIE write through it (the
// save replaced the link with a file and left the linked file as it was).
TEST(ZoltTerm, ASaveOverALinkWritesTheFileItNamesAndKeepsTheLink) {
  zolt::test::TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory(dir.file("links"));
  std::ofstream(dir.file("real/picture.png")) << "old";
  std::ofstream(dir.file("real/notes.txt")) << "old";
  std::filesystem::create_symlink(dir.file("real/picture.png"), dir.file("links/picture.png"));
  std::filesystem::create_symlink("../real/notes.txt", dir.file("links/notes.txt"));
  Term t;
  t.type("'I' ⎕WI 'New' 'Image'\n'I' ⎕WI 'bitmap' (2 3⍴255)\n'I' ⎕WI 'save' '" + dir.file("links/picture.png") +
         "'\n'F' ⎕WI 'New' 'Form'\n'F.R' ⎕WI 'New' 'RichEdit' ('text' 'new text')\n'F.R' ⎕WI 'save' '" +
         dir.file("links/notes.txt") + "'\n)OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_EQ(t.output.find("ERROR"), std::string::npos) << t.output;
  for (const char* link : {"links/picture.png", "links/notes.txt"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
  }
  auto contents = [&](const char* name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(contents("real/picture.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(contents("real/notes.txt"), "new text");
}

TEST(ZoltTerm, AWorkspaceSizeTooLargeOrNoNumberIsRefused) {
  // Each ends at once with status 1 and a message naming the limits; none
  // is cut down to a size that would start (or crash at the first line).
  const std::string too_large = "Invalid WS size (more than 2097152 KB). Program aborted\n";
  const std::string no_number = "Invalid WS size (not a number of KB from 200 to 2097152). Program aborted\n";
  const struct {
    const char* size;
    const std::string& said;
  } cases[] = {{"2097153", too_large}, {"3000000", too_large}, {"99999999999", too_large},
               {"4096x", no_number},   {"big", no_number},     {"", no_number}};
  for (const auto& c : cases) {
    Term t({"-wssize", c.size}, "", true);
    EXPECT_EQ(t.finish(), 1) << c.size;
    EXPECT_EQ(t.output, c.said) << c.size;
  }
  // The server refuses the same sizes, before it listens.
  {
    Term s({"-wssize", "3000000", "-port", "0"}, "", true, ZOLT_SERVER);
    EXPECT_EQ(s.finish(), 1);
    EXPECT_EQ(s.output, too_large);
  }
  zolt::test::TempDir cfg;
  std::filesystem::create_directory(cfg.file("zolt"));
  for (const auto& c : cases) {
    std::ofstream(cfg.file("zolt/ZOLT Preferences")) << "*wssize: " << c.size << "\n";
    Term t({}, cfg.path(), true);
    EXPECT_EQ(t.finish(), 1) << c.size;
    EXPECT_EQ(t.output, c.said) << c.size;
  }
}

// A file-size limit (ulimit -f) ended the session by SIGXFSZ part way
// through a )SAVE, nothing saved and the session's work lost. Each program
// ignores the signal: the write fails ("File too large"), the session says
// so with the file's full path and goes on, and every file it wrote to is
// as it was: the workspace, the transfer file, a native file appended to
// or grown (no part kept) and a component file; nothing else is left in
// the folder. The terminal session and the environment off screen (its
// session read back from its window); the server, which writes for its
// clients, ignores it too.
TEST(ZoltTerm, AFileSizeLimitFailsTheWriteTheSessionGoesOnAndTheFilesStay) {
  zolt::test::TempDir dir;
  const std::string ws = dir.file("BIG"), tf = dir.file("T.atf"), nf = dir.file("N"), cf = dir.file("C");
  {
    Term t;
    t.type(")WSID " + ws + "\nX←1\n)SAVE\n)OUT " + tf + "\n'" + nf + "' ⎕NCREATE 1\n'abc' ⎕NAPPEND 1\n'" + cf +
           "' ⎕FCREATE 2\n'first' ⎕FAPPEND 2\n)OFF\n");
    ASSERT_EQ(t.finish(), 0) << t.output;
  }
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::string> files = {ws, tf, nf, cf};
  std::vector<std::string> before;
  for (const std::string& f : files) before.push_back(bytes(f));
  ASSERT_FALSE(before[0].empty());
  ASSERT_FALSE(before[1].empty());
  // Every write below would take the files past the limit.
  const rlim_t limit = std::max<rlim_t>(before[0].size(), 4096) * 2;
  const std::string script = dir.file("limit.apl");
  std::ofstream(script) << ")LOAD " << ws << "\nX←1000000⍴○1\n)SAVE\n)OUT " << tf << "\n'" << nf
                        << "' ⎕NTIE 1\nX ⎕NAPPEND 1\n4000000 ⎕NRESIZE 1\n⎕NSIZE 1\n'" << cf << "' ⎕FTIE 2\nX ⎕FAPPEND 2\n2↑⎕FSIZE 2\n⎕FREAD 2 1\n⍴X\n";
  const std::string shown[] = {
      "      )SAVE\n" + ws + "\nIO ERROR> File too large\n",
      "      )OUT " + tf + "\n" + tf + "\nIO ERROR> File too large\n",
      "      X ⎕NAPPEND 1\n" + nf + ": File too large\nFILE I/O ERROR\n",
      "      4000000 ⎕NRESIZE 1\n" + nf + ": File too large\nFILE I/O ERROR\n",
      "      ⎕NSIZE 1\n3\n",
      "      X ⎕FAPPEND 2\n" + cf + ": File too large\nFILE I/O ERROR\n",
      "      2↑⎕FSIZE 2\n1 2\n      ⎕FREAD 2 1\nfirst\n",
      "      ⍴X\n1000000\n",
  };
  for (const char* program : {ZOLT_TERM, ZOLT_APP}) {
    const bool term = std::string(program) == ZOLT_TERM;
    SCOPED_TRACE(program);
    Term::Options o;
    o.program = program;
    o.args = term ? std::vector<std::string>{script} : std::vector<std::string>{"-offscreen", script};
    o.file_limit = limit;
    o.env = {{"ZOLT_TEST_DUMP", dir.file("dump.txt")}};
    Term t(o);
    EXPECT_EQ(t.finish(), 0) << t.output;
    EXPECT_EQ(t.end_signal(), 0);
    const std::string session = term ? t.output : bytes(dir.file("dump.txt"));
    size_t at = 0;
    for (const std::string& s : shown) {
      const size_t found = session.find(s, at);
      ASSERT_NE(found, std::string::npos) << s << "\n---\n" << session;
      at = found + s.size();
    }
    // The component file holds what it held (read back above; its tie
    // stamps times in it), the others are as they were byte for byte.
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i] == cf || bytes(files[i]) == before[i]) << files[i];
    std::filesystem::remove(dir.file("dump.txt"));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIG", "C", "N", "T.atf", "limit.apl"}));
  }
  // The server, once it listens.
  Term::Options o;
  o.program = ZOLT_SERVER;
  o.args = {"-port", "0"};
  o.with_stderr = true;
  Term server(o);
  ASSERT_TRUE(server.wait_for("listening on ")) << server.output;
  std::ifstream status("/proc/" + std::to_string(server.pid()) + "/status");
  std::string line;
  uint64_t ignored = 0;
  while (std::getline(status, line))
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_NE(ignored & (uint64_t(1) << (SIGXFSZ - 1)), 0u) << std::hex << ignored;
}

// A )SAVE over a workspace the user made read-only (0444), and a )OUT over
// a read-only transfer file, replaced the file (root may write anything).
// Each is refused with the file's full path and "Permission denied", the
// file as it was, and the session goes on.
TEST(ZoltTerm, AFileMadeReadOnlyIsNotSavedOver) {
  zolt::test::TempDir dir;
  const std::string ws = dir.file("RO"), tf = dir.file("T.atf");
  {
    Term t;
    t.type(")WSID " + ws + "\nX←1\n)SAVE\n)OUT " + tf + "\n)OFF\n");
    ASSERT_EQ(t.finish(), 0) << t.output;
  }
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string ws_before = bytes(ws), tf_before = bytes(tf);
  ASSERT_EQ(::chmod(ws.c_str(), 0444), 0);
  ASSERT_EQ(::chmod((tf).c_str(), 0444), 0);
  Term t;
  t.type(")LOAD " + ws + "\nX←2\n)SAVE\n)OUT " + tf + "\nX\n)OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  EXPECT_NE(t.output.find("      )SAVE\n" + ws + "\nIO ERROR> Permission denied\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("      )OUT " + tf + "\n" + tf + "\nIO ERROR> Permission denied\n      X\n2\n"),
            std::string::npos)
      << t.output;
  EXPECT_EQ(bytes(ws), ws_before);
  EXPECT_EQ(bytes(tf), tf_before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"RO", "T.atf"}));
}

TEST(ZoltTerm, ABadOptionEndsWithTheUsage) {
  const std::string usage =
      "Usage:  " ZOLT_TERM " [-options ...]\r\n\nwhere options include:\n\r\n"
      "    -id ID                   APL account number (Quad-AI)\r\n";
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"-bogus"}, {"-wssize"}, {"a", "b"}}) {
    Term t(args, "", true);
    EXPECT_EQ(t.finish(), 1) << args[0];
    EXPECT_EQ(t.output.substr(0, usage.size()), usage);
    EXPECT_TRUE(t.output.ends_with("    -xrm RESOURCE_STRING     Resource specification\r\n"
                                   "    -keyboard                Show the APL keyboard (Alt with a key) and end\r\n\r\n"));
  }
  Term app({"-kb"}, "", true, ZOLT_APP);
  EXPECT_EQ(app.finish(), 1);
  EXPECT_EQ(app.output.substr(0, 8), "Usage:  ");
  // Good options: the environment runs off screen through an empty input
  // file, which ends its session at once.
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("zolt_app_options_" + std::to_string(getpid()) + ".apl");
  std::ofstream(empty).close();
  Term ok({"-offscreen", "-wssize", "4096", "-kb", "apl", empty.string()}, "", true, ZOLT_APP);
  EXPECT_EQ(ok.finish(), 0);
  std::filesystem::remove(empty);
}

TEST(ZoltTerm, HelpPrintsTheUsageAndEndsWell) {
  // On the standard output, with status 0, for both programs.
  for (const char* program : {ZOLT_TERM, ZOLT_APP}) {
    Term t(std::vector<std::string>{"--help"}, "", false, program);
    EXPECT_EQ(t.finish(), 0) << program;
    EXPECT_EQ(t.output.rfind("Usage:  ", 0), 0u) << t.output;
    EXPECT_NE(t.output.find("-wssize SIZE"), std::string::npos) << t.output;
    EXPECT_EQ(t.output.find("CLEAR WS"), std::string::npos) << t.output;
  }
}

TEST(ZoltTerm, KeyboardOptionPrintsTheChart) {
  Term t(std::vector<std::string>{"-keyboard"});
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, zolt::keyboard_chart(zolt::default_apl_kb_table()));
  // Each row of keys shows Shift and Alt+Shift above, plain and Alt below.
  EXPECT_NE(t.output.find("│Q  │W  │E ⍷│R  │"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("│q ?│w ⍵│e ∊│r ⍴│"), std::string::npos) << t.output;
  // The README shows the same chart.
  std::ifstream in(ZOLT_SOURCE_DIR "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::istringstream lines(t.output);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    if (!line.empty()) {
      EXPECT_NE(readme.str().find("\n    " + line + "\n"), std::string::npos) << line;
    }
  }
}

TEST(Banner, SizeLineInKbOrMbWithTheProjectVersion) {
  // The version is the one CMakeLists.txt gives the project.
  EXPECT_EQ(kVersion, ZOLT_PROJECT_VERSION);
  EXPECT_NE(kVersion, "0.0.0");
  const std::string v = ", Version = " + kVersion + " ";
  EXPECT_EQ(zolt::banner_size_line(1023), "WS Size = 1023KB" + v);
  EXPECT_EQ(zolt::banner_size_line(1024), "WS Size = 1.0MB" + v);
  EXPECT_EQ(zolt::banner_size_line(20480), "WS Size = 20.0MB" + v);
  EXPECT_EQ(zolt::banner_size_line(102399), "WS Size = 100.0MB" + v);
  EXPECT_EQ(zolt::banner_size_line(102400), "WS Size = 100MB" + v);
  EXPECT_EQ(zolt::session_banner(20480), kBanner);
}

// Library 0 in a folder of the test's own, for the sessions it starts.
class Library0 {
 public:
  Library0() {
    if (const char* d = getenv("XDG_DOCUMENTS_DIR")) old_ = d, had_ = true;
    setenv("XDG_DOCUMENTS_DIR", dir.path().c_str(), 1);
  }
  ~Library0() {
    if (had_)
      setenv("XDG_DOCUMENTS_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_DOCUMENTS_DIR");
  }
  zolt::test::TempDir dir;

 private:
  std::string old_;
  bool had_ = false;
};

TEST(ZoltTerm, AWorkspaceSavedInOneSessionLoadsInTheNext) {
  Library0 lib;
  {
    Term t;
    t.type("∇Z←TWICE X\nZ←2×X\n∇\nV←'saved' (⍳3)\n⎕LX←'''ready'''\n)WSID PASS\n)SAVE\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find(" PASS\n"), std::string::npos) << t.output;
  }
  Term t;
  t.type(")LOAD PASS\nTWICE 21\nV\n)WSID\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_NE(t.output.find("SAVED  "), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("\nready\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("\n42\n"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("saved  1 2 3"), std::string::npos) << t.output;
  EXPECT_NE(t.output.find("\nPASS\n"), std::string::npos) << t.output;
}

// -loadws loads a workspace at the first input request, as if )SLOAD had
// been typed; a workspace that is not there ends the program with its
// message (the name, long as it may be, cut to the message's buffer).
TEST(ZoltTerm, TheLoadwsOptionLoadsAWorkspaceAtTheStart) {
  Library0 lib;
  {
    Term t;
    t.type("V←'from the start'\n)WSID FIRST\n)SAVE\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
  }
  {
    Term t(std::vector<std::string>{"-loadws", "FIRST"});
    t.type("V\n)WSID\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find("\nfrom the start\n"), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("\nFIRST\n"), std::string::npos) << t.output;
  }
  for (const std::string& name : {std::string("MISSING"), std::string(400, 'L')}) {
    Term t(std::vector<std::string>{"-loadws", name}, "", true);
    t.type("1+1\n)OFF\n");
    EXPECT_EQ(t.finish(), 1);
    const std::string message = ("Cannot load " + name + " - not a valid workspace file").substr(0, 255);
    EXPECT_NE(t.output.find(message + "\n"), std::string::npos) << t.output;
    EXPECT_EQ(t.output.find(message + "L"), std::string::npos);
    EXPECT_EQ(t.output.find("\n2\n"), std::string::npos) << t.output;
  }
}

// Only a regular file is an input file or a workspace to load at the start:
// a FIFO held the start in its open and /dev/zero was read without end.
// Each is refused at once with its reason (the child's output is read
// within a minute, so that a wait fails the test instead of holding it).
TEST(ZoltTerm, AnInputFileOrStartingWorkspaceThatIsNotARegularFileIsRefused) {
  Library0 lib;
  const std::string fifo = lib.dir.file("PIPE.aws"), socket = lib.dir.file("SOCK.aws");
  ASSERT_TRUE(zolt::test::make_fifo(fifo));
  ASSERT_TRUE(zolt::test::make_socket_file(socket));
  for (const std::string& path : {fifo, socket, std::string("/dev/zero")}) {
    {
      Term t(std::vector<std::string>{path}, "", true);
      EXPECT_EQ(t.finish(), 2) << path;
      EXPECT_NE(t.output.find("cannot open " + path + ": Not a regular file\n"), std::string::npos) << t.output;
    }
    {
      Term t(std::vector<std::string>{"-loadws", path}, "", true);
      t.type("1+1\n)OFF\n");
      EXPECT_EQ(t.finish(), 1) << path;
      EXPECT_NE(t.output.find("Cannot load " + path + " - not a valid workspace file\n"), std::string::npos)
          << t.output;
      EXPECT_EQ(t.output.find("\n2\n"), std::string::npos) << t.output;
    }
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(socket);
  EXPECT_TRUE(std::filesystem::is_empty(lib.dir.path()));
}

// No tie, read or write of a file waits: ⎕NTIE of a FIFO with no other end
// (which held the session in its open for good), ⎕NREAD, ⎕FTIE and ⎕FSTIE
// of a FIFO whose writer never writes (standing in for /proc/kmsg as root
// with its messages drained, whose read held ⎕FTIE for good and ignored the
// interrupt) each answer at once, with FILE I/O ERROR or what is waiting,
// and the session goes on. The output is read within a minute, so that a wait fails the test.
TEST(ZoltTerm, ATieOrReadThatWouldWaitAnswersAtOnce) {
  zolt::test::TempDir dir;
  const std::string lone = dir.file("LONE"), quiet = dir.file("QUIET");
  ASSERT_TRUE(zolt::test::make_fifo(lone));
  ASSERT_TRUE(zolt::test::make_fifo(quiet));
  const int writer = ::open(quiet.c_str(), O_RDWR | O_CLOEXEC);  // never writes
  ASSERT_GE(writer, 0);
  Term t;
  t.type("'" + lone + "' ⎕NTIE 1 1\n'" + lone + "' ⎕NTIE 1 0\n'" + quiet + "' ⎕NTIE 2 0\n⎕NREAD 2\n'" + quiet +
         "' ⎕FTIE 3\n'" + quiet + "' ⎕FSTIE 3\n'" + quiet + "' ⎕NTIE 4 1\n'data' ⎕NAPPEND 4\n⎕NREAD 2\n"
         "⎕NREAD 2\n⎕NNUMS,⎕FNUMS\n)OFF\n");
  EXPECT_EQ(t.finish(), 0) << t.output;
  // A FIFO is read where it stands (it sought a position and failed,
  // "Illegal seek", even with data waiting): nothing waits, an empty
  // result; what is appended is read back.
  const std::string expected[] = {
      lone + ": No such device or address\nFILE I/O ERROR\n",
      "      '" + lone + "' ⎕NTIE 1 0\n      '" + quiet + "' ⎕NTIE 2 0\n      ⎕NREAD 2\n\n",
      quiet + ": Not a regular file\nFILE I/O ERROR\n      '" + quiet + "' ⎕FTIE 3\n",
      quiet + ": Not a regular file\nFILE I/O ERROR\n      '" + quiet + "' ⎕FSTIE 3\n",
      "      '" + quiet + "' ⎕NTIE 4 1\n      'data' ⎕NAPPEND 4\n      ⎕NREAD 2\ndata\n      ⎕NREAD 2\n\n",
      "      ⎕NNUMS,⎕FNUMS\n1 2 4\n      )OFF\n",
  };
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = t.output.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n---\n" << t.output;
    at = found + e.size();
  }
  ::close(writer);
}

TEST(ZoltTerm, ASessionKilledWhileSavingLeavesTheLastSavedWorkspace) {
  Library0 lib;
  {
    Term t;
    t.type("V←⍳1000\n)WSID KILLED\n)SAVE\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
  }
  std::srand(unsigned(getpid()));
  for (int round = 0; round < 6; round++) {
    {
      // Saves of a large workspace over and over, killed at some moment.
      Term t;
      std::string lines = ")LOAD KILLED\nV←V+1\nBIG←300000⍴V\n";
      for (int i = 0; i < 40; i++) lines += ")SAVE\n";
      t.type(lines);
      ASSERT_TRUE(t.wait_for("SAVED  "));
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + std::rand() % 150));
    }  // killed here
    Term t;
    t.type(")LOAD KILLED\n⍴V\n)OFF\n");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_NE(t.output.find("SAVED  "), std::string::npos) << t.output;
    EXPECT_NE(t.output.find("\n1000\n"), std::string::npos) << t.output;
  }
  // What a killed save leaves is no workspace: )LIB lists the one saved.
  Term t;
  t.type(")LIB\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_NE(t.output.find("      )LIB\nKILLED\n"), std::string::npos) << t.output;
}

}  // namespace
