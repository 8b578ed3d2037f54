// The preferences dialog's colours: the colour-button records and their
// tables, the session and syntax-colouring samples, the refreshers of the
// display and syntax colouring sheets, the font size, and the colour picker
// started from a button or from a click on a piece of sample text.
#include <cstring>

#include "forms/application.h"
#include "forms/bevel.h"
#include "forms/button.h"
#include "forms/colour.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/page_control.h"
#include "ide/preferences/dialog.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/client_point.h"
#include "ide/shell/environment.h"
#include "platform/host_dialogs.h"
#include "platform/scrap.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {

// Ties each colour setting to its button, its label and the sample text it colours. InitColours
// must run first: it finds the controls and fills in where each sample piece starts, and the
// refreshers use both unchecked. The refreshers then paint buttons and samples from mPrefs. A
// click on a button or on a sample piece leads to the same record and to ChangeColourPref, which
// runs the picker, stores the result in mPrefs and repaints what depends on it. The tables are
// global, so a newly initialised dialog takes them over from an earlier one.
ColourPref sessionBackground{&Prefs::session_background_color, 0, -1, "SessionBackgroundColourButton",
                             "SessionBackgroundColourLabel"};
// The first number tells ChangeColourPref what to repaint: 0 the session background, 1 session
// text, 2 the syntax background, 3 syntax text. The second is compared with the kind of the sample
// pieces; the backgrounds have -1 because they colour no text.
std::array<ColourPref, 4> sessionElements = {{
    {&Prefs::session_user_input_color, 1, 0, "SessionUserInputColourButton", "SessionUserInputColourLabel"},
    {&Prefs::session_apl_output_color, 1, 1, "SessionAPLOutputColourButton", "SessionAPLOutputColourLabel"},
    {&Prefs::session_error_message_color, 1, 2, "SessionErrorMessageColourButton", "SessionErrorMessageColourLabel"},
    {&Prefs::session_system_message_color, 1, 3, "SessionSystemMessageColourButton",
     "SessionSystemMessageColourLabel"},
}};
// Without a label name, label stays null and the picker gets an empty prompt.
ColourPref defaultForeground{&Prefs::syntax_unknown_color, 3, 0, "SyntaxForegroundColourButton", nullptr};
ColourPref background{&Prefs::syntax_background_color, 2, -1, "SyntaxBackgroundColourButton", nullptr};
// The element numbers must agree with the kinds in syntaxSampleText, but the order of the records
// is free, as 15 between 9 and 10 shows. Each record here needs a label, because
// RefreshSyntaxColouringSheet uses it without a test.
std::array<ColourPref, 14> syntaxElements = {{
    {&Prefs::syntax_primitive_color, 3, 1, "SyntaxPrimitiveColourButton", "SyntaxPrimitiveColourLabel"},
    {&Prefs::syntax_flow_color, 3, 2, "SyntaxFlowColourButton", "SyntaxFlowColourLabel"},
    {&Prefs::syntax_quadname_color, 3, 3, "SyntaxQuadNameColourButton", "SyntaxQuadNameColourLabel"},
    {&Prefs::syntax_function_color, 3, 4, "SyntaxFunctionColourButton", "SyntaxFunctionColourLabel"},
    {&Prefs::syntax_globalvar_color, 3, 5, "SyntaxGlobalVarColourButton", "SyntaxGlobalVarColourLabel"},
    {&Prefs::syntax_localvar_color, 3, 6, "SyntaxLocalVarColourButton", "SyntaxLocalVarColourLabel"},
    {&Prefs::syntax_label_color, 3, 7, "SyntaxLabelColourButton", "SyntaxLabelColourLabel"},
    {&Prefs::syntax_argument_color, 3, 8, "SyntaxArgumentColourButton", "SyntaxArgumentColourLabel"},
    {&Prefs::syntax_result_color, 3, 9, "SyntaxResultColourButton", "SyntaxResultColourLabel"},
    {&Prefs::syntax_undefined_color, 3, 15, "SyntaxUndefinedColourButton", "SyntaxUndefinedColourLabel"},
    {&Prefs::syntax_string_color, 3, 10, "SyntaxStringColourButton", "SyntaxStringColourLabel"},
    {&Prefs::syntax_numeric_color, 3, 11, "SyntaxNumericColourButton", "SyntaxNumericColourLabel"},
    {&Prefs::syntax_comment_color, 3, 12, "SyntaxCommentColourButton", "SyntaxCommentColourLabel"},
    {&Prefs::syntax_diamond_color, 3, 14, "SyntaxDiamondColourButton", "SyntaxDiamondColourLabel"},
}};

// Only text and kind are given; load_sample works out start and length. Kind 0 occurs twice, so
// colouring must go through all the entries and not stop at the first match.
std::array<SampleEntry, 5> sessionSampleText = {{
    {"      )FNS\r\n", 0},
    {"DISPLAY RUNTESTS        STATS\r\n", 1},
    {"      RUNTEST\r\n", 0},
    {"VALUE ERROR\r\n      RUNTEST\r\n      ^\r\n", 2},
    {"=== Session saved: /home/user/sample.sess  2001-08-23 17.04.28 ===", 3},
}};

// The pieces are joined in this order without gaps, so blanks and line ends need entries of their
// own to keep the later positions right.
std::array<SampleEntry, 61> syntaxSampleText = {{
    // W←LA FUNC RA;C;F;N;⎕CT;⎕IO
    {"W", kTokResult}, {"←", kTokPrimitive}, {"LA", kTokArgument}, {" ", kTokBlank}, {"FUNC", kTokFunction},
    {" ", kTokBlank}, {"RA", kTokArgument}, {";", kTokPrimitive}, {"C", kTokLocal}, {";", kTokPrimitive},
    {"F", kTokLocal}, {";", kTokPrimitive}, {"N", kTokLocal}, {";", kTokPrimitive}, {"⎕CT", kTokLocal},
    {";", kTokPrimitive}, {"⎕IO", kTokLocal}, {"\r", kTokBlank},
    // ⍝ Sample function
    {"⍝ Sample function", kTokComment}, {"\r", kTokBlank},
    // ⎕ES(0≡¨0⍴RA)/5 4 ⍝ DOMAIN ERROR if not numeric
    {"⎕ES", kTokSystemName}, {"(", kTokPrimitive}, {"0", kTokNumber}, {"≡¨", kTokPrimitive}, {"0", kTokNumber},
    {"⍴", kTokPrimitive}, {"RA", kTokArgument}, {")/", kTokPrimitive}, {"5", kTokNumber}, {" ", kTokBlank},
    {"4", kTokNumber}, {" ", kTokBlank}, {"⍝ DOMAIN ERROR if not numeric", kTokComment}, {"\r", kTokBlank},
    // →(0=⎕NC 'LA')/LBL ⋄ LA←DEFAULT∆PRECISION
    {"→", kTokFlow}, {"(", kTokPrimitive}, {"0", kTokNumber}, {"=", kTokPrimitive}, {"⎕NC", kTokSystemName},
    {" ", kTokBlank}, {"'LA'", kTokString}, {")/", kTokPrimitive}, {"LBL", kTokLabel}, {" ", kTokBlank},
    {"⋄", kTokDiamond}, {" ", kTokBlank}, {"LA", kTokArgument}, {"←", kTokPrimitive},
    {"DEFAULT∆PRECISION", kTokGlobal}, {"\r", kTokBlank},
    // LBL:
    {"LBL:", kTokLabel}, {"\r", kTokBlank},
    // :For C :In CTLVEC
    {":For", kTokFlow}, {" ", kTokBlank}, {"C", kTokLocal}, {" ", kTokBlank}, {":In", kTokFlow}, {" ", kTokBlank},
    {"CTLVEC", kTokUndefined}, {"\r  ", kTokBlank},
    // "Iterating.."
    {"\"Iterating..\"", kTokString},
}};

namespace {

// A sample text piece in the font code, each CR LF one CR.
std::string sample_font_text(const char* utf8) {
  std::vector<uint8_t> f = UTF8ToFontText(utf8);
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    // A line end must count as one position, or each later piece would be coloured one place too
    // far along. The piece "      )FNS" with CR LF is thus 11 long, not 12, and the next one
    // starts at 11.
    if (f[i] == '\r' && i + 1 < f.size() && f[i + 1] == '\n') continue;
    out.push_back(char(f[i]));
  }
  return out;
}

// Lengths are measured after conversion to the font code, where a character such as ← no longer
// takes its three UTF-8 bytes. Each start is the sum of the lengths before it, which gives
// entry_at the ascending order it relies on.
template <size_t N>
void load_sample(MRichEdit* sample, std::array<SampleEntry, N>& entries) {
  sample->Clear();
  sample->SelectAll();
  if (TFont* font = GetAPLTextFont()) sample->Font = *font;
  int32_t position = 0;
  for (SampleEntry& e : entries) {
    const std::string text = sample_font_text(e.text);
    e.start = position;
    e.length = int32_t(text.size());
    sample->InsertAt(position, text.c_str());
    position += e.length;
  }
}

// The entry holding a character position: entries tried in order, giving
// up at the first that starts after it.
template <size_t N>
const SampleEntry* entry_at(const std::array<SampleEntry, N>& entries, int position) {
  for (const SampleEntry& e : entries) {
    // Starts ascend, so no later entry can hold the position either.
    if (e.start > position) return nullptr;
    // The end is exclusive: with start 0 and length 11, position 10 belongs to this entry and 11
    // to the next.
    if (position < e.start + e.length) return &e;
  }
  return nullptr;
}

}  // namespace

void TAPLPreferencesDialog::InitColourPref(ColourPref* pref) {
  // The layout's named panes, found by their Name among the form's panes.
  std::function<TComponent*(LView*, const char*)> find = [&](LView* v, const char* name) -> TComponent* {
    // The search goes depth first: a pane's own name is tried before its subpanes, and the first
    // match wins. A pane that is no TComponent has no name to compare, but its subpanes are still
    // searched.
    for (LPane* p : v->GetSubPanes()) {
      if (auto* c = dynamic_cast<TComponent*>(p); c && std::strcmp(c->Name.c_str(), name) == 0) return c;
      if (auto* sub = dynamic_cast<LView*>(p))
        if (TComponent* hit = find(sub, name)) return hit;
    }
    return nullptr;
  };
  // The cast gives null both for a missing pane and for one of the wrong type, so either mistake
  // in the layout throws here and not at a later click.
  pref->button = dynamic_cast<MColourButton*>(find(this, pref->buttonName));
  if (!pref->button) throw LException(err_NilPointer);
  pref->button->Owner = this;
  pref->button->OnClick = NotifyEventHandler(this, &TAPLPreferencesDialog::ColourButtonClick);
  // Stays null for a record without a label name; ChangeColourPref tests for that.
  pref->label = nullptr;
  if (pref->labelName) {
    pref->label = dynamic_cast<TLabel*>(find(this, pref->labelName));
    if (!pref->label) throw LException(err_NilPointer);
  }
}

// Both samples are loaded here, before any refresher runs, since colouring depends on the start
// and length of each piece.
void TAPLPreferencesDialog::InitColours() {
  InitColourPref(&sessionBackground);
  for (ColourPref& c : sessionElements) InitColourPref(&c);
  load_sample(SessionSample, sessionSampleText);
  InitColourPref(&defaultForeground);
  InitColourPref(&background);
  for (ColourPref& c : syntaxElements) InitColourPref(&c);
  load_sample(SyntaxSample, syntaxSampleText);
}

void TAPLPreferencesDialog::SetSampleBackground(MRichEdit* sample, int32_t colour) {
  sample->Color = uint32_t(colour);
}

void TAPLPreferencesDialog::ColourSessionSample() {
  for (ColourPref& c : sessionElements) {
    // The record holds a pointer to a Prefs member, so the same loop reads a different setting of
    // mPrefs for each element.
    const int32_t colour = mPrefs.*(c.setting);
    for (const SampleEntry& e : sessionSampleText)
      if (e.kind == c.element) SessionSample->SetTextColour(e.start, e.length, uint32_t(colour));
    c.button->Color = uint32_t(colour);
  }
}

void TAPLPreferencesDialog::ColourSyntaxSample() {
  if (!mPrefs.syntax_color_on) {
    // With colouring off the whole sample takes the default foreground, and the colours of the
    // separate elements are ignored.
    SyntaxSample->SetTextColour(0, SyntaxSample->GetTextLen(), uint32_t(mPrefs.syntax_unknown_color));
    return;
  }
  for (ColourPref& c : syntaxElements) {
    for (const SampleEntry& e : syntaxSampleText)
      if (e.kind == c.element) SyntaxSample->SetTextColour(e.start, e.length, uint32_t(mPrefs.*(c.setting)));
  }
}

void TAPLPreferencesDialog::RefreshDisplaySheet() {
  // A size that is not in the list leaves the combo box's choice as it was.
  for (size_t i = 0; i < fontSizes.size(); ++i)
    if (fontSizes[i] == mPrefs.text_font_size) FontSizeComboBox->SetItemIndex(int(i));
  // The size is changed before the label is centred, so that Width and Height are read afterwards.
  // In a panel 200 wide, a label of 80 goes to 100 - 40 = 60.
  SampleFontLabel->Font->Size = mPrefs.text_font_size;
  SampleFontLabel->Left = int(SampleFontPanel->Width) / 2 - int(SampleFontLabel->Width) / 2;
  SampleFontLabel->Top = int(SampleFontPanel->Height) / 2 - int(SampleFontLabel->Height) / 2;
  RestoreSessionCheckBox->Checked = mPrefs.restore_session != 0;
  // Both radio buttons are set from the one flag, so exactly one of them is checked.
  FixedPrintWidthRadio->Checked = mPrefs.fixed_print_width != 0;
  WindowPrintWidthRadio->Checked = mPrefs.fixed_print_width == 0;
  FixedPrintWidthEdit->SetDescriptor(std::to_string(mPrefs.quad_pw));
  FixedPrintWidthEdit->Enabled = mPrefs.fixed_print_width != 0;
  MaxSessionLengthEdit->SetDescriptor(std::to_string(mPrefs.session_length));
  sessionBackground.button->Color = uint32_t(mPrefs.session_background_color);
  SetSampleBackground(SessionSample, mPrefs.session_background_color);
  SessionSample->SetFontSize(SampleFontLabel->Font->Size);
  SessionSample->SelLength = 0;
  ColourSessionSample();
}

void TAPLPreferencesDialog::FontSizeComboBoxChange(TObject*) {
  const int index = FontSizeComboBox->GetItemIndex();
  // Without a selection the index is negative, and the size stays as it is.
  if (index < 0 || index >= int(fontSizes.size())) return;
  mPrefs.text_font_size = fontSizes[size_t(index)];
  SampleFontLabel->Font->Size = mPrefs.text_font_size;
  SampleFontLabel->Left = int(SampleFontPanel->Width) / 2 - int(SampleFontLabel->Width) / 2;
  SampleFontLabel->Top = int(SampleFontPanel->Height) / 2 - int(SampleFontLabel->Height) / 2;
  SessionSample->SetFontSize(SampleFontLabel->Font->Size);
  // The text size is common to both sheets, so the syntax sample changes too although the combo
  // box belongs to the display sheet.
  SyntaxSample->SetFontSize(SampleFontLabel->Font->Size);
  ShowSheet(0);
}

void TAPLPreferencesDialog::RefreshSyntaxColouringSheet() {
  // Redrawing is held back while the sample is changed piece by piece, which would otherwise
  // flicker; it must be turned on again before the method ends.
  SyntaxSample->SetRedraw(false);
  defaultForeground.button->Color = uint32_t(mPrefs.syntax_unknown_color);
  background.button->Color = uint32_t(mPrefs.syntax_background_color);
  SetSampleBackground(SyntaxSample, mPrefs.syntax_background_color);
  UseSyntaxColouringCheckBox->Checked = mPrefs.syntax_color_on != 0;
  // The selection spans the text for the size change and is then emptied, so that the sample is
  // not left highlighted.
  SyntaxSample->SelectAll();
  SyntaxSample->SetFontSize(mPrefs.text_font_size);
  SyntaxSample->SelLength = 0;
  const bool on = mPrefs.syntax_color_on != 0;
  ColourSyntaxSample();
  for (ColourPref& c : syntaxElements) {
    c.label->Enabled = on;
    c.button->Enabled = on;
    // The grey is only shown on the button; the setting in mPrefs is kept, so turning colouring on
    // again brings the old colour back.
    c.button->Color = on ? uint32_t(mPrefs.*(c.setting)) : 0x808080u;
  }
  SyntaxSample->SetRedraw(true);
  if (SyntaxSample->IsVisible()) SyntaxSample->Refresh();
}

void TAPLPreferencesDialog::UseSyntaxColouringCheckBoxClick(TObject*) {
  // Stored first, because the refresh reads the state from mPrefs and sets the check box from it.
  mPrefs.syntax_color_on = UseSyntaxColouringCheckBox->Checked;
  RefreshSyntaxColouringSheet();
}

// Puts the picker 50 pixels right of and below the dialog, then moves it to fit a space of 533 by
// 288. On a screen 1024 wide, a dialog at 700 gives 750; as 750 + 533 passes the edge, x becomes
// 1024 - 533 = 491. A dialog at -20 gives 30, which is raised to 50.
Point TAPLPreferencesDialog::ColourPickerPlace(int left, int top, int screenWidth, int screenHeight) {
  int y = int16_t(top + 50), x = int16_t(left + 50);
  if (y <= 49)
    y = 50;
  else if (y + 288 >= screenHeight)
    y = screenHeight - 288;
  if (x <= 49)
    x = 50;
  else if (x + 533 >= screenWidth)
    x = screenWidth - 533;
  return MakePoint(int16_t(x), int16_t(y));
}

void TAPLPreferencesDialog::ChangeColourPref(ColourPref* pref) {
  HostDialogs* host = CurrentHostDialogs();
  if (!host || !pref) return;
  // Without a Screen object a size of 1024 by 768 is assumed.
  const int sw = Screen ? Screen->GetProperty_ScreenWidth() : 1024;
  const int sh = Screen ? Screen->GetProperty_ScreenHeight() : 768;
  const Point at = ColourPickerPlace(Left, Top, sw, sh);
  const std::string prompt = pref->label ? std::string(pref->label->Caption.c_str()) : std::string();
  RGBColor rgb;
  ConvertToMacColour(uint32_t(mPrefs.*(pref->setting)), rgb);
  // When the picker returns false nothing has been stored or repainted yet, so the old colour
  // stands.
  if (!host->RunColourDialog(rgb, at, prompt)) return;
  const int32_t colour = int32_t(ConvertToWindowsColour(&rgb));
  // Stored before the samples are repainted, because the branch for colouring turned off reads its
  // colour from mPrefs again.
  mPrefs.*(pref->setting) = colour;
  pref->button->Color = uint32_t(colour);
  // Only the sample that shows this setting is repainted, not the whole sheet.
  switch (pref->kind) {
    case 0: SetSampleBackground(SessionSample, colour); break;
    case 1:
      for (const SampleEntry& e : sessionSampleText)
        if (e.kind == pref->element) SessionSample->SetTextColour(e.start, e.length, uint32_t(colour));
      break;
    case 2: SetSampleBackground(SyntaxSample, colour); break;
    case 3:
      // With colouring off the sample shows the default foreground alone, so another element's new
      // colour must not appear in it.
      if (!mPrefs.syntax_color_on) {
        SyntaxSample->SetTextColour(0, SyntaxSample->GetTextLen(), uint32_t(mPrefs.syntax_unknown_color));
      } else {
        for (const SampleEntry& e : syntaxSampleText)
          if (e.kind == pref->element) SyntaxSample->SetTextColour(e.start, e.length, uint32_t(colour));
      }
      break;
    default: break;
  }
}

void TAPLPreferencesDialog::ColourButtonClick(TObject* sender) {
  // The record is found by its button (a Tag cannot hold a pointer here).
  auto matches = [&](ColourPref& c) { return static_cast<TObject*>(c.button) == sender; };
  if (matches(sessionBackground)) return ChangeColourPref(&sessionBackground);
  if (matches(defaultForeground)) return ChangeColourPref(&defaultForeground);
  if (matches(background)) return ChangeColourPref(&background);
  for (ColourPref& c : sessionElements)
    if (matches(c)) return ChangeColourPref(&c);
  for (ColourPref& c : syntaxElements)
    if (matches(c)) return ChangeColourPref(&c);
}

void TAPLPreferencesDialog::SessionSampleRichEditMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  const int position = CharAtClientPoint(*SessionSample, x, y);
  // A negative position means that the click met no character.
  if (position < 0) return;
  const SampleEntry* e = entry_at(sessionSampleText, position);
  if (!e) return;
  // The piece's kind leads back to its record, so clicking "VALUE ERROR", of kind 2, opens the
  // picker for the error message colour.
  for (ColourPref& c : sessionElements)
    if (c.element == e->kind) return ChangeColourPref(&c);
}

void TAPLPreferencesDialog::SyntaxSampleRichEditMouseDown(TObject*, TMouseButton, TShiftState, int x, int y) {
  // With colouring off the text has one colour, so a click anywhere in the sample changes the
  // default foreground, and the position is not looked up.
  if (!mPrefs.syntax_color_on) return ChangeColourPref(&defaultForeground);
  const int position = CharAtClientPoint(*SyntaxSample, x, y);
  if (position < 0) return;
  const SampleEntry* e = entry_at(syntaxSampleText, position);
  // Blanks and line ends show no text colour, so a click on them opens no picker.
  if (!e || e->kind == kTokBlank) return;
  for (ColourPref& c : syntaxElements)
    if (c.element == e->kind) return ChangeColourPref(&c);
}

}  // namespace zolt
