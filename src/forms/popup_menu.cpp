// TPopupMenu: construction, the entries' update, and showing and performing.
#include "forms/popup_menu.h"

#include "platform/application.h"
#include "platform/host.h"
#include "platform/reanimator.h"

namespace zolt {

namespace {

SPaneInfo popup_pane() {
  SPaneInfo p;
  p.width = 20;
  p.height = 20;
  p.visible = false;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner, int16_t menuID)
    : LPopupButton(popup_pane(), SControlInfo{}, {}), LMenu(menuID, ""), TMenuItem(owner, 0) {
  if (ResourceStore::GetText(ResKind::kMenu, menuID)) {
    std::unique_ptr<LMenu> read = LMenu::FromResource(menuID);
    TakeContents(*read);
  }
  ReadCommandNumbers();
  SetLMenuObject(static_cast<LMenu*>(this));
  SetMenuNotOwned();
}

TPopupMenu::~TPopupMenu() {
  // The menu is this object's own part.
  SetLMenuObject(nullptr);
}

namespace {

constexpr int kMaxDepth = 8;

// The entries of a menu brought up to date from the item's children, and
// those of their submenus in turn; an entry that opens a submenu keeps it
// (its mark names the submenu).
void update_entries(TMenuItem& head, LMenu& menu, int depth) {
  for (TMenuItem* c = head.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    bool enabled = false, usesMark = false;
    uint16_t mark = 0;
    std::string name;
    c->GetCommandStatus(enabled, usesMark, mark, &name);
    auto position = int16_t(c->GetProperty_MenuIndex() + 1);
    if (enabled) {
      menu.EnableItem(position);
      menu.SetHasEnabledItem(true);
    } else {
      menu.DisableItem(position);
    }
    LMenu* submenu = c->GetLMenuObject();
    if (usesMark && !submenu) menu.SetItemMark(position, mark);
    if (!name.empty()) menu.SetMenuItemText(position, name);
    if (submenu && depth < kMaxDepth) update_entries(*c, *submenu, depth + 1);
  }
}

// The item below `head` whose own menu has the id.
TMenuItem* menu_head(TMenuItem& head, int16_t id, int depth) {
  if (depth >= kMaxDepth) return nullptr;
  for (TMenuItem* c = head.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (LMenu* m = c->GetLMenuObject(); m && m->GetMenuID() == id) return c;
    if (TMenuItem* found = menu_head(*c, id, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

void TPopupMenu::UpdateMenuItems() {
  if (GetFirstChild()) {
    update_entries(*this, *this, 0);
    return;
  }
  CommandT command = 0;
  for (int16_t i = 0; FindNextCommand(i, command);) {
    if (command == cmd_UseMenuItem) {
      if (Item(i).enabled) SetHasEnabledItem(true);
      continue;
    }
    bool enabled = false, usesMark = false;
    uint16_t mark = 0;
    std::string name;
    if (LCommander* target = LCommander::GetTarget())
      target->ProcessCommandStatus(command, enabled, usesMark, mark, &name);
    if (enabled) {
      EnableItem(i);
      SetHasEnabledItem(true);
    } else {
      DisableItem(i);
    }
    if (usesMark) SetItemMark(i, mark);
    if (!name.empty()) SetMenuItemText(i, name);
  }
}

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(static_cast<TMenuItem*>(this));
  UpdateMenuItems();
  // The click that follows carries the mouse and the keys of now.
  EventRecord click;
  click.what = mouseDown;
  click.when = TickCount();
  Host* host = CurrentHost();
  click.where = host ? host->GetMouse() : Point{};
  click.modifiers = GetCurrentKeyModifiers();
  if (LApplication* app = LApplication::GetApplication()) app->UpdateMenus();
  ++sShown;
  int32_t result = PopUpMenuSelect(*this, int16_t(y), int16_t(x), 0);
  const auto id = int16_t(uint32_t(result) >> 16), chosen = int16_t(result & 0xFFFF);
  if (chosen <= 0) return;
  const int16_t own = LMenu::GetMenuID();
  if (GetFirstChild()) {
    // The chosen entry's item: a child of this menu or of a submenu's item,
    // found by its number.
    TMenuItem* head = id == own ? this : menu_head(*this, id, 0);
    if (!head) return;
    for (TMenuItem* c = head->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
      if (c->GetProperty_MenuIndex() + 1 == chosen && c->Enabled) {
        c->EvtClick(click);
        return;
      }
    }
    return;
  }
  LMenu* in = id == own ? static_cast<LMenu*>(this) : GetMenuHandle(id);
  if (!in || chosen > in->CountItems() || !in->Item(chosen).enabled) return;
  CommandT command = in->Item(chosen).command;
  LCommander* target = LCommander::GetTarget();
  if (command == cmd_Nothing || !target) return;
  LCommander::SetUpdateCommandStatus(true);
  target->ProcessCommand(command, nullptr);
}

}  // namespace zolt
