// End to end on a real X server: an APL script run by zolt makes a window,
// draws a chart-like picture on it (axes, a line, a caption and a pie) and
// waits; the window must show the same pixels as the off-screen rendering of
// the same drawing, and the close box (the window manager's close request,
// sent as WM_DELETE_WINDOW) runs the window's onClose callback, after which
// the script ends; a modal wait ended by the close box leaves the next form
// working. Under a window manager, forms show where "where" puts them and
// dialogs open over their windows. Skipped only when Xvfb cannot start; in
// CI (CI set) that is a failure.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/wikit.h"
#include "wi/core/x_close.h"
#include "support/x_frame.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbWindow = WindowFixture;

TEST_F(XvfbWindow, ChartDrawnByAScriptMatchesOffScreenAndItsCloseBoxRunsOnClose) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The off-screen rendering of the script's drawing.
  QwiWindow* w = window("F", 160, 240);
  ASSERT_NE(w, nullptr);
  const Image commands = List({
      Cmd("pen", {I(1), I(0), I(2)}),
      Cmd("line", {M(3, 2, {140, 20, 20, 20, 140, 20})}),
      Cmd("line", {M(2, 2, {140, 20, 140, 220})}),
      Cmd("pen", {I(1), I(255)}),
      Cmd("line", {M(4, 2, {120, 30, 80, 80, 100, 130, 40, 200})}),
      Cmd("font", {text("DejaVu Sans"), I(12)}),
      Cmd("text", {text("Sales"), I(4), I(100)}),
      Cmd("brush", {I(1), V({0, 128, 255})}),
      Cmd("circle", {I(60), I(170), I(25), I(1), I(0), I(120), I(7)}),
  });
  ASSERT_EQ(draw(w, commands), 0);
  const Picture want = pixels(w);
  ASSERT_EQ(want.height, 160);
  ASSERT_EQ(want.width, 240);

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  // (Its standard error kept, to be shown should it end early.)
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(CHART_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  // The window, once it is on the screen.
  const std::string xid = WaitScriptWindow("ChartWin", zolt, env);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show"
                            << (zolt.running() ? std::string()
                                               : "; zolt ended with status " + std::to_string(zolt.exit_status()) +
                                                     ", signal " + std::to_string(zolt.end_signal()))
                            << "\n" << xv::read_text(errors);

  // Its content below the menu bar against the off-screen picture.
  const int best = DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env);
  EXPECT_EQ(best, 0) << "the window on the screen differs from the off-screen drawing";

  // The close box: onClose runs, deletes the window, and the script ends.
  ASSERT_TRUE(send_delete(server.display(), std::stoul(xid)));
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end after the close box";
  std::ifstream dump(tmp.path() + "/dump.txt");
  std::stringstream text;
  text << dump.rdbuf();
  EXPECT_NE(text.str().find("CLOSED BY CALLBACK 1"), std::string::npos) << text.str();
}

// The window on the screen once visible (its id), or "" after about 30 s.
std::string visible_window(const std::vector<std::string>& env, const std::string& name, const std::string& folder,
                           xv::Child& zolt) {
  std::string xid;
  for (xv::Deadline by; xid.empty() && zolt.running() && !by.passed();) {
    const std::string list = folder + "/ids.txt";
    xv::run({"sh", "-c", "xdotool search --onlyvisible --name " + name + " > '" + list + "'"}, env, xv::kWait);
    std::ifstream f(list);
    if (!(f >> xid)) xid.clear();
    if (xid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return xid;
}

// A window's content is painted: its middle row, inside the frame, is the
// form's white (a window left unpainted shows black).
bool painted_white(const std::vector<std::string>& env, const std::string& xid, const std::string& folder) {
  for (xv::Deadline by; !by.passed();) {
    const std::string dump = folder + "/window.xwd";
    if (auto got = xv::window_picture(xid, dump, env); got && got->width > 40 && got->height > 40) {
      int white = 0;
      const int y = got->height / 2;
      for (int x = 10; x < got->width - 10; ++x)
        white += (got->px[size_t(y) * size_t(got->width) + size_t(x)] & 0xFFFFFF) == 0xFFFFFF;
      if (white == got->width - 20) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A form made modal by 'wait' and waited on by ⎕WE: its close box (no
// onClose callback) deletes it and ends the wait; a second form made after
// it paints, and its close box ends the second wait; the script then ends.
TEST(XvfbWindows, TheCloseBoxEndsAModalWaitAndTheNextFormWorks) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(CLOSE_BOX_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  const auto told = [&] {
    return xv::read_text(errors) + xv::read_text(tmp.path() + "/dump.txt") +
           (zolt.running() ? "" : "(zolt ended)");
  };

  const std::string modal = visible_window(env, "ModalWin", tmp.path(), zolt);
  ASSERT_FALSE(modal.empty()) << "the modal form did not show\n" << told();
  EXPECT_TRUE(painted_white(env, modal, tmp.path())) << "the modal form is not painted";
  ASSERT_TRUE(send_delete(server.display(), std::stoul(modal)));

  const std::string second = visible_window(env, "SecondWin", tmp.path(), zolt);
  ASSERT_FALSE(second.empty()) << "the close box did not end the wait\n" << told();
  EXPECT_TRUE(painted_white(env, second, tmp.path())) << "the form after the wait is not painted";
  ASSERT_TRUE(send_delete(server.display(), std::stoul(second)));

  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the second close box did not end the wait\n" << told();
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\nWAIT ENDED\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nSECOND ENDED\n"), std::string::npos) << text;
}

// Ctrl-C in the session ends a modal ⎕WE wait: the form waited on and the
// next form made paint, and the next form's close box ends its wait.
TEST(XvfbWindows, AnInterruptedWaitLeavesEveryWindowWorking) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(INTERRUPTED_WAIT_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  const auto told = [&] {
    return xv::read_text(errors) + xv::read_text(tmp.path() + "/dump.txt") +
           (zolt.running() ? "" : "(zolt ended)");
  };

  const std::string first = visible_window(env, "FirstWin", tmp.path(), zolt);
  ASSERT_FALSE(first.empty()) << "the modal form did not show\n" << told();
  const std::string session = visible_window(env, "'ZOLT Session'", tmp.path(), zolt);
  ASSERT_FALSE(session.empty()) << told();
  // Ctrl-C until the next form shows (one pressed before the wait began
  // finds the task between lines and does nothing).
  std::string second;
  for (int attempt = 0; attempt < 30 && second.empty() && zolt.running(); ++attempt) {
    // As a user would: the session window focused, then Ctrl-C.
    xv::run({"xdotool", "windowfocus", "--sync", session}, env, xv::kWait);
    xv::run({"xdotool", "key", "--window", session, "ctrl+c"}, env, xv::kWait);
    for (int i = 0; i < 10 && second.empty(); ++i) {
      xv::run({"sh", "-c", "xdotool search --onlyvisible --name SecondWin > '" + tmp.path() + "/ids.txt'"}, env, xv::kWait);
      std::ifstream f(tmp.path() + "/ids.txt");
      if (!(f >> second)) second.clear();
      if (second.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_FALSE(second.empty()) << "Ctrl-C did not end the wait\n" << told();
  EXPECT_TRUE(painted_white(env, second, tmp.path())) << "the form after the interrupted wait is not painted";
  // The second form, which opened while the user typed, is given the focus
  // first: a window that waits for the keyboard comes forward once the
  // typing is over, which could put it over the first again. Then the first
  // form, under the second, raised: it paints what it uncovers.
  EXPECT_EQ(xv::run({"xdotool", "windowfocus", "--sync", second}, env, xv::kWait), 0);
  EXPECT_EQ(xv::run({"xdotool", "windowraise", first}, env, xv::kWait), 0);
  EXPECT_TRUE(painted_white(env, first, tmp.path())) << "the interrupted form is not painted";
  ASSERT_TRUE(send_delete(server.display(), std::stoul(second)));
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the close box did not end the second wait\n" << told();
  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\nSECOND ENDED\n"), std::string::npos) << text;
}

// Under a window manager, as on the user's desktop: forms made with a
// "where" (top, left, height, width in pixels) show their frames' corners
// there, the title bar and a form's menu bar below it, one at the screen's
// top edge too; read back once shown, "where" gives what was asked.
// An X server with a window manager (openbox), as the user's desktop has,
// and the environment of a zolt run there, its errors kept in `errors`.
class XvfbManagedWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
    ZOLT_XVFB_SKIP_IF(!xv::have_program("openbox"), "openbox is not installed");
    ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
    ASSERT_FALSE(tmp.path().empty());
    server = std::make_unique<xv::Server>(screen);
    ZOLT_XVFB_SKIP_IF(server->display().empty(), "Xvfb did not start");
    wm = std::make_unique<xv::WindowManager>(*server, tmp.path());
    ASSERT_TRUE(wm->running()) << "the window manager did not start";
    env = ScriptEnv(*server, tmp.path());
    errors = tmp.path() + "/stderr.txt";
  }
  void TearDown() override {
    wm.reset();
    server.reset();
  }
  // What zolt said, for a failure's message.
  std::string told(xv::Child& zolt) { return xv::read_text(errors) + (zolt.running() ? "" : "(zolt ended)"); }

  xv::TempDir tmp;
  std::string screen = "640x480x24";
  std::unique_ptr<xv::Server> server;
  std::unique_ptr<xv::WindowManager> wm;
  std::vector<std::string> env;
  std::string errors;
};

TEST_F(XvfbManagedWindows, AFormsWhereIsWhereTheWindowManagerPutsItsFrame) {
  xv::Child zolt = StartScript(WHERE_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  const auto told = [&] { return this->told(zolt); };

  struct Asked {
    const char* name;
    int top, left;
  };
  std::string first;
  for (const Asked& a : {Asked{"WhereWin", 20, 20}, Asked{"TopEdgeWin", 0, 330}, Asked{"MenuBarWin", 250, 100}}) {
    const std::string xid = visible_window(env, a.name, tmp.path(), zolt);
    ASSERT_FALSE(xid.empty()) << a.name << " did not show\n" << told();
    if (first.empty()) first = xid;
    std::optional<std::pair<int, int>> at;
    xv::wait_until([&] {
      at = frame_corner(server->display(), std::stoul(xid));
      return at && at->first == a.left && at->second == a.top;
    });
    ASSERT_TRUE(at) << a.name;
    EXPECT_EQ(at->first, a.left) << a.name << "'s frame";
    EXPECT_EQ(at->second, a.top) << a.name << "'s frame";
  }
  ASSERT_TRUE(send_delete(server->display(), std::stoul(first)));
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end\n" << told();
  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\nWHERE F 20 20 200 300\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nWHERE G 0 330 100 200\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nWHERE H 250 100 100 200\n"), std::string::npos) << text;
}

// Under a window manager, a dialog belongs to the window it opens over (it
// is transient for it) and opens centred on it, on the screen: a message box
// shown from a form's key callback over that form, the function-stopped
// question over the session, and Save As (Ctrl+S in a CLEAR WS) over the
// session, as large as its content and no larger than the screen. A path
// typed into Save As's name field, Return typed right after it, saves there.
TEST_F(XvfbManagedWindows, DialogsOpenCentredOverTheirWindowAndSaveAsSavesOnReturn) {
  // The script's lines, then the session stays open for the keys below.
  xv::Child zolt({"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ZOLT_APP, DIALOG_SCRIPT, errors}, env, false);
  ASSERT_TRUE(zolt.started());
  const auto told = [&] { return this->told(zolt); };
  const std::string& display = server->display();
  // Whether a dialog is transient for its window and centred on it (within
  // a few pixels: a dialog's decorations are guessed until one has shown),
  // its frame on the screen.
  const auto over = [&](const std::string& dialog, const std::string& window) -> testing::AssertionResult {
    std::optional<FrameRect> d, w;
    const bool centred = xv::wait_until([&] {
      d = frame_rect(display, std::stoul(dialog));
      w = frame_rect(display, std::stoul(window));
      return d && w && centred_on(*d, *w);
    });
    if (!d || !w) return testing::AssertionFailure() << "no frame to read";
    const auto where = [](const FrameRect& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
             std::to_string(r.bottom);
    };
    if (!centred) return testing::AssertionFailure() << "frame " << where(*d) << " over " << where(*w);
    if (d->left < 0 || d->top < 0 || d->right > 640 || d->bottom > 480)
      return testing::AssertionFailure() << "frame " << where(*d) << " off the screen";
    if (transient_for(display, std::stoul(dialog)) != std::stoul(window))
      return testing::AssertionFailure() << "not transient for its window";
    return testing::AssertionSuccess();
  };
  // Keys to a window until `until` shows (the first may come before the
  // window takes keys); the window that showed, or "".
  const auto keys_until = [&](const std::string& to, const std::vector<std::string>& keys, const std::string& until) {
    std::string shown;
    for (xv::Deadline by; shown.empty() && zolt.running() && !by.passed();) {
      xv::keys_to(to, keys, env);
      // (A retry interval, not the bound.)
      xv::wait_until([&] { return !(shown = xv::window_named(until, env, true)).empty(); }, 10);
    }
    return shown;
  };

  const std::string form = WaitScriptWindow("OwnerWin", zolt, env);
  ASSERT_FALSE(form.empty()) << "the form did not show\n" << told();
  const std::string session = xv::window_named("^ZOLT Session ", env, true);
  ASSERT_FALSE(session.empty());
  const std::string box = keys_until(form, {"x"}, "^AskWin$");
  ASSERT_FALSE(box.empty()) << "the key callback's message box did not show\n" << told();
  EXPECT_TRUE(over(box, form)) << "the message box";
  xv::keys_to(box, {"Return"}, env);
  const std::string stopped = xv::wait_window_named("^Function Stopped$", env, true);
  ASSERT_FALSE(stopped.empty()) << "the error did not ask whether to debug\n" << told();
  EXPECT_TRUE(over(stopped, session)) << "the function-stopped question";
  xv::keys_to(stopped, {"Escape"}, env);
  ASSERT_TRUE(xv::wait_until([&] { return xv::window_named("^Function Stopped$", env, true).empty(); }));

  // Save As, once the session takes commands again.
  const std::string save_as = keys_until(session, {"ctrl+s"}, "^Save APL workspace$");
  ASSERT_FALSE(save_as.empty()) << "Ctrl+S did not open Save As\n" << told();
  EXPECT_TRUE(over(save_as, session)) << "Save As";
  // As large as its content: the least size it asks for (GTK would make it
  // 60 by 45 characters, more than this screen).
  const std::optional<WindowSizes> sizes = window_sizes(display, std::stoul(save_as));
  ASSERT_TRUE(sizes);
  EXPECT_GT(sizes->least_width, 0);
  EXPECT_EQ(sizes->width, sizes->least_width);
  EXPECT_EQ(sizes->height, sizes->least_height);
  const std::string saved = tmp.path() + "/saved.aws";
  ASSERT_EQ(xv::type_to(save_as, saved, env), 0);
  ASSERT_EQ(xv::run({"xdotool", "key", "Return"}, env, xv::kWait), 0);
  std::error_code ec;
  EXPECT_TRUE(xv::wait_until([&] { return std::filesystem::exists(saved, ec); }))
      << "Return in the name field did not save\n" << told();
  EXPECT_TRUE(xv::wait_until([&] { return xv::window_named("^Save APL workspace$", env, true).empty(); }));

  ASSERT_EQ(xv::type_to(session, ")OFF", env), 0);
  ASSERT_EQ(xv::keys_to(session, {"Return"}, env), 0);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end\n" << told();
  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\nANSWER 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      BAD\nDOMAIN ERROR\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      )SAVE  '" + saved + "'\n"), std::string::npos) << text;
}

// The user's desktop: a screen of 1600 by 1000 with the session window's
// frame at 301,170, 1000 by 700, as its preferences place it.
class XvfbUsersDesktop : public XvfbManagedWindows {
 protected:
  static constexpr int kWidth = 1600, kHeight = 1000;
  XvfbUsersDesktop() { screen = "1600x1000x24"; }
  void SetUp() override {
    ASSERT_FALSE(tmp.path().empty());
    std::filesystem::create_directories(tmp.path() + "/config/zolt");
    std::ofstream(tmp.path() + "/config/zolt/ZOLT Preferences")
        << "*session_win_default_x: 301\n*session_win_default_y: 170\n*session_win_default_w: 1000\n"
           "*session_win_default_h: 700\n";
    XvfbManagedWindows::SetUp();
  }
};

// Where a frame of the size of `d` belongs over the frame `over`: centred on
// it, moved only as far as the screen (all of it the work area) needs.
FrameRect CentredOver(const FrameRect& d, const FrameRect& over, int width, int height) {
  const int w = d.right - d.left, h = d.bottom - d.top;
  const int left = std::clamp(over.left + (over.right - over.left - w) / 2, 0, std::max(0, width - w));
  const int top = std::clamp(over.top + (over.bottom - over.top - h) / 2, 0, std::max(0, height - h));
  return FrameRect{left, top, left + w, top + h};
}

std::string Where(const FrameRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The environment's dialogs share the window of their kind, kept from one
// dialog to the next, and the Image object's Open dialog is GTK's. As the
// user met them, one after another: each showing comes on the screen
// where it stays (its frame, decorations included, where the window
// manager first maps it is where it is when it goes), and that is centred
// over the session window by its own size, moved only as far as the
// screen needs, whatever dialog came before: a message box, the quit
// question, Preferences and the overwrite warning after the wider
// function-stopped question, the quit question after the wider
// Preferences, Display Variable after the wider Breakpoints, each again;
// with the session hanging off the screen's bottom-right corner, the
// message box, the quit question and the taller function-stopped question
// within the screen, all of their frames. Escape cancels the quit question
// (Cancel its default), after which what is typed goes to the session, and
// every Ctrl+Q asks, also the one right after a cancelled one.
TEST_F(XvfbUsersDesktop, EachDialogOpensByItsOwnSizeAndTheQuitQuestionTakesEscapeAndEveryCtrlQ) {
  const std::string& display = server->display();
  OpeningPlaces places(display);
  ASSERT_TRUE(places.watching());
  xv::Child zolt({"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ZOLT_APP, DIALOGS_SCRIPT, errors}, env, false);
  ASSERT_TRUE(zolt.started());
  const auto told = [&] { return this->told(zolt); };
  const auto gone = [&](const std::string& name) {
    return xv::wait_until([&] { return xv::window_named(name, env, true).empty(); });
  };

  // The script's last line makes a form: it shows once the script has run.
  // Its close box deletes it.
  const std::string ready = WaitScriptWindow("ReadyWin", zolt, env);
  ASSERT_FALSE(ready.empty()) << "the script's form did not show\n" << told();
  const std::string session = xv::wait_window_named("^ZOLT Session ", env, true);
  ASSERT_FALSE(session.empty()) << told();
  ASSERT_TRUE(send_delete(display, std::stoul(ready)));
  ASSERT_TRUE(gone("^ReadyWin$"));
  std::optional<FrameRect> over = frame_rect(display, std::stoul(session));
  ASSERT_TRUE(over);
  ASSERT_TRUE(over->left == 301 && over->top == 170) << "the session's frame at " << Where(*over);

  // The dialog (a window `name` names, or the one `find` finds), once it
  // shows: where it came on the screen. Then `keys` close it: where it went
  // from must be the same place, and that is centred over the session by
  // the dialog's own size within the screen (within a pixel: until a
  // dialog of its kind has shown, its decorations are guessed).
  const auto check = [&](const std::string& what, const std::function<std::string()>& find,
                         const std::vector<std::string>& keys) -> testing::AssertionResult {
    std::string dialog;
    xv::wait_until([&] { return !(dialog = find()).empty(); });
    if (dialog.empty()) return testing::AssertionFailure() << what << " did not show\n" << told();
    std::optional<FrameRect> opened, closed;
    xv::wait_until([&] { return (opened = places.opened(std::stoul(dialog))).has_value(); });
    // (Keys that come before the dialog takes them are sent again.)
    for (xv::Deadline by; !closed && !by.passed();) {
      xv::keys_to(dialog, keys, env);
      xv::wait_until([&] { return (closed = places.closed(std::stoul(dialog))).has_value(); }, 10);
    }
    if (!opened || !closed) return testing::AssertionFailure() << what << ": no frame to read\n" << told();
    const FrameRect want = CentredOver(*closed, *over, kWidth, kHeight);
    if (Where(*opened) != Where(*closed))
      return testing::AssertionFailure() << what << " opened at " << Where(*opened) << " and went from "
                                         << Where(*closed) << " (centred: " << Where(want) << ")";
    if (std::abs(closed->left - want.left) > 1 || std::abs(closed->top - want.top) > 1)
      return testing::AssertionFailure() << what << " at " << Where(*closed) << " over the session at "
                                         << Where(*over) << ", not at " << Where(want);
    if (closed->left < 0 || closed->top < 0 || closed->right > kWidth || closed->bottom > kHeight)
      return testing::AssertionFailure() << what << " at " << Where(*closed) << ", off the screen";
    return testing::AssertionSuccess();
  };
  const auto named = [&](const std::string& name) {
    return [&env = this->env, name] { return xv::window_named(name, env, true); };
  };
  // Keys to the session until `name` shows (the first may come before the
  // session takes keys again).
  const auto ask = [&](const std::vector<std::string>& keys, const std::string& name) {
    return [&, keys, name] {
      std::string shown;
      for (xv::Deadline by; shown.empty() && zolt.running() && !by.passed();) {
        xv::keys_to(session, keys, env);
        shown = xv::wait_window_named(name, env, true, 10);
      }
      return shown;
    };
  };
  // A line typed into the session.
  const auto enter = [&](const std::string& line) {
    ASSERT_EQ(xv::type_to(session, line, env), 0);
    ASSERT_EQ(xv::keys_to(session, {"Return"}, env), 0);
  };
  // An item of the session's menu bar: `keys` from its first menu, opened.
  const auto from_menu = [&](const std::vector<std::string>& keys, const std::string& name) {
    return [&, keys, name] {
      std::string shown;
      for (int attempt = 0; attempt < 5 && shown.empty() && zolt.running(); ++attempt) {
        if (!xv::open_menu(session, 15, 12, env)) continue;
        std::vector<std::string> cmd = {"xdotool", "key", "--delay", "100"};
        cmd.insert(cmd.end(), keys.begin(), keys.end());
        xv::run(cmd, env, xv::kWait);
        shown = xv::wait_window_named(name, env, true, 10);
      }
      return shown;
    };
  };
  const std::vector<std::string> escape = {"Escape"};
  const std::vector<std::string> preferences = {"Right", "Right", "Up", "Return"};
  const auto stopped = [&](const std::string& what) {
    enter("BAD");
    EXPECT_TRUE(check(what, named("^Function Stopped$"), escape));
    ASSERT_TRUE(gone("^Function Stopped$"));
  };

  // After the function-stopped question (460 wide), the message box and
  // the quit question (360 wide), Preferences (640 wide) and the overwrite
  // warning, each the first of its kind after it.
  stopped("the function-stopped question");
  enter("ASK");
  EXPECT_TRUE(check("the message box after the function-stopped question", named("^A Message$"), {"Return"}));
  stopped("the function-stopped question after the message box");
  EXPECT_TRUE(check("the quit question after the function-stopped question", ask({"ctrl+q"}, "^ZOLT Warning$"),
                    escape));
  ASSERT_TRUE(gone("^ZOLT Warning$")) << "Escape did not cancel the quit question\n" << told();
  // The keys typed next go to the session, and the next Ctrl+Q, pressed
  // once, asks again.
  enter("X+1");
  ASSERT_EQ(xv::keys_to(session, {"ctrl+q"}, env), 0);
  EXPECT_TRUE(check("the quit question asked again", named("^ZOLT Warning$"), escape))
      << "the Ctrl+Q after a cancelled quit question did not ask";
  ASSERT_TRUE(gone("^ZOLT Warning$"));
  stopped("the function-stopped question after the quit question");
  EXPECT_TRUE(check("Preferences after the function-stopped question", from_menu(preferences, "^Preferences$"),
                    escape));
  ASSERT_TRUE(gone("^Preferences$"));
  EXPECT_TRUE(check("Preferences again", from_menu(preferences, "^Preferences$"), escape));
  ASSERT_TRUE(gone("^Preferences$"));
  EXPECT_TRUE(check("the quit question after Preferences", ask({"ctrl+q"}, "^ZOLT Warning$"), escape));
  ASSERT_TRUE(gone("^ZOLT Warning$"));
  stopped("the function-stopped question after the quit question");
  EXPECT_TRUE(check("the overwrite warning after the function-stopped question",
                    ask({"ctrl+o"}, "^ZOLT Warning$"), escape));
  ASSERT_TRUE(gone("^ZOLT Warning$"));

  // Display Variable (360 wide) after Breakpoints (552 wide), each again.
  enter(")RESET");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(check("Breakpoints", from_menu({"Right", "Right", "Right", "Up", "Up", "Return"}, "^Breakpoints$"),
                      escape));
    ASSERT_TRUE(gone("^Breakpoints$"));
    EXPECT_TRUE(check("Display Variable after Breakpoints",
                      from_menu({"Right", "Up", "Up", "Return"}, "^Display Variable$"), escape));
    ASSERT_TRUE(gone("^Display Variable$"));
  }

  // The Image object's Open dialog (GTK's file chooser), over the session.
  enter("PICK");
  const auto chooser = [&] {
    xv::Child search({"xdotool", "search", "--onlyvisible", "--name", "^zolt$"}, env, true);
    for (std::optional<std::string> id; (id = search.wait_line("", xv::kWait));)
      if (window_role(display, std::stoul(*id)) == "GtkFileChooserDialog") return *id;
    return std::string();
  };
  EXPECT_TRUE(check("the Image object's Open dialog", chooser, escape));

  // The session hanging off the screen's bottom-right corner: each dialog
  // within the screen, the message box (its own height fitted to its text)
  // twice, the quit question, the taller function-stopped question, and
  // the quit question after it.
  ASSERT_EQ(xv::run({"xdotool", "windowmove", session, "1350", "820"}, env, xv::kWait), 0);
  ASSERT_TRUE(xv::wait_until([&] {
    over = frame_rect(display, std::stoul(session));
    return over && over->left == 1350 && over->top == 820;
  })) << "the session did not move";
  for (int i = 0; i < 2; ++i) {
    enter("ASK");
    EXPECT_TRUE(check("the message box over the session off the corner", named("^A Message$"), {"Return"}));
    ASSERT_TRUE(gone("^A Message$"));
  }
  EXPECT_TRUE(check("the quit question over the session off the corner", ask({"ctrl+q"}, "^ZOLT Warning$"),
                    escape));
  ASSERT_TRUE(gone("^ZOLT Warning$"));
  stopped("the function-stopped question over the session off the corner");
  EXPECT_TRUE(check("the quit question after it", ask({"ctrl+q"}, "^ZOLT Warning$"), escape));
  ASSERT_TRUE(gone("^ZOLT Warning$"));

  enter(")OFF");
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end\n" << told();
  const std::string text = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      X+1\n2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nANSWER 1\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zolt::test
