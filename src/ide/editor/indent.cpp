// The editor's indentation of control structures: the effect of a line's
// control keywords, the re-indenting of the whole function ("Clean Up
// Indentation") and the indenting of a new line as Return is pressed.
#include <algorithm>

#include "forms/message_box.h"
#include "ide/editor/window.h"
#include "ide/shell/popup.h"
#include "ide/shell/zolt_app.h"

namespace zolt {

namespace {

// Sets the leading blanks of lines from the control keywords they hold, two blanks to a level.
// GetIndentEffect gives how far a line shifts itself and how far it shifts what follows;
// RethinkIndents carries these as a running level through the whole text, while auto_indent works
// from the two nearest lines above the caret that are not blank. Both write through SetIndent,
// which changes the selection when it deletes, so both place the caret themselves at the end. A
// tab counts as one column.
int leading(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return int(n);
}

}  // namespace

void TAPLEditWin::GetIndentEffect(int line, int* lead, int* before, int* after) {
  const std::string text = ReadLine(line);
  *before = *after = 0;
  const int n = leading(text);
  if (n == int(text.size())) {
    *lead = -1;
    return;
  }
  *lead = n;
  const char* end = text.c_str() + text.size();
  int found = 0;
  for (const char* p = text.c_str(); p && p < end;) {
    int cls = 0, kind = 0, own = 0, aft = 0;
    const char* next = PopUp->ClassifyString(p, end, &cls, &kind, &own, &aft);
    if (own != 0 || aft != 0) {
      // A second keyword with an effect cancels both, and the line counts as plain.
      if (++found == 2) {
        *before = *after = 0;
        return;
      }
      *before = own * 2;
      *after = aft * 2;
    }
    p = next;
  }
}

void TAPLEditWin::SetIndent(int line, int indent) {
  indent = std::max(indent, 0);
  const std::string text = ReadLine(line);
  const int d = std::min(indent - leading(text), kMaxLine);
  const int start = Contents->LineToChar(line);
  if (d > 0) {
    Contents->InsertAt(start, std::string(size_t(d), ' ').c_str());
  } else if (d < 0) {
    // With 5 leading blanks and an indent of 2, d is -3 and the first three characters go.
    Contents->SetSelectionRange(start, start - d);
    Contents->SetSelTextBuf("");
  }
}

void TAPLEditWin::RethinkIndents() {
  if (ObjectType != 0) return;
  const int caretLine = Contents->CharToLineNum(Contents->MTextEdit::SelStart());
  // Re-indenting changes just the front of a line, so the caret is remembered by its distance from
  // the end: column 7 of 10 is 3, and in 14 characters becomes column 11.
  const int fromEnd = int(ReadLine(caretLine).size()) - (Contents->MTextEdit::SelStart() - Contents->LineToChar(caretLine));
  const int keep = ModifiedState;
  const bool redraw = Contents->SetRedraw(false);
  int level = 0;
  bool warned = false;
  for (int l = 0; l < LineCount(); ++l) {
    int lead = 0, before = 0, after = 0;
    GetIndentEffect(l, &lead, &before, &after);
    if (lead >= 0) {
      // A level below 0 is not corrected: lines indent to 0 meanwhile.
      const int indent = level + before;
      SetIndent(l, indent);
      // At level 2 a line with before -2 and after 2 goes to 0 and leaves the level at 2.
      level = indent + after;
    }
    if (level < 0 && !warned) {
      warned = true;
      if (CZOLT* app = CZOLT::Get())
        app->AskUser(("Unexpected structured-control keyword at line " + std::to_string(l)).c_str(), "ZOLT Warning",
                     0x81);
    }
  }
  Contents->SetRedraw(redraw);
  Contents->Refresh();
  SetModifiedState(keep != 0);
  Contents->Modified = false;
  if (level > 0 && !warned)
    if (CZOLT* app = CZOLT::Get()) app->AskUser("Function ends with unterminated control structure", "ZOLT Warning", 0x81);
  const int len = int(ReadLine(caretLine).size());
  const int col = fromEnd <= len ? len - fromEnd : 0;
  const int at = Contents->LineToChar(caretLine) + col;
  Contents->SetSelectionRange(at, at);
}

void TAPLEditWin::auto_indent() {
  const int L = Contents->CharToLineNum(Contents->MTextEdit::SelStart());
  if (L < 1) return;
  int P = 0, bP = 0, aP = 0, lead = 0;
  for (int l = L - 1; l >= 1; --l) {
    int b = 0, a = 0;
    GetIndentEffect(l, &lead, &b, &a);
    if (lead >= 0) {
      P = l, bP = b, aP = a;
      break;
    }
  }
  int base = 0;
  if (P > 1) {
    for (int l = P - 1; l >= 1; --l) {
      int b = 0, a = 0, q = 0;
      GetIndentEffect(l, &q, &b, &a);
      if (q >= 0) {
        base = q + a;
        break;
      }
    }
  }
  // The nearest line above is corrected too, since its keyword may be newly typed. With base 4 and
  // before -2 it moves to 2, and the new line's indent is reckoned from there.
  SetIndent(P, base + bP);
  int leadL = 0, bL = 0, aL = 0;
  GetIndentEffect(L, &leadL, &bL, &aL);
  const int indent = std::max(base + bP + aP + bL, 0);
  SetIndent(L, indent);
  int at = Contents->LineToChar(L) + indent;
  if (L == LineCount() - 1 && ReadLine(L).size() == 1) ++at;
  at = std::min(at, Contents->GetTextLen());
  Contents->SetSelectionRange(at, at);
}

}  // namespace zolt
