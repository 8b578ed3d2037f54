// TMainMenu: its own menu bar, titles added, removed, hidden and shown, radio
// groups across the bar, commands and their states, and unique menu ids.
#include "forms/main_menu.h"

#include <algorithm>
#include <vector>

#include "forms/application.h"
#include "forms/form.h"
#include "forms/menu_item.h"
#include "platform/application.h"
#include "platform/menus.h"

namespace zolt {

// Each counter holds the id handed out last, not the next free one. The search starts one above
// it, so the first title gets 257 and the first submenu 171 when no live menu has those ids.
int16_t TMainMenu::sMenuID = 256;
int16_t TMainMenu::sSubMenuID = 170;

namespace {

constexpr int16_t kFormMenuBar = 130;

}  // namespace

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner) {
  // Reading the bar leaves the framework's current bar as it is.
  mMenuBar = std::make_unique<LMenuBar>(kFormMenuBar);
}

// The titles go first, because RemoveMenu still needs mMenuBar. Each call moves mFirstTitle on to
// the next title, which ends the loop.
TMainMenu::~TMainMenu() {
  while (mFirstTitle) RemoveMenu(mFirstTitle);
  if (TForm* form = GetOwningForm(); form && form->GetProperty_Menu() == this) form->SetProperty_Menu(nullptr);
  // This has to be worked out before the reset, while the bar's address can still be compared with
  // the current one.
  bool current = LMenuBar::GetCurrentMenuBar() == mMenuBar.get() ||
                 (Application && Application->GetCurrentMenuBarHandle() == mMenuBar.get());
  mMenuBar.reset();
  if (current && Application) Application->SetMenuBar(nullptr);
}

void TMainMenu::changed() {
  if (LMenuBar::GetCurrentMenuBar() == mMenuBar.get())
    InvalMenuBar();
  else if (TForm* form = GetOwningForm(); form && form->GetProperty_Menu() == this)
    // The bar of a form that is not the active one, which shows it all the
    // same.
    form->MenuBarChanged();
}

// Item indexes are 1-based and count hidden titles too, so an index is a place in the list of
// titles and not a position on the visible bar.
void TMainMenu::renumber() {
  int16_t n = 0;
  for (TMenuItem* t = mFirstTitle; t != nullptr; t = t->GetNextSibling()) t->SetItemIndex(++n);
}

void TMainMenu::AddMenu(TMenuItem* item) {
  if (item == nullptr) return;
  // An item that already has a menu is taken off its old bar and given a fresh menu and id, so
  // adding a title twice moves it to the end. RemoveMenu must come before DeleteLMenuObject, since
  // it finds the menu to take out through the item.
  if (item->GetLMenuObject()) {
    if (TMainMenu* bar = item->GetMenuBar()) bar->RemoveMenu(item);
    item->DeleteLMenuObject();
  }
  const AnsiString& caption = item->GetProperty_Caption();
  std::string title = MenuText(caption.IsEmpty() ? std::string_view("Menu") : caption.view());
  auto* menu = new LMenu(AllocateUniqueMenuID(false), title);
  item->SetLMenuObject(menu);
  item->SetMenuBar(this);
  // A before-id of 0 puts the menu at the end of the bar, matching the item's place at the end of
  // the titles.
  mMenuBar->InstallMenu(menu, 0);
  item->SetNextSibling(nullptr);
  if (!mFirstTitle) {
    mFirstTitle = item;
  } else {
    TMenuItem* last = mFirstTitle;
    while (last->GetNextSibling()) last = last->GetNextSibling();
    last->SetNextSibling(item);
  }
  renumber();
  changed();
}

void TMainMenu::RemoveMenu(TMenuItem* item) {
  if (item == nullptr) return;
  if (LMenu* menu = item->GetLMenuObject()) mMenuBar->RemoveMenu(menu);
  if (mFirstTitle == item) {
    mFirstTitle = item->GetNextSibling();
  } else {
    // The list is singly linked, so the title in front of item has to be found and made to skip
    // it. Item's own link is cleared only afterwards, because it supplies the new successor.
    for (TMenuItem* t = mFirstTitle; t != nullptr; t = t->GetNextSibling()) {
      if (t->GetNextSibling() == item) {
        t->SetNextSibling(item->GetNextSibling());
        break;
      }
    }
  }
  item->SetNextSibling(nullptr);
  renumber();
  // The back pointer is cleared only when it names this bar, so an item that belongs to another
  // bar keeps its owner.
  if (item->GetMenuBar() == this) item->SetMenuBar(nullptr);
  changed();
}

// Only the framework's bar changes. The item stays linked with its menu and index, which is how
// ShowMenu later finds its place.
void TMainMenu::HideMenu(TMenuItem* item) {
  if (item == nullptr || !item->GetLMenuObject()) return;
  mMenuBar->RemoveMenu(item->GetLMenuObject());
  changed();
}

void TMainMenu::ShowMenu(TMenuItem* item) {
  if (item == nullptr || !item->GetLMenuObject()) return;
  // Hidden titles are passed over because their menus are not in the bar to insert before. With
  // File, Edit and View, a hidden Edit returns before View's id; if View is hidden as well, before
  // stays 0 and Edit goes to the end.
  int16_t before = 0;
  for (TMenuItem* t = item->GetNextSibling(); t != nullptr; t = t->GetNextSibling()) {
    if (t->GetProperty_MenuItemVisible() && t->GetLMenuObject()) {
      before = t->GetLMenuObject()->GetMenuID();
      break;
    }
  }
  mMenuBar->InstallMenu(item->GetLMenuObject(), before);
  changed();
}

void TMainMenu::MoveMenu(TMenuItem* item, int index) {
  if (item == nullptr || item->GetMenuBar() != this) return;
  std::vector<TMenuItem*> titles;
  for (TMenuItem* t = mFirstTitle; t != nullptr; t = t->GetNextSibling())
    if (t != item) titles.push_back(t);
  // The index counts places among the other titles, with item already taken out. For A, B, C,
  // moving A to 1 gives B, A, C; an index of 9 is lowered to 2 and gives B, C, A.
  const std::size_t at = std::size_t(std::clamp(index, 0, int(titles.size())));
  titles.insert(titles.begin() + long(at), item);
  mFirstTitle = titles.front();
  for (std::size_t i = 0; i < titles.size(); ++i)
    titles[i]->SetNextSibling(i + 1 < titles.size() ? titles[i + 1] : nullptr);
  renumber();
  // Shown menus go to the end of the bar one after another, in the new order.
  for (TMenuItem* t : titles)
    if (t->GetProperty_MenuItemVisible() && t->GetLMenuObject()) mMenuBar->InstallMenu(t->GetLMenuObject(), 0);
  changed();
}

TMenuItem* TMainMenu::FindNextMenuItem(TMenuItem* item) {
  if (item == nullptr) return nullptr;
  if (item->GetFirstChild()) return item->GetFirstChild();
  // The climb starts at item itself and goes up until some level has a next sibling. If File holds
  // only Recent, and Recent only A, then after A neither A nor Recent has one but File does, so
  // the walk goes on to Edit.
  for (TMenuItem* i = item; i != nullptr; i = i->GetParentItem())
    if (i->GetNextSibling()) return i->GetNextSibling();
  return nullptr;
}

void TMainMenu::TurnRadioOn(TMenuItem* item) {
  if (item == nullptr) return;
  // The walk covers the whole bar, so a group may span several menus. A radio item is itself
  // cleared here, which is why it is checked only after the loop.
  for (TMenuItem* i = mFirstTitle; i != nullptr; i = FindNextMenuItem(i))
    if (i->RadioItem && i->GroupIndex == item->GroupIndex) i->SetCheckedValue(false);
  item->SetCheckedValue(true);
}

TMenuItem* TMainMenu::FindMenuItemFromCommand(CommandT command) {
  for (TMenuItem* i = mFirstTitle; i != nullptr; i = FindNextMenuItem(i))
    if (i->GetCommand() == command) return i;
  return nullptr;
}

bool TMainMenu::ObeyCommand(CommandT command, void*) {
  TMenuItem* item = FindMenuItemFromCommand(command);
  if (item == nullptr) return false;
  if (item->RadioItem && item->GroupIndex != 0) item->Checked = true;
  if (item->OnClick) item->OnClick(item);
  // The command counts as handled once an item has it, even when that item has no OnClick.
  return true;
}

void TMainMenu::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                  std::string* name) {
  if (TMenuItem* item = FindMenuItemFromCommand(command)) item->GetCommandStatus(enabled, usesMark, mark, name);
}

int16_t TMainMenu::AllocateUniqueMenuID(bool subMenu) {
  int16_t& counter = subMenu ? sSubMenuID : sMenuID;
  // The search runs in int, so stepping past the top of a range cannot overflow 16 bits: 235
  // becomes 236 and wraps to 1, and 32766 becomes 32767 and wraps to 128. The counter must stay
  // inside its range, since coming back to start is what ends the search when every id is taken.
  const int start = counter;
  int c = start;
  do {
    ++c;
    if (subMenu) {
      if (c > 235) c = 1;
    } else if (int16_t(c) < 128 || c > 32766) {
      c = 128;
    }
  } while (c != start && GetMenuHandle(int16_t(c)) != nullptr);
  counter = int16_t(c);
  return counter;
}

}  // namespace zolt
