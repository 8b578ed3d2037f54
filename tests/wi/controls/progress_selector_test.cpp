// Progress bars, spinners, selectors and pages: the progress value form and
// its range rules, "stepit"; the spinner's range, wrap and onChange for
// steps that move it (none at an end without wrap); the selector's active
// page and onChange; pages' order, visibility, captions, and the refusal of
// a page outside a selector; the controls of the page in front shown and
// taking clicks and keys.
#include <set>

#include "forms/page_control.h"
#include "forms/progress.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

using Progress = ControlFixture;

TEST_F(Progress, ValueRangeAndStepit) {
  open_form();
  ASSERT_EQ(make("F.P", "Progress"), 0);
  QwiObj* o = find("F.P");
  EXPECT_EQ(o->class_number, 28);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 100, 10, 0}));
  ASSERT_EQ(get(o, "range"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{0, 100}));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(get(o, "stepit"), 0);
    EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  }
  EXPECT_EQ(read_int(o, "value"), 30);
  ASSERT_EQ(set(o, "stepit", I(5)), 0);
  EXPECT_EQ(read_int(o, "value"), 35);
  // "range": one number n gives 0..n for n >= 1, else n..0; none 0..100.
  struct Case {
    Image value;
    std::vector<int32_t> range;
  };
  const Case cases[] = {{I(50), {0, 50}}, {I(-5), {-5, 0}}, {V({}), {0, 100}}, {V({10, 20}), {10, 20}},
                        {I(0), {0, 0}},   {V({}), {0, 100}}};
  for (const Case& c : cases) {
    ASSERT_EQ(set(o, "range", c.value), 0);
    ASSERT_EQ(get(o, "range"), 0);
    EXPECT_EQ(got_ints(), c.range);
  }
  // The position first, then the maximum: 150 is clamped to the old 100.
  ASSERT_EQ(set(o, "value", V({20, 200})), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{20, 200, 10, 0}));
  ASSERT_EQ(set(o, "value", V({150, 300, 7, 5})), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{150, 300, 7, 5}));
  ASSERT_EQ(set(o, "increment", I(25)), 0);
  EXPECT_EQ(read_int(o, "increment"), 25);
  ASSERT_EQ(set(o, "style", I(3)), 0);
  EXPECT_EQ(read_int(o, "style"), 3);
  ASSERT_EQ(set(o, "style", I(2)), 0);
  EXPECT_EQ(read_int(o, "style"), 2);
  // Errors: the reader's codes, nothing changed.
  EXPECT_EQ(set(o, "value", V({1, 2, 3, 4, 5})), kQwiLength);
  EXPECT_EQ(set(o, "value", text("x")), kQwiDomain);
  EXPECT_EQ(set(o, "range", V({1, 2, 3})), kQwiLength);
  EXPECT_EQ(set(o, "stepit", F(1.5)), kQwiDomain);
  EXPECT_EQ(set(o, "colour", V({300, 0, 0})), kQwiDomain);
  EXPECT_EQ(set(o, "colour", V({255, 0, 0})), 0);
  ASSERT_EQ(get(o, "value"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{150, 300, 25, 5}));
  const Validity v(o);
  EXPECT_TRUE(v.props.count(number("stepit")));
  EXPECT_FALSE(v.props.count(number("font")));
  EXPECT_TRUE(v.events.empty() || !v.events.count(23));
}

using Spinner = ControlFixture;

TEST_F(Spinner, RangeWrapAndOnChangeOnlyForStepsThatMove) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.S", "Spinner", {text("where"), V({10, 10})}), 0);
  QwiObj* o = find("F.S");
  EXPECT_EQ(o->class_number, 30);
  EXPECT_EQ(read_int(o, "value"), 0);
  EXPECT_EQ(read_int(o, "style"), 1);
  EXPECT_EQ(read_int(o, "wrap"), 0);
  EXPECT_EQ(read_int(o, "increment"), 1);
  EXPECT_EQ(set(o, "range", I(7)), kQwiDomain);
  ASSERT_EQ(set(o, "range", V({1, 9})), 0);
  ASSERT_EQ(get(o, "range"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 9}));
  ASSERT_EQ(set(o, "value", I(9)), 0);
  ASSERT_EQ(o->AddCallback(23, text("X").data()), 0);
  auto* arrows = static_cast<TUpDown*>(o->control);
  LPane* pane = arrows->GetPaneObject();
  Rect frame;
  pane->CalcPortFrameRect(frame);
  const Point up = MakePoint(int16_t((frame.left + frame.right) / 2), int16_t(frame.top + 4));
  const Point down = MakePoint(int16_t((frame.left + frame.right) / 2), int16_t(frame.bottom - 4));
  auto click = [&](Point at) {
    host.AdvanceTicks(100);
    host.Click(f->form()->GetMacWindow(), at);
    Run();
  };
  // At the top without wrap: nothing changes, nothing is queued.
  click(up);
  EXPECT_EQ(read_int(o, "value"), 9);
  EXPECT_TRUE(queued().empty());
  click(down);
  EXPECT_EQ(read_int(o, "value"), 8);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{23, o->event_handle}}));
  drain();
  // A step that would pass the end changes nothing either.
  ASSERT_EQ(set(o, "increment", I(3)), 0);
  click(up);
  EXPECT_EQ(read_int(o, "value"), 8);
  EXPECT_TRUE(queued().empty());
  ASSERT_EQ(set(o, "increment", I(1)), 0);
  ASSERT_EQ(set(o, "value", I(9)), 0);
  ASSERT_EQ(set(o, "wrap", I(1)), 0);
  click(up);
  EXPECT_EQ(read_int(o, "value"), 1);
  click(down);
  EXPECT_EQ(read_int(o, "value"), 9);
  EXPECT_EQ(queued().size(), 2u);
  ASSERT_EQ(set(o, "style", I(0)), 0);
  EXPECT_EQ(read_int(o, "style"), 0);
  EXPECT_EQ(set(o, "style", I(2)), kQwiDomain);
  EXPECT_EQ(set(o, "wrap", I(2)), kQwiDomain);
}

using Selector = ControlFixture;

TEST_F(Selector, ValueActivatesAPageAndQueuesOnChange) {
  open_form();
  ASSERT_EQ(make("F.S", "Selector", {text("where"), V({5, 5, 150, 250})}), 0);
  QwiObj* s = find("F.S");
  EXPECT_EQ(read_int(s, "value"), 0);
  for (const char* p : {"F.S.One", "F.S.Two", "F.S.Three"}) ASSERT_EQ(make(p, "Page"), 0);
  auto* pages = static_cast<TPageControl*>(s->control);
  EXPECT_EQ(int(pages->PageCount), 3);
  EXPECT_EQ(read_int(s, "value"), 1);
  ASSERT_EQ(s->AddCallback(23, text("X").data()), 0);
  s->HookCallback(23);
  ASSERT_EQ(set(s, "value", I(2)), 0);
  Run();
  EXPECT_EQ(read_int(s, "value"), 2);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{23, s->event_handle}}));
  for (int32_t bad : {0, 4, -1}) EXPECT_EQ(set(s, "value", I(bad)), kQwiDomain) << bad;
  EXPECT_EQ(read_int(s, "value"), 2);
  EXPECT_EQ(read_int(s, "style"), 0);
  EXPECT_EQ(set(s, "style", I(5)), 0);
  EXPECT_EQ(set(s, "style", text("a")), kQwiDomain);
  EXPECT_EQ(get(s, "tabrows"), kQwiDomain);
  EXPECT_EQ(set(s, "imagelist", I(1)), kQwiDomain);
  // Only pages under a selector.
  EXPECT_EQ(make("F.S.B", "Button"), kQwiDomain);
}

TEST_F(Selector, PageOrderVisibilityCaptionAndParent) {
  open_form();
  ASSERT_EQ(make("F.S", "Selector"), 0);
  for (const char* p : {"F.S.A", "F.S.B", "F.S.C"}) ASSERT_EQ(make(p, "Page"), 0);
  QwiObj* c = find("F.S.C");
  EXPECT_EQ(c->class_number, 26);
  EXPECT_EQ(each_int({"F.S.A", "F.S.B", "F.S.C"}, "order"), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(set(c, "order", I(1)), 0);
  EXPECT_EQ(each_int({"F.S.A", "F.S.B", "F.S.C"}, "order"), (std::vector<int32_t>{2, 3, 1}));
  ASSERT_EQ(set(c, "order", F(1.2)), 0);  // rounded up
  EXPECT_EQ(read_int(c, "order"), 2);
  ASSERT_EQ(set(c, "order", text("x")), 0);  // ignored
  ASSERT_EQ(set(c, "order", V({1, 2})), 0);
  EXPECT_EQ(read_int(c, "order"), 2);
  ASSERT_EQ(get(c, "caption"), 0);
  EXPECT_EQ(got_text(), "c");  // the kit shows letters in lower case
  ASSERT_EQ(set(c, "caption", text("&Third")), 0);
  ASSERT_EQ(get(c, "caption"), 0);
  EXPECT_EQ(got_text(), "third");
  EXPECT_EQ(read_int(c, "visible"), 1);
  ASSERT_EQ(set(c, "visible", I(0)), 0);
  EXPECT_EQ(read_int(c, "visible"), 0);
  ASSERT_EQ(set(c, "visible", I(1)), 0);
  EXPECT_EQ(read_int(c, "visible"), 1);
  ASSERT_EQ(set(c, "visible", I(-1)), 0);
  EXPECT_EQ(read_int(c, "visible"), 0);
  EXPECT_EQ(set(c, "visible", I(2)), kQwiDomain);
  ASSERT_EQ(get(c, "show"), 0);
  EXPECT_EQ(read_int(c, "visible"), 1);
  c->property_set[6] = false;
  ASSERT_EQ(get(c, "hide"), 0);
  EXPECT_EQ(read_int(c, "visible"), 0);
  EXPECT_TRUE(c->property_set[6]);
  EXPECT_EQ(get(c, "imageindex"), kQwiDomain);
  const Validity v(c);
  EXPECT_TRUE(v.props.count(number("font")) && v.props.count(number("order")));
  // A page belongs under a selector: under a frame, a page or the form it
  // is refused and nothing is made.
  ASSERT_EQ(make("F.Box", "Frame"), 0);
  EXPECT_EQ(make("F.Box.P", "Page"), kQwiDomain);
  EXPECT_EQ(find("F.Box.P"), nullptr);
  EXPECT_EQ(make("F.S.A.P", "Page"), kQwiDomain);
  EXPECT_EQ(make("F.P", "Page"), kQwiDomain);
}

TEST_F(Selector, PagesQueueOnShowAndOnHideFromTheirSheets) {
  open_form();
  ASSERT_EQ(make("F.S", "Selector"), 0);
  ASSERT_EQ(make("F.S.A", "Page"), 0);
  QwiObj* a = find("F.S.A");
  for (int32_t event : {28, 29}) {
    ASSERT_EQ(a->AddCallback(event, text("X").data()), 0);
    a->HookCallback(event);
  }
  auto* sheet = static_cast<TTabSheet*>(a->control);
  sheet->OnHide(sheet);
  sheet->OnShow(sheet);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{29, a->event_handle}, {28, a->event_handle}}));
}

// The Selector help's example with a Button on Home, made in a form that
// is already open, as a session's lines make it: the page in front shows
// its controls and takes their clicks and keys; the other page's stay
// hidden until its tab is clicked.
TEST_F(Selector, ThePageInFrontShowsItsControlsAndTakesTheirClicksAndKeys) {
  QwiWindow* f = open_form("F", 200, 300);
  ASSERT_EQ(make("F.S", "Selector", {text("where"), V({0, 0, 200, 300})}), 0);
  ASSERT_EQ(make("F.S.Home", "Page", {text("caption"), text("Home")}), 0);
  ASSERT_EQ(make("F.S.Work", "Page", {text("caption"), text("Work")}), 0);
  ASSERT_EQ(make("F.S.Work.Phone", "Edit", {text("where"), V({10, 10, 24, 150})}), 0);
  ASSERT_EQ(make("F.S.Home.Go", "Button", {text("where"), V({60, 30, 24, 80})}), 0);
  QwiObj* go = find("F.S.Home.Go");
  QwiObj* phone = find("F.S.Work.Phone");
  ASSERT_EQ(go->AddCallback(24, text("X").data()), 0);
  go->HookCallback(24);
  auto* pages = static_cast<TPageControl*>(find("F.S")->control);
  HostWindow* window = f->form()->GetMacWindow();
  // What the form shows inside a pane's frame: the distinct colours there.
  auto colours_in = [&](LPane* pane) {
    const Picture p = form_pixels(f);
    Rect r;
    pane->CalcPortFrameRect(r);
    std::set<int32_t> seen;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) seen.insert(p.px[size_t(y * p.width + x)]);
    return seen.size();
  };
  auto click_tab = [&](int16_t tab) {
    Rect t = pages->TabRect(tab);
    Point at = MakePoint(int16_t((t.left + t.right) / 2), int16_t((t.top + t.bottom) / 2));
    pages->LocalToPortPoint(at);
    host.Click(window, at);
    Run();
  };
  LPane* go_pane = go->control->GetPaneObject();
  LPane* phone_pane = phone->control->GetPaneObject();
  EXPECT_TRUE(go_pane->IsVisible());
  EXPECT_FALSE(phone_pane->IsVisible());
  EXPECT_GT(colours_in(go_pane), 1u);  // the button is drawn, not the page's blank
  host.Click(window, CentreOf(go_pane));
  Run();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, go->event_handle}}));
  drain();

  click_tab(2);
  EXPECT_EQ(read_int(find("F.S"), "value"), 2);
  EXPECT_FALSE(go_pane->IsVisible());
  EXPECT_TRUE(phone_pane->IsVisible());
  EXPECT_GT(colours_in(phone_pane), 1u);
  host.Click(window, CentreOf(go_pane));  // where the hidden button stands
  Run();
  EXPECT_TRUE(queued().empty());
  host.Click(window, CentreOf(phone_pane));
  Run();
  for (char32_t c : {U'5', U'5', U'0'}) host.Key(0, c);
  Run();
  ASSERT_EQ(get(phone, "text"), 0);
  EXPECT_EQ(got_text(), "550");

  click_tab(1);
  EXPECT_TRUE(go_pane->IsVisible());
  EXPECT_FALSE(phone_pane->IsVisible());
  host.Click(window, CentreOf(go_pane));
  Run();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, go->event_handle}}));
}

}  // namespace
}  // namespace zolt::test
