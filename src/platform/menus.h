// Menus and the menu bar: items with titles, commands, key equivalents,
// marks and enabled states, read from menu and menu-bar texts of the
// resource store (format in layout.md) or built in code. Every live menu is
// found by its id (GetMenuHandle); a menu bar shows menus it owns or menus
// lent to it by their owners (a menu that goes leaves every bar). Submenus
// hang off an item as the Menu Manager has it: the item's command key
// hMenuCmd and its mark the submenu's id. PopUpMenuSelect shows a menu at a
// point and answers the choice.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commander.h"
#include "platform/events.h"
#include "platform/host.h"

namespace zolt {

struct MenuItem {
  std::string text;
  CommandT command = cmd_Nothing;  // 0: the item's synthetic command
  char32_t key = 0;                // key equivalent (with the command key)
  bool enabled = true;
  uint16_t mark = 0;
  bool separator = false;
  int16_t submenu = 0;
  // A separator line: one so made, or an item whose text is "-".
  bool IsSeparator() const { return separator || text == "-"; }
};

// The command key that makes an item a submenu entry, and the marks.
inline constexpr char32_t hMenuCmd = 0x1B;
inline constexpr uint16_t noMark = 0;
inline constexpr uint16_t checkMark = 0x12;
inline constexpr uint16_t diamondMark = 0x13;
// The bullet of the Mac OS Roman character set.
inline constexpr uint16_t bulletMark = 165;
// The command an item without its own command reports while commands are
// walked (FindNextCommand).
inline constexpr CommandT cmd_UseMenuItem = -1;
// Menu texts are length-prefixed strings of at most this many bytes.
inline constexpr std::size_t kMaxMenuText = 255;

// A text cut to at most kMaxMenuText bytes, never inside a UTF-8 character.
std::string MenuText(std::string_view text);
// The UTF-8 text a mark shows as (empty for none).
std::string MarkGlyph(uint16_t mark);

class LMenu {
 public:
  LMenu(int16_t id, std::string title);
  LMenu(const LMenu&) = delete;
  LMenu& operator=(const LMenu&) = delete;
  // Leaves every menu bar that shows it.
  virtual ~LMenu();
  // Menu id from the resource store; throws LException when missing or bad.
  static std::unique_ptr<LMenu> FromResource(int16_t id);
  static std::unique_ptr<LMenu> FromText(std::string_view text);

  int16_t GetMenuID() const { return mMenuID; }
  const std::string& GetTitle() const { return mTitle; }
  void SetMenuTitle(std::string_view title) { mTitle = MenuText(title); }
  // Takes the id and items of another menu (a pop-up reading its menu
  // resource); this menu keeps its place in the registry.
  void TakeContents(LMenu& other);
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

  // An item with the text (at most kMaxMenuText bytes) and command after
  // item `after` (0: first; past the end: last).
  void InsertCommand(std::string_view text, CommandT command, int16_t after);
  // Removes the first item with the command; nothing when none has it.
  void RemoveCommand(CommandT command);
  // The item after ioIndex (0 to start) and its command (cmd_UseMenuItem for
  // one without its own); false past the last item.
  bool FindNextCommand(int16_t& ioIndex, CommandT& outCommand) const;
  // The commands of a menu resource's items are read with the menu here.
  void ReadCommandNumbers() {}
  // Items by 1-based index; index 0 means the whole menu; other indexes
  // outside the menu do nothing (getters answer 0).
  void EnableItem(int16_t index);
  void DisableItem(int16_t index);
  void SetItemMark(int16_t index, uint16_t mark);
  uint16_t GetItemMark(int16_t index) const;
  void SetItemCmd(int16_t index, char32_t key);
  char32_t GetItemCmd(int16_t index) const;
  void SetMenuItemText(int16_t index, std::string_view text);
  // Set by an update that found an enabled item.
  bool HasEnabledItem() const { return mHasEnabledItem; }
  void SetHasEnabledItem(bool b) { mHasEnabledItem = b; }

 private:
  MenuItem* item_at(int16_t index);
  int16_t mMenuID;
  std::string mTitle;
  std::vector<MenuItem> mItems;
  bool mEnabled = true;
  bool mHasEnabledItem = false;
};

// The live menu with the id, or null (the newest when several share it).
LMenu* GetMenuHandle(int16_t id);

// Appends items to the menu as the Menu Manager's AppendMenu reads its
// text (UTF-8): ";" and a return separate items; in an item, "(" disables
// it, "/" and a character give its key equivalent, "!" and a character its
// mark, "^" and "<" with a character (icon, style) are taken and ignored;
// an item "-" or starting "(-" is a separator line.
void AppendMenu(LMenu& menu, std::string_view data);

class LMenuBar {
 public:
  // InstallMenu's place for a submenu: kept by the bar, not shown in it.
  static constexpr int16_t hierMenu = -1;

  LMenuBar();
  // The menus listed by menu bar id, each read from the resource store,
  // with the submenus their items name (where the store has them).
  explicit LMenuBar(int16_t menuBarID);
  ~LMenuBar();
  static LMenuBar* GetCurrentMenuBar() { return sMenuBar; }
  static void SetCurrentMenuBar(LMenuBar* bar) { sMenuBar = bar; }

  LMenuBar(const LMenuBar&) = delete;
  LMenuBar& operator=(const LMenuBar&) = delete;

  // Takes the menu; inserted before the menu of that id (0, or an id not in
  // the bar: at the end; hierMenu: a submenu). A menu already in the bar
  // moves.
  void InstallMenu(std::unique_ptr<LMenu> menu, int16_t beforeID = 0);
  // The same with a menu its owner keeps.
  void InstallMenu(LMenu* menu, int16_t beforeID = 0);
  // Takes the menu with the id out of the bar: handed back when the bar
  // owned it, else null (the owner keeps it).
  std::unique_ptr<LMenu> RemoveMenu(int16_t id);
  // Takes this very menu out of the bar, owned or not (an owned one is
  // deleted).
  void RemoveMenu(LMenu* menu);
  // A menu of the bar or a submenu.
  LMenu* FetchMenu(int16_t id) const;
  // The menus shown in the bar, in order; the submenus.
  const std::vector<LMenu*>& Menus() const { return mMenus; }
  const std::vector<LMenu*>& SubMenus() const { return mHierMenus; }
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
  friend class LMenu;
  void load_submenus(const LMenu& menu, int depth);
  void forget(LMenu* menu);
  std::vector<LMenu*> mMenus;
  std::vector<LMenu*> mHierMenus;
  std::vector<std::unique_ptr<LMenu>> mOwned;
  static LMenuBar* sMenuBar;
};

// Shows the menu at a global point (its item `item` under the point, 0 for
// none), its submenus opening from their entries, and waits for the choice:
// (id of the menu chosen in << 16) | item, or 0 when nothing was chosen.
// The menus' states are shown as they stand.
int32_t PopUpMenuSelect(LMenu& menu, int16_t top, int16_t left, int16_t item);
// A menu as the host shows it.
HostMenu HostMenuOf(const LMenu& menu, bool inBar);

}  // namespace zolt
