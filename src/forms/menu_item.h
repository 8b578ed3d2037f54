// TMenuItem: the form layer's menu entry, a component bound by its command
// number to an item of a framework menu (LMenu), with a caption, enabled,
// checked and visible states, radio grouping, a command key and child items.
// An item with children heads a menu of its own: a title in a form's menu
// bar (TMainMenu), a submenu of another item, or the root of a pop-up menu
// (TPopupMenu).
//
// The environment's windows bind items to the fixed commands of their menu
// resources; the window interface makes items with automatic command
// numbers (from 10000) and places them with Add. A new child goes to the
// front of its parent's child list (siblings are linked newest first) and
// to the end of the parent's menu. The menu entry's text and mark follow
// the item at the next menu update (GetCommandStatus).
#pragma once

#include <cstdint>
#include <string>

#include "forms/component.h"
#include "platform/commander.h"

namespace zolt {

class LMenu;
class TMainMenu;

class TMenuItem : public TComponent {
 public:
  // Command 0 takes the next automatic number. A command that an item of
  // the current menu bar holds binds the item to it (its menu id, position
  // and command key).
  TMenuItem(TComponent* owner, long command);
  // Detaches the item (RemoveFromLinkedLists); its children stay, without a
  // parent. The item's own menu goes with it.
  ~TMenuItem() override;

  // The caption without accelerator markers ("&&" is one '&', a single '&'
  // is dropped); it becomes the title of the item's own menu at once and the
  // entry's text at the next menu update.
  void SetProperty_Caption(const AnsiString& caption) override;

  // The item's answer to a menu update: enabled, the mark (165 while
  // checked; 0 once a mark was shown, to take it away) and a new text when
  // the caption changed.
  virtual void GetCommandStatus(bool& outEnabled, bool& outUsesMark, uint16_t& outMark, std::string* outName);
  virtual bool GetProperty_MenuItemChecked() { return mChecked != 0; }
  // Checking an item of a menu bar turns it on as a radio item of its group.
  virtual bool SetProperty_MenuItemChecked(bool b);
  // Position in its menu, 0-based; setting changes only the number.
  virtual int GetProperty_MenuIndex() { return mItemIndex - 1; }
  virtual int SetProperty_MenuIndex(int i);
  // Moves the item to place `index` (0-based, kept within its siblings)
  // among its siblings: its entry moves with it (a title in its bar) and the
  // siblings are numbered anew in their new order.
  void MoveTo(int index);
  virtual bool GetProperty_MenuItemVisible() { return mVisible != 0; }
  // Hiding takes the entry out of its menu (a title out of its bar);
  // showing puts it back where it was, with its command key.
  virtual bool SetProperty_MenuItemVisible(bool b);
  // Makes child the last entry of this item's menu (this item becomes a
  // submenu entry when it has no menu yet); nothing for null.
  virtual void Add(TMenuItem* child);
  virtual void InitMenuItem();
  virtual void InitMenuItem(int menuID, int index);
  // The command key of this item's entry in its parent's menu (0 without).
  virtual char32_t GetItemCmd();
  virtual void SetItemCmd(char32_t c);
  virtual LMenu* GetLMenuObject() { return mMenu; }
  virtual void SetLMenuObject(LMenu* menu) { mMenu = menu; }
  virtual TMainMenu* GetMenuBar() { return mMenuBar; }
  virtual void SetMenuBar(TMainMenu* bar) { mMenuBar = bar; }
  // The menu bar of this item or of its nearest ancestor that has one.
  virtual TMainMenu* GetParentMenuBar();
  // Out of the menu bar (a title) or out of its parent's child list and
  // menu.
  void RemoveFromLinkedLists();

  // The item tree and the binding to the framework menu.
  TMenuItem* GetParentItem() const { return mParent; }
  TMenuItem* GetNextSibling() const { return mNext; }
  void SetNextSibling(TMenuItem* next) { mNext = next; }
  TMenuItem* GetFirstChild() const { return mFirstChild; }
  CommandT GetCommand() const { return mCommand; }
  int16_t GetMenuID() const { return mMenuID; }
  void SetMenuID(int16_t id) { mMenuID = id; }
  int16_t GetItemIndex() const { return mItemIndex; }
  void SetItemIndex(int16_t index) { mItemIndex = index; }
  char32_t GetStoredCommandKey() const { return mCommandKey; }
  // Deletes the item's own menu (when it owns it) and forgets it.
  void DeleteLMenuObject();
  // Sets the checked value alone (radio groups).
  void SetCheckedValue(bool b) { mChecked = b; }

  // The next automatic command number.
  static int32_t sMenuCommand;

  using PropertyMenuItemChecked = Property<TMenuItem, bool, &TMenuItem::GetProperty_MenuItemChecked,
                                           &TMenuItem::SetProperty_MenuItemChecked>;
  using PropertyMenuIndex =
      Property<TMenuItem, int, &TMenuItem::GetProperty_MenuIndex, &TMenuItem::SetProperty_MenuIndex>;
  using PropertyMenuItemVisible = Property<TMenuItem, bool, &TMenuItem::GetProperty_MenuItemVisible,
                                           &TMenuItem::SetProperty_MenuItemVisible>;

  PropertyMenuItemChecked Checked{this};
  // The item can be chosen.
  int32_t Enabled = 1;
  // Radio items with the same group index exclude each other.
  int32_t GroupIndex = 0;
  PropertyMenuIndex MenuIndex{this};
  PropertyMenuItemVisible Visible{this};
  int32_t RadioItem = 0;

 protected:
  // A pop-up's root: its menu is its own, not to be deleted.
  void SetMenuNotOwned() { mOwnsMenu = false; }

 private:
  void menus_changed();
  void link_child(TMenuItem* child);
  void unlink_child(TMenuItem* child);

  int32_t mMarkUsed = 0;
  int32_t mCaptionChanged = 0;
  LMenu* mMenu = nullptr;
  bool mOwnsMenu = true;
  TMainMenu* mMenuBar = nullptr;
  TMenuItem* mParent = nullptr;
  TMenuItem* mNext = nullptr;
  TMenuItem* mFirstChild = nullptr;
  CommandT mCommand = 0;
  int32_t mChecked = 0;
  int32_t mVisible = 1;
  int16_t mMenuID = 0;
  int16_t mItemIndex = 0;
  char32_t mCommandKey = 0;
};

using PropertyMenuItemChecked = TMenuItem::PropertyMenuItemChecked;
using PropertyMenuIndex = TMenuItem::PropertyMenuIndex;
using PropertyMenuItemVisible = TMenuItem::PropertyMenuItemVisible;

// A caption as a menu shows it: "&&" becomes '&', a single '&' goes.
AnsiString RemoveAccelerators(const AnsiString& caption);

}  // namespace zolt
