// TComboBox: items, the current item, the item list, OnChange, the keys.
#include "forms/combo_box.h"

#include <cstring>
#include <new>

#include "forms/form.h"
#include "platform/exception.h"
#include "platform/keys.h"

namespace zolt {

namespace {

SPaneInfo combo_pane() {
  SPaneInfo p;
  p.width = 120;
  p.height = 20;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

PropertyComboItemIndex::operator int() const { return owner_->GetItemIndex(); }
int PropertyComboItemIndex::operator=(int index) { return owner_->SetItemIndex(index); }
// Assigning one combo's ItemIndex to another's picks this overload; the implicit one would copy
// owner_ and leave this property working on the other combo box.
int PropertyComboItemIndex::operator=(const PropertyComboItemIndex& other) {
  owner_->SetValue(other.owner_->GetValue());
  return owner_->GetItemIndex();
}

void PropertyComboItems::Add(const AnsiString& item) { owner_->Add(item); }
PropertyComboItems& PropertyComboItems::operator=(const PropertyComboItems&) { throw LException(-1); }

PropertyComboStyle::operator int() const { return owner_->GetStyle(); }
int PropertyComboStyle::operator=(int style) { return owner_->SetStyle(style); }
// Defined so that owner_ is not copied, which would tie this property to the other combo box.
PropertyComboStyle& PropertyComboStyle::operator=(const PropertyComboStyle&) { return *this; }

TComboBox::TComboBox(TComponent* owner)
    : LPopupButton(combo_pane(), SControlInfo{}, {}), TWinControl(this, owner), CKeyFocus(nullptr) {
  init_combo();
}

TComboBox::TComboBox(LStream* stream)
    : LPopupButton(stream), TWinControl(stream, this), CKeyFocus(LCommander::GetDefaultCommander()) {
  init_combo();
}

void TComboBox::init_combo() {
  Canvas->SetTextTraits(GetTextTraitsID());
  // The cast comes before the conversion to void*: with several bases the LPane part may lie at
  // another address than the whole object, so a reader of mMacObject must cast it back to LPane*.
  mMacObject = static_cast<LPane*>(this);
  // The list starts empty, whatever the layout held.
  SetItems({});
}

void TComboBox::Clear() { DeleteAllItems(); }

// One pass adds up the sizes, a second copies. Items "ab" and "c" need 3 + 2 bytes and one for the
// NUL, 6 in all; an empty list gives just the NUL.
std::unique_ptr<char[]> TComboBox::GetItemList() {
  const auto& items = LPopupButton::Items();
  std::size_t total = 0;
  for (const std::string& item : items) total += item.size() + 1;
  std::unique_ptr<char[]> list(new (std::nothrow) char[total + 1]);
  if (!list) return nullptr;
  char* p = list.get();
  for (const std::string& item : items) {
    std::memcpy(p, item.data(), item.size());
    p += item.size();
    *p++ = '\r';
  }
  *p = '\0';
  return list;
}

const AnsiString& TComboBox::GetProperty_Text() {
  // Fetched again on each call, so the reference returned shows the new text after the next call.
  mText = AnsiString(std::string_view(CurrentItemText()));
  return mText;
}

int TComboBox::GetItemIndex() { return GetValue() - 1; }

int TComboBox::SetItemIndex(int i) {
  SetValue(int16_t(i + 1));
  // Read back rather than returning i, as the pop-up may have settled on another item.
  return GetValue() - 1;
}

void TComboBox::SelectNone() { SetNoCurrentItem(); }

void TComboBox::Add(const AnsiString& item) {
  // The text up to its first NUL, as a length-prefixed item holds it.
  std::string_view text = item.view();
  // Without a NUL, find gives npos and substr keeps the whole text.
  AppendItem(text.substr(0, text.find('\0')));
}

void TComboBox::BroadcastValueMessage() {
  LPopupButton::BroadcastValueMessage();
  // Runs after the pop-up's own broadcast. The cast selects the TComponent base, the type handlers
  // take as Sender.
  if (OnChange) OnChange(static_cast<TComponent*>(this));
}

void TComboBox::Draw(RgnHandle region) {
  LPopupButton::Draw(region);
  // The ring follows the pop-up's drawing so that it is not painted over, and OnPaint comes last
  // so that a handler draws on top of both.
  if (IsTarget() && FocusDraw()) DrawFocusRing(0);
  EvtPaint();
}

void TComboBox::ClickByKey(const EventRecord&) {
  if (!IsEnabled()) return;
  // A result of 0 or less sets nothing, so the current item stays.
  if (const int16_t chosen = ChooseFromMenu(); chosen > 0) SetValue(chosen);
}

bool TComboBox::HandleKeyPress(const EventRecord& e) {
  const uint8_t c = uint8_t(e.message & charCodeMask);
  if (IsEnabled() && !(e.modifiers & (cmdKey | optionKey | controlKey)) &&
      (c == kUpArrowCharCode || c == kDownArrowCharCode)) {
    // The value stays within the items; a change is broadcast (OnChange).
    if (GetValue() > 0) SetValue(GetValue() + (c == kUpArrowCharCode ? -1 : 1));
    // The arrow is used up even when no item is current and nothing moved. With Command, Option or
    // Control held, or while disabled, it goes to CKeyFocus instead.
    return true;
  }
  return CKeyFocus::HandleKeyPress(e);
}

bool TComboBox::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool chosen = LPopupButton::TrackHotSpot(hotSpot, local, modifiers);
  // The form is null when no form routed the mouse down here; then nobody needs the faked mouse
  // up.
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(chosen);
  return chosen;
}

}  // namespace zolt
