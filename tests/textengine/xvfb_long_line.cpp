// End to end under Xvfb with openbox, as the user met it: zolt's script
// makes a form with a RichEdit without word wrap ('style' 80) and gives it
// one line of 8000 characters; the user clicks into it, presses Ctrl-Home,
// drags the horizontal bar's thumb to the middle; then, from the session,
// gives it a line of 4 million characters, clicks and presses Ctrl-Home.
// At each step the window shows what the same form shows off screen, its
// bar's thumb included, and the text there is what a pane holding only the
// characters that show (from a word's start left of the view) shows,
// placed alike. Skipped only when Xvfb or openbox is missing; in CI that
// is a failure.
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/keys.h"
#include "support/xvfbkit.h"
#include "textengine/apl_rich_edit.h"
#include "textengine/textkit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_rich_edit.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

constexpr int kHeight = 300, kWidth = 600;

class XvfbLongLine : public ControlFixture {
 protected:
  // The line of n characters the script makes.
  static std::string Line(int n) {
    const std::string word = "abc defg hij ";
    std::string line;
    while (int(line.size()) < n) line += word;
    line.resize(std::size_t(n));
    return line;
  }
  // The in-process twin of the script's form: "R", its RichEdit "R.E".
  MRichEdit* pane() { return dynamic_cast<QwiRichEdit*>(find("R.E"))->edit(); }
  LWindow* twin_window() { return dynamic_cast<QwiWindow*>(find("R"))->form(); }
  // The twin's text area: the form above the pane's horizontal bar (which
  // sits inside its one-pixel border), the bar being drawn on the screen
  // as an active window's and off screen as an inactive one's.
  Picture Twin() { return TextArea(form_pixels(dynamic_cast<QwiWindow*>(find("R")))); }
  Picture TextArea(const Picture& p) {
    Picture area;
    area.width = kWidth;
    area.height = kHeight - pane()->GetBarWidth() - 1;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) area.px.push_back(p.at(y, x));
    return area;
  }
  // Where the twin's thumb is, in the form's content: its left and right,
  // the row through its middle, and the track's left and right (between
  // the arrows).
  std::array<int, 5> Thumb() {
    LScrollBar* bar = pane()->GetHorizontalBar();
    const Rect thumb = bar->PartRect(LScrollBar::kThumb), up = bar->PartRect(LScrollBar::kUpArrow),
               down = bar->PartRect(LScrollBar::kDownArrow);
    Point from = MakePoint(thumb.left, (thumb.top + thumb.bottom) / 2), to = MakePoint(thumb.right, thumb.top);
    Point track = MakePoint(up.right, up.top), trackEnd = MakePoint(down.left, down.top);
    for (Point* p : {&from, &to, &track, &trackEnd}) bar->LocalToPortPoint(*p);
    return {from.h, to.h, from.v, track.h, trackEnd.h};
  }
  // What a form holding only the characters of `line` that show in the
  // twin's pane (from a word's start left of its view) shows, those
  // characters placed where the twin has them.
  Picture Alone(const std::string& line) {
    MRichEdit* p = pane();
    SRect32 visible;
    p->CalcFrameRect32(visible);
    int first = 0;
    p->FindCharContainingPoint(SPoint32{visible.left, visible.top + 5}, first);
    const int from = std::max(0, first - first % 13 - 13);
    const std::string slice = line.substr(std::size_t(from), 400);
    if (QwiObj* old = find("A")) old->DeleteYourself();
    QwiWindow* a = open_form("A", kHeight, kWidth);
    EXPECT_EQ(make("A.E", "RichEdit", {text("where"), V({0, 0, kHeight, kWidth}), text("style"), I(80)}), 0);
    MRichEdit* alone = dynamic_cast<QwiRichEdit*>(find("A.E"))->edit();
    EXPECT_EQ(set(find("A.E"), "text", text(slice)), 0);
    SRect32 lineFrom, aloneFrom;
    p->GetCharRectangle(from, lineFrom);
    alone->GetCharRectangle(0, aloneFrom);
    SPoint32 at;
    p->GetScrollPosition(at);
    alone->ScrollImageTo(at.h - (lineFrom.left - aloneFrom.left), at.v, false);
    alone->Refresh();
    const Picture picture = TextArea(form_pixels(a));
    a->DeleteYourself();
    Run();
    return picture;
  }
};

TEST_F(XvfbLongLine, ALongLineShowsAtItsEndStartAndMiddleWithItsThumbWhereTheViewIs) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ZOLT_XVFB_SKIP_IF(!xv::have_program("openbox"), "openbox is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server("1280x1024x24");
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  xv::WindowManager wm(server, tmp.path());
  ASSERT_TRUE(wm.running()) << "the window manager did not start";
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
  auto mark = [&](const std::string& name) { return tmp.path() + "/" + name; };
  auto marked = [&](const std::string& name) {
    std::error_code ec;
    return xv::wait_until([&] { return std::filesystem::exists(mark(name), ec); }) &&
           std::filesystem::exists(mark(name), ec);
  };

  // The script: the form, its RichEdit and its line; LONG N gives the
  // RichEdit a line of N characters.
  const std::string script = tmp.path() + "/scene.apl";
  std::ofstream(script, std::ios::binary)
      << "'R' \u2395WI 'New' 'Form' ('caption' 'LongLine') ('scale' 5) ('size' (300 600))\n"
      << "'R.E' \u2395WI 'New' 'RichEdit' ('where' (0 0 300 600)) ('style' 80)\n"
      << "'R.E' \u2395WI 'text' (8000\u2374'abc defg hij ')\n"
      << "\u2395FX 'LONG N' '''R.E'' \u2395WI ''text'' (N\u2374''abc defg hij '')' '\u2395HOST ''touch " << mark("long")
      << "'''\n"
      << "\u2395HOST 'touch " << mark("ready") << "'\n";
  xv::Child zolt({"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ZOLT_APP, script, tmp.path() + "/stderr.txt"}, env,
                 false);
  ASSERT_TRUE(zolt.started());
  ASSERT_TRUE(marked("ready")) << xv::read_text(tmp.path() + "/stderr.txt");
  int sessionBar = 0;
  const std::string session = xv::wait_window_id(tmp.path() + "/gui.xid", env, &sessionBar);
  ASSERT_FALSE(session.empty()) << "the session window did not show";
  const std::string xid = xv::wait_window_named("^LongLine$", env, true);
  ASSERT_FALSE(xid.empty()) << "the form did not show";

  // Its twin here.
  open_form("R", kHeight, kWidth);
  ASSERT_EQ(make("R.E", "RichEdit", {text("where"), V({0, 0, kHeight, kWidth}), text("style"), I(80)}), 0);
  std::string line = Line(8000);
  ASSERT_EQ(set(find("R.E"), "text", text(line)), 0);

  // The window against the twin; the twin's text against the characters
  // that show drawn alone.
  int bar = 0;
  auto shows_as_the_twin = [&](const char* step) {
    SCOPED_TRACE(step);
    const Picture twin = Twin();
    ExpectThumbWhereTheViewIs(*pane());
    EXPECT_TRUE(twin.px == Alone(line).px) << "the long line differs from its characters alone";
    EXPECT_GT(std::count(twin.px.begin(), twin.px.end(), 0), 200) << "no text shows";
    ASSERT_EQ(xv::run({"xdotool", "windowactivate", "--sync", xid}, env, xv::kWait), 0);
    EXPECT_EQ(DifferingBelowBar(xid, twin, tmp.path() + "/window.xwd", env, &bar), 0)
        << "the window's text differs from the form's off screen";
    // The thumb on the screen: the face colour along the bar's middle row
    // from just inside the twin's thumb's left edge to just inside its
    // right one, and nowhere else between the arrows.
    const auto [left, right, row, trackFrom, trackTo] = Thumb();
    std::vector<int> face;
    xv::wait_until([&] {
      face.clear();
      const auto got = xv::window_picture(xid, tmp.path() + "/window.xwd", env);
      if (!got || got->width < kWidth || got->height < row + bar + 1) return false;
      for (int x = trackFrom; x < trackTo; ++x)
        if ((got->px[std::size_t(row + bar) * std::size_t(got->width) + std::size_t(x)] & 0xFFFFFF) == 0xE0E0E0)
          face.push_back(x);
      return !face.empty() && face.front() == left + 1 && face.back() == right - 2 &&
             int(face.size()) == right - left - 2;
    });
    ASSERT_FALSE(face.empty()) << "no thumb shows";
    EXPECT_EQ(face.front(), left + 1);
    EXPECT_EQ(face.back(), right - 2);
    EXPECT_EQ(int(face.size()), right - left - 2);
  };
  // A click at a point of the form's content, there and here.
  const Point inText = MakePoint(300, 150);
  auto click = [&](Point p) {
    ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, std::to_string(p.h), std::to_string(p.v + bar),
                       "click", "1"},
                      env, xv::kWait),
              0);
    host.Click(twin_window()->GetMacWindow(), p);
    Run();
  };
  auto ctrl_home = [&] {
    ASSERT_EQ(xv::keys_to(xid, {"ctrl+Home"}, env), 0);
    host.Key(kVK_Home, U'\x01', cmdKey);
    Run();
  };

  // As set: the line's end.
  shows_as_the_twin("8000 characters, at the end");
  click(inText);
  ctrl_home();
  shows_as_the_twin("8000 characters, Ctrl-Home");
  // The thumb dragged from where it is to the bar's middle.
  {
    LScrollBar* hbar = pane()->GetHorizontalBar();
    const Rect thumb = hbar->PartRect(LScrollBar::kThumb);
    Point grab = MakePoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    hbar->LocalToPortPoint(grab);
    const Point drop = MakePoint(kWidth / 2, grab.v);
    ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, std::to_string(grab.h), std::to_string(grab.v + bar),
                       "mousedown", "1", "mousemove", "--window", xid, std::to_string(drop.h - 40),
                       std::to_string(drop.v + bar), "mousemove", "--window", xid, std::to_string(drop.h),
                       std::to_string(drop.v + bar), "mouseup", "1"},
                      env, xv::kWait),
              0);
    host.MouseDown(twin_window()->GetMacWindow(), grab);
    host.MouseMoved(twin_window()->GetMacWindow(), MakePoint(drop.h - 40, drop.v));
    host.MouseMoved(twin_window()->GetMacWindow(), drop);
    host.MouseUp(twin_window()->GetMacWindow(), drop);
    Run();
  }
  shows_as_the_twin("8000 characters, the thumb dragged to the middle");

  // A line of 4 million characters, given from the session.
  ASSERT_EQ(xv::type_to(session, "LONG 4000000", env), 0);
  ASSERT_EQ(xv::keys_to(session, {"Return"}, env), 0);
  ASSERT_TRUE(marked("long")) << xv::read_text(tmp.path() + "/stderr.txt");
  line = Line(4'000'000);
  ASSERT_EQ(set(find("R.E"), "text", text(line)), 0);
  shows_as_the_twin("4 million characters, at the end");
  click(inText);
  ctrl_home();
  shows_as_the_twin("4 million characters, Ctrl-Home");

  zolt.stop();
}

}  // namespace
}  // namespace zolt::test
