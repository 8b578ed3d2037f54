// Printing: the printer lock between tasks and processes, the session hard
// copy (⎕HC's modes and answers, the pen on its pages), and the printout of
// listings and windows (layout, tab stops, pages with header and footer,
// rendered from the PDF by pdftoppm).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forms/message_box.h"
#include "host/host_text.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "interp/sysfn/unicode_table.h"
#include "ide/asking_app.h"
#include "ide/editor/tools.h"
#include "ide/editor/window.h"
#include "ide/printing/hard_copy.h"
#include "ide/printing/listing.h"
#include "ide/printing/output.h"
#include "ide/printing/printer_lock.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "platform/drawing.h"
#include "platform/offscreen_host.h"
#include "platform/port.h"
#include "platform/print_spec.h"
#include "platform/text.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

// --- The lock -------------------------------------------------------------------------------

// Each test has a lock file of its own, so that no other run interferes.
struct OwnLock {
  test::TempDir dir;
  OwnLock() { set_printer_lock_path(dir.file("printer.lock")); }
  ~OwnLock() {
    unlock_printer();
    set_printer_lock_path("");
  }
};

TEST(PrinterLock, OneHolderAtATimeAndTheScopeReleasesIt) {
  OwnLock own;
  EXPECT_EQ(is_printer_busy(), 0);
  int task = 0;
  {
    StPrinterLock lock(&task);
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(is_printer_busy(), 1);
    EXPECT_EQ(printer_lock_owner(), &task);
    EXPECT_EQ(lock_printer(), 0);
    StPrinterLock second;
    EXPECT_FALSE(second.held());
  }
  EXPECT_EQ(is_printer_busy(), 0);
  // An exception leaving the scope releases it too.
  try {
    StPrinterLock lock;
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(lock_printer(), 1);
  unlock_printer();
  EXPECT_EQ(initialise_printer_lock(), 1);
}

TEST(PrinterLock, AnotherProcessSeesItHeld) {
  OwnLock own;
  // The parent takes the lock after the fork; the child finds it busy while
  // the parent holds it, and takes it once the parent has let go.
  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 'x';
    if (::read(to_child[0], &c, 1) != 1) ::_exit(9);
    const bool busy = is_printer_busy() == 1 && lock_printer() == 0;
    if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) ::_exit(9);
    const bool took = lock_printer() == 1;
    ::_exit(busy && took ? 0 : 1);
  }
  ASSERT_EQ(lock_printer(), 1);
  ASSERT_EQ(::write(to_child[1], "x", 1), 1);
  char c;
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  unlock_printer();
  ASSERT_EQ(::write(to_child[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

// --- The pen of the hard copy ----------------------------------------------------------------

struct Drawn {
  int x, y;
  size_t length;
};

struct FakeSurface : HardCopySurface {
  std::vector<Drawn> runs;
  int pages = 0;
  void DrawRun(int x, int y, const Text& run, uint32_t) override { runs.push_back({x, y, run.size()}); }
  int RunWidth(const Text& run) override { return int(run.size()) * 6; }
  int LetterWidth() override { return 6; }
  int LineHeight() override { return 10; }
  void NewPage() override { ++pages; }
};

Text text_of(const std::string& s) { return Text(s.begin(), s.end()); }

TEST(HardCopyPen, LongLinesGoInRunsOf510OnOneLine) {
  FakeSurface s;
  HardCopyPlace place{5, 7, 0, 0, 1000};
  HardCopyWriter w(s, place);
  const Text line(1200, 'A');
  w.Write(line.c_str(), 0);
  ASSERT_EQ(s.runs.size(), 3u);
  EXPECT_EQ(s.runs[0].length, 510u);
  EXPECT_EQ(s.runs[1].length, 510u);
  EXPECT_EQ(s.runs[2].length, 180u);
  EXPECT_EQ(s.runs[0].x, 5);
  EXPECT_EQ(s.runs[1].x, 5 + 510 * 6);
  EXPECT_EQ(s.runs[2].x, 5 + 1020 * 6);
  for (const Drawn& d : s.runs) EXPECT_EQ(d.y, 7);
}

TEST(HardCopyPen, LineEndsBackspacesAndPages) {
  struct Case {
    std::string text;
    int x, y;
  };
  // Positions after each text (runs of 6 points a character, lines of 10).
  const Case cases[] = {
      {"AB\r\nC", 6, 10},   // CR LF: one line down, back to the margin
      {"AB\rC", 6, 10},     // a lone CR also moves down
      {"AB\nC", 18, 10},    // a lone LF moves down only
      {"\bA", 6, 0},        // a backspace at the margin stays there
      {"AB\b\bC\b", 0, 0},  // backspaces step back by one M each
      {"A\fB", 6, 0},       // a form feed starts a new page
  };
  for (const Case& c : cases) {
    FakeSurface s;
    HardCopyWriter w(s, HardCopyPlace{0, 0, 0, 0, 1000});
    const Text t = text_of(c.text);
    w.Write(t.c_str(), 0);
    EXPECT_EQ(w.X(), c.x) << c.text;
    EXPECT_EQ(w.Y(), c.y) << c.text;
  }
  // A page holds lines while the next one fits: with a height of 35 and
  // lines of 10, the fourth line end starts a new page.
  FakeSurface s;
  HardCopyWriter w(s, HardCopyPlace{0, 0, 0, 0, 35});
  const Text t = text_of("1\n2\n3\n4");
  w.Write(t.c_str(), 0);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(w.Y(), 0);
}

TEST(HardCopyPlace, MarginsInPointsAndNeverOutsideThePrintableArea) {
  EXPECT_EQ(margin_thousandths(2540), 1000);
  EXPECT_EQ(margin_points(2540), 72);
  EXPECT_EQ(margin_thousandths(1000), 394);
  EXPECT_EQ(margin_points(1000), 28);
  EXPECT_EQ(margin_points(0), 0);
  // Paper around a page with borders of 18 points.
  const Rect paper{-18, -18, 824, 577}, page{0, 0, 806, 559};
  HardCopyPlace p = hard_copy_place(2540, 2540, 2540, 2540, paper, page);
  EXPECT_EQ(p.lMargin, 54);
  EXPECT_EQ(p.tMargin, 54);
  EXPECT_EQ(p.height, 842 - 144);
  // A margin below the border puts text at the printable edge.
  p = hard_copy_place(300, 0, 0, 0, paper, page);
  EXPECT_EQ(p.lMargin, 0);
  EXPECT_EQ(p.tMargin, 0);
  EXPECT_EQ(p.height, 842);
}

// --- ⎕HC in a task ---------------------------------------------------------------------------

// The hard copy with what reached the printer kept.
struct RecordingHardCopy : HardCopy {
  std::string printed;
  void WritePrinter(APLTask& task, const uint8_t* text) override {
    printed += utf8_from_internal(ITextView(text));
    HardCopy::WritePrinter(task, text);
  }
};

struct HardCopyTask : ::testing::Test {
  OwnLock own;
  test::TempDir docs;
  std::optional<test::ScopedEnv> docs_env;
  OffscreenHost host;
  RecordingHardCopy hardCopy;
  Prefs saved = prefs;
  HardCopyTask() {
    SetCurrentHost(&host);
    InstallHardCopy(&hardCopy);
    docs_env.emplace("XDG_DOCUMENTS_DIR", docs.path());
  }
  ~HardCopyTask() override {
    InstallHardCopy(nullptr);
    SetCurrentHost(nullptr);
    prefs = saved;
  }
  // The session's output of the lines (with `echo`, each after its prompt
  // as a terminal shows it).
  std::string Run(std::vector<std::string> lines, bool handOff = false, bool echo = false) {
    size_t next = 0;
    std::string out;
    TerminalSession::Options options;
    options.hand_off_halves = handOff;
    options.echo = echo;
    TerminalSession s(
        [&](std::string& line) {
          if (next == lines.size()) return TerminalSession::Read::End;
          line = lines[next++];
          return TerminalSession::Read::Line;
        },
        [&](std::string_view text) { out.append(text); }, options);
    s.run();
    return out;
  }
};

TEST_F(HardCopyTask, ModesWithinALineAndClosedByTheNextInputRequest) {
  const std::string out = Run({"⎕HC 99 ⋄ ⎕HC 1 ⋄ ⎕HC 99 ⋄ ⎕HC ¯1 ⋄ ⎕HC 99", "⎕HC 99"});
  // Where the copy went is said above the prompt that ended it.
  EXPECT_EQ(out, "CLEAR WS\n      0\n0\n1\n0\n¯1\nprinted to " + docs.file("ZOLT Print.pdf") + "\n      0\n      \n");
  ASSERT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(is_printer_busy(), 0);
  // No printer here: the job is a PDF file in library 0.
  EXPECT_EQ(host.printedJobs[0].destination.outputFile, docs.file("ZOLT Print.pdf"));
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print.pdf")));
}

TEST_F(HardCopyTask, JobsBeginAndEndOnTheMainThread) {
  // The task's halves handed to the calling thread, as an environment's.
  const std::string out = Run({"⎕HC 1 ⋄ 'HANDED'", "⎕HC 99"}, true);
  EXPECT_EQ(out, "CLEAR WS\n      0\nHANDED\nprinted to " + docs.file("ZOLT Print.pdf") + "\n      0\n      \n");
  EXPECT_EQ(host.printedJobs.size(), 1u);
  EXPECT_NE(hardCopy.printed.find("HANDED"), std::string::npos);
  EXPECT_EQ(is_printer_busy(), 0);
}

TEST_F(HardCopyTask, OneJobForRepeatedAndSwitchedStarts) {
  Run({"⎕HC 1 ⋄ ⎕HC 1 ⋄ 'SEEN'", "⎕HC 1 ⋄ 'ONE' ⋄ ⎕HC ¯1 ⋄ 'HIDDEN' ⋄ ⎕HC 1 ⋄ 'TWO'"});
  // Two lines, one job each; what ran under ¯1 was not copied.
  EXPECT_EQ(host.printedJobs.size(), 2u);
  EXPECT_NE(hardCopy.printed.find("SEEN"), std::string::npos);
  EXPECT_NE(hardCopy.printed.find("ONE"), std::string::npos);
  EXPECT_NE(hardCopy.printed.find("TWO"), std::string::npos);
  EXPECT_EQ(hardCopy.printed.find("HIDDEN"), std::string::npos);
  // The second job went to a name of its own.
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print 2.pdf")));
}

TEST_F(HardCopyTask, AnswersForBusyUnknownAndSilence) {
  // The lock held elsewhere: 7, and nothing opens.
  int other = 0;
  ASSERT_EQ(lock_printer(&other), 1);
  std::string out = Run({"⎕HC 1", "⎕HC ¯1", "⎕HC 99"});
  EXPECT_EQ(out, "CLEAR WS\n      7\n      7\n      0\n      \n");
  // Ending the task's printing leaves another's job alone.
  EXPECT_EQ(printer_lock_owner(), &other);
  unlock_printer();
  out = Run({"⎕HC 1000", "⎕HC ¯1000", "⎕HC 5", "⎕HC 0", "⎕HC 1 ⋄ ⎕HC 1000 ⋄ 'QUIET' ⋄ ⎕HC ¯1000 ⋄ 'LOUD'"});
  // ⎕HC 1000's own answer and QUIET are printed only.
  EXPECT_EQ(out, "CLEAR WS\n      6\n      0\n      1\n      0\n      0\n0\nLOUD\nprinted to " +
                     docs.file("ZOLT Print.pdf") + "\n      \n");
  EXPECT_NE(hardCopy.printed.find("QUIET"), std::string::npos);
  EXPECT_EQ(host.printedJobs.size(), 1u);
}

// A copy that cannot start, or cannot be written, answers as the Printer
// object does then: the line that says why, and FILE I/O ERROR's number
// (⎕HC answers a number, it raises nothing). A copy the prompt ends says
// why above the prompt.
TEST_F(HardCopyTask, ACopyThatFailsAnswers68AndTheLineBeforeSaysWhy) {
  host.printerAvailable = false;
  std::string out = Run({"⎕HC 1", "⎕HC 99"}, false, true);
  EXPECT_EQ(out, "CLEAR WS\n      ⎕HC 1\nthe print job could not start: no printer to print to\n68\n      ⎕HC 99\n0\n      \n");
  EXPECT_EQ(is_printer_busy(), 0);
  EXPECT_TRUE(host.printedJobs.empty());
  host.printerAvailable = true;
  // Library 0 lies under a plain file: no copy can be written there.
  std::ofstream(docs.file("plain")) << "not a folder";
  ::setenv("XDG_DOCUMENTS_DIR", docs.file("plain/docs").c_str(), 1);
  const std::string lost = "the printout could not be written: " + docs.file("plain/docs/ZOLT Print.pdf") +
                           " (Not a directory)";
  out = Run({"⎕HC 1 ⋄ 'LOST' ⋄ ⎕HC 0", "⎕HC 1 ⋄ 'LOST AT THE PROMPT'"});
  EXPECT_EQ(out, "CLEAR WS\n      0\nLOST\n" + lost + "\n68\n      0\nLOST AT THE PROMPT\n" + lost + "\n      \n");
  EXPECT_EQ(is_printer_busy(), 0);
  EXPECT_FALSE(std::filesystem::exists(docs.file("plain/docs")));
}

// Each copy says where it went, a file of its own in library 0; a copy
// the prompt ends after a ⍞ prompt on its line says so before the next
// prompt, so that the line read keeps its prompt.
TEST_F(HardCopyTask, EachCopySaysTheFileItWentTo) {
  const std::string out = Run({"⎕HC 1 ⋄ 'ONE' ⋄ ⎕HC 0", "⎕HC 1 ⋄ ⍞←'NAME: ' ⋄ X←⍞", "JO", "X"}, false, true);
  EXPECT_EQ(out, "CLEAR WS\n      ⎕HC 1 ⋄ 'ONE' ⋄ ⎕HC 0\n0\nONE\nprinted to " + docs.file("ZOLT Print.pdf") +
                     "\n0\n      ⎕HC 1 ⋄ ⍞←'NAME: ' ⋄ X←⍞\n0\nNAME: JO\nprinted to " + docs.file("ZOLT Print 2.pdf") +
                     "\n      X\n      JO\n      \n");
  ASSERT_EQ(host.printedJobs.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(docs.file("ZOLT Print 2.pdf")));
}

// What killed jobs and others left in library 0 is stepped past and left
// alone: a folder of the printout's name, an empty placeholder, and the
// ".part" file and folder of an older version's cut-short write (which
// failed every later copy of that name).
TEST_F(HardCopyTask, CopiesStepPastWhatKilledJobsLeft) {
  std::filesystem::create_directory(docs.file("ZOLT Print.pdf"));
  std::ofstream(docs.file("ZOLT Print 2.pdf")).flush();
  std::ofstream(docs.file("ZOLT Print 3.pdf.part")) << "cut short";
  std::filesystem::create_directory(docs.file("ZOLT Print 4.pdf.part"));
  const std::string out = Run({"⎕HC 1 ⋄ 'ONE' ⋄ ⎕HC 0", "⎕HC 1 ⋄ 'TWO'"});
  EXPECT_EQ(out, "CLEAR WS\n      0\nONE\nprinted to " + docs.file("ZOLT Print 3.pdf") + "\n0\n      0\nTWO\nprinted to " +
                     docs.file("ZOLT Print 4.pdf") + "\n      \n");
  ASSERT_EQ(host.printedJobs.size(), 2u);
  EXPECT_EQ(host.printedJobs[1].destination.outputFile, docs.file("ZOLT Print 4.pdf"));
  EXPECT_TRUE(std::filesystem::is_directory(docs.file("ZOLT Print.pdf")));
  EXPECT_EQ(std::filesystem::file_size(docs.file("ZOLT Print 2.pdf")), 0u);
  EXPECT_EQ(std::filesystem::file_size(docs.file("ZOLT Print 3.pdf.part")), 9u);
  EXPECT_TRUE(std::filesystem::is_directory(docs.file("ZOLT Print 4.pdf.part")));
  EXPECT_GT(std::filesystem::file_size(docs.file("ZOLT Print 4.pdf")), 0u);
}

TEST(HardCopyColour, ComesFromThePrintingTask) {
  Prefs saved = prefs;
  prefs.session_apl_output_color = 0x111111;
  {
    APLTaskLocal first, printing;
    SessionWindow firstWindow, printingWindow;
    first.shell->session = &firstWindow;
    printing.shell->session = &printingWindow;
    firstWindow.output_colour = 0x0000FF;
    printingWindow.output_colour = 0x00FF00;
    ASSERT_EQ(APLTask::sFirstTask, &first);
    EXPECT_EQ(HardCopy::Colour(printing), 0x00FF00u);
    printing.shell->session = nullptr;
    EXPECT_EQ(HardCopy::Colour(printing), 0x111111u);
    first.shell->session = nullptr;
  }
  prefs = saved;
}

// --- Layout of the printout ---------------------------------------------------------------

TEST(Printout, TabStopsForNumberedLines) {
  EXPECT_EQ(PrintTabStop(10, true), 4);
  EXPECT_EQ(PrintTabStop(100, true), 5);
  EXPECT_EQ(PrintTabStop(1, true), 4);
  EXPECT_EQ(PrintTabStop(101, true), 6);
  EXPECT_EQ(PrintTabStop(100, false), 8);
}

TEST(Printout, BandsHeaderFooterAndBody) {
  const Rect paper{0, 0, 842, 595}, page{18, 18, 824, 577};
  // Line height 12: bands of 20, the body 24 below the header's top and
  // ending 24 above the footer's bottom, whole lines only.
  PrintoutLayout l = ComputePrintoutLayout(12, true, true, paper, page, 72, 72, 72, 72);
  EXPECT_EQ(l.band, 20);
  EXPECT_EQ(l.header, (Rect{72, 72, 92, 523}));
  EXPECT_EQ(l.footer, (Rect{750, 72, 770, 523}));
  EXPECT_EQ(l.body.top, 96);
  EXPECT_EQ(l.body.bottom - l.body.top, 12 * ((746 - 96) / 12));
  // Line height 24: bands of 24, 48 at each end.
  l = ComputePrintoutLayout(24, true, true, paper, page, 72, 72, 72, 72);
  EXPECT_EQ(l.band, 24);
  EXPECT_EQ(l.header.bottom - l.header.top, 24);
  EXPECT_EQ(l.body.top, 120);
  EXPECT_EQ(l.body.bottom - l.body.top, 24 * ((722 - 120) / 24));
  // Margins of 0 are raised to the printable edges.
  l = ComputePrintoutLayout(12, false, false, paper, page, 0, 0, 0, 0);
  EXPECT_EQ(l.body.left, 18);
  EXPECT_EQ(l.body.top, 18);
  EXPECT_EQ(l.body.right, 577);
  EXPECT_LE(l.body.bottom, 824);
}

TEST(Printout, TabsWrapAndCut) {
  auto line = [](const std::string& s) { return PrintLine{s, std::vector<uint32_t>(s.size(), 0)}; };
  std::vector<PrintPage> pages =
      PaginateLines({line("[1]\tA"), line("0123456789ABCDEF"), line("x")}, 10, 2, 4, 4, true);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].lines[0].text, "[1] A");
  EXPECT_EQ(pages[0].lines[1].text, "0123456789");
  EXPECT_EQ(pages[1].lines[0].text, "    ABCDEF");
  EXPECT_EQ(pages[1].lines[1].text, "x");
  pages = PaginateLines({line("0123456789ABCDEF")}, 10, 5, 8, 0, false);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].lines[0].text, "0123456789");
  EXPECT_EQ(FooterText(2), "Page 2");
}

// --- Printed listings, read back from the PDF --------------------------------------------------

namespace listing {

// A grey image read from pdftoppm's output.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && pixels[size_t(y) * size_t(width) + size_t(x)] < 128;
  }
};

std::optional<Grey> read_pgm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  Grey g;
  int max = 0;
  if (!(f >> magic >> g.width >> g.height >> max) || magic != "P5" || max != 255) return std::nullopt;
  f.get();
  g.pixels.resize(size_t(g.width) * size_t(g.height));
  if (!f.read(reinterpret_cast<char*>(g.pixels.data()), std::streamsize(g.pixels.size()))) return std::nullopt;
  return g;
}

// The pages of a PDF at 72 dots an inch (one pixel a point).
std::vector<Grey> render(const std::vector<uint8_t>& pdf, const std::string& folder) {
  const std::string file = folder + "/job.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
  }
  const std::string command = "pdftoppm -r 72 -gray '" + file + "' '" + folder + "/page'";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<Grey> pages;
  for (int n = 1;; ++n) {
    std::optional<Grey> g;
    for (const char* format : {"%s/page-%d.pgm", "%s/page-%02d.pgm", "%s/page-%03d.pgm"}) {
      char name[512];
      std::snprintf(name, sizeof name, format, folder.c_str(), n);
      if ((g = read_pgm(name))) break;
    }
    if (!g) break;
    pages.push_back(std::move(*g));
  }
  return pages;
}

// The text of one page of the PDF written by render (pdftotext).
std::string page_text(const std::string& folder, int page) {
  const std::string out = folder + "/page.txt";
  const std::string command = "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              folder + "/job.pdf' '" + out + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream f(out);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The dark pixels of a box, from the top-left of their own bounds.
using Mask = std::vector<std::pair<int, int>>;

Mask mask_of(const std::function<bool(int, int)>& dark, const Rect& box) {
  Mask m;
  int left = INT32_MAX, top = INT32_MAX;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (dark(x, y)) {
        m.push_back({x, y});
        left = std::min(left, x);
        top = std::min(top, y);
      }
  for (auto& p : m) p = {p.first - left, p.second - top};
  std::sort(m.begin(), m.end());
  return m;
}

// How much of two masks coincides (0 to 1): the share of each one's pixels
// with a pixel of the other at most one step away (glyphs may sit a
// fraction of a point apart), the smaller of the two.
double likeness(const Mask& a, const Mask& b) {
  if (a.empty() || b.empty()) return 0;
  auto near = [](const Mask& from, const Mask& to) {
    size_t n = 0;
    for (const auto& p : from) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx)
          found = std::binary_search(to.begin(), to.end(), std::make_pair(p.first + dx, p.second + dy));
      n += found;
    }
    return double(n) / double(from.size());
  };
  return std::min(near(a, b), near(b, a));
}

// The share of pixels two masks have exactly in common.
double overlap(const Mask& a, const Mask& b) {
  Mask both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return a.empty() || b.empty() ? 0 : double(both.size()) / double(std::max(a.size(), b.size()));
}

// A text as the printout draws it: the system font at 10 points, black.
Mask text_mask(const std::string& text) {
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 32, Rect{0, 0, 40, 400}), noErr);
  GrafPtr saved = CurrentPort();
  SetPort(world);
  int16_t font = 0;
  GetFNum(kSystemFontName, &font);
  TextFont(font);
  TextSize(10);
  FontInfo info;
  GetFontInfo(&info);
  MoveTo(4, 4 + info.ascent);
  DrawText(text);
  const PixMap& pm = world->pixmap;
  Mask m = mask_of(
      [&](int x, int y) {
        const uint32_t p = pm.at(x, y);
        const int grey = (int((p >> 16) & 255) + int((p >> 8) & 255) + int(p & 255)) / 3;
        return grey < 128;
      },
      Rect{0, 0, 40, 400});
  SetPort(saved);
  DisposeGWorld(world);
  return m;
}

}  // namespace listing

using ListingApp = test::AskingApp;

struct Listing : ::testing::Test {
  OwnLock own;
  test::TempDir docs;
  std::optional<test::ScopedEnv> docs_env;
  OffscreenHost host;
  Prefs saved = prefs;
  Listing() {
    SetCurrentHost(&host);
    docs_env.emplace("XDG_DOCUMENTS_DIR", docs.path());
    prefs.print_margin_left = prefs.print_margin_right = prefs.print_margin_top = prefs.print_margin_bottom = 2540;
    prefs.print_header = prefs.print_footer = 1;
    prefs.print_syntax_color = 1;
    prefs.print_wrap_lines = 1;
    prefs.printer1 = "listing.pdf";
  }
  ~Listing() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  using Step = std::function<std::string(TAPLSessionWin&)>;
  void Run(std::vector<Step> steps) {
    size_t next = 0;
    TAPLSessionWin::sScript = [&](std::string& line) {
      APLShellRegistry* first = APLShellRegistry::First();
      if (next >= steps.size() || !first || !first->SessionWin) return false;
      line = steps[next++](*first->SessionWin);
      return true;
    };
    app.Run();
    EXPECT_EQ(next, steps.size()) << "the session ended early";
  }
  ListingApp app;
};

TEST_F(Listing, AFunctionOf120LinesPrintsOnTwoPagesWithHeaderNumbersAndFooter) {
  std::unique_ptr<TAPLPrinter> printer;
  Run({[](TAPLSessionWin&) { return std::string("⎕FX (⊂'R←LONG'),119⍴⊂'R←R+1'"); },
       [&](TAPLSessionWin& w) {
         printer.reset(TAPLPrinter::getInstance(&w));
         EXPECT_TRUE(printer->DoPrint(true, &w, 10, kListingHeader, kPageNumberFooter, true, true, true, 1000, 1000,
                                      1000, 1000));
         return std::string("⎕HC 99");
       }});
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->HeaderText, "Workspace Listing: CLEAR WS");
  // The listing: ∇ and the header, [1] to [119], the closing ∇.
  const std::vector<PrintLine> lines = printer->PaneLines();
  ASSERT_GE(lines.size(), 121u);
  const std::string del(1, char(fontout(convert_from_unicode(0x2207))));
  EXPECT_EQ(lines[0].text.substr(0, 3), "\t" + del + "R");
  EXPECT_EQ(lines[0].text.substr(4), "LONG");
  EXPECT_EQ(lines[1].text.substr(0, 4), "[1]\t");
  EXPECT_EQ(lines[119].text.substr(0, 6), "[119]\t");
  EXPECT_EQ(lines[120].text, "\t" + del);
  EXPECT_EQ(printer->TabStop, 6);
  ASSERT_GE(printer->Pages.size(), 2u);

  ASSERT_EQ(host.printedJobs.size(), 1u);
  const auto& job = host.printedJobs[0];
  EXPECT_EQ(job.pages, int(printer->Pages.size()));
  EXPECT_EQ(job.destination.outputFile.rfind(docs.path(), 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(job.destination.outputFile));
  const std::vector<listing::Grey> pages = listing::render(job.pdf, docs.path());
  ASSERT_EQ(pages.size(), printer->Pages.size());
  const PrintoutLayout& l = printer->Layout;
  auto region = [](const listing::Grey& g, const Rect& r) {
    return listing::mask_of([&](int x, int y) { return g.dark(x, y); }, r);
  };
  // The header on each page, "Page 2" in the second page's footer.
  const listing::Mask header = listing::text_mask("Workspace Listing: CLEAR WS");
  const listing::Mask page1 = listing::text_mask("Page 1"), page2 = listing::text_mask("Page 2");
  for (const listing::Grey& g : pages) EXPECT_GT(listing::likeness(region(g, l.header), header), 0.95);
  EXPECT_GT(listing::likeness(region(pages[1], l.footer), page2), 0.95);
  EXPECT_GT(listing::likeness(region(pages[0], l.footer), page1), 0.95);
  // Its digit is a 2, not a 1.
  EXPECT_LT(listing::overlap(region(pages[1], l.footer), page1), listing::overlap(region(pages[1], l.footer), page2));
  EXPECT_LT(listing::overlap(region(pages[0], l.footer), page2), listing::overlap(region(pages[0], l.footer), page1));
  // The text is text in the file: header, numbered lines and footer.
  const std::string second = listing::page_text(docs.path(), 2);
  EXPECT_NE(second.find("Workspace Listing: CLEAR WS"), std::string::npos) << second;
  EXPECT_NE(second.find("Page 2"), std::string::npos) << second;
  const std::string first_number = "[" + std::to_string(printer->Pages[0].lines.size()) + "]";
  EXPECT_NE(second.find(first_number), std::string::npos) << second;
  const std::string first = listing::page_text(docs.path(), 1);
  EXPECT_NE(first.find("∇R←LONG"), std::string::npos) << first;
  EXPECT_NE(first.find("[1]"), std::string::npos);
  // The body: every line of the page has ink, each in its own band.
  const int lh = printer->LineHeight;
  for (size_t p = 0; p < 2; ++p)
    for (size_t i = 0; i < std::min<size_t>(printer->Pages[p].lines.size(), 20); ++i) {
      const int top = l.body.top + int(i) * lh;
      const Rect band{int16_t(top), l.body.left, int16_t(top + lh), l.body.right};
      if (printer->Pages[p].lines[i].text.find_first_not_of(' ') == std::string::npos) continue;
      EXPECT_FALSE(region(pages[p], band).empty()) << "page " << p + 1 << " line " << i;
    }
}

TEST_F(Listing, PrintingTakesTheLockAndSaysWhenItIsInUse) {
  Run({[&](TAPLSessionWin& w) {
         EXPECT_EQ(lock_printer(), 1);
         EXPECT_TRUE(Tools().IsPrinterBusy());
         Tools().PrintWorkspace(w);
         unlock_printer();
         EXPECT_FALSE(Tools().IsPrinterBusy());
         Tools().PrintWindow(w);
         return std::string("⎕HC 99");
       }});
  ASSERT_FALSE(app.asked.empty());
  EXPECT_EQ(app.asked[0], "Cannot open printer - it is already in use");
  // The window printed once the lock was free, and the lock let go.
  EXPECT_EQ(host.printedJobs.size(), 1u);
  EXPECT_EQ(is_printer_busy(), 0);
}

TEST_F(Listing, ACancelledDialogPrintsNothingAndAJobThatCannotStartSaysSo) {
  Run({[&](TAPLSessionWin& w) {
    // A host with printers asks its print dialog: cancelled, nothing.
    host.hasPrinters = true;
    host.ScriptPrintDialog(std::nullopt);
    Tools().PrintWorkspace(w);
    EXPECT_EQ(host.printDialogs, 1);
    // No printer to be had: the failure is told.
    host.hasPrinters = false;
    host.printerAvailable = false;
    Tools().PrintWindow(w);
    host.printerAvailable = true;
    return std::string("⎕HC 99");
  }});
  EXPECT_TRUE(host.printedJobs.empty());
  ASSERT_EQ(app.asked.size(), 1u);
  EXPECT_EQ(app.asked[0], "Cannot open printer - the print job could not be started");
  EXPECT_EQ(is_printer_busy(), 0);
}

TEST_F(Listing, AnEditorPrintsItsFunctionWithLinesNumberedFromTheHeader) {
  prefs.print_line_numbers = 1;
  Run({[](TAPLSessionWin&) { return std::string("⎕FX 'R←F' 'R←1' 'R←R+1'"); },
       [&](TAPLSessionWin& w) {
         EXPECT_EQ(OpenEditorOn(*w.Shell, "F", 0, false), 0);
         auto* editor = dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kFunctionEditor));
         EXPECT_NE(editor, nullptr);
         if (editor) Tools().PrintWindow(*editor);
         return std::string("⎕HC 99");
       }});
  ASSERT_EQ(host.printedJobs.size(), 1u);
  const auto& pdf = host.printedJobs[0].pdf;
  {
    std::ofstream out(docs.file("job.pdf"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
  }
  const std::string text = listing::page_text(docs.path(), 1);
  EXPECT_NE(text.find("Edit CLEAR WS:F"), std::string::npos) << text;
  EXPECT_NE(text.find("[0]"), std::string::npos) << text;
  EXPECT_NE(text.find("[2]"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
}

// The pixels of a PDF's first page whose colour is no grey (pdftoppm at
// 72 dots an inch, in colour).
int coloured_pixels(const std::vector<uint8_t>& pdf, const std::string& folder) {
  const std::string file = folder + "/colour.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), std::streamsize(pdf.size()));
  }
  const std::string command = "pdftoppm -r 72 -f 1 -l 1 -singlefile '" + file + "' '" + folder + "/colour'";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream f(folder + "/colour.ppm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(f >> magic >> w >> h >> max) || magic != "P6") return -1;
  f.get();
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  if (!f.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()))) return -1;
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 3) {
    const int r = px[i], g = px[i + 1], b = px[i + 2];
    n += std::max({r, g, b}) - std::min({r, g, b}) > 60;
  }
  return n;
}

// Printing follows the colour preference ("Print using syntax colouring"):
// an editor's function in its syntax colours, a window's text in the
// colours it shows (the session's input, output and error colours); with
// the preference off, black.
TEST_F(Listing, PrintsInColourWhileTheColourPreferenceIsOn) {
  std::vector<int> coloured;
  auto print_both = [&](TAPLSessionWin& w) {
    auto* editor = dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kFunctionEditor));
    EXPECT_NE(editor, nullptr);
    if (editor) Tools().PrintWindow(*editor);
    Tools().PrintWindow(w);
  };
  Run({[](TAPLSessionWin&) { return std::string("⎕FX 'R←F' 'R←1 ⍝ one' 'R←R+1'"); },
       [&](TAPLSessionWin& w) {
         EXPECT_EQ(OpenEditorOn(*w.Shell, "F", 0, false), 0);
         return std::string("1÷0");
       },
       [&](TAPLSessionWin& w) {
         print_both(w);
         prefs.print_syntax_color = 0;
         print_both(w);
         return std::string("⎕HC 99");
       }});
  ASSERT_EQ(host.printedJobs.size(), 4u);
  for (const auto& job : host.printedJobs) coloured.push_back(coloured_pixels(job.pdf, docs.path()));
  EXPECT_GT(coloured[0], 20) << "the function printed in black";
  EXPECT_GT(coloured[1], 20) << "the session printed in black";
  EXPECT_EQ(coloured[2], 0);
  EXPECT_EQ(coloured[3], 0);
}

// On a host with printers the print dialog's file printer proposes the
// file of the printer1 preference in library 0, a fresh one each time.
// File › Print › Window Contents and Listing written to files: the session
// says where each went, in the system-message colour, above the prompt the
// task waits at; what is typed there stays, the caret with it.
TEST_F(Listing, WindowContentsAndTheListingSayWhereTheyWentAboveThePrompt) {
  Run({[&](TAPLSessionWin&) {
         prefs.printer1 = "listing.pdf";
         return std::string("⎕FX 'R←F' 'R←1'");
       },
       [&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         p.SetSelectionRange(p.TextLength(), p.TextLength());
         p.InsertText("1+", 2, -1);
         const int caret = p.MTextEdit::SelStart();
         Tools().PrintWindow(w);
         std::vector<std::string> lines = w.TextLines();
         EXPECT_GE(lines.size(), 2u);
         if (lines.size() < 2) return std::string("⎕HC 99");
         EXPECT_EQ(lines[lines.size() - 2], "printed to " + docs.file("listing.pdf"));
         EXPECT_EQ(lines.back(), "      1+");
         const int said = p.LineToChar(p.CharToLineNum(p.TextLength()) - 1);
         EXPECT_EQ(p.GetTextColour(said), uint32_t(prefs.session_system_message_color));
         EXPECT_EQ(p.MTextEdit::SelStart(), caret + int(lines[lines.size() - 2].size()) + 1);
         Tools().PrintWorkspace(w);
         lines = w.TextLines();
         EXPECT_EQ(lines[lines.size() - 3], "printed to " + docs.file("listing.pdf"));
         EXPECT_EQ(lines[lines.size() - 2], "printed to " + docs.file("listing 2.pdf"));
         EXPECT_EQ(lines.back(), "      1+");
         // The rest of the line is typed and entered as usual.
         return std::string("2");
       },
       [&](TAPLSessionWin& w) {
         const std::vector<std::string> lines = w.TextLines();
         EXPECT_EQ(lines[lines.size() - 2], "3") << lines.back();
         return std::string("⎕HC 99");
       }});
  EXPECT_EQ(host.printedJobs.size(), 2u);
  EXPECT_TRUE(app.asked.empty());
}

TEST_F(Listing, ThePrintDialogProposesTheFileOfThePreference) {
  std::ofstream(docs.file("listing.pdf")) << "an earlier printout";
  Run({[&](TAPLSessionWin& w) {
    prefs.printer1 = "listing.pdf";
    host.hasPrinters = true;
    host.ScriptPrintDialog(std::nullopt);
    Tools().PrintWindow(w);
    host.hasPrinters = false;
    return std::string("⎕HC 99");
  }});
  ASSERT_EQ(host.printDialogSuggestions.size(), 1u);
  EXPECT_EQ(host.printDialogSuggestions[0], docs.file("listing 2.pdf"));
}

TEST_F(Listing, PageSetupKeepsTheFormatForLaterJobs) {
  PMPageFormat format;
  format.orientation = kPMLandscape;
  host.ScriptPageSetupDialog(format);
  // The confirmed setup saves the preferences: into a file of the test's.
  const std::string savedFile = preference_file;
  preference_file = docs.file("prefs");
  Run({[&](TAPLSessionWin&) {
    Tools().DoPageSetup();
    return std::string("⎕HC 99");
  }});
  EXPECT_EQ(host.pageSetupDialogs, 1);
  PMPageFormat stored;
  ASSERT_TRUE(gPrintSpec.GetStoredPageFormat(stored));
  EXPECT_EQ(stored.orientation, kPMLandscape);
  preference_file = savedFile;
  gPrintSpec.ClearFlatPageFormat();
}

// Starts zolt-term on a script, its output into `out`, with the variables
// given set (the rest of the environment as the test's).
pid_t start_term(const std::string& script, const std::string& out,
                 const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    if (!std::freopen(out.c_str(), "w", stdout)) ::_exit(126);
    ::execl(ZOLT_TERM, ZOLT_TERM, script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Two terminal sessions in two processes print at once: the second waits
// its turn through the lock, and each printout has a file of its own.
TEST(PrintingProcesses, TakeTurnsThroughTheLock) {
  test::TempDir dir;
  const std::string script_a = dir.file("a.apl"), script_b = dir.file("b.apl");
  const std::string gate = dir.file("b_waited");
  {
    // A holds the printer until B has found it in use.
    std::ofstream a(script_a);
    a << "∇HOLD;OK\nOK←0\n:While ~OK\nOK←'0' ⎕EA '''" << gate << "'' ⎕NTIE ¯5 ⋄ 1'\nX←⎕DL 0.05\n:EndWhile\n"
      << "⎕NUNTIE ¯5\n∇\n⎕HC 1 ⋄ 'A PRINTS' ⋄ HOLD\n)OFF\n";
    // B tries until the printer is free, saying once that it waited.
    std::ofstream b(script_b);
    b << "∇R←WAIT\nR←0\n:While 7=⎕HC 1\n:If R=0 ⋄ '" << gate << "' ⎕NCREATE ¯6 ⋄ ⎕NUNTIE ¯6 ⋄ :EndIf\nR←1\n"
      << "X←⎕DL 0.05\n:EndWhile\n∇\nWAIT ⋄ 'B PRINTS'\n)OFF\n";
  }
  auto start = [&](const std::string& script, const std::string& out) {
    return start_term(script, out,
                      {{"TMPDIR", dir.path()}, {"XDG_DOCUMENTS_DIR", dir.path()}, {"HOME", dir.path()},
                       {"XDG_CONFIG_HOME", dir.path()}});
  };
  const pid_t a = start(script_a, dir.file("a.out"));
  ASSERT_GT(a, 0);
  // B starts once A holds the printer.
  set_printer_lock_path(dir.path() + "/zolt-" + std::to_string(::getuid()) + "/printer.lock");
  bool held = false;
  for (int i = 0; i < 6000 && !held; ++i) {
    held = is_printer_busy() == 1;
    if (!held) ::usleep(10000);
  }
  set_printer_lock_path("");
  const pid_t b = held ? start(script_b, dir.file("b.out")) : -1;
  int status = 0;
  if (!held) ::kill(a, SIGKILL);
  ASSERT_EQ(::waitpid(a, &status, 0), a);
  ASSERT_TRUE(held) << "the first process never held the printer";
  ASSERT_EQ(::waitpid(b, &status, 0), b);
  const std::string out_a = read_text(dir.file("a.out")), out_b = read_text(dir.file("b.out"));
  EXPECT_NE(out_a.find("A PRINTS"), std::string::npos) << out_a;
  // B waited (WAIT gave 1), then printed.
  EXPECT_NE(out_b.find("WAIT ⋄ 'B PRINTS'\n1\nB PRINTS"), std::string::npos) << out_b;
  // Both printouts, each in a file of its own.
  EXPECT_TRUE(std::filesystem::exists(dir.file("ZOLT Print.pdf")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("ZOLT Print 2.pdf")));
}

// Two sessions of one user whose temporary folders differ (so that each
// has a printer lock of its own) print into one library 0 at once, many
// times, with the Printer object and ⎕HC: every printout is a whole PDF
// in a file of its own, every "printed to" names a different file, and
// nothing else is left in the folder.
TEST(PrintingProcesses, SessionsWithTheirOwnLocksNeverShareAPrintoutName) {
  constexpr int kRounds = 30;  // each round prints twice
  test::TempDir dir;
  const std::string docs = dir.file("docs");
  std::filesystem::create_directory(docs);
  std::vector<std::string> outs;
  std::vector<pid_t> pids;
  for (const char* who : {"a", "b"}) {
    const std::string own = dir.file(std::string("tmp_") + who), script = dir.file(std::string(who) + ".apl");
    std::filesystem::create_directory(own);
    std::ofstream(script) << "∇RUN N;I\n'P' ⎕WI 'New' 'Printer'\n:For I :In ⍳N\n'P' ⎕WI 'Print' ('" << who
                          << "',⍕I)\n'P' ⎕WI 'Close'\n⎕HC 1 ⋄ '" << who << " copy',⍕I ⋄ ⎕HC 0\n:EndFor\n∇\nRUN "
                          << kRounds << "\n)OFF\n";
    outs.push_back(dir.file(std::string(who) + ".out"));
    pids.push_back(start_term(script, outs.back(),
                              {{"TMPDIR", own}, {"XDG_DOCUMENTS_DIR", docs}, {"HOME", dir.path()},
                               {"XDG_CONFIG_HOME", dir.path()}}));
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::set<std::string> named;
  size_t said = 0;
  for (const std::string& out : outs) {
    std::istringstream lines(read_text(out));
    size_t here = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("printed to ")) continue;
      ++here;
      named.insert(line.substr(11));
    }
    EXPECT_EQ(here, size_t(2 * kRounds)) << read_text(out);
    said += here;
  }
  EXPECT_EQ(named.size(), said);
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(docs)) {
    files.insert(entry.path().string());
    const std::string bytes = read_text(entry.path().string());
    EXPECT_TRUE(bytes.starts_with("%PDF") && bytes.find("%%EOF", bytes.size() - 8) != std::string::npos)
        << entry.path();
  }
  EXPECT_EQ(files, named);
}

}  // namespace
}  // namespace zolt
