// TComboBox: the form layer's drop-down list, a platform pop-up button
// joined with TWinControl. Item i (from 0) is the pop-up's item i + 1 and
// the current item is its value (0: none); the pop-up keeps the value in
// 1..count while there are items, so the first item added becomes current
// and clearing leaves none; only SelectNone leaves items with none current.
// Every change of the value raises OnChange. It can take the keyboard
// (CKeyFocus): Tab brings it there, Space opens its items as a menu, Up and
// Down choose the item before or after. There is no text field: Style
// always reads 2 (drop-down list) and Text cannot be written.
#pragma once

#include <memory>

#include "forms/key_focus.h"
#include "forms/win_control.h"
#include "platform/controls.h"

namespace zolt {

class TComboBox;

// ItemIndex: reads and writes the current item less one; assigned from
// another combo's ItemIndex, copies that pop-up's item number unchanged.
class PropertyComboItemIndex {
 public:
  explicit PropertyComboItemIndex(TComboBox* owner) : owner_(owner) {}
  PropertyComboItemIndex(const PropertyComboItemIndex&) = delete;
  operator int() const;
  int operator=(int index);
  int operator=(const PropertyComboItemIndex& other);

 private:
  TComboBox* owner_;
};

// Items: Add appends an item; assigning another combo's Items is refused.
class PropertyComboItems {
 public:
  explicit PropertyComboItems(TComboBox* owner) : owner_(owner) {}
  PropertyComboItems(const PropertyComboItems&) = delete;
  void Add(const AnsiString& item);
  // Throws LException(-1); nothing changes.
  PropertyComboItems& operator=(const PropertyComboItems& other);

 private:
  TComboBox* owner_;
};

// Style: always 2; writes have no effect.
class PropertyComboStyle {
 public:
  explicit PropertyComboStyle(TComboBox* owner) : owner_(owner) {}
  PropertyComboStyle(const PropertyComboStyle&) = delete;
  operator int() const;
  int operator=(int style);
  PropertyComboStyle& operator=(const PropertyComboStyle& other);

 private:
  TComboBox* owner_;
};

class TComboBox : public LPopupButton, public TWinControl, public CKeyFocus {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TCOM");
  // 120 by 20 at 0, 0, bound to the left and top, with no items.
  explicit TComboBox(TComponent* owner);
  // The pop-up's data (its items are dropped: the list starts empty), then
  // the Name.
  explicit TComboBox(LStream* stream);

  // Deletes every item (the current item becomes none).
  virtual void Clear();
  // Every item's text followed by a CR, the whole ended by a NUL; null when
  // it cannot be allocated.
  virtual std::unique_ptr<char[]> GetItemList();
  // The current item's text (empty when none), kept as the control's text.
  const AnsiString& GetProperty_Text() override;
  // No effect.
  void SetProperty_Text(const AnsiString&) override {}
  // The current item less one, -1 for none.
  int GetItemIndex();
  // Makes item i current (i + 1 as a 16-bit item number, clamped by the
  // pop-up); the current item less one afterwards.
  int SetItemIndex(int i);
  // No current item while the items stay (ItemIndex -1), raising OnChange
  // when one was current; the next item added or ItemIndex set makes one
  // current again as on an empty list.
  void SelectNone();
  int GetStyle() { return 2; }
  int SetStyle(int style) { return style; }
  // Appends an item: its first 255 bytes, taken literally.
  void Add(const AnsiString& item);

  // The pop-up's broadcast, then OnChange.
  void BroadcastValueMessage() override;
  // Draws, the keyboard's ring while it has it, then raises OnPaint.
  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  // With the keyboard (CKeyFocus): Space opens the items as a menu, Up and
  // Down make the item before or after current.
  void ClickByKey(const EventRecord& e) override;
  bool HandleKeyPress(const EventRecord& e) override;

  PropertyComboItemIndex ItemIndex{this};
  PropertyComboItems Items{this};
  PropertyComboStyle Style{this};
  NotifyEventHandler OnChange;

 protected:
  LPane& FocusPane() override { return *this; }

 private:
  void init_combo();
};

}  // namespace zolt
