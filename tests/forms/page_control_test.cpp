// Page controls and tab sheets: adding, removing and moving pages with the
// tabs following, the OnHide, OnShow, OnChange order of a switch by click
// and by ActivePage, captions, PageIndex and TabVisible, errors, radio
// groups on a sheet, the keyboard following the page shown, resizing, the
// focus move of a click on the tabs, page controls from layouts, and the
// page stack's messages.
#include <gtest/gtest.h>

#include <string>

#include "forms/formkit.h"
#include "forms/group_box.h"
#include "forms/page_control.h"
#include "platform/controls.h"
#include "platform/keys.h"

namespace zolt::test {
namespace {

// A window of a page control (pane 20, its stack 21) of two pages made
// from the layouts `first` and `second`, their tabs named; `more` panes
// after it.
std::string PagesWindow(const std::string& tab1, const std::string& tab2, int first, int second,
                        const std::string& more = "") {
  return "object wind\nwindow title=\"Pages\" bounds=50,50,400,300\nbegin\nobject TPAG\n"
         "pane id=20 size=300,200 at=5,5\ncontrol value=1 message=0x54414253\nint16 2\nstring \"" +
         tab1 + "\"\nstring \"" + tab2 +
         "\"\nbegin\nobject CMPV\npane id=21 size=290,160 at=2,30 bind=1,1,1,1\nview\nint16 2\nint16 " +
         std::to_string(first) + "\nint16 " + std::to_string(second) + "\nint16 1\nint32 0x54414253\nend\n" + more +
         "end\n";
}

class Pages : public FormFixture {
 protected:
  TPageControl* NewPageControl() {
    form = NewForm();
    auto* pc = new TPageControl(form);
    pc->Parent = form;
    pc->OnChange = NotifyEventHandler(this, &Pages::Changed);
    return pc;
  }
  TTabSheet* NewSheet(TPageControl* pc, const char* caption) {
    auto* sheet = new TTabSheet(form);
    sheet->Caption = AnsiString(caption);
    sheet->Name = AnsiString(caption);
    sheet->OnShow = NotifyEventHandler(this, &Pages::Shown);
    sheet->OnHide = NotifyEventHandler(this, &Pages::Hidden);
    if (pc) sheet->PageControl = pc;
    return sheet;
  }

 public:
  void Changed(TObject*) { log.add("change"); }
  void Entered(TObject*) { log.add("enter"); }
  void Shown(TObject* s) { log.add("show " + std::string(dynamic_cast<TTabSheet*>(s)->Name.view())); }
  void Hidden(TObject* s) { log.add("hide " + std::string(dynamic_cast<TTabSheet*>(s)->Name.view())); }

 protected:
  // The centre of tab n (from 1), in the window.
  Point TabPoint(TPageControl* pc, int16_t n) {
    Rect t = pc->TabRect(n);
    Point p = MakePoint((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    pc->LocalToPortPoint(p);
    return p;
  }

  TForm* form = nullptr;
  Log log;
};

TEST_F(Pages, AddingPages) {
  TPageControl* pc = NewPageControl();
  EXPECT_EQ(pc->PageCount, 0);
  EXPECT_THROW((void)static_cast<TTabSheet*>(pc->ActivePage), LException);
  ShowAndRun(form);
  TTabSheet* one = NewSheet(pc, "One");
  EXPECT_EQ(pc->PageCount, 1);
  EXPECT_EQ(pc->GetMaxValue(), 1);
  EXPECT_EQ(pc->ActivePage, one);
  EXPECT_TRUE(one->TabVisible);
  TTabSheet* two = NewSheet(pc, "Two");
  EXPECT_EQ(pc->ActivePage, one);
  EXPECT_FALSE(two->TabVisible);
  EXPECT_EQ(pc->Tabs(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(two->PageControl, pc);
  EXPECT_EQ(two->PageIndex, 1);
  EXPECT_EQ(pc->Pages[1], two);
  // The sheets fill the stack.
  SDimension16 stack, sheet;
  pc->GetPageStack()->GetFrameSize(stack);
  two->GetFrameSize(sheet);
  EXPECT_EQ(sheet.width, stack.width);
  EXPECT_EQ(sheet.height, stack.height);
  EXPECT_EQ(stack.width, 295);
  EXPECT_EQ(stack.height, 170);
  // Out of range.
  EXPECT_THROW((void)static_cast<TTabSheet*>(pc->Pages[-1]), LException);
  EXPECT_THROW((void)static_cast<TTabSheet*>(pc->Pages[2]), LException);
  try {
    pc->ActivePage = nullptr;
    FAIL();
  } catch (const LException& e) {
    EXPECT_EQ(e.GetErrorCode(), err_NilPointer);
  }
}

TEST_F(Pages, SwitchingRaisesHideShowThenChange) {
  TPageControl* pc = NewPageControl();
  ShowAndRun(form);
  NewSheet(pc, "One");
  TTabSheet* two = NewSheet(pc, "Two");
  TTabSheet* three = NewSheet(pc, "Three");
  log.lines.clear();
  pc->ActivePage = two;
  EXPECT_EQ(log.joined(), "hide One show Two change");
  EXPECT_EQ(pc->GetValue(), 2);
  log.lines.clear();
  pc->ActivePage = two;  // no change: nothing
  EXPECT_EQ(log.joined(), "");
  host.Click(form->GetMacWindow(), TabPoint(pc, 3));
  Run();
  EXPECT_EQ(log.joined(), "hide Two show Three change");
  EXPECT_EQ(pc->ActivePage, three);
  // A sheet of another page control changes nothing.
  auto* other = new TPageControl(form);
  other->Parent = form;
  auto* stranger = new TTabSheet(form);
  stranger->PageControl = other;
  log.lines.clear();
  pc->ActivePage = stranger;
  EXPECT_EQ(pc->ActivePage, three);
  EXPECT_EQ(log.joined(), "");
}

TEST_F(Pages, RemovingPages) {
  TPageControl* pc = NewPageControl();
  ShowAndRun(form);
  TTabSheet* one = NewSheet(pc, "One");
  TTabSheet* two = NewSheet(pc, "Two");
  TTabSheet* three = NewSheet(pc, "Three");
  pc->ActivePage = three;
  log.lines.clear();
  pc->RemovePage(three);
  EXPECT_EQ(pc->ActivePage, two);
  EXPECT_EQ(pc->GetValue(), 2);
  EXPECT_EQ(pc->GetMaxValue(), 2);
  EXPECT_EQ(three->PageControl, nullptr);
  EXPECT_EQ(three->PageIndex, -1);
  EXPECT_EQ(log.joined(), "hide Three show Two change");
  // The first page, current: the value stays 1 and the next page shows.
  pc->ActivePage = one;
  log.lines.clear();
  pc->RemovePage(one);
  EXPECT_EQ(pc->GetValue(), 1);
  EXPECT_EQ(pc->ActivePage, two);
  EXPECT_TRUE(two->TabVisible);
  EXPECT_EQ(log.joined(), "hide One show Two change");
  EXPECT_EQ(pc->Tabs(), (std::vector<std::string>{"Two"}));
  // A page before the current one: the current page stays, its tab chosen.
  TTabSheet* four = NewSheet(pc, "Four");
  pc->ActivePage = four;
  pc->RemovePage(two);
  EXPECT_EQ(pc->ActivePage, four);
  EXPECT_EQ(pc->GetValue(), 1);
  // Removing what is not a page, or from an empty control, does nothing.
  pc->RemovePage(three);
  pc->RemovePage(nullptr);
  EXPECT_EQ(pc->PageCount, 1);
  // The last page: nothing shows.
  pc->RemovePage(four);
  EXPECT_EQ(pc->PageCount, 0);
  EXPECT_FALSE(four->IsVisible());
  pc->RemovePage(four);
  // A sheet deleted leaves its page control.
  TTabSheet* five = NewSheet(pc, "Five");
  TTabSheet* six = NewSheet(pc, "Six");
  delete five;
  EXPECT_EQ(pc->PageCount, 1);
  EXPECT_EQ(pc->ActivePage, six);
}

TEST_F(Pages, CaptionsIndexesAndTabVisible) {
  TPageControl* pc = NewPageControl();
  ShowAndRun(form);
  TTabSheet* one = NewSheet(pc, "One");
  TTabSheet* two = NewSheet(pc, "Two");
  NewSheet(pc, "Three");
  two->Caption = AnsiString("Second");
  EXPECT_EQ(pc->Tabs(), (std::vector<std::string>{"One", "Second", "Three"}));
  EXPECT_EQ(two->PageIndex, 1);
  log.lines.clear();
  two->PageIndex = 0;
  // No page comes or goes; the shown page's tab moved, which is a change.
  EXPECT_EQ(log.joined(), "change");
  EXPECT_EQ(pc->Tabs(), (std::vector<std::string>{"Second", "One", "Three"}));
  EXPECT_EQ(two->PageIndex, 0);
  EXPECT_EQ(one->PageIndex, 1);
  // The page shown stays shown, its tab moving with it.
  EXPECT_EQ(pc->ActivePage, one);
  EXPECT_EQ(pc->GetValue(), 2);
  two->PageIndex = 7;  // out of range: nothing
  two->PageIndex = -1;
  EXPECT_EQ(two->PageIndex, 0);
  // TabVisible: read from the sheet shown, set without effect.
  two->TabVisible = true;
  EXPECT_FALSE(two->TabVisible);
  EXPECT_TRUE(one->TabVisible);
  // A long caption: the tab takes its first 255 characters.
  one->Caption = AnsiString(std::string(300, 'x'));
  EXPECT_EQ(pc->Tabs()[1], std::string(255, 'x'));
  // Without a page control only the caption changes.
  TTabSheet loose(form);
  loose.Caption = AnsiString("Loose");
  EXPECT_EQ(loose.Caption, AnsiString("Loose"));
  EXPECT_EQ(loose.PageIndex, -1);
  loose.PageIndex = 0;
  EXPECT_EQ(pc->PageCount, 3);
}

TEST_F(Pages, RadioButtonsOfASheetFormAGroup) {
  TPageControl* pc = NewPageControl();
  TTabSheet* sheet = NewSheet(pc, "One");
  SControlInfo ci;
  auto* a = new LRadioButton(PaneAt(10, 10, 80, 16), ci);
  auto* b = new LRadioButton(PaneAt(10, 30, 80, 16), ci);
  a->PutInside(sheet);
  b->PutInside(sheet);
  a->SetValue(1);
  b->SetValue(1);
  EXPECT_EQ(a->GetValue(), 0);
  EXPECT_EQ(sheet->GetCurrentRadio(), b);
  // One taken out no longer belongs.
  b->PutInside(form);
  a->SetValue(1);
  EXPECT_EQ(b->GetValue(), 1);
  delete a;
  EXPECT_EQ(sheet->GetCurrentRadio(), nullptr);
}

TEST_F(Pages, TheKeyboardFollowsThePageShown) {
  TPageControl* pc = NewPageControl();
  TTabSheet* one = NewSheet(pc, "One");
  TTabSheet* two = NewSheet(pc, "Two");
  auto* e1 = new TestEdit(form, one, PaneAt(10, 10, 80, 20));
  auto* e2 = new TestEdit(form, two, PaneAt(10, 10, 80, 20));
  e1->OnEnter = NotifyEventHandler(this, &Pages::Entered);
  ShowAndRun(form);
  LCommander::SwitchTarget(e1);
  pc->ActivePage = two;
  LCommander::SwitchTarget(e2);
  log.lines.clear();
  pc->ActivePage = one;  // back to the edit that had the keyboard there
  EXPECT_EQ(LCommander::GetTarget(), e1);
  EXPECT_EQ(TComponent::GetActiveControl(), e1);
  EXPECT_EQ(log.joined(), "hide Two show One enter change");  // then e1 enters, then OnChange
  pc->ActivePage = two;
  EXPECT_EQ(LCommander::GetTarget(), e2);
  // In a window that is not active the keyboard stays where it is.
  form->Deactivate();
  LCommander* before = LCommander::GetTarget();
  pc->ActivePage = one;
  EXPECT_EQ(LCommander::GetTarget(), before);
}

TEST_F(Pages, ResizingAlignsThePages) {
  TPageControl* pc = NewPageControl();
  TTabSheet* one = NewSheet(pc, "One");
  ShowAndRun(form);
  pc->Width = 405;
  pc->Height = 310;
  SDimension16 size;
  one->GetFrameSize(size);
  EXPECT_EQ(size.width, 395);
  EXPECT_EQ(size.height, 270);
}

TEST_F(Pages, AClickOnTheTabsMovesTheFocusEveryTime) {
  TPageControl* pc = NewPageControl();
  NewSheet(pc, "One");
  NewSheet(pc, "Two");
  auto* edit = new TestEdit(form, form, PaneAt(10, 250, 80, 20));
  pc->OnEnter = NotifyEventHandler(this, &Pages::Entered);
  ShowAndRun(form);
  LCommander::SwitchTarget(edit);
  TComponent::SetActiveControl(edit);
  log.lines.clear();
  host.Click(form->GetMacWindow(), TabPoint(pc, 1));
  Run();
  host.AdvanceTicks(100);
  host.Click(form->GetMacWindow(), TabPoint(pc, 1));
  Run();
  EXPECT_EQ(log.joined(), "enter enter");  // two focus moves, no page change
  EXPECT_EQ(TComponent::GetActiveControl(), pc);
}

TEST_F(Pages, FromALayout) {
  ResourceStore::SetText(ResKind::kLayout, 3400, PagesWindow("First", "Second", 3401, 3402));
  ResourceStore::SetText(ResKind::kLayout, 3401, R"(
object TTAB
pane id=30 size=290,160
view
)");
  ResourceStore::SetText(ResKind::kLayout, 3402, R"(
object TTAB
pane id=31 size=290,160
view
)");
  TForm* f = new TForm(nullptr, 3400);
  forms.push_back(f);
  form = f;
  auto* pc = f->BindPane<TPageControl>(20);
  pc->OnChange = NotifyEventHandler(this, &Pages::Changed);
  EXPECT_EQ(pc->PageCount, 2);
  auto* first = dynamic_cast<TTabSheet*>(f->FindPaneByID(30));
  auto* second = dynamic_cast<TTabSheet*>(f->FindPaneByID(31));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(pc->ActivePage, first);
  EXPECT_EQ(second->PageIndex, 1);
  EXPECT_EQ(pc->Tabs(), (std::vector<std::string>{"First", "Second"}));
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), TabPoint(pc, 2));
  Run();
  EXPECT_EQ(pc->ActivePage, second);
  EXPECT_EQ(log.joined(), "change");
  // A page control whose stack is missing fails its layout.
  ResourceStore::SetText(ResKind::kLayout, 3403, R"(
object wind
window title="Broken" bounds=50,50,400,300
begin
object TPAG
pane id=20 size=300,200 at=5,5
control
int16 0
end
)");
  EXPECT_THROW(TForm(nullptr, 3403), LException);
}

// The keyboard through a page control from a layout: Tab from the tabs
// goes into the page in front (into a group box on it), past its last
// control on to the form's next one, and round to the tabs; Shift-Tab the
// other way, out of the page back to the tabs. On the tabs Left and Right
// show the page before and after, the keyboard staying there, and the tab
// in front has a ring while it does.
TEST_F(Pages, TheKeyboardGoesFromTheTabsIntoThePageInFrontAndOn) {
  ResourceStore::SetText(ResKind::kLayout, 3410, PagesWindow("First", "Second", 3411, 3412, R"(object TBUT
pane id=60 size=80,20 at=10,220
control title="OK"
string "OKButton"
)"));
  ResourceStore::SetText(ResKind::kLayout, 3411, R"(
object TTAB
pane id=30 size=290,160
view
begin
object TEDT
pane id=41 size=60,22 at=10,10
string ""
int16 32
int32 0
string "OneEdit"
object TGRP
pane id=42 size=200,80 at=10,40
view
string "Group"
string "Group"
begin
object TEDT
pane id=43 size=60,22 at=10,22
string ""
int16 32
int32 0
string "InnerEdit"
end
end
)");
  ResourceStore::SetText(ResKind::kLayout, 3412, R"(
object TTAB
pane id=31 size=290,160
view
begin
object TEDT
pane id=51 size=60,22 at=10,10
string ""
int16 32
int32 0
string "TwoEdit"
end
)");
  TForm* f = new TForm(nullptr, 3410);
  forms.push_back(f);
  form = f;
  auto* pc = f->BindPane<TPageControl>(20);
  auto* one = f->BindPane<LPane>(41);
  auto* inner = f->BindPane<LPane>(43);
  auto* two = f->BindPane<LPane>(51);
  auto* ok = f->BindPane<LPane>(60);
  ShowAndRun(f);
  // The form's first control that is no button has the keyboard: the tabs.
  ASSERT_EQ(dynamic_cast<LPane*>(LCommander::GetTarget()), static_cast<LPane*>(pc));
  auto key = [&](uint8_t vk, char32_t c) { return dynamic_cast<LPane*>(KeyTo(vk, c)); };
  auto tab = [&](bool shift) { return dynamic_cast<LPane*>(Tab(shift)); };
  for (LPane* next : {one, inner, ok, static_cast<LPane*>(pc)}) EXPECT_EQ(tab(false), next);
  for (LPane* next : {ok, inner, one, static_cast<LPane*>(pc)}) EXPECT_EQ(tab(true), next);
  // The ring round the tab in front, in the selection colour.
  const Rect first = pc->TabRect(1);
  Point corner = MakePoint(first.left, first.top + 5);
  pc->LocalToPortPoint(corner);
  const RGBColor ring = look::kSelection;
  const uint32_t ringPixel = uint32_t(ring.red >> 8) << 16 | uint32_t(ring.green >> 8) << 8 | (ring.blue >> 8);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(corner.h, corner.v), ringPixel);
  // Right shows the second page; the keyboard stays on the tabs, and Tab
  // goes into that page.
  EXPECT_EQ(key(kVK_RightArrow, 0x1D), static_cast<LPane*>(pc));
  EXPECT_EQ(pc->ActivePage, f->BindPane<TTabSheet>(31));
  EXPECT_EQ(key(kVK_RightArrow, 0x1D), static_cast<LPane*>(pc));  // the last page stays
  EXPECT_EQ(pc->ActivePage, f->BindPane<TTabSheet>(31));
  EXPECT_EQ(tab(false), two);
  EXPECT_EQ(tab(false), ok);
  EXPECT_EQ(tab(true), two);
  EXPECT_EQ(tab(true), static_cast<LPane*>(pc));
  EXPECT_EQ(key(kVK_LeftArrow, 0x1C), static_cast<LPane*>(pc));
  EXPECT_EQ(pc->ActivePage, f->BindPane<TTabSheet>(30));
  // Without the keyboard, no ring.
  LCommander::SwitchTarget(dynamic_cast<LCommander*>(ok));
  Run();
  EXPECT_NE(f->GetMacPort()->pixmap.at(corner.h, corner.v), ringPixel);
}

// Sheets a page control makes from their layouts are finished as the form
// is: radio buttons in a group box on one sheet, and directly on another,
// keep one on, the one the user clicks.
TEST_F(Pages, RadioButtonsOnSheetsFromLayoutsKeepOneOn) {
  ResourceStore::SetText(ResKind::kLayout, 3404, PagesWindow("Grouped", "Loose", 3405, 3406));
  ResourceStore::SetText(ResKind::kLayout, 3405, R"(
object TTAB
pane id=30 size=290,160
view
begin
object TGRP
pane id=40 size=200,80 at=10,10
view
string "Width"
string "WidthGroup"
begin
object TRAD
pane id=41 size=120,18 at=10,22
control value=0 max=1 title="Fixed"
string "FixedRadio"
object TRAD
pane id=42 size=120,18 at=10,46
control value=0 max=1 title="Follows"
string "FollowsRadio"
end
end
)");
  ResourceStore::SetText(ResKind::kLayout, 3406, R"(
object TTAB
pane id=31 size=290,160
view
begin
object TRAD
pane id=51 size=120,18 at=10,10
control value=0 max=1 title="Inches"
string "InchesRadio"
object TRAD
pane id=52 size=120,18 at=10,34
control value=0 max=1 title="Millimetres"
string "MillimetresRadio"
end
)");
  TForm* f = new TForm(nullptr, 3404);
  forms.push_back(f);
  form = f;
  auto* pc = f->BindPane<TPageControl>(20);
  auto* fixed = f->BindPane<TRadioButton>(41);
  auto* follows = f->BindPane<TRadioButton>(42);
  auto* inches = f->BindPane<TRadioButton>(51);
  auto* millimetres = f->BindPane<TRadioButton>(52);
  EXPECT_EQ(f->BindPane<TGroupBox>(40)->GetCurrentRadio(), static_cast<LRadioButton*>(fixed));
  EXPECT_TRUE(fixed->Checked);
  EXPECT_FALSE(follows->Checked);
  EXPECT_TRUE(inches->Checked);
  EXPECT_FALSE(millimetres->Checked);
  ShowAndRun(f);
  auto click = [&](TRadioButton* r) {
    host.AdvanceTicks(100);
    host.Click(f->GetMacWindow(), CentreOf(r));
    Run();
  };
  click(follows);
  EXPECT_TRUE(follows->Checked);
  EXPECT_FALSE(fixed->Checked);
  click(fixed);
  EXPECT_TRUE(fixed->Checked);
  EXPECT_FALSE(follows->Checked);
  host.Click(f->GetMacWindow(), TabPoint(pc, 2));
  Run();
  click(millimetres);
  EXPECT_TRUE(millimetres->Checked);
  EXPECT_FALSE(inches->Checked);
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// The page stack hears every message of what it listens to: a broadcaster
// that dies switches nothing and reports nothing; any other message goes to
// the framework's view, then to the page control's PageChanged.
TEST_F(Pages, TheStackIgnoresADyingBroadcasterAndReportsEverythingElse) {
  TPageControl* pc = NewPageControl();
  NewSheet(pc, "One");
  NewSheet(pc, "Two");
  ShowAndRun(form);
  CMultiPanelView* stack = pc->GetPageStack();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->GetPageControl(), pc);
  const uint16_t shown = stack->GetCurrentIndex();
  log.lines.clear();
  {
    auto* other = new LBroadcaster;
    other->AddListener(stack);
    delete other;  // msg_BroadcasterDied
  }
  EXPECT_EQ(stack->GetCurrentIndex(), shown);
  EXPECT_EQ(log.joined(), "");
  int32_t index = shown == 1 ? 2 : 1;
  stack->ListenToMessage(FourCharCode("none"), &index);  // not the switch message
  EXPECT_EQ(stack->GetCurrentIndex(), shown);
  EXPECT_EQ(log.joined(), "change");
}

}  // namespace
}  // namespace zolt::test
