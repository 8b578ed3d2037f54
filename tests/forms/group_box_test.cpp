// Group boxes and panels: radio buttons in a group box keep one on (built in
// code or from a layout), the alignment rectangle with and without a
// caption, and the panel's etched frame.
#include "forms/group_box.h"

#include "forms/button.h"
#include "forms/formkit.h"
#include "platform/stream.h"

namespace zolt::test {
namespace {

class Groups : public FormFixture {};

TEST_F(Groups, ThreeRadioButtonsInAGroupBoxKeepOneOn) {
  TForm* f = NewForm();
  auto* box = new TGroupBox(f);
  box->Parent = f;
  EXPECT_EQ(box->TabStop, 1);
  TRadioButton* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = new TRadioButton(f);
    radios[i]->Top = 10 + 20 * i;
    EXPECT_FALSE(radios[i]->Checked);
  }
  for (TRadioButton* r : radios) r->Parent = box;
  EXPECT_TRUE(radios[0]->Checked);
  EXPECT_FALSE(radios[1]->Checked);
  EXPECT_FALSE(radios[2]->Checked);
  ShowAndRun(f);
  ASSERT_FALSE(f->GetMacWindow()->NeedsUpdate());
  radios[2]->Checked = true;
  EXPECT_FALSE(radios[0]->Checked);
  EXPECT_TRUE(radios[2]->Checked);
  EXPECT_EQ(box->GetCurrentRadio(), radios[2]);
  // The box is redrawn: its whole frame is to be updated.
  Rect frame;
  box->CalcPortFrameRect(frame);
  const Region& update = f->GetMacWindow()->update_region();
  EXPECT_TRUE(update.contains(frame.left, frame.top));
  EXPECT_TRUE(update.contains(frame.right - 1, frame.bottom - 1));
  Run();
  // A click on the second turns the third off.
  host.Click(f->GetMacWindow(), CentreOf(radios[1]));
  Run();
  EXPECT_TRUE(radios[1]->Checked);
  EXPECT_FALSE(radios[2]->Checked);
  // A radio button taken out leaves the group; one destroyed is forgotten.
  radios[1]->Parent = f;
  radios[2]->Checked = true;
  EXPECT_TRUE(radios[1]->Checked);
  delete radios[2];
  EXPECT_EQ(box->GetCurrentRadio(), nullptr);
  radios[0]->Checked = true;
  EXPECT_TRUE(radios[0]->Checked);
}

TEST_F(Groups, RadioButtonsALayoutPutsInAGroupBoxJoinIt) {
  ResourceStore::SetText(ResKind::kLayout, 1500, R"(
object wind
window title="Groups" bounds=40,40,300,240
begin
object TGRP
pane id=1 size=150,120 at=10,10
view
string "Choice"
string "ChoiceBox"
begin
object TRAD
pane id=2 size=100,18 at=10,25
control title="One"
string "One"
object TRAD
pane id=3 size=100,18 at=10,50
control value=1 max=1 title="Two"
string "Two"
end
end
)");
  auto* f = new TForm(nullptr, 1500);
  forms.push_back(f);
  auto* box = f->BindPane<TGroupBox>(1);
  auto* one = f->BindPane<TRadioButton>(2);
  auto* two = f->BindPane<TRadioButton>(3);
  EXPECT_EQ(AnsiString(box->Caption), AnsiString(""));
  EXPECT_EQ(box->GetDescriptor(), "Choice");
  // The second was on already: it is the current one.
  EXPECT_FALSE(one->Checked);
  EXPECT_TRUE(two->Checked);
  one->Checked = true;
  EXPECT_FALSE(two->Checked);
}

TEST_F(Groups, TheCaptionTakesRoomFromTheAlignedChildren) {
  TForm* f = NewForm();
  auto* box = new TGroupBox(f);
  box->Parent = f;
  box->Width = 200;
  box->Height = 150;
  auto* child = new TestPane(box, PaneAt(0, 0, 10, 10));
  child->Align = alClient;
  Rect r;
  box->CalcAlignRect(r);
  EXPECT_EQ(r, MakeRect(0, 0, 200, 150));
  EXPECT_EQ(child->Width, 200);
  EXPECT_EQ(child->Height, 150);
  box->Caption = "Options";
  box->CalcAlignRect(r);
  EXPECT_EQ(r, MakeRect(1, 21, 199, 149));
  box->AlignControls();
  EXPECT_EQ(child->Left, 1);
  EXPECT_EQ(child->Top, 21);
  EXPECT_EQ(child->Width, 198);
  EXPECT_EQ(child->Height, 128);
}

TEST_F(Groups, APanelDrawsAWhiteFrameUnderAGreyOne) {
  ResourceStore::SetText(ResKind::kLayout, 1501, R"(
object wind
window title="Panel" bounds=40,40,200,200
begin
object PANL
pane id=1 size=10,10 at=20,30
view
string "Panel"
end
)");
  auto* f = new TForm(nullptr, 1501);
  forms.push_back(f);
  auto* panel = f->BindPane<TPanel>(1);
  EXPECT_EQ(AnsiString(panel->Name), AnsiString("Panel"));
  EXPECT_EQ(panel->TabStop, 1);
  ShowAndRun(f);
  const PixMap& pm = f->GetMacPort()->pixmap;
  const uint32_t grey = 0x808080, white = 0xFFFFFF;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool onGrey = (x <= 7 && y <= 7) && (x == 0 || y == 0 || x == 7 || y == 7);
      bool onWhite = (x >= 1 && y >= 1 && x <= 8 && y <= 8) && (x == 1 || y == 1 || x == 8 || y == 8);
      uint32_t want = onGrey ? grey : onWhite ? white : pm.at(20 + x, 30 + y);
      EXPECT_EQ(pm.at(20 + x, 30 + y), want) << x << "," << y;
    }
  EXPECT_EQ(pm.at(29, 39), pm.at(100, 100));  // untouched
}

}  // namespace
}  // namespace zolt::test
