// Splitters: defaults, finding the control beside the bar, drags that grow
// and shrink it within MinSize of its edge and of the parent's far side,
// bars aligned to no side, the double click, a control squeezed to nothing.
#include "forms/splitter.h"

#include "forms/formkit.h"

namespace zolt::test {
namespace {

struct Changes {
  int n = 0;
  void Change(TObject*) { ++n; }
};

class Splitters : public FormFixture {
 protected:
  // A form with a 400 by 200 panel at its top-left, a control aligned to
  // `side` 100 pixels across, and a splitter aligned to the same side.
  void Build(int side) {
    form = NewForm();
    form->Width = 500;
    form->Height = 300;
    panel = new TestPanel(form, PaneAt(0, 0, 400, 200));
    control = new TestPane(panel, PaneAt(0, 0, 100, 100));
    control->Align = side;
    splitter = new TSplitter(form);
    splitter->Parent = panel;
    splitter->Align = side;
    if (side == 1 || side == 2) splitter->Height = 4;
    splitter->OnChange = NotifyEventHandler(&changes, &Changes::Change);
    ShowAndRun(form);
  }
  void Drag(std::initializer_list<Point> path) {
    host.AdvanceTicks(100);
    auto it = path.begin();
    host.MouseDown(form->GetMacWindow(), *it);
    for (++it; it + 1 < path.end(); ++it) host.MouseMoved(form->GetMacWindow(), *it);
    host.MouseUp(form->GetMacWindow(), *(path.end() - 1));
    Run();
  }
  TForm* form = nullptr;
  TestPanel* panel = nullptr;
  TestPane* control = nullptr;
  TSplitter* splitter = nullptr;
  Changes changes;
};

TEST_F(Splitters, ABarBuiltInCode) {
  TForm* f = NewForm();
  auto* s = new TSplitter(f);
  EXPECT_EQ(s->Left, 50);
  EXPECT_EQ(s->Top, 0);
  EXPECT_EQ(s->Width, 4);
  EXPECT_EQ(s->Height, 100);
  EXPECT_EQ(s->Align, 3);
  EXPECT_EQ(s->MinSize, 30);
  EXPECT_EQ(s->SplitterStyle, 1);
  EXPECT_EQ(s->SplitterOption, 1);
  EXPECT_FALSE(s->OnChange);
  EXPECT_EQ(s->GetControlToResize(), nullptr);
  s->Parent = f;  // aligned left: as high as the form
  EXPECT_EQ(s->GetControlToResize(), nullptr);
}

TEST_F(Splitters, DraggingALeftBarWidensTheControlWithinItsLimits) {
  Build(3);
  EXPECT_EQ(splitter->Left, 100);
  EXPECT_EQ(splitter->GetControlToResize(), control);
  const Point m = MakePoint(102, 50);
  struct Case {
    int to, width;
  } cases[] = {
      {142, 140},  // 40 to the right
      {900, 368},  // stops where the mouse reaches 400 - 30
      {-50, 28},   // stops where the mouse reaches Left + 30
  };
  for (const Case& c : cases) {
    control->Width = 100;
    Run();
    ASSERT_EQ(splitter->Left, 100);
    Drag({m, MakePoint(int16_t((m.h + c.to) / 2), 50), MakePoint(int16_t(c.to), 60)});
    EXPECT_EQ(control->Width, c.width) << c.to;
    EXPECT_EQ(splitter->Left, c.width) << "the aligner follows";
  }
  EXPECT_EQ(changes.n, 3);
  // Released where it was pressed: the old size, and the event.
  control->Width = 100;
  Run();
  Drag({m, m});
  EXPECT_EQ(control->Width, 100);
  EXPECT_EQ(changes.n, 4);
}

TEST_F(Splitters, DraggingARightBarTowardsItsControlWidensIt) {
  Build(4);
  EXPECT_EQ(control->Left, 300);
  EXPECT_EQ(splitter->Left, 296);
  const Point m = MakePoint(298, 50);
  Drag({m, MakePoint(258, 50)});
  EXPECT_EQ(control->Width, 140);
  control->Width = 100;
  Run();
  // Not past the control's right edge less 30: the mouse stops at 370.
  Drag({m, MakePoint(390, 50)});
  EXPECT_EQ(control->Width, 100 - (370 - 298));
}

TEST_F(Splitters, TopBarsResizeHeights) {
  Build(1);
  EXPECT_EQ(splitter->Top, 100);
  Drag({MakePoint(50, 101), MakePoint(50, 121)});
  EXPECT_EQ(control->Height, 120);
  EXPECT_EQ(control->Width, 400);
}

TEST_F(Splitters, BarsAlignedToNoSideAndDoubleClicks) {
  Build(3);
  const int beeps = host.beeps();
  const Point m = MakePoint(102, 50);
  for (int align : {0, 5}) {
    splitter->Align = align;
    splitter->Left = 100;
    splitter->Top = 0;
    EXPECT_EQ(splitter->GetControlToResize(), nullptr);
    Drag({m, MakePoint(150, 50)});
    EXPECT_EQ(control->Width, 100);
  }
  EXPECT_EQ(changes.n, 0);
  splitter->Align = 3;
  Run();
  host.AdvanceTicks(100);
  host.Click(form->GetMacWindow(), m);
  host.Click(form->GetMacWindow(), m);
  Run();
  EXPECT_EQ(host.beeps(), beeps + 1);
  EXPECT_EQ(changes.n, 1);  // the first click of the two
}

TEST_F(Splitters, AControlSqueezedToNothingIsFoundAgain) {
  Build(3);
  splitter->MinSize = -5;  // made 0 by the drag
  Drag({MakePoint(102, 50), MakePoint(0, 50)});
  EXPECT_EQ(splitter->MinSize, 0);
  EXPECT_EQ(control->Width, 0);
  EXPECT_EQ(splitter->Left, 0);
  EXPECT_EQ(splitter->GetControlToResize(), control);
  Drag({MakePoint(2, 50), MakePoint(62, 50)});
  EXPECT_EQ(control->Width, 60);
  // A hidden control is not found.
  control->Visible = false;
  EXPECT_EQ(splitter->GetControlToResize(), nullptr);
}

}  // namespace
}  // namespace zolt::test
