// The breakpoints dialog: filled from the task's functions and their stops
// (offering first to fix a function modified in an editor), entries moved
// to the pending list by Clear and Clear All, and OK, which clears the
// pending breakpoints in the task and tells the task's windows.
#include "ide/debugger/breakpoints_dialog.h"

#include <memory>
#include <vector>

#include "forms/button.h"
#include "forms/list_box.h"
#include "forms/message_box.h"
#include "host/translate.h"
#include "ide/editor/tools.h"
#include "ide/editor/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "ide/shell/zolt_app.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// The list entries' text is the dialog's only record of which breakpoint is which: fill writes
// name and line into each entry, the clear buttons move entries between the two lists, and OK
// parses name and line back out. A change to the entry format must therefore be made in MakeEntry
// and OKBtnClick together. Three encodings meet here: names arrive in the font code, most task
// calls take the internal code, and the list boxes hold UTF-8.
constexpr char kCR = '\r';
constexpr int kAnswerYes = 6;

int ask(const std::string& text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text.c_str(), caption, flags) : idOK;
}

// The kinds of symbol that hold a function or an operator.
bool function_symbol(int kind) {
  // The mask drops the top bit before the kind is compared, so 0x8B counts as kind 11.
  switch (kind & 0x7f) {
    case 0: case 1: case 2: case 11: case 12: case 13: case 14: return true;
    default: return false;
  }
}

std::string internal_of(const std::string& font) {
  std::string s;
  for (char c : font) s.push_back(char(fontin(uint8_t(c))));
  return s;
}

// Line `line` of a function's text (lines separated by carriage returns,
// line 0 the header).
std::string line_of(const std::string& text, int line) {
  size_t at = 0;
  for (int k = 0; k < line; ++k) {
    const size_t cr = text.find(kCR, at);
    if (cr == std::string::npos) return {};
    at = cr + 1;
  }
  const size_t end = text.find(kCR, at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TAPLBreakpointsDlg::TAPLBreakpointsDlg(TAPLShellWindow* owner) : TAPLStdDialog(owner, kLayoutID) {
  FinishFormLayout();
  // fill reads the task through Shell, so Shell must be set before it runs. With no owner it stays
  // null and the lists stay empty.
  Shell = owner ? owner->Shell : nullptr;
  ListBoxBreaks->Items->Clear();
  ListBoxCleared->Items->Clear();
  if (TFont* font = GetAPLDialogFont()) ListBoxBreaks->Font->Assign(font);
  fill();
}

TAPLBreakpointsDlg::~TAPLBreakpointsDlg() = default;

void TAPLBreakpointsDlg::FinishFormLayout() {
  ListBoxBreaks = BindPane<TListBox>(5004);
  ClearBtn = BindPane<TButton>(5005);
  ClearAllBtn = BindPane<TButton>(5006);
  ListBoxCleared = BindPane<TListBox>(5007);
  ListBoxBreaks->SetProperty_MultiSelect(true);
  ListBoxBreaks->OnClick = NotifyEventHandler(this, &TAPLBreakpointsDlg::ListBoxBreaksClick);
  ClearBtn->OnClick = NotifyEventHandler(this, &TAPLBreakpointsDlg::ClearBtnClick);
  ClearAllBtn->OnClick = NotifyEventHandler(this, &TAPLBreakpointsDlg::ClearAllBtnClick);
}

std::string TAPLBreakpointsDlg::MakeEntry(const std::string& name, int line, const std::string& lineText) {
  std::string entry = name + "[" + std::to_string(line) + "] ";
  // "FOO[3] " has 7 characters and gets 7 blanks, so the line texts of short names start in the
  // same column. A longer prefix is left as it is and pushes its text to the right.
  if (entry.size() < kPrefixWidth) entry.resize(kPrefixWidth, ' ');
  if (entry.size() <= kMaxEntry - 1 && !lineText.empty()) entry += lineText;
  if (entry.size() > kMaxEntry) entry.resize(kMaxEntry);
  return entry;
}

void TAPLBreakpointsDlg::offer_fix(const std::string& name) {
  for (TAPLShellWindow* w = Shell->GetFirstShellWindow(kAllWindows); w; w = Shell->GetNextShellWindow(kAllWindows)) {
    if (w->WindowType != kFunctionEditor && w->WindowType != kDebugWindow) continue;
    auto* editor = dynamic_cast<TAPLEditWin*>(w);
    if (!editor || !editor->Header.valid || editor->Header.name != name || !editor->GetModifiedState()) continue;
    const std::string text = "Function '" + FontCodeUTF8(name) +
                             "' has been modified since it was last fixed in the workspace.\r\nSave the function now?";
    if (ask(text, "ZOLT Warning", 0x204) == kAnswerYes) editor->sup_fix();
    // The search ends at the first modified editor whatever the answer, so one call asks at most
    // one question.
    return;
  }
}

void TAPLBreakpointsDlg::fill() {
  APLTask* task = Shell ? Shell->task : nullptr;
  if (task) {
    int width = 0;
    const int count = task->CountNames(0, &width);
    if (count > 0 && width > 0) {
      // The task writes the rows of names (blank-filled, font code).
      std::vector<char> buffer(size_t(count) * size_t(width) + 1, ' ');
      task->ListNames(0, buffer.data(), count * width, count, width);
      // One buffer serves every function in the loop; a nonzero element i marks a stop on line i.
      std::vector<int32_t> stops(kMaxLines);
      for (int row = 0; row < count; ++row) {
        std::string name;
        // A name ends at its first blank, since the rows are blank-filled, or at kMaxName
        // characters.
        for (int k = 0; k < width && name.size() < kMaxName; ++k) {
          const char c = buffer[size_t(row) * size_t(width) + size_t(k)];
          if (c == ' ') break;
          name.push_back(c);
        }
        const std::string internal = internal_of(name);
        const uint32_t symbol = task->FindSymbol(internal.c_str());
        if (symbol == 0 || !function_symbol(task->GetSymbolType(symbol)) || (task->GetFunctionFlags(symbol) & 0x80))
          continue;
        if (task->GetStopLines(internal.c_str(), stops.data(), kMaxLines) != 0) continue;
        bool fetched = false;
        std::string text;
        for (int i = 0; i < kMaxLines; ++i) {
          if (!stops[size_t(i)]) continue;
          // The text is fetched at the first stop found, so functions without stops cost no fetch
          // and raise no question. The offer to fix comes before the fetch so that a fix made now
          // shows in the listed lines.
          if (!fetched) {
            offer_fix(name);
            uint32_t time = 0, date = 0;
            const int r = task->GetObject(name.c_str(), &text, &time, &date);
            if (r == -1 || text.empty()) continue;
            fetched = true;
          }
          const std::string entry = MakeEntry(name, i, line_of(text, i));
          ListBoxBreaks->Items->Add(AnsiString(FontCodeUTF8(entry).c_str()));
        }
      }
    }
  }
  SetEnabledState();
}

void TAPLBreakpointsDlg::SetEnabledState() {
  ClearAllBtn->Enabled = ListBoxBreaks->Items->Count > 0;
  ClearBtn->Enabled = ListBoxBreaks->GetProperty_SelCount() > 0;
}

void TAPLBreakpointsDlg::ClearBtnClick(TObject*) {
  // Going from the end keeps the indices still to be visited valid: with entries 1 and 3 selected,
  // deleting 3 first leaves 1 where it was. The moved entries therefore reach the pending list in
  // reverse order.
  for (int i = ListBoxBreaks->Items->Count - 1; i >= 0; --i) {
    if (!ListBoxBreaks->GetProperty_Selected(i)) continue;
    ListBoxCleared->Items->Add(ListBoxBreaks->Items->Strings[i]);
    ListBoxBreaks->Items->Delete(i);
  }
  SetEnabledState();
}

void TAPLBreakpointsDlg::ClearAllBtnClick(TObject*) {
  const int n = ListBoxBreaks->Items->Count;
  for (int i = 0; i < n; ++i) ListBoxCleared->Items->Add(ListBoxBreaks->Items->Strings[i]);
  ListBoxBreaks->Items->Clear();
  SetEnabledState();
}

void TAPLBreakpointsDlg::OKBtnClick(TObject*) {
  APLTask* task = Shell ? Shell->task : nullptr;
  const int n = ListBoxCleared->Items->Count;
  for (int i = 0; i < n; ++i) {
    // Back to the font code, one byte a character, so that the bracket's position can be compared
    // with kMaxName; in UTF-8 an APL letter may take several bytes.
    const std::vector<uint8_t> font = UTF8ToFontText(ListBoxCleared->Items->Strings[i].c_str());
    const std::string entry(font.begin(), font.end());
    const size_t bracket = entry.find('[');
    if (bracket == std::string::npos || bracket > kMaxName) {
      ask("Could not clear breakpoints - function not found", "ZOLT Error", 0x41);
      return;
    }
    const std::string name = internal_of(entry.substr(0, bracket));
    int line = 0;
    // Digits are read up to the closing bracket: "FOO[12] " gives 1, then 12. The bound on line
    // stops the number at 999999 at most, well within an int.
    for (size_t k = bracket + 1; k < entry.size() && entry[k] >= '0' && entry[k] <= '9' && line < 100000; ++k)
      line = line * 10 + (entry[k] - '0');
    if (task) task->SetStop(name.c_str(), line, false);
    // The message carries the internal-code name as a pointer into a string local to this pass, so
    // it is valid only until the pass ends.
    if (Shell) Shell->BroadcastMsg(kAllWindows, 401, line, const_cast<char*>(name.c_str()));
  }
  ModalResult = 1;
}

// The tools' breakpoints command, from the session or the debugger.
void EditorTools::BreakpointsDialog(TAPLShellText& from) {
  std::unique_ptr<TAPLBreakpointsDlg> dialog;
  try {
    dialog = std::make_unique<TAPLBreakpointsDlg>(&from);
  } catch (...) {
    // The constructor also fills the lists, so a failure while reading the task's functions ends
    // here too.
    out_of_memory("Cannot create breakpoints dialog", 2);
    return;
  }
  dialog->ShowModal();
  // If the form was already destroyed during its modal run, the pointer is let go so that
  // unique_ptr does not delete it again.
  if (TForm::sDeletedForm == dialog.get()) dialog.release();
}

}  // namespace zolt
