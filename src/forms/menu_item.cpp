// TMenuItem: binding to menu entries, captions, menu updates, checking,
// hiding and showing, adding children (and submenus), detaching.
#include "forms/menu_item.h"

#include <algorithm>
#include <vector>

#include "forms/main_menu.h"
#include "platform/application.h"
#include "platform/exception.h"
#include "platform/menus.h"

namespace zolt {

// Keeps a tree of menu items in step with the framework menus that show them. The command number
// is the link: menus are asked for the entry with that command, while mMenuID and the 1-based
// mItemIndex remember where the entry belongs, even while it is hidden. Add builds the tree and
// the submenus, and RemoveFromLinkedLists takes an item out again. The checked state and an
// entry's new text wait in the item until GetCommandStatus is asked for them.
int32_t TMenuItem::sMenuCommand = 10000;

namespace {

void update_menus() {
  if (LApplication* app = LApplication::GetApplication()) app->UpdateMenus();
}

}  // namespace

// "&&&Quit" comes out as "&Quit": the first pair yields one '&' and is skipped as a whole, and the
// third is dropped. A lone '&' at the end goes too.
AnsiString RemoveAccelerators(const AnsiString& caption) {
  std::string_view in = caption.view();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '&') {
      out += in[i];
    } else if (i + 1 < in.size() && in[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return AnsiString(std::string_view(out));
}

TMenuItem::TMenuItem(TComponent* owner, long command) : TComponent(owner) {
  mCommand = command != 0 ? CommandT(command) : sMenuCommand++;
  if (LMenuBar* bar = LMenuBar::GetCurrentMenuBar()) {
    int16_t id = 0, index = 0;
    if (bar->FindMenuItem(mCommand, id, index)) {
      mMenuID = id;
      mItemIndex = index;
      if (LMenu* menu = bar->FetchMenu(id)) mCommandKey = menu->GetItemCmd(index);
    }
  }
}

// Detaching comes first, while the parent link it needs still stands; the children then lose their
// pointer to this item before it is gone.
TMenuItem::~TMenuItem() {
  RemoveFromLinkedLists();
  for (TMenuItem* c = mFirstChild; c != nullptr; c = c->mNext) c->mParent = nullptr;
  DeleteLMenuObject();
}

void TMenuItem::DeleteLMenuObject() {
  if (mOwnsMenu) delete mMenu;
  mMenu = nullptr;
  mOwnsMenu = true;
}

void TMenuItem::SetProperty_Caption(const AnsiString& caption) {
  AnsiString shown = RemoveAccelerators(caption);
  if (mMenu) mMenu->SetMenuTitle(shown.view());
  mCaptionChanged = 1;
  TComponent::SetProperty_Caption(shown);
  menus_changed();
}

void TMenuItem::GetCommandStatus(bool& outEnabled, bool& outUsesMark, uint16_t& outMark, std::string* outName) {
  outEnabled = Enabled != 0;
  if (mChecked) {
    outUsesMark = true;
    outMark = bulletMark;
    mMarkUsed = 1;
  } else {
    // Once an update has seen the item checked, it goes on reporting noMark while unchecked;
    // before that it claims no mark.
    outUsesMark = mMarkUsed != 0;
    outMark = noMark;
  }
  if (mCaptionChanged) {
    if (outName) *outName = MenuText(mCaption.view());
    mCaptionChanged = 0;
  }
}

bool TMenuItem::SetProperty_MenuItemChecked(bool b) {
  if (b == (mChecked != 0)) return b;
  if (b) {
    // Under a menu bar the flag is not written here but left to TurnRadioOn. Items with no bar
    // above them, and all unchecking, take the plain path below.
    if (TMainMenu* bar = GetParentMenuBar()) {
      bar->TurnRadioOn(this);
      update_menus();
      return true;
    }
  }
  mChecked = b;
  update_menus();
  return b;
}

// 0 is stored as 1; an unbound item, whose stored index is 0, reads back as -1.
int TMenuItem::SetProperty_MenuIndex(int i) {
  mItemIndex = int16_t(i + 1);
  return i;
}

void TMenuItem::MoveTo(int index) {
  if (mMenuBar) {
    mMenuBar->MoveMenu(this, index);
    return;
  }
  if (!mParent) return;
  std::vector<TMenuItem*> order;
  for (TMenuItem* c = mParent->mFirstChild; c != nullptr; c = c->mNext)
    if (c != this) order.push_back(c);
  // The child list runs newest first, so the menu order has to be recovered from the stored
  // indexes.
  std::stable_sort(order.begin(), order.end(),
                   [](const TMenuItem* a, const TMenuItem* b) { return a->mItemIndex < b->mItemIndex; });
  // This item is not in the list, so the size itself is a valid place: with three siblings, 99
  // becomes 3, the end.
  const std::size_t at = std::size_t(std::clamp(index, 0, int(order.size())));
  order.insert(order.begin() + long(at), this);
  for (std::size_t i = 0; i < order.size(); ++i) order[i]->mItemIndex = int16_t(i + 1);
  // The entry, with its key, mark and submenu, after the entry of the shown
  // sibling now before it.
  LMenu* menu = mParent->GetLMenuObject();
  const int16_t from = menu ? menu->IndexFromCommand(mCommand) : 0;
  // A hidden item has no entry to move; its new number alone decides where it comes back.
  if (from == 0) return;
  MenuItem entry = menu->Item(from);
  menu->RemoveItem(from);
  int16_t after = 0;
  // Hidden siblings have no entry and are passed over. With A, a hidden B and this item at place
  // 2, B yields 0 and A yields 1, so the entry goes in after 1.
  for (std::size_t i = at; i-- > 0;)
    if (int16_t e = menu->IndexFromCommand(order[i]->mCommand)) {
      after = e;
      break;
    }
  menu->InsertItem(std::move(entry), after);
  menus_changed();
}

bool TMenuItem::SetProperty_MenuItemVisible(bool b) {
  LMenuBar* bar = nullptr;
  if (TMainMenu* main = GetParentMenuBar()) bar = main->GetLMenuBarObject();
  if (!bar) bar = LMenuBar::GetCurrentMenuBar();
  if (!bar) {
    mVisible = b;
    return b;
  }
  // The entry's state in the bar in use, which may be another bar than the
  // one the flag was last set in (each window kind installs its own).
  bool shown = mVisible != 0;
  if (!mMenuBar) {
    if (mMenuID == 0) bar->FindMenuItem(mCommand, mMenuID, mItemIndex);
    LMenu* menu = bar->FetchMenu(mMenuID);
    shown = menu && menu->IndexFromCommand(mCommand) != 0;
  }
  if (b == shown) {
    mVisible = b;
    return b;
  }
  if (b) {
    if (mMenuBar) {
      mMenuBar->ShowMenu(this);
    } else {
      LMenu* menu = bar->FetchMenu(mMenuID);
      if (!menu) return false;
      // Back after the entry that stood before it.
      menu->InsertCommand(mCaption.view(), mCommand, int16_t(mItemIndex - 1));
      int16_t at = menu->IndexFromCommand(mCommand);
      if (mCommandKey != 0) menu->SetItemCmd(at, mCommandKey);
      // A submenu entry hangs its submenu again.
      if (mMenu) {
        menu->SetItemCmd(at, hMenuCmd);
        menu->SetItemMark(at, uint16_t(mMenu->GetMenuID()));
      }
    }
    mVisible = 1;
  } else {
    if (mMenuBar) {
      mMenuBar->HideMenu(this);
    } else {
      // Once removed, the entry can no longer be found by command, so its place has to be learned
      // before.
      if (mItemIndex == 0) bar->FindMenuItem(mCommand, mMenuID, mItemIndex);
      if (LMenu* menu = bar->FetchMenu(mMenuID)) {
        // The key the entry has now comes back with it.
        if (int16_t at = menu->IndexFromCommand(mCommand)) {
          char32_t key = menu->GetItemCmd(at);
          // hMenuCmd in the key's place marks a submenu entry and is no key to remember.
          if (key != hMenuCmd) mCommandKey = key;
        }
        menu->RemoveCommand(mCommand);
      }
    }
    mVisible = 0;
  }
  menus_changed();
  return b;
}

void TMenuItem::link_child(TMenuItem* child) {
  child->mNext = mFirstChild;
  mFirstChild = child;
  child->mParent = this;
}

void TMenuItem::unlink_child(TMenuItem* child) {
  if (mFirstChild == child) {
    mFirstChild = child->mNext;
  } else {
    for (TMenuItem* c = mFirstChild; c != nullptr; c = c->mNext) {
      if (c->mNext == child) {
        c->mNext = child->mNext;
        break;
      }
    }
  }
  child->mNext = nullptr;
}

void TMenuItem::Add(TMenuItem* child) {
  if (child == nullptr) return;
  // An item has one parent and one next pointer, so it must leave its old place before it is
  // linked here.
  child->RemoveFromLinkedLists();
  std::string text = MenuText(child->mCaption.IsEmpty() ? std::string_view("Menu Item") : child->mCaption.view());
  if (!mMenu) {
    // This item becomes a submenu entry of its parent's menu: in a menu bar
    // the bar keeps the submenu; in a pop-up (no bar above) the pop-up finds
    // it by its id when it opens.
    LMenu* parentMenu = mParent ? mParent->GetLMenuObject() : nullptr;
    if (!parentMenu) return;
    TMainMenu* main = GetParentMenuBar();
    if (main && !main->GetLMenuBarObject()) return;
    int16_t id = TMainMenu::AllocateUniqueMenuID(true);
    auto* submenu = new LMenu(id, text);
    mMenu = submenu;
    mOwnsMenu = true;
    if (main) main->GetLMenuBarObject()->InstallMenu(submenu, LMenuBar::hierMenu);
    int16_t at = parentMenu->IndexFromCommand(mCommand);
    if (at == 0) at = mItemIndex;
    parentMenu->SetItemCmd(at, hMenuCmd);
    parentMenu->SetItemMark(at, uint16_t(id));
  }
  int16_t position = mMenu->CountItems();
  // For a menu that counts no items, position ends at the last index FindNextCommand finds, or
  // stays 0 if it finds none.
  if (position == 0) {
    CommandT command;
    for (int16_t i = 0; mMenu->FindNextCommand(i, command);) position = i;
  }
  mMenu->InsertCommand(text, child->mCommand, position);
  child->mItemIndex = int16_t(position + 1);
  link_child(child);
  child->mMenuID = mMenu->GetMenuID();
  menus_changed();
}

// Index 0 and menu id 0 mean not bound yet; SetProperty_MenuItemVisible can look both up by
// command. The command, the tree links and the item's own menu are kept.
void TMenuItem::InitMenuItem() {
  mItemIndex = 0;
  mVisible = 1;
  mChecked = 0;
  Enabled = 1;
  mMarkUsed = 0;
  mCaptionChanged = 0;
  mMenuID = 0;
}

void TMenuItem::InitMenuItem(int menuID, int index) {
  InitMenuItem();
  mItemIndex = int16_t(index);
  mMenuID = int16_t(menuID);
}

char32_t TMenuItem::GetItemCmd() {
  LMenu* menu = mParent ? mParent->GetLMenuObject() : nullptr;
  return menu ? menu->GetItemCmd(mItemIndex) : 0;
}

// Writes the live entry only, not mCommandKey; hiding the item reads the key back from the entry.
void TMenuItem::SetItemCmd(char32_t c) {
  if (LMenu* menu = mParent ? mParent->GetLMenuObject() : nullptr) {
    menu->SetItemCmd(mItemIndex, c);
    menus_changed();
  }
}

TMainMenu* TMenuItem::GetParentMenuBar() {
  // The item itself is tried first, so a title finds its own bar; null means a pop-up or a
  // detached tree.
  for (TMenuItem* i = this; i != nullptr; i = i->mParent)
    if (i->mMenuBar) return i->mMenuBar;
  return nullptr;
}

void TMenuItem::RemoveFromLinkedLists() {
  if (mMenuBar) {
    mMenuBar->RemoveMenu(this);
    return;
  }
  if (!mParent) return;
  TMenuItem* parent = mParent;
  parent->unlink_child(this);
  if (LMenu* menu = parent->GetLMenuObject()) menu->RemoveCommand(mCommand);
  mParent = nullptr;
  menus_changed();
}

// The bar this item stands in has changed: shown anew in its form's window
// (a pop-up's items at the next menu update).
void TMenuItem::menus_changed() {
  const TMenuItem* title = this;
  while (title->GetParentItem()) title = title->GetParentItem();
  if (TMainMenu* bar = title->mMenuBar)
    bar->changed();
  else
    InvalMenuBar();
}

}  // namespace zolt
