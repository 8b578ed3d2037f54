// The five workspaces opened or saved last (the "recent workspaces" section
// of the other-preferences file, newest first, no path twice) and their
// Open Recent submenu, shared by all session windows; and the moving of a
// workspace's window settings in the desktop file when it is saved under a
// new name.
#include <algorithm>
#include <cctype>
#include <memory>

#include "forms/ini_file.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "forms/string_list.h"
#include "host/preferences.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"

namespace zolt {

namespace {

constexpr const char* kRecentSection = "recent workspaces";
constexpr int kRecentCount = 5;
// The desktop file keeps the window settings of this many windows.
constexpr int kDesktopSections = 100;

// The items, made by the first session window, and the paths they stand for.
struct RecentMenu {
  bool made = false;
  TMenuItem* submenu = nullptr;
  std::array<TMenuItem*, kRecentCount> items{};
  std::array<std::string, kRecentCount> paths;
};

RecentMenu& recent_menu() {
  static RecentMenu m;
  return m;
}

// The name a menu shows for a path: what follows its last "/" (or ":"),
// without a ".aws" ending (any case) when that leaves more than one
// character.
std::string shown_name(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind(':');
  if (cut == std::string::npos) return path;
  std::string name = path.substr(cut + 1);
  if (name.size() > 5) {
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (tail == ".aws") name.resize(name.size() - 4);
  }
  return name;
}

// The section's lines "key=value"; empty when it does not exist.
std::unique_ptr<TStrings> section_values(TMemIniFile& file, const char* section) {
  auto list = std::make_unique<TStrings>();
  if (file.SectionExists(section)) file.ReadSectionValues(section, list.get());
  return list;
}

bool begins_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

const std::string& TAPLSessionWin::RecentPath(int index) { return recent_menu().paths.at(size_t(index)); }

void TAPLSessionWin::AddRecentFile(const std::string& path) {
  if (!gAppDataFile) return;
  std::unique_ptr<TStrings> old = section_values(*gAppDataFile, kRecentSection);
  if (gAppDataFile->SectionExists(kRecentSection)) gAppDataFile->EraseSection(kRecentSection);
  gAppDataFile->WriteString(kRecentSection, "0", path.c_str());
  int n = 1;
  for (int i = 0; i < old->GetProperty_Count() && n < kRecentCount; ++i) {
    const int at = old->IndexOfName(std::to_string(i).c_str());
    if (at < 0) continue;
    const std::string value = old->GetProperty_ValueByIndex(at).c_str();
    if (value == path) continue;
    gAppDataFile->WriteString(kRecentSection, std::to_string(n).c_str(), value.c_str());
    ++n;
  }
  UpdateRecentFileMenus();
}

void TAPLSessionWin::UpdateRecentFileMenus() {
  RecentMenu& m = recent_menu();
  if (!m.made) {
    m.made = true;
    m.submenu = new TMenuItem(this, cmd_RecentMenu);
    m.submenu->Caption = "Open Recent";
    for (int i = 0; i < kRecentCount; ++i) {
      m.items[size_t(i)] = new TMenuItem(this, cmd_Recent0 + i);
      m.items[size_t(i)]->Caption = ("Recent File " + std::to_string(i)).c_str();
    }
  }
  RecentSubmenuItem = m.submenu;
  RecentItems = m.items;
  if (!Shell || !gAppDataFile) return;
  std::unique_ptr<TStrings> list = section_values(*gAppDataFile, kRecentSection);
  const int lines = list->GetProperty_Count();
  std::array<std::string, kRecentCount> captions;
  for (int i = 0; i < kRecentCount; ++i) {
    TMenuItem* item = m.items[size_t(i)];
    m.paths[size_t(i)].clear();
    if (i >= lines) {
      item->Enabled = false;
      item->Visible = false;
      continue;
    }
    const std::string path = list->GetProperty_ValueByIndex(i).c_str();
    m.paths[size_t(i)] = path;
    std::string caption = shown_name(path);
    bool full = false;
    for (int j = 0; j < i; ++j) {
      if (captions[size_t(j)] != (full ? path : caption)) continue;
      captions[size_t(j)] = m.paths[size_t(j)];
      m.items[size_t(j)]->Caption = captions[size_t(j)].c_str();
      full = true;
    }
    if (full) caption = path;
    captions[size_t(i)] = caption;
    item->Caption = caption.c_str();
    item->Enabled = true;
    item->Visible = true;
  }
  if (lines == 0) {
    m.items[0]->Caption = "(empty)";
    m.items[0]->Enabled = false;
    m.items[0]->Visible = true;
  }
}

void TAPLSessionWin::FileRecentItemClick(TObject* item) {
  RecentMenu& m = recent_menu();
  const auto at = std::find(m.items.begin(), m.items.end(), item);
  if (at == m.items.end()) return;
  const std::string path = m.paths[size_t(at - m.items.begin())];
  APLTask* task = Task();
  if (path.empty() || !task) return;
  if (prefs.safety && task->WSNotEmpty()) {
    CZOLT* app = CZOLT::Get();
    if (app && app->AskUser("This will overwrite all your current workspace contents", "ZOLT Warning",
                            mbOKCancel | mbIconCaution) != idOK)
      return;
  }
  if (FakeSyscmd("load ", path, ".aws")) AddRecentFile(path);
}

void TAPLSessionWin::Activate() {
  TAPLShellText::Activate();
  for (int i = 0; i < kRecentCount; ++i)
    if (RecentItems[size_t(i)]) RecentItems[size_t(i)]->InitMenuItem(kRecentMenuID, i + 1);
  UpdateRecentFileMenus();
}

void TAPLSessionWin::RenameDesktopSettings(const std::string& oldName, const std::string& newName) {
  if (oldName == newName || !gDesktopFile) return;
  const std::string oldPrefix = oldName + ":", newPrefix = newName + ":";
  auto sections = std::make_unique<TStrings>();
  gDesktopFile->ReadSections(sections.get());
  std::vector<std::string> names;
  for (int i = 0; i < sections->GetProperty_Count(); ++i)
    names.emplace_back(sections->GetProperty_StringByIndex(i).c_str());
  // Stale settings of the new name go first, wherever they lie, so that
  // none of them is erased after settings were moved into it.
  for (const std::string& s : names)
    if (begins_with(s, newPrefix) && !begins_with(s, oldPrefix)) gDesktopFile->EraseSection(s.c_str());
  for (const std::string& s : names) {
    if (!begins_with(s, oldPrefix)) continue;
    auto values = std::make_unique<TStrings>();
    gDesktopFile->ReadSectionValues(s.c_str(), values.get());
    gDesktopFile->EraseSection(s.c_str());
    const std::string target = newPrefix + s.substr(oldPrefix.size());
    for (int i = 0; i < values->GetProperty_Count(); ++i)
      gDesktopFile->WriteString(target.c_str(), values->GetProperty_NameByIndex(i), values->GetProperty_ValueByIndex(i));
  }
  sections->Clear();
  gDesktopFile->ReadSections(sections.get());
  for (int i = 0, excess = sections->GetProperty_Count() - kDesktopSections; i < excess; ++i)
    gDesktopFile->EraseSection(sections->GetProperty_StringByIndex(i));
  gDesktopFile->UpdateFile();
}

}  // namespace zolt
