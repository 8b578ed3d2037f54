// TAPLShellWindow: the base form of every environment window (session,
// editors, watch, debugger, display, chart, explorer, keyboard layout). It
// gives them a window kind by which their task's registry selects them, a
// title of at most 50 characters, a modified mark, membership of one
// registry, the numbered messages the registry broadcasts, the shared
// Window and Help menu items with their commands (close, close all, tile,
// cascade, next window, the list of windows, help, about), and the saving
// and restoring of a window's place in the desktop file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/rect.h"
#include "ide/shell/session_bars.h"

namespace zolt {

class APLShellRegistry;
class TMenuItem;

// Window kinds.
enum ShellWindowKind : int {
  kSessionWindow = 1,
  kFunctionEditor = 2,
  kVariableEditor = 4,
  kWatchWindow = 8,
  kDebugWindow = 16,
  kDisplayWindow = 32,
  kChartWindow = 64,
  kNoWindowKind = 65535,
};

// Commands of the shared Window and Help items.
enum ShellWindowCommand : CommandT {
  cmd_WindowClose = 13100,
  cmd_WindowCloseAll = 13101,
  cmd_WindowTile = 13102,
  cmd_WindowCascade = 13103,
  cmd_WindowNext = 13104,
  cmd_Window0 = 13105,
  cmd_WindowMore = 13115,
  cmd_WindowZoom = 13120,
  cmd_WindowMinimise = 13121,
  cmd_WindowAllToFront = 13122,
  cmd_HelpContents = 13200,
  cmd_HelpSearch = 13201,
};

// The rows and columns that tiling n windows takes.
struct TileGrid {
  int rows, columns;
};
TileGrid TileGridFor(int n);

class TAPLShellWindow : public TForm, public OpensOffSessionBars {
 public:
  // The form from layout `formId`, its close handler and the shared menu
  // items; no kind, in no registry, titled with the layout's caption.
  TAPLShellWindow(TComponent* owner, int16_t formId);
  ~TAPLShellWindow() override;

  // The registry's messages: 1 close, 2 bounds from a TRect, 3 minimise, 4
  // maximise, 5 normal, 6 print, 203 and 302 enable, 301 disable.
  virtual void AcceptMsg(int msg, int arg, void* data);
  // A non-interactive preview: every pane disabled, no close handlers, every
  // command disabled, no desktop place. It is closed as a window is (its
  // close box, Window › Close Window and its key) or as a dialog is
  // (Escape, Return): it then hides.
  virtual void MakePreview();
  void ClosePreview();
  bool HandleKeyPress(const EventRecord& e) override;
  // The window's text lines as UTF-8 (the test dump); none by default.
  virtual std::vector<std::string> TextLines() const { return {}; }
  // The function or variable an editor holds (null for any other window).
  virtual const std::string* EditedName() const { return nullptr; }

  void Activate() override;
  // The standard menus of the window's kind (SetZOLTMenuBar), quietly.
  void InstallMenuBar() override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateMenuItems() override;
  void FormClose(TObject* sender, int& action);

  void SetWindowTitle(const char* text);
  const char* GetWindowTitle() const { return WindowTitle.data(); }
  int GetModifiedState() const { return ModifiedState; }
  void SetModifiedState(bool modified);
  // The window's place in the desktop file, under the workspace's name and
  // `name` (font code; kept there as UTF-8, a section of an older file that
  // kept it in the font code read too).
  void SaveDesktopPosition(const char* name);
  void RestoreDesktopPosition(const char* name);
  // The same under a section of its own (a window that is not the
  // workspace's, the session window). A place read is bounded (its sides
  // at most the screen's area) and kept on the screen.
  void SaveDesktopSection(const AnsiString& section);
  void RestoreDesktopSection(const AnsiString& section);
  // A corner off the screen's area (or within 50 pixels of its far sides)
  // goes to the area's top or left side.
  void KeepOnScreen();
  // A tool window that would open over the title and menu bar of a
  // session window opens below them (where the menus stay within reach),
  // room there allowing: as it opens (session_bars.h), and as a window
  // that has no place kept (or with "Save window positions" off) is
  // restored. Not a session window, a preview, nor a window put back where
  // the user left it.
  void KeepOffSessionBars();
  bool KeepsOffSessionBars() const override;

  // The item handlers.
  void WindowCloseItemClick(TObject*) { AcceptMsg(1, 0, nullptr); }
  void WindowCloseAllItemClick(TObject*);
  void WindowTileItemClick(TObject*);
  void WindowCascadeItemClick(TObject*);
  // A new window whose corner falls on another open window's moves down
  // and to the right by the cascade's step until none has it.
  void CascadeFromOpenWindows();
  void WindowNextWindowClick(TObject*);
  void Window0Click(TObject* sender);
  void WindowsMoreWindowsClick(TObject*);
  void HelpContentsItemClick(TObject*);
  void HelpSearchItemClick(TObject*);
  void HelpAboutItemClick(TObject*);
  // Rebuilds the Window menu from the windows that exist.
  void WindowMenuClick(TObject*);

  // The shared items: the Window menu's and the Help menu's.
  struct SharedItems {
    TMenuItem* close = nullptr;
    TMenuItem* closeAll = nullptr;
    TMenuItem* tile = nullptr;
    TMenuItem* cascade = nullptr;
    TMenuItem* next = nullptr;
    std::array<TMenuItem*, 10> windows{};
    TMenuItem* more = nullptr;
    TMenuItem* helpContents = nullptr;
    TMenuItem* helpSearch = nullptr;
    TMenuItem* helpAbout = nullptr;
  };
  SharedItems Items;
  int32_t ModifiedState = 0;
  int32_t Preview = 0;
  // The window took a place kept in the desktop file (the user's).
  bool PlaceKept = false;
  // At most 50 characters of UTF-8 and a NUL.
  std::array<char, 4 * 50 + 1> WindowTitle{};
  TAPLShellWindow* NextWindow = nullptr;
  int32_t WindowType = kNoWindowKind;
  APLShellRegistry* Shell = nullptr;

  // The screen area for windows (GetScreenClientRect).
  static TRect ScreenArea();

 private:
  void FinishFormLayout();
};

// The screen's area in which windows may be placed: below the menu bar.
void GetScreenClientRect(TRect* r);

}  // namespace zolt
