// The preferences dialog on the off-screen host: the readers of typed
// values with their messages, the margins' unit switch, the factory
// defaults of the sheet in front, syntax colouring turned off, a click on
// a sample, the colour picker's place, the sample windows, and the
// preferences command: only the messages of what changed, the mount table
// from the libraries, radio buttons clicked, and the settings in the
// preference file where a new zolt-term reads them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "forms/bevel.h"
#include "forms/button.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "forms/page_control.h"
#include "host/host_text.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "ide/debugger/watch_window.h"
#include "ide/debugger/window.h"
#include "ide/editor/window.h"
#include "ide/keyboard/script.h"
#include "ide/preferences/dialog.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/text.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "support/scoped_env.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {
namespace {

// Answers every question with idOK at once, so no message box waits for a user, and keeps each
// text in the order asked. The tests compare these texts with the message they expect, and an
// empty list means that nothing was asked.
class PrefsApp : public CZOLT {
 public:
  int AskUser(const char* text, const char*, int) override {
    asked.push_back(text);
    return idOK;
  }
  std::vector<std::string> asked;
};

// A task whose mount table the test reads.
class MountTask : public APLTaskLocal {
 public:
  // The width of one table row: ten rows of 12 make the 120 characters the library test expects.
  int GetQuadMountWidth() override { return 12; }
  // Keeps only the last table sent. A test that expects no mount at all can therefore check that
  // the string is still empty.
  void SetQuadMount(const char* table) override { mounted = table; }
  std::string mounted;
};

// A registry that logs its broadcasts.
class LoggingShell : public APLShellRegistry {
 public:
  using APLShellRegistry::APLShellRegistry;
  // Every message, 103 included, still goes on to the base class, so windows react as usual. Tests
  // compare `sent` with a whole vector, so both an extra message and a different order fail.
  void BroadcastMsg(int kind, int msg, int arg, void* data) override {
    if (msg != 103) sent.push_back(msg);  // 103 follows every keyboard switch
    APLShellRegistry::BroadcastMsg(kind, msg, arg, data);
  }
  std::vector<int> sent;
};

// Preferences, defaults, the preference file's name and the current host are globals, so each test
// starts by copying them and ends by putting them back. Members are destroyed after the
// destructor's body in reverse order of declaration, so the dialog goes before the app and the
// host; keep that order when adding members.
struct PrefsFixture : ::testing::Test {
  PrefsFixture() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    // The copies are taken before the default resources are initialised, so whatever that step
    // does to the globals is undone as well.
    saved = prefs;
    savedDefaults = default_prefs;
    savedFile = preference_file;
    initialise_default_resources();
    app.MakeMenuBar();
  }
  ~PrefsFixture() override {
    // The hook is static and the tests give it lambdas that hold references to their own locals.
    // Left set, it would reach into a finished test's stack when a later test opened a sample
    // window.
    TAPLPreferencesDialog::SampleWindowShown = nullptr;
    prefs = saved;
    default_prefs = savedDefaults;
    preference_file = savedFile;
    SetCurrentHost(nullptr);
  }
  // The dialog takes the global prefs as they stand at this call, so a test sets them first. Each
  // call replaces the previous dialog, and a reference from an earlier call is then dangling.
  TAPLPreferencesDialog& make() {
    dialog = std::make_unique<TAPLPreferencesDialog>(nullptr);
    dialog->SetPrefs(prefs);
    return *dialog;
  }
  // The reader's result, or the message it showed.
  template <class Read>
  std::string read(TEdit* edit, const char* text, Read reader) {
    // The old messages are cleared before the reader runs, so the one returned belongs to this
    // text. An accepted text gives an empty string, a refused one the last message shown, and a
    // refusal without a message gives "?", which no expected text matches.
    edit->SetDescriptor(text);
    app.asked.clear();
    const bool ok = (dialog.get()->*reader)();
    return ok ? "" : app.asked.empty() ? "?" : app.asked.back();
  }
  OffscreenHost host;
  PrefsApp app;
  Prefs saved, savedDefaults;
  std::string savedFile;
  std::unique_ptr<TAPLPreferencesDialog> dialog;
  test::TempDir dir;
};

TEST_F(PrefsFixture, TheReadersTakeTheirTablesOfTextsAndRefuseWithTheirMessages) {
  TAPLPreferencesDialog& d = make();
  // Turns both outcomes into one string, the stored size in KB or the message, so a single table
  // can list accepted and refused texts together.
  auto wssize = [&](const char* text) {
    std::string m = read(d.EditWSSize, text, &TAPLPreferencesDialog::ReadWSSizeEdit);
    return m.empty() ? std::to_string(d.GetPrefs().wssize) : m;
  };
  const std::string bad32 = "Please enter a valid workspace size (max 2GB for 32-bit APL), e.g. 800KB, 3.5MB etc.";
  const std::string bad = "Please enter a valid workspace size, e.g. 800KB, 3.5MB, 5GB etc.";
  const std::string small = "The minimum workspace size is 200 KB";
  d.RadioLocal32->Checked = true;
  struct Case {
    const char* text;
    std::string expected;
  };
  // A number without a unit counts as bytes: "204800" is 204800 / 1024 = 200 KB, just the minimum,
  // while "102400" is 100 KB and too small. With a unit, "3.5MB" is 3.5 × 1024 = 3584 KB. "2GB" is
  // 2097152 KB and the largest size the 32-bit choice takes, so "5GB" is refused here.
  for (const Case& c : {Case{"800KB", "800"}, Case{"800 kb", "800"}, Case{"800k", "800"}, Case{" 800 K B ", "800"},
                        Case{"3.5MB", "3584"}, Case{"5GB", bad32}, Case{"800", small}, Case{"102400", small}, Case{"199KB", small}, Case{"204800", "200"},
                        Case{"800 KBx", bad32}, Case{"800 B", bad32}, Case{"-5MB", bad32}, Case{"", bad32},
                        Case{"inf", bad32}, Case{"2GB", "2097152"}})
    EXPECT_EQ(wssize(c.text), c.expected) << c.text;
  d.RadioLocal32->Checked = false;
  // With the remote interpreter chosen the 2 GB limit no longer holds: 5 × 1024 × 1024 = 5242880
  // KB is stored, and a malformed text gets the message without the 32-bit wording.
  d.RadioRemote->Checked = true;
  EXPECT_EQ(wssize("5GB"), "5242880");
  EXPECT_EQ(wssize("800 KBx"), bad);

  // The print width, 40 to 390; a disabled edit is taken as it is.
  const std::string between = "Please enter a number between 40 and 390";
  d.FixedPrintWidthEdit->Enabled = true;
  // 4294967336 is 2^32 + 40, so a reader that kept only the low 32 bits would see 40 and accept
  // it. The longer number does not fit in 64 bits either.
  for (const Case& c : {Case{"39", between}, Case{"40", ""}, Case{"390", ""}, Case{"391", between},
                        Case{"80x", between}, Case{"", between}, Case{"4294967336", between},
                        Case{"99999999999999999999999", between}})
    EXPECT_EQ(read(d.FixedPrintWidthEdit, c.text, &TAPLPreferencesDialog::ReadPrintWidthEdit), c.expected) << c.text;
  d.FixedPrintWidthEdit->Enabled = false;
  // With the edit disabled neither the range nor the trailing letters matter: the leading 12 is
  // stored although it is below 40.
  EXPECT_EQ(read(d.FixedPrintWidthEdit, "12ab", &TAPLPreferencesDialog::ReadPrintWidthEdit), "");
  EXPECT_EQ(d.GetPrefs().quad_pw, 12);
  // A number beyond 32 bits is not cut to a smaller one.
  EXPECT_EQ(read(d.FixedPrintWidthEdit, "4294967336", &TAPLPreferencesDialog::ReadPrintWidthEdit), "");
  // Cutting 4294967336 to 32 bits would have stored 40. The 12 is the value left by the read
  // before.
  EXPECT_EQ(d.GetPrefs().quad_pw, 12);

  // The port: digits first, what follows ignored; 1 to 65535.
  const std::string badPort = "Invalid TCP/IP port - should be an integer less than 65535";
  for (const Case& c : {Case{"1134ab", "1134"}, Case{"65535", "65535"}, Case{"65536", badPort}, Case{"0", badPort},
                        Case{"-1", badPort}, Case{"port", badPort}, Case{"99999999999999999999", badPort}}) {
    std::string m = read(d.EditPort, c.text, &TAPLPreferencesDialog::ReadPortEdit);
    EXPECT_EQ(m.empty() ? std::to_string(d.GetPrefs().port) : m, c.expected) << c.text;
  }

  // Margins: inches, then millimetres.
  const std::string badMargin = "Please enter a valid margin, e.g. 1.25, 10 etc.";
  auto margin = [&](const char* text) {
    std::string m = read(d.MarginLeftEdit, text, &TAPLPreferencesDialog::ReadMarginLeftEdit);
    return m.empty() ? std::to_string(d.GetPrefs().print_margin_left) : m;
  };
  // Margins are held in hundredths of a millimetre whatever the unit shown: 1.25 inches × 25.4 ×
  // 100 = 3175. After the switch below, "10" is 10 mm and gives 1000, and the largest accepted
  // value, 1000 mm, gives 100000.
  EXPECT_EQ(margin("1.25"), "3175");
  EXPECT_EQ(margin("-1"), badMargin);
  d.MarginMillimetresRadio->Checked = true;
  d.MarginUnitsRadioButtonClick(d.MarginMillimetresRadio);
  EXPECT_EQ(margin("10"), "1000");
  EXPECT_EQ(margin("1001"), badMargin);
  EXPECT_EQ(margin("10 mm"), badMargin);
  EXPECT_EQ(margin("1000"), "100000");
}

TEST_F(PrefsFixture, ShownValuesAndTheMarginUnitSwitch) {
  // The shown unit changes at 1024 KB: 1023 stays in KB, 1024 becomes 1.0 MB, and 20480 / 1024
  // gives 20.0 MB. Each value needs a new dialog because the prefs are handed over in make().
  prefs.wssize = 1023;
  EXPECT_EQ(make().EditWSSize->GetDescriptor(), "1023 KB");
  prefs.wssize = 1024;
  EXPECT_EQ(make().EditWSSize->GetDescriptor(), "1.0 MB");
  prefs.wssize = 20480;
  prefs.print_units_metric = 0;
  prefs.default_apl = 1;  // no 64-bit task here: shown as the local one
  TAPLPreferencesDialog& d = make();
  EXPECT_EQ(d.EditWSSize->GetDescriptor(), "20.0 MB");
  EXPECT_TRUE(d.RadioLocal32->Checked);
  EXPECT_FALSE(d.RadioLocal64->IsEnabled());
  EXPECT_EQ(d.MarginTopEdit->GetDescriptor(), "1.00");
  d.MarginMillimetresRadio->Checked = true;
  d.MarginUnitsRadioButtonClick(d.MarginMillimetresRadio);
  // The distance stays the same and only its text changes: 1.00 inch × 25.4 = 25.40 mm, in all
  // four edits. This relies on the test leaving the margins at their starting value of one inch.
  for (TEdit* e : {d.MarginTopEdit, d.MarginLeftEdit, d.MarginRightEdit, d.MarginBottomEdit})
    EXPECT_EQ(e->GetDescriptor(), "25.40");
  EXPECT_EQ(d.GetPrefs().print_units_metric, 1);
  EXPECT_TRUE(d.InterpreterGroup->IsVisible() == false);
  EXPECT_FALSE(d.RestoreSessionCheckBox->IsVisible());
}

TEST_F(PrefsFixture, FactoryDefaultsResetOnlyTheSheetInFront) {
  // Each value set here is meant to differ from its default and to belong to one particular sheet,
  // so a reset that reached too far, or did nothing, shows up. Negating the header's default makes
  // it differ whatever that default is.
  prefs.print_margin_top = 999;
  prefs.print_header = !default_prefs.print_header;
  prefs.quad_pw = 123;
  prefs.wssize = 4096;
  prefs.safety = 0;
  prefs.library3 = "/somewhere/";
  prefs.syntax_diamond_color = 0x123456;
  TAPLPreferencesDialog& d = make();
  d.ShowSheet(4);
  d.FactoryDefaultsButtonClick(d.FactoryDefaultsButton);
  EXPECT_EQ(d.GetPrefs().print_margin_top, default_prefs.print_margin_top);
  EXPECT_EQ(d.GetPrefs().print_header, default_prefs.print_header);
  EXPECT_EQ(d.MarginTopEdit->GetDescriptor(), "1.00");
  EXPECT_EQ(d.GetPrefs().quad_pw, 123);  // the display sheet is not touched
  d.ShowSheet(7);
  d.FactoryDefaultsButtonClick(d.FactoryDefaultsButton);
  EXPECT_EQ(d.GetPrefs().wssize, 20480);
  EXPECT_EQ(d.GetPrefs().safety, 1);
  // The library folders belong to sheet 5, so resetting sheet 7 leaves this one as the user set
  // it.
  EXPECT_EQ(d.GetPrefs().library3, "/somewhere/");
  d.ShowSheet(5);
  d.FactoryDefaultsButtonClick(d.FactoryDefaultsButton);
  EXPECT_EQ(d.GetPrefs().library3, default_prefs.library3);
  // The edit has to follow the reset too, because its text is read back into the prefs on OK and
  // the old folder would return.
  EXPECT_EQ(d.libDirControls[3].edit->GetDescriptor(), default_prefs.library3);
  d.ShowSheet(1);
  d.FactoryDefaultsButtonClick(d.FactoryDefaultsButton);
  EXPECT_EQ(d.GetPrefs().syntax_diamond_color, default_prefs.syntax_diamond_color);
  d.ShowSheet(0);
  d.FactoryDefaultsButtonClick(d.FactoryDefaultsButton);
  EXPECT_EQ(d.GetPrefs().quad_pw, default_prefs.quad_pw);
}

TEST_F(PrefsFixture, SyntaxColouringOffGreysTheFourteenButtonsAndAClickPicksTheForeground) {
  prefs.syntax_color_on = 1;
  prefs.syntax_comment_color = 0x00AA00;
  TAPLPreferencesDialog& d = make();
  EXPECT_EQ(syntaxSampleText.size(), 61u);
  EXPECT_EQ(syntaxElements[9].element, 15);
  // The tests address this piece by a fixed index, so the check of its kind catches a change in
  // the sample's pieces. Two characters past its start is a position inside the piece.
  const SampleEntry& comment = syntaxSampleText[18];
  EXPECT_EQ(comment.kind, kTokComment);
  EXPECT_EQ(d.SyntaxSample->GetTextColour(comment.start + 2), 0x00AA00u);
  d.UseSyntaxColouringCheckBox->Checked = false;
  d.UseSyntaxColouringCheckBoxClick(d.UseSyntaxColouringCheckBox);
  int grey = 0;
  for (const ColourPref& c : syntaxElements) {
    // Adds one for a button only when it is grey and both it and its label are disabled, so a
    // half-disabled entry makes the total fall short.
    grey += c.button->Color == 0x808080u && !c.button->IsEnabled() && !c.label->IsEnabled();
  }
  EXPECT_EQ(grey, 14);
  EXPECT_TRUE(defaultForeground.button->IsEnabled());
  EXPECT_TRUE(background.button->IsEnabled());
  // With colouring off even the comment is drawn in the general foreground colour, which is held
  // in syntax_unknown_color.
  EXPECT_EQ(d.SyntaxSample->GetTextColour(comment.start + 2), uint32_t(prefs.syntax_unknown_color));
  // A click anywhere on the sample chooses the foreground colour.
  host.ScriptColourDialog(RGBColor{0xFFFF, 0, 0});
  d.SyntaxSampleRichEditMouseDown(d.SyntaxSample, mbLeft, 0, 5, 5);
  // The picker gives 16 bits a channel and the prefs keep 8, with red in the lowest byte: full
  // red, 0xFFFF, 0, 0, is stored as 0x0000FF.
  EXPECT_EQ(d.GetPrefs().syntax_unknown_color, 0x0000FF);
  EXPECT_EQ(d.SyntaxSample->GetTextColour(comment.start + 2), 0x0000FFu);
  // On again: every class from its setting.
  d.UseSyntaxColouringCheckBox->Checked = true;
  d.UseSyntaxColouringCheckBoxClick(d.UseSyntaxColouringCheckBox);
  // Switching colouring off changed only what was shown. The comment's own colour was kept and
  // comes back.
  EXPECT_EQ(d.SyntaxSample->GetTextColour(comment.start + 2), 0x00AA00u);
  EXPECT_EQ(syntaxElements[12].button->Color, 0x00AA00u);
  // A cancelled picker changes nothing.
  host.ScriptColourDialog(std::nullopt);
  d.ColourButtonClick(syntaxElements[12].button);
  EXPECT_EQ(d.GetPrefs().syntax_comment_color, 0x00AA00);
}

// A click on a piece of either sample, as the user clicks it, asks for that
// piece's colour.
TEST_F(PrefsFixture, AClickOnASampleChoosesTheColourOfThePieceClicked) {
  prefs.syntax_color_on = 1;
  TAPLPreferencesDialog& d = make();
  d.Show();
  auto dispatch = [&] {
    // Handles queued events until none is left, without waiting. Clicks and sheet changes only
    // take effect once this has run.
    for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
  };
  dispatch();
  // Finds the character's box in the text's image, then converts its point to the pane's and the
  // window's coordinates, which is what the host's click takes. One pixel in from the left and
  // halfway down lies within the character. The clock is moved on so that successive clicks are
  // well apart in time.
  auto click = [&](MRichEdit* sample, int offset) {
    SRect32 r;
    sample->GetCharRectangle(offset, r);
    Point at;
    sample->ImageToLocalPoint(SPoint32{r.left + 1, (r.top + r.bottom) / 2}, at);
    sample->LocalToPortPoint(at);
    host.AdvanceTicks(100);
    host.Click(d.GetMacWindow(), at);
    dispatch();
  };
  const Prefs before = d.GetPrefs();
  host.ScriptColourDialog(RGBColor{0xFFFF, 0, 0});
  click(d.SessionSample, sessionSampleText[3].start + 2);  // VALUE ERROR
  EXPECT_EQ(d.GetPrefs().session_error_message_color, 0x0000FF);
  // The neighbouring setting is compared with its value before the click, to show that the piece
  // under the pointer decided which colour was asked for.
  EXPECT_EQ(d.GetPrefs().session_user_input_color, before.session_user_input_color);
  // The syntax sample is on another sheet, which must be in front, with its events handled, before
  // a click can reach it.
  d.ShowSheet(1);
  dispatch();
  const SampleEntry& comment = syntaxSampleText[18];
  EXPECT_EQ(comment.kind, kTokComment);
  host.ScriptColourDialog(RGBColor{0, 0xFFFF, 0});
  click(d.SyntaxSample, comment.start + 2);
  EXPECT_EQ(d.GetPrefs().syntax_comment_color, 0x00FF00);
  EXPECT_EQ(d.SyntaxSample->GetTextColour(comment.start + 2), 0x00FF00u);
}

TEST_F(PrefsFixture, TheColourPickerKeepsClearOfTheScreenEdges) {
  // Normally the picker opens 50 right of and below the dialog: 100 gives 150. The least place is
  // 50 on either axis, and the greatest is 1024 - 533 = 491 across and 768 - 288 = 480 down.
  auto place = [](int l, int t) {
    const Point p = TAPLPreferencesDialog::ColourPickerPlace(l, t, 1024, 768);
    return std::make_pair(int(p.h), int(p.v));
  };
  EXPECT_EQ(place(100, 100), std::make_pair(150, 150));
  EXPECT_EQ(place(-20, -40), std::make_pair(50, 50));
  EXPECT_EQ(place(900, 700), std::make_pair(1024 - 533, 768 - 288));
}

TEST_F(PrefsFixture, ASampleWindowsFrameBecomesTheDefaultAndTheNextOneOpensThere) {
  TAPLPreferencesDialog& d = make();
  std::vector<std::string> titles;
  // Runs while the sample is on screen. The first window is given a new frame, the second must
  // open with it, and the third is the session sample, for which only the title counts. Closing
  // the window lets the button's handler go on and take over the frame.
  TAPLPreferencesDialog::SampleWindowShown = [&](TForm& w) {
    auto& text = dynamic_cast<TAPLShellText&>(w);
    titles.push_back(text.GetWindowTitle());
    EXPECT_TRUE(text.Preview);
    if (titles.size() == 1) {
      w.Left = 120;
      w.Top = 90;
      w.Width = 400;
      w.Height = 300;
    } else if (titles.size() == 2) {
      EXPECT_EQ(int(w.Left), 120);
      EXPECT_EQ(int(w.Width), 400);
    }
    host.CloseBox(w.GetMacWindow());
  };
  d.WinDefaultsButtonClick(d.WinDefaultsButtons[1]);
  EXPECT_EQ(d.GetPrefs().edit_win_default_x, 120);
  EXPECT_EQ(d.GetPrefs().edit_win_default_y, 90);
  EXPECT_EQ(d.GetPrefs().edit_win_default_w, 400);
  EXPECT_EQ(d.GetPrefs().edit_win_default_h, 300);
  d.WinDefaultsButtonClick(d.WinDefaultsButtons[1]);
  d.WinDefaultsButtonClick(d.WinDefaultsButtons[0]);
  EXPECT_EQ(titles, (std::vector<std::string>{"Sample APL edit window", "Sample APL edit window",
                                              "Sample APL session window"}));
}

// Each sample is a window of its kind in preview: the debugger's reason
// pane empty, every command disabled.
TEST_F(PrefsFixture, TheSampleWindowsAreWindowsOfTheirKindInPreview) {
  TAPLPreferencesDialog& d = make();
  std::vector<std::string> kinds;
  TAPLPreferencesDialog::SampleWindowShown = [&](TForm& w) {
    auto& text = dynamic_cast<TAPLShellText&>(w);
    EXPECT_TRUE(text.Preview);
    // Starts as true so that only the call can turn it off; a status left untouched would fail the
    // test.
    bool enabled = true, usesMark = false;
    uint16_t mark = 0;
    text.FindCommandStatus(cmd_Copy, enabled, usesMark, mark, nullptr);
    EXPECT_FALSE(enabled) << text.GetWindowTitle();
    if (auto* debug = dynamic_cast<TAPLDebugWin*>(&w)) {
      kinds.push_back("debug");
      EXPECT_EQ(std::string(debug->StopReason->Caption.c_str()), "");
    } else if (dynamic_cast<TAPLEditWin*>(&w)) {
      kinds.push_back("edit");
    } else if (dynamic_cast<TAPLWatchWindow*>(&w)) {
      kinds.push_back("watch");
    } else if (dynamic_cast<TAPLSessionWin*>(&w)) {
      kinds.push_back("session");
    }
    host.CloseBox(w.GetMacWindow());
  };
  // The buttons are numbered session, edit, debug, watch. A window of no listed kind adds nothing
  // to the list, so the comparison below fails.
  for (int i = 0; i < 4; ++i) d.WinDefaultsButtonClick(d.WinDefaultsButtons[size_t(i)]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"session", "edit", "debug", "watch"}));
}

// Each sample window is modal above the preferences (it alone takes the
// user's input while it is up) and is closed as a window is (its close box,
// Window › Close Window or its key) or as a dialog is (Escape, Return,
// Enter), by the user, not by the modal loop giving up; the frame the user
// gave it becomes its kind's default.
TEST_F(PrefsFixture, EachSampleWindowIsClosedByItsCloseBoxAndByTheKeyboard) {
  struct Gesture {
    const char* name;
    std::function<void(HostWindow*)> act;
  };
  const Gesture gestures[] = {
      {"close box", [&](HostWindow* w) { host.CloseBox(w); }},
      {"Escape", [&](HostWindow*) { host.Key(kVK_Escape, 27); }},
      {"Return", [&](HostWindow*) { host.Key(kVK_Return, 13); }},
      {"Enter", [&](HostWindow*) { host.Key(kVK_ANSI_KeypadEnter, 3); }},
      {"Ctrl+W", [&](HostWindow*) { host.Key(kVK_ANSI_W, 'w', cmdKey); }},
      {"Window > Close Window", [&](HostWindow* w) { EXPECT_TRUE(host.ChooseMenuItem(147, 1, w)); }},
  };
  // What the sample was when it hid.
  struct Seen {
    TForm* window = nullptr;
    bool byUser = false;
    int left = 0, top = 0, width = 0, height = 0;
    // Called as the window hides, while it still exists. The answer and the frame are copied here
    // because they are compared only after the button's handler has returned.
    void Hidden(TObject*) {
      byUser = !window->Unanswered();
      left = window->Left, top = window->Top, width = window->Width, height = window->Height;
    }
  };
  TAPLPreferencesDialog& d = make();
  int n = 0;
  for (int kind = 0; kind < 4; ++kind)
    for (const Gesture& g : gestures) {
      Seen seen;
      bool modal = false;
      ++n;
      // Set anew each round, since it refers to this round's locals. The hide handler has to be in
      // place before the gesture, which may close the window.
      TAPLPreferencesDialog::SampleWindowShown = [&](TForm& w) {
        modal = w.HasAttribute(windAttr_Modal) && w.GetMacWindow()->IsModal();
        seen.window = &w;
        w.OnHide = NotifyEventHandler(&seen, &Seen::Hidden);
        // The running number gives every round its own frame, so one left from an earlier round
        // cannot pass. In the first, 101 to 522 is 421 wide, and the border's 2 make the 423
        // checked below.
        host.DragBounds(w.GetMacWindow(), MakeRect(100 + n, 80 + n, 520 + 2 * n, 380 + n));
        g.act(w.GetMacWindow());
      };
      d.WinDefaultsButtonClick(d.WinDefaultsButtons[size_t(kind)]);
      const std::string what = std::to_string(kind) + " " + g.name;
      EXPECT_TRUE(modal) << what;
      EXPECT_TRUE(seen.byUser) << what;
      const Prefs p = d.GetPrefs();
      // Pointers into the local copy of the prefs, one row for each kind in the order of the
      // buttons, so `kind` picks both the button and the four settings it should have changed.
      const int* row[4][4] = {
          {&p.session_win_default_x, &p.session_win_default_y, &p.session_win_default_w, &p.session_win_default_h},
          {&p.edit_win_default_x, &p.edit_win_default_y, &p.edit_win_default_w, &p.edit_win_default_h},
          {&p.debug_win_default_x, &p.debug_win_default_y, &p.debug_win_default_w, &p.debug_win_default_h},
          {&p.watch_win_default_x, &p.watch_win_default_y, &p.watch_win_default_w, &p.watch_win_default_h}};
      EXPECT_EQ(*row[kind][0], seen.left) << what;
      EXPECT_EQ(*row[kind][1], seen.top) << what;
      EXPECT_EQ(*row[kind][2], seen.width) << what;
      EXPECT_EQ(*row[kind][3], seen.height) << what;
      EXPECT_EQ(seen.width, 420 + n + 2) << what;  // the content and its border
    }
}

TEST_F(PrefsFixture, CancelChecksNothingAndOKStopsAtTheFirstBadValue) {
  TAPLPreferencesDialog& d = make();
  // The edit must be enabled, since a disabled one is taken as it is and 39 would pass.
  d.FixedPrintWidthEdit->Enabled = true;
  d.FixedPrintWidthEdit->SetDescriptor("39");
  d.EditPort->SetDescriptor("0");
  d.libDirControls[2].edit->SetDescriptor("/libs/two/");
  bool canClose = true;
  d.ModalResult = idCancel;
  d.FormCloseQuery(&d, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(app.asked.empty());
  d.ModalResult = idOK;
  d.FormCloseQuery(&d, canClose);
  EXPECT_FALSE(canClose);
  // The port is bad as well, yet there is one message only: checking ends at the print width.
  EXPECT_EQ(app.asked, std::vector<std::string>{"Please enter a number between 40 and 390"});
  // The folder typed is in the prefs although the close was refused.
  EXPECT_EQ(d.GetPrefs().library2, "/libs/two/");
  // A library folder chosen is stored with one final "/".
  host.ScriptFileDialog(FileDialogReply{true, {"/libs/three"}});
  // A final "/" is added when it is missing, as here, and not doubled when the chosen folder
  // already ends in one, as in the next case.
  d.LibNBrowseButtonClick(d.libDirControls[3].button);
  EXPECT_EQ(d.GetPrefs().library3, "/libs/three/");
  host.ScriptFileDialog(FileDialogReply{true, {"/libs/four/"}});
  d.LibNBrowseButtonClick(d.libDirControls[4].button);
  EXPECT_EQ(d.GetPrefs().library4, "/libs/four/");
  // GetPrefs gives independent copies.
  Prefs a = d.GetPrefs();
  a.library4 = "changed";
  EXPECT_EQ(d.GetPrefs().library4, "/libs/four/");
}

// --- The preferences command -----------------------------------------------------------

struct CommandFixture : PrefsFixture {
  // The configuration folder must point to the temporary directory before the file name is asked
  // for, or the test would write to the user's own preferences. The task owns the registry from
  // the reset on, so `shell` is a plain pointer for the tests and is not deleted here.
  CommandFixture() {
    config_env.emplace("XDG_CONFIG_HOME", dir.path());
    preference_file = GetPreferencesFileName();
    saved_prefs = prefs;
    shell = new LoggingShell(&task);
    task.shell.reset(shell);
    shell->JoinChain();
    window = new TAPLShellText(nullptr, TAPLSessionWin::kLayoutID);
    window->WindowType = kSessionWindow;
    window->Shell = shell;
    shell->AddWindowToShell(window);
  }
  ~CommandFixture() override {
    // The window leaves the registry before it is deleted, so the registry keeps no pointer to it.
    // The registry is still alive because the task goes only after this body.
    shell->DeleteWindowFromShell(window);
    delete window;
    config_env.reset();
  }
  // Runs the preferences command; `change` works on the dialog, then OK.
  void Run(std::function<void(TAPLPreferencesDialog&)> change) {
    // The command does not return until its dialog is closed, so the work is done from a
    // periodical that runs in the dialog's event loop. It waits until the dialog is in front,
    // active and without pending events, then acts once.
    struct Act : LPeriodical {
      OffscreenHost* host;
      std::function<void(TAPLPreferencesDialog&)> change;
      void SpendTime(const EventRecord&) override {
        auto* d = dynamic_cast<TAPLPreferencesDialog*>(Application->GetFrontForm());
        if (!d || !change || host->pending() != 0 || !d->IsActive()) return;
        auto c = std::move(change);
        // A moved-from function may still hold something, so it is emptied explicitly. It is
        // emptied before the call so that a later turn, or one that comes during the call, does
        // nothing.
        change = nullptr;
        c(*d);
        // Queued behind any clicks the change has made, so OK comes after they are handled.
        host->Key(kVK_Return, U'\r');
      }
    } act;
    act.host = &host;
    act.change = std::move(change);
    act.StartRepeating();
    shell->sent.clear();
    window->SpecialPreferencesClick(nullptr);
    // The periodical is a local object and must stop being called before it goes out of scope.
    act.StopRepeating();
  }
  std::string PreferenceFileText() {
    // A file that cannot be opened gives an empty string, so a search for a setting fails rather
    // than the reading.
    std::ifstream in(preference_file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  MountTask task;
  LoggingShell* shell = nullptr;
  TAPLShellText* window = nullptr;
  std::optional<test::ScopedEnv> config_env;
};

TEST_F(CommandFixture, OKWithOneSessionColourChangedSendsOnly105AndSavesIt) {
  Run([&](TAPLPreferencesDialog& d) {
    host.ScriptColourDialog(RGBColor{0, 0, 0xFFFF});
    d.ColourButtonClick(sessionElements[1].button);
  });
  EXPECT_EQ(shell->sent, std::vector<int>{105});
  EXPECT_EQ(prefs.session_apl_output_color, 0xFF0000);
  EXPECT_NE(PreferenceFileText().find("*session_apl_output_color:"), std::string::npos);
  // The folders did not change, so no mount table was sent.
  EXPECT_TRUE(task.mounted.empty());
}

TEST_F(CommandFixture, ALibraryChangeRebuildsTheTenRowMountTable) {
  Run([&](TAPLPreferencesDialog& d) { d.libDirControls[1].edit->SetDescriptor("/a/very/long/folder/"); });
  EXPECT_EQ(shell->sent, std::vector<int>{});
  // Stops the test when the table is short, since substr would throw for a start beyond its end.
  ASSERT_EQ(task.mounted.size(), 120u);
  const IText row = internal_from_utf8("/a/very/lon");
  // Row 1 starts at 1 × 12. The folder is cut to 11 characters and a space fills the twelfth, so
  // adjoining rows stay apart. The table is in the internal character set, hence the conversion.
  EXPECT_EQ(task.mounted.substr(12, 12), std::string(row.begin(), row.end()) + " ");
  EXPECT_EQ(task.mounted.substr(108, 12), std::string(12, ' '));
}

TEST_F(CommandFixture, APrintWidthChangedInTheDialogIsReadByANewTerminalSession) {
  Run([&](TAPLPreferencesDialog& d) {
    d.FixedPrintWidthRadio->Checked = true;
    d.PrintWidthRadioButtonClick(d.FixedPrintWidthRadio);
    d.FixedPrintWidthEdit->SetDescriptor("100");
  });
  EXPECT_EQ(shell->sent, std::vector<int>{106});
  EXPECT_NE(PreferenceFileText().find("*quad_pw: 100"), std::string::npos);
  // The terminal program reads the same file on the same road.
  const std::string input = dir.file("in.apl");
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before the program starts.
  std::ofstream(input) << "⎕PW\n)OFF\n";
  // The program gets the same configuration folder as this process. Its error output is joined in
  // so that a failure shows it.
  const std::string command =
      "XDG_CONFIG_HOME='" + dir.path() + "' '" ZOLT_TERM "' '" + input + "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  // The line breaks on both sides make 100 a line of its own, not part of some other output.
  EXPECT_NE(out.find("\n100\n"), std::string::npos) << out;
}

// The user's clicks on the print-width and debug radio buttons: one button
// on at a time in each group, the one clicked; the choice reaches the
// preference file and is what the dialog shows when it opens again.
TEST_F(CommandFixture, ARadioButtonClickedIsTheOneChosenAndTheFileKeepsIt) {
  // Only queues the click at the centre of the button. Inside Run it takes effect once the change
  // function has returned and the dialog's loop goes on, so a state read in the same function is
  // still the old one.
  auto click = [&](TAPLPreferencesDialog& d, LPane* p) {
    Rect r;
    p->CalcPortFrameRect(r);
    host.AdvanceTicks(100);
    host.Click(d.GetMacWindow(), MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  // One digit for each button, Fixed, Window, then the three debug choices, followed by the state
  // of the width edit. One comparison thus shows that each group has a single button on.
  auto shown = [](TAPLPreferencesDialog& d) {
    std::string on;
    for (TRadioButton* r : {d.FixedPrintWidthRadio, d.WindowPrintWidthRadio, d.DebugErrorRadios[0],
                            d.DebugErrorRadios[1], d.DebugErrorRadios[2]})
      on += r->Checked ? '1' : '0';
    return on + (d.FixedPrintWidthEdit->IsEnabled() ? " edit" : " no edit");
  };
  // The strings expected below depend on this starting state, so the test stops here if the
  // defaults differ.
  ASSERT_EQ(prefs.fixed_print_width, 1);
  ASSERT_EQ(prefs.function_error_action, 2);
  std::string before;
  Run([&](TAPLPreferencesDialog& d) {
    before = shown(d);
    click(d, d.WindowPrintWidthRadio);
    Rect tab = d.PageControl->TabRect(4);  // Debug
    Point at = MakePoint((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    d.PageControl->LocalToPortPoint(at);
    host.Click(d.GetMacWindow(), at);
    click(d, d.DebugErrorRadios[1]);
  });
  EXPECT_EQ(before, "10001 edit");
  // Two settings changed but only the print width has a message; the debug choice is just stored.
  EXPECT_EQ(shell->sent, std::vector<int>{106});
  EXPECT_EQ(prefs.fixed_print_width, 0);
  EXPECT_EQ(prefs.function_error_action, 1);
  std::string file = PreferenceFileText();
  EXPECT_NE(file.find("*fixed_print_width: False"), std::string::npos) << file;
  EXPECT_NE(file.find("*function_error_action: 1"), std::string::npos) << file;
  // Opened again: the choices as made; Fixed chosen again is kept too.
  Run([&](TAPLPreferencesDialog& d) {
    before = shown(d);
    click(d, d.FixedPrintWidthRadio);
  });
  // Window and the second debug button are on, and the width edit is disabled since no fixed width
  // applies.
  EXPECT_EQ(before, "01010 no edit");
  EXPECT_EQ(prefs.fixed_print_width, 1);
  file = PreferenceFileText();
  // The new value must replace the earlier line, not stand beside it, or the file would hold both.
  EXPECT_EQ(file.find("*fixed_print_width: False"), std::string::npos) << file;
  EXPECT_NE(file.find("*fixed_print_width: True"), std::string::npos) << file;
}

}  // namespace
}  // namespace zolt
