// The spin edit with its arrows from a layout: stepping at the maximum, a
// value beyond the arrows' range, the exit event for the arrows' changes
// only, the range without arrows, and enabling both together.
#include "forms/spin_edit.h"

#include "forms/formkit.h"

namespace zolt::test {
namespace {

struct ExitLog {
  int exits = 0;
  void Exit(TObject*) { ++exits; }
};

class SpinEdits : public FormFixture {
 protected:
  // A line box (id 1) with its arrows (id 2), 1 to 3.
  TForm* NewLayout() {
    ResourceStore::SetText(ResKind::kLayout, 1800, R"(
object wind
window title="Spin" bounds=40,40,300,200
begin
object TCSP
pane id=1 size=60,22 at=10,10
string "1"
int16 10
int32 0
string "LineBox"
object TCSA
pane id=2 size=13,24 at=72,9
control value=1 min=1 max=3 message=0x4C415252
end
)");
    auto* f = new TForm(nullptr, 1800);
    forms.push_back(f);
    spin = f->BindPane<TCSpinEdit>(1);
    arrows = dynamic_cast<TCSpinEditArrows*>(f->FindPaneByID(2));
    spin->SetLittleArrows(arrows);
    spin->OnExit = NotifyEventHandler(&log, &ExitLog::Exit);
    return f;
  }
  void ClickArrow(TForm* f, bool up) {
    host.AdvanceTicks(100);
    host.Click(f->GetMacWindow(), MakePoint(78, up ? 14 : 28));
    Run();
  }
  TCSpinEdit* spin = nullptr;
  TCSpinEditArrows* arrows = nullptr;
  ExitLog log;
};

TEST_F(SpinEdits, TheArrowsStepTheValueAndRaiseTheExitEvent) {
  TForm* f = NewLayout();
  EXPECT_EQ(arrows->Step, 1);
  EXPECT_EQ(spin->MinValue, 1);
  EXPECT_EQ(spin->MaxValue, 3);
  ShowAndRun(f);
  ClickArrow(f, true);
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("2"));
  EXPECT_EQ(log.exits, 1);
  ClickArrow(f, true);
  ClickArrow(f, true);  // at the maximum: nothing changes, nothing is raised
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("3"));
  EXPECT_EQ(arrows->GetValue(), 3);
  EXPECT_EQ(log.exits, 2);
  arrows->Step = 2;
  ClickArrow(f, false);
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("1"));
  EXPECT_EQ(log.exits, 3);
}

TEST_F(SpinEdits, AValueSetInCodeIsShownAndRaisesNothing) {
  TForm* f = NewLayout();
  spin->Value = 5;
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("5"));
  EXPECT_EQ(arrows->GetValue(), 3);
  spin->Value = 2;
  EXPECT_EQ(arrows->GetValue(), 2);
  EXPECT_EQ(log.exits, 0);
  // The range set through the proxies: the arrows' clamped value is not
  // echoed.
  spin->MaxValue = 1;
  EXPECT_EQ(arrows->GetValue(), 1);
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("2"));
  EXPECT_EQ(log.exits, 0);
  spin->MinValue = -4;
  EXPECT_EQ(spin->MinValue, -4);
  // Enabling and disabling take the arrows along.
  spin->Disable();
  EXPECT_FALSE(arrows->IsEnabled());
  EXPECT_FALSE(spin->IsEnabled());
  spin->Enable();
  EXPECT_TRUE(arrows->IsEnabled());
  (void)f;
}

TEST_F(SpinEdits, WithoutArrowsTheRangeIsFixed) {
  NewLayout();
  spin->SetLittleArrows(nullptr);
  EXPECT_EQ(spin->MinValue, 0);
  EXPECT_EQ(spin->MaxValue, 2147483647);
  spin->MinValue = 7;
  spin->MaxValue = 9;
  EXPECT_EQ(spin->MinValue, 0);
  EXPECT_EQ(spin->MaxValue, 2147483647);
  spin->Value = 42;
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("42"));
  // The detached arrows no longer reach the edit.
  arrows->SetValue(2);
  EXPECT_EQ(AnsiString(spin->Text), AnsiString("42"));
  EXPECT_EQ(log.exits, 0);
}

}  // namespace
}  // namespace zolt::test
