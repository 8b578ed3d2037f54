// Message boxes on the off-screen host: the buttons, default and cancel
// buttons and icon of each flag word, the text made for the label, keys and
// clicks that answer, and the OK/Cancel dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/formkit.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "platform/keys.h"

namespace zolt::test {
namespace {

using MessageBoxes = FormFixture;

// What a box shows, looked at while it runs; then it presses a button.
struct BoxProbe : LPeriodical {
  OffscreenHost* host = nullptr;
  std::string shown;  // "pane:caption" of each shown button
  PaneIDT defaultPane = 0, cancelPane = 0;
  int icon = -2;
  std::string title, text;
  int labelHeight = 0, clientHeight = 0;
  PaneIDT press = 0;  // the button clicked; 0: the last shown one
  bool done = false;
  void SpendTime(const EventRecord&) override {
    if (done) return;
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (!box || !box->IsActive()) return;
    done = true;
    PaneIDT last = 0;
    for (PaneIDT id = 1002; id <= 1004; ++id) {
      auto* b = dynamic_cast<TButton*>(box->FindPaneByID(id));
      if (!b->IsVisible()) continue;
      shown += (shown.empty() ? "" : " ") + std::to_string(id) + ":" + b->GetDescriptor();
      last = id;
    }
    defaultPane = box->DefaultButton ? box->DefaultButton->GetPaneID() : 0;
    cancelPane = box->CancelButton ? box->CancelButton->GetPaneID() : 0;
    if (defaultPane) {
      EXPECT_TRUE(box->DefaultButton->IsDefaultButton());
    }
    icon = dynamic_cast<TImage*>(box->FindPaneByID(1005))->GetIconID();
    title = box->GetDescriptor();
    auto* label = dynamic_cast<TLabel*>(box->FindPaneByID(1001));
    text = std::string(AnsiString(label->Caption).view());
    labelHeight = label->Height;
    clientHeight = box->ClientHeight;
    PaneIDT target = press ? press : last;
    if (target) {
      Rect r;
      box->FindPaneByID(target)->CalcPortFrameRect(r);
      host->Click(box->GetMacWindow(), MakePoint(r.left + 5, r.top + 5));
    } else {
      host->Key(kVK_Escape, 0);
      box->ModalResult = -1;
    }
  }
};

struct FlagCase {
  int flags;
  const char* shown;
  PaneIDT defaultPane, cancelPane;
  int icon;
  int lastResult;  // the result of clicking the last shown button
};

TEST_F(MessageBoxes, EachFlagWordChoosesItsButtonsDefaultCancelAndIcon) {
  const FlagCase cases[] = {
      {0x00, "", 0, 0, -1, 0},
      {0x01, "1004:OK", 1004, 0, -1, idOK},
      {0x02, "1003:Cancel 1004:OK", 1004, 1003, -1, idOK},
      {0x04, "1003:Yes 1004:No", 1003, 0, -1, idNo},
      {0x08, "1002:Yes 1003:No 1004:Cancel", 1002, 1004, -1, idCancel},
      {0x10, "1003:Retry 1004:Cancel", 1003, 1004, -1, idCancel},
      {0x20, "1002:Abort 1003:Retry 1004:Ignore", 1002, 0, -1, idIgnore},
      // The first set in the table's order wins.
      {0x0C, "1002:Yes 1003:No 1004:Cancel", 1002, 1004, -1, idCancel},
      {0x03, "1003:Cancel 1004:OK", 1004, 1003, -1, idOK},
      // Default-button bits.
      {0x01 | 0x400, "1004:OK", 1004, 0, -1, idOK},
      {0x01 | 0x800, "1004:OK", 0, 0, -1, idOK},
      {0x04 | 0x400, "1003:Yes 1004:No", 1003, 0, -1, idNo},
      {0x04 | 0x800, "1003:Yes 1004:No", 1004, 0, -1, idNo},
      {0x04 | 0x1000, "1003:Yes 1004:No", 0, 0, -1, idNo},
      {0x02 | 0x800, "1003:Cancel 1004:OK", 1004, 1003, -1, idOK},
      // Cancel made the default stays the cancel button (Escape answers it).
      {0x02 | 0x400, "1003:Cancel 1004:OK", 1003, 1003, -1, idOK},
      {0x08 | 0x800, "1002:Yes 1003:No 1004:Cancel", 1003, 1004, -1, idCancel},
      {0x08 | 0x1000, "1002:Yes 1003:No 1004:Cancel", 1004, 1004, -1, idCancel},
      {0x20 | 0x1000, "1002:Abort 1003:Retry 1004:Ignore", 1004, 0, -1, idIgnore},
      {0x02 | 0x2000, "1003:Cancel 1004:OK", 0, 1003, -1, idOK},
      // Icons.
      {0x41, "1004:OK", 1004, 0, 0, idOK},
      {0x81, "1004:OK", 1004, 0, 2, idOK},
      {0x101, "1004:OK", 1004, 0, 1, idOK},
      {0x201, "1004:OK", 1004, 0, 3, idOK},
      {0xC1, "1004:OK", 1004, 0, 0, idOK},
      {0x84, "1003:Yes 1004:No", 1003, 0, 2, idNo},
      {0x88, "1002:Yes 1003:No 1004:Cancel", 1002, 1004, 2, idCancel},
      {0x204, "1003:Yes 1004:No", 1003, 0, 3, idNo},
  };
  for (const FlagCase& c : cases) {
    BoxProbe probe;
    probe.host = &host;
    probe.StartRepeating();
    int result = Application->MessageBox("x", "ZOLT Error", c.flags);
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    EXPECT_TRUE(probe.done);
    EXPECT_EQ(probe.shown, c.shown);
    EXPECT_EQ(probe.defaultPane, c.defaultPane);
    EXPECT_EQ(probe.cancelPane, c.cancelPane);
    EXPECT_EQ(probe.icon, c.icon);
    EXPECT_EQ(result, c.lastResult);
    EXPECT_EQ(probe.title, "ZOLT Error");
  }
}

TEST_F(MessageBoxes, ReturnEscapeAndClicksAnswer) {
  // Return presses OK of an 0x41 box.
  host.Key(kVK_Return, U'\r');
  EXPECT_EQ(Application->MessageBox("x", "ZOLT Error", 0x41), idOK);
  // Escape presses Cancel of an 0x82 box.
  host.Key(kVK_Escape, 0);
  EXPECT_EQ(Application->MessageBox("Sure?", "ZOLT Warning", 0x82), idCancel);
  // Cancel as the default is still the cancel button: Escape presses it, as
  // on the quit question (Cancel and OK, Cancel the default) and a box whose
  // third button, Cancel, is the default.
  // (A box no key answers would be answered for the user, and say so.)
  for (int flags : {0x82 | 0x400, 0x88 | 0x1000}) {
    host.Key(kVK_Escape, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Application->MessageBox("Exit anyway?", "ZOLT Warning", flags), idCancel) << flags;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << flags;
  }
  // Return answers the default's result.
  host.Key(kVK_Return, U'\r');
  EXPECT_EQ(Application->MessageBox("Save?", "ZOLT Warning", 0x88 | 0x1000), idCancel);
  // Yes as the first shown button of a two-button set.
  host.Key(kVK_Return, U'\r');
  EXPECT_EQ(Application->MessageBox("Go on?", "ZOLT", 0x04 | 0x400), idYes);
  // No default button: Return does nothing; a click answers.
  BoxProbe probe;
  probe.host = &host;
  probe.press = 1004;
  probe.StartRepeating();
  host.Key(kVK_Return, U'\r');
  EXPECT_EQ(Application->MessageBox("x", "ZOLT", 0x2002), idOK);
  // Clicks in another window are ignored while the box is up.
  TForm* other = NewForm();
  ShowAndRun(other);
  BoxProbe again;
  again.host = &host;
  again.StartRepeating();
  host.Click(other->GetMacWindow(), MakePoint(10, 10));
  EXPECT_EQ(Application->MessageBox("x", "ZOLT", 0x01), idOK);
}

// A program without an application (the terminal session) has no event
// loop and nobody to answer: a box says its line on the standard error, as
// an unanswered box does off screen (its title, its text, the answer taken),
// and takes at once its cancel button, or OK where that is its only button;
// a box without either is refused (idNoAnswer). A form shown modally there
// answers the same way. Boxes shown through the application when there is
// one are the application's.
TEST_F(MessageBoxes, WithoutAnApplicationABoxSaysItsLineAndTakesItsOwnAnswerAtOnce) {
  app.reset();
  ASSERT_EQ(Application, nullptr);
  const struct {
    int flags;
    const char* text;
    int result;
    const char* said;
  } cases[] = {
      {0x41, "File I/O error saving text", idOK, "ZOLT Error: File I/O error saving text [OK]\n"},
      {0x82, "Replace it?", idCancel, "ZOLT Error: Replace it? [Cancel]\n"},
      {0x04, "Go on?", idNoAnswer, "ZOLT Error: Go on? [Yes] [No] refused: nobody to answer\n"},
      {0x41, "two\rlines", idOK, "ZOLT Error: two lines [OK]\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox(c.text, "ZOLT Error", c.flags), c.result) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.text;
  }
  TForm* form = NewForm();
  form->SetDescriptor("Choose");
  testing::internal::CaptureStderr();
  EXPECT_EQ(form->ShowModal(), 0);
  EXPECT_TRUE(form->Unanswered());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Choose refused: nobody to answer\n");
}

// Tab and Shift-Tab move the keyboard between a box's buttons (it starts on
// the default button); Return and Space press the button that has it.
TEST_F(MessageBoxes, TabMovesTheKeyboardBetweenTheButtonsAndReturnOrSpacePressesIt) {
  struct KeysCase {
    int flags;
    std::vector<std::pair<uint8_t, uint16_t>> keys;  // key and modifiers
    int result;
  };
  const auto tab = std::pair<uint8_t, uint16_t>{kVK_Tab, 0}, back = std::pair<uint8_t, uint16_t>{kVK_Tab, shiftKey},
             ret = std::pair<uint8_t, uint16_t>{kVK_Return, 0}, space = std::pair<uint8_t, uint16_t>{kVK_Space, 0};
  // The quit question: Cancel and OK, Cancel the default.
  constexpr int kQuit = 0x82 | 0x400;
  const KeysCase cases[] = {
      {kQuit, {ret}, idCancel},
      {kQuit, {tab, ret}, idOK},
      {kQuit, {tab, space}, idOK},
      {kQuit, {tab, tab, ret}, idCancel},
      {kQuit, {back, ret}, idOK},
      {kQuit, {tab, back, ret}, idCancel},
      // OK the default: the keyboard starts there.
      {0x82, {ret}, idOK},
      {0x82, {space}, idOK},
      {0x82, {tab, ret}, idCancel},
      // Three buttons, Yes the default.
      {0x08, {tab, tab, ret}, idCancel},
      {0x08, {back, space}, idCancel},
      {0x08, {back, back, ret}, idNo},
  };
  for (const KeysCase& c : cases) {
    std::string keys;
    for (auto [key, modifiers] : c.keys) {
      host.Key(key, key == kVK_Tab ? U'\t' : key == kVK_Space ? U' ' : U'\r', modifiers);
      keys += key == kVK_Tab ? (modifiers ? "Shift-Tab " : "Tab ") : key == kVK_Space ? "Space " : "Return ";
    }
    EXPECT_EQ(Application->MessageBox("Exit anyway?", "ZOLT Warning", c.flags), c.result) << c.flags << ": " << keys;
  }
}

// A key typed into a message box once it is up.
struct KeyToBox : LPeriodical {
  KeyToBox(OffscreenHost& h, uint8_t vk, char32_t c) : host(h), key(vk), character(c) { StartRepeating(); }
  void SpendTime(const EventRecord&) override {
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (done || !box || !box->IsActive()) return;
    done = true;
    host.Key(key, character);
  }
  OffscreenHost& host;
  uint8_t key;
  char32_t character;
  bool done = false;
};

// A box that opens while the user types into another window (a line run
// with Return) waits for the keyboard; when it takes it, its default
// button has it, as in a box that took it at once: Space presses OK.
TEST_F(MessageBoxes, ABoxOpenedWhileTheUserTypesTakesTheKeyboardOnItsDefaultButton) {
  host.set_follows_typing(true);
  TForm* typed = NewForm();
  auto* line = new TestEdit(typed, typed, PaneAt(0, 0, 80, 20));
  ShowAndRun(typed);
  LCommander::SwitchTarget(line);
  host.Key(kVK_ANSI_A, U'a');
  Run();
  // Space once the box is the active window.
  KeyToBox space(host, kVK_Space, U' ');
  EXPECT_EQ(Application->MessageBox("Replace it?", "Ask", 0x82), idOK);
  EXPECT_TRUE(space.done);
}

// When the box goes the keys go back to the control that had them when it
// is in the window that takes them again; a control of another window (one
// behind the window in front, as zolt's opening window is when a script's
// box came before the session window had the keys) is not put back over
// the front window's own, which would leave Return there used up.
TEST_F(MessageBoxes, WhenTheBoxGoesTheKeysGoBackInTheWindowThatTakesThem) {
  TForm* front = NewForm();
  auto* line = new TestEdit(front, front, PaneAt(0, 0, 80, 20));
  line->WantReturns = 1;
  std::vector<int> pressed;
  struct H {
    std::vector<int>* pressed;
    void Press(TObject*, char& k) { pressed->push_back(k); }
  } h{&pressed};
  line->OnKeyPress = KeyPressEventHandler(&h, &H::Press);
  auto* pane = new TestPane(front, PaneAt(0, 30, 80, 20));
  ShowAndRun(front);
  // A control of the window, made active by a click.
  TComponent::SetActiveControl(pane);
  {
    KeyToBox answer(host, kVK_Return, U'\r');
    EXPECT_EQ(Application->MessageBox("Saved", "Orders", 0x01), idOK);
    EXPECT_TRUE(answer.done);
  }
  Run();
  ASSERT_TRUE(front->IsActive());
  EXPECT_EQ(TComponent::GetActiveControl(), pane);

  // The keys with a window behind the one in front when the box came.
  TForm* opening = NewForm();
  ShowAndRun(opening);
  front->Select();
  TComponent::SetActiveControl(opening);
  {
    KeyToBox answer(host, kVK_Return, U'\r');
    EXPECT_EQ(Application->MessageBox("Saved", "Orders", 0x01), idOK);
    EXPECT_TRUE(answer.done);
  }
  Run();
  ASSERT_TRUE(front->IsActive());
  host.Key(kVK_Return, U'\r');
  Run();
  EXPECT_EQ(pressed, std::vector<int>{'\r'});
}

TEST_F(MessageBoxes, OffScreenABoxNobodyAnswersTakesOnlyAnAnswerThatChangesNothing) {
  // Each box says its title and text on the standard error, with the
  // button taken: the cancel button where the box has one (also when it is
  // the default), OK where that is its only button; a box with neither
  // (Yes and No, Abort, Retry and Ignore, no button) is refused, saying the
  // buttons it offers, and answers idNoAnswer.
  const struct {
    int flags;
    int result;
    const char* said;
  } cases[] = {
      {0x41, idOK, "ZOLT Error: Error reading keymap file [OK]\n"},
      {0x82, idCancel, "ZOLT Error: Error reading keymap file [Cancel]\n"},
      {0x82 | 0x400, idCancel, "ZOLT Error: Error reading keymap file [Cancel]\n"},
      {0x88, idCancel, "ZOLT Error: Error reading keymap file [Cancel]\n"},
      {0x10, idCancel, "ZOLT Error: Error reading keymap file [Cancel]\n"},
      {0x04, idNoAnswer, "ZOLT Error: Error reading keymap file [Yes] [No] refused: nobody to answer\n"},
      {0x20, idNoAnswer,
       "ZOLT Error: Error reading keymap file [Abort] [Retry] [Ignore] refused: nobody to answer\n"},
      {0x00, idNoAnswer, "ZOLT Error: Error reading keymap file refused: nobody to answer\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int result = Application->MessageBox("Error reading keymap file", "ZOLT Error", c.flags);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.flags;
    EXPECT_EQ(result, c.result) << c.flags;
  }
}

TEST_F(MessageBoxes, TheTextIsMadeForTheLabel) {
  EXPECT_EQ(TMessageBox::LabelText("one\rtwo"), "one two");
  EXPECT_EQ(TMessageBox::LabelText("one\r\ntwo"), "one two");
  EXPECT_EQ(TMessageBox::LabelText("one\ntwo"), "one two");
  EXPECT_EQ(TMessageBox::LabelText("one\r\rtwo"), "one\r\rtwo");
  EXPECT_EQ(TMessageBox::LabelText("one\r\n\r\ntwo"), "one\r\rtwo");
  EXPECT_EQ(TMessageBox::LabelText("one\n\ntwo"), "one  two");
  EXPECT_EQ(TMessageBox::LabelText(std::string(300, 'a')).size(), 254u);
  EXPECT_EQ(TMessageBox::LabelText(std::string(253, 'a') + "\r\rb").size(), 254u);
  // A long text wraps in the label and the box grows with it.
  BoxProbe probe;
  probe.host = &host;
  probe.StartRepeating();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  Application->MessageBox(text.c_str(), std::string(300, 'c').c_str(), 0x01);
  EXPECT_GT(probe.labelHeight, 16);
  EXPECT_EQ(probe.clientHeight, probe.labelHeight + 76);
  EXPECT_EQ(probe.title.size(), 255u);
}

// What a box's geometry is while it runs (client coordinates); then OK.
struct GeometryProbe : LPeriodical {
  OffscreenHost* host = nullptr;
  bool done = false;
  int clientWidth = 0, structureLeft = 0, structureRight = 0;
  int labelLeft = 0, labelRight = 0, labelHeight = 0, clientHeight = 0;
  int okLeft = 0, okRight = 0;
  std::vector<std::string> lines;
  void SpendTime(const EventRecord&) override {
    if (done) return;
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (!box || !box->IsActive()) return;
    done = true;
    clientWidth = box->ClientWidth;
    clientHeight = box->ClientHeight;
    Rect s;
    box->GetStructureBounds(s);
    structureLeft = s.left;
    structureRight = s.right;
    auto* label = dynamic_cast<TLabel*>(box->FindPaneByID(1001));
    labelLeft = label->Left;
    labelRight = label->Left + label->Width;
    labelHeight = label->Height;
    for (std::string_view line : label->CaptionLines()) lines.emplace_back(line);
    Rect ok;
    box->FindPaneByID(1004)->CalcPortFrameRect(ok);
    okLeft = ok.left;
    okRight = ok.right;
    host->Click(box->GetMacWindow(), MakePoint(ok.left + 5, ok.top + 5));
  }
};

std::string without_blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\r') out += c;
  return out;
}

// A word wider than the box (a help page's path) widens it, so that the
// whole text shows and the button keeps its place at the right; a word
// wider than the screen breaks across lines of a box as wide as the screen.
TEST_F(MessageBoxes, TheBoxWidensForItsTextWithinTheScreen) {
  const std::string path = "/home/someone/projects/zolt/build/share/zolt/help/HTML/ch_020_070_890.htm";
  std::string deep = "/home";
  while (deep.size() < 200) deep += "/folder" + std::to_string(deep.size());
  const Rect screen = host.ScreenWorkArea();
  for (const std::string& word : {path, deep}) {
    SCOPED_TRACE(word);
    GeometryProbe probe;
    probe.host = &host;
    probe.StartRepeating();
    const std::string text = "The help page was not shown.\r\rIt is the file " + word + ".";
    EXPECT_EQ(Application->MessageBox(text.c_str(), "ZOLT Warning", 0x81), idOK);
    ASSERT_TRUE(probe.done);
    EXPECT_GT(probe.clientWidth, 360);
    // The label, and every line of it, inside the box, with the layout's
    // margin of 16; the text whole.
    EXPECT_LE(probe.labelRight + 16, probe.clientWidth);
    EXPECT_EQ(probe.clientHeight, probe.labelHeight + 76);
    std::string shown;
    for (const std::string& line : probe.lines) shown += line;
    EXPECT_EQ(without_blanks(shown), without_blanks(TMessageBox::LabelText(text)));
    // The OK button 10 pixels from the right edge, as laid out.
    EXPECT_EQ(probe.okRight, probe.clientWidth - 10);
    EXPECT_EQ(probe.okLeft, probe.okRight - 80);
    // On the screen.
    EXPECT_GE(probe.structureLeft, screen.left);
    EXPECT_LE(probe.structureRight, screen.right);
  }
}

// Where a box opens, and the window it belongs to, seen while it runs;
// then OK.
struct PlaceProbe : LPeriodical {
  OffscreenHost* host = nullptr;
  bool done = false;
  Rect frame{};
  HostWindow* parent = nullptr;
  void SpendTime(const EventRecord&) override {
    if (done) return;
    auto* box = dynamic_cast<TMessageBox*>(Application->GetFrontForm());
    if (!box || !box->IsActive()) return;
    done = true;
    box->GetStructureBounds(frame);
    parent = box->GetMacWindow()->parent();
    Rect ok;
    box->FindPaneByID(1004)->CalcPortFrameRect(ok);
    host->Click(box->GetMacWindow(), MakePoint(ok.left + 5, ok.top + 5));
  }
};

// A box belongs to the window the user is in (the active one): it opens
// centred over that window, moved only as far as the screen needs; with no
// window shown it stays where its layout puts it.
TEST_F(MessageBoxes, ABoxOpensCentredOverTheWindowItBelongsTo) {
  const Rect area = host.ScreenWorkArea();
  struct Case {
    const char* what;
    Rect bounds;         // the window's content
    bool centred;        // else pushed inside the screen
  };
  const Case cases[] = {
      {"in the middle", MakeRect(300, 250, 900, 650), true},
      {"at the top left", MakeRect(10, 30, 410, 330), true},
      {"past the bottom right", MakeRect(area.right - 100, area.bottom - 60, area.right + 300, area.bottom + 200),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* window = NewForm();
    window->DoSetBounds(c.bounds);
    window->Select();
    Run();
    ASSERT_TRUE(window->IsActive());
    PlaceProbe probe;
    probe.host = &host;
    probe.StartRepeating();
    EXPECT_EQ(Application->MessageBox("Any unsaved changes will be lost. Exit anyway?", "ZOLT Warning", 0x82), idOK);
    ASSERT_TRUE(probe.done);
    EXPECT_EQ(probe.parent, window->GetMacWindow());
    Rect over;
    window->GetStructureBounds(over);
    if (c.centred) {
      EXPECT_LE(std::abs((probe.frame.left + probe.frame.right) - (over.left + over.right)), 1);
      EXPECT_LE(std::abs((probe.frame.top + probe.frame.bottom) - (over.top + over.bottom)), 1);
    } else {
      EXPECT_EQ(probe.frame.right, area.right);
      EXPECT_EQ(probe.frame.bottom, area.bottom);
    }
    EXPECT_GE(probe.frame.left, area.left);
    EXPECT_GE(probe.frame.top, area.top);
    window->Hide();
    Run();
  }
  // No window: the layout's place, and no parent.
  PlaceProbe probe;
  probe.host = &host;
  probe.StartRepeating();
  Application->MessageBox("Alone", "ZOLT Warning", 0x01);
  ASSERT_TRUE(probe.done);
  EXPECT_EQ(probe.parent, nullptr);
  EXPECT_EQ(probe.frame.left, 140 - 1);
  EXPECT_EQ(probe.frame.top, 120 - HostWindow::kTitleBarHeight);
}

// A window of another kind shown modally (a sample window whose place the
// user sets) keeps its place and belongs to no window.
TEST_F(MessageBoxes, AModalRunOfADocumentWindowKeepsItsPlace) {
  TForm* window = NewForm();
  window->DoSetBounds(MakeRect(300, 250, 900, 650));
  window->Select();
  Run();
  TForm* sample = NewForm();
  sample->DoSetBounds(MakeRect(20, 40, 220, 140));
  struct Ender : LPeriodical {
    TForm* form;
    Rect seen{};
    HostWindow* parent = reinterpret_cast<HostWindow*>(1);
    void SpendTime(const EventRecord&) override {
      if (!form->IsVisible() || form->ModalResult != 0) return;
      form->GetGlobalBounds(seen);
      parent = form->GetMacWindow()->parent();
      form->ModalResult = idOK;
    }
  } ender;
  ender.form = sample;
  ender.StartRepeating();
  EXPECT_EQ(sample->ShowModal(), idOK);
  EXPECT_EQ(ender.seen, MakeRect(20, 40, 220, 140));
  EXPECT_EQ(ender.parent, nullptr);
}

TEST_F(MessageBoxes, TheOKCancelDialog) {
  ResourceStore::SetText(ResKind::kLayout, 3100,
                         "object wind\nwindow attrs=document bounds=100,100,300,200\nbegin\n"
                         "object TBUT\npane id=5001 size=70,20 at=10,60\ncontrol title=\"OK\"\nstring \"OK\"\n"
                         "object TBUT\npane id=5002 size=70,20 at=100,60\ncontrol title=\"Cancel\"\nstring \"Cancel\"\n"
                         "end\n");
  struct Dialog : TOKBottomDlg {
    using TOKBottomDlg::TOKBottomDlg;
    Log log;
    void OKBtnClick(TObject*) override {
      log.add("ok");
      ModalResult = idOK;
    }
    void CancelBtnClick(TObject*) override {
      log.add("cancel");
      ModalResult = idCancel;
    }
  };
  auto* d = new Dialog(nullptr, 3100);
  forms.push_back(d);
  EXPECT_EQ(d->DefaultButton, d->OKBtn);
  EXPECT_EQ(d->CancelButton, d->CancelBtn);
  EXPECT_EQ(d->CloseBoxCancels, 1);
  EXPECT_EQ(d->OKBtn->Owner, static_cast<TComponent*>(d));
  host.Key(kVK_Return, U'\r');
  EXPECT_EQ(d->ShowModal(), idOK);
  d->Show();
  Run();
  host.CloseBox(d->GetMacWindow());
  EXPECT_EQ(d->ShowModal(), idCancel);
  EXPECT_EQ(d->log.joined(), "ok cancel");
  // A layout without the OK button builds no dialog.
  ResourceStore::SetText(ResKind::kLayout, 3101, "object wind\nwindow\n");
  EXPECT_THROW(Dialog(nullptr, 3101), LException);
}

}  // namespace
}  // namespace zolt::test
