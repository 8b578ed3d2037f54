// The application's start-up, main loop, exit and idle routine.
#include "ide/shell/zolt_app.h"

#include "ide/editor/tools.h"
#include "ide/printing/hard_copy.h"
#include "ide/shell/find_dialog_win.h"

#include <cstdio>

#include "forms/connect_dialog.h"
#include "forms/message_box.h"
#include "forms/page_setup.h"
#include "host/banner.h"
#include "host/keyboard_table.h"
#include "host/packaged_app.h"
#include "host/preferences.h"
#include "host/work_interrupt.h"
#include "ide/keyboard/script.h"
#include "ide/shell/about_box.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/session/window.h"
#include "ide/shell/main_form.h"
#include "ide/shell/session_bars.h"
#include "task/apl_task.h"
#include "task/apl_task_remote.h"

namespace zolt {

CZOLT* CZOLT::sApp = nullptr;

TMainForm* gSplashScreen = nullptr;
TMainForm* MainForm = nullptr;
bool is_packaged_ws = false;
const uint8_t* default_apl_kb_table_ptr = nullptr;
const uint8_t* default_uni_kb_table_ptr = nullptr;
APLHelp* HelpObj = nullptr;

bool NameInitialWorkspace(const std::string& path) {
  if (path.empty() || path.size() > 255) return false;
  gInitialWorkspace = path;
  gLoadInitialWorkspace = true;
  return true;
}

CZOLT::CZOLT() {
  sApp = this;
  mInSpendTime = 0;
  RegisterClasses();
  // The tasks' message boxes and exit are the application's.
  APLTask::MessageBox = [](const std::string& text, const std::string& caption, int flags) {
    CZOLT* app = CZOLT::Get();
    return app ? app->AskUser(text.c_str(), caption.c_str(), flags) : 1;
  };
  APLTask::ExitApp = [](APLTask&) {
    if (CZOLT* app = CZOLT::Get()) app->ExitApp();
  };
  keyboard_changed = [] {
    if (CZOLT* app = CZOLT::Get()) app->KeyboardChanged();
  };
  // The page setup the user chose is kept with the preferences.
  KeepPageSetupWithPreferences(true);
  // ⎕PFKEY's keys 1 to 30 are the application's function keys.
  APLTask::SetFunctionKeyText = [](int index, bool shifted, const std::string& text) {
    if (CZOLT* app = CZOLT::Get()) app->SetFunctionKeyText(index, shifted ? 1 : 0, AnsiString(text.data(), int(text.size())));
  };
  static EditorTools editorTools;
  InstallEditor(&editorTools);
  InstallPrinting();
  FindDialogState::Present = ShowFindDialog;
  SetDesktopLook([this] { TakeWaitingInterrupts(); });
  // Keys a session holds typed ahead keep the keyboard with it: a window
  // that opens meanwhile waits for the keyboard until they have run.
  if (Host* host = CurrentHost()) {
    host->keys_typed_ahead = [] {
      for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell)
        if (s->SessionWin && s->SessionWin->TypeaheadCount > 0) return true;
      return false;
    };
    // The host's own dialogs (choosers, print dialogs) open off the
    // sessions' bars, as the environment's dialogs do.
    host->dialog_opening = [](const Rect& frame) { return TopOffSessionBars(frame, true); };
  }
  // A task thread back from a wait (a remote task's packet, the end of a
  // ⎕DL) runs on without waiting out the event loop's idle sleep.
  LThread::SetMainWaker([]() noexcept {
    if (Host* host = CurrentHost()) host->Wake();
  });
}

CZOLT::~CZOLT() {
  LThread::SetMainWaker(nullptr);
  SetDesktopLook(nullptr);
  if (Host* host = CurrentHost()) {
    host->keys_typed_ahead = nullptr;
    host->dialog_opening = nullptr;
  }
  end_tasks();
  APLTask::MessageBox = nullptr;
  APLTask::ExitApp = nullptr;
  keyboard_changed = nullptr;
  KeepPageSetupWithPreferences(false);
  APLTask::SetFunctionKeyText = nullptr;
  InstallEditor(nullptr);
  FindDialogState::Present = nullptr;
  CloseFindDialog();
  if (sApp == this) sApp = nullptr;
}

int CZOLT::AskUser(const char* text, const char* caption, int flags) {
  return TApplication::MessageBox(text, caption, flags);
}

void CZOLT::FormOpening(TForm& form) {
  const auto* marked = dynamic_cast<const OpensOffSessionBars*>(&form);
  if ((marked && marked->KeepsOffSessionBars()) || dynamic_cast<TMessageBox*>(&form)) KeepOffSessionBars(form);
}

void CZOLT::ShowAbout() {
  TAboutBox* box = nullptr;
  try {
    box = new TAboutBox(MainForm);
  } catch (...) {
    out_of_memory("Cannot display about box", 2);
    return;
  }
  try {
    box->ShowModal();
  } catch (...) {
    if (TForm::sDeletedForm != box) delete box;
    throw;
  }
  if (TForm::sDeletedForm != box) delete box;
}

std::unique_ptr<APLTask> CZOLT::MakeFirstTask() {
  std::string host = prefs.host;
  int port = prefs.port;
  if (mAskForServer) {
    // The dialog's choice; cancelled, the task is a local one.
    TAPLConnectDlg::Choice choice;
    host.clear();
    if (TAPLConnectDlg::Ask(MainForm, choice) && choice.Remote()) {
      host = choice.host;
      port = choice.port;
    }
  }
  if (!host.empty()) {
    auto remote = std::make_unique<APLTaskRemote>(host, port);
    remote->allow_host_commands = prefs.host_commands != 0;
    return remote;
  }
  return std::make_unique<APLTaskLocal>();
}

APLShellRegistry* CZOLT::MakeShell(APLTask* task) { return new APLShellRegistry(task); }

APLTask* CZOLT::AdoptTask(std::unique_ptr<APLTask> task) {
  tasks_.push_back(std::move(task));
  return tasks_.back().get();
}

void CZOLT::Initialize() {
  // The built-in tables: the standard one, and the unified one, which on
  // this system is the same arrangement.
  default_apl_kb_table_ptr = reinterpret_cast<const uint8_t*>(default_apl_kb_table().data());
  default_uni_kb_table_ptr = default_apl_kb_table_ptr;
  mCurrentKeyboardLayout = -1;
}

void CZOLT::ExitApp() {
  mExitRequested = true;
  mExitStatus = 1;
}

void CZOLT::ProcessEarlyEvents() {
  for (int pass = 0; pass < 100; ++pass) {
    if (gLoadInitialWorkspace) break;
    if (EventAvail()) ProcessNextEvent();
  }
}

void CZOLT::Run() {
  is_packaged_ws = check_packaged_ws() != 0;
  try {
    MakeMenuBar();
    Initialize();
    ForceTargetSwitch(this);
    UpdateMenus();
    SetState(programState_ProcessingEvents);
    ProcessEarlyEvents();
  } catch (...) {
    // A missing menu or table leaves what it would have set unset.
  }
  SetState(programState_ProcessingEvents);

  mSavedKeyboardLayout = GetScriptVariable(0, kScriptKeyboardLayout);
  mSavedKeyboardIcon = GetScriptVariable(0, kScriptKeyboardIcon);
  mCurrentKeyboardLayout = mSavedKeyboardLayout;
  prefs.unified_keyboard = 0;
  prefs.apl_keyboard = 0;
  if (SetScriptVariable(0, kScriptKeyboardLayout, kAPLKeyboardLayout) == 0 &&
      SetScriptVariable(0, kScriptKeyboardIcon, kAPLKeyboardLayout) == 0) {
    KeyScript(0);
    mCurrentKeyboardLayout = kAPLKeyboardLayout;
    prefs.apl_keyboard = 1;
  }

  try {
    gSplashScreen = new TMainForm(nullptr);
  } catch (...) {
    gSplashScreen = nullptr;
  }
  main_loop();

  SetScriptVariable(0, kScriptKeyboardLayout, mSavedKeyboardLayout);
  SetScriptVariable(0, kScriptKeyboardIcon, mSavedKeyboardIcon);
  KeyScript(0);
  mCurrentKeyboardLayout = mSavedKeyboardLayout;
  end_tasks();
  delete gSplashScreen;
  gSplashScreen = MainForm = nullptr;
  DoQuit(int32_t(FourCharCode("ask ")));
}

void CZOLT::main_loop() {
  while (GetState() == programState_ProcessingEvents && APLTask::sFirstTask && !mExitRequested) {
    try {
      ProcessNextEvent();
      // The tasks get their turn after every event too, not only when the
      // events pause: keys typed faster than the idle sleep would otherwise
      // hold back a task's output until the typing stops.
      SpendTime(EventRecord{});
    } catch (const LException& e) {
      std::fprintf(stderr, "zolt: event not completed (error %d)\n", e.GetErrorCode());
    } catch (...) {
      // An integer code or anything else: the loop goes on.
    }
  }
}

void CZOLT::end_tasks() {
  // Tasks still there (the program was left through ExitApp or a quit of
  // the framework) end at their next input request; each task's thread
  // runs until it has finished.
  for (bool waiting = true; waiting;) {
    waiting = false;
    for (auto& t : tasks_) {
      if (!t->Started() || t->GetState() == LThread::kFinished) continue;
      waiting = true;
      t->end_requested = 1;
      if (!APLTask::SpendTime()) LThread::WaitForReady(10);
      t->ResumeAPL();
    }
  }
  tasks_.clear();
}

void CZOLT::SpendTime(const EventRecord&) {
  if (mInSpendTime) return;
  mInSpendTime = 1;
  bool busy;
  try {
    busy = APLTask::SpendTime();
  } catch (...) {
    // A task's call that failed: the tasks still get their turns.
    mInSpendTime = 0;
    throw;
  }
  SetSleepTime(busy || mKeepAwake ? 0 : 3);
  mKeepAwake = false;
  mInSpendTime = 0;
}

}  // namespace zolt
