// End to end on a real X server: zolt opens a saved workspace of
// functions, variables and a group, and its workspace explorer, whose
// content must show the same pixels as the off-screen rendering of the same
// window; arrow keys then select the variable, whose details the explorer's
// preview shows in the test dump. Skipped only when Xvfb cannot start; in
// CI (CI set) that is a failure instead.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// The first file of the folder whose name begins with the stem.
std::string find_file(const std::string& folder, const std::string& stem) {
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(folder, ec))
    if (f.path().filename().string().rfind(stem, 0) == 0) return f.path().string();
  return {};
}

constexpr const char* kExplorerCommand = "ZOLT_TEST_SNAPSHOT_COMMAND=13600";

TEST(XvfbExplorer, TheExplorerOfAWorkspaceMatchesItsOffscreenRendering) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::vector<std::string> home = private_home(tmp.path());
  home.push_back("ASAN_OPTIONS=detect_leaks=0");

  // The workspace, made and saved headless.
  {
    std::ofstream script(tmp.path() + "/make.apl");
    script << "⎕FX 'R←A PLUS B' '⍝ adds' 'R←A+B'\n"
           << "⎕FX 'NIL' 'A←1'\n"
           << "V←1 2 3\n"
           << "M←2 3⍴'abcdef'\n"
           << ")GROUP GRP NIL M\n"
           << ")SAVE " << tmp.path() << "/EXPLWS\n";
  }
  ASSERT_EQ(run({ZOLT_APP, "-offscreen", tmp.path() + "/make.apl"}, home, kWait), 0);
  const std::string ws = find_file(tmp.path(), "EXPLWS");
  ASSERT_FALSE(ws.empty()) << "the workspace was not saved";

  // The explorer as the off-screen host draws it.
  std::vector<std::string> offEnv = home;
  offEnv.push_back(kExplorerCommand);
  offEnv.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/off");
  ASSERT_EQ(run({ZOLT_APP, "-offscreen", ws}, offEnv, kWait), 0);
  auto want = read_ppm(tmp.path() + "/off.ppm");
  ASSERT_TRUE(want);

  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  env.insert(env.end(), home.begin(), home.end());
  env.push_back(kExplorerCommand);
  env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
  Child zolt({ZOLT_APP, ws}, env, false);
  ASSERT_TRUE(zolt.started());
  int bar = 0;
  const std::string xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
  ASSERT_FALSE(xid.empty()) << "zolt did not show its explorer";

  // The content, below the window's menu bar, against the off-screen picture.
  int differing = -1;
  std::string sizes;
  for (Deadline by; differing != 0 && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string dump = tmp.path() + "/window.xwd";
    auto got = window_picture(xid, dump, env);
    if (got)
      sizes = std::to_string(got->width) + "x" + std::to_string(got->height) + " against " +
              std::to_string(want->width) + "x" + std::to_string(want->height) + " below " + std::to_string(bar);
    if (!got || got->width < want->width || got->height < want->height + bar) continue;
    differing = 0;
    for (int y = 0; y < want->height; ++y)
      for (int x = 0; x < want->width; ++x)
        differing += got->px[std::size_t(y + bar) * got->width + x] != want->px[std::size_t(y) * want->width + x];
  }
  EXPECT_EQ(differing, 0) << "the explorer on the screen differs from the off-screen one: " << sizes;
  if (const char* keep = std::getenv("ZOLT_TEST_KEEP"); keep && differing != 0) {
    std::filesystem::copy_file(tmp.path() + "/off.ppm", std::string(keep) + "/off.ppm",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(tmp.path() + "/window.xwd", std::string(keep) + "/window.xwd",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // A click on the tree's first row (the group Functions), then arrow
  // keys down to V, the last of the rows Functions, NIL, PLUS, Groups,
  // GRP, Variables, M, V.
  auto keys = [&](const std::string& window, std::vector<std::string> args) {
    if (run({"xdotool", "windowfocus", "--sync", window}, env, kWait) != 0) return -1;
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "60"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return run(cmd, env, kWait);
  };
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "40", std::to_string(bar + 6), "click", "1"}, env, kWait), 0);
  ASSERT_EQ(keys(xid, {"Down", "Down", "Down", "Down", "Down", "Down", "Down"}), 0);
  // )OFF in the session window.
  std::string session;
  for (Deadline by; session.empty() && !by.passed();) {
    Child search({"xdotool", "search", "--name", "^ZOLT Session"}, env, true);
    if (auto line = search.wait_line("", kWait); line && !line->empty()) session = *line;
    if (session.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(session.empty()) << "no session window";
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", session}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "type", "--delay", "60", ")OFF"}, env, kWait), 0);
  ASSERT_EQ(keys(session, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("=== WS Explorer EXPLWS\nFunctions\n  NIL\n  PLUS\nGroups\n  GRP\nVariables\n  M\n  V\n---\n"
                      "V: Integer vector, length 3\n"),
            std::string::npos)
      << text;
}

}  // namespace
