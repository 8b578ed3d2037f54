// The start-up form: the environment built around the first task.
#include "ide/shell/main_form.h"

#include <cstring>

#include "forms/label.h"
#include "forms/message_box.h"
#include "forms/timer.h"
#include "host/packaged_app.h"
#include "host/preferences.h"
#include "ide/help/help.h"
#include "ide/help/search_dialog.h"
#include "ide/help/url_launcher.h"
#include "platform/host.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/find_dialog.h"
#include "ide/shell/startup.h"
#include "ide/shell/zolt_app.h"
#include "platform/periodical.h"
#include "task/apl_task.h"

namespace zolt {

std::vector<std::string> TMainForm::sArguments;

namespace {

// The help service's messages and cursor through the application; while
// the program is idle it tells of help pages that were handed to the
// desktop but then not shown.
class EnvironmentHelpPresenter : public HelpPresenter, public LPeriodical {
 public:
  EnvironmentHelpPresenter() { StartIdling(); }
  void SpendTime(const EventRecord&) override {
    // The message box runs its own event loop, which idles too.
    if (reporting_ || !HelpObj) return;
    reporting_ = true;
    HelpObj->ReportLateFailures();
    reporting_ = false;
  }
  void MessageBox(std::string_view text, std::string_view caption, int flags) override {
    if (CZOLT* app = CZOLT::Get()) app->AskUser(std::string(text).c_str(), std::string(caption).c_str(), flags);
  }
  void SetCursor(int cursor) override {
    if (Screen) Screen->Cursor = cursor;
  }
  // The one search dialog, made on the first request with the start-up
  // form as its owner, shown without waiting on every request.
  bool ShowSearchDialog() override {
    if (!dialog_) {
      try {
        dialog_ = std::make_unique<TAPLHelpSearchDialog>(MainForm);
      } catch (...) {
        return false;
      }
    }
    dialog_->Show();
    dialog_->Select();
    return true;
  }

 private:
  std::unique_ptr<TAPLHelpSearchDialog> dialog_;
  bool reporting_ = false;
};

}  // namespace

TMainForm::TMainForm(TComponent* owner) : TForm(owner, kLayoutID) {
  FinishFormLayout();
  FormCreate(this);
}

TMainForm::~TMainForm() {
  if (APLFindDialog == find_dialog_.get()) APLFindDialog = nullptr;
  delete HelpObj;
  HelpObj = nullptr;
  delete Timer;
  if (MainForm == this) {
    MainForm = nullptr;
    SetAPLFonts({});
  }
}

void TMainForm::FinishFormLayout() {
  mDialogFontControl = BindPane<TLabel>(5001);
  mTextFontControl = BindPane<TLabel>(5002);
  mStatusFontControl = BindPane<TLabel>(5005);
  mWinTitleFontControl = BindPane<TLabel>(5007);
  // Each carries its APL font from its text traits (the APL font, so that
  // APL text lines up in columns in every pane that takes one of them).
  mDialogFontControl->Font->SetFontRecord(kDialogFontTraits, true);
  mTextFontControl->Font->SetFontRecord(kTextFontTraits, true);
  mStatusFontControl->Font->SetFontRecord(kStatusFontTraits, true);
  mWinTitleFontControl->Font->SetFontRecord(kWinTitleFontTraits, true);
  Timer = new TTimer(this);
  Timer->OnTimer = NotifyEventHandler(this, &TMainForm::TimerTimer);
  Timer->Enabled = false;
}

void TMainForm::FormCreate(TObject*) {
  MainForm = this;
  SetAPLFonts({mDialogFontControl->Font, mTextFontControl->Font, mStatusFontControl->Font, mWinTitleFontControl->Font});
  CZOLT* app = CZOLT::Get();
  if (!app) return;

  // The preference file and the program's options.
  const int32_t packaged = check_packaged_ws();
  is_packaged_ws = packaged != 0;
  const int packagedKB = packaged > 0 ? packaged : 0;
  std::vector<const char*> argv{"ZOLT"};
  for (const std::string& a : sArguments) argv.push_back(a.c_str());
  std::string input;
  initialise_default_resources();
  prefs.c256 = 1;
  process_resources(int(argv.size()), argv.data(), &input);
  validate_resources();
  app->mAskForServer = prefs.default_apl == 3;
  prefs.default_apl = 0;

  // The first task: asked again while it cannot be made, until the user
  // gives up.
  std::unique_ptr<APLTask> made;
  for (;;) {
    try {
      made = app->MakeFirstTask();
      // A task without its thread (a limit on processes) is none.
      if (made && made->Start() != 0) made.reset();
    } catch (...) {
      made.reset();
    }
    if (made) break;
    if (app->AskUser("Cannot create initial APL task", "ZOLT Error", mbRetryCancel | mbIconStop) != idRetry) {
      app->ExitApp();
      return;
    }
  }
  APLTask* task = app->AdoptTask(std::move(made));
  first_task_ = task;

  APLShellRegistry* shell = app->MakeShell(task);
  task->shell.reset(shell);
  shell->JoinChain();

  // A desktop without any program to show pages is told so at once.
  launcher_ = std::make_unique<XdgOpenLauncher>("xdg-open", [] { return desktop_may_show_pages(process_environment); });
  presenter_ = std::make_unique<EnvironmentHelpPresenter>();
  HelpObj = new APLHelp(*launcher_, *presenter_);
  find_dialog_ = std::make_unique<FindDialogState>();
  APLFindDialog = find_dialog_.get();

  TAPLSessionWin* session = nullptr;
  try {
    session = new TAPLSessionWin(this);
  } catch (...) {
    out_of_memory("Cannot create APL session window", 1);
    return;
  }
  shell->SessionWin = session;
  shell->session = session;
  shell->AddWindowToShell(session);

  char* vector[10] = {const_cast<char*>("ZOLT"), nullptr};
  if (!initialise_shell(1, vector, 0, packagedKB)) return;

  for (int message : {103, 104, 102, 105, 101}) shell->BroadcastMsg(kAllWindows, message, 0, nullptr);

  if (is_packaged_ws) {
    Timer->Enabled = false;
  } else {
    Timer->Interval = 1500;
    Timer->Enabled = true;
    Show();
  }
  task->Resume();
  app->StartIdling();
}

void TMainForm::TimerTimer(TObject*) {
  APLShellRegistry* first = APLShellRegistry::First();
  if (!first || !first->task) return;
  Timer->Enabled = false;
  // The session comes forward only from this opening window: a window
  // brought up since (by the user or a start-up script) keeps the keys and
  // stays in front of the session now shown.
  Host* host = CurrentHost();
  HostWindow* active = host ? host->ActiveWindow() : nullptr;
  HostWindow* keep = active && active != GetMacWindow() ? active : nullptr;
  Hide();
  HostWindow* session = first->SessionWin ? first->SessionWin->GetMacWindow() : nullptr;
  const bool kept = keep && keep->IsVisible() && keep != session;
  if (first->SessionWin) {
    if (kept) {
      // Behind the window that keeps the keys, never given the keys on the
      // way: the desktop's answer to the session's request for them would
      // come after the kept window's and take them from it.
      first->SessionWin->LWindow::Show();
      session->SendBehind();
    } else {
      first->SessionWin->Show();
      first->SessionWin->Select();
    }
  }
  if (kept) {
    if (LWindow* w = LWindow::FetchWindowObject(keep))
      w->Select();
    else
      keep->Select();
  }
}

}  // namespace zolt
