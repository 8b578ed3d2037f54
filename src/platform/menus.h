// Menus and the menu bar: items with titles, commands, key equivalents,
// marks and enabled states, read from menu and menu-bar texts of the
// resource store (format in layout.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/commander.h"
#include "platform/events.h"

namespace zolt {

struct MenuItem {
  std::string text;
  CommandT command = cmd_Nothing;  // 0: the item's synthetic command
  char32_t key = 0;                // key equivalent (with the command key)
  bool enabled = true;
  uint16_t mark = 0;
  bool separator = false;
  int16_t submenu = 0;
};

class LMenu {
 public:
  LMenu(int16_t id, std::string title);
  // Menu id from the resource store; throws LException when missing or bad.
  static std::unique_ptr<LMenu> FromResource(int16_t id);
  static std::unique_ptr<LMenu> FromText(std::string_view text);

  int16_t GetMenuID() const { return mMenuID; }
  const std::string& GetTitle() const { return mTitle; }
  int16_t CountItems() const { return int16_t(mItems.size()); }
  // Items count from 1.
  MenuItem& Item(int16_t index) { return mItems.at(std::size_t(index - 1)); }
  const MenuItem& Item(int16_t index) const { return mItems.at(std::size_t(index - 1)); }
  void AppendItem(MenuItem item) { mItems.push_back(std::move(item)); }
  void InsertItem(MenuItem item, int16_t after);
  void RemoveItem(int16_t index);
  // The item's command, or its synthetic command when it has none.
  CommandT CommandFromIndex(int16_t index) const;
  int16_t IndexFromCommand(CommandT command) const;
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool b) { mEnabled = b; }

 private:
  int16_t mMenuID;
  std::string mTitle;
  std::vector<MenuItem> mItems;
  bool mEnabled = true;
};

class LMenuBar {
 public:
  // InstallMenu's place for a submenu: kept by the bar, not shown in it.
  static constexpr int16_t hierMenu = -1;

  LMenuBar() = default;
  // The menus listed by menu bar id, each read from the resource store,
  // with the submenus their items name (where the store has them).
  explicit LMenuBar(int16_t menuBarID);
  ~LMenuBar();
  static LMenuBar* GetCurrentMenuBar() { return sMenuBar; }
  static void SetCurrentMenuBar(LMenuBar* bar) { sMenuBar = bar; }

  // Takes the menu; inserted before the menu of that id (0: at the end;
  // hierMenu: a submenu).
  void InstallMenu(std::unique_ptr<LMenu> menu, int16_t beforeID = 0);
  std::unique_ptr<LMenu> RemoveMenu(int16_t id);
  // A menu of the bar or a submenu.
  LMenu* FetchMenu(int16_t id) const;
  // The menus shown in the bar, in order; the submenus.
  const std::vector<std::unique_ptr<LMenu>>& Menus() const { return mMenus; }
  const std::vector<std::unique_ptr<LMenu>>& SubMenus() const { return mHierMenus; }
  // The command of a choice made in the host's menu bar (a menuSelectEvt),
  // with the choice (menu id << 16 | item); cmd_Nothing and a choice of 0
  // when the item is not there or is disabled.
  CommandT MenuCommandSelection(const EventRecord& e, int32_t& menuChoice) const;
  // The choice (menu id << 16 | item) whose key equivalent is the
  // character, compared without regard to case; 0 when none (disabled
  // items and menus answer nothing).
  int32_t MenuKey(char32_t ch) const;
  // The command of a key-down with the command key, or cmd_Nothing.
  CommandT FindKeyCommand(const EventRecord& e, int32_t& menuChoice) const;
  CommandT FindCommand(int16_t menuID, int16_t item) const;
  // Where a command lives; false when no item has it.
  bool FindMenuItem(CommandT command, int16_t& menuID, int16_t& item) const;

 private:
  void load_submenus(const LMenu& menu, int depth);
  std::vector<std::unique_ptr<LMenu>> mMenus;
  std::vector<std::unique_ptr<LMenu>> mHierMenus;
  static LMenuBar* sMenuBar;
};

}  // namespace zolt
