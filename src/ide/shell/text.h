// TAPLShellText: the base of the environment's text windows (the session,
// the editors, the watch, debugger and display windows). It gives them their
// text pane (an MRichEdit, pane 5002) with its keyboard indicator (5004),
// the Edit, Options and Help menu commands they share, their own multi-step
// undo of the pane's edits, find and replace, the word at the caret with
// its context menu and context help, the keyboard modes, font sizes, the
// preferences command and the recent-functions submenu.
//
// The shared command items are made by the first text window built and
// copied by every later one; which menu shows which item is the menu
// resources' business.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/shell/window.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {

class APLShellPopUp;
class TLabel;
class TMenuItem;
class TOpenDialog;
class TPopupMenu;
class TSaveDialog;

// The commands of the text windows.
enum ShellTextCommand : CommandT {
  cmd_HelpContext = 13202,
  cmd_HelpKeyboard = 13203,
  cmd_HelpWebSite = 13204,
  cmd_TextUndo = 13301,
  cmd_FindReplace = 13306,
  cmd_OpenEdit = 13307,
  cmd_FindNext = 13308,
  cmd_FindSelection = 13309,
  cmd_ReplaceFindNext = 13310,
  cmd_EditRecent = 13311,
  cmd_DisplayVariable = 13312,
  cmd_ChartVariable = 13313,
  cmd_CopyUnicode = 13350,
  cmd_PasteUnicode = 13351,
  cmd_Font8 = 13400,  // 13400 to 13409: 8, 9, 10, 11, 12, 14, 16, 18, 20, 28 point
  cmd_KeyboardAPL = 13500,
  cmd_KeyboardUnified = 13501,
  cmd_KeyboardNational = 13502,
  cmd_WSExplorer = 13600,
  cmd_FontSizeMenu = 13601,
  cmd_KeyboardMenu = 13602,
  cmd_SwitchKeyboard = 13603,
  cmd_PopEdit = 13700,
  cmd_PopWatch = 13701,
  cmd_PopProperties = 13702,
  cmd_PopHelp = 13703,
  cmd_PopLocalise = 13704,
  cmd_PopBreakpoint = 13705,
  cmd_PopDisplay = 13706,
  cmd_PopChart = 13707,
  cmd_PrintWindow = 13900,
  cmd_TextPageSetup = 14009,
  cmd_EditRecent0 = 14901,  // 14901 to 14910
};

// The context menu's menu resource.
inline constexpr int16_t kTextPopupMenuID = 137;

// A keyboard-mode chooser a derived window may show (item 0 standard APL,
// 1 unified APL, 2 national); none of the windows here has one.
class KeyboardModeChooser {
 public:
  virtual int GetItemIndex() = 0;
  virtual void SetItemIndex(int index) = 0;

 protected:
  ~KeyboardModeChooser() = default;
};

// One edit of the text pane, for the window's undo.
struct UndoRecord {
  int32_t start = 0;       // where the edit begins
  int32_t end = 0;         // end of the range it replaced, in the text before it
  int32_t oldLength = 0;   // text length before the edit
  int32_t newLength = 0;   // and after it
  std::string oldText;     // the replaced text
  bool hasOldText = false;
  std::string context;     // the lines around the edit, taken before it
  int32_t contextStart = 0;
  int32_t selStart = 0;    // the pane's selection before the edit
  int32_t selLength = 0;
  std::unique_ptr<UndoRecord> next;  // the next older record
  int32_t Inserted() const { return newLength - oldLength + (end - start); }
};

// The characters of the pane's APL font that the width showing text holds
// (the pane's width less its margins and its vertical scroll bar), less one:
// the print width that a text window of this pane gives. A line that long
// ends before the scroll bar and needs no horizontal one. 0 when the font
// has no width.
int ShownTextColumns(MRichEdit& pane);

class TAPLShellText : public TAPLShellWindow, public MTextWindowMark {
 public:
  static constexpr PaneIDT kHolderPane = 5001;
  static constexpr PaneIDT kContentsPane = 5002;
  static constexpr PaneIDT kStatusKBPane = 5004;
  // Records pushed between two trims of the undo list.
  static constexpr int kUndoTrim = 500;

  TAPLShellText(TComponent* owner, int16_t formId);
  ~TAPLShellText() override;

  // --- Messages and the window's own operations -----------------------------------
  // 103 keyboard mode, 104 font size, 6 ignored, others to the base.
  void AcceptMsg(int msg, int arg, void* data) override;
  void MakePreview() override;
  // Appends at the end of the pane in the typing colour.
  virtual void AppendText(const char* text);
  // Shrinks the window so that the pane's frame is no larger than its text.
  virtual void ShrinkToFit();
  // The keyboard combo box of a derived window changed.
  virtual void MenuKBChange(TObject*);
  // The pane's text lines in UTF-8 (the test dump).
  std::vector<std::string> TextLines() const override;
  // Beeps and names a character the pane refused (typed or pasted) in the
  // status line, as "UNKNOWN CHARACTER U+236C"; 0 shows the keyboard again.
  void ShowRefusedCharacter(char32_t c) override;
  // Beeps and names why the line of the caret was refused in the status
  // line ("LINE TOO LONG: MORE THAN 511 CHARACTERS") while the caret stays
  // on that line; its text is left for editing.
  void ShowRefusedLine(const std::string& why);
  // Beeps and says what was not taken in the status line until the
  // keyboard's mode shows again ("PASTE TOO LONG: LINES 4 TO 9 NOT KEPT").
  void SayInStatusLine(const std::string& what);

  // --- Commands and menus ---------------------------------------------------------
  void UpdateMenuItems() override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  bool ObeyCommand(CommandT command, void* param) override;
  virtual void EditMenuClick(TObject*);
  void EditCutItemClick(TObject*);
  void EditCopyItemClick(TObject*);
  void EditPasteItemClick(TObject*) {}
  void EditDeleteItemClick(TObject*);
  void EditSelectAllItemClick(TObject*);
  void EditCopyUniItemClick(TObject*);
  void EditPasteUniItemClick(TObject*);
  void PrintWindowItemClick(TObject*);
  void PrintSetupItemClick(TObject*);
  void HelpKeyboardItemClick(TObject*);
  void HelpWebsSiteItemClick(TObject*);
  void SpecialWSExplorerItemClick(TObject*);
  void SpecialCtrlBrowserItemClick(TObject*) {}
  void FormActivate(TObject*);
  void FormClose(TObject* sender, int& action);
  void ContentsKeyDown(TObject*, uint16_t&, TShiftState) {}

  // --- Undo (text_undo.cpp) --------------------------------------------------------
  void ContentsProtectChange(TObject* sender, int start, int end, bool& allowChange);
  void ContentsChange(TObject* sender);
  void EditUndoItemClick(TObject*);
  void ClearUndo();
  bool CanUndo() const { return UndoEnabled != 0 && UndoHead != nullptr; }
  int UndoRecordCount() const;

  // --- Find and replace (find_replace.cpp) ------------------------------------------
  // The position of the first match met from `from` in the direction, or -1.
  int SearchFor(const std::string& pattern, int from, bool backwards, bool matchCase, bool wholeWord, bool wrap);
  void FindDialogFind(TObject*);
  void FindDialogReplace(TObject*);
  void FindDialogReplaceAll(TObject*);
  void EditFindItemClick(TObject*);
  void EditFindNextItemClick(TObject*);
  void EditFindSelectionItemClick(TObject*);
  void EditReplaceItemClick(TObject*);

  // --- The word at the caret (word_at_cursor.cpp) ----------------------------------------
  // The word at a position, at most size - 1 characters (font code).
  std::string GetWordBeforePos(int pos, int size);
  // Whether the selection names an object the command may act on; the name
  // (font code) and three flags.
  bool SelectionIsEditableObject(std::string& name, bool forDisplay, bool* isTextVariable, bool* isOperator,
                                 bool* canChart);
  // The pane's mouse-down: the context menu on a held click or Control.
  void ContentsMouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y);
  // The context menu for the character at a point of the pane's client
  // coordinates, as its mouse events give them (the click already decided
  // on): items classified, captions set, the menu shown.
  void ShowContextMenu(int x, int y);
  // The context menu for what PopUp has classified: item states and
  // captions set, the menu shown at a screen position.
  void PresentContextMenu(int globalX, int globalY);
  void OpenEditItemClick(TObject*);
  void EditDisplayItemClick(TObject*);
  void EditChartItemClick(TObject*);
  void HelpContextItemClick(TObject*);
  void HelpMenuClick(TObject*);
  static bool CheckWordBreak(const char* text, int pos, int length);

  // --- Options, keyboard, fonts, preferences, recent functions (text_options.cpp) ----
  void OptionsMenuClick(TObject*);
  void SetKeyboardMode(int mode);
  void KeyboardAPLItemClick(TObject*) { SetKeyboardMode(1); }
  void KeyboardUnifiedItemClick(TObject*) { SetKeyboardMode(2); }
  void KeyboardNationalItemClick(TObject*) { SetKeyboardMode(4); }
  void SpecialUseAPLKeyboardClick(TObject*);
  void SpecialFontItemClick(TObject* item);
  void SpecialPreferencesClick(TObject*);
  void EditEditRecentItemClick(TObject*);
  void EditRecentItemClick(TObject* item);

  // The items every text window shares, in the order they are made.
  struct TextItems {
    TMenuItem *editMenu, *undo, *n99, *cut, *copy, *paste, *clear, *selectAll, *copyUni, *pasteUni, *find, *n100,
        *openEdit, *findNext, *findSelection, *replace, *optionsMenu, *wsExplorer, *fontMenu;
    std::array<TMenuItem*, 10> fonts;
    TMenuItem *useAPLKeyboard, *keyboardMenu, *keyboardAPL, *keyboardUnified, *keyboardNational, *preferences,
        *helpContext, *helpKeyboard, *helpWebSite;
    TPopupMenu* popupMenu;
    TMenuItem *popEdit, *popDisplay, *popChart, *popWatch, *popProperties, *n6, *popHelp, *popLocalise,
        *popBreakpoint, *printSetup, *display, *chart, *editRecent;
    std::array<TMenuItem*, 10> recent;
  };
  // The shared items (made by the first text window).
  static TextItems& Shared();

  MRichEdit* Contents = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TSaveDialog* SaveDialog = nullptr;
  TLabel* StatusKB = nullptr;
  LPane* Holder = nullptr;
  std::unique_ptr<UndoRecord> UndoHead;
  std::unique_ptr<UndoRecord> PendingUndo;
  int32_t ApplyingUndo = 0;
  UndoRecord* UndoTrimMark = nullptr;
  int32_t UndoCount = 0;
  std::unique_ptr<APLShellPopUp> PopUp;
  int32_t UndoEnabled = 0;
  KeyboardModeChooser* KBComboBox = nullptr;
  TextItems TextItem{};

  // Ticks a click must be held before the context menu opens.
  static constexpr uint32_t kPopupHoldTicks = 20;

 protected:
  // The task of the window's shell, or null.
  APLTask* Task() const;
  // The task awaits input and no program reads input and no definition is
  // open: the task can take commands.
  bool TaskReady() const;

 private:
  void FinishFormLayout();
  bool refused_shown_ = false;  // the status line names a refused character or line
};

}  // namespace zolt
