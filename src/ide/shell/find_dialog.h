// What the text windows' find and replace reads and writes in the one find
// and replace dialog of the program: its target window, the find and
// replace texts (font code), the options (whole word, match case, up or
// down, wrap), the status line and the enabling of its Replace buttons.
// FindDialogState keeps all of it as plain values; the dialog window
// (find_dialog_win.h) presents it. Without it, Find and Replace… says that
// the dialog is not available.
#pragma once

#include <functional>
#include <string>

namespace zolt {

class TAPLShellText;

class FindDialogState {
 public:
  virtual ~FindDialogState() = default;

  // Brings the dialog forward with the find text's field focused and its
  // text selected (through Present, which the program installs).
  virtual void ShowDialog();
  static std::function<void(FindDialogState&)> Present;

  TAPLShellText* target = nullptr;
  std::string findText;
  std::string replaceText;
  bool wholeWord = false;
  bool matchCase = false;
  // Up and Down are two radio buttons: exactly one is on.
  bool up = false;
  bool down = true;
  bool wrap = false;
  std::string status;
  bool statusEnabled = false;
  bool replaceEnabled = true;
  bool replaceAllEnabled = true;
};

// The program's find dialog; null until the start-up form makes it.
extern FindDialogState* APLFindDialog;

}  // namespace zolt
