// The list of the dialogs that choose variables (Display, Chart): the names
// the task has that a filter keeps, and a cascade of windows opened for the
// names chosen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zolt {

class APLShellRegistry;
class APLTask;
class TListBox;

// Fills `list` with the names (in UTF-8) of the task's symbols that `keep`
// takes.
void ListVariables(TListBox& list, APLTask& task, const std::function<bool(uint32_t symbol)>& keep);

// Whether any item of `list` is selected.
bool AnyVariableSelected(TListBox& list);

// Opens a window for each selected name (font code) with `open`, each 16
// pixels below and right of the last (back at the screen's edge when it would
// leave it); `open` answers 0 when it opened one, -1 to stop, else another
// code. The default window position is restored afterwards.
void OpenForSelectedVariables(TListBox& list, const std::function<int(const std::string& name)>& open);

}  // namespace zolt
