// The Button and what every control class shares through it: the caption
// from the name and "&" markers, the default/cancel style, the text colour,
// unknown properties, the descriptive lists, a click's events and a
// constructor that fails.
#include "forms/button.h"
#include "platform/pane.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_button.h"

namespace zolt::test {
namespace {

using Button = ControlFixture;

TEST_F(Button, IsCaptionedWithItsNameAndLosesAmpersandMarkers) {
  open_form();
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  EXPECT_EQ(b->class_number, 3);
  ASSERT_EQ(get(b, "caption"), 0);
  EXPECT_EQ(got_text(), "b");  // (letters come back reduced to lower case)
  EXPECT_EQ(std::string(b->control->Caption.c_str()), "B");
  struct Case {
    const char *given, *shown;
  } cases[] = {{"&Save", "Save"}, {"Fish && Chips", "Fish & Chips"}, {"a&&&b", "a&b"}, {"&", ""}};
  for (const Case& c : cases) {
    ASSERT_EQ(set(b, "caption", text(c.given)), 0) << c.given;
    EXPECT_EQ(std::string(b->control->Caption.c_str()), c.shown) << c.given;
  }
  ASSERT_EQ(set(b, "title", text("&OK")), 0);
  ASSERT_EQ(get(b, "caption"), 0);
  EXPECT_EQ(got_text(), "ok");
  // At most 255 characters; a number is no caption.
  EXPECT_EQ(set(b, "caption", text(std::string(255, 'x'))), 0);
  EXPECT_EQ(set(b, "caption", text(std::string(256, 'x'))), kQwiLength);
  EXPECT_EQ(set(b, "caption", I(1)), kQwiDomain);
  EXPECT_EQ(AnsiString(b->control->Caption).Length(), 255);
}

TEST_F(Button, StyleMakesTheDefaultOrTheCancelButton) {
  open_form();
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  auto* button = static_cast<TButton*>(b->control);
  EXPECT_EQ(read_int(b, "style"), 0);
  struct Case {
    Image value;
    int answer, style;
    bool is_default, is_cancel;
  } cases[] = {
      {I(1), 0, 1, true, false},  {I(2), 0, 2, false, true},  // 2 after 1 clears the default flag
      {I(3), kQwiDomain, 2, false, true},                     // refused: the style stays
      {I(-1), kQwiDomain, 2, false, true},  {F(1.0), 0, 1, true, false},
      {F(1.5), kQwiDomain, 1, true, false}, {V({1, 2}), kQwiDomain, 1, true, false},
      {text("1"), kQwiDomain, 1, true, false}, {I(0), 0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(b, "style", c.value), c.answer) << c.style;
    EXPECT_EQ(read_int(b, "style"), c.style);
    EXPECT_EQ(bool(button->Default), c.is_default);
    EXPECT_EQ(bool(button->Cancel), c.is_cancel);
  }
}

TEST_F(Button, ColourSetsTheCaptionsTextColourAndRecordsNothing) {
  open_form();
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  struct Case {
    Image value;
    int answer;
    uint32_t colour;
  } cases[] = {
      {V({255, 0, 0}), 0, 0x0000FF},     // red + 256 × green + 65536 × blue
      {I(-3), 0, 0x0000FF},              // unchanged
      {I(-2), 0, 0x000000},              // the default: black
      {V({0, 128, 255}), 0, 0xFF8000},
      {I(-1), 0, 0x000000},              // inherit: black too
      {I(0x123456), 0, 0x123456},        // one number: the colour word
      {V({0xABCDEF, 0x00FF00}), 0, 0xABCDEF},  // the back colour is ignored
      {V({}), kQwiLength, 0xABCDEF},
      {V({300, 0, 0}), kQwiDomain, 0xABCDEF},
      {V({1, 2, 3, 4}), kQwiLength, 0xABCDEF},
      {text("red"), kQwiDomain, 0xABCDEF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set(b, "colour", c.value), c.answer);
    EXPECT_EQ(text_colour(b), c.colour);
  }
  ASSERT_EQ(get(b, "colour"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{-1, -1}));
}

TEST_F(Button, AnUnknownPropertyOrAMethodOnTheWrongRoadIsADomainError) {
  open_form();
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  EXPECT_EQ(set(b, "list", V({1})), kQwiDomain);
  EXPECT_EQ(get(b, "list"), kQwiDomain);
  EXPECT_EQ(get(b, "value"), kQwiDomain);
  EXPECT_EQ(set(b, "interval", I(5)), kQwiDomain);
  EXPECT_EQ(get(b, "icon"), kQwiDomain);
  // "font" and "aquaadjust" come from the bases.
  EXPECT_EQ(get(b, "font"), 0);
  EXPECT_EQ(set(b, "aquaadjust", I(1)), 0);
}

TEST_F(Button, ListsComeFromTheValidityTableEachNameOnce) {
  open_form();
  ASSERT_EQ(make("F.B", "Button"), 0);
  QwiObj* b = find("F.B");
  const std::vector<std::string> props = list(b, "properties"), methods = list(b, "methods"),
                                 events = list(b, "events");
  for (const auto* l : {&props, &methods, &events})
    EXPECT_EQ(std::set<std::string>(l->begin(), l->end()).size(), l->size()) << "a name listed twice";
  auto has = [](const std::vector<std::string>& l, const char* n) { return std::find(l.begin(), l.end(), n) != l.end(); };
  for (const char* n : {"caption", "style", "font", "aquaadjust", "where", "handle", "tabstop", "order", "name"})
    EXPECT_TRUE(has(props, n)) << n;
  for (const char* n : {"value", "list", "pensize", "border", "title"}) EXPECT_FALSE(has(props, n)) << n;
  for (const char* n : {"click", "focus", "draw", "new", "delete"}) EXPECT_TRUE(has(methods, n)) << n;
  // Exactly the events of the focusable-control set.
  const std::vector<std::string> want = {"onclick",    "onclose",     "ondblclick",  "ondestroy",  "ondragdrop",
                                         "ondragend",  "ondragenter", "ondragleave", "ondragover", "ondragstart",
                                         "onfocus",    "onhide",      "onkeydown",   "onkeypress", "onkeyup",
                                         "onmousedown", "onmousemove", "onmouseup",  "onopen",     "onsend",
                                         "onshow",     "onunfocus"};
  EXPECT_EQ(events, want);
  // One name per number marked: the tables decide.
  const Validity v(b);
  size_t below = 0;
  for (int32_t n : v.props) below += n < kQwiFirstMethod;
  EXPECT_EQ(props.size(), below);
  EXPECT_EQ(methods.size(), v.props.size() - below);
}

TEST_F(Button, AClickQueuesItsEventAndTheWindowsOwn) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.B", "Button", {text("where"), V({20, 30, 24, 80})}), 0);
  QwiObj* b = find("F.B");
  const Point at = CentreOf(b->control->GetPaneObject());
  // No callback: nothing.
  host.Click(f->form()->GetMacWindow(), at);
  Run();
  EXPECT_TRUE(queued().empty());
  // The button's callback: one record.
  ASSERT_EQ(b->AddCallback(24, text("X←1").data()), 0);
  b->HookCallback(24);
  host.Click(f->form()->GetMacWindow(), at);
  Run();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, b->event_handle}}));
  drain();
  // The window's own onClick: its record comes first.
  ASSERT_EQ(f->AddCallback(24, text("Y←1").data()), 0);
  f->HookCallback(24);
  host.Click(f->form()->GetMacWindow(), at);
  Run();
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, f->event_handle}, {24, b->event_handle}}));
  drain();
  // The click method queues the object's own event only.
  ASSERT_EQ(get(b, "click"), 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, b->event_handle}}));
}

// A button whose constructor fails once its control is made.
struct FailingButton : QwiButton {
  FailingButton(APLTask* t, const Text& n, QwiObj* p) : QwiButton(t, n, p) { throw 0; }
};

TEST_F(Button, AConstructorThatFailsAnswers68AndLeavesNothingBehind) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.A", "Button"), 0);
  const size_t components = f->form()->Components().size();
  LView* view = GetSuitableParent(f->control);
  ASSERT_NE(view, nullptr);
  const size_t panes = view->GetSubPanes().size();
  RegisterQwiClass(3, [](APLTask* t, const Text& n, QwiObj* p) -> QwiObj* { return new FailingButton(t, n, p); });
  EXPECT_EQ(make("F.B", "Button"), kQwiNoMemory);
  EXPECT_EQ(find("F.B"), nullptr);
  EXPECT_EQ(f->form()->Components().size(), components);
  EXPECT_EQ(view->GetSubPanes().size(), panes);
  // A failed setting given with new deletes the object as well.
  RegisterQwiControlClasses();
  EXPECT_EQ(make("F.B", "Button", {text("style"), I(7)}), kQwiDomain);
  EXPECT_EQ(find("F.B"), nullptr);
  EXPECT_EQ(f->form()->Components().size(), components);
  EXPECT_EQ(view->GetSubPanes().size(), panes);
  // The name is free again.
  EXPECT_EQ(make("F.B", "Button", {text("style"), I(1)}), 0);
}

}  // namespace
}  // namespace zolt::test
