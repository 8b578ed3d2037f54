// TMainMenu: a form's menu bar. It keeps a framework menu bar of its own
// (LMenuBar, from menu bar 130 of the resources, whose menus come first),
// separate from the one on screen, and the list of its titles (TMenuItem),
// whose item trees are the menus. A form holds it in its Menu property; the
// application installs it as the visible bar while the form is active
// (TApplication::SetMenuBar), and the form offers its menu commands to it
// first. The class also hands out menu ids no live menu uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forms/component.h"
#include "platform/commander.h"

namespace zolt {

class LMenuBar;
class TMenuItem;

class TMainMenu : public TComponent {
 public:
  // Throws LException('nilP') when menu bar 130 cannot be read. The bar on
  // the screen stays as it is.
  explicit TMainMenu(TComponent* owner);
  // Removes every title; when this bar is the current one, the application
  // goes back to its default bar; an owning form whose Menu this is forgets
  // it.
  ~TMainMenu() override;

  // Makes item the last title of the bar, with a new menu of its own.
  virtual void AddMenu(TMenuItem* item);
  // Takes item's menu out of the bar and item out of the titles; the menu
  // stays with the item.
  virtual void RemoveMenu(TMenuItem* item);
  // Takes item's menu out of the bar; it keeps its place among the titles.
  virtual void HideMenu(TMenuItem* item);
  // Puts item's menu back before the next visible title.
  virtual void ShowMenu(TMenuItem* item);
  // Moves title item to place `index` (0-based, kept within the titles);
  // the bar shows its menus in the titles' new order.
  void MoveMenu(TMenuItem* item, int index);
  virtual void UpdateMenuItems() {}
  // Unchecks every radio item of the bar with item's group index, then
  // checks item (no menu update).
  virtual void TurnRadioOn(TMenuItem* item);
  // Performs the command of an item of the bar (a radio item of a non-zero
  // group is checked first, then its OnClick runs); false when no item has
  // it.
  virtual bool ObeyCommand(CommandT command, void* param);
  // The state of the command's item; nothing set when no item has it.
  virtual void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                 std::string* name);
  // The first item with the command, depth first over the titles.
  virtual TMenuItem* FindMenuItemFromCommand(CommandT command);
  // The bar as installed on the screen, and the framework's object for it:
  // one object here.
  virtual LMenuBar* GetMacMenuBarHandle() { return mMenuBar.get(); }
  virtual LMenuBar* GetLMenuBarObject() { return mMenuBar.get(); }

  TMenuItem* GetFirstTitle() const { return mFirstTitle; }
  // The item after item, depth first: its first child, else its next
  // sibling, else the next sibling of its nearest ancestor that has one;
  // null at the end or for null.
  TMenuItem* FindNextMenuItem(TMenuItem* item);

  // A menu id no live menu has: submenus from 1 to 235, menus from 128 to
  // 32766, searched after the id handed out last and wrapping round; the
  // last id itself when every one is taken.
  static int16_t AllocateUniqueMenuID(bool subMenu);
  static int16_t sMenuID;
  static int16_t sSubMenuID;

 private:
  void renumber();
  // The bar changed: shown anew at the next idle time, in its form's window.
  void changed();
  friend class TMenuItem;

  std::unique_ptr<LMenuBar> mMenuBar;
  TMenuItem* mFirstTitle = nullptr;
};

}  // namespace zolt
