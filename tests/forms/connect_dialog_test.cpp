// The connection dialog: the preferences it shows, the choice it answers
// and keeps, and a choice it refuses.
#include <gtest/gtest.h>

#include "forms/connect_dialog.h"
#include "forms/formkit.h"
#include "forms/label.h"
#include "host/preferences.h"
#include "platform/keys.h"

namespace zolt {
namespace {

using test::FormFixture;

// Checks the connection dialog through the global preferences: each test sets them, then builds
// the dialog, which fills its controls from them, so a change made after Make would not show in
// that dialog. The fixture saves the preferences once the base is set up and puts them back before
// the base is torn down, so no test leaks its values into the next. Some tests read the controls
// directly through ReadChoice; others run the dialog modally with keys queued beforehand.
class ConnectDialog : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    saved = prefs;
    prefs.default_apl = 0;
    prefs.host = "apl.example";
    prefs.port = 1134;
  }
  void TearDown() override {
    prefs = saved;
    FormFixture::TearDown();
  }
  TAPLConnectDlg* Make() {
    auto* d = new TAPLConnectDlg(nullptr);
    forms.push_back(d);
    return d;
  }
  Prefs saved;
};

TEST_F(ConnectDialog, ShowsThePreferences) {
  TAPLConnectDlg* d = Make();
  EXPECT_TRUE(d->LocalButton->GetValue());
  EXPECT_FALSE(d->ServerButton->GetValue());
  EXPECT_EQ(d->HostEdit->GetDescriptor(), "apl.example");
  EXPECT_EQ(d->PortEdit->GetDescriptor(), "1134");
  EXPECT_EQ(d->HostLabel->Owner, static_cast<TComponent*>(d));
  EXPECT_EQ(d->GetCurrentRadio(), d->LocalButton);

  // A 64-bit task is not to be had here: 1 becomes 0, its button disabled.
  prefs.default_apl = 1;
  TAPLConnectDlg* d64 = Make();
  EXPECT_EQ(prefs.default_apl, 0);
  EXPECT_TRUE(d64->LocalButton->GetValue());
  EXPECT_FALSE(d64->Local64Button->GetValue());
  EXPECT_FALSE(d64->Local64Button->IsEnabled());

  // Any other value is the server, and is kept as it is.
  prefs.default_apl = 7;
  TAPLConnectDlg* d7 = Make();
  EXPECT_TRUE(d7->ServerButton->GetValue());
  EXPECT_FALSE(d7->LocalButton->GetValue());
  TAPLConnectDlg::Choice c;
  EXPECT_EQ(d7->ReadChoice(c), "");
  // The radio buttons only tell local from server, so the 7 has to come from the preference. With
  // a starting preference of 0, choosing the server gives 2 instead, as the next test expects.
  EXPECT_EQ(c.defaultApl, 7);
  EXPECT_TRUE(c.Remote());
  EXPECT_EQ(c.host, "apl.example");
  EXPECT_EQ(c.port, 1134);
}

TEST_F(ConnectDialog, ReadsItsFields) {
  TAPLConnectDlg* d = Make();
  struct Case {
    const char* host;
    const char* port;
    bool server;
    const char* problem;
    const char* hostRead;
  };
  const char* badPort = "The port must be a number from 1 to 65535.";
  // The port is checked even for a local choice ("12x" and "" fail with server false), while an
  // empty host is refused only for the server. 65535 and 65536 sit on either side of the upper
  // limit. In refused rows hostRead is not compared.
  for (const Case& k : {Case{" h1 ", " 2000 ", true, "", "h1"}, Case{"", "1", false, "", ""},
                        Case{"h", "65535", true, "", "h"}, Case{"h", "0", true, badPort, ""},
                        Case{"h", "65536", true, badPort, ""}, Case{"h", "12x", false, badPort, ""},
                        Case{"h", "", false, badPort, ""},
                        Case{"  ", "1134", true, "Enter the host name or address of the APL server.", ""}}) {
    d->HostEdit->SetDescriptor(k.host);
    d->PortEdit->SetDescriptor(k.port);
    d->LocalButton->SetValue(k.server ? 0 : 1);
    d->ServerButton->SetValue(k.server ? 1 : 0);
    TAPLConnectDlg::Choice c;
    // A marker value: a refused reading must leave it in place.
    c.port = 99;
    EXPECT_EQ(d->ReadChoice(c), k.problem) << k.host << "/" << k.port;
    if (*k.problem == 0) {
      EXPECT_EQ(c.defaultApl, k.server ? 2 : 0);
      EXPECT_EQ(c.host, k.hostRead);
    } else {
      EXPECT_EQ(c.port, 99);  // untouched
    }
  }
}

TEST_F(ConnectDialog, ConfirmedItKeepsAndAnswersTheChoice) {
  prefs.default_apl = 2;
  prefs.host = "server.local";
  prefs.port = 4000;
  // Queued first because Ask does not return until the dialog has ended.
  host.Key(kVK_Return, U'\r');
  TAPLConnectDlg::Choice c;
  ASSERT_TRUE(TAPLConnectDlg::Ask(nullptr, c));
  EXPECT_TRUE(c.Remote());
  EXPECT_EQ(c.host, "server.local");
  EXPECT_EQ(c.port, 4000);
  // Cancelled: nothing answered.
  host.Key(kVK_Escape, 0x1B);
  EXPECT_FALSE(TAPLConnectDlg::Ask(nullptr, c));
}

TEST_F(ConnectDialog, ABadPortIsExplainedAndTheDialogStays) {
  TAPLConnectDlg* d = Make();
  d->PortEdit->SetDescriptor("99999");
  d->ServerButton->SetValue(1);
  d->LocalButton->SetValue(0);
  // OK: the message box comes up and is answered; the dialog stays; then
  // the port is mended and OK ends it.
  host.Key(kVK_Return, U'\r');
  host.Key(kVK_Return, U'\r');
  struct Mend : LPeriodical {
    TAPLConnectDlg* d;
    OffscreenHost* host;
    bool done = false, sawBox = false;
    void SpendTime(const EventRecord&) override {
      // Looked at before the early return below, since the dialog is not active while the box is
      // in front.
      if (dynamic_cast<TMessageBox*>(Application->GetFrontForm())) sawBox = true;
      // Waits until both queued Returns are used up and the dialog is active again, then acts once
      // only; otherwise the new port could be typed while the box is still up.
      if (done || host->pending() != 0 || !d->IsActive()) return;
      done = true;
      d->PortEdit->SetDescriptor("2001");
      host->Key(kVK_Return, U'\r');
    }
  } mend;
  mend.d = d;
  mend.host = &host;
  mend.StartRepeating();
  EXPECT_EQ(d->ShowModal(), idOK);
  // mend lives on the stack, so it must stop repeating before the test returns.
  mend.StopRepeating();
  EXPECT_TRUE(mend.done);
  EXPECT_TRUE(mend.sawBox);
  EXPECT_EQ(prefs.default_apl, 2);
  EXPECT_EQ(prefs.port, 2001);
  EXPECT_EQ(prefs.host, "apl.example");
}

}  // namespace
}  // namespace zolt
