// TAPLConnectDlg: the connection dialog. It shows where the first task runs
// (the default_apl preference as three radio buttons: a local task, a local
// 64-bit task, only on a 64-bit system, or an APL server) and the host and
// port of the server (the host and port preferences) as two edit fields,
// with OK and Cancel; built from layout 1034.
//
// Confirmed, it keeps the choice in the preferences (saved with them at the
// end) and hands it back (Ask); opening the remote task through the link is
// the caller's part.
#pragma once

#include <cstdint>
#include <string>

#include "forms/message_box.h"

namespace zolt {

class LEditText;
class LRadioButton;
class TLabel;

class TAPLConnectDlg : public TOKBottomDlg {
 public:
  static constexpr int16_t kLayoutID = 1034;

  // What the dialog answers.
  struct Choice {
    int32_t defaultApl = 0;
    std::string host;
    uint16_t port = 0;
    // A task on an APL server.
    bool Remote() const { return defaultApl != 0 && defaultApl != 1; }
  };

  // Builds the form, binds its panes (LException('nilP') when one is
  // missing) and shows the preferences; a default_apl of 1 on a system that
  // is not 64-bit becomes 0 in the preferences.
  explicit TAPLConnectDlg(TComponent* owner);

  // The choice the fields show; an empty text when it can be taken, else
  // what is wrong (a port that is no number from 1 to 65535; a server
  // without a host).
  std::string ReadChoice(Choice& out) const;
  // OK keeps a valid choice in the preferences and ends the dialog; an
  // invalid one is explained in a message box and the dialog stays.
  void OKBtnClick(TObject* sender) override;
  void CancelBtnClick(TObject* sender) override;
  // Runs the dialog modally: true, with the choice, when it was confirmed.
  static bool Ask(TComponent* owner, Choice& out);

  TLabel* HostLabel = nullptr;
  TLabel* PortLabel = nullptr;
  LRadioButton* LocalButton = nullptr;
  LRadioButton* Local64Button = nullptr;
  LRadioButton* ServerButton = nullptr;
  LEditText* HostEdit = nullptr;
  LEditText* PortEdit = nullptr;

 private:
  void FinishFormLayout();
  void SetInitialValues();
  // The default_apl value the third button stands for: the stored one when
  // it was neither 0 nor 1, else 2.
  int32_t mServerValue = 2;
};

}  // namespace zolt
