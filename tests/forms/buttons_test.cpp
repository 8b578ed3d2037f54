// Buttons, check boxes and radio buttons of the form layer: default and
// cancel buttons, checked states, radio-button sizes, clicks routed through
// the form (the mouse up their tracking took comes back), painting order,
// the keyboard brought by Tab, drawing again when enabled or disabled,
// fonts and text traits.
#include "forms/button.h"

#include "forms/formkit.h"
#include "platform/drawing.h"
#include "platform/keys.h"
#include "platform/text.h"

namespace zolt::test {
namespace {

struct ClickLog {
  Log log;
  void Click(TObject*) { log.add("click"); }
  void Up(TObject*, TMouseButton, TShiftState, int, int) { log.add("up"); }
  void Paint(TObject* sender) {
    // Over the control's own drawing: a black square in its top-left corner.
    auto* control = dynamic_cast<TControl*>(static_cast<TComponent*>(sender));
    control->Canvas->Brush->Color = 0;
    control->Canvas->FillRect(TRect{0, 0, 4, 4});
    log.add("paint");
  }
};

class Buttons : public FormFixture {};

TEST_F(Buttons, CancelMovesBetweenButtonsAndClearsCloseBoxCancels) {
  TForm* f = NewForm();
  auto* a = new TButton(f);
  auto* b = new TButton(f);
  a->Parent = f;
  b->Parent = f;
  EXPECT_FALSE(a->Cancel);
  EXPECT_FALSE(a->Default);
  f->CloseBoxCancels = 1;
  a->Cancel = true;
  EXPECT_EQ(f->CancelButton, a);
  EXPECT_EQ(f->CloseBoxCancels, 0);
  f->CloseBoxCancels = 1;
  b->Cancel = true;
  EXPECT_EQ(f->CancelButton, b);
  EXPECT_EQ(f->CloseBoxCancels, 0);
  // The first one no longer is the cancel button: nothing on the form
  // changes.
  f->CloseBoxCancels = 1;
  a->Cancel = false;
  EXPECT_EQ(f->CancelButton, b);
  EXPECT_EQ(f->CloseBoxCancels, 1);
  EXPECT_TRUE(b->Cancel);
  EXPECT_FALSE(a->Cancel);
  b->Cancel = false;
  EXPECT_EQ(f->CancelButton, nullptr);
  EXPECT_EQ(f->CloseBoxCancels, 0);
  // Default is the pane's marking.
  a->Default = true;
  EXPECT_EQ(f->DefaultButton, a);
  EXPECT_TRUE(a->IsDefaultButton());
  a->Default = false;
  EXPECT_EQ(f->DefaultButton, nullptr);
  EXPECT_FALSE(a->Default);
  // Without a form only the button changes.
  TButton loose(static_cast<TComponent*>(nullptr));
  loose.Cancel = true;
  loose.Default = true;
  EXPECT_TRUE(loose.Cancel);
  EXPECT_TRUE(loose.Default);
  EXPECT_EQ(loose.Width, 70);
  EXPECT_EQ(loose.Height, 20);
}

TEST_F(Buttons, RadioButtonsSizeThemselvesToTheirCaptions) {
  TForm* f = NewForm();
  auto* r = new TRadioButton(f);
  r->Parent = f;  // the window deletes it
  EXPECT_EQ(r->Width, 115);
  EXPECT_EQ(r->Height, 18);
  const TextStyle style{systemFont, 12, 0};
  const FontInfo fi = MeasureFont(style);
  const int line = fi.ascent + fi.descent + fi.leading;
  r->Caption = "a\r\nb";  // three lines: a CR LF pair ends two
  EXPECT_EQ(r->Height, std::max(3 * line, 18));
  EXPECT_EQ(r->Width, std::max(MeasureText(style, "a"), MeasureText(style, "b")) + 30);
  r->Caption = "";
  EXPECT_EQ(r->Width, 30);
  EXPECT_EQ(r->Height, std::max(line, 18));
  r->Caption = "Wide caption";
  EXPECT_EQ(r->Width, MeasureText(style, "Wide caption") + 30);
  // Fonts do not size it.
  r->Font->Size = 30;
  EXPECT_EQ(r->Width, MeasureText(style, "Wide caption") + 30);
  // The caption titles the pane.
  EXPECT_EQ(r->GetDescriptor(), "Wide caption");
  // Check boxes keep their size.
  auto* c = new TCheckBox(f);
  c->Parent = f;  // the window deletes it
  c->Caption = "A much longer caption than fits";
  EXPECT_EQ(c->Width, 100);
  EXPECT_EQ(c->Height, 18);
}

TEST_F(Buttons, CheckedIsAnyValueButZero) {
  TForm* f = NewForm();
  auto* c = new TCheckBox(f);
  c->Parent = f;  // the window deletes it
  auto* r = new TRadioButton(f);
  r->Parent = f;  // the window deletes it
  EXPECT_FALSE(c->Checked);
  c->Checked = true;
  EXPECT_EQ(c->GetValue(), 1);
  c->SetMaxValue(2);
  c->SetValue(2);
  EXPECT_TRUE(c->Checked);
  c->Checked = false;
  EXPECT_EQ(c->GetValue(), 0);
  r->Checked = true;
  EXPECT_TRUE(r->Checked);
  EXPECT_EQ(r->GetValue(), 1);
  // Through the TControl part too.
  TControl* asControl = c;
  EXPECT_FALSE(asControl->GetProperty_Checked());
  asControl->SetProperty_Checked(true);
  EXPECT_TRUE(c->Checked);
}

TEST_F(Buttons, ClicksComeBackAsClickAndMouseUpAfterTracking) {
  TForm* f = NewForm();
  auto* c = new TCheckBox(f);
  c->Parent = f;
  c->Left = 10;
  c->Top = 10;
  c->Caption = "Check";
  auto* b = new TButton(f);
  b->Parent = f;
  b->Left = 10;
  b->Top = 40;
  ClickLog h;
  for (TControl* control : std::initializer_list<TControl*>{c, b}) {
    control->OnClick = NotifyEventHandler(&h, &ClickLog::Click);
    control->OnMouseUp = MouseEventHandler(&h, &ClickLog::Up);
  }
  ShowAndRun(f);
  host.Click(f->GetMacWindow(), CentreOf(c));
  Run();
  EXPECT_TRUE(c->Checked);
  EXPECT_EQ(h.log.joined(), "click up");
  h.log.lines.clear();
  // Released outside: no click, but the mouse up.
  host.AdvanceTicks(100);
  host.MouseDown(f->GetMacWindow(), CentreOf(b));
  host.MouseMoved(f->GetMacWindow(), MakePoint(200, 200));
  host.MouseUp(f->GetMacWindow(), MakePoint(200, 200));
  Run();
  EXPECT_EQ(h.log.joined(), "up");
  // A disabled check box takes no click.
  h.log.lines.clear();
  c->Enabled = false;
  host.AdvanceTicks(100);
  host.Click(f->GetMacWindow(), CentreOf(c));
  Run();
  EXPECT_TRUE(c->Checked);
  EXPECT_EQ(h.log.joined(), "");
}

TEST_F(Buttons, OnPaintComesAfterTheControlHasDrawnItself) {
  TForm* f = NewForm();
  auto* b = new TButton(f);
  b->Parent = f;
  b->Left = 20;
  b->Top = 20;
  ClickLog h;
  b->OnPaint = NotifyEventHandler(&h, &ClickLog::Paint);
  ShowAndRun(f);
  EXPECT_EQ(h.log.joined(), "paint");
  EXPECT_EQ(f->GetMacPort()->pixmap.at(21, 21), 0x000000u);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(30, 30), PixelOf(look::kFace));
}

// Tab brings the keyboard to a button, a check box and a radio button that
// are tab stops (Shift-Tab back), a ring in the selection colour shows
// where it is, and Space presses what has it; Return presses the button
// that has it rather than the default button.
TEST_F(Buttons, TabBringsTheKeyboardToEachAndSpaceOrReturnPressesIt) {
  TForm* f = NewForm();
  auto* first = new TButton(f);
  auto* check = new TCheckBox(f);
  auto* radio = new TRadioButton(f);
  auto* fallback = new TButton(f);
  int top = 10;
  for (TWinControl* c : std::initializer_list<TWinControl*>{first, check, radio, fallback}) {
    c->Parent = f;
    c->Left = 10;
    c->Top = top;
    c->TabStop = 1;
    top += 30;
  }
  ClickLog firstLog, checkLog, radioLog, fallbackLog;
  first->OnClick = NotifyEventHandler(&firstLog, &ClickLog::Click);
  check->OnClick = NotifyEventHandler(&checkLog, &ClickLog::Click);
  radio->OnClick = NotifyEventHandler(&radioLog, &ClickLog::Click);
  fallback->OnClick = NotifyEventHandler(&fallbackLog, &ClickLog::Click);
  f->DefaultButton = fallback;
  ShowAndRun(f);
  LCommander::SwitchTarget(first);
  Run();
  auto ring = [&](LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    return f->GetMacPort()->pixmap.at(r.left + 6, r.top) == PixelOf(look::kSelection);
  };
  EXPECT_TRUE(ring(first));
  EXPECT_FALSE(ring(check));
  // Return: the button that has the keyboard, not the default one.
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(firstLog.log.joined(), "click");
  EXPECT_EQ(fallbackLog.log.joined(), "");
  // Tab to the check box: Space checks it.
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_TRUE(check->IsTarget());
  EXPECT_TRUE(ring(check));
  EXPECT_FALSE(ring(first));
  host.Key(kVK_Space, U' ');
  Run();
  EXPECT_TRUE(check->Checked);
  EXPECT_EQ(checkLog.log.joined(), "click");
  // On to the radio button: Space chooses it.
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_TRUE(radio->IsTarget());
  host.Key(kVK_Space, U' ');
  Run();
  EXPECT_TRUE(radio->Checked);
  EXPECT_EQ(radioLog.log.joined(), "click");
  // Shift-Tab back twice to the first button; Tab past the last wraps.
  host.Key(kVK_Tab, U'\t', shiftKey);
  host.Key(kVK_Tab, U'\t', shiftKey);
  Run();
  EXPECT_TRUE(first->IsTarget());
  host.Key(kVK_Tab, U'\t', shiftKey);
  Run();
  EXPECT_TRUE(fallback->IsTarget());
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_TRUE(first->IsTarget());
  // A disabled control is passed over.
  check->Enabled = false;
  host.Key(kVK_Tab, U'\t');
  Run();
  EXPECT_TRUE(radio->IsTarget());
}

// A button disabled while it has the keyboard (a dialog's Clear, once it
// has cleared) shows no ring, and Return presses the default button.
TEST_F(Buttons, ADisabledButtonWithTheKeyboardLeavesReturnToTheDefaultButton) {
  TForm* f = NewForm();
  auto* clear = new TButton(f);
  auto* ok = new TButton(f);
  int top = 10;
  for (TButton* b : {clear, ok}) {
    b->Parent = f;
    b->Left = 10;
    b->Top = top;
    b->TabStop = 1;
    top += 30;
  }
  ClickLog clearLog, okLog;
  clear->OnClick = NotifyEventHandler(&clearLog, &ClickLog::Click);
  ok->OnClick = NotifyEventHandler(&okLog, &ClickLog::Click);
  ok->Default = true;
  ShowAndRun(f);
  LCommander::SwitchTarget(clear);
  Run();
  auto ring = [&](LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    return f->GetMacPort()->pixmap.at(r.left + 6, r.top) == PixelOf(look::kSelection);
  };
  EXPECT_TRUE(ring(clear));
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(clearLog.log.joined(), "click");
  clear->Enabled = false;
  Run();
  EXPECT_FALSE(ring(clear));
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(clearLog.log.joined(), "click");
  EXPECT_EQ(okLog.log.joined(), "click");
}

// A control enabled or disabled after it was drawn is drawn again: a
// button greyed while it could not be pressed shows black once it can.
TEST_F(Buttons, AControlEnabledOrDisabledIsDrawnAgain) {
  TForm* f = NewForm();
  auto* b = new TButton(f);
  b->Parent = f;
  b->Left = 20;
  b->Top = 20;
  b->Enabled = false;
  ShowAndRun(f);
  Rect r;
  b->CalcPortFrameRect(r);
  const Point edge = MakePoint((r.left + r.right) / 2, r.top);
  EXPECT_EQ(f->GetMacPort()->pixmap.at(edge.h, edge.v), PixelOf(look::kDisabled));
  b->Enabled = true;
  Run();
  EXPECT_EQ(f->GetMacPort()->pixmap.at(edge.h, edge.v), 0x000000u);
  b->Enabled = false;
  Run();
  EXPECT_EQ(f->GetMacPort()->pixmap.at(edge.h, edge.v), PixelOf(look::kDisabled));
}

TEST_F(Buttons, FontsAndTextTraitsReachThePaneAndTheCanvas) {
  TForm* f = NewForm();
  auto* b = new TButton(f);
  b->Parent = f;  // the window deletes it
  auto* r = new TRadioButton(f);
  r->Parent = f;  // the window deletes it
  b->Font->Style = bold;
  EXPECT_EQ(b->GetTextStyle().face, bold);
  b->Font->Size = 20;
  EXPECT_EQ(b->GetTextStyle().size, 20);
  b->Font->Color = 0x0000FF;  // red
  EXPECT_EQ(b->GetTextColour(), (RGBColor{65535, 0, 0}));
  ResourceStore::SetText(ResKind::kTextTraits, 1300, "size 9\nfont \"DejaVu Sans Mono\"\n");
  r->SetTextTraitsID(1300);
  EXPECT_EQ(r->GetTextTraitsID(), 1300);
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  EXPECT_EQ(r->GetTextStyle().font, mono);
  EXPECT_EQ(r->Canvas->Font->Size, 9);
}

}  // namespace
}  // namespace zolt::test
