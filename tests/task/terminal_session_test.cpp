// The terminal session: the task entry, lines in and output out, the end of
// the session, and interrupts while a line runs and while a line is read.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "interp/kernel/fast_paths.h"
#include "interp/kernel/intent.h"
#include "interp/kernel/symtab.h"
#include "interp/workspace/task_header.h"
#include "support/tempdir.h"
#include "task/terminal_session.h"

namespace zolt {
namespace {

using Read = TerminalSession::Read;

// A line of a script that stands for Ctrl-D at a terminal.
const std::string kCtrlD = "\004";

struct Script {
  std::vector<std::string> lines;
  size_t next = 0;
  std::string output;
  std::function<void(size_t)> on_line;  // runs when line n is handed out
  std::function<void()> on_output;      // runs after output has come
  TerminalSession::Options options;
  uint32_t ws_size = 512 * 1024;

  int run() {
    options.ws_size = ws_size;
    TerminalSession s(
        [this](std::string& line) {
          if (next == lines.size()) return Read::End;
          if (on_line) on_line(next);
          line = lines[next++];
          return line == kCtrlD ? Read::EndKey : Read::Line;
        },
        [this](std::string_view text) {
          output.append(text);
          if (on_output) on_output();
        },
        options);
    session = &s;
    const int status = s.run();
    session = nullptr;
    return status;
  }
  TerminalSession* session = nullptr;
};

TEST(SessionTask, RunsLinesAndEndsWithTheInput) {
  Script sc;
  sc.lines = {"1 2 3", "'abc'"};
  EXPECT_EQ(sc.run(), 0);
  // Without echo the typed text is not shown: results follow the prompt.
  EXPECT_EQ(sc.output, "CLEAR WS\n      1 2 3\n      abc\n      \n");
}

TEST(SessionTask, EchoesInputWhenAsked) {
  Script sc;
  sc.options.echo = true;
  sc.lines = {"1 2 3", ")OFF", "'not run'"};
  EXPECT_EQ(sc.run(), 0);
  EXPECT_EQ(sc.output, "CLEAR WS\n      1 2 3\n1 2 3\n      )OFF\n");
}

TEST(SessionTask, TheTaskHeaderOfANewTask) {
  Script sc;
  sc.lines = {"1"};
  bool checked = false;
  sc.options.before_read = [&](Ws& ws) {
    if (checked) return;
    checked = true;
    EXPECT_EQ(ws.size(), 512u * 1024u);
    EXPECT_EQ(ws.host<int16_t>(th::printwidth), 80);
    EXPECT_EQ(ws.host<int16_t>(th::promptrepl), 32);
    EXPECT_EQ(ws.host<uint16_t>(th::timefmt), 0x8004);
    EXPECT_EQ(ws.host<int32_t>(th::usernum), 1000);
    EXPECT_EQ(std::memcmp(ws.host_p(th::fileext), ".aws", 4), 0);
    EXPECT_EQ(ws.host<uint8_t>(th::libtable), 32);  // blank rows
    EXPECT_EQ(ws.host<uint8_t>(th::dspacename), 12);
    EXPECT_EQ(ws.host<int16_t>(th::attnswitch), 1);
    EXPECT_EQ(ws.u32(wsf::symtab + 16 * 3 + se::value), 80u);  // ⎕PW
    EXPECT_EQ(ws.u32(wsf::symtab + 16 * 8 + se::value), 32u);  // ⎕PR
  };
  sc.run();
  EXPECT_TRUE(checked);
}

// Interrupts from another thread, `count` at once, once the line run after
// `setup` shows "go" (the line runs): that line is `⎕←'go' ⋄ ⎕DL 600`, or
// F, which `setup` defines.
std::string interrupted(int count, std::vector<std::string> setup = {}, std::string after = "'next'") {
  Script sc;
  sc.options.echo = true;
  sc.lines = setup;
  const size_t at = setup.size();
  sc.lines.push_back(at == 0 ? "⎕←'go' ⋄ ⎕DL 600" : "F");
  sc.lines.push_back(after);
  std::mutex m;
  std::condition_variable cv;
  bool handed = false, going = false, over = false;
  size_t from = 0;
  sc.on_line = [&](size_t n) {
    if (n != at) return;
    std::lock_guard<std::mutex> lock(m);
    handed = true;
    from = sc.output.size();
  };
  sc.on_output = [&] {
    std::lock_guard<std::mutex> lock(m);
    if (handed && !going && sc.output.find("go\n", from) != std::string::npos) {
      going = true;
      cv.notify_all();
    }
  };
  std::thread t([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return going || over; });
    if (going)
      for (int i = 0; i < count; i++) sc.session->interrupt();
  });
  sc.run();
  {
    std::lock_guard<std::mutex> lock(m);
    over = true;  // a session that ended without "go" (a fault) frees the thread
    cv.notify_all();
  }
  t.join();
  return sc.output;
}

TEST(SessionTask, AnInterruptInCallsMadeWithoutAFrameStopsThem) {
  // H's calls run without a frame of their own: the endless loop of them
  // stops where calls with a frame stop, at the start of H's line (or, very
  // seldom, at a line of F between two runs of the each).
  const std::string out = interrupted(
      1, {"∇R←H X", "R←X+1", "∇", "∇F", "Z←0 ⋄ ⎕←'go'", ":Repeat", "Z←Z++/H¨⍳10000", ":EndRepeat", "∇"}, "⎕LER");
  const bool in_h = out.find("\nH[1]\n      ⎕LER\n13 1\n") != std::string::npos;
  const bool in_f = out.find("\n      ⎕LER\n13 ") != std::string::npos && out.find("\nF[") != std::string::npos;
  EXPECT_TRUE(in_h || in_f) << out;
}

TEST(SessionTask, OneInterruptIsHeldUntilTheLineEnds) {
  // The wait ends early, the display of its result stops, and the prompt
  // that follows takes the interrupt: no report.
  EXPECT_EQ(interrupted(1), "CLEAR WS\n      ⎕←'go' ⋄ ⎕DL 600\ngo\n\n      'next'\nnext\n      \n");
}

TEST(SessionTask, TwoInterruptsStopTheLineWithInterrupt) {
  EXPECT_EQ(interrupted(2), "CLEAR WS\n      ⎕←'go' ⋄ ⎕DL 600\ngo\nINTERRUPT\n      ⎕←'go' ⋄ ⎕DL 600\n"
                           "               ^\n      'next'\nnext\n      \n");
}

TEST(SessionTask, OneInterruptInAFunctionStopsItBeforeItsNextLine) {
  // Held through line 1; taken before line 2: the report names the
  // function and the line it stopped at, and the function is suspended.
  EXPECT_EQ(interrupted(1, {"∇F", "⎕←'go' ⋄ ⎕DL 600", "'not shown'", "∇"}, "⎕LER"),
            "CLEAR WS\n      ∇F\n[1]   ⎕←'go' ⋄ ⎕DL 600\n[2]   'not shown'\n[3]   ∇\n      F\ngo\n\nF[2]\n"
            "      ⎕LER\n13 2\n      \n");
}

TEST(SessionTask, APendingLineRunsWithoutAPrompt) {
  // A line handed over as pending (a loaded workspace's latent expression)
  // while the session waits at its prompt: the prompt's line is ended and
  // the pending line runs at once, without a prompt or an echo of its own.
  Script sc;
  sc.options.echo = true;
  sc.lines = {"5"};
  bool handed = false;
  sc.options.before_read = [&](Ws& ws) {
    if (handed) return;
    handed = true;
    static const uint8_t text[] = {'3', ' ', '4'};
    inten4(text, sizeof text, ws);
  };
  EXPECT_EQ(sc.run(), 0);
  EXPECT_EQ(sc.output, "CLEAR WS\n      \n3 4\n      5\n5\n      \n");
}

TEST(SessionTask, AnInterruptedReadPromptsAgain) {
  Script sc;
  sc.options.echo = true;
  int calls = 0;
  TerminalSession s(
      [&](std::string& line) {
        switch (calls++) {
          case 0: return Read::Interrupted;
          case 1: line = "42"; return Read::Line;
          default: return Read::End;
        }
      },
      [&](std::string_view text) { sc.output.append(text); }, sc.options);
  s.interrupt();  // the Ctrl-C that ended the read
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(sc.output, "CLEAR WS\n      \n      42\n42\n      \n");
}

TEST(SessionTask, ALineWithACharacterOutsideTheSetIsRefused) {
  // The character would become another symbol (⍬ the roll ?): the line is
  // not run; the report names the character and marks it, and the prompt
  // comes again. Undecodable bytes are refused alike.
  struct Case {
    std::string typed, report;
  };
  const Case cases[] = {
      {"X←⍬", "UNKNOWN CHARACTER U+236C\n      X←⍬\n        ^\n"},
      {"⍬↑5", "UNKNOWN CHARACTER U+236C\n      ⍬↑5\n      ^\n"},
      {"'abc日本'", "UNKNOWN CHARACTER U+65E5\n      'abc日本'\n          ^\n"},
      {"1 ⍝ \xff", "UNKNOWN CHARACTER U+FFFD\n      1 ⍝ \xEF\xBF\xBD\n          ^\n"},
      // Refused as the environment's session refuses it: β is no ß.
      {"X←'β'", "UNKNOWN CHARACTER U+03B2\n      X←'β'\n         ^\n"},
  };
  for (const Case& c : cases) {
    for (bool echo : {false, true}) {
      Script sc;
      sc.options.echo = echo;
      sc.lines = {c.typed, "X"};
      EXPECT_EQ(sc.run(), 0);
      std::string shown = c.typed;
      if (const size_t p = shown.find('\xff'); p != std::string::npos) shown.replace(p, 1, "\xEF\xBF\xBD");
      // X was not assigned: the line did not run.
      const std::string expect = std::string("CLEAR WS\n      ") + (echo ? shown + "\n" : "") + c.report +
                                 "      " + (echo ? "X\n" : "") + "VALUE ERROR\n      X\n      ^\n      \n";
      EXPECT_EQ(sc.output, expect) << c.typed << (echo ? " echoed" : "");
    }
  }
}

TEST(SessionTask, TheSessionEndsWhenItsOutputHasNoReader) {
  // Once the output has no reader, nothing more is written and the task ends
  // at its next poll, here between two passes of a loop within one line, or
  // at its next read.
  for (const char* line : {"K←0 ⋄ :While K<20000 ⋄ K←K+1 ⋄ :EndWhile ⋄ 'not run'", "'not shown'"}) {
    std::vector<std::string> lines = {line, "'not read'"};
    size_t next = 0;
    std::string written;
    TerminalSession* s = nullptr;
    TerminalSession session(
        [&](std::string& l) {
          if (next == lines.size()) return Read::End;
          l = lines[next++];
          s->output_gone();
          return Read::Line;
        },
        [&](std::string_view text) { written.append(text); }, TerminalSession::Options{});
    s = &session;
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(written, "CLEAR WS\n      ");
    EXPECT_EQ(next, 1u);
  }
}

TEST(SessionTask, AfterWsFullTheSessionStaysUsable) {
  // Recursion of a function with locals and labels ends in WS FULL with any
  // amount of room left over, depending on the sizes of its frames and
  // values. Whatever is left, → clears the state indicator, a definition
  // can be made and closed, and )CLEAR and )OFF work.
  int runs = 0;
  for (int locals : {1, 3, 6}) {
    for (int labels : {0, 1, 2}) {
      for (int size = 0; size < 40; ++size) {
        std::string fx = "⎕FX 'R←F N;A";
        for (int i = 0; i < locals; ++i) fx += ";V" + std::to_string(i);
        fx += "' 'A←" + std::to_string(size) + "⍴N'";
        for (int i = 0; i < labels; ++i) fx += " 'L" + std::to_string(i) + ":A←A'";
        fx += " 'R←F N+1'";
        Script sc;
        sc.ws_size = 128 * 1024;
        sc.options.echo = true;
        sc.lines = {fx,  "F 1", "→",      "'ok'",      "F 1", "∇G",  "'g'", "∇", "→", "G",
                    "F 1", ")CLEAR", "'cleared'", fx,    "F 1", ")OFF", "'not run'"};
        EXPECT_EQ(sc.run(), 0);
        const std::string& o = sc.output;
        // Each recursion is reported, the report made in the room left over.
        int reports = 0;
        for (size_t at = o.find("      F 1\nWS FULL\n"); at != std::string::npos; at = o.find("      F 1\nWS FULL\n", at + 1))
          ++reports;
        const bool usable = reports == 4 && o.find("      'ok'\nok\n") != std::string::npos &&
                            o.find("[2]   ∇\n      →\n      G\ng\n") != std::string::npos &&
                            o.find("      'cleared'\ncleared\n") != std::string::npos &&
                            o.size() >= 11 && o.compare(o.size() - 11, 11, "      )OFF\n") == 0;
        EXPECT_TRUE(usable) << fx << "\n" << o;
        if (!usable && ++runs > 3) return;
      }
    }
  }
}

// A read of ⎕ or ⍞ that ends without a line (Ctrl-C) interrupts the
// expression that asked, inside a function as well; the session goes on.
TEST(SessionTask, AnInterruptedQuadReadInterruptsTheExpression) {
  const std::vector<std::string> lines = {"X←⎕", "",  "∇F",  "⍞←'ASK: ' ⋄ 2×⍞", "∇",
                                          "F",   "",  "⎕LC", "→",                "X←1", "X"};
  std::string out;
  size_t next = 0;
  TerminalSession::Options options;
  options.echo = true;
  options.ws_size = 512 * 1024;
  TerminalSession s(
      [&](std::string& line) {
        if (next == lines.size()) return Read::End;
        const size_t n = next++;
        line = lines[n];
        return n == 1 || n == 6 ? Read::Interrupted : Read::Line;
      },
      [&](std::string_view text) { out.append(text); }, options);
  EXPECT_EQ(s.run(), 0);
  EXPECT_EQ(out,
            "CLEAR WS\n      X←⎕\n⎕:\n      \nINTERRUPT\n      X←⎕\n        ^\n"
            "      ∇F\n[1]   ⍞←'ASK: ' ⋄ 2×⍞\n[2]   ∇\n"
            "      F\nASK: \nINTERRUPT\nF[1] ⍞←'ASK: ' ⋄ 2×⍞\n                   ^\n"
            "      ⎕LC\n1\n      →\n      X←1\n      X\n1\n      \n");
}

// Output without the blanks that end its lines. The task drops them when it
// ends a line in its buffer, but a poll that finds the clock a tick on hands
// the buffer to the session at once, blanks and all: how many stay depends
// on the time the line takes.
std::string without_line_end_blanks(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n')
      while (!r.empty() && r.back() == ' ') r.pop_back();
    r.push_back(c);
  }
  return r;
}

// The session's output with the fast paths of formatting and output on and
// off: the same characters through the task's output buffer and the
// terminal, whatever the print width and precision, in long rows and
// vectors, folded and not, with control codes, nested values and reports.
TEST(SessionTask, OutputIsTheSameWithTheFastPathsOnAndOff) {
  auto session = [](bool fast) {
    fast_paths.format = fast;
    fast_paths.output = fast;
    Script sc;
    sc.options.echo = true;
    sc.ws_size = 4 << 20;
    sc.lines = {"⎕RL←7",
                "M←40 12⍴(¯1*?480⍴2)×(?480⍴1E6)÷?480⍴97",
                "M",
                "⎕PW←57",
                "M",
                "⎕PP←3 ⋄ ⎕PW←390",
                "2 2500⍴M",
                "⎕PP←15 ⋄ V←(?3000⍴1E6)÷7",
                "V",
                "⎕PW←40",
                "'a long text, folded ',200⍴'abc''d'",
                "⍞←'not folded ',150⍴'x'",
                "(⊂M[⍳3;⍳4]),'ab' 1.5",
                "⎕AV[1+⍳160]",
                "⎕CS←4 ⋄ M[⍳5;]",
                "1÷0",
                "⎕←3 4⍴⍳12"};
    sc.run();
    fast_paths = FastPaths{};
    return without_line_end_blanks(sc.output);
  };
  const std::string fast = session(true);
  EXPECT_EQ(fast, session(false));
  EXPECT_GT(fast.size(), 60000u);
}

// A terminal session runs its task's main-thread halves in place, on the
// task's thread; an environment hands them to the main thread. Random
// sessions (output long and short, ⍞ and ⎕ input, control codes, errors and
// suspensions, delays that give the baton away, system commands) show the
// very same text either way.
TEST(SessionTask, HalvesInPlaceShowWhatTheHandOffShows) {
  for (uint32_t seed = 1; seed <= 3; seed++) {
    std::mt19937 g(seed);
    auto pick = [&](uint32_t n) { return g() % n; };
    std::vector<std::string> lines = {"⎕FX 'R←F X' 'R←X÷0'", "⎕FX 'R←G X' '⍞←''in G: ''' 'R←⍞'", "A←⍳3"};
    while (lines.size() < 250) {
      switch (pick(14)) {
        case 0: lines.push_back("2×⍳" + std::to_string(pick(400))); break;
        case 1: lines.push_back("⍞←'" + std::string(pick(90), 'q') + "'"); break;
        case 2:
          lines.push_back("X←⍞");
          lines.push_back("typed " + std::to_string(pick(100)));
          break;
        case 3:
          lines.push_back("Y←⎕");
          lines.push_back(std::to_string(pick(9)) + "+A");
          break;
        case 4: lines.push_back("'ab',⎕TC[" + std::to_string(1 + pick(3)) + "],'cd'"); break;
        case 5: lines.push_back(pick(2) ? "1÷0" : "F " + std::to_string(pick(5))); break;
        case 6: lines.push_back(pick(2) ? ")SI" : "→"); break;
        case 7: lines.push_back("Z←⎕DL 0"); break;
        case 8: lines.push_back(pick(2) ? ")WSID" : ")FNS"); break;
        case 9: lines.push_back("⎕PW←" + std::to_string(30 + pick(100))); break;
        case 10:
          lines.push_back("G 1");
          lines.push_back("answer " + std::to_string(pick(10)));
          break;
        case 11: lines.push_back("⎕←'a' ⋄ ⎕←'b' ⋄ ⍞←'c'"); break;
        case 12: lines.push_back("(3 4⍴⍳12)(⊂'xy')"); break;
        default: lines.push_back("A←A,⍴A ⋄ A"); break;
      }
    }
    std::string shown[2];
    for (bool hand_off : {false, true}) {
      Script sc;
      sc.options.echo = true;
      sc.options.hand_off_halves = hand_off;
      sc.ws_size = 2 << 20;
      sc.lines = lines;
      EXPECT_EQ(sc.run(), 0);
      shown[hand_off] = without_line_end_blanks(sc.output);
    }
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[0].find("in G: answer"), std::string::npos);
  }
}

// An interrupt during a long display, one or two of them: the display stops
// within its row, what was shown is the display's beginning up to a whole
// number, and the session goes on as it did with every character polling.
TEST(SessionTask, AnInterruptStopsALongDisplay) {
  const std::vector<std::string> lines = {"⎕RL←5", "M←3000 10⍴(?30000⍴1E6)÷7", "M", "'next'"};
  Script whole;
  whole.ws_size = 8 << 20;
  whole.lines = lines;
  whole.run();
  const std::string prompt = "      ";
  const std::string all = without_line_end_blanks(whole.output);
  const std::string shown = all.substr(all.find(prompt, all.find("CLEAR WS")) + 6);
  const std::string full = shown.substr(shown.find(prompt) + 6, shown.find("\n" + prompt + "next") - shown.find(prompt) - 6);
  ASSERT_GT(full.size(), 300000u);
  for (int count : {1, 2}) {
    for (bool fast : {true, false}) {
      fast_paths.format = fast;
      fast_paths.output = fast;
      Script sc;
      sc.ws_size = 8 << 20;
      sc.lines = lines;
      bool sent = false;
      sc.on_output = [&] {
        if (sent || sc.output.size() < 50000) return;
        sent = true;
        for (int i = 0; i < count; i++) sc.session->interrupt();
      };
      sc.run();
      fast_paths = FastPaths{};
      const std::string o = without_line_end_blanks(sc.output);
      const size_t from = o.find(full.substr(0, 100));
      ASSERT_NE(from, std::string::npos);
      const size_t end = o.find('\n' + (count == 1 ? prompt + "next" : std::string("INTERRUPT")), from);
      ASSERT_NE(end, std::string::npos) << o.substr(o.size() - 300);
      const std::string cut = o.substr(from, end - from);
      // Stopped early, without a gap; with one interrupt, which is held
      // until the line ends, at the end of a number or a row.
      EXPECT_LT(cut.size(), full.size() / 2);
      EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
      if (count == 1) {
        EXPECT_TRUE(cut.back() == '\n' || full[cut.size()] == ' ' || full[cut.size()] == '\n')
            << (fast ? "fast: " : "general: ") << cut.substr(cut.size() - 40);
      }
      const std::string after = o.substr(end);
      EXPECT_EQ(after, count == 1 ? "\n      next\n\n" : "\nINTERRUPT\n      M\n      ^\n      next\n\n")
          << (fast ? "fast" : "general");
    }
  }
}

// The terminal's cursor controls: a bell and a backspace are written to the
// terminal but stay out of the line the terminal gives as typed (a bell
// there made the line a SYNTAX ERROR); a line down keeps the column only as
// far as a cursor address reaches, its blanks written before what comes on
// the new line, so that output of long lines with line feeds writes about as
// much as it holds; a cursor address moves nothing on a terminal, however
// far it reaches, and costs nothing.
TEST(SessionTask, TheTerminalsCursorControls) {
  Script sc;
  sc.options.echo = true;
  sc.lines = {"⎕CC 35", "1+1", "⍞←'AB' ⋄ ⎕CC 6 ⋄ X←⍞", "C", "X", "⍴X",
              "⍞←'abc',(⎕UCS 10),'de' ⋄ Y←⍞", "Z", "Y",
              "⎕CC 0 2147483647 2147483647 ⋄ ⎕CC 0 ¯1 ¯1 ⋄ ⎕CC 0 20000000 3", "⎕CC 20"};
  EXPECT_EQ(sc.run(), 0);
  EXPECT_EQ(sc.output,
            "CLEAR WS\n      ⎕CC 35\n\a      1+1\n2\n      ⍞←'AB' ⋄ ⎕CC 6 ⋄ X←⍞\nAB\bC\n      X\n C\n      ⍴X\n2\n"
            "      ⍞←'abc',(⎕UCS 10),'de' ⋄ Y←⍞\nabc\n   deZ\n      Y\n     Z\n"
            "      ⎕CC 0 2147483647 2147483647 ⋄ ⎕CC 0 ¯1 ¯1 ⋄ ⎕CC 0 20000000 3\n      ⎕CC 20\n0 0 80\n      \n");
  Script lines;
  lines.lines = {"⍞←∊100⍴⊂(512⍴'A'),⎕UCS 10", "'end'"};
  EXPECT_EQ(lines.run(), 0);
  const std::string a(512, 'A'), reach(254, ' ');
  size_t n = 0;
  for (size_t at = lines.output.find(a); at != std::string::npos; at = lines.output.find(a, at + 1), n++) {
    ASSERT_GE(at, 1u);
    EXPECT_TRUE(lines.output[at - 1] == ' ' || lines.output[at - 1] == '\n') << at;
  }
  EXPECT_EQ(n, 100u);
  EXPECT_NE(lines.output.find("\n" + reach + a + "\n"), std::string::npos);
  EXPECT_LT(lines.output.size(), 100 * (a.size() + reach.size() + 1) + 100);
}

// A Ctrl-C that comes after the prompt's last look at the interrupts but
// before the read begins ends the read at once, as one during the read
// does: the prompt comes again and the line typed after it runs, not taken
// for the interrupted read.
TEST(SessionTask, AnInterruptBeforeTheReadEndsItAndTheNextLineRuns) {
  Script sc;
  sc.options.echo = true;
  sc.lines = {"1+1", "'next'", "2+2"};
  int reads = 0;
  sc.options.before_read = [&](Ws&) {
    if (++reads == 2) sc.session->interrupt();
  };
  EXPECT_EQ(sc.run(), 0);
  EXPECT_EQ(sc.output, "CLEAR WS\n      1+1\n2\n      \n      'next'\nnext\n      2+2\n4\n      \n");
}

// The second of two Ctrl-Cs that comes while the first one's report is
// written (a slow machine, or Ctrl-C held down) takes nothing more from the
// session: the report is shown whole with its line ended, and the line typed
// next runs as typed. (Taken in the middle of the report, it left for the
// prompt with the report cut or its line open, and the line typed next was
// read as the rest of the report's: "F[2] ⎕ET" ran F again.) The first
// interrupt comes at a poll while F loops; the second as the report is
// about to be written, when the report's text is made and attention is
// switched on again.
TEST(SessionTask, AnInterruptWhileAnInterruptIsReportedLeavesTheNextLineWhole) {
  Script sc;
  sc.options.echo = true;
  sc.lines = {"∇F", "I←0", "L:→L", "∇", "F", "⎕ET"};
  std::function<int()> poll;
  std::function<void(int)> switch_attention;
  int64_t polls = 0;  // since F was handed out
  bool first = false, second = false;
  sc.options.before_read = [&](Ws& ws) {
    if (poll) return;
    TaskHooks& hooks = ws.task->hooks;
    poll = hooks.check_event_attention;
    switch_attention = hooks.set_attention;
    hooks.poll_skip = nullptr;  // every poll asks the task
    hooks.check_event_attention = [&] {
      if (sc.next >= 5 && ++polls == 1000) {
        first = true;
        sc.session->interrupt();
      }
      // A line that runs on (the report glued to F and run) ends all the same.
      if (polls > 20000000) sc.session->interrupt();
      return poll();
    };
    hooks.set_attention = [&, w = &ws](int on) {
      switch_attention(on);
      if (on && first && !second && ((*w)[wsf::istate] & IS_REPORTED)) {
        second = true;
        sc.session->interrupt();
      }
    };
  };
  EXPECT_EQ(sc.run(), 0);
  EXPECT_TRUE(second);
  EXPECT_NE(without_line_end_blanks(sc.output).find("\nF[2]\n      ⎕ET\n1 1\n"), std::string::npos) << sc.output;
}

// An interrupt taken by the poll that comes before a message's line end
// (CLEAR WS, as )CLEAR switches attention on again, just before it ends the
// line) leaves the prompt on a line of its own: the line end the interrupt
// stopped is written on the way back to the prompt. (The prompt followed on
// CLEAR WS's line, and the line typed next was read as "CLEAR WS X←5".)
TEST(SessionTask, AnInterruptBeforeAMessagesLineEndLeavesThePromptOnALineOfItsOwn) {
  Script sc;
  sc.options.echo = true;
  sc.lines = {")CLEAR", "X←5", "X"};
  std::function<void(int)> switch_attention;
  bool sent = false;
  sc.options.before_read = [&](Ws& ws) {
    if (switch_attention) return;
    TaskHooks& hooks = ws.task->hooks;
    switch_attention = hooks.set_attention;
    hooks.poll_skip = nullptr;  // every poll asks the task
    hooks.set_attention = [&, w = &ws](int on) {
      switch_attention(on);
      // CLEAR WS is written, its line not yet ended.
      if (on && !sent && sc.next == 1 && (*w)[wsf::outcol] == 8) {
        sent = true;
        sc.session->interrupt();
      }
    };
  };
  EXPECT_EQ(sc.run(), 0);
  EXPECT_TRUE(sent);
  EXPECT_NE(without_line_end_blanks(sc.output).find("      )CLEAR\nCLEAR WS\n      X←5\n      X\n5\n"),
            std::string::npos)
      << sc.output;
}

// Ctrl-D ends the session unless that would lose work: a suspended
// function, or a workspace that lines entered since it was last saved,
// loaded or cleared may have changed (any line but a system command that
// only reports; a clear workspace without names loses nothing). Then it
// says so once, and a second Ctrl-D ends the session.
TEST(SessionTask, CtrlDWarnsOnceWhenWorkWouldBeLost) {
  test::TempDir docs;
  const char* old = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DOCUMENTS_DIR", docs.path().c_str(), 1);
  {
    Script sc;
    sc.lines = {"V←'saved'", ")WSID W", ")SAVE", ")OFF"};
    ASSERT_EQ(sc.run(), 0);
    ASSERT_NE(sc.output.find("W"), std::string::npos) << sc.output;
  }
  const std::string d = kCtrlD;
  struct Case {
    std::vector<std::string> lines;
    int warnings;       // how often it says so
    size_t lines_read;  // how many lines the session read before it ended
  } cases[] = {
      {{d, "'not read'"}, 0, 1},
      {{"1+2", d, "'not read'"}, 0, 2},
      {{"X←1", d, d, "'not read'"}, 1, 3},
      {{"X←1", d, "'still here'", d, d}, 2, 5},
      {{"X←1", ")WSID NEW", ")SAVE", d}, 0, 4},
      {{"X←1", ")CLEAR", d}, 0, 3},
      {{")LOAD W", ")FNS", ")VARS", ")LIB", d}, 0, 5},
      {{")LOAD W", "V←'changed'", d, d}, 1, 4},
      {{")LOAD W", ")ERASE V", d, d}, 1, 4},
      {{"∇F", "÷0", "∇", ")WSID FN", ")SAVE", "F", d, d}, 1, 8},
      {{"∇F", "÷0", "∇", "F", ")SICL", ")WSID FN2", ")SAVE", d}, 0, 8},
  };
  const std::string warning = "use )OFF to end, or Ctrl-D again";
  for (const Case& c : cases) {
    Script sc;
    sc.lines = c.lines;
    EXPECT_EQ(sc.run(), 0);
    size_t n = 0;
    for (size_t at = sc.output.find(warning); at != std::string::npos; at = sc.output.find(warning, at + 1)) n++;
    EXPECT_EQ(n, size_t(c.warnings)) << c.lines[0] << "\n" << sc.output;
    EXPECT_EQ(sc.next, c.lines_read) << c.lines[0] << "\n" << sc.output;
    EXPECT_EQ(sc.output.find("not read"), std::string::npos) << sc.output;
  }
  // The warning stands on its own line, and the prompt comes again (the
  // typed lines are not echoed: at a terminal the typing shows them).
  Script sc;
  sc.lines = {"X←1", d, "'on'"};
  sc.run();
  EXPECT_EQ(sc.output, "CLEAR WS\n            \n" + warning + "\n      on\n      \n");
  if (old)
    ::setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
}  // namespace zolt
