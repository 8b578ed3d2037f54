// Progress bars and up-downs: ranges and clamped positions, StepIt and
// StepBy, the arrows with and without wrap, OnArrowClick at an end, and
// OnChanging vetoing every kind of change.
#include "forms/progress.h"

#include "forms/formkit.h"

namespace zolt::test {
namespace {

struct UpDownLog {
  Log log;
  bool allow = true;
  void Arrow(TObject*, int button) { log.add("arrow " + std::to_string(button)); }
  void Changing(TObject*, bool& allowChange) {
    log.add("changing");
    allowChange = allow;
  }
};

class Progress : public FormFixture {};

TEST_F(Progress, AProgressBarStepsToItsMaximum) {
  TForm* f = NewForm();
  auto* bar = new TProgressBar(f);
  bar->Parent = f;  // the window deletes it
  EXPECT_EQ(bar->Min, 0);
  EXPECT_EQ(bar->Max, 100);
  EXPECT_EQ(bar->Position, 0);
  EXPECT_EQ(bar->Step, 10);
  EXPECT_EQ(bar->Width, 150);
  EXPECT_EQ(bar->Height, 16);
  for (int i = 0; i < 11; ++i) bar->StepIt();
  EXPECT_EQ(bar->Position, 100);
  bar->Position = -5;
  EXPECT_EQ(bar->Position, 0);
  bar->Position = 250;
  EXPECT_EQ(bar->Position, 100);
  bar->StepBy(-30);
  EXPECT_EQ(bar->Position, 70);
  bar->Max = 50;
  EXPECT_EQ(bar->Position, 50);
  bar->Min = 60;
  EXPECT_EQ(bar->Position, 60);
  // Steps never wrap around the 32-bit range.
  bar->Min = 0;
  bar->Max = INT32_MAX;
  bar->Position = INT32_MAX - 1;
  bar->Step = INT32_MAX;
  bar->StepIt();
  EXPECT_EQ(bar->Position, INT32_MAX);
  // Changes are broadcast as 'PROG'.
  struct Heard : LListener {
    int n = 0;
    void ListenToMessage(MessageT m, void*) override { n += m == msg_ProgressValue; }
  } heard;
  bar->AddListener(&heard);
  bar->Position = 5;
  bar->Position = 5;
  EXPECT_EQ(heard.n, 1);
}

TEST_F(Progress, UpDownArrowsStopOrWrapAtTheEnds) {
  TForm* f = NewForm();
  auto* ud = new TUpDown(f);
  ud->Parent = f;
  ud->Left = 10;
  ud->Top = 10;
  EXPECT_EQ(ud->Width, 13);
  EXPECT_EQ(ud->Height, 23);
  UpDownLog h;
  ud->OnArrowClick = UDClickEventHandler(&h, &UpDownLog::Arrow);
  ShowAndRun(f);
  const Point up = MakePoint(16, 14), down = MakePoint(16, 28);
  auto click = [&](Point at) {
    host.AdvanceTicks(100);
    host.Click(f->GetMacWindow(), at);
    Run();
  };
  click(up);
  EXPECT_EQ(ud->Position, 1);
  click(down);
  click(down);  // at the minimum: the event, and the value stays
  EXPECT_EQ(ud->Position, 0);
  EXPECT_EQ(h.log.joined(), "arrow 1 arrow 0 arrow 0");  // raised at the end too
  h.log.lines.clear();
  ud->Position = 100;
  click(up);  // at the maximum: the event, and the value stays
  EXPECT_EQ(ud->Position, 100);
  EXPECT_EQ(h.log.joined(), "arrow 1");
  ud->Wrap = 1;
  click(up);
  EXPECT_EQ(ud->Position, 0);
  click(down);
  EXPECT_EQ(ud->Position, 100);
  ud->Increment = 7;
  ud->Wrap = 0;
  ud->Position = 50;
  click(up);
  EXPECT_EQ(ud->Position, 57);
  // Other parts do nothing.
  ud->DoTrackAction(3, 0);
  EXPECT_EQ(ud->Position, 57);
}

TEST_F(Progress, OnChangingVetoesArrowsAndPositionAlike) {
  TForm* f = NewForm();
  auto* ud = new TUpDown(f);
  ud->Parent = f;
  UpDownLog h;
  ud->OnChanging = UDChangingEventHandler(&h, &UpDownLog::Changing);
  ud->OnArrowClick = UDClickEventHandler(&h, &UpDownLog::Arrow);
  ud->Position = 10;
  EXPECT_EQ(ud->Position, 10);
  h.allow = false;
  ud->Position = 20;
  EXPECT_EQ(ud->Position, 10);
  ud->DoTrackAction(kControlUpButtonPart, 0);
  EXPECT_EQ(ud->Position, 10);
  EXPECT_EQ(h.log.joined(), "changing changing arrow 1 changing");
  // A change of range keeps the value inside without asking.
  h.log.lines.clear();
  ud->Max = 5;
  EXPECT_EQ(ud->Position, 5);
  EXPECT_EQ(h.log.joined(), "");
}

}  // namespace
}  // namespace zolt::test
