// The text window base: construction, the shared command items, command
// dispatch and the Edit menu, messages, appending, shrinking, closing.
#include "ide/shell/text.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/beep.h"
#include "forms/file_dialogs.h"
#include "forms/label.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "forms/popup_menu.h"
#include "host/preferences.h"
#include "ide/help/help.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/find_dialog.h"
#include "ide/shell/popup.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "interp/sysfn/unicode_table.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Gives the text windows their common base: a text pane with a status label, one set of menu items
// and file dialogs for all of them, and the commands that act on the pane. The first window built
// makes the items; later ones take the same pointers. A command's state comes from its item by way
// of item_of, its action from ObeyCommand, and what neither knows passes to TAPLShellWindow.
// UpdateMenuItems refreshes the shared items for one window. The find dialog keeps a pointer to
// its target window, which has to be cleared before that window goes.
struct SharedText {
  bool made = false;
  TAPLShellText::TextItems items{};
  TOpenDialog* openDialog = nullptr;
  TSaveDialog* saveDialog = nullptr;
};

// Built on the first call, so it does not depend on the order in which other files' globals are
// set up.
SharedText& shared_text() {
  static SharedText s;
  return s;
}

// The font sizes of the Font Size items, by command; the item captioned
// "20 point" carries 24.
constexpr int kFontTags[10] = {8, 9, 10, 11, 12, 14, 16, 18, 24, 28};
// Entry i belongs with entry i of kFontTags and with command cmd_Font8 + i, so all three must keep
// one order: entry 3 is "11 point", size 11, command cmd_Font8 + 3.
constexpr const char* kFontCaptions[10] = {"8 point",  "9 point",  "10 point", "11 point", "12 point",
                                           "14 point", "16 point", "18 point", "20 point", "28 point"};

}  // namespace

TAPLShellText::TextItems& TAPLShellText::Shared() { return shared_text().items; }

// The layout is finished first because it binds Contents, which every later step uses. Undo starts
// switched off, both in the window's own fields and in the pane. The closing message 103 writes
// the first keyboard caption; called from a constructor, it reaches this class's AcceptMsg and not
// an override in a derived window.
TAPLShellText::TAPLShellText(TComponent* owner, int16_t formId) : TAPLShellWindow(owner, formId) {
  FinishFormLayout();
  PopUp = std::make_unique<APLShellPopUp>(this);
  Contents->Clear();
  if (TFont* font = GetAPLTextFont()) {
    Contents->Font = *font;
    Contents->SetFontSize(font->Size);
  }
  UndoEnabled = 0;
  UndoCount = 0;
  ApplyingUndo = 0;
  Contents->SetUndoSupport(false);
  Contents->SetSupportsStyledCopy(true);
  Contents->SetSupportsStyledPaste(false);
  Contents->ProtectText(true);
  AcceptMsg(103, 0, nullptr);
}

// Repeats the clearing that FormClose does, so that a window destroyed without being closed does
// not stay behind as the find dialog's target.
TAPLShellText::~TAPLShellText() {
  if (APLFindDialog && APLFindDialog->target == this) APLFindDialog->target = nullptr;
  ClearUndo();
}

void TAPLShellText::FinishFormLayout() {
  OnClose = CloseEventHandler(this, &TAPLShellText::FormClose);
  OnActivate = NotifyEventHandler(this, &TAPLShellText::FormActivate);
  SharedText& s = shared_text();
  // Each dialog is made once, by the first window that gets here; later windows share the same
  // object, so what one window sets in it the next one finds.
  if (!s.openDialog) s.openDialog = new TOpenDialog(this);
  if (!s.saveDialog) s.saveDialog = new TSaveDialog(this);
  OpenDialog = s.openDialog;
  SaveDialog = s.saveDialog;
  Holder = BindPane<LPane>(kHolderPane);
  Contents = BindPane<MRichEdit>(kContentsPane);
  StatusKB = BindPane<TLabel>(kStatusKBPane);
  Contents->OnMouseDown = MouseEventHandler(this, &TAPLShellText::ContentsMouseDown);
  Contents->OnChange = NotifyEventHandler(this, &TAPLShellText::ContentsChange);
  Contents->OnProtectChange = ProtectChangeEventHandler(this, &TAPLShellText::ContentsProtectChange);
  Contents->WantTabs = 1;
  Contents->WantReturns = 1;
  StatusKB->Color = 0xDDDDDD;
  // There is no keyboard box at this level. While the pointer is null, message 103 writes the
  // keyboard's name to the StatusKB label instead.
  KBComboBox = nullptr;
  // The items are made by the first window only. A second set would split the state, since
  // captions, checks and enabling are kept in the items themselves.
  if (!s.made) {
    s.made = true;
    auto make = [this](CommandT command, const char* caption, int tag = 0) {
      auto* item = new TMenuItem(this, command);
      item->Caption = caption;
      item->Tag = tag;
      return item;
    };
    TextItems& t = s.items;
    t.editMenu = make(0, "Edit");
    t.undo = make(cmd_TextUndo, "Undo");
    t.n99 = make(0, "-");
    t.cut = make(cmd_Cut, "Cut");
    t.copy = make(cmd_Copy, "Copy");
    t.paste = make(cmd_Paste, "Paste");
    t.clear = make(cmd_Clear, "Clear");
    t.selectAll = make(cmd_SelectAll, "Select All");
    t.copyUni = make(cmd_CopyUnicode, "Copy as Unicode");
    t.pasteUni = make(cmd_PasteUnicode, "Paste from Unicode");
    t.find = make(cmd_FindReplace, "Find and Replace…");
    t.n100 = make(0, "-");
    t.openEdit = make(cmd_OpenEdit, "Edit Function/Operator/Variable…");
    t.findNext = make(cmd_FindNext, "Find Next");
    t.findSelection = make(cmd_FindSelection, "Find Selection");
    t.replace = make(cmd_ReplaceFindNext, "Replace and Find Next");
    t.optionsMenu = make(0, "Options");
    t.wsExplorer = make(cmd_WSExplorer, "Workspace Explorer");
    t.fontMenu = make(cmd_FontSizeMenu, "Font Size");
    for (int i = 0; i < 10; ++i) t.fonts[size_t(i)] = make(cmd_Font8 + i, kFontCaptions[i], kFontTags[i]);
    t.useAPLKeyboard = make(cmd_SwitchKeyboard, "Switch to Non-APL Keyboard");
    t.keyboardMenu = make(cmd_KeyboardMenu, "APL Keyboard Layout");
    t.keyboardAPL = make(cmd_KeyboardAPL, "Standard (classic) APL");
    t.keyboardAPL->Checked = true;
    t.keyboardUnified = make(cmd_KeyboardUnified, "Unified APL");
    // The national layout has no item, so code that walks the table must allow for null here. Its
    // command is answered separately in FindCommandStatus and ObeyCommand.
    t.keyboardNational = nullptr;
    t.preferences = make(cmd_Preferences, "Preferences…");
    t.helpContext = make(cmd_HelpContext, "Help on Selected Item");
    t.helpKeyboard = make(cmd_HelpKeyboard, "Keyboard Layout");
    t.helpWebSite = make(cmd_HelpWebSite, "Orvantec Home Page…");
    t.popupMenu = new TPopupMenu(this, kTextPopupMenuID);
    t.popupMenu->Caption = "";
    t.popEdit = make(cmd_PopEdit, "Open in Editor");
    t.popDisplay = make(cmd_PopDisplay, "Open Display Window");
    t.popChart = make(cmd_PopChart, "Display as Chart");
    t.popWatch = make(cmd_PopWatch, "Open Watch Window");
    t.popProperties = make(cmd_PopProperties, "Properties");
    t.n6 = make(0, "-");
    t.popHelp = make(cmd_PopHelp, "Show Help");
    t.popLocalise = make(cmd_PopLocalise, "Localize");
    t.popBreakpoint = make(cmd_PopBreakpoint, "Set Breakpoint");
    t.printSetup = make(cmd_TextPageSetup, "Page Setup…");
    t.display = make(cmd_DisplayVariable, "Display Variable…");
    t.chart = make(cmd_ChartVariable, "Chart Variable…");
    t.editRecent = make(cmd_EditRecent, "Edit Recent");
    for (int i = 0; i < 10; ++i)
      t.recent[size_t(i)] = make(cmd_EditRecent0 + i, ("Recent Fn " + std::to_string(i)).c_str());
  }
  // Copies the pointers, not the items: a caption or Enabled flag changed through one window's
  // TextItem shows in every window that uses the item.
  TextItem = s.items;
}

// Counts whole columns of the width of "m" between the margins and beside the bar, less one. With
// a width of 500, side margins of 5 each, a bar of 15 and an "m" of 8, 475 / 8 gives 59 and the
// result is 58. A pane narrower than its margins gives 0, as does a font with no width, which
// would otherwise be a division by zero.
int ShownTextColumns(MRichEdit& pane) {
  const int m = pane.GetTextWidth("m");
  if (m <= 0) return 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  pane.GetMargins(top, left, bottom, right);
  const int bar = pane.GetVerticalBar() ? pane.GetBarWidth() : 0;
  return std::max(0, std::max(0, int(pane.Width) - left - right - bar) / m - 1);
}

APLTask* TAPLShellText::Task() const { return Shell ? Shell->task : nullptr; }

// Ready means that a task exists, waits for input and has none of the 0x6004 bits set in its
// workspace state. The Edit menu asks this before it looks up the selected name.
bool TAPLShellText::TaskReady() const {
  APLTask* task = Task();
  return task && task->IsAwaitingInput() && (task->GetWSState() & 0x6004) == 0;
}

// --- Messages ---------------------------------------------------------------------------

void TAPLShellText::AcceptMsg(int msg, int arg, void* data) {
  switch (msg) {
    case 103: {
      // The non-APL choice wins over the layout: with apl_keyboard off the index is 2 even when
      // unified_keyboard is on. The same index serves the box and the captions below, so their
      // orders must agree.
      const int index = !prefs.apl_keyboard ? 2 : prefs.unified_keyboard ? 1 : 0;
      // Message 103 puts the keyboard's name back, so a refusal shown earlier no longer counts as
      // standing there.
      refused_shown_ = false;
      if (KBComboBox) {
        KBComboBox->SetItemIndex(index);
      } else if (StatusKB) {
        static constexpr const char* kCaptions[3] = {"KB: Std APL", "KB: Uni APL", "KB: Non-APL"};
        StatusKB->Caption = kCaptions[index];
      }
      return;
    }
    case 104:
      // Takes over only the new size; the pane's font itself was set in the constructor.
      if (TFont* font = Contents ? GetAPLTextFont() : nullptr) Contents->SetFontSize(font->Size);
      return;
    // Message 6 stops here and is not handed to the base class.
    case 6: return;
    default: TAPLShellWindow::AcceptMsg(msg, arg, data);
  }
}

// A character of 0 means that the refusal is over: the keyboard caption returns, but only if a
// refusal was shown, so repeated zeros cost nothing. The call names TAPLShellText outright, so a
// derived window's AcceptMsg is not run for it.
void TAPLShellText::ShowRefusedCharacter(char32_t c) {
  if (c == 0) {
    if (refused_shown_) TAPLShellText::AcceptMsg(103, 0, nullptr);
    return;
  }
  MTextWindowMark::ShowRefusedCharacter(c);
  if (!StatusKB) return;
  StatusKB->Caption = unknown_character_text(uint32_t(c)).c_str();
  refused_shown_ = true;
}

// The reason is shown even when the line cannot be marked, since marking needs both the label and
// the pane.
void TAPLShellText::ShowRefusedLine(const std::string& why) {
  SayInStatusLine(why);
  if (StatusKB && Contents) Contents->MarkRefusedLine();
}

// Beeps even in a window without a label. refused_shown_ lets a later ShowRefusedCharacter(0)
// replace the message with the keyboard caption.
void TAPLShellText::SayInStatusLine(const std::string& what) {
  Beep();
  if (!StatusKB) return;
  StatusKB->Caption = what.c_str();
  refused_shown_ = true;
}

void TAPLShellText::MakePreview() { TAPLShellWindow::MakePreview(); }

void TAPLShellText::AppendText(const char* text) {
  if (!Contents || !text) return;
  // An empty selection at the very end makes the insertion an append; with text selected it would
  // replace that text.
  Contents->SetSelectionRange(Contents->GetTextLen(), Contents->GetTextLen());
  const uint32_t stamp = Contents->GetTextLen();
  Contents->SetSelTextBuf(text);
  // An insertion that failed is known by its length: if the pane held 200 characters and still
  // holds 200 after non-empty text, nothing went in and the user is told. Empty text is left out
  // because it changes no length.
  if (*text && uint32_t(Contents->GetTextLen()) == stamp) {
    if (CZOLT* app = CZOLT::Get()) app->AskUser("Out of memory updating window", "ZOLT Error", mbOK | mbIconStop);
  }
}

// Takes the unused space around the text off the window, by the width and the height separately.
// With a window 616 wide, a frame of 600, a bar of 16 and text 400 wide, 184 is spare and the
// window becomes 432 wide.
void TAPLShellText::ShrinkToFit() {
  if (!Contents) return;
  SDimension32 image;
  Contents->GetImageSize(image);
  SDimension16 frame;
  Contents->GetFrameSize(frame);
  Rect structure, content, minMax;
  GetStructureBounds(structure);
  GetGlobalBounds(content);
  GetMinMaxSize(minMax);
  // What the window's decorations add to its content. The minimum size is added to this below,
  // because Width and Height are compared with it as whole-window sizes.
  const int decorW = (structure.right - structure.left) - (content.right - content.left);
  const int decorH = (structure.bottom - structure.top) - (content.bottom - content.top);
  // The text shows in the frame less the scroll bars: shrunk to it, the
  // bars find nothing more to scroll to.
  const int bar = Contents->GetBarWidth();
  const int barsW = Contents->VerticalBarShowing() ? bar : 0, barsH = Contents->HorizontalBarShowing() ? bar : 0;
  // Held at 0 or more, so text larger than the frame leaves the size alone instead of enlarging
  // the window.
  const int dw = std::max(0, int(frame.width) - barsW - int(image.width));
  const int dh = std::max(0, int(frame.height) - barsH - int(image.height));
  // The minimum has the last word: a window already below it grows to it, though nothing else here
  // enlarges one.
  Width = std::max(int(Width) - dw, minMax.left + decorW);
  Height = std::max(int(Height) - dh, minMax.top + decorH);
}

std::vector<std::string> TAPLShellText::TextLines() const {
  std::vector<std::string> lines;
  if (!Contents) return lines;
  const std::string_view text = Contents->MTextEdit::Text();
  size_t start = 0;
  // The loop runs one step past the last character, so the end of the text closes a line just as a
  // CR does. "a\rb" and "a\rb\r" both give two lines, "a\r\rb" gives three, and an empty text
  // gives one empty line.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r') continue;
    if (i == text.size() && start == i && !lines.empty()) break;  // after a final line end
    lines.push_back(FontCodeUTF8(text.substr(start, i - start)));
    start = i + 1;
  }
  return lines;
}

// The find dialog follows the active window, so a search goes to the text window activated last.
void TAPLShellText::FormActivate(TObject*) {
  if (APLFindDialog) APLFindDialog->target = this;
}

// Lets go of the window's helpers before the base class handles the close. PopUp is null from here
// on, which is why the pop-up commands test it before use.
void TAPLShellText::FormClose(TObject* sender, int& action) {
  if (APLFindDialog && APLFindDialog->target == this) APLFindDialog->target = nullptr;
  ClearUndo();
  PopUp.reset();
  TAPLShellWindow::FormClose(sender, action);
}

// --- Commands -----------------------------------------------------------------------------

namespace {

// The window's item of a command of the table, or null.
TMenuItem* item_of(const TAPLShellText::TextItems& t, CommandT command) {
  // The two ranges are found by subtraction, so their commands must stay consecutive:
  // cmd_EditRecent0 + 3 gives recent[3]. The upper bound is exclusive and keeps the index within 0
  // to 9.
  if (command >= cmd_Font8 && command < cmd_Font8 + 10) return t.fonts[size_t(command - cmd_Font8)];
  if (command >= cmd_EditRecent0 && command < cmd_EditRecent0 + 10) return t.recent[size_t(command - cmd_EditRecent0)];
  switch (command) {
    case cmd_TextUndo: return t.undo;
    case cmd_Cut: return t.cut;
    case cmd_Copy: return t.copy;
    case cmd_Paste: return t.paste;
    case cmd_Clear: return t.clear;
    case cmd_SelectAll: return t.selectAll;
    case cmd_CopyUnicode: return t.copyUni;
    case cmd_PasteUnicode: return t.pasteUni;
    case cmd_FindReplace: return t.find;
    case cmd_OpenEdit: return t.openEdit;
    case cmd_FindNext: return t.findNext;
    case cmd_FindSelection: return t.findSelection;
    case cmd_ReplaceFindNext: return t.replace;
    case cmd_WSExplorer: return t.wsExplorer;
    case cmd_FontSizeMenu: return t.fontMenu;
    case cmd_SwitchKeyboard: return t.useAPLKeyboard;
    case cmd_KeyboardMenu: return t.keyboardMenu;
    case cmd_KeyboardAPL: return t.keyboardAPL;
    case cmd_KeyboardUnified: return t.keyboardUnified;
    case cmd_Preferences: return t.preferences;
    case cmd_HelpContext: return t.helpContext;
    case cmd_HelpKeyboard: return t.helpKeyboard;
    case cmd_HelpWebSite: return t.helpWebSite;
    case cmd_PopEdit: return t.popEdit;
    case cmd_PopDisplay: return t.popDisplay;
    case cmd_PopChart: return t.popChart;
    case cmd_PopWatch: return t.popWatch;
    case cmd_PopProperties: return t.popProperties;
    case cmd_PopHelp: return t.popHelp;
    case cmd_PopLocalise: return t.popLocalise;
    case cmd_PopBreakpoint: return t.popBreakpoint;
    case cmd_TextPageSetup: return t.printSetup;
    case cmd_DisplayVariable: return t.display;
    case cmd_ChartVariable: return t.chart;
    case cmd_EditRecent: return t.editRecent;
    // Null tells FindCommandStatus that the table has no such command and that it must look
    // further.
    default: return nullptr;
  }
}

}  // namespace

void TAPLShellText::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                      std::string* name) {
  // In a preview each command asked about here is disabled, before its item or the base class is
  // consulted; the mark and the name are left as the caller set them.
  if (Preview) {
    enabled = false;
    return;
  }
  if (TMenuItem* item = item_of(TextItem, command)) {
    item->GetCommandStatus(enabled, usesMark, mark, name);
    return;
  }
  // This command has no item to ask, so it is enabled here; otherwise the question would go to the
  // base class.
  if (command == cmd_KeyboardNational) {
    enabled = true;
    return;
  }
  TAPLShellWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

bool TAPLShellText::ObeyCommand(CommandT command, void* param) {
  // These handlers serve ten commands each and learn which one was chosen from the item passed to
  // them. The handlers in the switch serve one command each and get null.
  if (command >= cmd_Font8 && command < cmd_Font8 + 10) {
    SpecialFontItemClick(TextItem.fonts[size_t(command - cmd_Font8)]);
    return true;
  }
  if (command >= cmd_EditRecent0 && command < cmd_EditRecent0 + 10) {
    EditRecentItemClick(TextItem.recent[size_t(command - cmd_EditRecent0)]);
    return true;
  }
  switch (command) {
    case cmd_TextUndo: EditUndoItemClick(nullptr); return true;
    case cmd_Cut: EditCutItemClick(nullptr); return true;
    case cmd_Copy: EditCopyItemClick(nullptr); return true;
    case cmd_Paste: EditPasteItemClick(nullptr); return true;
    case cmd_Clear: EditDeleteItemClick(nullptr); return true;
    case cmd_SelectAll: EditSelectAllItemClick(nullptr); return true;
    case cmd_CopyUnicode: EditCopyUniItemClick(nullptr); return true;
    case cmd_PasteUnicode: EditPasteUniItemClick(nullptr); return true;
    case cmd_FindReplace: EditFindItemClick(nullptr); return true;
    case cmd_OpenEdit: OpenEditItemClick(nullptr); return true;
    case cmd_FindNext: EditFindNextItemClick(nullptr); return true;
    case cmd_FindSelection: EditFindSelectionItemClick(nullptr); return true;
    case cmd_ReplaceFindNext: EditReplaceItemClick(nullptr); return true;
    case cmd_WSExplorer: SpecialWSExplorerItemClick(nullptr); return true;
    case cmd_SwitchKeyboard: SpecialUseAPLKeyboardClick(nullptr); return true;
    case cmd_KeyboardAPL: KeyboardAPLItemClick(nullptr); return true;
    case cmd_KeyboardUnified: KeyboardUnifiedItemClick(nullptr); return true;
    case cmd_KeyboardNational: KeyboardNationalItemClick(nullptr); return true;
    case cmd_Preferences: SpecialPreferencesClick(nullptr); return true;
    case cmd_HelpContext: HelpContextItemClick(nullptr); return true;
    case cmd_HelpKeyboard: HelpKeyboardItemClick(nullptr); return true;
    case cmd_HelpWebSite: HelpWebsSiteItemClick(nullptr); return true;
    // The pop-up commands count as obeyed even when PopUp is gone, so they do nothing then and are
    // not passed on to the base class.
    case cmd_PopEdit:
      if (PopUp) PopUp->DoEdit();
      return true;
    case cmd_PopDisplay:
      if (PopUp) PopUp->DoDisplay();
      return true;
    case cmd_PopChart:
      if (PopUp) PopUp->DoChart();
      return true;
    case cmd_PopWatch:
      if (PopUp) PopUp->DoWatch();
      return true;
    case cmd_PopProperties:
      // The selection is emptied first, so DoProperties runs with no text selected in the pane.
      Contents->SelLength = 0;
      if (PopUp) PopUp->DoProperties();
      return true;
    case cmd_PopHelp:
      if (PopUp) PopUp->DoHelp();
      return true;
    case cmd_PopLocalise:
      if (PopUp) PopUp->DoLocalise();
      return true;
    case cmd_PopBreakpoint:
      if (PopUp) PopUp->DoBreak();
      return true;
    case cmd_TextPageSetup: PrintSetupItemClick(nullptr); return true;
    case cmd_DisplayVariable: EditDisplayItemClick(nullptr); return true;
    case cmd_ChartVariable: EditChartItemClick(nullptr); return true;
    // Commands that only head a submenu, such as cmd_FontSizeMenu, have an item in the table but
    // no case here, so they end up in the base class too.
    default: return TAPLShellWindow::ObeyCommand(command, param);
  }
}

// The items are shared, so they show the state of the window that refreshed them last, and each
// window has to set them again for itself. A session window skips the Edit menu step here but runs
// the others.
void TAPLShellText::UpdateMenuItems() {
  if (WindowType != kSessionWindow) EditMenuClick(nullptr);
  EditEditRecentItemClick(nullptr);
  OptionsMenuClick(nullptr);
  HelpMenuClick(nullptr);
  TAPLShellWindow::UpdateMenuItems();
}

void TAPLShellText::EditMenuClick(TObject*) {
  TextItems& t = TextItem;
  const bool visible = Contents->IsVisible();
  const bool readOnly = Contents->ReadOnly;
  const int selLength = Contents->SelLength;
  // Undo needs all four: support switched on, a recorded change, a writable pane and a visible
  // one.
  t.undo->Enabled = UndoEnabled && UndoHead && !readOnly && visible;
  t.cut->Enabled = t.copy->Enabled = t.paste->Enabled = t.clear->Enabled = false;
  t.copyUni->Enabled = selLength != 0 && visible;
  t.pasteUni->Enabled = Contents->PasteUnicodeFromClipboardPossible();
  t.selectAll->Enabled = t.find->Enabled = visible;
  t.findSelection->Enabled = selLength != 0 && visible;
  // Find Next and Replace repeat an earlier search, so they stay off until the find dialog exists
  // and holds some text. Replace also needs a pane that can be written to.
  const bool findText = APLFindDialog && !APLFindDialog->findText.empty();
  t.findNext->Enabled = findText && visible;
  t.replace->Enabled = findText && visible && !readOnly;
  const bool ready = TaskReady();
  t.openEdit->Enabled = t.display->Enabled = t.chart->Enabled = t.editRecent->Enabled = ready;
  std::string name;
  bool isText = false, isOperator = false, canChart = false;
  // The selection is looked up only when the task is ready, as the test of ready comes first. The
  // name arrives in the font's codes and is turned into UTF-8 for the caption; without a usable
  // name the general caption returns, so no old name lingers in the shared item.
  if (ready && SelectionIsEditableObject(name, true, nullptr, nullptr, nullptr)) {
    const std::string shown = FontCodeUTF8(name);
    t.display->Caption = ("Display &Variable: " + shown).c_str();
    t.chart->Caption = ("C&hart Variable: " + shown).c_str();
  } else {
    t.display->Caption = "Display &Variable...";
    t.chart->Caption = "C&hart Variable...";
  }
  // Asks again with false in place of true, for the Edit item, and fills name anew. Text is tested
  // before operator, and what is neither is called a function: with isText false and isOperator
  // true the caption starts "&Edit Operator: ".
  if (ready && SelectionIsEditableObject(name, false, &isText, &isOperator, &canChart)) {
    const std::string shown = FontCodeUTF8(name);
    const char* what = isText ? "&Edit Text Variable: " : isOperator ? "&Edit Operator: " : "&Edit Function: ";
    t.openEdit->Caption = (what + shown).c_str();
  } else {
    t.openEdit->Caption = "&Edit Function/Operator/Variable...";
  }
}

// Cut and Clear as the pane obeys them (a session's pane keeps its log).
void TAPLShellText::EditCutItemClick(TObject*) { Contents->ObeyCommand(cmd_Cut, nullptr); }
void TAPLShellText::EditCopyItemClick(TObject*) { Contents->CopyToClipboard(); }
void TAPLShellText::EditDeleteItemClick(TObject*) { Contents->ObeyCommand(cmd_Clear, nullptr); }
void TAPLShellText::EditSelectAllItemClick(TObject*) { Contents->SelectAll(); }

// Does all that Copy does and then adds the Unicode step.
void TAPLShellText::EditCopyUniItemClick(TObject*) {
  Contents->CopyToClipboard();
  Contents->CopyUnicodeToClipBoard(false);
}

void TAPLShellText::EditPasteUniItemClick(TObject*) {
  // The call needs somewhere to put its two results; this handler has no use for them.
  int start = 0, count = 0;
  Contents->PasteUnicodeTextFromClipboard(&start, &count);
}

void TAPLShellText::PrintWindowItemClick(TObject*) {
  // The cursor is changed for the length of the printing, then set to 0, not to whatever it was
  // before.
  if (Screen) Screen->Cursor = 10;
  Tools().PrintWindow(*this);
  if (Screen) Screen->Cursor = 0;
}

void TAPLShellText::PrintSetupItemClick(TObject*) { Tools().DoPageSetup(); }

void TAPLShellText::HelpKeyboardItemClick(TObject*) {
  // The keymap window is opened for a shell, so a window without one ignores the command.
  if (Shell) Tools().ShowKeymapWindow(*Shell);
}

void TAPLShellText::HelpWebsSiteItemClick(TObject*) {
  // The system has no web site of its own: its home page is its own README
  // among the guides, installed beside the help.
  if (Screen) Screen->Cursor = 10;
  // Without a help object nothing opens, but the cursor is still reset below.
  if (HelpObj) HelpObj->ShowHomePage();
  if (Screen) Screen->Cursor = 0;
}

void TAPLShellText::SpecialWSExplorerItemClick(TObject*) {
  if (Shell) Tools().BringUpExplorer(*Shell);
}

}  // namespace zolt
