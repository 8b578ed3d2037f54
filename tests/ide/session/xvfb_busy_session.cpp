// What the user does while zolt's session is busy, on a desktop (Xvfb at
// 1600×1000 with openbox), the user's own steps replayed with xdotool:
// text pasted while APL works (a line of 101 characters, 30 lines, 5,002
// lines, put on the clipboard by another program) waits whole, each line
// run once at the next prompts, in order; a )LOAD of a big workspace whose
// file is being read (held as a slow disk holds it) leaves the window
// answering, its Debug menu open with Interrupt, which refuses the load, as
// Ctrl-C does: INTERRUPT, the workspace as it was. Skipped only when Xvfb
// cannot start; in CI (CI set) that is a failure instead.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

class XvfbBusySession : public ::testing::Test, public DesktopSession {
 protected:
  void TearDown() override { StopDesktop(); }
  // )OFF typed, zolt's end, and its session's text.
  std::string session_at_end() {
    if (!enter(")OFF")) return {};
    wait_until([&] { return !zolt->running(); });
    EXPECT_FALSE(zolt->running()) << "zolt did not end";
    return read_text(tmp.path() + "/dump.txt");
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// R←0⍴0, then three times: ⎕DL 3600, the text pasted with Ctrl+V while the
// delay runs, Ctrl+C to end it. The pasted lines add to R in turn: the 101
// characters 94, then 1 to 30, then 1 to 5002.
TEST_F(XvfbBusySession, TextPastedWhileAPLIsBusyRunsEachLineOnceInOrder) {
  StartDesktop();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(have_program("xclip")) << "xclip is not installed";
  const std::string lineOf101 = "R\u2190R,\u2374'" + std::string(94, 'x') + "'";
  std::string thirty, many;
  for (int k = 1; k <= 30; ++k) thirty += "R\u2190R," + std::to_string(k) + "\n";
  for (int k = 1; k <= 5002; ++k) many += "R\u2190R," + std::to_string(k) + "\n";
  const std::vector<std::string> pastes = {lineOf101 + "\n", thirty, many};
  ASSERT_TRUE(enter("R\u21900\u23740"));
  for (size_t i = 0; i < pastes.size(); ++i) {
    SCOPED_TRACE("paste " + std::to_string(i + 1));
    const std::string file = tmp.path() + "/paste" + std::to_string(i) + ".txt";
    std::ofstream(file, std::ios::binary) << pastes[i];
    // Another program's text on the clipboard (xclip keeps serving it).
    ASSERT_EQ(run({"sh", "-c", "xclip -i -selection clipboard < '" + file + "'"}, env, kWait), 0);
    ASSERT_TRUE(caught_up());
    ASSERT_TRUE(enter("\u2395DL 3600"));
    // Busy: the paste and the interrupt come after it, in order.
    ASSERT_EQ(keys_to(xid, {"ctrl+v", "ctrl+c"}, env), 0);
    // Typed after the paste: it runs once the pasted lines have.
    ASSERT_TRUE(caught_up()) << "the pasted lines did not run";
  }
  ASSERT_TRUE(enter("'OK',\u2355\u2374R"));
  ASSERT_TRUE(enter("'OK',\u2355R\u226194,(\u237330),\u23735002"));
  const std::string text = session_at_end();
  EXPECT_NE(text.find("\nOK5033\n"), std::string::npos) << text.substr(text.size() - std::min<size_t>(text.size(), 2000));
  EXPECT_NE(text.find("\nOK1\n"), std::string::npos) << text.substr(text.size() - std::min<size_t>(text.size(), 2000));
}

// A workspace of 100 MB, BIG, and the user's own, MYWORK (MINE←42). In
// zolt, MYWORK loaded, then )LOAD BIG twice while its file is read: Debug ›
// Interrupt (the menu opens while the file is read, its first entry that
// can be chosen, Interrupt), then Ctrl-C; each refuses the load. The file
// then read at the disk's pace, )LOAD BIG loads it whole.
TEST_F(XvfbBusySession, ALoadReadingABigFileAnswersAndEndsAtEachInterrupt) {
  // The workspaces, made in the home zolt uses.
  const std::string docs = tmp.path() + "/docs";
  std::filesystem::create_directories(docs);
  {
    std::ofstream script(tmp.path() + "/make.apl");
    script << ")WSID BIG\nA\u219025000000\u2374\u23731000\n)SAVE\n)CLEAR\n)WSID MYWORK\nMINE\u219042\n)SAVE\n";
  }
  std::vector<std::string> home = private_home(tmp.path());
  home.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::filesystem::create_directories(tmp.path() + "/config/zolt");
  std::ofstream(tmp.path() + "/config/zolt/ZOLT Preferences") << "*wssize: 300000\n";
  ASSERT_EQ(run({ZOLT_APP, "-offscreen", tmp.path() + "/make.apl"}, home, kWait * 4), 0);
  const std::string big = std::filesystem::canonical(docs + "/BIG").string();
  ASSERT_GT(std::filesystem::file_size(big), 100000000u);
  // zolt with BIG's reads held until the gate is there.
  const std::string gate = tmp.path() + "/gate", reading = gate + ".reading";
  zolt_env = {"LD_PRELOAD=" HELD_READS, "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
              "ZOLT_TEST_HELD_FILE=" + big, "ZOLT_TEST_HELD_GATE=" + gate};
  StartDesktop();
  if (IsSkipped() || HasFatalFailure()) return;

  ASSERT_TRUE(enter(")LOAD MYWORK"));
  ASSERT_TRUE(caught_up());
  const std::vector<std::string> gestures = {"Debug > Interrupt", "ctrl+c"};
  for (const std::string& gesture : gestures) {
    SCOPED_TRACE(gesture);
    std::filesystem::remove(reading);
    ASSERT_TRUE(enter(")LOAD BIG"));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(reading); })) << "BIG is not being read";
    if (gesture == "ctrl+c") {
      ASSERT_EQ(keys_to(xid, {"ctrl+c"}, env), 0);
    } else {
      // File, the bar's first title, then three to the right: Debug,
      // opened while the file is read; its first item that can be chosen.
      ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open while the file was read";
      ASSERT_EQ(run({"xdotool", "key", "--delay", "150", "Right", "Right", "Right", "Down", "Return"}, env, kWait),
                0);
    }
    ASSERT_TRUE(caught_up()) << gesture << " did not end the load";
  }
  ASSERT_TRUE(enter(")WSID"));
  ASSERT_TRUE(enter("(\u2395NC 'A'),MINE"));
  // Read whole, at the disk's pace.
  { std::ofstream open(gate); }
  ASSERT_TRUE(enter(")LOAD BIG"));
  ASSERT_TRUE(enter("\u2374A"));
  const std::string text = session_at_end();
  EXPECT_EQ(count(text, "      )LOAD BIG\nINTERRUPT\n      "), 2u) << text;
  EXPECT_NE(text.find("      )WSID\nMYWORK\n      (\u2395NC 'A'),MINE\n0 42\n"), std::string::npos) << text;
  EXPECT_NE(text.find("      )LOAD BIG\nSAVED "), std::string::npos) << text;
  EXPECT_NE(text.find("      \u2374A\n25000000\n"), std::string::npos) << text;
}

}  // namespace
