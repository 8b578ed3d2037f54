// Check boxes and radio buttons: values, the groups radio buttons take from
// their earlier siblings, exclusivity within a view and a group, clicks,
// and the colours both record.
#include "forms/button.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/grouped_radio_button.h"

namespace zolt::test {
namespace {

using CheckRadio = ControlFixture;

TEST_F(CheckRadio, ConsecutiveRadioButtonsFormAGroupWhoseFirstIsChecked) {
  QwiWindow* f = open_form();
  int top = 10;
  for (const char* n : {"F.R1", "F.R2", "F.R3"}) {
    ASSERT_EQ(make(n, "Radio", {text("where"), V({top, 10})}), 0);
    top += 30;
  }
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "group"), (std::vector<int32_t>{0, 0, 0}));
  // A click on the third checks it and unchecks the first.
  host.Click(f->form()->GetMacWindow(), CentreOf(find("F.R3")->control->GetPaneObject()));
  Run();
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{0, 0, 1}));
  // "value" 0 leaves the group without a checked button; 1 again unchecks
  // nothing else.
  ASSERT_EQ(set(find("F.R3"), "value", I(0)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{0, 0, 0}));
  ASSERT_EQ(set(find("F.R2"), "value", I(1)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{0, 1, 0}));
  ASSERT_EQ(set(find("F.R1"), "value", F(1.0)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{1, 0, 0}));
  // The control shows what the object reads.
  EXPECT_TRUE(static_cast<TRadioButton*>(find("F.R1")->control)->Checked);
  EXPECT_FALSE(static_cast<TRadioButton*>(find("F.R2")->control)->Checked);
}

TEST_F(CheckRadio, AnotherObjectBetweenRadioButtonsStartsTheNextGroup) {
  open_form();
  ASSERT_EQ(make("F.R1", "Radio"), 0);
  ASSERT_EQ(make("F.C", "Check"), 0);
  ASSERT_EQ(make("F.R2", "Option"), 0);  // the other name of the class
  ASSERT_EQ(make("F.R3", "Radio"), 0);
  EXPECT_EQ(find("F.R2")->class_number, 8);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "group"), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{1, 1, 0}));
  // The groups are apart: checking R3 leaves R1 checked.
  ASSERT_EQ(set(find("F.R3"), "value", I(1)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{1, 0, 1}));
  // A changed group number counts from the next check on; the change itself
  // unchecks nothing.
  ASSERT_EQ(set(find("F.R1"), "group", I(1)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{1, 0, 1}));
  ASSERT_EQ(set(find("F.R2"), "value", I(1)), 0);
  EXPECT_EQ(each_int({"F.R1", "F.R2", "F.R3"}, "value"), (std::vector<int32_t>{0, 1, 0}));
  // A later radio button after a gap: one above the latest radio's group.
  ASSERT_EQ(make("F.L", "Label"), 0);
  ASSERT_EQ(make("F.R4", "Radio"), 0);
  EXPECT_EQ(read_int(find("F.R4"), "group"), 2);
  EXPECT_EQ(read_int(find("F.R4"), "value"), 1);
}

TEST_F(CheckRadio, RadioButtonsInDifferentFramesDoNotUncheckEachOther) {
  open_form();
  ASSERT_EQ(make("F.A", "Frame", {text("where"), V({0, 0, 90, 140})}), 0);
  ASSERT_EQ(make("F.B", "Frame", {text("where"), V({100, 0, 90, 140})}), 0);
  for (const char* n : {"F.A.R1", "F.A.R2", "F.B.R1", "F.B.R2"}) ASSERT_EQ(make(n, "Radio"), 0);
  EXPECT_EQ(each_int({"F.A.R1", "F.A.R2", "F.B.R1", "F.B.R2"}, "group"), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(each_int({"F.A.R1", "F.A.R2", "F.B.R1", "F.B.R2"}, "value"), (std::vector<int32_t>{1, 0, 1, 0}));
  ASSERT_EQ(set(find("F.A.R2"), "value", I(1)), 0);
  EXPECT_EQ(each_int({"F.A.R1", "F.A.R2", "F.B.R1", "F.B.R2"}, "value"), (std::vector<int32_t>{0, 1, 1, 0}));
  ASSERT_EQ(set(find("F.B.R2"), "value", I(1)), 0);
  EXPECT_EQ(each_int({"F.A.R1", "F.A.R2", "F.B.R1", "F.B.R2"}, "value"), (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST_F(CheckRadio, GroupAndValueTakeOnlyTheirRange) {
  open_form();
  ASSERT_EQ(make("F.R", "Radio"), 0);
  QwiObj* r = find("F.R");
  struct Case {
    const char* property;
    Image value;
    int answer;
  } cases[] = {
      {"group", I(255), 0},     {"group", I(256), kQwiDomain}, {"group", I(-1), kQwiDomain},
      {"group", F(2.5), kQwiDomain}, {"group", V({1, 2}), kQwiDomain}, {"group", text("a"), kQwiDomain},
      {"value", I(2), kQwiDomain}, {"value", V({}), kQwiDomain},  {"value", text("1"), kQwiDomain},
  };
  for (const Case& c : cases) EXPECT_EQ(set(r, c.property, c.value), c.answer) << c.property;
  EXPECT_EQ(read_int(r, "group"), 255);
  EXPECT_EQ(read_int(r, "value"), 1);
}

TEST_F(CheckRadio, ACheckBoxStartsUncheckedAndAClickTurnsIt) {
  QwiWindow* f = open_form();
  ASSERT_EQ(make("F.C", "Check", {text("where"), V({10, 10})}), 0);
  QwiObj* c = find("F.C");
  EXPECT_EQ(c->class_number, 9);
  EXPECT_EQ(read_int(c, "value"), 0);
  ASSERT_EQ(get(c, "caption"), 0);
  EXPECT_EQ(got_text(), "c");
  ASSERT_EQ(set(c, "value", I(1)), 0);
  EXPECT_EQ(read_int(c, "value"), 1);
  EXPECT_EQ(set(c, "value", I(3)), kQwiDomain);
  EXPECT_EQ(read_int(c, "value"), 1);
  ASSERT_EQ(c->AddCallback(24, text("X").data()), 0);
  host.Click(f->form()->GetMacWindow(), CentreOf(c->control->GetPaneObject()));
  Run();
  EXPECT_EQ(read_int(c, "value"), 0);
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, c->event_handle}}));
}

TEST_F(CheckRadio, ColoursAreRecordedAndResolvedAgainstTheParent) {
  open_form();
  ASSERT_EQ(make("F.C", "Check"), 0);
  ASSERT_EQ(make("F.R", "Radio"), 0);
  for (QwiObj* o : {find("F.C"), find("F.R")}) {
    ASSERT_EQ(set(o, "colour", V({255, 0, 0, 0, 0, 255})), 0);
    EXPECT_EQ(text_colour(o), 0x0000FFu);
    EXPECT_EQ(back_colour(o), 0xFF0000u);
    ASSERT_EQ(get(o, "colour"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{0x0000FF, 0xFF0000}));
    // -2 is black text on white; -1 takes the form's recorded colours
    // (the default, -2, for a new form).
    ASSERT_EQ(set(o, "colour", V({-2, -1})), 0);
    EXPECT_EQ(text_colour(o), 0u);
    EXPECT_EQ(back_colour(o), 0xFFFFFFu);
    ASSERT_EQ(get(o, "colour"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{-2, -1}));
    EXPECT_EQ(set(o, "colour", V({1, 2, 300})), kQwiDomain);
    EXPECT_EQ(set(o, "colour", V({})), kQwiLength);
  }
}

}  // namespace
}  // namespace zolt::test
