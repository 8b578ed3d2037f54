// The list box's keyboard: Home, End, Page Up, Page Down and the up and down
// arrows move the selection (Down from none to the first item); printing
// characters select by typed prefix (type-ahead: characters within 60 ticks
// of each other build one prefix).
// Every keyboard selection is one change of the selection (one change
// event), scrolls the item into view and raises the click event.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "forms/list_box.h"
#include "platform/keys.h"

namespace zolt {

namespace {

constexpr uint32_t kTypeAheadTicks = 60;
constexpr std::size_t kTypeAheadMax = 49;

bool is_printing(uint8_t c) { return c >= 32 && c != 127; }

}  // namespace

int TListBox::GetVisibleRows() {
  Rect frame;
  CalcLocalFrameRect(frame);
  SPoint32 tl, br;
  LocalToImagePoint(MakePoint(frame.left + 1, frame.top + 1), tl);
  LocalToImagePoint(MakePoint(frame.right - 1, frame.bottom - 1), br);
  STableCell first, last;
  if (!GetCellHitBy(tl, first)) return 0;
  if (GetCellHitBy(br, last)) return int(last.row - first.row + 1);
  return int(mRows - first.row + 1);
}

void TListBox::KeyboardSelectCell(const STableCell& cell, bool extend, const EventRecord& e) {
  if (!IsValidCell(cell)) return;
  {
    // One change of the selection, however many cells it takes.
    StSelectionChange change(*this);
    if (!extend) {
      STableCell c;
      while (GetNextSelectedCell(c)) {
        if (!(c == cell)) UnselectCell(c);
        if (!GetNextCell(c)) break;
      }
    }
    SelectCell(cell);
  }
  ScrollCellIntoFrame(cell);
  if (IsEnabled()) {
    EventRecord copy = e;
    Rect r;
    GetLocalCellRect(cell, r);
    Point at = MakePoint(r.left, r.top);
    LocalToPortPoint(at);
    copy.where = at;
    EvtClick(copy);
  }
}

bool TListBox::HandleKeyPress(const EventRecord& e) {
  if (mRows == 0 || mCols == 0 || (e.modifiers & (cmdKey | optionKey | controlKey)))
    return LCommander::HandleKeyPress(e);
  uint8_t code = uint8_t(e.message & charCodeMask);
  if (is_printing(code)) {
    DoTypeSelection(e);
    return true;
  }
  bool extend = (e.modifiers & (shiftKey | rightShiftKey)) != 0;
  STableCell cell;
  switch (code) {
    case kHomeCharCode: KeyboardSelectCell(STableCell(1, 1), false, e); return true;
    case kEndCharCode: KeyboardSelectCell(STableCell(mRows, 1), false, e); return true;
    case kPageUpCharCode:
      if (GetFirstCellSelected(cell)) {
        TableIndexT n = TableIndexT(GetVisibleRows());
        cell.row = n < cell.row ? cell.row - n : 1;
        KeyboardSelectCell(cell, false, e);
      }
      return true;
    case kPageDownCharCode:
      if (GetLastCellSelected(cell)) {
        TableIndexT n = TableIndexT(GetVisibleRows());
        cell.row = TableIndexT(std::min<uint64_t>(uint64_t(cell.row) + n, mRows));
        KeyboardSelectCell(cell, false, e);
      }
      return true;
    case kUpArrowCharCode:
      if (GetFirstCellSelected(cell)) {
        if (cell.row > 1) --cell.row;
        KeyboardSelectCell(cell, extend, e);
      }
      return true;
    case kDownArrowCharCode:
      if (GetLastCellSelected(cell)) {
        if (cell.row < mRows) ++cell.row;
        KeyboardSelectCell(cell, extend, e);
      } else {
        // Nothing selected yet: the keyboard starts at the first item.
        KeyboardSelectCell(STableCell(1, 1), false, e);
      }
      return true;
    default: return LCommander::HandleKeyPress(e);
  }
}

void TListBox::DoTypeSelection(const EventRecord& e) {
  if (uint32_t(e.when - mLastTypeAhead) > kTypeAheadTicks) mTypeAhead[0] = '\0';
  mLastTypeAhead = e.when;
  std::size_t length = std::strlen(mTypeAhead);
  if (length < kTypeAheadMax) {
    mTypeAhead[length] = char(std::tolower(int(e.message & charCodeMask)));
    mTypeAhead[++length] = '\0';
  }
  int best = 0;
  std::size_t bestMatched = 0;
  int bestDifference = 9999999;
  int count = mItems->GetCount();
  for (int i = 0; i < count; ++i) {
    const char* text = mItems->GetProperty_StringByIndex(i).c_str();
    if (!text) text = "";
    std::size_t matched = length;
    int difference = 0;
    for (std::size_t k = 0; k < length; ++k) {
      // The text's terminating zero differs from any typed character.
      int t = std::tolower(static_cast<unsigned char>(text[k]));
      int d = std::abs(static_cast<unsigned char>(mTypeAhead[k]) - t);
      if (d != 0) {
        matched = k;
        difference = d;
        break;
      }
    }
    if (matched >= bestMatched && difference < bestDifference) {
      best = i;
      bestMatched = matched;
      bestDifference = difference;
    }
  }
  KeyboardSelectCell(GetCellFromIndex(best), false, e);
}

}  // namespace zolt
