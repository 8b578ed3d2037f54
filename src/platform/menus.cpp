// Menus, the menu bar, and their texts.
#include "platform/menus.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/host_dialogs.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace zolt {

// Builds menus and menu bars from resource texts or from code, and turns menu choices and command
// keys into commands. A menu registers itself when constructed and, when destroyed, leaves the
// registry and the live bars, which hold plain pointers to it. A bar reads its listed menus first,
// then the submenus their items name. A choice travels as menu id in the high 16 bits and 1-based
// item in the low 16, so 0 can mean no choice. Pop-ups hand the host descriptions of the menus and
// check its answer against the menus shown.
LMenuBar* LMenuBar::sMenuBar = nullptr;

namespace {

// Every live menu and menu bar, so that menus are found by id and a menu
// that goes leaves the bars.
std::vector<LMenu*>& all_menus() {
  // Created on first use, inside the first LMenu constructor if need be, so a menu with static
  // storage finds the list ready and still there when it is destroyed.
  static std::vector<LMenu*> menus;
  return menus;
}
std::vector<LMenuBar*>& all_bars() {
  static std::vector<LMenuBar*> bars;
  return bars;
}

// Only ASCII letters change; other characters come back as they are.
char32_t upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The words of a line: bare words and quoted texts (\" and \\ escaped).
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // A # starts a comment only where a word could start; inside a bare word such as a#b it is an
    // ordinary character.
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        // Whatever follows the backslash is taken literally, so \n gives the letter n, not a line
        // break.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        w += line[i++];
      }
      // The line ended before the closing quote. A finished "" gets past this and counts as an
      // empty word.
      if (i >= line.size()) throw LException(err_NilPointer);
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

// The whole word must be a decimal number that fits 32 bits: "-5" is read, while "12x", "+5" and
// an empty word throw.
int32_t to_int(const std::string& s) {
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) throw LException(err_NilPointer);
  return v;
}

}  // namespace

std::string MenuText(std::string_view text) {
  if (text.size() <= kMaxMenuText) return std::string(text);
  // The text is longer than the limit here, so text[n] exists. If a two-byte character fills bytes
  // 254 and 255, byte 255 is a continuation byte, n drops to 254 and the character is left out
  // whole.
  std::size_t n = kMaxMenuText;
  // Back to the start of the character the cut falls in.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

// Reads one item per part: "Open/O;(-;Quit/Q" appends Open with key O, a disabled separator, and
// Quit with key Q. The items get no command of their own, so they report synthetic ones.
void AppendMenu(LMenu& menu, std::string_view data) {
  std::size_t at = 0;
  while (at <= data.size()) {
    std::size_t end = data.find_first_of(";\r", at);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view part = data.substr(at, end - at);
    at = end + 1;
    // Two separators in a row, or one at the end, add no blank item.
    if (part.empty()) continue;
    MenuItem item;
    std::string text;
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      const bool has_next = i + 1 < part.size();
      if (c == '(') {
        item.enabled = false;
      } else if ((c == '/' || c == '!' || c == '^' || c == '<') && has_next) {
        // Stepping i here keeps the argument out of the text. With nothing after it, the control
        // character is kept as text, so "Save/" keeps its slash.
        const unsigned char arg = static_cast<unsigned char>(part[++i]);
        if (c == '/') item.key = char32_t(arg);
        if (c == '!') item.mark = arg;
      } else {
        text.push_back(c);
      }
    }
    // Compared after the control characters are taken out, which is how "(-" becomes a disabled
    // separator.
    item.separator = text == "-";
    item.text = MenuText(text);
    menu.AppendItem(std::move(item));
  }
}

// The diamond and the bullet need their own cases: the default would show the diamond, being below
// 0x20, as a tick, and would pass 165 on as a character code, which in Unicode is the yen sign.
std::string MarkGlyph(uint16_t mark) {
  switch (mark) {
    case noMark: return {};
    case diamondMark: return "\u25C6";
    case bulletMark: return "\u2022";
    default: return mark < 0x20 ? std::string("\u2713") : UTF8Of(mark);
  }
}

LMenu::LMenu(int16_t id, std::string title) : mMenuID(id), mTitle(MenuText(title)) { all_menus().push_back(this); }

// The bars drop the menu from their shown and submenu lists, but forget leaves mOwned alone. A
// menu owned by a bar must therefore be deleted through that bar, not directly.
LMenu::~LMenu() {
  std::erase(all_menus(), this);
  for (LMenuBar* bar : all_bars()) bar->forget(this);
}

// Copies, so the other menu keeps its items. Bars hold this menu by pointer and so find it under
// the new id at once; mHasEnabledItem is not taken over.
void LMenu::TakeContents(LMenu& other) {
  mMenuID = other.mMenuID;
  mTitle = other.mTitle;
  mItems = other.mItems;
  mEnabled = other.mEnabled;
}

LMenu* GetMenuHandle(int16_t id) {
  auto& menus = all_menus();
  // Menus are registered in order of construction, so walking backwards meets the newest first.
  for (auto it = menus.rbegin(); it != menus.rend(); ++it)
    if ((*it)->GetMenuID() == id) return *it;
  return nullptr;
}

// Gives null for an index outside the menu, which lets the setters ignore it; Item would throw
// instead.
MenuItem* LMenu::item_at(int16_t index) {
  return index >= 1 && index <= CountItems() ? &mItems[std::size_t(index - 1)] : nullptr;
}

void LMenu::InsertCommand(std::string_view text, CommandT command, int16_t after) {
  MenuItem item;
  item.text = MenuText(text);
  item.command = command;
  InsertItem(std::move(item), after);
}

void LMenu::RemoveCommand(CommandT command) {
  // The search also matches synthetic commands, so an item without its own command can be removed
  // by the number it reports.
  if (int16_t i = IndexFromCommand(command)) RemoveItem(i);
}

bool LMenu::FindNextCommand(int16_t& ioIndex, CommandT& outCommand) const {
  // ioIndex is the item last visited. With three items, calls starting from 0 give 1, 2 and 3, and
  // the fourth returns false with ioIndex still 3.
  if (ioIndex < 0 || ioIndex >= CountItems()) return false;
  ++ioIndex;
  const MenuItem& item = Item(ioIndex);
  outCommand = item.command != cmd_Nothing ? item.command : cmd_UseMenuItem;
  return true;
}

void LMenu::EnableItem(int16_t index) {
  // The menu's flag is separate from the items' flags, so disabling and enabling the whole menu
  // brings back each item's own state.
  if (index == 0) {
    mEnabled = true;
  } else if (MenuItem* item = item_at(index)) {
    item->enabled = true;
  }
}

void LMenu::DisableItem(int16_t index) {
  if (index == 0) {
    mEnabled = false;
  } else if (MenuItem* item = item_at(index)) {
    item->enabled = false;
  }
}

// A submenu entry keeps its submenu's id where the mark goes.
void LMenu::SetItemMark(int16_t index, uint16_t mark) {
  MenuItem* item = item_at(index);
  if (!item) return;
  if (item->submenu != 0) {
    // A mark of 0 ends the link, and the entry is an ordinary item again.
    item->submenu = int16_t(mark);
  } else {
    item->mark = mark;
  }
}

uint16_t LMenu::GetItemMark(int16_t index) const {
  if (index < 1 || index > CountItems()) return 0;
  const MenuItem& item = Item(index);
  return item.submenu != 0 ? uint16_t(item.submenu) : item.mark;
}

void LMenu::SetItemCmd(int16_t index, char32_t key) {
  MenuItem* item = item_at(index);
  if (!item) return;
  // Mark and key may be set in either order. With mark 200 set first, 200 moves into submenu here;
  // with the key first, submenu becomes -1, which is non-zero, so a later SetItemMark stores the
  // id there.
  if (key == hMenuCmd) {
    // The mark becomes the submenu's id (until then the entry names none).
    item->submenu = item->mark != 0 ? int16_t(item->mark) : int16_t(-1);
    item->mark = 0;
    item->key = 0;
    return;
  }
  // Any other key turns a submenu entry back into an ordinary item; the id is not put back as a
  // mark.
  item->submenu = 0;
  // Stored in upper case because MenuKey compares with an upper-case character.
  item->key = (key >= 'a' && key <= 'z') ? key - 32 : key;
}

char32_t LMenu::GetItemCmd(int16_t index) const {
  if (index < 1 || index > CountItems()) return 0;
  const MenuItem& item = Item(index);
  return item.submenu != 0 ? hMenuCmd : item.key;
}

void LMenu::SetMenuItemText(int16_t index, std::string_view text) {
  if (MenuItem* item = item_at(index)) item->text = MenuText(text);
}

std::unique_ptr<LMenu> LMenu::FromResource(int16_t id) {
  auto text = ResourceStore::GetText(ResKind::kMenu, id);
  if (!text) throw LException(err_NilPointer);
  auto menu = FromText(*text);
  // Menus are looked up by the id in their own text, so a text filed under another id would not be
  // found by the id that was asked for.
  if (menu->GetMenuID() != id) throw LException(err_NilPointer);
  return menu;
}

// The first line that is not blank or a comment must be the menu line, and there may be only one.
// The lines: menu 128 "File" and item "Open" cmd=20 key=o give menu 128 with one item, command 20
// and key O. Any other kind of line throws, and the unique_ptr then deletes the half-built menu,
// which takes it out of the registry.
std::unique_ptr<LMenu> LMenu::FromText(std::string_view text) {
  std::unique_ptr<LMenu> menu;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    auto w = words_of(line);
    if (w.empty()) continue;
    if (w[0] == "menu") {
      if (menu || w.size() != 3) throw LException(err_NilPointer);
      menu = std::make_unique<LMenu>(int16_t(to_int(w[1])), w[2]);
      continue;
    }
    if (!menu) throw LException(err_NilPointer);
    if (w[0] == "separator") {
      MenuItem sep;
      sep.separator = true;
      sep.enabled = false;
      menu->AppendItem(sep);
    } else if (w[0] == "item" && w.size() >= 2) {
      MenuItem item;
      item.text = w[1];
      for (std::size_t k = 2; k < w.size(); ++k) {
        const std::string& f = w[k];
        auto eq = f.find('=');
        // A word without = is all key with an empty value, the form that disabled needs; cmd, mark
        // or submenu without a value throws in to_int.
        std::string key = f.substr(0, eq), value = eq == std::string::npos ? "" : f.substr(eq + 1);
        if (key == "cmd") {
          item.command = to_int(value);
        } else if (key == "key" && value.size() == 1) {
          item.key = upper(char32_t(static_cast<unsigned char>(value[0])));
        } else if (key == "mark") {
          item.mark = uint16_t(to_int(value));
        } else if (key == "submenu") {
          item.submenu = int16_t(to_int(value));
        } else if (key == "disabled" && value.empty()) {
          item.enabled = false;
        } else {
          throw LException(err_NilPointer);
        }
      }
      menu->AppendItem(item);
    } else {
      throw LException(err_NilPointer);
    }
  }
  // The text held nothing but blank lines and comments.
  if (!menu) throw LException(err_NilPointer);
  return menu;
}

void LMenu::InsertItem(MenuItem item, int16_t after) {
  // The 1-based number of the item before is also the 0-based place of the new one: with three
  // items, after 1 makes it item 2, and after 99 makes it item 4. Negative values count as 0.
  std::size_t at = std::min<std::size_t>(std::size_t(std::max<int16_t>(after, 0)), mItems.size());
  mItems.insert(mItems.begin() + long(at), std::move(item));
}

// Later items move up one place, which changes their index and with it the synthetic command of
// those without their own.
void LMenu::RemoveItem(int16_t index) {
  if (index >= 1 && index <= CountItems()) mItems.erase(mItems.begin() + (index - 1));
}

CommandT LMenu::CommandFromIndex(int16_t index) const {
  if (index < 1 || index > CountItems()) return cmd_Nothing;
  const MenuItem& item = Item(index);
  // The synthetic command is made from the menu id and the item's place, so it holds only while
  // both stay the same.
  return item.command != cmd_Nothing ? item.command : SyntheticCommandFor(mMenuID, index);
}

int16_t LMenu::IndexFromCommand(CommandT command) const {
  for (int16_t i = 1; i <= CountItems(); ++i)
    if (CommandFromIndex(i) == command) return i;
  return 0;
}

LMenuBar::LMenuBar() { all_bars().push_back(this); }

// Delegating to the default constructor registers the bar first. As the object then counts as
// constructed, a throw below still runs the destructor, which unregisters the bar and frees the
// menus read so far.
LMenuBar::LMenuBar(int16_t menuBarID) : LMenuBar() {
  auto text = ResourceStore::GetText(ResKind::kMenuBar, menuBarID);
  if (!text) throw LException(err_NilPointer);
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    auto w = words_of(line);
    if (w.empty() || w[0] == "menubar") continue;
    if (w[0] != "menu" || w.size() != 2) throw LException(err_NilPointer);
    InstallMenu(LMenu::FromResource(int16_t(to_int(w[1]))));
  }
  // Waits until all listed menus are in, so that load_submenus sees their ids and does not read
  // one of them a second time.
  for (std::size_t i = 0; i < mMenus.size(); ++i) load_submenus(*mMenus[i], 0);
}

void LMenuBar::load_submenus(const LMenu& menu, int depth) {
  if (depth > 8) return;  // submenus naming each other in a ring
  for (int16_t i = 1; i <= menu.CountItems(); ++i) {
    int16_t id = menu.Item(i).submenu;
    // An id already in the bar is skipped, which also ends a ring of submenus. One the store lacks
    // is passed over, where FromResource would throw.
    if (id == 0 || FetchMenu(id) || !ResourceStore::GetText(ResKind::kMenu, id)) continue;
    InstallMenu(LMenu::FromResource(id), hierMenu);
    // InstallMenu has just put the new menu last. The reference is to the menu itself, so it stays
    // good when the list grows during the recursion.
    load_submenus(*mHierMenus.back(), depth + 1);
  }
}

LMenuBar::~LMenuBar() {
  if (sMenuBar == this) sMenuBar = nullptr;
  // Must come before the owned menus are deleted, so that their destructors do not call forget on
  // a bar that is going away.
  std::erase(all_bars(), this);
  // Owned menus go with the bar; they need not leave it one by one.
  mMenus.clear();
  mHierMenus.clear();
  auto owned = std::move(mOwned);
}

void LMenuBar::forget(LMenu* menu) {
  std::erase(mMenus, menu);
  std::erase(mHierMenus, menu);
}

void LMenuBar::InstallMenu(std::unique_ptr<LMenu> menu, int16_t beforeID) {
  if (!menu) return;
  LMenu* m = menu.get();
  mOwned.push_back(std::move(menu));
  InstallMenu(m, beforeID);
}

void LMenuBar::InstallMenu(LMenu* menu, int16_t beforeID) {
  if (!menu) return;
  // Taken out first, so a menu is listed once and can move between bar and submenus. This must
  // precede the search below, as erasing invalidates iterators.
  forget(menu);
  if (beforeID == hierMenu) {
    mHierMenus.push_back(menu);
    return;
  }
  auto at = mMenus.end();
  if (beforeID != 0)
    at = std::find_if(mMenus.begin(), mMenus.end(), [&](LMenu* m) { return m->GetMenuID() == beforeID; });
  // The place is the end when beforeID is 0 or was not found.
  mMenus.insert(at, menu);
}

std::unique_ptr<LMenu> LMenuBar::RemoveMenu(int16_t id) {
  LMenu* menu = FetchMenu(id);
  if (!menu) return nullptr;
  forget(menu);
  auto it = std::find_if(mOwned.begin(), mOwned.end(), [&](const auto& m) { return m.get() == menu; });
  // A lent menu has left the lists by now, but gives null just as an unknown id does.
  if (it == mOwned.end()) return nullptr;
  auto m = std::move(*it);
  mOwned.erase(it);
  return m;
}

void LMenuBar::RemoveMenu(LMenu* menu) {
  if (!menu) return;
  forget(menu);
  // Deletes an owned menu, so the caller's pointer is dead afterwards. The menu's destructor calls
  // forget, which does not touch the vector being erased from.
  std::erase_if(mOwned, [&](const auto& m) { return m.get() == menu; });
}

LMenu* LMenuBar::FetchMenu(int16_t id) const {
  for (auto* list : {&mMenus, &mHierMenus})
    for (LMenu* m : *list)
      if (m->GetMenuID() == id) return m;
  return nullptr;
}

CommandT LMenuBar::MenuCommandSelection(const EventRecord& e, int32_t& menuChoice) const {
  menuChoice = 0;
  if (e.what != menuSelectEvt) return cmd_Nothing;
  // A message of 0x00800003 means menu 128, item 3.
  int16_t id = int16_t(e.message >> 16);
  int16_t index = int16_t(e.message & 0xFFFF);
  LMenu* m = FetchMenu(id);
  if (!m || !m->IsEnabled() || index < 1 || index > m->CountItems()) return cmd_Nothing;
  const MenuItem& item = m->Item(index);
  // The state is checked as it stands now, which may differ from when the event was made.
  if (!item.enabled || item.IsSeparator() || item.submenu != 0) return cmd_Nothing;
  menuChoice = int32_t(e.message);
  return m->CommandFromIndex(index);
}

int32_t LMenuBar::MenuKey(char32_t ch) const {
  char32_t want = upper(ch);
  for (auto* list : {&mMenus, &mHierMenus}) {
    for (LMenu* m : *list) {
      if (!m->IsEnabled()) continue;
      for (int16_t i = 1; i <= m->CountItems(); ++i) {
        const MenuItem& item = m->Item(i);
        // A disabled match is passed over and the search goes on, so a later enabled item with the
        // same key can answer. Item 2 of menu 129 gives 0x00810002.
        if (item.key == want && item.enabled && !item.IsSeparator()) return int32_t(m->GetMenuID()) << 16 | uint16_t(i);
      }
    }
  }
  return 0;
}

CommandT LMenuBar::FindKeyCommand(const EventRecord& e, int32_t& menuChoice) const {
  menuChoice = 0;
  if (!(e.modifiers & cmdKey)) return cmd_Nothing;
  // The full character is preferred; the message carries just a character code.
  char32_t ch = e.character ? e.character : char32_t(e.message & charCodeMask);
  menuChoice = MenuKey(ch);
  if (menuChoice == 0) return cmd_Nothing;
  return FindCommand(int16_t(menuChoice >> 16), int16_t(menuChoice & 0xFFFF));
}

// Does not look at enabled states; FindKeyCommand relies on MenuKey having checked them.
CommandT LMenuBar::FindCommand(int16_t menuID, int16_t item) const {
  LMenu* m = FetchMenu(menuID);
  return m ? m->CommandFromIndex(item) : cmd_Nothing;
}

bool LMenuBar::FindMenuItem(CommandT command, int16_t& menuID, int16_t& item) const {
  for (auto* list : {&mMenus, &mHierMenus})
    for (LMenu* m : *list)
      if (int16_t i = m->IndexFromCommand(command)) {
        menuID = m->GetMenuID();
        item = i;
        return true;
      }
  return false;
}

HostMenu HostMenuOf(const LMenu& menu, bool inBar) {
  HostMenu m;
  m.id = menu.GetMenuID();
  m.title = menu.GetTitle();
  m.enabled = menu.IsEnabled();
  m.inBar = inBar;
  for (int16_t i = 1; i <= menu.CountItems(); ++i) {
    const MenuItem& item = menu.Item(i);
    bool separator = item.IsSeparator();
    // Separators go out disabled whatever their flag says, and a submenu of -1, an entry that
    // names none yet, goes out as 0.
    m.items.push_back(HostMenuItem{item.text, item.enabled && !separator, separator, item.mark, item.key,
                                   int16_t(item.submenu > 0 ? item.submenu : 0)});
  }
  return m;
}

namespace {

// The submenus that open from the menu's entries, found by their ids, each
// once and no deeper than a menu can nest.
void collect_submenus(const LMenu& menu, std::vector<const LMenu*>& found, int depth) {
  if (depth >= 8) return;
  for (int16_t i = 1; i <= menu.CountItems(); ++i) {
    const int16_t id = menu.Item(i).submenu;
    if (id <= 0) continue;
    // Looks among all live menus, not in a bar, so a submenu must exist but need not be installed.
    const LMenu* sub = GetMenuHandle(id);
    if (!sub || std::find(found.begin(), found.end(), sub) != found.end()) continue;
    found.push_back(sub);
    collect_submenus(*sub, found, depth + 1);
  }
}

}  // namespace

int32_t PopUpMenuSelect(LMenu& menu, int16_t top, int16_t left, int16_t item) {
  HostDialogs* dialogs = CurrentHostDialogs();
  if (!dialogs) return 0;
  // The menu itself comes first, so that a submenu naming it is not collected again; the loop
  // below skips it by starting at 1.
  std::vector<const LMenu*> menus = {&menu};
  collect_submenus(menu, menus, 0);
  std::vector<HostMenu> submenus;
  for (std::size_t i = 1; i < menus.size(); ++i) submenus.push_back(HostMenuOf(*menus[i], false));
  const int32_t choice = dialogs->PopUpMenu(HostMenuOf(menu, false), submenus, MakePoint(left, top), item);
  // Shifted as unsigned, then narrowed, so that negative ids come back intact.
  const auto id = int16_t(uint32_t(choice) >> 16), chosen = int16_t(choice & 0xFFFF);
  // Only an item of a menu that was shown.
  for (const LMenu* m : menus)
    if (m->GetMenuID() == id) return chosen >= 1 && chosen <= m->CountItems() ? choice : 0;
  return 0;
}

}  // namespace zolt
