// The environment window base: construction and the shared menu items,
// titles, messages, the Window and Help commands, tiling and cascading, and
// desktop places.
#include "ide/shell/window.h"

#include <algorithm>
#include <cstring>

#include "forms/application.h"
#include "forms/ini_file.h"
#include "forms/menu_item.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/help/help.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/window_list.h"
#include "ide/shell/zolt_app.h"
#include "platform/commander.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/pane.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Gives the environment's windows their common behaviour: the shared Window and Help items,
// titles, numbered messages, previews, tiling and cascading, and places kept in the desktop file.
// The first window built makes the menu items and each later one copies the pointers, so a change
// made through one window's Items shows in all. Commands arrive at ObeyCommand, which calls the
// item handlers; these walk the chain of registries or go through the window's own Shell.
// UpdateMenuItems refreshes the items from the windows that exist. Shell may be null, so code that
// needs a registry tests it first.
constexpr size_t kTitleLength = 50;

// The shared items, made by the first window built.
struct SharedMenu {
  // The two flags tell a finished set from a failed one: if making the items throws, firstTime is
  // already false and menusOk still false, and each later window throws err_NilPointer instead of
  // copying null items.
  bool firstTime = true;
  bool menusOk = false;
  TAPLShellWindow::SharedItems items;
};

SharedMenu& shared_menu() {
  static SharedMenu m;
  return m;
}

// The kinds that Close all acts on; session and chart windows are not among them.
// WindowCloseAllItemClick lists the same five kinds itself, so a new kind has to be added in both
// places.
bool is_tool_kind(int kind) {
  return kind == kFunctionEditor || kind == kVariableEditor || kind == kWatchWindow || kind == kDebugWindow ||
         kind == kDisplayWindow;
}

// Every registry of the chain, first to last.
template <class F>
void for_each_shell(F f) {
  for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell) f(*s);
}

}  // namespace

// Takes the first row of the table that can hold n, so the rows must stay in ascending order: 5
// windows get 2 by 3, with one cell left over. Above 49 there are 8 rows and n / 8 + 1 columns: 50
// gives 8 by 7, room for 56, and 56 gives 8 by 8.
TileGrid TileGridFor(int n) {
  struct Row {
    int upTo, rows, columns;
  };
  static constexpr Row kRows[] = {{1, 1, 1},   {2, 1, 2},   {3, 1, 3},   {4, 2, 2},   {6, 2, 3},  {9, 3, 3},
                                  {12, 3, 4},  {16, 4, 4},  {25, 5, 5},  {36, 6, 6},  {49, 7, 7}};
  for (const Row& r : kRows)
    if (n <= r.upTo) return {r.rows, r.columns};
  return {8, n / 8 + 1};
}

void GetScreenClientRect(TRect* r) {
  Host* host = CurrentHost();
  // Without a host a fixed area of 1024 by 768 stands in, so callers get a usable rectangle either
  // way.
  const Rect area = host ? host->ScreenWorkArea() : MakeRect(0, 0, 1024, 768);
  r->top = area.top;
  r->left = area.left;
  r->bottom = area.bottom;
  r->right = area.right;
}

TRect TAPLShellWindow::ScreenArea() {
  TRect r;
  GetScreenClientRect(&r);
  return r;
}

TAPLShellWindow::TAPLShellWindow(TComponent* owner, int16_t formId) : TForm(owner, formId) {
  FinishFormLayout();
  ModifiedState = 0;
  WindowType = kNoWindowKind;
  NextWindow = nullptr;
  Shell = nullptr;
  Preview = 0;
  const std::string caption = GetDescriptor();
  // strncpy writes no NUL when the caption fills all 50 bytes; the next line puts it there.
  std::strncpy(WindowTitle.data(), caption.c_str(), kTitleLength);
  WindowTitle[kTitleLength] = 0;
}

TAPLShellWindow::~TAPLShellWindow() = default;

void TAPLShellWindow::FinishFormLayout() {
  OnClose = CloseEventHandler(this, &TAPLShellWindow::FormClose);
  SharedMenu& m = shared_menu();
  if (m.firstTime) {
    m.firstTime = false;
    auto make = [this](CommandT command, const char* caption, int tag = 0) {
      auto* item = new TMenuItem(this, command);
      item->Caption = caption;
      item->Tag = tag;
      return item;
    };
    SharedItems& s = m.items;
    s.close = make(cmd_WindowClose, "Close Window");
    s.closeAll = make(cmd_WindowCloseAll, "Close all Edit/Debug Windows");
    s.tile = make(cmd_WindowTile, "Tile Windows");
    s.cascade = make(cmd_WindowCascade, "Cascade Windows");
    s.next = make(cmd_WindowNext, "Next Window");
    // The ten commands run on from cmd_Window0 without a gap, up to the one before cmd_WindowMore.
    // FindCommandStatus and ObeyCommand turn a command into an index by subtraction, and
    // Window0Click reads the same index from Tag.
    for (int i = 0; i < 10; ++i)
      s.windows[size_t(i)] = make(cmd_Window0 + i, ("Window" + std::to_string(i)).c_str(), i);
    s.more = make(cmd_WindowMore, "More Windows…");
    s.more->Enabled = 0;
    s.helpContents = make(cmd_HelpContents, "Contents");
    s.helpSearch = make(cmd_HelpSearch, "Search for Help On…");
    s.helpAbout = make(cmd_About, is_packaged_ws ? "About…" : "About ZOLT…");
    m.menusOk = true;
  } else if (!m.menusOk) {
    throw LException(err_NilPointer);
  }
  Items = m.items;
}

void TAPLShellWindow::SetWindowTitle(const char* text) {
  // At most 50 characters: a UTF-8 title is cut between characters.
  const char* t = text ? text : "";
  size_t bytes = 0;
  for (size_t chars = 0; t[bytes] != 0 && chars < kTitleLength; ++chars) {
    // Bytes of the form 10xxxxxx continue a character and are taken along with its first byte: C3
    // A9 counts as one character of two bytes. At four bytes each, 50 characters take 200 bytes,
    // which the array of 201 holds with the NUL.
    size_t n = 1;
    while ((uint8_t(t[bytes + n]) & 0xC0) == 0x80) ++n;
    bytes += n;
  }
  std::memcpy(WindowTitle.data(), t, bytes);
  WindowTitle[bytes] = 0;
  Caption = WindowTitle.data();
  SetDescriptor(WindowTitle.data());
}

void TAPLShellWindow::SetModifiedState(bool modified) {
  if (int32_t(modified) == ModifiedState) return;
  // Kept even when there is no host window to mark, since the Window menu draws its check marks
  // from this field.
  ModifiedState = modified;
  if (HostWindow* w = GetMacWindow()) w->SetModified(modified);
}

// --- Messages, activation, closing ------------------------------------------------

void TAPLShellWindow::AcceptMsg(int msg, int, void* data) {
  switch (msg) {
    case 1: Close(); break;
    case 2:
      // A null rectangle leaves the bounds alone.
      if (const auto* r = static_cast<const TRect*>(data)) {
        Top = r->top;
        Left = r->left;
        Height = r->bottom - r->top;
        Width = r->right - r->left;
      }
      break;
    case 3: WindowState = 1; break;
    case 4: WindowState = 2; break;
    case 5: WindowState = 0; break;
    case 6:
      try {
        Print();
      } catch (const LException&) {
      }
      break;
    case 203:
    case 302: Enable(); break;
    case 301: Disable(); break;
    default: break;
  }
}

void TAPLShellWindow::Activate() {
  TForm::Activate();
  if (CZOLT* app = CZOLT::Get()) {
    app->SetZOLTMenuBar(WindowType, true, Shell);
    // Refreshed after the bar for this window's kind is in place, so the statuses belong to the
    // new menus.
    app->UpdateMenus();
  }
}

void TAPLShellWindow::InstallMenuBar() {
  TForm::InstallMenuBar();
  if (CZOLT* app = CZOLT::Get()) app->SetZOLTMenuBar(WindowType, false, Shell);
}

void TAPLShellWindow::FormClose(TObject*, int& action) {
  // The form is freed after closing, so it must leave its registry first; otherwise the registry
  // would keep a pointer to a dead window.
  action = caFree;
  if (Shell) Shell->DeleteWindowFromShell(this);
}

namespace {

// What a preview takes of the user besides its frame: Window › Close Window
// (and its key), whatever the window's own commands say of a preview.
class PreviewClose : public LAttachment {
 public:
  explicit PreviewClose(TAPLShellWindow& window) : window_(window) {}

 protected:
  void ExecuteSelf(MessageT message, void* param) override {
    // Left true, the window goes on to handle the message itself. It becomes false just for the
    // close command and its status, which stops the window's FindCommandStatus from disabling the
    // item again.
    execute_host_ = true;
    if (message == msg_CommandStatus) {
      auto* status = static_cast<SCommandStatus*>(param);
      if (status && status->command == cmd_WindowClose) {
        *status->enabled = true;
        execute_host_ = false;
      }
    } else if (message == cmd_WindowClose) {
      window_.ClosePreview();
      execute_host_ = false;
    }
  }

 private:
  TAPLShellWindow& window_;
};

}  // namespace

void TAPLShellWindow::MakePreview() {
  Preview = 1;
  // The loop runs over a copy, so a Disable that changed mSubPanes could not invalidate its
  // iterators.
  std::vector<LPane*> panes(mSubPanes.begin(), mSubPanes.end());
  for (auto p = panes.rbegin(); p != panes.rend(); ++p) (*p)->Disable();
  // With empty handlers FormClose no longer runs, so closing a preview neither asks for caFree nor
  // takes the window off its registry.
  OnCloseQuery = CloseQueryEventHandler();
  OnClose = CloseEventHandler();
  // The window keeps the keyboard itself (no pane of it takes a key), Return
  // included.
  WantReturns = 1;
  SetLatentSub(nullptr);
  // If a pane held the keyboard when the preview was made, the window takes it over; keys would
  // otherwise go on to a disabled pane.
  if (IsOnDuty() && !IsTarget()) SwitchTarget(this);
  AddAttachment(new PreviewClose(*this));
}

// The qualified call goes straight to the form's own Close, past any override in a derived window.
void TAPLShellWindow::ClosePreview() { TForm::Close(); }

bool TAPLShellWindow::HandleKeyPress(const EventRecord& e) {
  if (Preview) {
    // Escape, Return or Enter close it, as they end a dialog.
    const uint8_t ch = uint8_t(e.message & charCodeMask);
    // Shift is not tested, so Shift-Return closes the preview too, while Command, Option or
    // Control passes the key on to the form.
    const bool plain = (e.modifiers & (cmdKey | optionKey | controlKey)) == 0;
    if (plain && (ch == kEscapeCharCode || ch == kReturnCharCode || ch == kEnterCharCode)) {
      ClosePreview();
      return true;
    }
  }
  return TForm::HandleKeyPress(e);
}

// --- Commands -------------------------------------------------------------------------

void TAPLShellWindow::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                        std::string* name) {
  // Switches off every command; the PreviewClose attachment is what keeps Close Window available.
  if (Preview) {
    enabled = false;
    return;
  }
  TMenuItem* item = nullptr;
  if (command == cmd_About) item = Items.helpAbout;
  if (command == cmd_WindowClose) item = Items.close;
  if (command == cmd_WindowCloseAll) item = Items.closeAll;
  if (command == cmd_WindowTile) item = Items.tile;
  if (command == cmd_WindowCascade) item = Items.cascade;
  if (command == cmd_WindowNext) item = Items.next;
  if (command >= cmd_Window0 && command < cmd_Window0 + 10) item = Items.windows[size_t(command - cmd_Window0)];
  if (command == cmd_WindowMore) item = Items.more;
  if (command == cmd_HelpContents) item = Items.helpContents;
  if (command == cmd_HelpSearch) item = Items.helpSearch;
  // A shared item answers from its own state, so the Enabled flags set by WindowMenuClick decide
  // here.
  if (item) {
    item->GetCommandStatus(enabled, usesMark, mark, name);
    return;
  }
  switch (command) {
    case cmd_WindowZoom:
    case cmd_WindowAllToFront: enabled = true; return;
    case cmd_WindowMinimise: enabled = GetZoomBox() || GetCloseBox(); return;
    default: TForm::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

bool TAPLShellWindow::ObeyCommand(CommandT command, void* param) {
  if (command >= cmd_Window0 && command < cmd_Window0 + 10) {
    if (Shell) Shell->ActivateAppWindow(command - cmd_Window0, this);
    // Counts as handled even without a registry, so the command goes no further.
    return true;
  }
  switch (command) {
    case cmd_About: HelpAboutItemClick(nullptr); return true;
    // Goes through the virtual AcceptMsg, so a window that overrides message 1 treats the menu
    // command and a broadcast alike.
    case cmd_WindowClose: AcceptMsg(1, 0, nullptr); return true;
    case cmd_WindowCloseAll: WindowCloseAllItemClick(nullptr); return true;
    case cmd_WindowTile: WindowTileItemClick(nullptr); return true;
    case cmd_WindowCascade: WindowCascadeItemClick(nullptr); return true;
    case cmd_WindowNext: WindowNextWindowClick(nullptr); return true;
    case cmd_WindowMore: WindowsMoreWindowsClick(nullptr); return true;
    case cmd_WindowZoom: DoSetZoom(!IsZoomed()); return true;
    case cmd_WindowMinimise: Collapse(true); return true;
    case cmd_WindowAllToFront: {
      // Collapsed windows open again; the stacking order stays.
      Host* host = CurrentHost();
      if (!host) return true;
      std::vector<HostWindow*> windows = host->Windows();
      for (HostWindow* w : windows) w->Collapse(false);
      // Raised from the last to the first, so the first window of the list is raised last and ends
      // up on top.
      for (auto w = windows.rbegin(); w != windows.rend(); ++w) (*w)->Raise();
      return true;
    }
    case cmd_HelpContents: HelpContentsItemClick(nullptr); return true;
    case cmd_HelpSearch: HelpSearchItemClick(nullptr); return true;
    default: return TForm::ObeyCommand(command, param);
  }
}

void TAPLShellWindow::UpdateMenuItems() {
  // Must come before the form's own update, which would otherwise show the flags and captions of
  // the previous set of windows.
  WindowMenuClick(nullptr);
  TForm::UpdateMenuItems();
}

void TAPLShellWindow::WindowMenuClick(TObject*) {
  bool tools = false;
  for_each_shell([&](APLShellRegistry& s) {
    for (TAPLShellWindow* w = s.GetFirstShellWindow(kAllWindows); w; w = s.GetNextShellWindow(kAllWindows))
      if (is_tool_kind(w->WindowType)) tools = true;
  });
  Items.closeAll->Enabled = tools;

  APLShellRegistry* first = APLShellRegistry::First();
  int firstCount = 0;
  if (first)
    for (TForm* f = first->GetFirstAppWindow(); f; f = first->GetNextAppWindow()) ++firstCount;
  // Next Window needs somewhere to go: a second window in the first registry, or a second
  // registry. With no registry at all it is disabled.
  Items.next->Enabled = !(firstCount <= 1 && (!first || !first->NextShell));

  int entry = 0;
  bool more = false;
  for_each_shell([&](APLShellRegistry& s) {
    for (TForm* f = s.GetFirstAppWindow(); f; f = s.GetNextAppWindow()) {
      // With 12 windows the first ten fill the items, and the last two only set `more`, which
      // shows and enables More Windows.
      if (entry >= 10) {
        more = true;
        continue;
      }
      TMenuItem* item = Items.windows[size_t(entry++)];
      item->Visible = true;
      if (auto* w = dynamic_cast<TAPLShellWindow*>(f)) {
        const std::string title(munge_name_for_menu(w->GetWindowTitle()));
        // Session titles start at the margin and other windows are indented by two spaces, so they
        // read as belonging to the session above.
        item->Caption = (w->WindowType == kSessionWindow ? title : "  " + title).c_str();
        item->Checked = w->ModifiedState != 0;
      } else {
        item->Caption = f->Caption;
        item->Checked = false;
      }
    }
  });
  // Items left from a longer list are hidden: with 4 windows, entries 4 to 9.
  for (; entry < 10; ++entry) Items.windows[size_t(entry)]->Visible = false;
  Items.more->Visible = more;
  Items.more->Enabled = more;
}

void TAPLShellWindow::WindowCloseAllItemClick(TObject*) {
  for_each_shell([](APLShellRegistry& s) {
    for (int kind : {kFunctionEditor, kVariableEditor, kWatchWindow, kDebugWindow, kDisplayWindow})
      s.BroadcastMsg(kind, 1, 0, nullptr);
  });
}

void TAPLShellWindow::WindowTileItemClick(TObject*) {
  std::vector<TAPLShellWindow*> windows;
  for_each_shell([&](APLShellRegistry& s) {
    for (TAPLShellWindow* w = s.GetFirstShellWindow(kAllWindows); w; w = s.GetNextShellWindow(kAllWindows))
      if (w->WindowType != kNoWindowKind && w->WindowState != 1) windows.push_back(w);
  });
  if (windows.empty()) return;
  const TileGrid grid = TileGridFor(int(windows.size()));
  const TRect area = ScreenArea();
  // Integer division leaves any remainder unused at the far edge: 5 windows on 1024 by 768 get 2
  // rows of 3 cells, each 341 by 384, with one pixel over at the right.
  const int cellHeight = (area.bottom - area.top) / grid.rows;
  const int cellWidth = (area.right - area.left) / grid.columns;
  int y = area.top, x = area.left, column = 0;
  for (TAPLShellWindow* w : windows) {
    w->Top = y;
    w->Left = x;
    w->Height = cellHeight;
    w->Width = cellWidth;
    x += cellWidth;
    if (++column == grid.columns) {
      column = 0;
      x = area.left;
      y += cellHeight;
    }
  }
}

void TAPLShellWindow::WindowCascadeItemClick(TObject*) {
  const TRect area = ScreenArea();
  int y = area.top, x = area.left;
  // The forms are gathered before any is moved, so Show and SetFocus don't run in the middle of a
  // registry's walk.
  std::vector<TForm*> forms;
  for_each_shell([&](APLShellRegistry& s) {
    for (TForm* f = s.GetFirstAppWindow(); f; f = s.GetNextAppWindow()) forms.push_back(f);
  });
  for (TForm* f : forms) {
    if (f->WindowState == 1) continue;
    f->Top = y;
    f->Left = x;
    y += 16;
    f->Show();
    f->SetFocus();
    // Each axis wraps by itself. On an area of 1024 by 768 from 0,0 the 48th window sits at
    // 752,752; then y returns to 0 while x goes on to 768, which starts a new diagonal.
    if (y > area.bottom - 16) y = area.top;
    x += 16;
    if (x > area.right - 16) x = area.left;
  }
}

void TAPLShellWindow::CascadeFromOpenWindows() {
  constexpr int kStep = 16;
  const TRect area = ScreenArea();
  std::vector<TForm*> forms;
  for_each_shell([&](APLShellRegistry& s) {
    for (TForm* f = s.GetFirstAppWindow(); f; f = s.GetNextAppWindow())
      if (f != this && f->Visible) forms.push_back(f);
  });
  // Starts from the window's present corner: with others at 0,0 and 16,16, a window at 0,0 tests
  // both, finds them taken and settles at 32,32. Hidden forms and the window itself don't block a
  // place.
  int x = Left, y = Top;
  // Bounded: at most one step per open window.
  for (std::size_t tries = 0; tries <= forms.size(); ++tries) {
    const bool taken =
        std::any_of(forms.begin(), forms.end(), [&](TForm* f) { return int(f->Left) == x && int(f->Top) == y; });
    if (!taken) break;
    x += kStep;
    y += kStep;
    if (y > area.bottom - kStep) y = area.top;
    if (x > area.right - kStep) x = area.left;
  }
  Left = x;
  Top = y;
}

void TAPLShellWindow::WindowNextWindowClick(TObject*) {
  if (Shell) Shell->ActivateWindow(-1, this);
}

void TAPLShellWindow::Window0Click(TObject* sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(sender); item && Shell) Shell->ActivateAppWindow(int(item->Tag), this);
}

void TAPLShellWindow::WindowsMoreWindowsClick(TObject*) {
  TAPLWindowListDialog* dialog = nullptr;
  try {
    dialog = new TAPLWindowListDialog(this);
  } catch (...) {
    out_of_memory("Cannot display window list", 2);
    return;
  }
  int chosen = -1;
  try {
    chosen = dialog->Execute(Shell);
  } catch (...) {
    // A form destroyed while it ran has left its address in sDeletedForm and must not be deleted
    // again.
    if (TForm::sDeletedForm != dialog) delete dialog;
    throw;
  }
  if (TForm::sDeletedForm != dialog) delete dialog;
  if (chosen == -1 || !Shell) return;
  // The list is this registry's; the activation counts from the first
  // registry's windows.
  int before = 0;
  // If the registries before this one hold 3 windows, choice 1 of this list becomes index 4 for
  // ActivateAppWindow.
  for (APLShellRegistry* s = APLShellRegistry::First(); s && s != Shell; s = s->NextShell)
    for (TForm* f = s->GetFirstAppWindow(); f; f = s->GetNextAppWindow()) ++before;
  Shell->ActivateAppWindow(before + chosen, this);
}

void TAPLShellWindow::HelpContentsItemClick(TObject*) {
  if (HelpObj) HelpObj->ShowHelpOn("");
}

void TAPLShellWindow::HelpSearchItemClick(TObject*) {
  if (HelpObj) HelpObj->ShowHelpOn("SEARCH");
}

void TAPLShellWindow::HelpAboutItemClick(TObject*) {
  APLTask* task = Shell ? Shell->task : nullptr;
  // The task's system object is asked first when the workspace is packaged, the task is not
  // awaiting input, or one of the tested state bits is set. An answer above 1 suppresses the
  // built-in box; a packaged workspace doesn't show that box in any case.
  if (task && task->system_object &&
      (is_packaged_ws || !task->IsAwaitingInput() || (task->GetWSState() & 0x6004) != 0)) {
    if (task->system_object->CheckUserEvent(37, 0, 0, 0, 0) > 1) return;
  }
  if (is_packaged_ws) return;
  if (CZOLT* app = CZOLT::Get()) app->ShowAbout();
}

// --- Desktop places ------------------------------------------------------------------

namespace {

// The desktop file's section of a window: the workspace name, a colon and
// the window's name, all UTF-8 (the name arrives in the font code). Files
// written before kept the window's name in the font code: that section is
// the old one.
struct DesktopSections {
  AnsiString current, old;
};

DesktopSections desktop_sections(APLTask& task, const char* name) {
  // A window FOO in workspace WORK gets the section WORK:FOO. The two names are equal when
  // converting the window's name changes nothing.
  const std::string prefix = WorkspaceNameOf(task) + ":";
  return {(prefix + FontCodeUTF8(name)).c_str(), (prefix + name).c_str()};
}

// A window's side as a place read from the file may give it: no larger
// than the screen's area, nor too small to be used.
constexpr int kSmallestSide = 100;

}  // namespace

void TAPLShellWindow::SaveDesktopPosition(const char* name) {
  if (Preview || !name || !Shell || !Shell->task || !gDesktopFile || !gKeepWindowPlaces) return;
  try {
    const DesktopSections sections = desktop_sections(*Shell->task, name);
    // Dropping the old section as the new one is written leaves the window with a single record.
    if (sections.old != sections.current && gDesktopFile->SectionExists(sections.old))
      gDesktopFile->EraseSection(sections.old);
    SaveDesktopSection(sections.current);
  } catch (...) {
  }
}

void TAPLShellWindow::SaveDesktopSection(const AnsiString& section) {
  if (Preview || !Shell || !gDesktopFile || !gKeepWindowPlaces) return;
  try {
    // The whole section goes first, so no key beyond the four written below survives from an
    // earlier save.
    if (gDesktopFile->SectionExists(section)) gDesktopFile->EraseSection(section);
    gDesktopFile->WriteInteger(section, "top", Top);
    gDesktopFile->WriteInteger(section, "left", Left);
    gDesktopFile->WriteInteger(section, "width", Width);
    gDesktopFile->WriteInteger(section, "height", Height);
  } catch (...) {
  }
}

void TAPLShellWindow::RestoreDesktopPosition(const char* name) {
  if (Preview || !name || !Shell || !Shell->task) return;
  // KeepsOffSessionBars tests this flag; left true from an earlier restore, it would hold the
  // window over the session's bars.
  PlaceKept = false;
  if (!prefs.save_window_positions || !gDesktopFile || !gKeepWindowPlaces) return KeepOffSessionBars();
  const DesktopSections sections = desktop_sections(*Shell->task, name);
  // The current name wins when both sections exist. When neither does, it is passed on all the
  // same, and RestoreDesktopSection treats the place as not kept.
  RestoreDesktopSection(gDesktopFile->SectionExists(sections.current) || !gDesktopFile->SectionExists(sections.old)
                            ? sections.current
                            : sections.old);
}

void TAPLShellWindow::RestoreDesktopSection(const AnsiString& section) {
  if (Preview || !Shell) return;
  PlaceKept = false;
  if (!prefs.save_window_positions || !gDesktopFile || !gKeepWindowPlaces) return KeepOffSessionBars();
  // A window with no place kept opens where it was put, off the session's
  // bars; one kept is where the user left it.
  const bool kept = gDesktopFile->SectionExists(section);
  PlaceKept = kept;
  // A value that makes ReadInteger throw an int falls back to the window's present one for that
  // key alone; the others are still used.
  auto read = [&](const char* key, int current) {
    try {
      return gDesktopFile->ReadInteger(section, key, current);
    } catch (int) {
      return current;
    }
  };
  const TRect area = ScreenArea();
  if (kept) {
    // All four are read before any is applied, so each fallback is the value from before the
    // restore.
    const int top = read("top", Top), left = read("left", Left);
    const int width = read("width", Width), height = read("height", Height);
    // Sides from the file are bounded before the window takes them: a
    // window as large as any number there would take memory without end.
    Width = std::clamp(width, kSmallestSide, std::max(kSmallestSide, area.right - area.left));
    Height = std::clamp(height, kSmallestSide, std::max(kSmallestSide, area.bottom - area.top));
    Top = top;
    Left = left;
  }
  // Runs for a kept place too, since the screen may be smaller than when it was saved. Only a
  // window without one is then moved off the bars.
  KeepOnScreen();
  if (!kept) KeepOffSessionBars();
}

void TAPLShellWindow::KeepOnScreen() {
  const TRect area = ScreenArea();
  // For an area from 0 to 768 a Top of 717 stays, while 718 goes back to 0, so at least 50 pixels
  // below the corner remain on the screen.
  if (Top < area.top || Top >= area.bottom - 50) Top = area.top;
  if (Left < area.left || Left >= area.right - 50) Left = area.left;
}

void TAPLShellWindow::KeepOffSessionBars() {
  // The qualifier selects the free function; the bare name would find this member instead.
  if (KeepsOffSessionBars()) zolt::KeepOffSessionBars(*this);
}

// PlaceKept is what exempts a window the user placed, so a restore has to settle it before this is
// asked.
bool TAPLShellWindow::KeepsOffSessionBars() const { return WindowType != kSessionWindow && !Preview && !PlaceKept; }

}  // namespace zolt
