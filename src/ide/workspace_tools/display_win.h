// TAPLDisplay: the window that shows the boxed picture of one variable of a
// task's workspace as text, taken once when the window is filled; and
// TAPLDisplayDlg, the modal dialog that lists the task's variables and
// opens a display window for each one selected.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "ide/shell/std_dialog.h"
#include "ide/shell/text.h"

namespace zolt {

class APLShellRegistry;
class TListBox;

// The display window's own commands (its File menu).
enum DisplayWinCommand : CommandT {
  cmd_DisplaySaveAsText = 14500,
  cmd_DisplayClose = 14002,
};

class TAPLDisplay : public TAPLShellText {
 public:
  static constexpr int16_t kLayoutID = 1026;
  // The name field holds at most this many characters.
  static constexpr size_t kMaxName = 59;
  // Rows and columns of a picture shown at most.
  static constexpr int kMaxShown = 1000;

  // The window on its layout; the caller sets Shell before DisplaySymbol.
  explicit TAPLDisplay(TComponent* owner);
  ~TAPLDisplay() override;

  // Fills and shows the window with the picture of the variable `name`
  // (font code; looked up when `symbol` is 0): 0, or 24 packaged workspace,
  // 12 no name or not a variable, 28 no such name, or the picture's error.
  // On an error nothing is shown and the caller destroys the window.
  int DisplaySymbol(const char* name, uint32_t symbol);

  // 201 retitles the window; 203 (the task waits for input) shows the
  // variable afresh when the state indicator has changed since it was
  // shown, so that a local that )SICL or a function's end took away is not
  // shown stale; the rest go to the text window.
  void AcceptMsg(int msg, int arg, void* data) override;
  void Refresh203();
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateMenuItems() override { TAPLShellText::UpdateMenuItems(); }

  void FileSaveAsTextFileItemClick(TObject*);
  void FilePrintwindowItemClick(TObject* sender) { PrintWindowItemClick(sender); }
  void FileCloseItemClick(TObject*) { Close(); }

  // The displayed variable's name (font code).
  std::string DisplayName;
  // The state indicator (⎕SI's text) when the value was taken.
  std::string ShownSI;
};

class TAPLDisplayDlg : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1025;

  // `owner` is the text window the command came from; the dialog takes its
  // registry.
  explicit TAPLDisplayDlg(TAPLShellText* owner);

  void ListBox1Click(TObject*);
  void ListBox1DblClick(TObject* sender) { OKBtnClick(sender); }
  // Opens a display window for each selected name, 16 pixels apart.
  void OKBtnClick(TObject*) override;

  TListBox* ListBox1 = nullptr;
  LPane* Label1 = nullptr;
  APLShellRegistry* Shell = nullptr;
};

// The text of a boxed picture (a character matrix image, as the task gives
// it): its rows in the font code, at most `maxShown` rows and columns ("..."
// after a row cut, "...etc" lines after the rows cut), CR LF between rows.
// None for a malformed image.
std::optional<std::string> PictureText(std::span<const uint8_t> picture, int maxShown);

// Makes a display window of the registry's task for a name (font code) and
// fills it: 0, or the error of DisplaySymbol (the window then destroyed),
// or -1 when no window could be made (reported as out of memory with
// `failure`).
int OpenDisplayWindow(APLShellRegistry& shell, const std::string& name, uint32_t symbol, const char* failure);

}  // namespace zolt
