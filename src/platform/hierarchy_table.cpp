// The hierarchy table: rows with levels and parents, exposure by expansion,
// records by wide-open row, and the drop flag's click.
#include "platform/hierarchy_table.h"

#include <algorithm>
#include <cstring>

#include "platform/events.h"
#include "platform/exception.h"

namespace zolt {

// Keeps a tree as a flat depth-first list and mirrors its visible part into the rows of the base
// table. The nodes, the records and the wide-to-exposed map run in parallel by wide-open row, so
// an insertion or removal has to change all three alike. Changes to the tree or its flags are
// followed by rebuild_index, which derives both index maps afresh, while insert_rows and
// remove_rows bring the base table to the same count. SetExpandedFlag alone leaves the maps and
// the table behind until ResetExposure is called.
LHierarchyTable::LHierarchyTable(const SPaneInfo& pane, const SViewInfo& view, uint32_t dataSize)
    : LTableView(pane, view), mDataSize(dataSize), mData(std::max<uint32_t>(dataSize, 1)) {}

LHierarchyTable::LHierarchyTable(LStream* stream, uint32_t dataSize)
    : LTableView(stream), mDataSize(dataSize), mData(std::max<uint32_t>(dataSize, 1)) {}

TableIndexT LHierarchyTable::GetWideOpenIndex(TableIndexT exposedRow) const {
  return exposedRow >= 1 && exposedRow <= mExposed.size() ? mExposed[exposedRow - 1] : 0;
}

TableIndexT LHierarchyTable::GetExposedIndex(TableIndexT wideOpenRow) const {
  return IsValidWideOpenRow(wideOpenRow) ? mWideToExposed[wideOpenRow - 1] : 0;
}

uint16_t LHierarchyTable::GetNestingLevel(TableIndexT row) const {
  return IsValidWideOpenRow(row) ? mNodes[row - 1].level : 0;
}

TableIndexT LHierarchyTable::GetParentIndex(TableIndexT row) const {
  return IsValidWideOpenRow(row) ? mNodes[row - 1].parent : 0;
}

bool LHierarchyTable::IsCollapsable(TableIndexT row) const {
  return IsValidWideOpenRow(row) && mNodes[row - 1].collapsable;
}

bool LHierarchyTable::IsExpanded(TableIndexT row) const {
  return !IsValidWideOpenRow(row) || mNodes[row - 1].expanded;
}

TableIndexT LHierarchyTable::GetLastDescendent(TableIndexT row) const {
  if (!IsValidWideOpenRow(row)) return row;
  uint16_t level = mNodes[row - 1].level;
  // Row numbers start at 1 and the vector at 0, so mNodes[last] is the row after last. With levels
  // 0, 1, 2, 1, 0, row 1 runs on to row 4 and stops at the second level 0.
  TableIndexT last = row;
  while (last < mNodes.size() && mNodes[last].level > level) ++last;
  return last;
}

uint32_t LHierarchyTable::CountAllDescendents(TableIndexT row) const {
  return IsValidWideOpenRow(row) ? GetLastDescendent(row) - row : 0;
}

bool LHierarchyTable::ancestors_expanded(TableIndexT row) const {
  for (TableIndexT p = GetParentIndex(row); p != 0; p = GetParentIndex(p))
    if (!mNodes[p - 1].expanded) return false;
  return true;
}

void LHierarchyTable::rebuild_index() {
  mExposed.clear();
  mWideToExposed.assign(mNodes.size(), 0);
  // One forward pass is enough because a parent comes before its children, so its entry is already
  // final. With parents 0, 1, 1, 0 and row 1 collapsed, mExposed becomes 1, 4 and mWideToExposed
  // 1, 0, 0, 2.
  for (TableIndexT w = 1; w <= mNodes.size(); ++w) {
    const Node& n = mNodes[w - 1];
    // Exposed when the parent is exposed and expanded.
    bool exposed = n.parent == 0 || (mWideToExposed[n.parent - 1] != 0 && mNodes[n.parent - 1].expanded);
    if (exposed) {
      mExposed.push_back(w);
      mWideToExposed[w - 1] = TableIndexT(mExposed.size());
    }
  }
}

uint32_t LHierarchyTable::count_exposed_below(TableIndexT row) const {
  // The descendants whose ancestors up to the row are all expanded.
  uint32_t n = 0;
  TableIndexT last = GetLastDescendent(row);
  for (TableIndexT w = row + 1; w <= last; ++w) {
    bool open = true;
    // The climb ends at the row because every row in this range descends from it; a top-level
    // row's parent of 0 is never reached.
    for (TableIndexT p = mNodes[w - 1].parent; p != row; p = mNodes[p - 1].parent)
      if (!mNodes[p - 1].expanded) {
        open = false;
        break;
      }
    // The row's own flag counts too, so a collapsed row gives 0. ExpandRow therefore sets the flag
    // before counting, and CollapseRow counts before clearing it.
    if (open && mNodes[row - 1].expanded) ++n;
  }
  return n;
}

TableIndexT LHierarchyTable::insert_nodes(uint32_t count, TableIndexT at, uint16_t level, TableIndexT parent,
                                          const void* data, uint32_t dataSize, bool collapsable, bool refresh) {
  if (count == 0) return 0;
  // Added in 64 bits so that the sum can't wrap before it is compared; the check comes before
  // anything is changed.
  if (uint64_t(mNodes.size()) + count > UINT32_MAX / 2) throw LException(err_NilPointer);
  // at: the wide-open index the first new row takes.
  std::vector<std::byte> record(std::max<uint32_t>(mDataSize, 1));
  // The record starts zeroed, so data shorter than a record leaves zeros behind it, and longer
  // data is cut to the record size.
  if (data) std::memcpy(record.data(), data, std::min(dataSize, mDataSize));
  mData.InsertItemsAt(count, ArrayIndexT(at), record.data());
  Node node{level, parent, collapsable, true};
  mNodes.insert(mNodes.begin() + long(at - 1), count, node);
  // Parents are stored as row numbers, so those at or after the insertion point move along: with 2
  // rows inserted at 3, a parent of 4 becomes 6. The new rows' own parent lies before them and
  // needs no shift.
  for (TableIndexT w = at + count; w <= mNodes.size(); ++w)
    if (mNodes[w - 1].parent >= at) mNodes[w - 1].parent += count;
  if (parent) mNodes[parent - 1].collapsable = true;
  // The table's rows: the new rows are exposed when their parent is.
  bool exposed = parent == 0 || (mWideToExposed[parent - 1] != 0 && mNodes[parent - 1].expanded);
  // The base table inserts after an exposed row, so the nearest exposed row above the insertion
  // point is looked for; 0 puts the new rows first.
  TableIndexT afterExposed = 0;
  if (exposed) {
    // The exposed rows before the insertion point.
    for (TableIndexT w = at - 1; w >= 1; --w)
      if (mWideToExposed[w - 1]) {
        afterExposed = mWideToExposed[w - 1];
        break;
      }
  }
  // Zeros hold the places of the new rows, keeping the map as long as mNodes until rebuild_index
  // fills in the real numbers.
  mWideToExposed.insert(mWideToExposed.begin() + long(at - 1), count, 0);
  if (exposed) {
    if (mCols == 0) InsertCols(1, 0, nullptr, 0, false);
    insert_rows(count, afterExposed, nullptr, 0, false);
  }
  rebuild_index();
  if (refresh) Refresh();
  return at;
}

TableIndexT LHierarchyTable::InsertSiblingRows(uint32_t count, TableIndexT afterRow, const void* data,
                                               uint32_t dataSize, bool collapsable, bool refresh) {
  if (!IsValidWideOpenRow(afterRow)) return insert_nodes(count, 1, 0, 0, data, dataSize, collapsable, refresh);
  const Node& after = mNodes[afterRow - 1];
  // Going past the whole subtree keeps the depth-first order. Level and parent are passed by
  // value, so they outlive the reference when the vector grows.
  return insert_nodes(count, GetLastDescendent(afterRow) + 1, after.level, after.parent, data, dataSize, collapsable,
                      refresh);
}

TableIndexT LHierarchyTable::InsertChildRows(uint32_t count, TableIndexT parentRow, const void* data,
                                             uint32_t dataSize, bool collapsable, bool refresh) {
  if (!IsValidWideOpenRow(parentRow)) return insert_nodes(count, 1, 0, 0, data, dataSize, collapsable, refresh);
  return insert_nodes(count, parentRow + 1, uint16_t(mNodes[parentRow - 1].level + 1), parentRow, data, dataSize,
                      collapsable, refresh);
}

TableIndexT LHierarchyTable::AddLastChildRow(TableIndexT parentRow, const void* data, uint32_t dataSize,
                                             bool collapsable, bool refresh) {
  if (!IsValidWideOpenRow(parentRow))
    return insert_nodes(1, TableIndexT(mNodes.size() + 1), 0, 0, data, dataSize, collapsable, refresh);
  return insert_nodes(1, GetLastDescendent(parentRow) + 1, uint16_t(mNodes[parentRow - 1].level + 1), parentRow,
                      data, dataSize, collapsable, refresh);
}

void LHierarchyTable::RemoveWideOpenRows(uint32_t count, TableIndexT row, bool refresh) {
  // Once a subtree is gone, the next remaining row has moved up to the same index, so row stays
  // fixed while count runs down. Running off the end of the table stops the loop early.
  for (uint32_t k = 0; k < count && IsValidWideOpenRow(row); ++k) {
    TableIndexT last = GetLastDescendent(row);
    uint32_t n = last - row + 1;
    // The exposed rows among them leave the table first.
    TableIndexT firstExposed = 0;
    uint32_t exposed = 0;
    for (TableIndexT w = row; w <= last; ++w)
      if (mWideToExposed[w - 1]) {
        if (!firstExposed) firstExposed = mWideToExposed[w - 1];
        ++exposed;
      }
    mNodes.erase(mNodes.begin() + long(row - 1), mNodes.begin() + long(last));
    mWideToExposed.erase(mWideToExposed.begin() + long(row - 1), mWideToExposed.begin() + long(last));
    mData.RemoveItemsAt(n, ArrayIndexT(row));
    // Later rows can't have a parent inside the removed subtree, so only parents beyond it need
    // moving: removing rows 3 to 5 turns a parent of 7 into 4.
    for (TableIndexT w = row; w <= mNodes.size(); ++w)
      if (mNodes[w - 1].parent > last) mNodes[w - 1].parent -= n;
    rebuild_index();
    if (exposed) remove_rows(exposed, firstExposed, false);
  }
  if (refresh) Refresh();
}

void LHierarchyTable::RemoveAllRows(bool refresh) {
  mNodes.clear();
  mData.RemoveItemsAt(uint32_t(mData.GetCount()), index_First);
  rebuild_index();
  remove_rows(mRows, 1, false);
  if (refresh) Refresh();
}

void LHierarchyTable::ExpandRow(TableIndexT row) {
  if (!IsValidWideOpenRow(row) || !mNodes[row - 1].collapsable || mNodes[row - 1].expanded) return;
  mNodes[row - 1].expanded = true;
  // A row hidden under a collapsed ancestor gives 0 here: its flag still changes, but no table
  // rows are added until that ancestor opens.
  TableIndexT e = GetExposedIndex(row);
  if (e) {
    uint32_t n = count_exposed_below(row);
    insert_rows(n, e, nullptr, 0, false);
  }
  rebuild_index();
  if (e) Refresh();
}

void LHierarchyTable::CollapseRow(TableIndexT row) {
  if (!IsValidWideOpenRow(row) || !mNodes[row - 1].collapsable || !mNodes[row - 1].expanded) return;
  TableIndexT e = GetExposedIndex(row);
  uint32_t n = e ? count_exposed_below(row) : 0;
  mNodes[row - 1].expanded = false;
  rebuild_index();
  if (e) {
    remove_rows(n, e + 1, false);
    Refresh();
  }
}

void LHierarchyTable::DeepExpandRow(TableIndexT row) {
  if (!IsValidWideOpenRow(row)) return;
  TableIndexT last = GetLastDescendent(row);
  // Goes from the top down, so a row's children are exposed before their own turn comes. Expansion
  // moves no wide-open rows, so last stays right throughout.
  for (TableIndexT w = row; w <= last; ++w) ExpandRow(w);
}

void LHierarchyTable::DeepCollapseRow(TableIndexT row) {
  if (!IsValidWideOpenRow(row)) return;
  // Deepest first, so that each collapse removes only its own rows.
  for (TableIndexT w = GetLastDescendent(row); w >= row; --w) CollapseRow(w);
}

void LHierarchyTable::RevealRow(TableIndexT row) {
  if (!IsValidWideOpenRow(row)) return;
  std::vector<TableIndexT> chain;
  for (TableIndexT p = GetParentIndex(row); p != 0; p = GetParentIndex(p)) chain.push_back(p);
  // The chain was gathered from the nearest ancestor outwards; walking it backwards opens the
  // outermost first, so each next ancestor is already exposed when it is expanded.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ExpandRow(*it);
}

void LHierarchyTable::SetExpandedFlag(TableIndexT row, bool expanded) {
  if (IsValidWideOpenRow(row)) mNodes[row - 1].expanded = expanded;
}

void LHierarchyTable::ResetExposure(bool refresh) {
  // The old rows are removed by the table's own count, mRows, since the flags may have changed
  // without the table following.
  remove_rows(mRows, 1, false);
  rebuild_index();
  if (!mExposed.empty()) {
    if (mCols == 0) InsertCols(1, 0, nullptr, 0, false);
    insert_rows(TableIndexT(mExposed.size()), 0, nullptr, 0, false);
  }
  if (refresh) Refresh();
}

void LHierarchyTable::SetRowData(TableIndexT row, const void* data, uint32_t size) {
  void* item = mData.GetItemPtr(ArrayIndexT(row));
  if (!item || mDataSize == 0) return;
  // Clears the whole record first, so shorter data leaves no old bytes at its end; null data just
  // zeroes the record.
  std::memset(item, 0, mDataSize);
  if (data) std::memcpy(item, data, std::min(size, mDataSize));
}

void LHierarchyTable::GetRowData(TableIndexT row, void* data, uint32_t& size) const {
  const void* item = mData.GetItemPtr(ArrayIndexT(row));
  if (!item || mDataSize == 0) {
    size = 0;
    return;
  }
  if (data) std::memcpy(data, item, std::min(size, mDataSize));
  // On entry size is the room in the buffer, on return the full record size, even when less was
  // copied. With records of 8 bytes and a size of 4, 4 bytes are copied and size becomes 8.
  size = mDataSize;
}

TableIndexT LHierarchyTable::FindRowData(const void* data, uint32_t size) const {
  uint32_t n = std::min(size, mDataSize);
  for (ArrayIndexT i = 1; i <= mData.GetCount(); ++i)
    if (std::memcmp(mData.GetItemPtr(i), data, n) == 0) return TableIndexT(i);
  return 0;
}

void LHierarchyTable::SetCellData(const STableCell& cell, const void* data, uint32_t size) {
  SetRowData(GetWideOpenIndex(cell.row), data, size);
}

void LHierarchyTable::GetCellData(const STableCell& cell, void* data, uint32_t& size) const {
  GetRowData(GetWideOpenIndex(cell.row), data, size);
}

bool LHierarchyTable::FindCellData(STableCell& cell, const void* data, uint32_t size) const {
  // Only the first matching record is considered; if its row is hidden, the result is false and
  // cell is left as it was.
  TableIndexT e = GetExposedIndex(FindRowData(data, size));
  if (!e) return false;
  cell.SetCell(e, 1);
  return true;
}

void LHierarchyTable::CalcCellFlagRect(const STableCell& cell, Rect& box) {
  Rect r;
  GetLocalCellRect(cell, r);
  int h = RectHeight(r);
  // Each level indents by one row height: for a cell at left 10 and 16 high, level 2 gives a box
  // from 42 to 58.
  int left = r.left + GetNestingLevel(GetWideOpenIndex(cell.row)) * h;
  box = MakeRect(left, r.top, left + h, r.bottom);
}

void LHierarchyTable::ClickSelf(const SMouseDownEvent& mouseDown) {
  SPoint32 image;
  LocalToImagePoint(mouseDown.whereLocal, image);
  STableCell cell;
  if (GetCellHitBy(image, cell)) {
    TableIndexT w = GetWideOpenIndex(cell.row);
    Rect box;
    CalcCellFlagRect(cell, box);
    // The cell was found with the image point, but the flag's box is in local coordinates, so the
    // local point is tested here.
    if (IsCollapsable(w) && PtInRect(mouseDown.whereLocal, box)) {
      bool deep = (mouseDown.macEvent.modifiers & optionKey) != 0;
      if (IsExpanded(w)) {
        if (deep) {
          DeepCollapseRow(w);
        } else {
          CollapseRow(w);
        }
      } else if (deep) {
        DeepExpandRow(w);
      } else {
        ExpandRow(w);
      }
      // A click on the flag ends here and doesn't reach the table's own click handling.
      return;
    }
  }
  LTableView::ClickSelf(mouseDown);
}

}  // namespace zolt
