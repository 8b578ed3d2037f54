// What the text windows' find and replace reads and writes in the one find
// and replace dialog of the program: its target window, the find and
// replace texts (font code), the options (whole word, match case, up or
// down, wrap), the status line and the enabling of its Replace buttons.
// FindDialogState keeps all of it as plain values; the dialog window
// presents it and installs its own showing (ShowDialog). Until then the
// Edit menu's find commands work on these values and Find and Replace…
// says that the dialog is not available.
#pragma once

#include <functional>
#include <string>

namespace zolt {

class TAPLShellText;

class FindDialogState {
 public:
  virtual ~FindDialogState() = default;

  // Brings the dialog forward with the find text's field focused and its
  // text selected.
  virtual void ShowDialog();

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
