// The word at the caret and the names in the selection: the context menu on
// a held or Control click, the Edit, Display and Chart commands, and
// context help.
#include <algorithm>

#include "forms/application.h"
#include "forms/menu_item.h"
#include "forms/popup_menu.h"
#include "host/translate.h"
#include "ide/help/help.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/client_point.h"
#include "ide/shell/environment.h"
#include "ide/shell/popup.h"
#include "ide/shell/text.h"
#include "ide/shell/tool_windows.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "task/apl_task.h"
#include "textengine/apl_names.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Turns the caret position or the selection into a name and acts on it. A held or Control click
// moves the caret, lets PopUp judge the place and then shows the menu from PopUp's fields. The
// Edit, Display and Chart commands check the selection against the task's symbols and ask for a
// name when it gives none they can open. Help looks up the selection, or the word at the caret
// when nothing is selected. Names stay in the pane's character codes and pass through fontin for
// symbol lookups.
constexpr uint8_t kQuoteInternal = 0x4B;
constexpr uint8_t kRightParenInternal = 0x22;
constexpr size_t kMaxSelectedName = 30;

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Expects a code already passed through fontin, while ascii_letter takes the pane's own character.
bool letter(uint8_t c) { return (c >= 0x61 && c <= 0x7B) || (c >= 0xE1 && c <= 0xFB); }

}  // namespace

bool TAPLShellText::CheckWordBreak(const char* text, int pos, int length) { return IsWordBreak(text, pos, length) != 0; }

// The size counts like a C buffer's, so the word has at most size - 1 characters. With "foo bar"
// and pos 5, end runs to 7 and start stops at 4, giving "bar".
std::string TAPLShellText::GetWordBeforePos(int pos, int size) {
  if (!Contents || size < 2) return {};
  const std::string_view text = Contents->MTextEdit::Text();
  const char* t = text.data();
  const int length = int(text.size());
  pos = std::clamp(pos, 0, length);
  if (pos == 0) return {};
  int end = pos;
  while (end < length && !IsWordBreak(t, end, length)) ++end;
  int start;
  // A break character just before pos is the whole word by itself, so the end found above is
  // dropped.
  if (IsWordBreak(t, pos - 1, length)) {
    start = pos - 1;
    end = pos;
  } else {
    start = pos - 1;
    while (start >= 0 && !IsWordBreak(t, start, length)) --start;
    ++start;
  }
  if (start < end && ascii_letter(t[start])) {
    // A name with a quote on both sides takes both quotes along; a quote on one side only is left
    // out.
    if (start > 0 && fontin(uint8_t(t[start - 1])) == kQuoteInternal && end < length &&
        fontin(uint8_t(t[end])) == kQuoteInternal) {
      --start;
      ++end;
    } else if (start > 0 && fontin(uint8_t(t[start - 1])) == kRightParenInternal) {
      // The parenthesis joins the name only when nothing but blanks precedes it on its line: in "
      // )load" start goes from 3 to 2 and the word is ")load".
      int i = start - 2;
      while (i >= 0 && (t[i] == ' ' || t[i] == '\t')) --i;
      if (i < 0 || t[i] == '\r' || t[i] == '\n') --start;
    }
  }
  std::string word(text.substr(size_t(start), size_t(end - start)));
  if (word.size() > size_t(size - 1)) word.resize(size_t(size - 1));
  return word;
}

bool TAPLShellText::SelectionIsEditableObject(std::string& name, bool forDisplay, bool* isTextVariable,
                                              bool* isOperator, bool* canChart) {
  // The results are reset before the first return, so a caller never reads a stale flag after a
  // refusal.
  name.clear();
  if (isTextVariable) *isTextVariable = false;
  if (isOperator) *isOperator = false;
  if (canChart) *canChart = false;
  APLTask* task = Task();
  const int selLength = Contents->SelEnd() - Contents->MTextEdit::SelStart();
  // The limit of 30 applies to the raw selection, leading blanks included.
  if (selLength == 0 || selLength > int(kMaxSelectedName) || !task) return false;
  std::string_view selected = Contents->MTextEdit::Text().substr(size_t(Contents->MTextEdit::SelStart()), size_t(selLength));
  size_t at = 0;
  while (at < selected.size() && (selected[at] == ' ' || selected[at] == '\t')) ++at;
  std::string candidate;
  // Only the first word counts: a selection of "foo bar" gives "foo".
  for (; at < selected.size(); ++at) {
    const char c = selected[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    candidate.push_back(c);
  }
  if (candidate.empty()) return false;
  std::string internal;
  for (size_t i = 0; i < candidate.size(); ++i) {
    const uint8_t c = fontin(uint8_t(candidate[i]));
    // The first character must be a letter; digits and the two extra codes are accepted only after
    // it. Digits are tested in the pane's code, the rest in the internal one.
    const bool ok = letter(c) || (i > 0 && ((candidate[i] >= '0' && candidate[i] <= '9') || c == 0x40 || c == 0x46));
    if (!ok) return false;
    internal.push_back(char(c));
  }
  name = candidate;
  const uint32_t symbol = task->FindSymbol(internal.c_str());
  if (!symbol) return true;  // a new object of that name
  const int kind = task->GetSymbolType(symbol);
  // The top bit is masked off to class the symbol; it is looked at again only for kind 15, where
  // it refuses the edit.
  const int k = kind & 0x7F;
  bool result = false;
  if (k <= 2 || (k >= 11 && k <= 14)) {
    result = !forDisplay && !(task->GetFunctionFlags(symbol) & 0x80);
    if (result && isOperator) *isOperator = k >= 11;
  } else if (k == 3) {
    // A variable of this type and rank can be both edited and displayed; other variables pass only
    // for display.
    if (task->GetSymbolTypeRank(symbol) == 0x0B000008) {
      if (isTextVariable) *isTextVariable = true;
      result = true;
    } else {
      // This can be set even when the result is false, so a caller has to test both.
      if (canChart && task->CanChartSymbol(symbol)) *canChart = true;
      result = forDisplay;
    }
  } else if (k == 15) {
    result = !forDisplay && !(kind & 0x80);
  }
  if (!result) name.clear();
  return result;
}

// --- The context menu ---------------------------------------------------------------------

void TAPLShellText::ContentsMouseDown(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  Host* host = CurrentHost();
  if (!host) return;
  // A Control click skips the wait and opens the menu at once.
  if (!(shift & ssCtrl) && !(GetCurrentKeyModifiers() & (controlKey | rightControlKey))) {
    // A click held still opens the menu; one that ends or moves is the
    // pane's own.
    const uint32_t start = host->TickCount();
    const Point where = host->GetMouse();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFFE to 3 it gives
    // 5.
    while (host->TickCount() - start < kPopupHoldTicks) {
      if (!host->StillDown()) return;
      const Point now = host->GetMouse();
      if (now.h != where.h || now.v != where.v) return;
      host->TrackingPause();
    }
  }
  ShowContextMenu(x, y);
}

void TAPLShellText::ShowContextMenu(int x, int y) {
  if (!Contents || !PopUp) return;
  const TPoint global = Contents->ClientToScreen(TPoint{x, y});
  LCommander::SwitchTarget(Contents);
  const int c = CharAtClientPoint(*Contents, x, y);
  // The caret moves to the click only when nothing is selected, so an existing selection survives
  // for the menu to act on.
  if (c >= 0 && Contents->SelEnd() == Contents->MTextEdit::SelStart()) Contents->SetSelectionRange(c, c);
  // This has to come before PresentContextMenu, which reads its enabling flags, word and symbol
  // kind from PopUp.
  PopUp->ConsiderValidOptionsAt(Contents, WindowType, x, y, global.x, global.y);
  PresentContextMenu(global.x, global.y);
}

void TAPLShellText::PresentContextMenu(int globalX, int globalY) {
  if (!PopUp) return;
  const APLShellPopUp& p = *PopUp;
  TextItems& t = TextItem;
  t.popEdit->Enabled = p.CanEdit;
  t.popWatch->Enabled = p.CanWatch;
  t.popDisplay->Enabled = p.CanDisplay;
  t.popChart->Enabled = p.CanChart;
  t.popProperties->Enabled = p.CanProperties;
  t.popBreakpoint->Enabled = p.CanBreakpoint;
  t.popHelp->Enabled = p.CanHelp;
  t.popLocalise->Enabled = p.CanLocalise && p.Line != 0;
  const std::string name = "'" + FontCodeUTF8(p.Word) + "'";
  std::string caption;
  // The order of the tests matters: a refused edit comes first, then a name without properties is
  // offered as a new function, and only then does SymbolKind choose the wording.
  if (!p.CanEdit) {
    caption = "Can't edit";
  } else if (!p.CanProperties) {
    caption = "Edit new function " + name;
  } else if (p.SymbolKind <= 2) {
    caption = "Edit Function " + name;
  } else if (p.SymbolKind == 3) {
    caption = "Edit Variable " + name;
  } else if (p.SymbolKind >= 11 && p.SymbolKind <= 14) {
    caption = "Edit Operator " + name;
  } else if (p.SymbolKind == 15) {
    caption = "Edit " + name;
  } else {
    caption = "Can't edit";
    // Overrides the state set from CanEdit above, since no wording fits this kind.
    t.popEdit->Enabled = false;
  }
  t.popEdit->Caption = caption.c_str();
  t.popBreakpoint->Caption = p.BreakpointSet ? "Clear Breakpoint" : "Set Breakpoint";
  t.popupMenu->Popup(globalX, globalY);
}

// --- Edit, Display, Chart ------------------------------------------------------------------

void TAPLShellText::OpenEditItemClick(TObject*) {
  std::string name;
  bool isText = false, isOperator = false, canChart = false;
  if (Shell && SelectionIsEditableObject(name, false, &isText, &isOperator, &canChart)) {
    // A window already editing the name is brought forward instead of opening a second one; a
    // negative index means there is none.
    const int open = Shell->FindNamedEditWindow(name);
    if (open >= 0)
      Shell->ActivateWindow(open, nullptr);
    else
      Tools().OpenEditor(*this, *Shell, name, isText ? 1 : 0);
    return;
  }
  Tools().AskEditName(*this);
}

void TAPLShellText::EditDisplayItemClick(TObject*) {
  std::string name;
  if (Shell && SelectionIsEditableObject(name, true, nullptr, nullptr, nullptr)) {
    std::string internal;
    for (char c : name) internal.push_back(char(fontin(uint8_t(c))));
    // A name the task does not know yet also gets here, with symbol 0.
    const uint32_t symbol = Task() ? Task()->FindSymbol(internal.c_str()) : 0;
    // Zero means the display was opened; any other result falls through to asking for a name.
    if (Tools().OpenDisplay(*this, *Shell, name, symbol) == 0) return;
  }
  Tools().AskDisplayName(*this);
}

void TAPLShellText::EditChartItemClick(TObject*) {
  std::string name;
  bool canChart = false;
  // An unknown name is accepted by the check but leaves canChart false, so it goes to the name
  // dialog.
  if (Shell && SelectionIsEditableObject(name, true, nullptr, nullptr, &canChart) && canChart) {
    std::string internal;
    for (char c : name) internal.push_back(char(fontin(uint8_t(c))));
    const uint32_t symbol = Task() ? Task()->FindSymbol(internal.c_str()) : 0;
    if (Tools().OpenChart(*this, *Shell, name, symbol) == 0) return;
  }
  Tools().AskChartName(*this);
}

// --- Context help ---------------------------------------------------------------------------

namespace {

// The help page a word names: as it is (a primitive by its use), or, for a
// selection that begins with a letter, as a window-interface name.
std::optional<HelpEntry> help_for(const std::string& word, bool selection, const SymbolUse& use) {
  if (auto entry = GetHelpIndex(word, use)) return entry;
  // The lookup is repeated with a quote put before the word only, so "Caption" is tried as
  // "'Caption".
  if (selection && !word.empty() && ascii_letter(word[0])) return APLHelp::GetHelpIndex("'" + word);
  return std::nullopt;
}

// How the one-character word at the caret or in the selection is used in
// its line: the character before the caret, or the selection's first that
// is no blank.
SymbolUse use_of_word(MRichEdit& pane, const std::string& word, bool selection) {
  const std::string_view text = pane.MTextEdit::Text();
  const int start = pane.MTextEdit::SelStart();
  int at = -1;
  if (selection) {
    at = start;
    while (at < int(text.size()) && (text[size_t(at)] == ' ' || text[size_t(at)] == '\t')) ++at;
  } else if (start > 0) {
    at = start - 1;
  }
  // Equal first and last positions mean exactly one character that is no blank; longer words get
  // an empty use.
  const size_t first = word.find_first_not_of(" \t"), last = word.find_last_not_of(" \t");
  if (first == std::string::npos || first != last || at < 0 || at >= int(text.size()) || text[size_t(at)] != word[first])
    return {};
  // SymbolUseAt wants an offset within the line, so a character at 25 in a line starting at 20 is
  // passed as 5.
  const int lineStart = pane.LineToChar(pane.CharToLineNum(at));
  const std::string_view line = text.substr(size_t(lineStart), size_t(pane.LineLength(pane.CharToLineNum(at))));
  return SymbolUseAt(line, size_t(at - lineStart));
}

}  // namespace

void TAPLShellText::HelpContextItemClick(TObject*) {
  if (!Contents) return;
  const int selLength = Contents->SelEnd() - Contents->MTextEdit::SelStart();
  std::string word;
  if (selLength == 0) {
    word = GetWordBeforePos(Contents->MTextEdit::SelStart(), 32);
    if (word.empty()) return;
  } else {
    // A selection of 30 characters or more is ignored without a message.
    if (selLength > 29) return;
    word = std::string(Contents->MTextEdit::Text().substr(size_t(Contents->MTextEdit::SelStart()), size_t(selLength)));
  }
  const auto entry = help_for(word, selLength != 0, use_of_word(*Contents, word, selLength != 0));
  if (!entry || !HelpObj) return;
  if (Screen) Screen->Cursor = 10;
  HelpObj->ShowHelpOn(entry->page);
  if (Screen) Screen->Cursor = 0;
}

void TAPLShellText::HelpMenuClick(TObject*) {
  if (!Contents) return;
  TMenuItem* item = TextItem.helpContext;
  // Disabled first, so the early return for an empty or overlong selection leaves the item off.
  item->Enabled = false;
  const int selLength = Contents->SelEnd() - Contents->MTextEdit::SelStart();
  std::string word;
  if (selLength == 0)
    word = GetWordBeforePos(Contents->MTextEdit::SelStart(), 39);
  else if (selLength <= 29)
    word = std::string(Contents->MTextEdit::Text().substr(size_t(Contents->MTextEdit::SelStart()), size_t(selLength)));
  if (word.empty()) return;
  if (help_for(word, selLength != 0, {})) item->Enabled = true;
  // The caret wording needs an entry that was found; a word at the caret without help shows the
  // other caption, disabled.
  item->Caption = selLength == 0 && item->Enabled ? "Help on Item at Cursor" : "Help on Selected Item";
}

}  // namespace zolt
