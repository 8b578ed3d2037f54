// The variable-choosing dialogs' list and the cascade of windows they open.
#include "ide/shell/variable_list.h"

#include <vector>

#include "forms/list_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/shell/window.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

// Fills a list box with a task's symbol names and later opens windows for the names selected in
// it. Names go through fontout to the font code and then to UTF-8 for display; opening converts
// the item's text back. The cascade steers each new window through the default watch position in
// the shared `prefs`.
void ListVariables(TListBox& list, APLTask& task, const std::function<bool(uint32_t)>& keep) {
  task.OpenSymbolTable();
  // Handle 0 ends the walk; `keep` runs while the symbol table is open.
  while (const uint32_t symbol = task.GetNextSymbol()) {
    if (!keep(symbol)) continue;
    std::string font;
    for (char c : task.GetSymbolName(symbol)) font.push_back(char(fontout(uint8_t(c))));
    list.Items->Add(AnsiString(FontCodeUTF8(font).c_str()));
  }
  task.CloseSymbolTable();
}

bool AnyVariableSelected(TListBox& list) {
  for (int i = 0; i < list.Items->Count; ++i)
    if (list.GetProperty_Selected(i)) return true;
  return false;
}

void OpenForSelectedVariables(TListBox& list, const std::function<int(const std::string&)>& open) {
  const int keepX = prefs.watch_win_default_x, keepY = prefs.watch_win_default_y;
  TRect area;
  GetScreenClientRect(&area);
  for (int i = 0; i < list.Items->Count; ++i) {
    if (!list.GetProperty_Selected(i)) continue;
    // With a bottom of 768, a y of 760 is past 752 and goes back to the top; x wraps on its own.
    if (prefs.watch_win_default_y < area.top || prefs.watch_win_default_y > area.bottom - 16)
      prefs.watch_win_default_y = area.top;
    if (prefs.watch_win_default_x < area.left || prefs.watch_win_default_x > area.right - 16)
      prefs.watch_win_default_x = area.left;
    const std::vector<uint8_t> font = UTF8ToFontText(list.Items->Strings[i].c_str());
    const int r = open(std::string(font.begin(), font.end()));
    if (r == -1) break;
    // Only an opened window uses up its place; after another code the next name gets the same one.
    if (r == 0) {
      prefs.watch_win_default_x += 16;
      prefs.watch_win_default_y += 16;
    }
  }
  // Reached after a stop with -1 too.
  prefs.watch_win_default_x = keepX;
  prefs.watch_win_default_y = keepY;
}

}  // namespace zolt
