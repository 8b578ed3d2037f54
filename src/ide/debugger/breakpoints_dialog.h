// TAPLBreakpointsDlg: the modal dialog that lists every breakpoint set in
// the task's functions (name, line and the line's text) and clears some or
// all of them. Clear and Clear All only move entries to the pending list;
// OK clears those in the task and tells the task's windows (message 401),
// so that editors drop the marks from their gutters; Cancel clears nothing.
#pragma once

#include <string>

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLShellRegistry;
class TAPLShellWindow;
class TButton;
class TListBox;

class TAPLBreakpointsDlg : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1006;
  // An entry's prefix ("name[line] ") is padded with blanks to this width.
  static constexpr size_t kPrefixWidth = 14;
  // An entry has at most this many characters.
  static constexpr size_t kMaxEntry = 200;
  // A function name has at most this many characters.
  static constexpr size_t kMaxName = 30;
  // Lines of a function that can carry a listed breakpoint.
  static constexpr int kMaxLines = 1000;

  // Builds and fills the dialog from the task of the owner's registry.
  // Throws std::bad_alloc when there is no memory for the name list.
  explicit TAPLBreakpointsDlg(TAPLShellWindow* owner);
  ~TAPLBreakpointsDlg() override;

  void ListBoxBreaksClick(TObject*) { SetEnabledState(); }
  void SetEnabledState();
  void ClearBtnClick(TObject*);
  void ClearAllBtnClick(TObject*);
  // Clears the pending breakpoints in the task and closes the dialog.
  void OKBtnClick(TObject*) override;

  // An entry (font code): the name, "[line] " padded to 14 characters, and
  // as much of the line's text (font code) as fits in 200 characters.
  static std::string MakeEntry(const std::string& name, int line, const std::string& lineText);

  APLShellRegistry* Shell = nullptr;
  TListBox* ListBoxBreaks = nullptr;
  TButton* ClearBtn = nullptr;
  TButton* ClearAllBtn = nullptr;
  TListBox* ListBoxCleared = nullptr;

 private:
  void FinishFormLayout();
  void fill();
  // Offers to fix the first modified editor (or debugger) of the function.
  void offer_fix(const std::string& name);
};

}  // namespace zolt
