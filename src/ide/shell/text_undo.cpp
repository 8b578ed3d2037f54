// The text windows' own undo: every edit of the pane is recorded from the
// pane's protect-change question (before) and change event (after); Undo
// puts the replaced text back, a run of typing or of deletions in one step.
#include <algorithm>
#include <new>

#include "ide/shell/text.h"

namespace zolt {

namespace {

// Nothing was replaced or selected and the text grew by one: for example start and end both 5,
// length 10 to 11.
bool typed_character(const UndoRecord& r) {
  return r.end == r.start && r.newLength - r.oldLength == 1 && r.selLength == 0;
}

// A one-character range went and nothing took its place, with no selection before the edit.
bool deleted_character(const UndoRecord& r) {
  return r.end - r.start == 1 && r.newLength - r.oldLength == -1 && r.selLength == 0;
}

// Out-of-range requests are cut to the text: start 8 and count 5 in a text of 10 give the last 2
// characters, and a negative count gives none.
std::string text_range(MRichEdit& pane, int start, int count) {
  const std::string_view text = pane.MTextEdit::Text();
  start = std::clamp(start, 0, int(text.size()));
  count = std::clamp(count, 0, int(text.size()) - start);
  return std::string(text.substr(size_t(start), size_t(count)));
}

}  // namespace

// The first half of recording: it notes the state before the edit in PendingUndo, and
// ContentsChange completes it. Edits made by Undo itself are left out through ApplyingUndo.
void TAPLShellText::ContentsProtectChange(TObject*, int start, int end, bool& allowChange) {
  allowChange = true;
  if (!Contents || Contents->ReadOnly || !UndoEnabled || ApplyingUndo) return;
  // Drops a record whose question was not followed by a change.
  PendingUndo.reset();
  try {
    auto r = std::make_unique<UndoRecord>();
    r->start = start;
    r->end = end;
    r->oldLength = Contents->GetTextLen();
    r->selStart = Contents->SelStart;
    r->selLength = Contents->SelLength;
    if (start != end) {
      r->oldText = text_range(*Contents, start, end - start);
      r->hasOldText = true;
    }
    const int lines = Contents->GetLineCount();
    const int first = std::max(Contents->CharToLineNum(start) - 1, 0);
    const int last = Contents->CharToLineNum(end) + 2;
    r->contextStart = Contents->LineToChar(first);
    const int contextEnd = last < lines ? Contents->LineToChar(last) : Contents->GetTextLen();
    r->context = text_range(*Contents, r->contextStart, contextEnd - r->contextStart);
    PendingUndo = std::move(r);
  } catch (const std::bad_alloc&) {
    PendingUndo.reset();
  }
}

void TAPLShellText::ContentsChange(TObject*) {
  if (!UndoEnabled || !PendingUndo || ApplyingUndo || !Contents) return;
  // Taking the record out of PendingUndo keeps a second change event from recording the same edit
  // twice.
  std::unique_ptr<UndoRecord> r = std::move(PendingUndo);
  r->newLength = Contents->GetTextLen();
  if (r->newLength == r->oldLength && r->end == r->start) return;  // nothing changed
  const int inserted = r->Inserted();
  if (inserted < 0) {
    // The range asked about did not cover what went (a deletion reported
    // at the caret): the first difference of the context tells where.
    try {
      const std::string now = text_range(*Contents, r->contextStart, int(r->context.size()) + inserted);
      size_t p = 0;
      while (p < now.size() && p < r->context.size() && now[p] == r->context[p] && now[p] != 0) ++p;
      // With context "ABCD" from position 4 and the C deleted, the text now reads "ABD": p is 2,
      // so the range becomes 6 to 7 and the old text "C". In a run of equal characters the
      // position may differ from the real one, but putting the character back gives the same text.
      r->start = r->contextStart + int(p);
      r->end = r->contextStart + int(p) - inserted;
      r->oldText = r->context.substr(std::min(p, r->context.size()), size_t(-inserted));
      r->hasOldText = true;
    } catch (const std::bad_alloc&) {
      return;
    }
  }
  r->context.clear();
  r->context.shrink_to_fit();
  r->next = std::move(UndoHead);
  UndoHead = std::move(r);
  ++UndoCount;
  if (UndoCount > kUndoTrim) {
    if (!UndoTrimMark) {
      UndoTrimMark = UndoHead.get();
    } else {
      // Everything older than the mark is freed, then the mark moves to the newest record. With
      // nothing undone, the 501st record sets the mark and the 1002nd frees the oldest 500,
      // leaving 502.
      std::unique_ptr<UndoRecord> older = std::move(UndoTrimMark->next);
      while (older) older = std::move(older->next);
      UndoTrimMark = UndoHead.get();
    }
    UndoCount = 0;
  }
}

void TAPLShellText::EditUndoItemClick(TObject*) {
  if (!UndoEnabled || !UndoHead || !Contents) return;
  Contents->SetRedraw(false);
  bool more = true;
  while (UndoHead && more) {
    UndoRecord& r = *UndoHead;
    ApplyingUndo = 1;
    // Selects what the edit put in, so that inserting the old text replaces it; for a typed
    // character the old text is empty.
    Contents->SetSelectionRange(r.start, r.start + r.Inserted());
    Contents->InsertText(r.oldText.data(), int(r.oldText.size()), -1);
    Contents->SetSelectionRange(r.selStart, r.selStart + r.selLength);
    ApplyingUndo = 0;
    const UndoRecord* older = r.next.get();
    // Decided before the record is freed. Typing at 4, 5, 6 is undone back to 4, each older record
    // starting one lower. Deletions join when the older one starts at the same place (forward) or
    // one higher (backwards).
    more = older && ((typed_character(r) && older->start == r.start - 1) ||
                     (deleted_character(r) && deleted_character(*older) &&
                      (older->start == r.start || older->start == r.start + 1)));
    // The mark must not outlive its record, since the next trim follows it.
    if (UndoTrimMark == UndoHead.get()) UndoTrimMark = nullptr;
    UndoHead = std::move(UndoHead->next);
    // UndoCount counts since the last trim, not the whole list, so it can run out while records
    // remain.
    if (--UndoCount < 1) {
      UndoCount = 0;
      UndoTrimMark = nullptr;
    }
  }
  Contents->SetRedraw(true);
  Contents->Refresh();
}

void TAPLShellText::ClearUndo() {
  // Freed one by one: a long list is no deep chain of destructors.
  while (UndoHead) UndoHead = std::move(UndoHead->next);
  PendingUndo.reset();
  UndoTrimMark = nullptr;
  UndoCount = 0;
}

// Walks the list because UndoCount starts again at each trim and is not its length.
int TAPLShellText::UndoRecordCount() const {
  int n = 0;
  for (const UndoRecord* r = UndoHead.get(); r; r = r->next.get()) ++n;
  return n;
}

}  // namespace zolt
