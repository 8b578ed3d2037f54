// Mouse tracking on a desktop host, whose button and mouse follow the events
// as they arrive rather than as the program takes them: a mouse-up taken late
// for one click leaves the press and the moves that came after it, and a
// slider dragged just after a click on little arrows, its events arriving
// while the program works, ends where the button went up.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/slider.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

// The off-screen host as a desktop one behaves: the button and the mouse
// follow the events as they are posted, and the button is down until a
// mouse-up is waiting. While the program follows the mouse, the user's
// next events arrive, a batch at each pause of its loop.
struct DesktopHost : OffscreenHost {
  bool track_mouse_on_post() const override { return true; }
  bool StillDown() override { return Host::StillDown(); }
  void TrackingPause() override {
    if (arriving.empty()) {
      // Nothing more was to come: the button goes up so that the loop ends.
      ADD_FAILURE() << "the mouse was followed after the last event arrived";
      EventRecord up;
      up.what = mouseUp;
      up.where = GetMouse();
      PostEvent(up);
      return;
    }
    std::function<void()> next = std::move(arriving.front());
    arriving.pop_front();
    next();
  }
  std::deque<std::function<void()>> arriving;
};

// The host is the current one for the life of the test, whatever fails.
struct CurrentFor {
  explicit CurrentFor(Host* h) { SetCurrentHost(h); }
  ~CurrentFor() { SetCurrentHost(nullptr); }
};

WindowSpec spec_at(int l, int t, int w, int h) {
  WindowSpec s;
  s.title = "test";
  s.bounds = MakeRect(l, t, l + w, t + h);
  s.visible = true;
  return s;
}

TEST(DesktopTracking, AMouseUpTakenLateLeavesTheButtonAndMouseAsLaterEventsHaveThem) {
  DesktopHost host;
  CurrentFor current(&host);
  auto w = host.NewWindow(spec_at(100, 50, 300, 200));
  const Point o = MakePoint(100, 50);
  // Points as pairs, to be shown when they differ.
  auto global = [&](Point p) { return std::pair<int, int>(p.h + o.h, p.v + o.v); };
  auto pair = [](Point p) { return std::pair<int, int>(p.h, p.v); };
  enum Kind { kMove, kDown, kUp };
  struct Later {
    Kind kind;
    Point at;
  };
  const Point a = MakePoint(10, 10), b = MakePoint(60, 20), c = MakePoint(200, 20);
  struct Case {
    const char* what;
    std::vector<Later> later;  // posted after the click, before its mouse-up is taken
    bool button;
    Point mouse;
    bool still_down;
  } cases[] = {
      {"nothing after", {}, false, a, false},
      {"a move", {{kMove, b}}, false, b, false},
      {"a press elsewhere", {{kMove, b}, {kDown, b}}, true, b, true},
      {"a press and its drag", {{kMove, b}, {kDown, b}, {kMove, c}}, true, c, true},
      {"a whole second click", {{kMove, b}, {kDown, b}, {kUp, c}}, false, c, false},
  };
  for (const Case& k : cases) {
    host.Click(w.get(), a);
    for (const Later& e : k.later) {
      if (e.kind == kMove) host.MouseMoved(w.get(), e.at);
      if (e.kind == kDown) host.MouseDown(w.get(), e.at);
      if (e.kind == kUp) host.MouseUp(w.get(), e.at);
    }
    EventRecord down;
    ASSERT_TRUE(host.WaitNextEvent(down, 0)) << k.what;
    ASSERT_EQ(down.what, mouseDown) << k.what;
    Point up;
    ASSERT_TRUE(host.TakeMouseUp(&up)) << k.what;
    EXPECT_EQ(pair(up), global(a)) << k.what;
    EXPECT_EQ(host.Button(), k.button) << k.what;
    EXPECT_EQ(pair(host.GetMouse()), global(k.mouse)) << k.what;
    EXPECT_EQ(host.StillDown(), k.still_down) << k.what;
    // The button ends up and the rest is taken before the next case.
    if (host.Button()) host.MouseUp(w.get(), c);
    for (EventRecord e; host.WaitNextEvent(e, 0);) {
      if (e.what == updateEvt) {
        e.window->BeginUpdate();
        e.window->EndUpdate();
      }
    }
  }
}

// Calls a function for each value message heard.
struct OnValue : LListener {
  MessageT message = 0;
  std::function<void()> then;
  void ListenToMessage(MessageT m, void*) override {
    if (m == message && then) then();
  }
};

// A slider that keeps what each end of tracking reported.
struct ReportingSlider : LSlider {
  using LSlider::LSlider;
  struct Done {
    int16_t part;
    bool inside;
    int32_t value;
    bool operator==(const Done&) const = default;
    friend void PrintTo(const Done& d, std::ostream* os) {
      *os << "part " << d.part << (d.inside ? " inside" : " outside") << " at " << d.value;
    }
  };
  std::vector<Done> done;
  void DoneTracking(int16_t part, bool inside) override { done.push_back({part, inside, GetValue()}); }
};

TEST(DesktopTracking, ASliderDraggedWhileAClickBeforeItIsHandledEndsWhereReleased) {
  DesktopHost host;
  CurrentFor current(&host);
  {
    LApplication app;
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 300, 200);
    auto* w = new LWindow(info, &app);
    w->Select();
    for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
    HostWindow* hw = w->GetMacWindow();

    SControlInfo ci;
    ci.maxValue = 100;
    ci.valueMessage = 7;
    auto* arrows = new LLittleArrows(PaneAt(1, 10, 10, 13, 24, w), ci);
    ci.maxValue = 10;
    ci.valueMessage = 8;
    // The thumb's leading edge moves over 100 pixels, 10 a step; released
    // only, as a form's track bar is.
    auto* slider = new ReportingSlider(PaneAt(2, 40, 10, 111, 20, w), ci);
    slider->SetLiveFeedback(false);
    std::vector<int32_t> slider_values;
    OnValue heard_slider;
    heard_slider.message = 8;
    heard_slider.then = [&] { slider_values.push_back(slider->GetValue()); };
    slider->AddListener(&heard_slider);

    // The user clicks the up arrow and goes on to press the thumb while the
    // program is still doing the arrow's step; the drag to the right comes
    // while the program follows the mouse.
    OnValue heard_arrows;
    heard_arrows.message = 7;
    bool pressed = false;
    heard_arrows.then = [&] {
      if (pressed) return;
      pressed = true;
      host.MouseMoved(hw, MakePoint(45, 15));
      host.MouseDown(hw, MakePoint(45, 15));
    };
    arrows->AddListener(&heard_arrows);
    host.arriving.push_back([&] { host.MouseMoved(hw, MakePoint(90, 15)); });
    host.arriving.push_back([&] {
      host.MouseMoved(hw, MakePoint(135, 15));
      host.MouseUp(hw, MakePoint(135, 15));
    });
    host.Click(hw, MakePoint(16, 14));
    for (int i = 0; i < 100 && host.EventAvail(); ++i) app.ProcessNextEvent();

    EXPECT_EQ(arrows->GetValue(), 1);
    EXPECT_TRUE(host.arriving.empty());
    // One end of the drag, inside, at the value under the release; one
    // change of value.
    EXPECT_EQ(slider->done, (std::vector<ReportingSlider::Done>{{kControlIndicatorPart, true, 9}}));
    EXPECT_EQ(slider_values, std::vector<int32_t>{9});
    EXPECT_FALSE(host.Button());
    delete w;
  }
}

}  // namespace
}  // namespace zolt::test
