// End to end under Xvfb with openbox: the user's interrupt in zolt's session
// window ends long work that holds the event loop for the task, as in
// zolt-term. A RichEdit's load of one word of 14 MB, while its text is laid
// out, ends at Ctrl-C, at Ctrl-. and at Debug › Interrupt with INTERRUPT and
// the old text kept; a picture drawn from a file whose decoding process
// never answers ends at Ctrl-C with INTERRUPT. The user types the lines into
// the session as the user did (a script sets the scene first).
// Skipped only when Xvfb or openbox is missing; in CI that is a failure.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/process_time.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

class XvfbInterruptedWork : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
    ZOLT_XVFB_SKIP_IF(!xv::have_program("openbox"), "openbox is not installed");
    ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
    ASSERT_FALSE(tmp.path().empty());
    server = std::make_unique<xv::Server>();
    ZOLT_XVFB_SKIP_IF(server->display().empty(), "Xvfb did not start");
    wm = std::make_unique<xv::WindowManager>(*server, tmp.path());
    ASSERT_TRUE(wm->running()) << "the window manager did not start";
    env = ScriptEnv(*server, tmp.path());
    env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
  }
  void TearDown() override {
    zolt.reset();
    wm.reset();
    server.reset();
  }

  // zolt (`program`) started on the scene's lines, then left to the user:
  // the session window's id and the height of its menu bar once the lines
  // have run.
  void Start(const std::string& program, const std::string& scene) {
    const std::string script = tmp.path() + "/scene.apl";
    std::ofstream(script, std::ios::binary) << scene << "\u2395HOST 'touch " << Mark("ready") << "'\n";
    zolt = std::make_unique<xv::Child>(
        std::vector<std::string>{"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", program, script, tmp.path() + "/stderr.txt"},
        env, false);
    ASSERT_TRUE(zolt->started());
    ASSERT_TRUE(Wait("ready")) << "the scene did not run\n" << Told();
    xid = xv::wait_window_id(tmp.path() + "/gui.xid", env, &bar);
    ASSERT_FALSE(xid.empty()) << "the session window did not show\n" << Told();
  }
  std::string Mark(const std::string& name) const { return tmp.path() + "/" + name; }
  bool Wait(const std::string& mark) {
    std::error_code ec;
    return xv::wait_until([&] { return std::filesystem::exists(Mark(mark), ec) || !zolt->running(); }) &&
           std::filesystem::exists(Mark(mark), ec);
  }
  // A line typed into the session and entered.
  void Enter(const std::string& line) {
    ASSERT_EQ(xv::type_to(xid, line, env), 0);
    ASSERT_EQ(xv::keys_to(xid, {"Return"}, env), 0);
  }
  // Once zolt has worked `seconds` more than it had when asked.
  void WhileItWorks(double seconds) {
    const double from = process_seconds(zolt->pid());
    xv::wait_until([&] { return process_seconds(zolt->pid()) >= from + seconds || !zolt->running(); }, xv::kWait, 10);
  }
  // )OFF, zolt's end, and its windows' text.
  std::string Quit() {
    Enter(")OFF");
    xv::wait_until([&] { return !zolt->running(); });
    EXPECT_FALSE(zolt->running()) << "zolt did not end";
    return xv::read_text(tmp.path() + "/dump.txt");
  }
  std::string Told() { return xv::read_text(tmp.path() + "/stderr.txt"); }

  xv::TempDir tmp;
  std::unique_ptr<xv::Server> server;
  std::unique_ptr<xv::WindowManager> wm;
  std::vector<std::string> env;
  std::unique_ptr<xv::Child> zolt;
  std::string xid;
  int bar = 0;
};

TEST_F(XvfbInterruptedWork, ARichEditLoadOfOneLongWordEndsAtEachInterruptWithTheOldText) {
  // 14 MB of letters without a blank or a line end.
  const std::string word = Mark("word.txt");
  {
    std::mt19937 rng(14);
    std::string piece(1 << 16, ' ');
    std::ofstream out(word, std::ios::binary);
    for (int k = 0; k < 224; ++k) {
      for (char& c : piece) c = char('a' + rng() % 26);
      out << piece;
    }
  }
  Start(ZOLT_APP,
        "'F' \u2395WI 'New' 'Form' ('caption' 'LoadWin') ('scale' 5) ('size' (200 300))\n"
        "'F.R' \u2395WI 'New' 'RichEdit' ('where' (0 0 200 300))\n"
        "'F.R' \u2395WI 'text' 'old'\n"
        "P\u2190'" + word + "'\n"
        "\u2395FX 'SHOW N' '''LENGTH '',\u2355\u2374''F.R'' \u2395WI ''text''' '\u2395HOST ''touch " +
            Mark("shown") + "'',\u2355N'\n");
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> gestures = {"ctrl+c", "ctrl+period", "Debug > Interrupt"};
  for (size_t n = 1; n <= gestures.size(); ++n) {
    const std::string& gesture = gestures[n - 1];
    // 'F.R' ⎕WI 'Load' P, ⎕ typed as Alt-L.
    ASSERT_EQ(xv::type_to(xid, "'F.R' ", env), 0);
    ASSERT_EQ(xv::keys_to(xid, {"alt+l"}, env), 0);
    Enter("WI 'Load' P");
    // The file read, its text being laid out.
    WhileItWorks(1);
    if (gesture == "Debug > Interrupt") {
      // File, the bar's first title, then three to the right: Debug; its
      // first item.
      ASSERT_TRUE(xv::open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
      ASSERT_EQ(xv::run({"xdotool", "key", "--delay", "150", "Right", "Right", "Right", "Down", "Return"}, env,
                        xv::kWait),
                0);
    } else {
      ASSERT_EQ(xv::keys_to(xid, {gesture}, env), 0);
    }
    // Typed ahead: runs once the load has ended.
    Enter("SHOW " + std::to_string(n));
    if (!Wait("shown" + std::to_string(n))) FAIL() << gesture << " did not end the load\n" << Told() << Quit();
  }
  const std::string text = Quit();
  // Each load ended in its layout, the text as it was.
  size_t at = 0;
  for (const std::string& gesture : gestures) {
    at = text.find("      'F.R' \u2395WI 'Load' P\nINTERRUPT\n", at);
    ASSERT_NE(at, std::string::npos) << gesture << "\n" << text;
    const size_t shown = text.find("\nLENGTH 3\n", at);
    EXPECT_NE(shown, std::string::npos) << gesture << "\n" << text;
    at = shown;
  }
}

TEST_F(XvfbInterruptedWork, APictureWhoseDecodingNeverEndsEndsAtCtrlC) {
  // zolt in a folder of its own whose decoding process marks that it has
  // started, then never answers.
  const std::string root = Mark("root");
  const std::filesystem::path built = std::filesystem::path(ZOLT_APP).parent_path().parent_path();
  std::filesystem::create_directories(root + "/bin");
  std::filesystem::create_directories(root + "/lib/zolt");
  std::filesystem::copy_file(ZOLT_APP, root + "/bin/zolt");
  std::filesystem::create_directory_symlink(built / "share", root + "/share");
  const std::string decoder = root + "/lib/zolt/zolt-image-decoder";
  std::ofstream(decoder) << "#!/bin/sh\ntouch '" << Mark("decoding") << "'\nexec sleep 600\n";
  ASSERT_EQ(::chmod(decoder.c_str(), 0755), 0);
  // A PNG of 4 by 3 red pixels.
  const std::string png = Mark("red.png");
  const unsigned char red[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0x3b, 0x96, 0x39, 0x91, 0x00, 0x00, 0x00,
      0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x47, 0x0c, 0x38, 0x39, 0x00, 0xf5,
      0x31, 0x0b, 0xf5, 0x35, 0x7b, 0xfb, 0x82, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
      0x82};
  std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(red), sizeof red);
  // DRAW: the picture drawn, then a second line, before which the user's
  // interrupt stops the function (and the stop asks whether to debug).
  Start(root + "/bin/zolt",
        "'F' \u2395WI 'New' 'Form' ('caption' 'DrawWin') ('scale' 5) ('size' (100 100))\n"
        "\u2395FX 'DRAW' '''F'' \u2395WI ''Draw'' (''picture'' ''" + png + "'')' '''LINE 2'''\n");
  ASSERT_FALSE(HasFatalFailure());
  Enter("DRAW");
  ASSERT_TRUE(Wait("decoding")) << Told();
  ASSERT_EQ(xv::keys_to(xid, {"ctrl+c"}, env), 0);
  const std::string stopped = xv::wait_window_named("^Function Stopped", env, true);
  if (stopped.empty()) FAIL() << "Ctrl-C did not stop the function drawing\n" << Told() << Quit();
  ASSERT_EQ(xv::keys_to(stopped, {"Escape"}, env), 0);
  ASSERT_TRUE(xv::wait_until([&] { return xv::window_named("^Function Stopped", env, true).empty(); }));
  const std::string text = Quit();
  EXPECT_NE(text.find("\n      DRAW\nDRAW[2]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nLINE 2\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zolt::test
