// TMessageBox: the modal alert of the form layer, built from layout 128: a
// text (pane 1001), up to three buttons (1002 to 1004) and an icon (1005),
// chosen by a flag word. TApplication::MessageBox shows one and answers the
// number of the button pressed; ShowMessageBox does where the program has
// no application too. TOKBottomDlg: the base of the standard dialogs, a form
// with an OK (pane 5001) and a Cancel button (5002).
#pragma once

#include <string_view>

#include "forms/form.h"

namespace zolt {

class TButton;
class TLabel;

// Results: the button pressed; idNoAnswer where nobody could answer and the
// box had no answer that changes nothing (TForm::Unanswered).
enum TMessageBoxResult : int {
  idNoAnswer = -1,
  idOK = 1,
  idCancel = 2,
  idAbort = 3,
  idRetry = 4,
  idIgnore = 5,
  idYes = 6,
  idNo = 7
};

// Flag bits: button sets, default button, icon.
enum TMessageBoxFlags : int {
  mbOK = 0x01,
  mbOKCancel = 0x02,
  mbYesNo = 0x04,
  mbYesNoCancel = 0x08,
  mbRetryCancel = 0x10,
  mbAbortRetryIgnore = 0x20,
  mbIconStop = 0x40,
  mbIconCaution = 0x80,
  mbIconNote = 0x100,
  mbIconQuestion = 0x200,
  mbDefButton1 = 0x400,
  mbDefButton2 = 0x800,
  mbDefButton3 = 0x1000,
  mbNoDefButton = 0x2000,
};

class TMessageBox : public TForm {
 public:
  static constexpr int16_t kLayoutID = 128;
  explicit TMessageBox(TComponent* owner);

  // Lays out the box for the flags and runs it modally; the number of the
  // button pressed, 0 when the box has none, idNoAnswer when nobody could
  // answer (a box without Cancel, or without OK as its only button).
  int ShowMessage(const char* text, const char* caption, int flags);
  // A box made for one message, shown and gone (TApplication::MessageBox).
  static int Show(TComponent* owner, const char* text, const char* caption, int flags);
  // A button's message, 1 to 7, is the result and ends the box.
  void ListenToMessage(MessageT message, void* param) override;

  // The label's text for a message: line breaks become blanks, an empty
  // line between paragraphs a paragraph break (two CRs); at most 254
  // characters.
  static std::string LabelText(std::string_view text);

 private:
  // The box made as wide as its text needs, within the screen's width.
  void fit_to_text(TLabel& label, int rightMargin);
  int mFlags = 0;
  int mResult = 0;
  TButton* mButtons[3] = {nullptr, nullptr, nullptr};
};

// The program's message box: the application's (TApplication::MessageBox,
// which the environment makes its own), or, in a program without one (the
// terminal session), a box nobody answers: it says its line and takes its
// own answer, or refuses, as every modal form there does (TForm::ShowModal).
int ShowMessageBox(const char* text, const char* caption, int flags);

class TOKBottomDlg : public TForm {
 public:
  TOKBottomDlg(TComponent* owner, int16_t layoutID);
  virtual void OKBtnClick(TObject* sender);
  virtual void CancelBtnClick(TObject* sender);

  TButton* OKBtn = nullptr;
  TButton* CancelBtn = nullptr;

 private:
  void FinishFormLayout();
};

}  // namespace zolt
