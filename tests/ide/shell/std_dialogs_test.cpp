// The environment's standard dialogs on the off-screen host: the dialog
// base's buttons reaching a derived dialog's handlers, the window list's
// answer (an index or -1), the help search dialog's searches and commands,
// and the about box's version line from the build.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "ide/help/search_dialog.h"
#include "ide/help/test_support.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/about_box.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/std_dialog.h"
#include "ide/shell/window.h"
#include "ide/shell/window_list.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

class DialogApp : public CZOLT {
 public:
  int AskUser(const char* text, const char*, int) override {
    asked.push_back(text);
    return idOK;
  }
  std::vector<std::string> asked;
};

struct DialogFixture : ::testing::Test {
  DialogFixture() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    app.MakeMenuBar();
    shell = new APLShellRegistry(&task);
    task.shell.reset(shell);
    shell->JoinChain();
  }
  ~DialogFixture() override {
    while (TAPLShellWindow* w = shell->FirstWindow()) {
      shell->DeleteWindowFromShell(w);
      delete w;
    }
    SetCurrentHost(nullptr);
  }
  TAPLShellWindow* make(const char* title) {
    auto* w = new TAPLShellWindow(nullptr, TAPLSessionWin::kLayoutID);
    w->WindowType = kFunctionEditor;
    w->SetWindowTitle(title);
    w->Show();
    shell->AddWindowToShell(w);
    return w;
  }
  // The centre of a pane in its window's content.
  static Point centre(LPane& p) {
    Rect r;
    p.CalcPortFrameRect(r);
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
  }
  OffscreenHost host;
  DialogApp app;
  APLTaskLocal task;
  APLShellRegistry* shell = nullptr;
};

// Runs `act` once, inside the modal loop, as soon as the form is active and
// nothing else waits.
class OnceActive : public LPeriodical {
 public:
  OnceActive(OffscreenHost& host, TForm& form, std::function<void()> act) : host_(host), form_(form), act_(std::move(act)) {
    StartRepeating();
  }
  void SpendTime(const EventRecord&) override {
    if (!act_ || host_.pending() != 0 || !form_.IsActive()) return;
    auto act = std::move(act_);
    act_ = nullptr;
    act();
  }

 private:
  OffscreenHost& host_;
  TForm& form_;
  std::function<void()> act_;
};

// A dialog that overrides the base's OK and Help handlers.
class CountingDialog : public TAPLStdDialog {
 public:
  CountingDialog() : TAPLStdDialog(nullptr, TAPLWindowListDialog::kLayoutID) {}
  void OKBtnClick(TObject* sender) override {
    ++oks;
    if (oks == 2) TAPLStdDialog::OKBtnClick(sender);
  }
  void HelpBtnClick(TObject*) override { ++helps; }
  int oks = 0, helps = 0;
};

TEST_F(DialogFixture, TheButtonsReachADerivedDialogsOverridesAndEndTheModalRun) {
  CountingDialog d;
  EXPECT_EQ(d.HelpBtn->Owner, static_cast<TComponent*>(&d));
  // Help, then OK twice (the first is swallowed by the override).
  struct Clicks : LPeriodical {
    OffscreenHost* host;
    CountingDialog* d;
    std::vector<Point> at;
    size_t next = 0;
    void SpendTime(const EventRecord&) override {
      if (next < at.size() && host->pending() == 0 && d->IsActive() && d->ModalResult == 0) host->Click(d->GetMacWindow(), at[next++]);
    }
  } c;
  c.host = &host;
  c.d = &d;
  c.at = {centre(*d.HelpBtn), centre(*d.OKBtn), centre(*d.OKBtn)};
  c.StartRepeating();
  EXPECT_EQ(d.ShowModal(), idOK);
  c.StopRepeating();
  EXPECT_EQ(d.helps, 1);
  EXPECT_EQ(d.oks, 2);
  // Escape presses Cancel: 2.
  host.Key(kVK_Escape, 0x1B);
  EXPECT_EQ(d.ShowModal(), idCancel);
  // A layout without a Help button is refused.
  EXPECT_THROW(TAPLStdDialog(nullptr, 1034), LException);
}

TEST_F(DialogFixture, TheWindowListAnswersTheChosenIndexOrMinusOne) {
  {
    // No windows: an empty list with nothing selected; OK gives -1.
    TAPLWindowListDialog d(nullptr);
    host.Key(kVK_Return, U'\r');
    EXPECT_EQ(d.Execute(shell), -1);
    EXPECT_EQ(int(d.WindowListBox->Items->GetProperty_Count()), 0);
  }
  make("ZOLT Session 1: CLEAR WS");
  make("F1");
  make("F2");
  {
    // OK at once: the first entry, selected by Execute.
    TAPLWindowListDialog d(nullptr);
    host.Key(kVK_Return, U'\r');
    EXPECT_EQ(d.Execute(shell), 0);
    ASSERT_EQ(int(d.WindowListBox->Items->GetProperty_Count()), 3);
    EXPECT_STREQ(d.WindowListBox->Items->GetProperty_StringByIndex(2).c_str(), "F2");
  }
  {
    // A double click on the third entry ends the list as OK with 2.
    TAPLWindowListDialog d(nullptr);
    OnceActive act(host, d, [&] {
      d.WindowListBox->ItemIndex = 2;
      d.WindowListBox->OnDblClick(d.WindowListBox);
    });
    EXPECT_EQ(d.Execute(shell), 2);
  }
  {
    // Cancel gives -1 whatever is selected.
    TAPLWindowListDialog d(nullptr);
    OnceActive act(host, d, [&] {
      d.WindowListBox->ItemIndex = 1;
      host.Key(kVK_Escape, 0x1B);
    });
    EXPECT_EQ(d.Execute(shell), -1);
  }
}

TEST_F(DialogFixture, TheWindowMenusMoreCommandBringsTheChosenWindowForward) {
  TAPLShellWindow* a = make("A");
  TAPLShellWindow* b = make("B");
  make("C");
  a->Select();
  struct Pick : LPeriodical {
    OffscreenHost* host;
    void SpendTime(const EventRecord&) override {
      auto* d = dynamic_cast<TAPLWindowListDialog*>(Application->GetFrontForm());
      if (!d || host->pending() != 0 || !d->IsActive() || d->ModalResult) return;
      d->WindowListBox->ItemIndex = 1;
      host->Key(kVK_Return, U'\r');
    }
  } pick;
  pick.host = &host;
  pick.StartRepeating();
  a->WindowsMoreWindowsClick(nullptr);
  pick.StopRepeating();
  EXPECT_EQ(Application->GetFrontForm(), static_cast<TForm*>(b));
}

TEST_F(DialogFixture, TheHelpSearchRunsASearchAtEachOKAndStays) {
  testing_help::RecordingLauncher launcher;
  testing_help::RecordingPresenter presenter;
  testing_help::ScratchFolder folder("dialog");
  APLHelp help(launcher, presenter, folder.path.string());
  TAPLHelpSearchDialog d(nullptr, &help);
  EXPECT_TRUE(d.AllWordsButton->Checked);
  EXPECT_FALSE(d.AnyWordsButton->Checked);
  d.Show();
  d.WordsEdit->SetDescriptor("index");
  // An empty folder has no index: each search says so in a message box.
  d.OKBtnClick(d.OKBtn);
  d.AnyWordsButton->Checked = true;
  d.OKBtnClick(d.OKBtn);
  EXPECT_EQ(presenter.boxes.size(), 2u);
  EXPECT_FALSE(d.AllWordsButton->Checked);
  EXPECT_TRUE(d.IsVisible());
  EXPECT_EQ(d.WordsEdit->GetDescriptor(), "index");

  // The commands it answers: the keyboard switch names what it will do.
  const Prefs saved = prefs;
  bool enabled = false, usesMark = false;
  uint16_t mark = 0;
  std::string name;
  prefs.apl_keyboard = 1;
  d.FindCommandStatus(cmd_SwitchKeyboard, enabled, usesMark, mark, &name);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(name, "Switch to Non-APL Keyboard");
  EXPECT_TRUE(d.ObeyCommand(cmd_SwitchKeyboard, nullptr));
  EXPECT_EQ(prefs.apl_keyboard, 0);
  d.FindCommandStatus(cmd_SwitchKeyboard, enabled, usesMark, mark, &name);
  EXPECT_EQ(name, "Switch to APL Keyboard");
  enabled = false;
  d.FindCommandStatus(cmd_WindowClose, enabled, usesMark, mark, &name);
  EXPECT_TRUE(enabled);
  // The Window menu's close hides it, to be shown again.
  EXPECT_TRUE(d.ObeyCommand(cmd_WindowClose, nullptr));
  EXPECT_FALSE(d.IsVisible());
  prefs = saved;
}

// With the built pages and their index, a search from the dialog opens a
// result page in the browser and leaves no message.
TEST_F(DialogFixture, TheHelpSearchOverTheBuiltIndexOpensAResultPage) {
  testing_help::RecordingLauncher launcher;
  testing_help::RecordingPresenter presenter;
  APLHelp help(launcher, presenter);
  TAPLHelpSearchDialog d(nullptr, &help);
  d.Show();
  d.WordsEdit->SetDescriptor("reshape");
  d.OKBtnClick(d.OKBtn);
  ASSERT_TRUE(presenter.boxes.empty()) << presenter.boxes[0].text;
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_TRUE(launcher.urls[0].starts_with("file://")) << launcher.urls[0];
  ASSERT_FALSE(help.result_pages().empty());
  std::ifstream page(help.result_pages().front());
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  // ⍴'s page (Reshape) is found by the word of its title.
  EXPECT_NE(text.find("/ch_020_020_470.htm"), std::string::npos) << text;
}

TEST_F(DialogFixture, TheAboutBoxShowsTheBuildsVersionAndClosesAtAClick) {
  const VersionRecord& v = version();
  const std::string expected = "Version " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                               std::to_string(v.fix) + " / 6. 3 ";
  EXPECT_EQ(TAboutBox::VersionLine(), expected);
  EXPECT_EQ(expected.rfind("Version " ZOLT_PROJECT_VERSION " ", 0), 0u);
  TAboutBox box(nullptr);
  auto* text = dynamic_cast<TLabel*>(box.FindPaneByID(5103));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->Caption.c_str()), expected);
  OnceActive click(host, box, [&] { host.Click(box.GetMacWindow(), Point{5, 5}); });
  box.ShowModal();
  EXPECT_FALSE(box.IsVisible());
}

}  // namespace
}  // namespace zolt
