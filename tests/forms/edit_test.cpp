// The edit box: SelStart, OnChange and the user-changed flag for the user's
// edits only, focus while the window is inactive, the cursor over it, and
// fields built from layouts.
#include "forms/edit.h"

#include "forms/formkit.h"
#include "platform/keys.h"
#include "platform/scrap.h"

namespace zolt::test {
namespace {

// The sender is ignored, so edits that share one ChangeLog cannot be told apart in its log.
struct ChangeLog {
  Log log;
  void Change(TObject*) { log.add("change"); }
};

class Edits : public FormFixture {
 protected:
  // OnChange is connected last, so giving the edit its parent, place and size cannot leave an
  // entry in the log that a test later compares with an exact text.
  TEdit* NewEdit(TForm* f) {
    auto* e = new TEdit(f);
    e->Parent = f;
    e->Left = 10;
    e->Top = 10;
    e->Width = 150;
    e->Height = 22;
    e->OnChange = NotifyEventHandler(&h, &ChangeLog::Change);
    return e;
  }
  ChangeLog h;
};

TEST_F(Edits, SelStartPutsTheCaret) {
  TEdit* e = NewEdit(NewForm());
  EXPECT_EQ(e->Width, 150);
  e->Text = "abcdef";
  // This checks the value of the assignment expression itself; the next line checks what the
  // property reads afterwards.
  EXPECT_EQ(e->SelStart = 3, 3);
  EXPECT_EQ(e->SelStart, 3);
  int32_t s = 0, t = 0;
  e->GetSelection(s, t);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(t, 3);
  // The ends are given in reverse order, and SelStart still answers the lower one, 1.
  e->SetSelection(4, 1);
  EXPECT_EQ(e->SelStart, 1);
  // Past the end: at the end.
  e->SelStart = 100;
  EXPECT_EQ(e->SelStart, 6);
}

TEST_F(Edits, OnlyTheUsersChangesRaiseOnChange) {
  TForm* f = NewForm();
  TEdit* e = NewEdit(f);
  ShowAndRun(f);
  e->SetFocus();
  e->Text = "set by code";
  EXPECT_EQ(AnsiString(e->Text), AnsiString("set by code"));
  EXPECT_EQ(h.log.joined(), "");
  EXPECT_EQ(e->UserChanged, 0);
  host.Key(kVK_ANSI_X, U'x');
  Run();
  // The typed letter lands after the last character, which also shows that setting Text left the
  // caret at the end.
  EXPECT_EQ(AnsiString(e->Text), AnsiString("set by codex"));
  EXPECT_EQ(h.log.joined(), "change");
  EXPECT_EQ(e->UserChanged, 1);
  // The flag stays until the code that reads it clears it.
  e->UserChanged = 0;
  e->Text = "again";
  EXPECT_EQ(e->UserChanged, 0);
  // Editing commands are the user's changes too.
  h.log.lines.clear();
  e->SetSelection(0, 2);
  e->ProcessCommand(cmd_Cut);
  // The paste needs the scrap and the caret left by the cut: "again" loses "ag", gets it back at
  // position 0, and then Clear takes the first letter, leaving "gain". That makes three changes,
  // one for each command.
  e->ProcessCommand(cmd_Paste);
  e->SetSelection(0, 1);
  e->ProcessCommand(cmd_Clear);
  EXPECT_EQ(AnsiString(e->Text), AnsiString("gain"));
  EXPECT_EQ(h.log.joined(), "change change change");
  EXPECT_EQ(e->UserChanged, 1);
  // The whole text, however long.
  e->SetDescriptor(std::string(400, 'y'));
  // 400 characters are more than a one-byte length could count, so a cut at 255 would show here.
  EXPECT_EQ(AnsiString(e->Text).Length(), 400);
}

TEST_F(Edits, FocusWaitsForTheWindowToBeActive) {
  TForm* f = NewForm();
  TEdit* e = NewEdit(f);
  TEdit* other = NewEdit(f);
  other->Top = 50;
  TForm* g = NewForm();
  ShowAndRun(f);
  other->SetFocus();
  EXPECT_EQ(LCommander::GetTarget(), other);
  ShowAndRun(g);  // f is inactive now
  EXPECT_FALSE(f->IsActive());
  e->SetFocus();
  EXPECT_NE(LCommander::GetTarget(), e);
  // The form remembers e as its latent sub while the current target stays elsewhere; activating
  // the form again makes e the target.
  EXPECT_EQ(f->GetLatentSub(), e);
  f->Show();
  Run();
  EXPECT_EQ(LCommander::GetTarget(), e);
  // Without a super commander nothing happens.
  TEdit loose(nullptr, nullptr);
  loose.SetFocus();
  EXPECT_EQ(LCommander::GetTarget(), e);
}

TEST_F(Edits, TheScreensCursorWinsOverTheIBeam) {
  TForm* f = NewForm();
  TEdit* e = NewEdit(f);
  ShowAndRun(f);
  EventRecord ev;
  host.SetCursor(kCursorCross);
  Screen->Cursor = 10;
  // The expected cursor is read back from the host, so the test does not depend on which host
  // cursor the number 10 maps to.
  int watch = host.cursor();
  e->AdjustMouseSelf(CentreOf(e), ev, nullptr);
  EXPECT_EQ(host.cursor(), watch);
  Screen->Cursor = 0;
  e->AdjustMouseSelf(CentreOf(e), ev, nullptr);
  EXPECT_EQ(host.cursor(), kCursorIBeam);
  e->Enabled = false;
  e->AdjustMouseSelf(CentreOf(e), ev, nullptr);
  EXPECT_EQ(host.cursor(), kCursorArrow);
}

TEST_F(Edits, AFieldFromALayoutAndAClickInIt) {
  ResourceStore::SetText(ResKind::kLayout, 1400, R"(
object wind
window title="Edit" bounds=40,40,300,200
begin
object TEDT
pane id=1 size=120,22 at=10,10
string "from layout"
int16 20
int32 0
string "NameEdit"
end
)");
  auto* f = new TForm(nullptr, 1400);
  forms.push_back(f);
  // The number is the pane's id in the layout above, just as 1400 has to match the number the
  // layout was stored under.
  auto* e = f->BindPane<TEdit>(1);
  EXPECT_EQ(AnsiString(e->Name), AnsiString("NameEdit"));
  EXPECT_EQ(AnsiString(e->Text), AnsiString("from layout"));
  Log log;
  struct Up {
    Log* log;
    void Mouse(TObject*, TMouseButton, TShiftState, int, int) { log->add("up"); }
    void Click(TObject*) { log->add("click"); }
  } up{&log};
  e->OnMouseUp = MouseEventHandler(&up, &Up::Mouse);
  e->OnClick = NotifyEventHandler(&up, &Up::Click);
  ShowAndRun(f);
  // The click is aimed through CaretPosition(4) and not at a fixed pixel, so the expected SelStart
  // of 4 does not hang on the font's widths.
  host.Click(f->GetMacWindow(), MakePoint(11 + e->CaretPosition(4) - 10, 20));
  Run();
  EXPECT_EQ(LCommander::GetTarget(), e);
  EXPECT_EQ(e->SelStart, 4);
  // Both handlers write to the same log, so this also fixes their order: OnClick comes before
  // OnMouseUp.
  EXPECT_EQ(log.joined(), "click up");
}

}  // namespace
}  // namespace zolt::test
