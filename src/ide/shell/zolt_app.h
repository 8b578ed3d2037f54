// CZOLT: the environment's application object. Its start-up and main loop,
// the idle routine that gives the APL tasks their turns (zolt_app.cpp); the
// routing of every event with its window-interface masks, key translation
// through the APL keyboard tables, function keys, keyboard switching and the
// menu picks of APL-defined menus (event_routing.cpp); the menu bar of each
// kind of window, the application's commands and the documents the desktop
// hands over (menu_bar.cpp); the pane classes that layouts name
// (pane_classes.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/application.h"

namespace zolt {

class APLShellRegistry;
class APLTask;
class LMenu;
class LMenuBar;

class CZOLT : public TApplication {
 public:
  CZOLT();
  ~CZOLT() override;
  // The one application, or null.
  static CZOLT* Get() { return sApp; }

  // --- Start-up and the main loop ------------------------------------------
  // The whole life of the program; returns when it quits.
  void Run() override;
  void Initialize() override;
  // Leaves the program at once: on the main thread it unwinds to Run; on a
  // task's thread it ends the loop at its next pass (the task then ends).
  void ExitApp();
  // The idle routine: pending main-thread calls of the tasks, then turns
  // for the busy ones, for at most 3 ticks; the loop then sleeps 0 ticks
  // while a task is busy, 3 when all wait.
  void SpendTime(const EventRecord& e) override;
  // Work waits for the loop's next pass (a script's line to type): the
  // loop does not sleep before it.
  void KeepAwake() { mKeepAwake = true; }
  // Registers the pane classes that layouts name (Part of the constructor).
  static void RegisterClasses();
  // The first task: a remote task on the server the host and port
  // preferences name, else a local task; with mAskForServer set the
  // connection dialog asks first. A test may make another kind.
  virtual std::unique_ptr<APLTask> MakeFirstTask();
  // The preferences asked for the client/server choice at the start
  // (default_apl 3).
  bool mAskForServer = false;
  // The first task's window registry; a test may make another kind.
  virtual APLShellRegistry* MakeShell(APLTask* task);
  // Takes a task into the application's keeping (it is deleted once its
  // thread has ended).
  APLTask* AdoptTask(std::unique_ptr<APLTask> task);
  // Asks the user with a message box; a test may answer instead. Every
  // message box of the environment (MessageBox) comes here.
  virtual int AskUser(const char* text, const char* caption, int flags);
  int MessageBox(const char* text, const char* caption, int flags) override { return AskUser(text, caption, flags); }
  // The about box.
  virtual void ShowAbout();
  // A tool window, dialog or message box of the environment opens off the
  // session windows' title and menu bars (session_bars.h).
  void FormOpening(TForm& form) override;
  // Set when ExitApp was asked for.
  bool ExitRequested() const { return mExitRequested; }
  // Run's exit status: 0, or 1 when the program was left through ExitApp.
  int ExitStatus() const { return mExitStatus; }

  // --- Events and keys ------------------------------------------------------
  void DispatchEvent(const EventRecord& e) override;
  // The font-code character a key stands for, through the APL keyboard
  // table in use.
  char TranslateKey(char c, int keyCode, uint16_t modifiers) override;
  CommandT AppFindKeyCommand(const EventRecord& e, int32_t& menuChoice) override;
  int HandleFunctionKey(int key, uint16_t modifiers) override;
  void KeyboardChanged() override;
  void EventSuspend(const EventRecord& e) override;
  void EventResume(const EventRecord& e) override;
  void ClickMenuBar(const EventRecord& e) override;
  // The look at the desktop while long work holds the event loop
  // (SetDesktopLook, installed for the application's life): the user's
  // interrupts of a busy session's task taken from the waiting events and
  // done (waiting_interrupts.cpp); the other events wait on.
  void TakeWaitingInterrupts();

  // --- Menus, commands, documents --------------------------------------------
  // Installs the standard menus for a window kind (1 session, 2 and 4
  // editors, 8 and 32 watch and display, 16 debugger, 64 chart; another
  // kind: the session's), leaving out what the shell's task removed.
  void SetZOLTMenuBar(int kind, bool draw, APLShellRegistry* shell);
  void MakeMenuBar() override;
  void SetMenuBar(TMainMenu* menu) override;
  void UpdateMenus() override;
  // A window's bar borrowed: the standard menus of the active window's kind
  // come back after.
  void BorrowMenuBar(LWindow* w) override;
  void ReturnMenuBar() override;
  // The form whose bar opens brings its items up to date first.
  void MenuOpening(HostWindow* w) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  // The desktop's requests, by their numbers: 1002 open documents, 1003
  // print documents (the paths), 1004 quit, 1006 preferences.
  enum : long { ae_OpenDocuments = 1002, ae_PrintDocuments = 1003, ae_Quit = 1004, ae_Preferences = 1006 };
  void HandleAppleEvent(long number, const std::vector<std::string>& documents = {});
  void OpenOrPrintDocList(const std::vector<std::string>& documents, long number);
  void OpenDocument(const std::string& path);
  void PrintDocument(const std::string&) {}

  // The documents named by the desktop, in arrival order, each once; the
  // last documents request asked for printing.
  std::vector<std::string> gFSSpecList;
  bool gPrintAction = false;

  // The keyboard fields.
  int32_t mSavedKeyboardIcon = 0;
  int32_t mSavedKeyboardLayout = 0;
  int32_t mCurrentKeyboardLayout = -1;
  int32_t mInSpendTime = 0;

  // The menus of the standard bars by id (filled on the first
  // SetZOLTMenuBar); kept for the run.
  static constexpr int kMenuIds = 180;

 protected:
  // Runs the early events of the start: up to 100, stopping once a
  // workspace has been named by the desktop.
  void ProcessEarlyEvents();

 private:
  void main_loop();
  void end_tasks();
  // Installs the submenus a menu's items name (and theirs) in the bar.
  void install_submenus(LMenuBar& bar, const LMenu& menu, int depth);
  std::array<LMenu*, kMenuIds> menu_handles_{};
  std::vector<std::unique_ptr<LMenu>> owned_menus_;
  bool first_time_through_ = true;
  // The kind and shell the standard menus were last set for, and those kept
  // while a bar is borrowed.
  int menu_kind_ = 1;
  APLShellRegistry* menu_shell_ = nullptr;
  int borrowed_kind_ = 1;
  APLShellRegistry* borrowed_shell_ = nullptr;
  std::vector<std::unique_ptr<APLTask>> tasks_;
  bool mExitRequested = false;
  int mExitStatus = 0;
  bool mKeyTranslated = false;  // the key being dispatched is translated already
  bool mKeepAwake = false;
  static CZOLT* sApp;
};

// The menu-bar tables: for each bar the menu ids from left to right; the
// first for this system, the second for earlier systems.
struct MenuBarRow {
  int kinds;  // window kinds (bits) the bar is for
  std::array<int16_t, 6> current, earlier;
};
inline constexpr int kMenuBars = 6;
extern const std::array<MenuBarRow, kMenuBars> kMenuBarTable;
// The bar (its index in kMenuBarTable) of a window kind.
int MenuBarFor(int kind);

// Start-up and quitting of the program as a whole (zolt_app.cpp).
// A workspace to load at start, named by the desktop or the command line:
// at most 255 characters; a longer path is refused (false).
bool NameInitialWorkspace(const std::string& path);

}  // namespace zolt
