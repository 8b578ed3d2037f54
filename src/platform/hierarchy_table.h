// The hierarchy table: a table of one column whose rows form a tree. Every
// row has a nesting level (0 at the top), a parent row, a collapsable flag
// (set when it receives a child; removing the children leaves it set) and an
// expanded flag (new rows are expanded). Rows are kept in depth-first order:
// a row, the rows of its descendants, then its next sibling.
//
// Two numberings, both from 1: the wide-open index counts every row; the
// exposed index counts only the rows whose ancestors are all expanded, which
// are the table's rows (its cells, selection and drawing). The records of
// data belong to the wide-open rows.
#pragma once

#include <vector>

#include "platform/table.h"

namespace zolt {

class LHierarchyTable : public LTableView {
 public:
  // Records of dataSize bytes per row.
  LHierarchyTable(const SPaneInfo& pane, const SViewInfo& view, uint32_t dataSize);
  LHierarchyTable(LStream* stream, uint32_t dataSize);

  TableIndexT GetWideOpenTableSize() const { return TableIndexT(mNodes.size()); }
  // Exposed to wide-open and back; 0 for a row out of range or not exposed.
  TableIndexT GetWideOpenIndex(TableIndexT exposedRow) const;
  TableIndexT GetExposedIndex(TableIndexT wideOpenRow) const;
  bool IsValidWideOpenRow(TableIndexT row) const { return row >= 1 && row <= mNodes.size(); }
  bool IsRowExposed(TableIndexT wideOpenRow) const { return GetExposedIndex(wideOpenRow) != 0; }

  uint16_t GetNestingLevel(TableIndexT wideOpenRow) const;
  // 0 for a top-level row.
  TableIndexT GetParentIndex(TableIndexT wideOpenRow) const;
  bool IsCollapsable(TableIndexT wideOpenRow) const;
  // A row out of range reports true.
  bool IsExpanded(TableIndexT wideOpenRow) const;
  // The number of rows below the row that descend from it.
  uint32_t CountAllDescendents(TableIndexT wideOpenRow) const;
  // The last row of the row's subtree (the row itself without descendants).
  TableIndexT GetLastDescendent(TableIndexT wideOpenRow) const;

  // Inserting, each with a copy of the data, not expanded-or-collapsed
  // beyond the defaults, returning the wide-open index of the first row:
  // siblings of a row placed after its subtree (after 0: first rows of the
  // table at the top level); first children of a row (of 0: first rows at
  // the top level); one last child of a row (of 0: the last row at the top
  // level).
  TableIndexT InsertSiblingRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t dataSize,
                                bool collapsable, bool refresh);
  TableIndexT InsertChildRows(uint32_t count, TableIndexT parentRow, const void* data, uint32_t dataSize,
                              bool collapsable, bool refresh);
  TableIndexT AddLastChildRow(TableIndexT parentRow, const void* data, uint32_t dataSize, bool collapsable,
                              bool refresh);
  // Removes count rows from a wide-open row on, each with its descendants.
  void RemoveWideOpenRows(uint32_t count, TableIndexT wideOpenRow, bool refresh);
  void RemoveAllRows(bool refresh) override;

  // Expanding and collapsing change which rows are exposed.
  void ExpandRow(TableIndexT wideOpenRow);
  void CollapseRow(TableIndexT wideOpenRow);
  // The row and every row below it.
  void DeepExpandRow(TableIndexT wideOpenRow);
  void DeepCollapseRow(TableIndexT wideOpenRow);
  // Expands every collapsed ancestor, so that the row is exposed.
  void RevealRow(TableIndexT wideOpenRow);
  // Sets the flag alone, without touching the exposed rows; the caller
  // calls ResetExposure after changing several.
  void SetExpandedFlag(TableIndexT wideOpenRow, bool expanded);
  // Rebuilds the exposed rows from the flags (selection is lost).
  void ResetExposure(bool refresh);

  // Data by wide-open row; the cell calls take exposed cells.
  void SetRowData(TableIndexT wideOpenRow, const void* data, uint32_t size);
  void GetRowData(TableIndexT wideOpenRow, void* data, uint32_t& size) const;
  // The first wide-open row whose record starts with those bytes; 0 none.
  TableIndexT FindRowData(const void* data, uint32_t size) const;
  void SetCellData(const STableCell& cell, const void* data, uint32_t size) override;
  void GetCellData(const STableCell& cell, void* data, uint32_t& size) const override;
  bool FindCellData(STableCell& cell, const void* data, uint32_t size) const override;
  uint32_t GetRowDataSize() const { return mDataSize; }

  // The drop flag's box of an exposed cell in local coordinates (here a
  // square of the row's height at the cell's left, indented by level).
  virtual void CalcCellFlagRect(const STableCell& cell, Rect& box);
  // A click in the flag of a collapsable row expands or collapses it (with
  // option, the whole subtree); elsewhere the table's click.
  void ClickSelf(const SMouseDownEvent& mouseDown) override;

 private:
  struct Node {
    uint16_t level = 0;
    TableIndexT parent = 0;
    bool collapsable = false;
    bool expanded = true;
  };
  TableIndexT insert_nodes(uint32_t count, TableIndexT at, uint16_t level, TableIndexT parent, const void* data,
                           uint32_t dataSize, bool collapsable, bool refresh);
  void rebuild_index();
  bool ancestors_expanded(TableIndexT wideOpenRow) const;
  // Exposed rows in the subtree below a row whose own exposure is assumed.
  uint32_t count_exposed_below(TableIndexT wideOpenRow) const;

  uint32_t mDataSize;
  std::vector<Node> mNodes;          // by wide-open row - 1
  LArray mData;                      // the records, by wide-open row
  std::vector<TableIndexT> mExposed;  // exposed row - 1 -> wide-open row
  std::vector<TableIndexT> mWideToExposed;  // wide-open row - 1 -> exposed row or 0
};

}  // namespace zolt
