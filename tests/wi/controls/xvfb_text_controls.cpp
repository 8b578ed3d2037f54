// End to end on a real X server: an APL script run by zolt shows a form
// with an Edit, then one with a RichEdit. Text typed into each through the
// X server (xdotool), APL characters included (by their Alt keys), is what
// APL reads back with ⎕WI. Each control's onChange callback puts the text's
// ⎕AV indices in the window title, so the test waits for every character
// to arrive (and retypes one that went astray); a final "." makes the
// callback print the text and close the form. Return in a word-wrapped Edit
// is a new line in it, in a one-line Edit it presses the form's default
// button. A Document window on the screen shows the pixels of its
// off-screen rendering. Skipped only when Xvfb cannot start.
#include <algorithm>
#include <fstream>
#include <string>

#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

// The title the script shows for a text: a letter, then the ⎕AV index
// (origin 1) of each character.
std::string title_of(char which, const std::string& utf8) {
  std::string t(1, which);
  const Text codes = typed(utf8);
  for (size_t i = 0; i < codes.size(); ++i) t += (i ? " " : "") + std::to_string(int(codes[i]) + 1);
  return t;
}

// With no window manager on the server, nothing keeps a new form focused
// (a form that goes away, or one that maps late, leaves the keys
// elsewhere): each key is sent after focusing the form, as a user's click
// would have it.
TEST(XvfbTextControls, TextTypedIntoAnEditAndARichEditIsWhatWIReadsBack) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(TEXT_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  const std::string out = tmp.path() + "/out.txt";
  // The window of a title, once it is on the screen, focused.
  auto window = [&](const std::string& name) {
    std::string xid;
    for (xv::Deadline by; xid.empty() && zolt.running() && !by.passed();) {
      xv::run({"sh", "-c", "xdotool search --name " + name + " > '" + out + "'"}, env, xv::kWait);
      std::ifstream ids(out);
      if (!(ids >> xid)) xid.clear();
      if (xid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!xid.empty() && xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait) != 0) xid.clear();
    return xid;
  };
  auto title = [&](const std::string& xid) {
    xv::run({"sh", "-c", "xdotool getwindowname " + xid + " > '" + out + "'"}, env, xv::kWait);
    std::string t = xv::read_text(out);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
  };
  // A generous bound: a key typed again while the first is still on its
  // way under load would arrive twice.
  auto wait_title = [&](const std::string& xid, const std::string& want) {
    for (xv::Deadline by; !by.passed();) {
      if (title(xid) == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  // Types into the window's control one key at a time: a plain
  // character as itself, an APL one as its Alt key of the standard APL
  // keyboard; then "." which ends the window.
  struct Key {
    std::string key, utf8;
  };
  auto type_into = [&](const std::string& name, char which, int y, const std::vector<Key>& keys) {
    const std::string xid = window(name);
    ASSERT_FALSE(xid.empty()) << name << " did not show\n" << xv::read_text(errors);
    // A click in the control (y in the window: inside it whether or not a
    // menu bar of up to 25 pixels is above the content).
    ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, "150", std::to_string(y), "click", "1"}, env, xv::kWait), 0);
    std::string sent;
    for (const Key& k : keys) {
      bool arrived = false;
      for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        // Each key to the form with the focus, as a user's would be.
        ASSERT_EQ(xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait), 0);
        if (k.key.empty()) {
          ASSERT_EQ(xv::run({"xdotool", "type", "--delay", "40", "--", k.utf8}, env, xv::kWait), 0);
        } else {
          ASSERT_EQ(xv::run({"xdotool", "key", "--delay", "40", k.key}, env, xv::kWait), 0);
        }
        arrived = wait_title(xid, title_of(which, sent + k.utf8));
        if (!arrived && title(xid) != title_of(which, sent) && !sent.empty()) {
          ASSERT_EQ(xv::run({"xdotool", "key", "BackSpace"}, env, xv::kWait), 0);
          ASSERT_TRUE(wait_title(xid, title_of(which, sent))) << title(xid);
        }
      }
      sent += k.utf8;
      ASSERT_TRUE(arrived) << "the text did not arrive: " << title(xid) << "\n" << xv::read_text(errors);
    }
    ASSERT_EQ(xv::run({"xdotool", "type", "."}, env, xv::kWait), 0);
  };
  // ab⍴⍳ x←⎕ and ⎕IO+1⋄y→z
  const std::vector<Key> edit_keys = {{"", "a"},
                                      {"", "b"},
                                      {"alt+r", "\u2374"},
                                      {"alt+i", "\u2373"},
                                      {"", " "},
                                      {"", "x"},
                                      {"alt+bracketleft", "\u2190"},
                                      {"alt+l", "\u2395"}};
  const std::vector<Key> rich_keys = {{"alt+l", "\u2395"}, {"", "I"}, {"", "O"},
                                      {"", "+"},            {"", "1"}, {"alt+grave", "\u22c4"},
                                      {"", "y"},            {"alt+bracketright", "\u2192"}, {"", "z"}};
  std::string edit_text, rich_text;
  for (const Key& k : edit_keys) edit_text += k.utf8;
  for (const Key& k : rich_keys) rich_text += k.utf8;
  type_into("EditWin", 'E', 47, edit_keys);
  type_into("RichWin", 'R', 60, rich_keys);

  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nEdit[" + edit_text + "]\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nRichEdit[" + rich_text + "]\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

// Return in a word-wrapped (several-line) Edit of a form with a default
// button is a new line in the text (it pressed the button, and the line
// break was lost); in a one-line Edit it presses the default button, whose
// callback prints both texts and ends the form.
TEST(XvfbTextControls, ReturnIsANewLineInAWrappedEditAndPressesTheDefaultInAOneLineEdit) {
  ScriptRun run;
  ZOLT_XVFB_RUN_SCRIPT(run, RETURNS_SCRIPT, "ReturnWin");
  // A click in each Edit (the form has no menu bar), then the keys.
  ASSERT_EQ(run.click(MakePoint(150, 30)), 0);
  ASSERT_EQ(xv::keys_to(run.xid, {"o", "n", "e", "Return", "t", "w", "o"}, run.env), 0);
  ASSERT_EQ(run.click(MakePoint(150, 90)), 0);
  ASSERT_EQ(xv::keys_to(run.xid, {"x", "Return"}, run.env), 0);
  ASSERT_TRUE(run.ended()) << "the script did not end\n" << xv::read_text(run.errors);
  const std::string session = run.session();
  EXPECT_NE(session.find("\nmulti one\ntwo\nsingle x\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

using XvfbDocument = ControlFixture;

TEST_F(XvfbDocument, ADocumentWindowLooksAsOffScreen) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The script's window on the off-screen host.
  Text doc_text = typed("A document");
  doc_text.push_back(13);
  doc_text += typed("of two lines");
  ASSERT_EQ(make("D", "Document",
                 {text("caption"), text("DocWin"), text("scale"), I(5), text("size"), V({120, 200}), text("text"),
                  raw_text_image(doc_text)}),
            0);
  sys.GUIOpenPendingWindow();
  Run();
  auto* doc = dynamic_cast<QwiWindow*>(find("D"));
  ASSERT_NE(doc, nullptr);
  const Picture want = form_pixels(doc);
  ASSERT_EQ(want.height, 120);
  ASSERT_EQ(want.width, 200);
  // The pane's vertical bar, which hides while there is nothing to scroll,
  // is drawn off-screen but hidden on the screen: the strip it takes is
  // left out of the comparison.
  const int compared_width = want.width - 15;

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path(), false);
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(DOCUMENT_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  const std::string xid = WaitScriptWindow("DocWin", zolt, env);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);

  // Its content (below a menu bar, if any) against the off-screen picture.
  const int best = DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env, nullptr, compared_width);
  EXPECT_EQ(best, 0) << "the window on the screen differs from the off-screen rendering";
  zolt.stop();
}

}  // namespace
}  // namespace zolt::test
