// Menus, the menu bar, and their texts.
#include "platform/menus.h"

#include <charconv>
#include <sstream>

#include "platform/reanimator.h"
#include "platform/stream.h"

namespace zolt {

LMenuBar* LMenuBar::sMenuBar = nullptr;

namespace {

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
    if (line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        w += line[i++];
      }
      if (i >= line.size()) throw LException(err_NilPointer);
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

int32_t to_int(const std::string& s) {
  int32_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) throw LException(err_NilPointer);
  return v;
}

}  // namespace

LMenu::LMenu(int16_t id, std::string title) : mMenuID(id), mTitle(std::move(title)) {}

std::unique_ptr<LMenu> LMenu::FromResource(int16_t id) {
  auto text = ResourceStore::GetText(ResKind::kMenu, id);
  if (!text) throw LException(err_NilPointer);
  auto menu = FromText(*text);
  if (menu->GetMenuID() != id) throw LException(err_NilPointer);
  return menu;
}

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
  if (!menu) throw LException(err_NilPointer);
  return menu;
}

void LMenu::InsertItem(MenuItem item, int16_t after) {
  std::size_t at = std::min<std::size_t>(std::size_t(std::max<int16_t>(after, 0)), mItems.size());
  mItems.insert(mItems.begin() + long(at), std::move(item));
}

void LMenu::RemoveItem(int16_t index) {
  if (index >= 1 && index <= CountItems()) mItems.erase(mItems.begin() + (index - 1));
}

CommandT LMenu::CommandFromIndex(int16_t index) const {
  if (index < 1 || index > CountItems()) return cmd_Nothing;
  const MenuItem& item = Item(index);
  return item.command != cmd_Nothing ? item.command : SyntheticCommandFor(mMenuID, index);
}

int16_t LMenu::IndexFromCommand(CommandT command) const {
  for (int16_t i = 1; i <= CountItems(); ++i)
    if (CommandFromIndex(i) == command) return i;
  return 0;
}

LMenuBar::LMenuBar(int16_t menuBarID) {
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
  for (std::size_t i = 0; i < mMenus.size(); ++i) load_submenus(*mMenus[i], 0);
}

void LMenuBar::load_submenus(const LMenu& menu, int depth) {
  if (depth > 8) return;  // submenus naming each other in a ring
  for (int16_t i = 1; i <= menu.CountItems(); ++i) {
    int16_t id = menu.Item(i).submenu;
    if (id == 0 || FetchMenu(id) || !ResourceStore::GetText(ResKind::kMenu, id)) continue;
    InstallMenu(LMenu::FromResource(id), hierMenu);
    load_submenus(*mHierMenus.back(), depth + 1);
  }
}

LMenuBar::~LMenuBar() {
  if (sMenuBar == this) sMenuBar = nullptr;
}

void LMenuBar::InstallMenu(std::unique_ptr<LMenu> menu, int16_t beforeID) {
  if (beforeID == hierMenu) {
    mHierMenus.push_back(std::move(menu));
    return;
  }
  auto at = mMenus.end();
  for (auto it = mMenus.begin(); it != mMenus.end(); ++it)
    if (beforeID != 0 && (*it)->GetMenuID() == beforeID) at = it;
  mMenus.insert(at, std::move(menu));
}

std::unique_ptr<LMenu> LMenuBar::RemoveMenu(int16_t id) {
  for (auto* list : {&mMenus, &mHierMenus})
    for (auto it = list->begin(); it != list->end(); ++it)
      if ((*it)->GetMenuID() == id) {
        auto m = std::move(*it);
        list->erase(it);
        return m;
      }
  return nullptr;
}

LMenu* LMenuBar::FetchMenu(int16_t id) const {
  for (auto* list : {&mMenus, &mHierMenus})
    for (auto& m : *list)
      if (m->GetMenuID() == id) return m.get();
  return nullptr;
}

CommandT LMenuBar::MenuCommandSelection(const EventRecord& e, int32_t& menuChoice) const {
  menuChoice = 0;
  if (e.what != menuSelectEvt) return cmd_Nothing;
  int16_t id = int16_t(e.message >> 16);
  int16_t index = int16_t(e.message & 0xFFFF);
  LMenu* m = FetchMenu(id);
  if (!m || !m->IsEnabled() || index < 1 || index > m->CountItems()) return cmd_Nothing;
  const MenuItem& item = m->Item(index);
  if (!item.enabled || item.separator || item.submenu != 0) return cmd_Nothing;
  menuChoice = int32_t(e.message);
  return m->CommandFromIndex(index);
}

int32_t LMenuBar::MenuKey(char32_t ch) const {
  char32_t want = upper(ch);
  for (auto* list : {&mMenus, &mHierMenus}) {
    for (auto& m : *list) {
      if (!m->IsEnabled()) continue;
      for (int16_t i = 1; i <= m->CountItems(); ++i) {
        const MenuItem& item = m->Item(i);
        if (item.key == want && item.enabled && !item.separator) return int32_t(m->GetMenuID()) << 16 | uint16_t(i);
      }
    }
  }
  return 0;
}

CommandT LMenuBar::FindKeyCommand(const EventRecord& e, int32_t& menuChoice) const {
  menuChoice = 0;
  if (!(e.modifiers & cmdKey)) return cmd_Nothing;
  char32_t ch = e.character ? e.character : char32_t(e.message & charCodeMask);
  menuChoice = MenuKey(ch);
  if (menuChoice == 0) return cmd_Nothing;
  return FindCommand(int16_t(menuChoice >> 16), int16_t(menuChoice & 0xFFFF));
}

CommandT LMenuBar::FindCommand(int16_t menuID, int16_t item) const {
  LMenu* m = FetchMenu(menuID);
  return m ? m->CommandFromIndex(item) : cmd_Nothing;
}

bool LMenuBar::FindMenuItem(CommandT command, int16_t& menuID, int16_t& item) const {
  for (auto* list : {&mMenus, &mHierMenus})
    for (auto& m : *list)
      if (int16_t i = m->IndexFromCommand(command)) {
        menuID = m->GetMenuID();
        item = i;
        return true;
      }
  return false;
}

}  // namespace zolt
