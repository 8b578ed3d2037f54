// TAPLStoppedDialog: the modal dialog that asks what to do when the task's
// interpreter stops at a breakpoint, or at an error, while no debugger
// window is open: open the debugger (OK, 1), stop as usual (Cancel, 2) or,
// for a breakpoint only, carry on (Ignore, 3). The task decides whether to
// show it and turns its answer into the interpreter's (task_stops.cpp).
#pragma once

#include <string>

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLShellRegistry;
class TButton;
class TImage;
class TLabel;

class TAPLStoppedDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1010;
  // The label colours (0x00BBGGRR) and alert icons.
  static constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF;
  static constexpr int16_t kStopIcon = 0, kCautionIcon = 2;

  explicit TAPLStoppedDialog(TComponent* owner);
  ~TAPLStoppedDialog() override;

  void SetIcon(int16_t icon);
  // Modal result 3.
  virtual void IgnoreBtnClick(TObject* sender);
  // Fills the dialog: the title ("Stopped at …" or "Stopped in Execute"),
  // and the error message (font code, lines separated by CR LF) in red with
  // the stop icon and Ignore disabled; without one "Breakpoint hit" in blue
  // with the caution icon.
  void Fill(const std::string& title, const std::string& message, bool error);

  TButton* IgnoreBtn = nullptr;
  TLabel* StoppedAtText = nullptr;
  TLabel* StopReasonText = nullptr;
  TImage* StopIconImage = nullptr;

 private:
  void FinishFormLayout();
};

// Runs the dialog owned by the shell's session window and answers its modal
// result; -1 when it cannot be made.
int RunStoppedDialog(APLShellRegistry& shell, const std::string& title, const std::string& message, bool error);

}  // namespace zolt
