// TListBox: the form layer's list: a single column of text items with single
// or multiple selection, an optional one-pixel border and a vertical scroll
// bar, drawn by its own code. It is a table of one column whose rows follow
// its item list (TListBoxStrings): inserting, removing and changing items
// adds, removes and redraws rows. Item indexes are 0-based; item i is the
// table's row i + 1. The keyboard (navigation keys and type-ahead) is in
// list_box_keys.cpp.
#pragma once

#include <cstdint>

#include "forms/property.h"
#include "forms/scroll_bars.h"
#include "forms/string_list.h"
#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/table.h"

namespace zolt {

class TListBox;

// The items of a list box: a string list whose changes reach the table.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TListBox* listBox) : mListBox(listBox) {}
  // The entry, then one table row at its place.
  int InsertItem(int i, const AnsiString& s, TObject* obj) override;
  // The entries (1-based positions), then their rows.
  void RemoveItemsAt(uint32_t count, ArrayIndexT position) override;
  // Redraws the list.
  void ListChanged() override;

 private:
  TListBox* mListBox;
};

class TListBox : public LTableView, public LCommander, public TWinControl, public CScrollBars, public BorderStyleOwner {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TLIS");
  // 100 by 100 at 0, 0, bound to the left and top; single selection,
  // ExtendedSelect on, items 18 high; a vertical scroll bar that hides
  // while there is nothing to scroll.
  explicit TListBox(TComponent* owner);
  // The view's data, the Name, then a 16-bit word (ignored), the item
  // height (16 bits), ExtendedSelect and MultiSelect (a byte each). No
  // scroll bars of its own.
  explicit TListBox(LStream* stream);
  ~TListBox() override;

  // Rows become (ascent + descent + leading) * 5 / 4 of the font high.
  void FontChanged() override;
  // The keyboard target when the super-commander is on duty, else its
  // latent sub-commander.
  void SetFocus() override;
  // Navigation keys and type-ahead; true when the list box used the key.
  bool HandleKeyPress(const EventRecord& e) override;
  virtual void DoTypeSelection(const EventRecord& e);
  virtual void KeyboardSelectCell(const STableCell& cell, bool extend, const EventRecord& e);
  int GetProperty_BorderStyle() override { return mBorder; }
  // Any nonzero style is 1; the bars move inside the one-pixel frame.
  int SetProperty_BorderStyle(int style) override;
  virtual bool GetProperty_ExtendedSelect() { return mExtendedSelect != 0; }
  virtual bool SetProperty_ExtendedSelect(bool on);
  virtual bool GetProperty_MultiSelect() { return mMultiSelect != 0; }
  // A change makes the other kind of selector: the selection is lost.
  virtual bool SetProperty_MultiSelect(bool on);
  virtual int GetProperty_ItemHeight();
  virtual int SetProperty_ItemHeight(int height);
  // The last selected item; -1 when none.
  virtual int GetProperty_ItemIndex();
  // An item in range is selected alone (the list is not scrolled); other
  // values change nothing.
  virtual int SetProperty_ItemIndex(int index);
  virtual int GetProperty_SelCount();
  // The item under the frame's top-left corner; -1 when none.
  virtual int GetProperty_TopIndex();
  virtual int SetProperty_TopIndex(int index);
  virtual bool GetProperty_Selected(int index);
  virtual bool SetProperty_Selected(int index, bool on);
  virtual TStrings* GetProperty_Items() { return mItems; }

  // Empties the list and scrolls back to the top.
  void Clear();
  // The rows in view: from the row under the frame's top-left corner to
  // the one under its bottom-right corner (or the last row).
  int GetVisibleRows();
  STableCell GetCellFromIndex(int index) const;
  int GetIndexFromCell(const STableCell& cell) const;
  bool GetFirstCellSelected(STableCell& cell) const;
  bool GetLastCellSelected(STableCell& cell) const;
  // The frame less the visible bars, inset by the border, and by the ring
  // that shows the list has the keyboard while it has it.
  Rect VisibleFrame() const;

  // The table's and view's operations the list box takes over.
  void SelectionChanged() override;
  void ClickSelf(const SMouseDownEvent& e) override;
  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  virtual void DrawBackground();
  void DrawCell(const STableCell& cell, const Rect& cellRect) override;
  void HiliteCellActively(const STableCell& cell, bool hilite) override;
  void HiliteCellInactively(const STableCell& cell, bool hilite) override;
  void ScrollBits(int32_t dh, int32_t dv) override;
  bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) override;
  void ScrollImageBy(int32_t dh, int32_t dv, bool refresh) override;
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void AdjustImageSize(bool refresh) override;
  // The ring comes and goes with the keyboard.
  void BeTarget() override;
  void DontBeTarget() override;

  using PropertyLBExtendedSelect = Property<TListBox, bool, &TListBox::GetProperty_ExtendedSelect,
                                            &TListBox::SetProperty_ExtendedSelect>;
  using PropertyLBMultiSelect =
      Property<TListBox, bool, &TListBox::GetProperty_MultiSelect, &TListBox::SetProperty_MultiSelect>;
  using PropertyLBItemHeight =
      Property<TListBox, int, &TListBox::GetProperty_ItemHeight, &TListBox::SetProperty_ItemHeight>;
  using PropertyLBSelCount = Property<TListBox, int, &TListBox::GetProperty_SelCount>;
  using PropertyLBTopIndex =
      Property<TListBox, int, &TListBox::GetProperty_TopIndex, &TListBox::SetProperty_TopIndex>;
  using PropertyLBItemIndex =
      Property<TListBox, int, &TListBox::GetProperty_ItemIndex, &TListBox::SetProperty_ItemIndex>;
  using PropertyLBItems = Property<TListBox, TStrings*, &TListBox::GetProperty_Items>;
  using PropertyLBSelected =
      IndexedProperty<TListBox, int, bool, &TListBox::GetProperty_Selected, &TListBox::SetProperty_Selected>;

  // When set (the window interface sets it), an unselected row only partly
  // inside the frame shows as background.
  uint8_t HidePartialRows = 0;
  PropertyLBExtendedSelect ExtendedSelect{this};
  PropertyLBMultiSelect MultiSelect{this};
  PropertyLBItemHeight ItemHeight{this};
  PropertyLBSelCount SelCount{this};
  PropertyLBTopIndex TopIndex{this};
  PropertyLBItemIndex ItemIndex{this};
  PropertyLBItems Items{this};
  PropertyLBSelected Selected{this};
  PropertyBorderStyle BorderStyle{this};
  NotifyEventHandler OnChange;

 protected:
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  // It has the keyboard, in the active window: the ring shows.
  bool shows_key_focus() const;
  void init_table();

  TListBoxStrings* mItems = nullptr;
  int32_t mExtendedSelect = 1;
  int32_t mMultiSelect = 0;
  int16_t mItemHeight = 18;
  int16_t mStreamWord = 0;
  char mTypeAhead[50] = {};
  uint32_t mLastTypeAhead = 0;
  int32_t mBorder = 0;
};

using PropertyLBExtendedSelect = TListBox::PropertyLBExtendedSelect;
using PropertyLBMultiSelect = TListBox::PropertyLBMultiSelect;
using PropertyLBItemHeight = TListBox::PropertyLBItemHeight;
using PropertyLBSelCount = TListBox::PropertyLBSelCount;
using PropertyLBTopIndex = TListBox::PropertyLBTopIndex;
using PropertyLBItemIndex = TListBox::PropertyLBItemIndex;
using PropertyLBItems = TListBox::PropertyLBItems;
using PropertyLBSelected = TListBox::PropertyLBSelected;

}  // namespace zolt
