// TAPLPreferencesDialog: the modal form (layout 1014) in which the user
// edits the environment's settings, on eight sheets: display, syntax
// colouring, window, debug, printing, library directories, keyboard and
// miscellaneous. It works on its own copy of the preference record: the
// caller hands the record in (SetPrefs), runs the dialog and, after OK,
// takes the edited record back (GetPrefs); the dialog never writes the
// program's preferences itself.
//
// dialog.cpp: the form, its controls and the setting each edits, the
// simple handlers, the library and keymap sheets, OK and closing.
// values.cpp: the readers of typed numbers, margins, workspace sizes, ports
// and hosts with their messages, factory defaults per sheet, and the sample
// windows that set the default window places. colours.cpp: the colour
// buttons, the session and syntax-colouring samples and the colour picker.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "forms/form.h"
#include "host/preferences.h"
#include "ide/shell/session_bars.h"

namespace zolt {

class MColourButton;
class MRichEdit;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TPageControl;
class TPanel;
class TRadioButton;
class TTabSheet;
class TAPLShellText;

// One colour button of the dialog: the setting it edits, its kind (0 session
// background, 1 session text kind, 2 syntax background, 3 syntax token
// colour), its element (the session text kind or the token class; -1 for
// the backgrounds), the names of its button and label, and the two found by
// name when a dialog is built.
struct ColourPref {
  int32_t Prefs::*setting;
  int32_t kind;
  int32_t element;
  const char* buttonName;
  const char* labelName;
  MColourButton* button = nullptr;
  TLabel* label = nullptr;
};

// A piece of a sample text: its text (UTF-8 here; the samples hold it in
// the font code), its session text kind or token class, and where it lies
// in the sample once built.
struct SampleEntry {
  const char* text;
  int32_t kind;
  int32_t start = 0;
  int32_t length = 0;
};

// The token classes of the syntax sample.
enum SyntaxTokenClass : int32_t {
  kTokOther = 0, kTokPrimitive = 1, kTokFlow = 2, kTokSystemName = 3, kTokFunction = 4, kTokGlobal = 5,
  kTokLocal = 6, kTokLabel = 7, kTokArgument = 8, kTokResult = 9, kTokString = 10, kTokNumber = 11,
  kTokComment = 12, kTokBlank = 13, kTokDiamond = 14, kTokUndefined = 15,
};

// The colour tables and the sample texts, shared by every dialog (each
// construction fills the button, label, start and length fields again).
extern ColourPref sessionBackground;
extern std::array<ColourPref, 4> sessionElements;
extern ColourPref defaultForeground;
extern ColourPref background;
extern std::array<ColourPref, 14> syntaxElements;
extern std::array<SampleEntry, 5> sessionSampleText;
extern std::array<SampleEntry, 61> syntaxSampleText;

// The sizes of the font-size list.
inline constexpr std::array<int32_t, 5> fontSizes = {10, 12, 14, 16, 20};

class TAPLPreferencesDialog : public TForm, public OpensOffSessionBars {
 public:
  static constexpr int16_t kLayoutID = 1014;
  explicit TAPLPreferencesDialog(TComponent* owner);
  ~TAPLPreferencesDialog() override;

  // Takes a copy of the record, clears the keymap-customised flag and
  // shows every sheet from it.
  void SetPrefs(const Prefs& p);
  // The working record.
  Prefs GetPrefs() const { return mPrefs; }
  bool KeymapCustomised() const { return mKeymapCustomised; }

  // --- Sheets (dialog.cpp, values.cpp, colours.cpp) ---------
  void RefreshDisplaySheet();
  void RefreshSyntaxColouringSheet();
  void RefreshWindowSheet();
  void RefreshDebugSheet();
  void RefreshPrintingSheet();
  void RefreshLibDirSheet();
  void RefreshKeyboardSheet();
  void RefreshMiscellaneousSheet();

  // --- Handlers -------------------------------------------------------------
  void FontSizeComboBoxChange(TObject* sender);
  void RestoreSessionOnStartCheckBoxClick(TObject* sender);
  void PrintWidthRadioButtonClick(TObject* sender);
  void FixedPrintWidthEditExit(TObject* sender);
  void MaxSessionLengthEditExit(TObject* sender);
  void UseSyntaxColouringCheckBoxClick(TObject* sender);
  void SessionSampleRichEditMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SyntaxSampleRichEditMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void ColourButtonClick(TObject* sender);
  void WinDefaultsButtonClick(TObject* sender);
  void EditWinShrinkCheckBoxClick(TObject* sender);
  void WatchWinShrinkCheckBoxClick(TObject* sender);
  void SaveWinPositionsCheckBoxClick(TObject* sender);
  void DebugErrorRadioButtonClick(TObject* sender);
  void PrintSyntaxColourCheckBoxClick(TObject* sender);
  void PrintLineNumbersCheckBoxClick(TObject* sender);
  void PrintFooterCheckBoxClick(TObject* sender);
  void PrintHeaderCheckBoxClick(TObject* sender);
  void PrintWrapCheckBoxClick(TObject* sender);
  void MarginUnitsRadioButtonClick(TObject* sender);
  void MarginTopEditExit(TObject* sender);
  void MarginLeftEditExit(TObject* sender);
  void MarginRightEditExit(TObject* sender);
  void MarginBottomEditExit(TObject* sender);
  void LibNEditExit(TObject* sender);
  void LibNBrowseButtonClick(TObject* sender);
  void StdKeymapEditExit(TObject* sender);
  void UniKeymapEditExit(TObject* sender);
  void StdKeymapBrowseButtonClick(TObject* sender);
  void UniKeymapBrowseButtonClick(TObject* sender);
  void StdKeymapCustomiseButtonClick(TObject* sender);
  void UniKeymapCustomiseButtonClick(TObject* sender);
  void EditWSSizeExit(TObject* sender);
  void SafetyCheckBoxClick(TObject* sender);
  void RadioLocal32Click(TObject* sender);
  void RadioLocal64Click(TObject* sender);
  void RadioRemoteClick(TObject* sender);
  void RadioPromptClientServerClick(TObject* sender);
  void EditHostExit(TObject* sender);
  void EditPortExit(TObject* sender);
  void FactoryDefaultsButtonClick(TObject* sender);
  void OKBtnClick(TObject* sender);
  void CancelBtnClick(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void LeftAltSymbolCheckBoxClick(TObject*) {}

  // --- Readers of typed values (values.cpp) ------------------
  // An unsigned decimal number with optional bounds; false, with the
  // bounds' message and the edit selected, when it is not one. Numbers
  // that do not fit 32 bits are refused, never cut.
  bool ReadInteger(int32_t* result, TEdit* edit, bool useMin, uint32_t min, bool useMax, uint32_t max);
  bool ReadPrintWidthEdit();
  bool ReadMaxSessionLengthEdit();
  static std::string MarginText(int32_t value, bool metric);
  bool ReadMargin(int32_t* result, TEdit* edit);
  bool ReadMarginTopEdit();
  bool ReadMarginLeftEdit();
  bool ReadMarginRightEdit();
  bool ReadMarginBottomEdit();
  bool ReadWSSizeEdit();
  bool ReadPortEdit();
  bool ReadHostEdit();

  // --- Factory defaults per sheet --------------------------------------------
  void DefaultDisplaySheet();
  void DefaultSyntaxColouringSheet();
  void DefaultWindowSheet();
  void DefaultDebugSheet();
  void DefaultPrintingSheet();
  void DefaultLibDirSheet();
  void DefaultKeyboardSheet();
  void DefaultMiscellaneousSheet();

  // --- Colours (colours.cpp) --------------------------------------
  void InitColourPref(ColourPref* pref);
  void ChangeColourPref(ColourPref* pref);
  // The picker's top-left corner for a dialog at (left, top) on a screen of
  // that size.
  static Point ColourPickerPlace(int left, int top, int screenWidth, int screenHeight);

  // The sheet whose page is in front (0 display ... 7 miscellaneous).
  int ActiveSheet();
  void ShowSheet(int index);

  // Makes the sample window of a kind (0 session, 1 edit, 2 debug, 3
  // watch) with `owner` as its owner.
  static TAPLShellText* MakeSampleWindow(TComponent* owner, int kind);
  // Called with a sample window once it is shown, before its modal loop
  // (a test moves it and closes it there as the user does).
  static std::function<void(TForm& window)> SampleWindowShown;

  // The controls.
  TPageControl* PageControl = nullptr;
  std::array<TTabSheet*, 8> Sheets{};
  TComboBox* FontSizeComboBox = nullptr;
  TPanel* SampleFontPanel = nullptr;
  TLabel* SampleFontLabel = nullptr;
  TCheckBox* RestoreSessionCheckBox = nullptr;
  TGroupBox* PrintWidthGroup = nullptr;
  TRadioButton* FixedPrintWidthRadio = nullptr;
  TRadioButton* WindowPrintWidthRadio = nullptr;
  TEdit* FixedPrintWidthEdit = nullptr;
  TEdit* MaxSessionLengthEdit = nullptr;
  TGroupBox* TextColoursGroup = nullptr;
  MRichEdit* SessionSample = nullptr;
  TCheckBox* UseSyntaxColouringCheckBox = nullptr;
  MRichEdit* SyntaxSample = nullptr;
  std::array<TButton*, 4> WinDefaultsButtons{};
  TCheckBox* EditWinShrinkCheckBox = nullptr;
  TCheckBox* WatchWinShrinkCheckBox = nullptr;
  TCheckBox* SaveWinPositionsCheckBox = nullptr;
  TGroupBox* DebugErrorGroup = nullptr;
  std::array<TRadioButton*, 3> DebugErrorRadios{};
  TCheckBox* PrintSyntaxColourCheckBox = nullptr;
  TCheckBox* PrintLineNumbersCheckBox = nullptr;
  TCheckBox* PrintFooterCheckBox = nullptr;
  TCheckBox* PrintHeaderCheckBox = nullptr;
  TCheckBox* PrintWrapCheckBox = nullptr;
  TGroupBox* MarginsGroup = nullptr;
  TRadioButton* MarginInchesRadio = nullptr;
  TRadioButton* MarginMillimetresRadio = nullptr;
  TEdit* MarginTopEdit = nullptr;
  TEdit* MarginLeftEdit = nullptr;
  TEdit* MarginRightEdit = nullptr;
  TEdit* MarginBottomEdit = nullptr;
  TEdit* StdKeymapEdit = nullptr;
  TEdit* UniKeymapEdit = nullptr;
  TButton* StdKeymapBrowseButton = nullptr;
  TButton* UniKeymapBrowseButton = nullptr;
  TButton* StdKeymapCustomiseButton = nullptr;
  TButton* UniKeymapCustomiseButton = nullptr;
  TEdit* EditWSSize = nullptr;
  TCheckBox* SafetyCheckBox = nullptr;
  TGroupBox* InterpreterGroup = nullptr;
  TRadioButton* RadioLocal32 = nullptr;
  TRadioButton* RadioLocal64 = nullptr;
  TRadioButton* RadioRemote = nullptr;
  TRadioButton* RadioPromptClientServer = nullptr;
  TEdit* EditHost = nullptr;
  TEdit* EditPort = nullptr;
  TGroupBox* WorkspaceGroup = nullptr;
  TButton* FactoryDefaultsButton = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButtonCtl = nullptr;

  // The library sheet's rows: the library number and its edit and button.
  struct LibDirRow {
    int32_t number;
    const char* editName;
    const char* buttonName;
    TEdit* edit = nullptr;
    TButton* button = nullptr;
  };
  std::array<LibDirRow, 10> libDirControls;

 private:
  void FinishFormLayout();
  void InitColours();
  // Whether the active control is the Cancel button (the exit handlers do
  // nothing then).
  bool CancelIsActive();
  // A check's failure: the edit shown, focused and selected, then the
  // message "ZOLT Error" with flags 0x41.
  void Refuse(TEdit* edit, const std::string& message);
  // A text edit's reader: the setting takes the text when it differs.
  static void ReadText(std::string& setting, TEdit* edit);
  bool CustomiseKeymap(TEdit* edit, bool standard);
  void BrowseKeymap(std::string& setting, TEdit* edit);
  // The sheet's colours shown again in its sample.
  void ColourSessionSample();
  void ColourSyntaxSample();
  void SetSampleBackground(MRichEdit* sample, int32_t colour);

  Prefs mPrefs;
  bool mKeymapCustomised = false;
  // The one open dialog of all preferences dialogs, made on first use.
  static TOpenDialog* stOpenDialog;
};

}  // namespace zolt
