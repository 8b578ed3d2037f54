// The menu bar of each kind of window, the application's commands (About,
// Quit, Preferences, the picks of APL-defined menus) and the documents that
// the desktop hands over.
#include <algorithm>

#include "forms/form.h"
#include "forms/main_menu.h"
#include "forms/message_box.h"
#include "host/preferences.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "platform/host.h"
#include "platform/menus.h"
#include "task/apl_task.h"

namespace zolt {

// Assembles the menu bar for a kind of window and sends commands and desktop requests on to the
// first session. SetZOLTMenuBar loads the menus once, keeps them in owned_menus_ with bare
// pointers by id in menu_handles_, and on each call swaps the standard menus for the row that
// MenuBarFor picks. menu_kind_ and menu_shell_ record what the bar shows, which lets BorrowMenuBar
// and ReturnMenuBar restore it. MakeMenuBar makes sure a bar exists before the loading pass needs
// it. Static flags stop commands and status queries that come back from the session window.
const std::array<MenuBarRow, kMenuBars> kMenuBarTable = {{
    {1, {142, 133, 149, 141, 147, 146}, {140, 133, 149, 141, 136, 131}},  // session (and any other kind)
    {2 | 4, {143, 133, 149, 147, 146, 0}, {143, 133, 149, 136, 131, 0}},  // editors
    {8, {144, 133, 149, 147, 146, 0}, {144, 133, 149, 136, 131, 0}},  // watch
    {32, {156, 133, 149, 147, 146, 0}, {156, 133, 149, 136, 131, 0}},  // display
    {16, {143, 133, 149, 148, 147, 146}, {143, 133, 149, 148, 136, 131}},  // debugger
    {64, {157, 158, 159, 146, 0, 0}, {157, 158, 159, 131, 0, 0}},  // chart
}};

// Rows 1 and up match only a kind with a single bit set: 4 gives row 1, while 0, 1 or a mix such
// as 6 falls back to row 0.
int MenuBarFor(int kind) {
  for (int i = 1; i < kMenuBars; ++i)
    if (kMenuBarTable[size_t(i)].kinds & kind && (kind & (kind - 1)) == 0) return i;
  return 0;
}

namespace {

// This system counts as one of the current ones.
constexpr bool kCurrentSystem = true;

const std::array<int16_t, 6>& bar_ids(int bar) {
  return kCurrentSystem ? kMenuBarTable[size_t(bar)].current : kMenuBarTable[size_t(bar)].earlier;
}

bool is_first_menu(int16_t id) { return id == 140 || id == 142 || id == 143; }
bool is_last_menu(int16_t id) { return id == 131 || id == 146; }

}  // namespace

void CZOLT::SetZOLTMenuBar(int kind, bool draw, APLShellRegistry* shell) {
  if (is_packaged_ws) return;
  LMenuBar* bar = GetMenuBar();
  if (first_time_through_) {
    first_time_through_ = false;
    if (!bar) throw LException(err_NilPointer);
    menu_handles_.fill(nullptr);
    // An id is loaded once, however many bars list it. A menu already in the bar is taken over
    // from it, otherwise it comes from the resources.
    auto gather = [&](int16_t id) {
      if (id <= 0 || id >= kMenuIds || menu_handles_[size_t(id)]) return;
      std::unique_ptr<LMenu> menu = bar->RemoveMenu(id);
      if (!menu) menu = LMenu::FromResource(id);
      menu_handles_[size_t(id)] = menu.get();
      // The submenu pass below walks owned_menus_ by index because this push can move the vector's
      // storage; it also lengthens that walk, so submenus of submenus are reached.
      owned_menus_.push_back(std::move(menu));
    };
    for (int b = 0; b < kMenuBars; ++b)
      for (int16_t id : bar_ids(b)) gather(id);
    // The submenus the menus' items name, and theirs.
    for (size_t m = 0; m < owned_menus_.size(); ++m)
      for (int16_t i = 1; i <= owned_menus_[m]->CountItems(); ++i) gather(owned_menus_[m]->Item(i).submenu);
  }
  if (!bar) return;
  menu_kind_ = kind;
  menu_shell_ = shell;
  APLTask* task = shell ? shell->task : nullptr;
  const uint32_t flags = task ? task->client_vars.hidden_standard_menus : 0;
  // The APL menus 10 to 19 lie outside this range and stay in the bar, where one of them can serve
  // as the insertion point.
  for (int16_t id = 128; id < 180; ++id)
    if (LMenu* m = menu_handles_[size_t(id)]) bar->RemoveMenu(m);

  // Where the standard menus go: before the APL menu 10 to 19 that stands
  // first (the lower id on a tie), else at the end.
  int16_t before = 0;
  if (task) {
    int32_t best = 999999999;
    for (int slot = 0; slot < 10; ++slot) {
      const auto& s = task->client_vars.user_menus[size_t(slot)];
      // With slot 1 at position 7 and slots 4 and 6 both at 3, before goes to 11, then 14, and
      // slot 6 changes nothing.
      if (s.present && s.position < best) {
        best = s.position;
        before = int16_t(10 + slot);
      }
    }
  }
  const std::array<int16_t, 6>& ids = bar_ids(MenuBarFor(kind));
  // Backwards, because each menu goes in before the one installed last: for the session 146 goes
  // in first, then 147 before it, and 142 ends up in front.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const int16_t id = *it;
    if (id == 0) continue;
    bool admitted = true;
    // Any bit in the low byte turns selection on. With 0x08 in a session only 142 and 146 remain:
    // 133 is hidden by its own bit, and the others have no bit and are dropped for sessions and
    // editors.
    if ((flags & 0xFF) != 0) {
      if (is_first_menu(id))
        admitted = !(flags & (1u << 2));
      else if (id == 133)
        admitted = !(flags & (1u << 3));
      else if (is_last_menu(id))
        admitted = !(flags & (1u << 7));
      else
        admitted = kind != kSessionWindow && kind != kFunctionEditor && kind != kVariableEditor;
    }
    // A menu left out does not become before, so the next one still attaches to a menu that is in
    // the bar.
    if (!admitted || !menu_handles_[size_t(id)]) continue;
    bar->InstallMenu(menu_handles_[size_t(id)], before);
    before = id;
    install_submenus(*bar, *menu_handles_[size_t(id)], 0);
  }
  if (draw)
    DrawMenuBar();
  else
    InvalMenuBar();
}

void CZOLT::install_submenus(LMenuBar& bar, const LMenu& menu, int depth) {
  // Stops after five levels, which also ends the recursion if a submenu leads back to a menu above
  // it.
  if (depth > 4) return;
  for (int16_t i = 1; i <= menu.CountItems(); ++i) {
    const int16_t id = menu.Item(i).submenu;
    if (id <= 0 || id >= kMenuIds || !menu_handles_[size_t(id)]) continue;
    bar.InstallMenu(menu_handles_[size_t(id)], LMenuBar::hierMenu);
    install_submenus(bar, *menu_handles_[size_t(id)], depth + 1);
  }
}

void CZOLT::MakeMenuBar() {
  TApplication::MakeMenuBar();
  if (!GetMenuBar()) SetMenuBarObject(std::make_unique<LMenuBar>());
  // No shell means no APL menus and no hiding flags. Unless the workspace is packaged, this is
  // also the call that loads the menus.
  SetZOLTMenuBar(kSessionWindow, false, nullptr);
  mDefaultMenuBar = mCurrentMenuBar = GetMenuBar();
  // A menu the host opens shows its window's items as they stand now, as a
  // click in the menu bar would have updated them.
  if (Host* host = CurrentHost())
    host->menu_opening = [](HostWindow* w) {
      if (CZOLT* app = CZOLT::Get()) app->MenuOpening(w);
    };
}

void CZOLT::MenuOpening(HostWindow* w) {
  // Without a window the front form is updated. A window that is not a TForm skips the update but
  // still reaches the base class.
  TForm* form = w ? dynamic_cast<TForm*>(LWindow::FetchWindowObject(w)) : GetFrontForm();
  if (form) form->UpdateMenuItems();
  TApplication::MenuOpening(w);
}

void CZOLT::BorrowMenuBar(LWindow* w) {
  borrowed_kind_ = menu_kind_;
  borrowed_shell_ = menu_shell_;
  TApplication::BorrowMenuBar(w);
}

void CZOLT::ReturnMenuBar() {
  // Rebuilds only if the bar changed during the loan. The shell is read again for its task, so it
  // must still exist at this point.
  if (menu_kind_ != borrowed_kind_ || menu_shell_ != borrowed_shell_)
    SetZOLTMenuBar(borrowed_kind_, false, borrowed_shell_);
  TApplication::ReturnMenuBar();
}

void CZOLT::SetMenuBar(TMainMenu* menu) {
  TApplication::SetMenuBar(menu);
}

void CZOLT::UpdateMenus() {
  static bool inside = false;
  // A nested call returns at once; the handler below clears the flag when the base class throws,
  // or later updates would be blocked.
  if (inside) return;
  inside = true;
  try {
    TApplication::UpdateMenus();
  } catch (...) {
    inside = false;
    throw;
  }
  if (LMenuBar* bar = GetMenuBar(); bar && !is_packaged_ws) {
    if (LMenu* help = bar->FetchMenu(146)) {
      TForm* front = GetFrontForm();
      const bool enable = front && !front->IsModal();
      if (help->IsEnabled() != enable) {
        help->SetEnabled(enable);
        InvalMenuBar();
      }
    }
  }
  inside = false;
}

bool CZOLT::ObeyCommand(CommandT command, void* param) {
  static bool passing = false;
  int16_t menuID = 0, item = 0;
  if (IsSyntheticCommand(command, menuID, item) && menuID >= 10 && menuID <= 99) {
    TForm* front = GetFrontForm();
    APLTask* task = front && front->OwningTask ? front->OwningTask : APLTask::sFirstTask;
    if (!task) return true;
    ClientTaskVars& v = task->client_vars;
    // The menu sits in the upper 16 bits and the item in the lower: menu 12, item 3 gives 786435.
    v.last_menu_choice = (int32_t(menuID) << 16) | item;
    v.last_menu_id = menuID;
    v.last_menu_item = item;
    // The choice is stored first, so it is in place while the event is handled; an answer of 3
    // wipes it again.
    if (task->system_object && task->system_object->HasChildren() &&
        task->system_object->CheckMenuEvent(front, menuID, item) == 3)
      v.last_menu_id = v.last_menu_item = v.last_menu_choice = 0;
    return true;
  }
  if (command == cmd_About || command == cmd_Quit || command == cmd_Preferences) {
    APLShellRegistry* first = APLShellRegistry::First();
    // If the session hands the command back to the application, passing ends the round trip here.
    // With no session yet the command counts as handled.
    if (passing || !first || !first->SessionWin) return true;
    passing = true;
    try {
      int32_t zero = 0;
      first->SessionWin->ObeyCommand(command, &zero);
    } catch (...) {
    }
    passing = false;
    return true;
  }
  return TApplication::ObeyCommand(command, param);
}

void CZOLT::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                              std::string* name) {
  static bool querying = false;
  if (command == cmd_About || command == cmd_Quit || command == cmd_Preferences) {
    APLShellRegistry* first = APLShellRegistry::First();
    // A query that comes back from the session, or one made before there is a session, reports
    // enabled and leaves the mark and name untouched.
    if (querying || !first || !first->SessionWin) {
      enabled = true;
      return;
    }
    querying = true;
    TAPLSessionWin* session = first->SessionWin;
    if (command == cmd_Quit) session->UpdateQuitMenuItemStatus();
    if (command == cmd_Preferences) session->UpdatePreferencesMenuItemStatus();
    if (command == cmd_About) session->UpdateAboutMenuItemStatus();
    session->FindCommandStatus(command, enabled, usesMark, mark, name);
    querying = false;
    return;
  }
  TApplication::FindCommandStatus(command, enabled, usesMark, mark, name);
}

// --- The desktop's requests ---------------------------------------------------------

void CZOLT::HandleAppleEvent(long number, const std::vector<std::string>& documents) {
  switch (number) {
    case ae_OpenDocuments:
    case ae_PrintDocuments: OpenOrPrintDocList(documents, number); break;
    case ae_Quit: {
      // As a typed Command-Q, under the same event masks.
      EventRecord e;
      e.what = keyDown;
      // The low byte is the character q (0x71), with the key code 0x0C above it.
      e.message = 0x0C71;
      e.when = TickCount();
      e.modifiers = cmdKey;
      e.character = U'q';
      DispatchEvent(e);
      break;
    }
    case ae_Preferences:
      if (LCommander* target = LCommander::GetTarget()) {
        SetUpdateCommandStatus(true);
        int32_t zero = 0;
        target->ProcessCommand(cmd_Preferences, &zero);
      }
      break;
    default: break;
  }
}

void CZOLT::OpenOrPrintDocList(const std::vector<std::string>& documents, long number) {
  for (const std::string& d : documents)
    if (std::find(gFSSpecList.begin(), gFSSpecList.end(), d) == gFSSpecList.end()) gFSSpecList.push_back(d);
  gPrintAction = number != ae_OpenDocuments;
  if (documents.empty()) return;
  if (is_packaged_ws) {
    if (APLTask* first = APLTask::sFirstTask; first && first->system_object)
      first->system_object->CheckUserEvent(26, 0, 0, 0, 0);
    return;
  }
  // All the documents are listed in gFSSpecList, but only the last one is opened or printed.
  if (number == ae_OpenDocuments)
    OpenDocument(documents.back());
  else
    PrintDocument(documents.back());
}

void CZOLT::OpenDocument(const std::string& path) {
  if (path.empty()) return;
  // Until an initial workspace is named or loading is asked for, the document becomes the initial
  // workspace instead of being loaded into a session.
  if (gInitialWorkspace.empty() && !gLoadInitialWorkspace) {
    NameInitialWorkspace(path);
    return;
  }
  APLShellRegistry* first = APLShellRegistry::First();
  APLTask* task = first ? first->task : nullptr;
  if (!task || !first->SessionWin) return;
  if (prefs.safety && task->WSNotEmpty() &&
      AskUser("This will overwrite all your current workspace contents", "ZOLT Warning",
              mbOKCancel | mbIconCaution) != idOK)
    return;
  // The file joins the recent files only if the load command reports success.
  if (first->SessionWin->FakeSyscmd("load 99 ", path, ".aws")) first->SessionWin->AddRecentFile(path);
}

}  // namespace zolt
