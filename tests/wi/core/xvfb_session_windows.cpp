// Windows made by lines typed into zolt's session on a user's desktop (Xvfb
// with openbox), the lines typed with xdotool as the user types them: a
// form made from a line opens beside the session, which keeps the keyboard
// for the next line, also after the user closed a window (its close box,
// Alt+F4, with or without a ⎕WE running); the Selector help's example with a
// Button on its Home page shows the page's controls, as the off-screen
// rendering of the same objects does, and they take the user's clicks and
// keys. Skipped only when
// Xvfb cannot start; in CI (CI set) that is a failure instead.
#include <filesystem>
#include <string>

#include "forms/page_control.h"
#include "ide/shell/desktop_kit.h"
#include "wi/controls/controls_kit.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

// The off-screen host builds what the lines build, for its pictures and the
// places of its controls; zolt runs on the desktop beside it.
class XvfbSessionWindows : public ControlFixture, public xv::DesktopSession {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    StartDesktop();
  }
  void TearDown() override {
    StopDesktop();
    ControlFixture::TearDown();
  }
  // A click at a point of a window's content (global to the window's X
  // window, which has no menu bar).
  bool click(const std::string& window, Point at) {
    return xv::run({"xdotool", "mousemove", "--window", window, std::to_string(at.h), std::to_string(at.v),
                    "click", "1"},
                   env, xv::kWait) == 0;
  }
  // )OFF typed into the session, and its text as zolt dumped it.
  std::string session_at_end() {
    if (!enter(")OFF")) return {};
    xv::wait_until([&] { return !zolt->running(); });
    return xv::read_text(tmp.path() + "/dump.txt");
  }
};

// The user's steps: the form's line and Return, a look at the form, then
// the next line and Return, typed on where the keyboard is.
TEST_F(XvfbSessionWindows, AFormMadeFromASessionLineLeavesTheKeyboardWithTheSession) {
  ASSERT_TRUE(activate(xid) && xv::wait_until([&] { return active() == xid; }));
  ASSERT_TRUE(enter_here("'Z1' \u2395WI 'New' 'Form' ('caption' 'Z1') ('size' (100 200))"));
  const std::string form = xv::wait_window_named("^Z1$", env, true);
  ASSERT_FALSE(form.empty()) << "the form did not open";
  // The user looks at the form a moment: longer than a window brought
  // forward while one types waits before it would take the keyboard.
  xv::wait_until([&] { return active() != xid; }, 2.0);
  EXPECT_EQ(active(), xid) << "the form took the keyboard from the session";
  ASSERT_TRUE(enter_here("100+1"));
  const std::string mark = tmp.path() + "/typed-on";
  ASSERT_TRUE(enter_here("\u2395HOST 'touch " + mark + "'"));
  EXPECT_TRUE(xv::wait_until([&] { return std::filesystem::exists(mark); }))
      << "the lines typed after the form's did not reach the session";
  EXPECT_FALSE(xv::window_named("^Z1$", env, true).empty()) << "the form is no longer on the screen";
  const std::string text = session_at_end();
  EXPECT_NE(text.find("\n      100+1\n101\n"), std::string::npos) << text;
}

// A window the user closed (its close box, Alt+F4), made from a session
// line or by a function that waits on it with ⎕WE: the form a session line
// makes next opens beside the session (in the window the closed one left),
// and the line typed at once after it reaches the session.
TEST_F(XvfbSessionWindows, AFormMadeAfterTheUserClosedAWindowLeavesTheKeyboardWithTheSession) {
  const std::string form = "\u2395WI 'New' 'Form' ('scale' 3) ('size' (100 200)) ('caption' ";
  std::string quoted;  // the same in a quoted text
  for (char ch : form) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  ASSERT_TRUE(enter("\u2395FX 'RUN N' 'N " + quoted + "N)' '\u2395WE N'"));
  const struct {
    const char* closed_by;
    bool waited;  // by RUN's ⎕WE
  } cases[] = {{"close box", false}, {"alt+F4", false}, {"close box", true}, {"alt+F4", true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string closed = "W" + std::to_string(++n), next = "N" + std::to_string(n);
    SCOPED_TRACE(std::string(c.closed_by) + (c.waited ? " with \u2395WE running" : ""));
    ASSERT_TRUE(enter(c.waited ? "RUN '" + closed + "'" : "'" + closed + "' " + form + "'" + closed + "')"));
    const std::string window = xv::wait_window_named("^" + closed + "$", env, true);
    ASSERT_FALSE(window.empty()) << closed << " did not open";
    // The user comes to the window and closes it.
    ASSERT_TRUE(activate(window) && xv::wait_until([&] { return active() == window; }));
    if (std::string(c.closed_by) == "close box") {
      ASSERT_TRUE(click_close_box(window));
    } else {
      ASSERT_EQ(xv::keys_to(window, {c.closed_by}, env), 0);
    }
    ASSERT_TRUE(xv::wait_until([&] { return xv::window_named("^" + closed + "$", env, true).empty(); }))
        << closed << " did not close";
    // Once the prompt is back, the user clicks the session.
    ASSERT_TRUE(caught_up());
    ASSERT_TRUE(activate(xid) && xv::wait_until([&] { return active() == xid; }));
    // The form's line and, at once, the next, typed where the keyboard is.
    ASSERT_TRUE(enter_here("'" + next + "' " + form + "'" + next + "')"));
    const std::string mark = tmp.path() + "/typed-on" + std::to_string(n);
    ASSERT_TRUE(enter_here("\u2395HOST 'touch " + mark + "'"));
    ASSERT_TRUE(xv::wait_until([&] { return std::filesystem::exists(mark); }))
        << "the line typed after " << next << "'s did not reach the session";
    EXPECT_FALSE(xv::window_named("^" + next + "$", env, true).empty()) << next << " is not on the screen";
    EXPECT_EQ(active(), xid) << next << " took the keyboard from the session";
  }
}

// The Selector help's example, with a Button on Home whose click prints:
// each page shows its controls when its tab is chosen, the Button's click
// queues its event, and the Edit takes what is typed into it.
TEST_F(XvfbSessionWindows, ASelectorsPagesShowTheirControlsWhichTakeClicksAndKeys) {
  const char* lines[] = {
      "'F' \u2395WI 'New' 'Form' ('scale' 3) ('caption' 'Demo') ('size' (200 300))",
      "'F.S' \u2395WI 'New' 'Selector' ('where' (0 0 200 300))",
      "'F.S.Home' \u2395WI 'New' 'Page' ('caption' 'Home')",
      "'F.S.Work' \u2395WI 'New' 'Page' ('caption' 'Work')",
      "'F.S.Work.Phone' \u2395WI 'New' 'Edit' ('where' (10 10 24 150))",
      "'F.S.Home.Go' \u2395WI 'New' 'Button' ('where' (60 30 24 80)) ('caption' 'Go') ('onClick' '\u2395\u2190''Go "
      "pressed''')",
  };
  for (const char* line : lines) ASSERT_TRUE(enter(line)) << line;
  ASSERT_TRUE(caught_up());
  const std::string form = xv::wait_window_named("^Demo$", env, true);
  ASSERT_FALSE(form.empty()) << "the form did not open";

  // The same objects off screen, clicked in the same places: the Home tab,
  // the Button, the Work tab.
  ASSERT_EQ(make("F", "Form", {text("scale"), I(3), text("caption"), text("Demo"), text("size"), V({200, 300})}), 0);
  ASSERT_EQ(make("F.S", "Selector", {text("where"), V({0, 0, 200, 300})}), 0);
  ASSERT_EQ(make("F.S.Home", "Page", {text("caption"), text("Home")}), 0);
  ASSERT_EQ(make("F.S.Work", "Page", {text("caption"), text("Work")}), 0);
  ASSERT_EQ(make("F.S.Work.Phone", "Edit", {text("where"), V({10, 10, 24, 150})}), 0);
  ASSERT_EQ(make("F.S.Home.Go", "Button", {text("where"), V({60, 30, 24, 80}), text("caption"), text("Go")}), 0);
  sys.GUIOpenPendingWindow();
  Run();
  auto* f = dynamic_cast<QwiWindow*>(find("F"));
  ASSERT_NE(f, nullptr);
  auto* pages = static_cast<TPageControl*>(find("F.S")->control);
  auto tab = [&](int16_t n) {
    const Rect t = pages->TabRect(n);
    Point at = MakePoint(int16_t((t.left + t.right) / 2), int16_t((t.top + t.bottom) / 2));
    pages->LocalToPortPoint(at);
    return at;
  };
  const Point go = CentreOf(find("F.S.Home.Go")->control->GetPaneObject());
  const Point phone = CentreOf(find("F.S.Work.Phone")->control->GetPaneObject());
  HostWindow* offscreen = f->form()->GetMacWindow();
  host.Click(offscreen, tab(1));
  const Picture home = form_pixels(f);
  host.Click(offscreen, go);
  host.Click(offscreen, tab(2));
  const Picture work = form_pixels(f);
  ASSERT_GT(home.ink()[2], 60) << "off screen, the Home page shows nothing below its tabs";

  // On the desktop: the Home tab clicked (the user comes to the form), the
  // page as off screen, its Button clicked; the Work tab, its page as off
  // screen, a number typed into its Edit.
  ASSERT_TRUE(click(form, tab(1)));
  EXPECT_EQ(DifferingBelowBar(form, home, tmp.path() + "/home.xwd", env), 0)
      << "the Home page does not show its Button as off screen";
  ASSERT_TRUE(click(form, go));
  ASSERT_TRUE(click(form, tab(2)));
  EXPECT_EQ(DifferingBelowBar(form, work, tmp.path() + "/work.xwd", env), 0)
      << "the Work page does not show its Edit as off screen";
  ASSERT_TRUE(click(form, phone));
  ASSERT_TRUE(xv::wait_until([&] { return active() == form; }));
  ASSERT_TRUE(apl("", "555"));

  // Back in the session: the Button's event, the Edit's text, the page.
  ASSERT_TRUE(activate(xid));
  ASSERT_TRUE(enter("\u2395WE 0"));
  ASSERT_TRUE(enter("'F.S.Work.Phone' \u2395WI 'text'"));
  ASSERT_TRUE(enter("'F.S' \u2395WI 'value'"));
  const std::string text = session_at_end();
  EXPECT_NE(text.find("\n      \u2395WE 0\nGo pressed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      'F.S.Work.Phone' \u2395WI 'text'\n555\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      'F.S' \u2395WI 'value'\n2\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace zolt::test
