// The connection dialog: its panes, the preferences it shows and keeps, and
// the choice it answers.
#include "forms/connect_dialog.h"

#include <charconv>

#include "forms/application.h"
#include "forms/label.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "platform/controls.h"

namespace zolt {

namespace {

template <class T>
T* pane_of(TForm& form, PaneIDT id) {
  // A pane that is missing and one of another type both come out as null here, so either mismatch
  // with the layout ends in the same exception.
  auto* p = dynamic_cast<T*>(form.FindPaneByID(id));
  if (!p) throw LException(err_NilPointer);
  return p;
}

// The result points into the caller's text and must not outlive it; ReadChoice copies it into a
// string within the same expression.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TAPLConnectDlg::TAPLConnectDlg(TComponent* owner) : TOKBottomDlg(owner, kLayoutID) {
  // Must come first: SetInitialValues uses the pane pointers and the radio group set up here.
  FinishFormLayout();
  SetInitialValues();
}

void TAPLConnectDlg::FinishFormLayout() {
  HostLabel = BindPane<TLabel>(5003);
  PortLabel = BindPane<TLabel>(5004);
  LocalButton = pane_of<LRadioButton>(*this, 5005);
  Local64Button = pane_of<LRadioButton>(*this, 5006);
  ServerButton = pane_of<LRadioButton>(*this, 5007);
  HostEdit = pane_of<LEditText>(*this, 5008);
  PortEdit = pane_of<LEditText>(*this, 5009);
  for (LRadioButton* r : {LocalButton, Local64Button, ServerButton}) AddRadio(r);
}

void TAPLConnectDlg::SetInitialValues() {
  if (!is_64bit_system()) {
    // Changed before the button is chosen below, so the disabled button cannot be the one that is
    // on.
    if (prefs.default_apl == 1) prefs.default_apl = 0;
    Local64Button->Disable();
  }
  LRadioButton* on = prefs.default_apl == 0 ? LocalButton : prefs.default_apl == 1 ? Local64Button : ServerButton;
  // Keeps a stored value such as 5, which ReadChoice then hands back for the server button instead
  // of replacing it with 2.
  if (on == ServerButton) mServerValue = prefs.default_apl;
  for (LRadioButton* r : {LocalButton, Local64Button, ServerButton}) r->SetValue(r == on ? 1 : 0);
  // The group learns which one is on, as from a click.
  LRadioGroup::ListenToMessage(msg_ControlClicked, on);
  HostEdit->SetDescriptor(prefs.host);
  PortEdit->SetDescriptor(std::to_string(prefs.port));
}

std::string TAPLConnectDlg::ReadChoice(Choice& out) const {
  // Filled locally and moved to out only at the end, so a refused entry leaves out untouched.
  Choice c;
  c.defaultApl = LocalButton->GetValue() ? 0 : Local64Button->GetValue() ? 1 : mServerValue;
  c.host = std::string(trimmed(HostEdit->GetDescriptor()));
  std::string portText(trimmed(PortEdit->GetDescriptor()));
  int port = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The end check refuses "80x", which parses as 80 but stops at the x. An empty text and a number
  // too big for int set ec; 70000 fits an int and fails the range test, which is why the port is
  // not read straight into 16 bits.
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 1 || port > 65535)
    return "The port must be a number from 1 to 65535.";
  c.port = uint16_t(port);
  // Only a server needs a host; for a local task an empty one is accepted and stored.
  if (c.Remote() && c.host.empty()) return "Enter the host name or address of the APL server.";
  out = std::move(c);
  return {};
}

void TAPLConnectDlg::OKBtnClick(TObject*) {
  Choice c;
  std::string problem = ReadChoice(c);
  if (!problem.empty()) {
    if (Application) Application->MessageBox(problem.c_str(), "Connect to APL", mbOK | mbIconCaution);
    // Leaves before any preference is written and with ModalResult unset, so the three preferences
    // change together or not at all.
    return;
  }
  prefs.default_apl = c.defaultApl;
  prefs.host = c.host;
  prefs.port = c.port;
  ModalResult = idOK;
}

void TAPLConnectDlg::CancelBtnClick(TObject*) { ModalResult = idCancel; }

bool TAPLConnectDlg::Ask(TComponent* owner, Choice& out) {
  auto* dialog = new TAPLConnectDlg(owner);
  int result = 0;
  try {
    result = dialog->ShowModal();
  } catch (...) {
    // sDeletedForm equal to dialog means that the form was already deleted while it ran; only the
    // address is compared, and a second delete is avoided.
    if (TForm::sDeletedForm != dialog) delete dialog;
    throw;
  }
  // The fields are gone with the form, so even a result of idOK cannot be answered with a choice.
  if (TForm::sDeletedForm == dialog) return false;
  // Reads the edit fields once more, so it has to precede the delete.
  bool ok = result == idOK && dialog->ReadChoice(out).empty();
  delete dialog;
  return ok;
}

}  // namespace zolt
