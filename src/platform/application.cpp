// The application and its event dispatch.
#include "platform/application.h"

#include <cstdio>

#include "platform/host.h"
#include "platform/periodical.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

// Runs the event loop at the top of the commander chain. Each pass hands one event from the host
// to a window or to the target commander, or spends the quiet on the cursor, menus marked for
// update and idlers; repeaters follow either way. A command chosen by menu or key is looked up in
// a bar whose item states have just been refreshed from the commanders it may go to. The bar of a
// window that is not the active one is read on loan: made current, used and put back, while
// mBorrowing holds off publishing.
LApplication* LApplication::sApplication = nullptr;

LApplication::LApplication() : LCommander(nullptr) {
  sApplication = this;
  SetDefaultCommander(this);
}

LApplication::~LApplication() {
  // An application constructed later has taken the pointer over, so it is cleared only while it
  // still names this one.
  if (sApplication == this) sApplication = nullptr;
  // mMenuBar is destroyed after this body, and the current bar is a plain pointer that would then
  // be left dangling.
  if (LMenuBar::GetCurrentMenuBar() == mMenuBar.get()) LMenuBar::SetCurrentMenuBar(nullptr);
  if (Host* host = CurrentHost()) {
    host->menu_opening = nullptr;
    host->SetMenuBar({});
  }
}

void LApplication::MakeMenuBar() {
  if (ResourceStore::GetText(ResKind::kMenuBar, 128)) SetMenuBarObject(std::make_unique<LMenuBar>(128));
}

void LApplication::SetMenuBarObject(std::unique_ptr<LMenuBar> bar) {
  mMenuBar = std::move(bar);
  LMenuBar::SetCurrentMenuBar(mMenuBar.get());
}

void LApplication::Run() {
  MakeMenuBar();
  Initialize();
  // Initialize may already have chosen a target; the application takes the keys only when it has
  // not.
  if (!GetTarget()) ForceTargetSwitch(this);
  UpdateMenus();
  mState = programState_ProcessingEvents;
  while (mState == programState_ProcessingEvents) {
    // The try stands inside the loop, so an exception costs only the pass that raised it, with the
    // repeaters' turn in that pass, and the next event is still taken.
    try {
      ProcessNextEvent();
    } catch (const LException& e) {
      std::fprintf(stderr, "zolt: event not completed (error %d)\n", e.GetErrorCode());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zolt: event not completed (%s)\n", e.what());
    }
  }
}

void LApplication::ProcessNextEvent() {
  Host* host = CurrentHost();
  if (!host) {
    // Without a host there is nothing to wait on, and Run would spin; quitting ends its loop.
    mState = programState_Quitting;
    return;
  }
  EventRecord e;
  if (host->WaitNextEvent(e, mSleepTime)) {
    DispatchEvent(e);
  } else {
    UseIdleTime(e);
  }
  LPeriodical::DevoteTimeToRepeaters(e);
}

bool LApplication::ProcessModalEvent(uint32_t& quietSince) {
  Host* host = CurrentHost();
  if (!host) return false;
  EventRecord e;
  if (host->WaitNextEvent(e, mSleepTime)) {
    quietSince = host->TickCount();
    DispatchEvent(e);
  } else {
    mSleepTime = kModalSleepTicks;
    UseIdleTime(e);
  }
  LPeriodical::DevoteTimeToRepeaters(e);
  // Idle passes leave `quietSince` alone, so only events restart the count. With an unattended
  // host and the last event at tick 1000, the result is still true at tick 4599 and false at 4600.
  return host->Attended() || host->TickCount() - quietSince < kUnansweredTicks;
}

bool LApplication::EventAvail() const {
  Host* host = CurrentHost();
  return host && host->EventAvail();
}

namespace {

// The user's choices: a window brought forward while one is handled takes
// the keyboard at once. A click, a menu item, a menu's key (with Ctrl); not
// typing, whose Return may run work that opens windows of its own.
bool from_user(const EventRecord& e) {
  return e.what == mouseDown || e.what == menuSelectEvt ||
         ((e.what == keyDown || e.what == autoKey) && (e.modifiers & cmdKey));
}

// Brackets the handling of one event, so that EndUserEvent is called even when a handler throws
// out to Run. With a null host, as for events that are not the user's choice, neither call is
// made.
struct UserEvent {
  Host* host;
  explicit UserEvent(Host* h) : host(h) {
    if (host) host->BeginUserEvent();
  }
  ~UserEvent() {
    if (host) host->EndUserEvent();
  }
};

}  // namespace

void LApplication::DispatchEvent(const EventRecord& e) {
  UserEvent user(from_user(e) ? CurrentHost() : nullptr);
  switch (e.what) {
    case mouseDown: EventMouseDown(e); break;
    case mouseUp: EventMouseUp(e); break;
    case keyDown: EventKeyDown(e); break;
    case autoKey: EventAutoKey(e); break;
    case keyUp: EventKeyUp(e); break;
    case updateEvt: EventUpdate(e); break;
    case activateEvt: EventActivate(e); break;
    case osEvt: EventOS(e); break;
    case windowCloseEvt:
    case windowBoundsEvt:
    case windowZoomEvt: EventWindowRequest(e); break;
    case menuSelectEvt: ClickMenuBar(e); break;
    case mouseWheelEvt: EventWheel(e); break;
    default: break;
  }
}

LWindow* LApplication::WindowOf(const EventRecord& e) {
  // The window named by the event wins; the position is looked up only when the event names none.
  if (e.window) return LWindow::FetchWindowObject(e.window);
  Host* host = CurrentHost();
  return host ? LWindow::FetchWindowObject(host->FindWindow(e.where)) : nullptr;
}

LWindow* LApplication::FrontWindow() {
  Host* host = CurrentHost();
  if (!host) return nullptr;
  // The host's list is taken as running from front to back. Host windows without an LWindow are
  // passed over.
  for (HostWindow* hw : host->Windows()) {
    LWindow* w = LWindow::FetchWindowObject(hw);
    if (w && !w->IsFloating()) return w;
  }
  return nullptr;
}

void LApplication::EventMouseDown(const EventRecord& e) {
  LWindow* w = WindowOf(e);
  if (!w) return;
  LWindow* front = FrontWindow();
  // A modal window in front answers clicks in the windows behind it with a beep. Floating windows
  // stay usable, and a click in the modal window itself passes because it is `front`.
  if (front && front != w && front->IsModal() && !w->IsFloating()) {
    if (Host* host = CurrentHost()) host->SysBeep();
    return;
  }
  if (!w->IsEnabled()) {
    if (Host* host = CurrentHost()) host->SysBeep();
    return;
  }
  w->HandleClick(e, inContent);
}

void LApplication::EventMouseUp(const EventRecord& e) {
  LWindow* w = WindowOf(e);
  // A button released outside the windows still reaches the front one.
  if (!w) w = FrontWindow();
  if (w) w->EventMouseUp(e);
}

LWindow* LApplication::TypedInto(const EventRecord& e) {
  Host* host = CurrentHost();
  return host && host->follows_typing() && e.window ? LWindow::FetchWindowObject(e.window) : nullptr;
}

// A window without latent sub-commanders is its own target. `w` must not be null, since it is
// followed at once.
LCommander* WindowKeysTarget(LWindow* w) {
  LCommander* c = w;
  while (c->GetLatentSub()) c = c->GetLatentSub();
  return c;
}

LCommander* LApplication::KeyTarget(const EventRecord& e) {
  // A key typed into a window that is no longer the active one (another
  // came forward before the key was handled) is that window's: it goes to
  // the commander that has the window's keys.
  if (LWindow* w = TypedInto(e); w && !w->IsActive()) return WindowKeysTarget(w);
  return GetTarget();
}

namespace {

// Whether a window shows a menu bar of its own.
bool has_own_bar(LWindow* w) { return w && w->GetMacWindow() && w->GetMacWindow()->ShowsMenuBar(); }

}  // namespace

// The bar is given back before the caller runs the command, so the command itself finds the active
// window's bar current. `target` is set even when the result is cmd_Nothing. Callers check
// mBorrowing first, because a second loan would overwrite the saved bar.
CommandT LApplication::command_of_window(LWindow* w, const EventRecord& e, bool key, int32_t& choice,
                                         LCommander*& target) {
  target = WindowKeysTarget(w);
  BorrowMenuBar(w);
  CommandT command = cmd_Nothing;
  if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
    update_states(*bar, target);
    command = key ? bar->FindKeyCommand(e, choice) : bar->MenuCommandSelection(e, choice);
  }
  ReturnMenuBar();
  return command;
}

void LApplication::EventKeyDown(const EventRecord& e) {
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  if ((e.modifiers & cmdKey) && bar) {
    int32_t choice = 0;
    CommandT command = cmd_Nothing;
    LCommander* target = KeyTarget(e) ? KeyTarget(e) : this;
    // A key typed into a window that is no longer the active one chooses
    // from that window's menus.
    if (LWindow* typed = TypedInto(e); typed && !typed->IsActive() && has_own_bar(typed) && !mBorrowing) {
      command = command_of_window(typed, e, true, choice, target);
    } else {
      UpdateMenus();
      command = bar->FindKeyCommand(e, choice);
    }
    // A command key that matches no menu entry falls through and is handled as an ordinary key
    // press.
    if (command != cmd_Nothing) {
      bool enabled = false, usesMark = false;
      uint16_t mark = 0;
      // The target is asked for the command's status directly before it runs. A disabled command
      // still uses up the key: nothing runs, and the key is not typed either.
      target->ProcessCommandStatus(command, enabled, usesMark, mark, nullptr);
      if (enabled) target->ProcessCommand(command, &choice);
      SetUpdateCommandStatus(true);
      return;
    }
  }
  if (LCommander* target = KeyTarget(e)) target->ProcessKeyPress(e);
}

void LApplication::EventAutoKey(const EventRecord& e) {
  if (LCommander* target = KeyTarget(e)) target->ProcessKeyPress(e);
}

void LApplication::EventKeyUp(const EventRecord&) {}

void LApplication::EventUpdate(const EventRecord& e) {
  if (LWindow* w = LWindow::FetchWindowObject(e.window)) {
    w->UpdatePort();
  } else if (e.window) {
    // A host window without an LWindow has nobody to draw it; the empty pair still answers its
    // update.
    e.window->BeginUpdate();
    e.window->EndUpdate();
  }
}

void LApplication::EventActivate(const EventRecord& e) {
  LWindow* w = LWindow::FetchWindowObject(e.window);
  if (!w) return;
  if (e.modifiers & activeFlag) {
    w->Activate();
  } else {
    w->Deactivate();
  }
  // The menus are only marked here, so the deactivation and activation of one window switch can
  // share a single UpdateMenus at the next idle time.
  SetUpdateCommandStatus(true);
}

void LApplication::EventOS(const EventRecord& e) {
  // The top byte tells the kind: a message of 0x01000001 gives 1. The flags are tested on the
  // message itself.
  uint32_t kind = e.message >> 24;
  if (kind == mouseMovedMessage) {
    AdjustCursor(e);
  } else if (kind == suspendResumeMessage) {
    if (e.message & resumeFlag) {
      EventResume(e);
    } else {
      EventSuspend(e);
    }
  }
}

void LApplication::EventWindowRequest(const EventRecord& e) {
  LWindow* w = LWindow::FetchWindowObject(e.window);
  if (!w) return;
  switch (e.what) {
    // Close and zoom requests take the same path as a click in that part of the window.
    case windowCloseEvt: w->HandleClick(e, inGoAway); break;
    case windowZoomEvt: w->HandleClick(e, inZoomIn); break;
    case windowBoundsEvt: w->BoundsChanged(e.bounds); break;
    default: break;
  }
}

void LApplication::EventWheel(const EventRecord& e) {
  LWindow* w = WindowOf(e);
  if (!w || !w->IsEnabled()) return;
  LWindow* front = FrontWindow();
  // The same rule as for clicks, but without the beep.
  if (front && front != w && front->IsModal() && !w->IsFloating()) return;
  EventRecord turned = e;
  // Steps that already run sideways are left alone, as turning would overwrite wheelH with wheelV.
  if ((e.modifiers & shiftKey) && e.wheelH == 0) {
    turned.wheelH = e.wheelV;
    turned.wheelV = 0;
  }
  w->HandleWheel(turned);
}

void LApplication::UseIdleTime(const EventRecord& e) {
  AdjustCursor(e);
  if (GetUpdateCommandStatus()) {
    UpdateMenus();
    // Cleared after the update, so a request raised by the update itself does not bring another on
    // the next idle pass.
    SetUpdateCommandStatus(false);
  }
  LPeriodical::DevoteTimeToIdlers(e);
}

void LApplication::AdjustCursor(const EventRecord& e) {
  Host* host = CurrentHost();
  if (!host) return;
  LWindow* w = LWindow::FetchWindowObject(host->FindWindow(e.where));
  if (!w || !w->IsActive()) {
    // Over an inactive window the cursor stays as it is; only outside the windows does it go back
    // to the arrow.
    if (!w) host->SetCursor(kCursorArrow);
    return;
  }
  // A copy, because the conversion changes the point in place and `e` must keep its global
  // position.
  Point port = e.where;
  w->GlobalToPortPoint(port);
  w->AdjustMouse(port, e, nullptr);
}

void LApplication::update_states(LMenuBar& bar, LCommander* target) {
  for (auto* list : {&bar.Menus(), &bar.SubMenus()}) {
    for (auto& menu : *list) {
      for (int16_t i = 1; i <= menu->CountItems(); ++i) {
        MenuItem& item = menu->Item(i);
        // A line made as one has no command; an entry whose text is "-"
        // shows as a line but keeps its command, and takes a new text (an
        // entry again) when its caption changes.
        if (item.separator) continue;
        // These start afresh for each item, so an entry for which no commander answers comes out
        // disabled, with its mark and text kept.
        bool enabled = false, usesMark = false;
        uint16_t mark = 0;
        std::string name;
        target->ProcessCommandStatus(menu->CommandFromIndex(i), enabled, usesMark, mark, &name);
        // An entry that opens a submenu takes a new text only: its mark names
        // the submenu, and it stays as enabled as its menu made it.
        if (item.submenu != 0) {
          if (!name.empty()) item.text = name;
          continue;
        }
        item.enabled = enabled;
        if (usesMark) item.mark = mark;
        if (!name.empty()) item.text = name;
      }
    }
  }
}

void LApplication::UpdateMenus() {
  // The bars of the other windows first: they borrow menus the current bar
  // may share, whose states are then made the current bar's again.
  publish_stale_menu_bars();
  // Without a target the application itself is asked, so its own commands keep their states.
  if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) update_states(*bar, GetTarget() ? GetTarget() : this);
  PublishMenuBar();
}

namespace {

std::vector<HostMenu> host_menus(LMenuBar* bar) {
  std::vector<HostMenu> shown;
  if (!bar) return shown;
  // Submenus follow the bar's own menus in the same list; the flag passed to HostMenuOf tells the
  // two apart.
  for (auto* list : {&bar->Menus(), &bar->SubMenus()})
    for (LMenu* menu : *list) shown.push_back(HostMenuOf(*menu, list == &bar->Menus()));
  return shown;
}

}  // namespace

LWindow* LApplication::MenuBarWindow() {
  // The climb starts at the target itself and stops at the first window met, so the nearest
  // enclosing window counts.
  for (LCommander* c = GetTarget(); c; c = c->GetSuperCommander())
    if (auto* w = dynamic_cast<LWindow*>(c)) return w;
  return nullptr;
}

void LApplication::PublishMenuBar() {
  Host* host = CurrentHost();
  // During a loan the current bar is another window's, and publishing it would show that window's
  // menus in the active window and the host.
  if (!host || mBorrowing) return;
  // Installed once, at the first publishing. It looks the application up when called instead of
  // holding on to this one, so it does nothing when there is none.
  if (!host->menu_opening) host->menu_opening = [](HostWindow* w) {
    if (LApplication* app = GetApplication()) app->MenuOpening(w);
  };
  std::vector<HostMenu> shown = host_menus(LMenuBar::GetCurrentMenuBar());
  if (LWindow* w = MenuBarWindow(); w && w->GetMacWindow()) {
    w->SetMenuBarStale(false);
    HostWindow* hw = w->GetMacWindow();
    // The bar is sent only when it differs from the one shown. The window gets a copy, since the
    // same list is compared with the host's bar below and may be moved into it.
    if (hw->ShowsMenuBar() && !(shown == hw->menu_bar())) hw->SetMenuBar(shown);
  }
  if (!(shown == host->menu_bar())) host->SetMenuBar(std::move(shown));
}

// Saves the current bar and the update flag in one set of fields, so loans cannot be nested and
// each needs its ReturnMenuBar before the next.
void LApplication::BorrowMenuBar(LWindow* w) {
  mBorrowing = true;
  mBorrowedFrom = LMenuBar::GetCurrentMenuBar();
  mBorrowedUpdate = GetUpdateCommandStatus();
  w->InstallMenuBar();
}

void LApplication::ReturnMenuBar() {
  LMenuBar::SetCurrentMenuBar(mBorrowedFrom);
  // A request for a menu update raised during the loan is dropped here, and one that was pending
  // before it is kept.
  SetUpdateCommandStatus(mBorrowedUpdate);
  mBorrowing = false;
}

void LApplication::PublishMenuBarOf(LWindow* w) {
  if (!has_own_bar(w) || mBorrowing) return;
  // This window's bar is the current one, so no loan is needed. UpdateMenus does not lead back
  // here for the same window, because publish_stale_menu_bars passes over it.
  if (w == MenuBarWindow()) {
    UpdateMenus();
    return;
  }
  BorrowMenuBar(w);
  std::vector<HostMenu> shown;
  if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
    update_states(*bar, WindowKeysTarget(w));
    shown = host_menus(bar);
  }
  ReturnMenuBar();
  w->SetMenuBarStale(false);
  HostWindow* hw = w->GetMacWindow();
  if (!(shown == hw->menu_bar())) hw->SetMenuBar(std::move(shown));
}

void LApplication::publish_stale_menu_bars() {
  Host* host = CurrentHost();
  if (!host || mBorrowing) return;
  // The current window is left out, as UpdateMenus publishes its bar afterwards anyway.
  LWindow* current = MenuBarWindow();
  for (HostWindow* hw : host->Windows()) {
    LWindow* w = LWindow::FetchWindowObject(hw);
    if (w && w != current && w->MenuBarStale() && hw->ShowsMenuBar()) PublishMenuBarOf(w);
  }
}

void LApplication::MenuOpening(HostWindow* hw) {
  LWindow* w = LWindow::FetchWindowObject(hw);
  if (w && w != MenuBarWindow() && has_own_bar(w))
    PublishMenuBarOf(w);
  else
    UpdateMenus();
}

void LApplication::ClickMenuBar(const EventRecord& e) {
  // A choice in the bar of a window that is not the active one: that
  // window's menus and commanders.
  if (LWindow* w = e.window ? LWindow::FetchWindowObject(e.window) : nullptr;
      w && w != MenuBarWindow() && has_own_bar(w) && !mBorrowing) {
    int32_t choice = 0;
    LCommander* target = nullptr;
    const CommandT command = command_of_window(w, e, false, choice, target);
    if (command == cmd_Nothing) return;
    // Raised before the command runs, so the menus are refreshed later even if the command throws,
    // and a loop run by the command already sees the request at its idle time.
    SetUpdateCommandStatus(true);
    target->ProcessCommand(command, &choice);
    return;
  }
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  if (!bar) return;
  // Item states may be out of date until the next idle time, so they are refreshed before the
  // choice is looked up.
  UpdateMenus();
  int32_t choice = 0;
  CommandT command = bar->MenuCommandSelection(e, choice);
  if (command == cmd_Nothing) return;
  LCommander* target = GetTarget() ? GetTarget() : this;
  SetUpdateCommandStatus(true);
  target->ProcessCommand(command, &choice);
}

void LApplication::SelectMenuItem(int16_t menuID, int16_t item) {
  EventRecord e;
  e.what = menuSelectEvt;
  e.when = TickCount();
  // The menu's number goes in the upper half and the item's in the lower: menu 129, item 3 gives
  // 0x00810003. The casts to uint16_t keep the sign bits of a negative number out of the other
  // half.
  e.message = uint32_t(uint16_t(menuID)) << 16 | uint16_t(item);
  ClickMenuBar(e);
}

void InvalMenuBar() { LCommander::SetUpdateCommandStatus(true); }

void DrawMenuBar() {
  if (LApplication* app = LApplication::GetApplication()) app->PublishMenuBar();
}

bool LApplication::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_Quit: DoQuit(); return true;
    default: return LCommander::ObeyCommand(command, param);
  }
}

void LApplication::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                     std::string* name) {
  if (command == cmd_Quit) {
    enabled = true;
    return;
  }
  LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
}

// Only the state changes. Run tests it between passes, so the event in hand is finished and the
// repeaters get their turn before the loop ends.
void LApplication::DoQuit(int32_t) { mState = programState_Quitting; }

}  // namespace zolt
