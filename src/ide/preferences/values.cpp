// The preferences dialog's typed values: integers with bounds, margins in
// inches or millimetres, the workspace size with its unit letters, the port
// and the host, each with its message; the factory defaults of the sheet in
// front; and the sample windows that set the default window places.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/page_control.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "forms/label.h"
#include "ide/debugger/watch_window.h"
#include "ide/debugger/window.h"
#include "ide/editor/window.h"
#include "ide/preferences/dialog.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/text.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {

// A hook called with each sample window once it is selected and before it goes modal. It is empty
// unless someone sets it, and the caller tests for that. A hook may close the window, so the
// caller checks again afterwards.
std::function<void(TForm&)> TAPLPreferencesDialog::SampleWindowShown;

namespace {

// Only space and tab count as blank. A line break in an edit is treated as foreign text by the
// readers below.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// --- Integers ---------------------------------------------------------------------

bool TAPLPreferencesDialog::ReadInteger(int32_t* result, TEdit* edit, bool useMin, uint32_t min, bool useMax,
                                        uint32_t max) {
  // Reads leading blanks, then digits, and leaves i at the first character that is neither. The
  // checks below judge the text by where i stopped, so a sign, a letter or a blank after the
  // digits makes the number invalid in an enabled edit.
  const std::string text = edit->GetDescriptor();
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  // The number in 64 bits: a text too long for them, or a value beyond the
  // 32-bit setting, is no number here rather than a number cut short.
  uint64_t value = 0;
  bool digits = false, overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    value = value * 10 + uint64_t(text[i] - '0');
    // Once past the 32-bit maximum, value is pinned at 2^40. Another digit gives about 1.1e13,
    // which is again too large and is pinned again, so no length of text can wrap the 64 bits back
    // into range. For 2147483648 the last digit sets overflow.
    if (value > uint64_t(std::numeric_limits<int32_t>::max())) overflow = true, value = uint64_t(1) << 40;
  }
  // A disabled edit is never refused, and its bounds and trailing text are not checked: "12ab"
  // stores 12, a text with no digits stores 0. An overflowing number leaves the setting as it was.
  if (!edit->IsEnabled()) {
    if (!overflow) *result = digits ? int32_t(value) : 0;
    return true;
  }
  // Both bounds are inclusive. The digits test refuses an empty text, which would otherwise pass
  // as 0 where no minimum is asked for.
  const bool valid = digits && !overflow && i == text.size() && (!useMin || value >= min) && (!useMax || value <= max);
  if (valid) {
    *result = int32_t(value);
    return true;
  }
  char message[96];
  if (useMin && useMax)
    std::snprintf(message, sizeof message, "Please enter a number between %u and %u", min, max);
  else if (useMin)
    std::snprintf(message, sizeof message, "Please enter a number >= %u", min);
  else if (useMax)
    std::snprintf(message, sizeof message, "Please enter a number <= %u", max);
  else
    std::snprintf(message, sizeof message, "Please enter a number");
  // The setting has not been touched on this path, so it keeps its last accepted value.
  Refuse(edit, message);
  return false;
}

bool TAPLPreferencesDialog::ReadPrintWidthEdit() {
  return ReadInteger(&mPrefs.quad_pw, FixedPrintWidthEdit, true, 40, true, 390);
}

bool TAPLPreferencesDialog::ReadMaxSessionLengthEdit() {
  return ReadInteger(&mPrefs.session_length, MaxSessionLengthEdit, true, 2000, true, 10000000);
}

// The exit handlers read their edit as soon as it is left, and drop the result because the reader
// has already shown its message. While cancelling they do nothing, so a half-typed value neither
// raises a message nor reaches mPrefs.
void TAPLPreferencesDialog::FixedPrintWidthEditExit(TObject*) {
  if (!CancelIsActive()) ReadPrintWidthEdit();
}

void TAPLPreferencesDialog::MaxSessionLengthEditExit(TObject*) {
  if (!CancelIsActive()) ReadMaxSessionLengthEdit();
}

// --- Margins ------------------------------------------------------------------------

std::string TAPLPreferencesDialog::MarginText(int32_t value, bool metric) {
  // Margins are kept in hundredths of a millimetre whatever unit is shown. A stored 2540 gives
  // "25.40" in millimetres and "1.00" in inches.
  double v = value / 100.0;
  if (!metric) v /= 25.4;
  char text[64];
  std::snprintf(text, sizeof text, "%.2lf", v);
  return text;
}

// Turns the text back into hundredths of a millimetre, reading it in the unit that
// mPrefs.print_units_metric names at the time of the call. On refusal the stored margin is
// unchanged.
bool TAPLPreferencesDialog::ReadMargin(int32_t* result, TEdit* edit) {
  const std::string text = edit->GetDescriptor();
  double v = 0;
  char rest[2];
  // The second conversion is there to catch leftovers. "1.25" or "1.25 " yields one item, "1.25in"
  // yields two and is refused, and an empty text yields EOF. rest needs room for one character and
  // its terminator.
  const int items = std::sscanf(text.c_str(), "%lf%1s", &v, rest);
  // scanf also accepts words such as "inf" and "nan", which the finite test turns away.
  if (items == 1 && std::isfinite(v)) {
    if (!mPrefs.print_units_metric) v *= 25.4;
    v *= 100;
    // The upper limit is 1000 mm. Testing before the conversion also keeps it within int32_t. For
    // 1.25 inches, v becomes 31.75 and then 3175, which is stored.
    if (v >= 0 && v <= 100000) {
      *result = int32_t(std::trunc(v));
      return true;
    }
  }
  Refuse(edit, "Please enter a valid margin, e.g. 1.25, 10 etc.");
  return false;
}

bool TAPLPreferencesDialog::ReadMarginTopEdit() { return ReadMargin(&mPrefs.print_margin_top, MarginTopEdit); }
bool TAPLPreferencesDialog::ReadMarginLeftEdit() { return ReadMargin(&mPrefs.print_margin_left, MarginLeftEdit); }
bool TAPLPreferencesDialog::ReadMarginRightEdit() { return ReadMargin(&mPrefs.print_margin_right, MarginRightEdit); }
bool TAPLPreferencesDialog::ReadMarginBottomEdit() {
  return ReadMargin(&mPrefs.print_margin_bottom, MarginBottomEdit);
}

void TAPLPreferencesDialog::MarginTopEditExit(TObject*) {
  if (!CancelIsActive()) ReadMarginTopEdit();
}
void TAPLPreferencesDialog::MarginLeftEditExit(TObject*) {
  if (!CancelIsActive()) ReadMarginLeftEdit();
}
void TAPLPreferencesDialog::MarginRightEditExit(TObject*) {
  if (!CancelIsActive()) ReadMarginRightEdit();
}
void TAPLPreferencesDialog::MarginBottomEditExit(TObject*) {
  if (!CancelIsActive()) ReadMarginBottomEdit();
}

void TAPLPreferencesDialog::RefreshPrintingSheet() {
  // Everything here is drawn from mPrefs, so callers must store their changes there first. The
  // unit decides both the radio buttons and how the four margin texts are worded.
  const bool metric = mPrefs.print_units_metric != 0;
  MarginMillimetresRadio->Checked = metric;
  MarginInchesRadio->Checked = !metric;
  MarginTopEdit->SetDescriptor(MarginText(mPrefs.print_margin_top, metric));
  MarginLeftEdit->SetDescriptor(MarginText(mPrefs.print_margin_left, metric));
  MarginRightEdit->SetDescriptor(MarginText(mPrefs.print_margin_right, metric));
  MarginBottomEdit->SetDescriptor(MarginText(mPrefs.print_margin_bottom, metric));
  PrintSyntaxColourCheckBox->Checked = mPrefs.print_syntax_color != 0;
  PrintLineNumbersCheckBox->Checked = mPrefs.print_line_numbers != 0;
  PrintFooterCheckBox->Checked = mPrefs.print_footer != 0;
  PrintHeaderCheckBox->Checked = mPrefs.print_header != 0;
  PrintWrapCheckBox->Checked = mPrefs.print_wrap_lines != 0;
}

void TAPLPreferencesDialog::MarginUnitsRadioButtonClick(TObject*) {
  const bool metric = MarginMillimetresRadio->Checked;
  // A click on the unit already in force must not reread or rewrite the edits.
  if (metric == (mPrefs.print_units_metric != 0)) return;
  // Read in the old unit, every edit tried; then shown in the new one.
  ReadMarginLeftEdit();
  ReadMarginRightEdit();
  ReadMarginTopEdit();
  ReadMarginBottomEdit();
  // The flag may change only after the four reads, since ReadMargin converts by it: "1.00" typed
  // as an inch would otherwise be stored as 100 instead of 2540. A refused margin does not stop
  // the switch; the refresh replaces its text with the last accepted value.
  mPrefs.print_units_metric = metric;
  RefreshPrintingSheet();
}

// --- Workspace size, port, host ---------------------------------------------------------

bool TAPLPreferencesDialog::ReadWSSizeEdit() {
  const std::string text = EditWSSize->GetDescriptor();
  // The 2 GB limit follows the radio button on screen, not mPrefs.default_apl, which may still
  // hold an earlier choice.
  const bool local32 = RadioLocal32->Checked;
  const char* p = text.c_str();
  bool valid = true;
  double kb = 0;
  while (is_blank(*p)) ++p;
  // A decimal number: digits with an optional fraction and exponent (no
  // sign, no hexadecimal, no names such as "inf").
  const char* start = p;
  const char* q = p;
  while (*q >= '0' && *q <= '9') ++q;
  if (*q == '.') {
    ++q;
    while (*q >= '0' && *q <= '9') ++q;
  }
  // At least one digit is needed, on either side of the point: "5." and ".5" pass, a lone "." does
  // not.
  const bool hasDigits = q > start && !(q == start + 1 && *start == '.');
  // An exponent is taken only if digits follow it. In "3e" the scan stays before the e, which then
  // counts as leftover text and makes the size invalid.
  if (hasDigits && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      q = e;
    }
  }
  if (!hasDigits) {
    valid = false;
  } else {
    // strtod gets a copy of just the scanned characters, so it cannot read further than the scan
    // did. In "0x10" it sees "0", and the x is refused below.
    const double number = std::strtod(std::string(start, q).c_str(), nullptr);
    p = q;
    // The limit of 2^31 applies to the number as typed, before its unit is taken into account. A
    // huge exponent such as 1e999 becomes infinite and is refused here too.
    if (!std::isfinite(number) || number < 0 || number > 2147483648.0) valid = false;
    while (is_blank(*p)) ++p;
    // At the end of the text this is the terminator, which matches no unit and so takes the bytes
    // branch. The cast is needed because tolower is undefined for negative char values.
    const char unit = char(std::tolower(static_cast<unsigned char>(*p)));
    if (unit == 'k' || unit == 'm' || unit == 'g') {
      // Sizes are worked out in KB: 800KB gives 800, 3.5MB gives 3584 and 5GB gives 5242880.
      kb = unit == 'k' ? number : unit == 'm' ? number * 1024 : number * 1048576;
      ++p;
      while (is_blank(*p)) ++p;
      // The b is optional, but is accepted only after a unit letter; "4096b" fails on the leftover
      // b.
      if (*p == 'b' || *p == 'B') ++p;
    } else {
      // A bare number is a count of bytes, so 1048576 means 1024 KB.
      kb = number / 1024;
    }
    while (is_blank(*p)) ++p;
    if (*p) valid = false;
  }
  if (valid && local32 && kb > 2097152) valid = false;
  if (!valid) {
    Refuse(EditWSSize, local32 ? "Please enter a valid workspace size (max 2GB for 32-bit APL), e.g. 800KB, 3.5MB etc."
                               : "Please enter a valid workspace size, e.g. 800KB, 3.5MB, 5GB etc.");
    return false;
  }
  // Tested apart from the syntax, so that a well-formed but small size gets a message naming the
  // minimum. mPrefs.wssize is left alone on both refusals.
  if (kb < kMinWsKb) {
    char message[64];
    std::snprintf(message, sizeof message, "The minimum workspace size is %d KB", int(kMinWsKb));
    Refuse(EditWSSize, message);
    return false;
  }
  // The setting is a 32-bit signed number of KB: larger sizes keep its
  // largest value.
  mPrefs.wssize = kb >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                    : int32_t(std::trunc(kb));
  return true;
}

bool TAPLPreferencesDialog::ReadPortEdit() {
  const std::string text = EditPort->GetDescriptor();
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  // The increment inside the comparison steps over either sign. "+80" reads as 80, while a minus
  // refuses even "-0".
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // Digits stop being added once value is above 65536. It can reach 655369 at most, so a long
    // text cannot overflow and still fails the range test.
    if (value <= 65536) value = value * 10 + (text[i] - '0');
  }
  // What follows the digits is not looked at. Port 0 is no port a server
  // can be reached on: refused with the same message.
  if (!digits || negative || value < 1 || value > 65535) {
    Refuse(EditPort, "Invalid TCP/IP port - should be an integer less than 65535");
    return false;
  }
  mPrefs.port = int32_t(value);
  return true;
}

// Any host text is accepted here. The constant true keeps the same form as the readers that can
// refuse.
bool TAPLPreferencesDialog::ReadHostEdit() {
  ReadText(mPrefs.host, EditHost);
  return true;
}

void TAPLPreferencesDialog::EditWSSizeExit(TObject*) {
  if (!CancelIsActive()) ReadWSSizeEdit();
}
void TAPLPreferencesDialog::EditPortExit(TObject*) {
  if (!CancelIsActive()) ReadPortEdit();
}
void TAPLPreferencesDialog::EditHostExit(TObject*) {
  if (!CancelIsActive()) ReadHostEdit();
}

void TAPLPreferencesDialog::RefreshMiscellaneousSheet() {
  char text[64];
  // From 1024 KB up the size is shown in MB, so 1536 appears as "1.5 MB". ReadWSSizeEdit must be
  // able to read both forms, including the blank before the unit.
  if (mPrefs.wssize > 1023)
    std::snprintf(text, sizeof text, "%0.1f MB", mPrefs.wssize / 1024.0);
  else
    std::snprintf(text, sizeof text, "%d KB", int(mPrefs.wssize));
  EditWSSize->SetDescriptor(text);
  // Without a 64-bit system the choice 1 is changed to 0 in mPrefs itself, not just on screen.
  // This must come before the button is picked, or the disabled one would be checked.
  if (!is_64bit_system()) {
    if (mPrefs.default_apl == 1) mPrefs.default_apl = 0;
    RadioLocal64->Enabled = false;
  }
  // Values other than 0, 1 and 2 fall to the prompt button, so one button is always found and the
  // loop below clears the other three.
  TRadioButton* on = mPrefs.default_apl == 1   ? RadioLocal64
                     : mPrefs.default_apl == 2 ? RadioRemote
                     : mPrefs.default_apl == 0 ? RadioLocal32
                                               : RadioPromptClientServer;
  for (TRadioButton* r : {RadioLocal32, RadioLocal64, RadioRemote, RadioPromptClientServer}) r->Checked = r == on;
  EditHost->SetDescriptor(mPrefs.host);
  std::snprintf(text, sizeof text, "%d", int(mPrefs.port));
  EditPort->SetDescriptor(text);
  SafetyCheckBox->Checked = mPrefs.safety != 0;
}

// --- Factory defaults ---------------------------------------------------------------------

void TAPLPreferencesDialog::DefaultDisplaySheet() {
  // Like the other Default methods, this copies only its own sheet's settings into mPrefs and then
  // redraws from there. A setting added to the sheet has to be added here as well, or the button
  // will leave it unchanged.
  const Prefs& d = default_prefs;
  mPrefs.text_font_size = d.text_font_size;
  mPrefs.restore_session = d.restore_session;
  mPrefs.fixed_print_width = d.fixed_print_width;
  mPrefs.quad_pw = d.quad_pw;
  mPrefs.session_length = d.session_length;
  mPrefs.session_background_color = d.session_background_color;
  mPrefs.session_user_input_color = d.session_user_input_color;
  mPrefs.session_apl_output_color = d.session_apl_output_color;
  mPrefs.session_error_message_color = d.session_error_message_color;
  mPrefs.session_system_message_color = d.session_system_message_color;
  RefreshDisplaySheet();
}

void TAPLPreferencesDialog::DefaultSyntaxColouringSheet() {
  mPrefs.syntax_color_on = default_prefs.syntax_color_on;
  // Each entry names its setting by member pointer, so an element added to syntaxElements is reset
  // without a change here.
  for (ColourPref* c : {&defaultForeground, &background}) mPrefs.*(c->setting) = default_prefs.*(c->setting);
  for (ColourPref& c : syntaxElements) mPrefs.*(c.setting) = default_prefs.*(c.setting);
  RefreshSyntaxColouringSheet();
}

void TAPLPreferencesDialog::DefaultWindowSheet() {
  for (int32_t Prefs::*f :
       {&Prefs::session_win_default_x, &Prefs::session_win_default_y, &Prefs::session_win_default_w,
        &Prefs::session_win_default_h, &Prefs::edit_win_default_x, &Prefs::edit_win_default_y,
        &Prefs::edit_win_default_w, &Prefs::edit_win_default_h, &Prefs::debug_win_default_x,
        &Prefs::debug_win_default_y, &Prefs::debug_win_default_w, &Prefs::debug_win_default_h,
        &Prefs::watch_win_default_x, &Prefs::watch_win_default_y, &Prefs::watch_win_default_w,
        &Prefs::watch_win_default_h})
    mPrefs.*f = default_prefs.*f;
  mPrefs.edit_win_default_shrink = default_prefs.edit_win_default_shrink;
  mPrefs.watch_win_default_shrink = default_prefs.watch_win_default_shrink;
  mPrefs.save_window_positions = default_prefs.save_window_positions;
  RefreshWindowSheet();
}

void TAPLPreferencesDialog::DefaultDebugSheet() {
  mPrefs.function_error_action = default_prefs.function_error_action;
  RefreshDebugSheet();
}

void TAPLPreferencesDialog::DefaultPrintingSheet() {
  const Prefs& d = default_prefs;
  mPrefs.print_units_metric = d.print_units_metric;
  mPrefs.print_margin_left = d.print_margin_left;
  mPrefs.print_margin_right = d.print_margin_right;
  mPrefs.print_margin_top = d.print_margin_top;
  mPrefs.print_margin_bottom = d.print_margin_bottom;
  mPrefs.print_syntax_color = d.print_syntax_color;
  mPrefs.print_line_numbers = d.print_line_numbers;
  mPrefs.print_wrap_lines = d.print_wrap_lines;
  mPrefs.print_header = d.print_header;
  mPrefs.print_footer = d.print_footer;
  RefreshPrintingSheet();
}

void TAPLPreferencesDialog::DefaultLibDirSheet() {
  // The sheet has ten libraries, numbered 0 to 9.
  for (int i = 0; i < 10; ++i) mPrefs.library(i) = default_prefs.library(i);
  RefreshLibDirSheet();
}

void TAPLPreferencesDialog::DefaultKeyboardSheet() {
  mPrefs.std_keymap = default_prefs.std_keymap;
  mPrefs.unified_keymap = default_prefs.unified_keymap;
  RefreshKeyboardSheet();
}

void TAPLPreferencesDialog::DefaultMiscellaneousSheet() {
  // The size and the safety setting are fixed here, not taken from default_prefs, so changing them
  // there does not alter this button. 20480 KB is shown as "20.0 MB".
  mPrefs.wssize = 20480;
  mPrefs.safety = 1;
  mPrefs.host = default_prefs.host;
  mPrefs.default_apl = default_prefs.default_apl;
  mPrefs.port = default_prefs.port;
  RefreshMiscellaneousSheet();
}

void TAPLPreferencesDialog::FactoryDefaultsButtonClick(TObject*) {
  // The case numbers are the positions of the sheets, so reordering the pages means reordering
  // these cases. An unknown position does nothing.
  switch (ActiveSheet()) {
    case 0: DefaultDisplaySheet(); break;
    case 1: DefaultSyntaxColouringSheet(); break;
    case 2: DefaultWindowSheet(); break;
    case 3: DefaultDebugSheet(); break;
    case 4: DefaultPrintingSheet(); break;
    case 5: DefaultLibDirSheet(); break;
    case 6: DefaultKeyboardSheet(); break;
    case 7: DefaultMiscellaneousSheet(); break;
    default: break;
  }
}

// --- Sample windows ------------------------------------------------------------------------

namespace {

// Ties a kind of sample to its title and to the four settings that receive its frame. The kind is
// both the index into WinDefaultsButtons and the selector in MakeSampleWindow, so the two must
// stay in step.
struct SampleRow {
  PaneIDT button;
  int kind;
  const char* title;
  int32_t Prefs::*x;
  int32_t Prefs::*y;
  int32_t Prefs::*w;
  int32_t Prefs::*h;
};

constexpr std::array<SampleRow, 4> kSampleWindows = {{
    {5070, 0, "Sample APL session window", &Prefs::session_win_default_x, &Prefs::session_win_default_y,
     &Prefs::session_win_default_w, &Prefs::session_win_default_h},
    {5071, 1, "Sample APL edit window", &Prefs::edit_win_default_x, &Prefs::edit_win_default_y,
     &Prefs::edit_win_default_w, &Prefs::edit_win_default_h},
    {5072, 2, "Sample APL debug window", &Prefs::debug_win_default_x, &Prefs::debug_win_default_y,
     &Prefs::debug_win_default_w, &Prefs::debug_win_default_h},
    {5073, 3, "Sample APL watch window", &Prefs::watch_win_default_x, &Prefs::watch_win_default_y,
     &Prefs::watch_win_default_w, &Prefs::watch_win_default_h},
}};

constexpr const char* kSampleText =
    "Move and resize the sample window in the normal way to define the default position and size.\r\r"
    "Close the window when done.";

}  // namespace

// Creates a window of the real class for each kind, so the user sizes what will later be opened.
// Kinds other than 0, 1 and 2 give a watch window.
TAPLShellText* TAPLPreferencesDialog::MakeSampleWindow(TComponent* owner, int kind) {
  switch (kind) {
    case 0: return new TAPLSessionWin(owner);
    case 1: return new TAPLEditWin(owner, TAPLEditWin::kLayoutID);
    case 2: {
      auto* debug = new TAPLDebugWin(owner);
      debug->StopReason->Caption = "";
      return debug;
    }
    default: return new TAPLWatchWindow(owner);
  }
}

void TAPLPreferencesDialog::WinDefaultsButtonClick(TObject* sender) {
  const SampleRow* row = nullptr;
  for (const SampleRow& r : kSampleWindows)
    if (static_cast<TObject*>(WinDefaultsButtons[size_t(r.kind)]) == sender) row = &r;
  // A sender that is none of the four buttons opens nothing.
  if (!row) return;
  TAPLShellText* window = nullptr;
  // A constructor that throws and a null result end the same way: a message, and the settings
  // unchanged.
  try {
    window = MakeSampleWindow(this, row->kind);
  } catch (...) {
    window = nullptr;
  }
  if (!window) {
    out_of_memory("Cannot create sample window", 2);
    return;
  }
  window->SetWindowTitle(row->title);
  window->Hide();
  window->MakePreview();
  window->Shell = APLShellRegistry::First();
  // A width of 0 means no default place is set, and the window keeps the frame it was built with.
  // Only the width is tested, because 0 is a valid left or top.
  if (mPrefs.*(row->w) != 0) {
    window->Left = mPrefs.*(row->x);
    window->Top = mPrefs.*(row->y);
    window->Width = mPrefs.*(row->w);
    window->Height = mPrefs.*(row->h);
  }
  // No tooltips here: the hint is the window's text.
  if (MRichEdit* text = window->Contents) {
    text->SetTextBuf(kSampleText);
    text->SetAttribute(0x1000, true);
    text->SetHangingIndent(0);
    text->ShowCharPosition(0);
  }
  // The sample is closed as a window is (its close box, Window › Close
  // Window) or as a dialog is (Escape, Return): it then hides, and its
  // frame is kept. While it is up it alone takes the user's input: it is
  // modal as the preferences dialog below it is, and above it.
  window->CloseBoxCancels = 0;
  window->SetAttribute(windAttr_Modal, true);
  // Kept as a plain address to compare with sDeletedForm. The window may be destroyed while it is
  // up, and after that the pointer may be compared but not followed.
  TForm* self = window;
  try {
    window->Select();
    if (SampleWindowShown) SampleWindowShown(*window);
    // The selection or the hook may already have destroyed the window, in which case there is
    // nothing left to run.
    if (TForm::sDeletedForm != self) window->ShowModal();
  } catch (...) {
    // On an exception the sample is deleted unless that has already happened, which avoids both a
    // leak and a second delete. The exception then goes on to the caller.
    if (TForm::sDeletedForm != self) delete window;
    throw;
  }
  // A destroyed window has no frame to read, so the old default place stays.
  if (TForm::sDeletedForm == self) return;
  // The frame must be copied before the delete below. It goes into mPrefs, so pressing the same
  // button again opens the sample where it was left.
  mPrefs.*(row->x) = window->Left;
  mPrefs.*(row->y) = window->Top;
  mPrefs.*(row->w) = window->Width;
  mPrefs.*(row->h) = window->Height;
  delete window;
}

}  // namespace zolt
